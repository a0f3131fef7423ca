/*
 * Copies the filter settings between records and reads and writes them in the "Filter" profile
 * section.
 */
#include "audio/DigitalFilterSettings.h"

#include "ui/CommonUi.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kSection = "Filter";

}  // namespace

void DigitalFilterSettings::CopySettings(const DigitalFilterSettings& other)
{
    // m_pSampleRate and m_onTitle are not copied, so a record keeps its own rate pointer and panel
    // callback.
    m_bEnable = other.m_bEnable;
    m_nFreq1 = other.m_nFreq1;
    m_nFreq2 = other.m_nFreq2;
    m_bOpen = other.m_bOpen;
    m_bPlay = other.m_bPlay;
    m_dCutoffLevel = other.m_dCutoffLevel;
}

void DigitalFilterSettings::LoadProfile()
{
    // m_bOpen is neither loaded nor saved.
    m_bEnable = GetProfileInt(kSection, "Enable", 0);
    m_nFreq1 = GetProfileInt(kSection, "Freq1", 1000);
    m_nFreq2 = GetProfileInt(kSection, "Freq2", 2000);
    const double level = GetProfileDouble(kSection, "CutoffLevel", 1.0);
    // NaN is tested before the clamp, because a NaN would pass through std::clamp unchanged.
    // Example: 5.0 is stored as 2.0.
    m_dCutoffLevel = std::isnan(level) ? 1.0 : std::clamp(level, kMinCutoffLevel, kMaxCutoffLevel);
    m_bPlay = GetProfileInt(kSection, "Play", 0);
}

void DigitalFilterSettings::SaveProfile() const
{
    WriteProfileInt(kSection, "Enable", m_bEnable);
    WriteProfileInt(kSection, "Freq1", m_nFreq1);
    WriteProfileInt(kSection, "Freq2", m_nFreq2);
    WriteProfileDouble(kSection, "CutoffLevel", m_dCutoffLevel);
    WriteProfileInt(kSection, "Play", m_bPlay);
}

void DigitalFilterSettings::SetTitle(const std::string& title) const
{
    if (m_onTitle)
        m_onTitle(title);
}
