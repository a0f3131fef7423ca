/*
 * Implements the filter settings record's copy, its profile load and save in the Filter section,
 * and its title relay to an open panel. Reals are stored as fixed six-decimal text and read back
 * from it; m_bOpen is neither loaded nor saved.
 */
#include "app/dialogs/DigitalFilterSettings.h"

#include "platform/Profile.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace {

constexpr const char* kSection = "Filter";

// Real settings are text as "%lf" writes it, always with a decimal point.
std::string FormatReal(double value)
{
    char buf[400];
    // Fixed with 6 decimals: 1.0 becomes "1.000000". A value that does not fit the buffer is
    // written as "0.000000".
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000000");
}

double ParseReal(const std::string& text, double defaultValue)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    // from_chars accepts neither leading blanks nor a '+', so both are skipped first. Text after
    // the number is ignored, so "1.5 dB" reads 1.5, and text with no number gives defaultValue.
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p < end && *p == '+')
        ++p;
    double value = 0.0;
    auto r = std::from_chars(p, end, value, std::chars_format::general);
    return r.ec == std::errc() ? value : defaultValue;
}

}  // namespace

void DigitalFilterSettings::CopySettings(const DigitalFilterSettings& other)
{
    // Only the stored values are copied; m_pSampleRate and m_onTitle of this record keep their
    // values.
    m_bEnable = other.m_bEnable;
    m_nFreq1 = other.m_nFreq1;
    m_nFreq2 = other.m_nFreq2;
    m_bOpen = other.m_bOpen;
    m_bPlay = other.m_bPlay;
    m_dCutoffLevel = other.m_dCutoffLevel;
}

void DigitalFilterSettings::LoadProfile()
{
    m_bEnable = GetProfileInt(kSection, "Enable", 0);
    m_nFreq1 = GetProfileInt(kSection, "Freq1", 1000);
    m_nFreq2 = GetProfileInt(kSection, "Freq2", 2000);
    m_dCutoffLevel = ParseReal(GetProfileString(kSection, "CutoffLevel", FormatReal(1.0)), 1.0);
    m_bPlay = GetProfileInt(kSection, "Play", 0);
}

void DigitalFilterSettings::SaveProfile() const
{
    WriteProfileInt(kSection, "Enable", m_bEnable);
    WriteProfileInt(kSection, "Freq1", m_nFreq1);
    WriteProfileInt(kSection, "Freq2", m_nFreq2);
    WriteProfileString(kSection, "CutoffLevel", FormatReal(m_dCutoffLevel));
    WriteProfileInt(kSection, "Play", m_bPlay);
}

void DigitalFilterSettings::SetTitle(const std::string& title) const
{
    if (m_onTitle)
        m_onTitle(title);
}
