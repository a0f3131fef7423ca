// The live digital filter's settings: on/off, the two cut-off frequencies, the pass-band
// tolerance and filtered playback. The audio window owns two records: the live one, which the
// panel (CDegitalFilterDlg) edits and the live filter reads on every block, and the copy of the
// settings for which the filters were last designed. Plain data; no Qt.
#pragma once

#include "common/WinTypes.h"

#include <functional>
#include <string>

struct DigitalFilterSettings {
    BOOL m_bOpen = 0;             // the panel window is open
    BOOL m_bEnable = 0;           // the digital filter is on
    int m_nFreq1 = 0;             // cut-off frequency 1 in Hz
    int m_nFreq2 = 0;             // cut-off frequency 2 in Hz
    BOOL m_bPlay = 0;             // filtered playback and monitoring
    double m_dCutoffLevel = 0.0;  // pass-band tolerance in dB

    // The tolerance the panel takes.
    static constexpr double kMinCutoffLevel = 0.1;
    static constexpr double kMaxCutoffLevel = 2.0;

    // The sample rate of the audio window's current format; set by the controller at start-up
    // on the live record only. The panel follows it with its slider ranges.
    const DWORD* m_pSampleRate = nullptr;

    // Copies the settings (on/off, both cut-offs, open, playback, tolerance) from another record.
    void CopySettings(const DigitalFilterSettings& other);

    // Profile section "Filter": "Enable", "Freq1", "Freq2", "CutoffLevel" (text "%lf"), "Play";
    // defaults 0, 1000, 2000, 1.0 and 0. A tolerance outside the panel's range is read as its
    // nearest end, one that is no number as the default.
    void LoadProfile();
    void SaveProfile() const;

    // Sets the panel's window title while the panel is open ("Digital Filter OK" or "... NG"
    // from the live filter); does nothing while it is closed.
    void SetTitle(const std::string& title) const;

    // Set by the open panel, cleared when it goes.
    std::function<void(const std::string&)> m_onTitle;
};
