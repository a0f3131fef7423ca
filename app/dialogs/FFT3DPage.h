// "FFT3次元ｽﾍﾟｸﾄﾙ表示": the slice counts of the 3-D views, its horizontal axis and the column
// count of the time-frequency chart.
#pragma once

#include "app/dialogs/SettingsPage.h"

class CFFT3DSpecPage : public CSettingsPage, public FFT3DSpecSettings {
    Q_OBJECT
public:
    CFFT3DSpecPage();
    void LoadSettings(const SettingData& data) override;
    void SaveSettings(SettingData& data) override;
    void OnDefault();  // the profile defaults
};
