// "伝達関数": the transfer function's vertical range, dB reference, averaging and channel
// direction.
#pragma once

#include "app/dialogs/SettingsPage.h"

class CTranFuncPage : public CSettingsPage, public TranFuncSettings {
    Q_OBJECT
public:
    CTranFuncPage();
    void LoadSettings(const SettingData& data) override;
    void SaveSettings(SettingData& data) override;
    BOOL OnInitDialog() override;
    void UpdateEnableStates();

private:
    QList<QWidget*> m_rangeControls;
    QList<QWidget*> m_countControls;
};
