/*
 * The wavelet filter dialog's widgets and its data flow. The caller sets the members with
 * SetValues, then calls DoModal. DoModal runs OnInitDialog, which fills the combo from
 * CWaveletFilterBank's names and sets each slider's range, position, enabled state and label from
 * the sample rate. Only accept copies the combo and the sliders back into the members, so a cancel
 * returns the values as they were set. GetValues then turns the stored positions back into gains.
 */
#include "app/dialogs/WaveletFilterDlg.h"

#include "audio/WaveWnd.h"
#include "common/WaveletFilterBank.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The labels as the dialog holds them (44100 Hz from band 2 on), and those set at 48000 Hz and
// above, where bands 0 and 1 keep theirs.
const char* const kLabels[CWaveletFilterDlg::kBands] = {
    "48K～96KHz", "24K～48KHz", "11K～22KHz", "5.5K～11KHz", "2.8K～5.5KHz",
    "1.4K～2.8KHz", "690～1.4KHz", "340～690Hz", "170～340Hz", "86～170Hz",
    "43～86Hz", "21～43Hz", "11～21Hz", "5～11Hz", "0～5Hz"};
// BandLabel uses these labels when the rate is 48000 Hz or more.
const char* const kLabels48k[CWaveletFilterDlg::kBands] = {
    "48K～96KHz", "24K～48KHz", "12K-24KHz", "6K-12KHz", "3K-6KHz",
    "1.5K-3KHz", "0.75K-1.5KHz", "375-750Hz", "187-375Hz", "93-187Hz",
    "46-93Hz", "23-46Hz", "11-23Hz", "6-11Hz", "0-6Hz"};

constexpr int kLeftColumnBands = 8;  // bands 0..7 left, 8..14 right

}  // namespace

