// "FFT表示": the displayed frequency range, the vertical axis with its fixed ranges and auto
// scale, the display mode, the frequency axis and the two dB references.
#pragma once

#include "app/dialogs/SettingsPage.h"

class CFFTParam : public CSettingsPage {
    Q_OBJECT
public:
    CFFTParam();
    void LoadSettings(const SettingData& data) override;
    void SaveSettings(SettingData& data) override;
    BOOL OnInitDialog() override;

    void UpdateScaleControls();
    void OnDefault();

    int AutoScale = 0;
    double DBConst0 = 0.0;
    double DBConst1 = 0.0;
    int FreqMin = 0;
    int FreqMax = 0;
    double LinearMin = 0.0;
    double LinearMax = 0.0;
    double LogMin = 0.0;
    double LogMax = 0.0;
    int XDsp = -1;
    int YDsp = 0;
    int Graph = -1;

private:
    QList<QWidget*> m_linearGroup;
    QList<QWidget*> m_dbGroup;
};
