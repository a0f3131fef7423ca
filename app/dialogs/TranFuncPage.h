// "伝達関数": the transfer function's vertical range, dB reference, averaging and channel
// direction.
#pragma once

#include "app/dialogs/SettingsPage.h"

class CTranFuncPage : public CSettingsPage {
    Q_OBJECT
public:
    CTranFuncPage();
    void LoadSettings(const SettingData& data) override;
    void SaveSettings(SettingData& data) override;
    BOOL OnInitDialog() override;
    void UpdateEnableStates();

    int TransAveMugen = 0;
    int TransAveNo = 0;
    double TransDBConst = 0.0;
    int TransYAuto = 0;
    float TransYMax = 0.0f;
    float TransYMin = 0.0f;
    int TransChFlg = 0;

private:
    QList<QWidget*> m_rangeControls;
    QList<QWidget*> m_countControls;
};