CWaveletFilterDlg::CWaveletFilterDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QString::fromUtf8("Wavelet ﾌｨﾙﾀｰ"));
    setProperty("templateId", kTemplateId);
    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetMinimumSize);  // never smaller than its contents
    auto* listForm = new QFormLayout;
    auto* listLabel = new QLabel(QString::fromUtf8("ウェーブレット(&W)"));
    m_comboWavelet = new QComboBox;
    m_comboWavelet->setObjectName("waveletCombo");
    listLabel->setBuddy(m_comboWavelet);
    listForm->addRow(listLabel, m_comboWavelet);
    top->addLayout(listForm);

    // Two columns of bands, each a form: the band's range, then its slider, under the ends'
    // captions.
    auto* columns = new QHBoxLayout;
    // Each column's form first gets the row with the "weak"/"strong" end captions, so that row
    // sits above the column's sliders.
    QFormLayout* forms[2] = {new QFormLayout, new QFormLayout};
    for (QFormLayout* f : forms) {
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        f->setRowWrapPolicy(QFormLayout::DontWrapRows);
        f->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* ends = new QHBoxLayout;
        ends->addWidget(new QLabel(QString::fromUtf8("弱く")));
        ends->addStretch(1);
        ends->addWidget(new QLabel(QString::fromUtf8("強く")));
        f->addRow(QString(), ends);
        columns->addLayout(f, 1);
    }
    for (int b = 0; b < kBands; ++b) {
        m_label[b] = new QLabel(QString::fromUtf8(kLabels[b]));
        m_label[b]->setObjectName(QStringLiteral("bandLabel%1").arg(b));
        m_slider[b] = new QSlider(Qt::Horizontal);
        m_slider[b]->setObjectName(QStringLiteral("bandSlider%1").arg(b));
        m_slider[b]->setMinimumWidth(120);
        m_label[b]->setBuddy(m_slider[b]);
        // Example: band 7 ends the left column and band 8 starts the right one.
        forms[b < kLeftColumnBands ? 0 : 1]->addRow(m_label[b], m_slider[b]);
    }
    top->addLayout(columns);
    // The labels take the widest text of either rate, so the columns keep their width.
    for (int b = 0; b < kBands; ++b) {
        const QFontMetrics fm = m_label[b]->fontMetrics();
        const int widest = std::max(fm.horizontalAdvance(QString::fromUtf8(kLabels[b])),
                                    fm.horizontalAdvance(QString::fromUtf8(kLabels48k[b])));
        // The label's margin is added on both sides so the widest text still fits.
        m_label[b]->setMinimumWidth(widest + 2 * m_label[b]->margin());
    }

    auto* buttons = new QHBoxLayout;
    auto* def = new QPushButton(QString::fromUtf8("ﾃﾞﾌｫﾙﾄ(&D)"));
    def->setObjectName("defaultButton");
    // Only the OK button is the default button, so Enter carries out the filter rather than
    // resetting the sliders or cancelling.
    def->setAutoDefault(false);
    auto* ok = new QPushButton(QString::fromUtf8("実行(&D)"));
    ok->setObjectName("okButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"));
    cancel->setObjectName("cancelButton");
    cancel->setAutoDefault(false);
    buttons->addWidget(def);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(def, &QPushButton::clicked, this, [this] { OnDefault(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

CWaveletFilterDlg::~CWaveletFilterDlg() = default;

void CWaveletFilterDlg::SetValues(int nWavelet, const double* pGains, int nSampleRate)
{
    m_nSampleRate = nSampleRate;
    m_nWavelet = nWavelet;
    for (int b = 0; b < kBands; ++b)
        m_nGain[b] = int(pGains[b] * 10.0);
}

void CWaveletFilterDlg::GetValues(int* pnWavelet, double* pGains) const
{
    *pnWavelet = m_nWavelet;
    for (int b = 0; b < kBands; ++b)
        pGains[b] = m_nGain[b] / 10.0;
}

BOOL CWaveletFilterDlg::BandEnabled(int nBand, int nSampleRate)
{
    // A negative rate is passed as 0. A band exists when its index is at or past the first band
    // CWaveWnd reports for the rate.
    return nBand >= CWaveWnd::FirstWaveletBand(DWORD(nSampleRate < 0 ? 0 : nSampleRate));
}

QString CWaveletFilterDlg::BandLabel(int nBand, int nSampleRate)
{
    // Any band index outside 0..14 gives an empty label.
    if (nBand < 0 || nBand >= kBands)
        return {};
    // Example: band 2 reads "12K-24KHz" at 48000 Hz and "11K～22KHz" at 44100 Hz.
    return QString::fromUtf8(nSampleRate >= 48000 ? kLabels48k[nBand] : kLabels[nBand]);
}

void CWaveletFilterDlg::OnInitDialog()
{
    m_comboWavelet->clear();
    for (int i = 0; i < CWaveletFilterBank::kFilterCount; ++i)
        m_comboWavelet->addItem(QString::fromLatin1(CWaveletFilterBank::GetFilterName(i)));
    m_comboWavelet->setCurrentIndex(m_nWavelet);
    for (int b = 0; b < kBands; ++b) {
        // The range 0..20 is set before the value, so the slider clamps a stored gain above 2.0 to
        // 20.
        m_slider[b]->setRange(0, kMaxPos);
        m_slider[b]->setValue(m_nGain[b]);
        // A band that does not exist at this rate keeps its slider position. accept still reads
        // that position back.
        const bool on = BandEnabled(b, m_nSampleRate) != 0;
        m_slider[b]->setEnabled(on);
        m_label[b]->setEnabled(on);
        m_label[b]->setText(BandLabel(b, m_nSampleRate));
    }
}

int CWaveletFilterDlg::DoModal()
{
    OnInitDialog();
    // OnInitDialog runs before each exec, so every run shows the members as they were last set.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CWaveletFilterDlg::OnDefault()
{
    for (int b = 0; b < kBands; ++b) {
        // kMaxPos / 2 is 10, which is a gain of 1.0. The combo is left unchanged.
        m_nGain[b] = kMaxPos / 2;
        m_slider[b]->setValue(m_nGain[b]);
    }
}

void CWaveletFilterDlg::accept()
{
    // If the combo has no current item (index -1), m_nWavelet is left unchanged.
    if (m_comboWavelet->currentIndex() >= 0)
        m_nWavelet = m_comboWavelet->currentIndex();
    // Every slider is read, including disabled ones.
    for (int b = 0; b < kBands; ++b)
        m_nGain[b] = m_slider[b]->value();
    QDialog::accept();
}
