// "Wavelet 表示": the wavelet, the levels shown, the vertical scales and the graph form.
#pragma once

#include "app/dialogs/SettingsPage.h"

class QComboBox;

class CWaveletPage : public CSettingsPage, public WaveletSettings {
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

    QComboBox* m_comboWavelet;

private:
    QWidget* m_commonScale;
    QList<QWidget*> m_fixedGroup;
};
