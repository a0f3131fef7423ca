// "FFT 詳細": peak hold, averaged spectrum, window function, zero interpolation, peak
// detection, moving average and harmonic cursor.
#pragma once

#include "app/dialogs/SettingsPage.h"

class QComboBox;

class CFFTDetail : public CSettingsPage {
    Q_OBJECT
public:
    CFFTDetail();
    void LoadSettings(const SettingData& data) override;
    void SaveSettings(SettingData& data) override;
    BOOL OnInitDialog() override;
    // The two lists reach their members only here (and never for a page not shown).
    BOOL OnKillActive() override;

    void UpdateEnableStates();
    void OnDefault();  // the profile defaults of the page's fields

    int WinFunc = 0;
    int Zero = 0;
    int PeakPick = 0;
    int NoOfPeak = 0;
    int HarmonicCursor = 0;
    int HarmonicTime = 0;
    int bHoldFlag = 0;
    int bHoldAllFlag = 0;
    int nHoldTime = 0;
    int nAverage = -1;
    int nNoOfAve = 0;
    float PeakLevel = 0.0f;
    int nHoldTime2 = 0;
    int bHoldAllFlag2 = 0;
    int bHoldFlag2 = 0;
    QComboBox* m_comboWinFunc;
    QComboBox* m_comboZero;

private:
    void ShowLists();
    QWidget* m_holdAll;
    QList<QWidget*> m_holdTime;
    QWidget* m_aveAll;
    QList<QWidget*> m_aveTime;
    QList<QWidget*> m_peakCount;
    QList<QWidget*> m_aveCount;
    QList<QWidget*> m_harmonic;
};
