// The wavelet filter dialog ("Wavelet ﾌｨﾙﾀｰ", template 145): the wavelet and one gain for each of
// the 15 octave bands of the decomposition, band 0 the highest. Each slider runs 0..20, the gain
// times 10. The sample rate of the file decides which bands exist (the others are shown disabled,
// their positions kept and returned) and how the bands are labelled.
#pragma once

#include "common/WinTypes.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QSlider;

class CWaveletFilterDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 145;
    static constexpr int kBands = 15;
    static constexpr int kMaxPos = 20;

    explicit CWaveletFilterDlg(QWidget* pParent = nullptr);
    ~CWaveletFilterDlg() override;

    // The rate and the wavelet index; each position the gain x 10, truncated.
    void SetValues(int nWavelet, const double* pGains, int nSampleRate);
    // Each gain the position / 10.
    void GetValues(int* pnWavelet, double* pGains) const;
    // Initialises the controls from the members and runs the dialog; IDOK or IDCANCEL.
    int DoModal();
    // The controls from the members: the list, the slider ranges and positions, then the bands
    // enabled and labelled by the rate.
    void OnInitDialog();
    // "ﾃﾞﾌｫﾙﾄ(&D)": every band at gain 1.0; the wavelet stays.
    void OnDefault();

    // The label of a band at a rate, and whether the band exists at that rate.
    static QString BandLabel(int nBand, int nSampleRate);
    static BOOL BandEnabled(int nBand, int nSampleRate);

    int m_nSampleRate = 0;
    int m_nWavelet = 0;
    int m_nGain[kBands] = {};

protected:
    void accept() override;  // "実行(&D)": the list and the sliders into the members

private:
    QComboBox* m_comboWavelet = nullptr;       // 1125
    QSlider* m_slider[kBands] = {};            // 1132 + band
    QLabel* m_label[kBands] = {};              // 1147 + band
};
