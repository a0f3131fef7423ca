// The audio window's status lines while recording and playing, written in the C locale
// whatever the user's locale is.
#include "audio/WaveWnd.h"

#include "ui/CommonUi.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace {

constexpr UINT kIdsRecordStatus = 41455;
constexpr UINT kIdsPlayStatus = 41456;
constexpr double kMega = 1048576.0;

// A status text: the times and sizes of two byte counts (the first is shown first).
std::string StatusText(UINT id, double bytesPerSec, int64 first, int64 second)
{
    struct Hms {
        explicit Hms(int s) : h(s / 3600), m(s / 60 - 60 * (s / 3600)), sec(s % 60) {}
        int h, m, sec;
    };
    const Hms a(int(double(first) / bytesPerSec + 0.5));
    const Hms b(int(double(second) / bytesPerSec + 0.5));
    const std::string format = LoadString(id);
    return FormatC(format.c_str(), a.h, a.m, a.sec, b.h, b.m, b.sec, double(first) / kMega, double(second) / kMega);
}

}  // namespace

void CWaveWnd::ShowRecordStatus(BOOL bSetRange)
{
    BOOL ok = FALSE;
    const int64 free = std::max<int64>(0, GetDiskFreeBytes(m_strRecordFile, &ok));
    if (m_wfx.nAvgBytesPerSec == 0 || !m_pOwner)
        return;
    // The slider counts seconds while recording: the recordable time and the time recorded.
    const int64 bps = int64(m_wfx.nAvgBytesPerSec);
    if (bSetRange)
        m_pOwner->SliderRange(0, (free + m_llRecorded) / bps);
    m_pOwner->SliderPos(m_llRecorded / bps);
    m_pOwner->SetStatusText(StatusText(kIdsRecordStatus, double(m_wfx.nAvgBytesPerSec), free, m_llRecorded));
}

void CWaveWnd::ShowPlayStatus(BOOL bSetRange)
{
    const double bps = m_wfx.nAvgBytesPerSec ? double(m_wfx.nAvgBytesPerSec) : 44100.0;
    if (!m_pOwner)
        return;
    if (bSetRange)
        m_pOwner->SliderRange(0, m_llDataLength);
    m_pOwner->SliderPos(std::max<int64>(m_llPosition, 0));
    if (m_pOwner)
        m_pOwner->SetStatusText(StatusText(kIdsPlayStatus, bps, m_llDataLength - m_llPosition, m_llPosition));
}
