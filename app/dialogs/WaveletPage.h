// "Wavelet 表示": the wavelet, the levels shown, the vertical scales and the graph form.
#pragma once

#include "app/dialogs/SettingsPage.h"

class QComboBox;

class CWaveletPage : public CSettingsPage {
    Q_OBJECT
public:
    CWaveletPage();
    void LoadSettings(const SettingData& data) override;
    // Stores the levels in order and each pair of limits with its maximum above its minimum
    // (the page's members are ordered too).
    void SaveSettings(SettingData& data) override;
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;

    void UpdateScaleControls(BOOL bAuto);
    void OnDefault();

    int Wavelet = 0;
    QComboBox* m_comboWavelet;
    int CommonScaleFlg = 0;
    int bAutoWaveletScaleFlg = 0;
    int GraphMethod = 0;
    int StartLevel = 0;
    int EndLevel = 0;
    double dTotalMax = 0.0;
    double dTotalMin = 0.0;
    double dWaveletMin = 0.0;
    double dWaveletMax = 0.0;

private:
    QWidget* m_commonScale;
    QList<QWidget*> m_fixedGroup;
};
