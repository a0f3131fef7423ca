// "FFT 詳細": peak hold, averaged spectrum, window function, zero interpolation, peak
// detection, moving average and harmonic cursor.
#pragma once

#include "app/dialogs/SettingsPage.h"

class QComboBox;

class CFFTDetail : public CSettingsPage, public FFTDetailSettings {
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
