// "WAVE表示": the waveform's time range (or its fit to the capture time of the FFT size chosen
// on "FFT演算ﾎﾟｲﾝﾄ数", followed live through pBufferFlag), time scale and vertical range.
#pragma once

#include "app/dialogs/SettingsPage.h"

class QLabel;

class CWaveDspPage : public CSettingsPage, public WaveDspSettings {
    Q_OBJECT
public:
    CWaveDspPage();
    void LoadSettings(const SettingData& data) override;
    void SaveSettings(SettingData& data) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    void UpdateCaptureTime();
    void OnFit();
    void OnAutoScale();
    void OnDefault();

    double m_dCaptureTime = 0.0;  // ms
    int* pBufferFlag = nullptr;
    double WaveRange2 = 0.0;
    QLabel* m_labelCaptureTime;

private:
    QList<QWidget*> m_rangeControls;
    QList<QWidget*> m_verticalControls;
};
