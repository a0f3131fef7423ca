// "FFT演算ﾎﾟｲﾝﾄ数": the FFT size, which is also the capture time of one analysis block.
#pragma once

#include "app/dialogs/SettingsPage.h"

class CMeasTimePage : public CSettingsPage {
    Q_OBJECT
public:
    CMeasTimePage();
    void LoadSettings(const SettingData& data) override { BufferFlag = data.BufferFlag; }
    void SaveSettings(SettingData& data) override { data.BufferFlag = BufferFlag; }

    int BufferFlag = -1;  // the radio index, read when the page is left or OK is pressed
};
