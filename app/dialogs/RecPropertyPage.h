// "録音": the capture rate, bits per sample, mono or stereo and the recording target file, with
// an estimate of the data rate, the free space left for a recording and the recordable time.
// The page stays editable while a capture runs; after OK the controller restarts a capture
// whose format changed.
#pragma once

#include "app/dialogs/SettingsPage.h"

#include <string>

class QLabel;
class QPushButton;

class CRecPropertyPage : public CSettingsPage {
    Q_OBJECT
public:
    CRecPropertyPage();
    ~CRecPropertyPage() override;

    // Bit 8 gives index 0, 16 index 1, any other 2; a rate outside the table leaves the rate
    // index as it is. SaveSettings leaves a field whose index is outside its table unchanged.
    void LoadSettings(const SettingData& data) override;
    void SaveSettings(SettingData& data) override;
    BOOL OnInitDialog() override;

    // The four labels from the choices and the target path: bytes per second, the free space of
    // the target's file system less the recording's reserve (plus the target's own size when
    // it is an existing regular file, which a recording overwrites), and the time that fits.
    void UpdateEstimate();
    // The target button: the WAV file chooser on the path; Cancel or No keeps it.
    void OnTargetFile();

    // The rate the rate index stands for (192000 for index 5 or none).
    static int RateOfIndex(int nIndex);

    std::string m_strTempFile;  // TempFileName2
    int m_nSampling = -1;       // rate index 0..5, -1 none
    int m_nBit = 0;             // bits index 0..2
    int StereoFlg = 1;          // 0 mono, 1 stereo
    std::string m_strDataRate;  // 1012
    std::string m_strFreeSpace; // 1013
    std::string m_strRecTime;   // 1014
    std::string m_strTarget;    // 1015

private:
    void ShowEstimate();
    QLabel* m_labelDataRate;
    QLabel* m_labelFreeSpace;
    QLabel* m_labelRecTime;
    QLabel* m_labelTarget;
    QPushButton* m_buttonTarget;
};
