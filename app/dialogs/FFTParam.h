// "FFT表示": the displayed frequency range, the vertical axis with its fixed ranges and auto
// scale, the display mode, the frequency axis and the two dB references.
#pragma once

#include "app/dialogs/SettingsPage.h"

class CFFTParam : public CSettingsPage, public FFTParamSettings {
    Q_OBJECT
public:
    CFFTParam();
    void LoadSettings(const SettingData& data) override;
    void SaveSettings(SettingData& data) override;
    BOOL OnInitDialog() override;

    void UpdateScaleControls();
    void OnDefault();

    int FreqMin = 0;
    int FreqMax = 0;

private:
    QList<QWidget*> m_linearGroup;
    QList<QWidget*> m_dbGroup;
};
