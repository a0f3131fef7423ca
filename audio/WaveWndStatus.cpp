// The audio window's status lines while recording and playing, written in the C locale
// whatever the user's locale is.
#include "audio/WaveWnd.h"

#include "common/ui/CommonUi.h"
#include "platform/StringTable.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace {

constexpr UINT kIdsRecordStatus = 41455;
constexpr UINT kIdsPlayStatus = 41456;
constexpr double kMega = 1048576.0;

// printf into a string with the C locale's decimal point.
std::string FormatC(const std::string& format, ...)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = c ? uselocale(c) : locale_t(nullptr);
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format.c_str(), args);
    va_end(args);
    if (c)
        uselocale(previous);
    return text;
}

// Seconds split into hours, minutes and seconds.
struct Hms {
    explicit Hms(int s) : h(s / 3600), m(s / 60 - 60 * (s / 3600)), sec(s % 60) {}
    int h, m, sec;
};

int RoundSeconds(double bytes, double bytesPerSec) { return int(bytes / bytesPerSec + 0.5); }

}  // namespace

void CWaveWnd::ShowRecordStatus(BOOL /*bSetRange: the slider's range, once there is one*/)
{
    BOOL ok = FALSE;
    const int64 free = std::max<int64>(0, GetDiskFreeBytes(m_strFile, &ok));
    if (m_wfx.nAvgBytesPerSec == 0)
        return;
    const double bps = double(m_wfx.nAvgBytesPerSec);
    const Hms left(RoundSeconds(double(free), bps));
    const Hms done(RoundSeconds(double(m_llRecorded), bps));
    const std::string text = FormatC(LoadString(kIdsRecordStatus), left.h, left.m, left.sec, done.h, done.m,
                                     done.sec, double(free) / kMega, double(m_llRecorded) / kMega);
    if (m_pOwner)
        m_pOwner->SetStatusText(text);
}

void CWaveWnd::ShowPlayStatus(BOOL /*bSetRange: the slider's range, once there is one*/)
{
    const double bps = m_wfx.nAvgBytesPerSec ? double(m_wfx.nAvgBytesPerSec) : 44100.0;
    const int64 rest = m_llDataLength - m_llPosition;
    const Hms played(RoundSeconds(double(m_llPosition), bps));
    const Hms left(RoundSeconds(double(rest), bps));
    const std::string text = FormatC(LoadString(kIdsPlayStatus), left.h, left.m, left.sec, played.h, played.m,
                                     played.sec, double(rest) / kMega, double(m_llPosition) / kMega);
    if (m_pOwner)
        m_pOwner->SetStatusText(text);
}
