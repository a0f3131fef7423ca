#include "app/dialogs/DegitalFilterDlg.h"

#include "app/dialogs/DataExchange.h"

#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>

namespace {

constexpr int kSyncIntervalMs = 500;

using dde::ReadInt;
using dde::ReadReal;
using dde::RealText;

QPushButton* Button(const char* text, const char* name)
{
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);  // Enter never presses a button on its own
    return b;
}

QLineEdit* Edit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(90);
    return e;
}

QSlider* Slider(const char* name)
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

}  // namespace

CDegitalFilterDlg::CDegitalFilterDlg(DigitalFilterSettings& settings, QWidget* pParent)
    : QDialog(pParent), m_settings(settings)
{
    setWindowTitle(QString::fromUtf8("ﾃﾞｼﾞﾀﾙﾌｨﾙﾀｰ"));
    setModal(false);

    m_checkEnable = new QCheckBox(QString::fromUtf8("ﾃﾞｼﾞﾀﾙﾌｨﾙﾀｰを有効にする"));
    m_checkEnable->setObjectName("enableCheck");
    m_editFreq1 = Edit("freq1Edit");
    m_editFreq2 = Edit("freq2Edit");
    m_editLevel = Edit("levelEdit");
    m_applyFreq1 = Button("適用", "freq1Apply");
    m_applyFreq2 = Button("適用", "freq2Apply");
    m_applyLevel = Button("適用", "levelApply");
    m_sliderFreq1 = Slider("freq1Slider");
    m_sliderFreq2 = Slider("freq2Slider");
    m_sliderLevel = Slider("levelSlider");
    m_checkPlay = new QCheckBox(QString::fromUtf8("ﾌｨﾙﾀﾘﾝｸﾞ再生"));
    m_checkPlay->setObjectName("playCheck");
    m_buttonClose = Button("閉じる", "closeButton");

    auto* labelFreq1 = new QLabel(QString::fromUtf8("ｶｯﾄｵﾌ周波数1"));
    auto* unitFreq1 = new QLabel(QStringLiteral("Hz"));
    auto* labelFreq2 = new QLabel(QString::fromUtf8("ｶｯﾄｵﾌ周波数2"));
    auto* unitFreq2 = new QLabel(QStringLiteral("Hz"));
    auto* labelLevel = new QLabel(QString::fromUtf8("許容偏差"));
    auto* unitLevel = new QLabel(QStringLiteral("dB"));

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(m_checkEnable, row++, 0, 1, 4);
    const struct {
        QLabel* label;
        QLineEdit* edit;
        QLabel* unit;
        QPushButton* apply;
        QSlider* slider;
    } rows[] = {{labelFreq1, m_editFreq1, unitFreq1, m_applyFreq1, m_sliderFreq1},
                {labelFreq2, m_editFreq2, unitFreq2, m_applyFreq2, m_sliderFreq2},
                {labelLevel, m_editLevel, unitLevel, m_applyLevel, m_sliderLevel}};
    for (const auto& r : rows) {
        grid->addWidget(r.label, row, 0);
        grid->addWidget(r.edit, row, 1);
        grid->addWidget(r.unit, row, 2);
        grid->addWidget(r.apply, row++, 3);
        grid->addWidget(r.slider, row++, 0, 1, 4);
    }
    grid->addWidget(m_checkPlay, row, 0, 1, 2);
    grid->addWidget(m_buttonClose, row, 3);

    m_switched = {m_applyFreq1, m_applyFreq2, labelFreq1, m_editFreq1, unitFreq1, m_sliderFreq1,
                  labelFreq2, m_editFreq2, unitFreq2, m_sliderFreq2, labelLevel, m_editLevel,
                  unitLevel, m_applyLevel, m_sliderLevel, m_checkPlay};

    connect(m_checkEnable, &QCheckBox::clicked, this, [this] { OnEnableClicked(); });
    connect(m_checkPlay, &QCheckBox::clicked, this, [this] { OnPlayClicked(); });
    connect(m_applyFreq1, &QPushButton::clicked, this, [this] { OnApplyFreq1(); });
    connect(m_applyFreq2, &QPushButton::clicked, this, [this] { OnApplyFreq2(); });
    connect(m_applyLevel, &QPushButton::clicked, this, [this] { OnApplyLevel(); });
    // Enter in a field applies that field.
    connect(m_editFreq1, &QLineEdit::returnPressed, this, [this] { OnApplyFreq1(); });
    connect(m_editFreq2, &QLineEdit::returnPressed, this, [this] { OnApplyFreq2(); });
    connect(m_editLevel, &QLineEdit::returnPressed, this, [this] { OnApplyLevel(); });
    for (QSlider* s : {m_sliderFreq1, m_sliderFreq2, m_sliderLevel})
        connect(s, &QSlider::valueChanged, this, [this, s](int pos) { OnSliderChanged(s, pos); });
    connect(m_buttonClose, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { SyncRange(); });

    m_settings.m_onTitle = [this](const std::string& title) { setWindowTitle(QString::fromStdString(title)); };

    // Initialisation: the rate-following timer, the controls by the switch, the slider ranges.
    UpdateData(FALSE);
    m_timer.start(kSyncIntervalMs);
    EnableControls(m_settings.m_bEnable);
    m_nHalfRate = 0;
    SyncRange();
    SetSliderPositions();
}

// Destroyed without being closed first (the toggle command, or the main window going).
CDegitalFilterDlg::~CDegitalFilterDlg()
{
    if (m_bDestroyed)
        return;
    m_timer.stop();
    m_settings.m_bEnable = 0;
    m_settings.m_bOpen = 0;
    m_settings.m_onTitle = nullptr;
}

BOOL CDegitalFilterDlg::UpdateData(BOOL bSaveAndValidate)
{
    DigitalFilterSettings& s = m_settings;
    if (!bSaveAndValidate) {
        m_checkEnable->setChecked(s.m_bEnable != 0);
        m_editFreq1->setText(QString::number(s.m_nFreq1));
        m_editFreq2->setText(QString::number(s.m_nFreq2));
        m_checkPlay->setChecked(s.m_bPlay != 0);
        m_editLevel->setText(RealText(s.m_dCutoffLevel));
        return TRUE;
    }
    s.m_bEnable = m_checkEnable->isChecked() ? 1 : 0;
    if (!ReadInt(this, m_editFreq1, 0, kMaxTypedFreq, s.m_nFreq1))
        return FALSE;
    if (!ReadInt(this, m_editFreq2, 0, kMaxTypedFreq, s.m_nFreq2))
        return FALSE;
    s.m_bPlay = m_checkPlay->isChecked() ? 1 : 0;
    return ReadReal(this, m_editLevel, kMinLevel, kMaxLevel, s.m_dCutoffLevel);
}

void CDegitalFilterDlg::EnableControls(BOOL bEnable)
{
    for (QWidget* w : m_switched)
        w->setEnabled(bEnable != 0);
}

void CDegitalFilterDlg::SyncRange()
{
    if (!m_settings.m_pSampleRate)
        return;
    const int half = int(*m_settings.m_pSampleRate / 2);
    if (half == m_nHalfRate)
        return;
    m_nHalfRate = half;
    ++m_nQuiet;
    m_sliderFreq1->setRange(0, half);
    m_sliderFreq2->setRange(0, half);
    m_sliderLevel->setRange(1, 20);
    --m_nQuiet;
    DigitalFilterSettings& s = m_settings;
    for (int* f : {&s.m_nFreq1, &s.m_nFreq2}) {
        if (*f < 0)
            *f = 0;
        if (*f > half)
            *f = half;
    }
    if (s.m_dCutoffLevel < kMinLevel)
        s.m_dCutoffLevel = kMinLevel;
    if (s.m_dCutoffLevel > kMaxLevel)
        s.m_dCutoffLevel = kMaxLevel;
    SetSliderPositions();
    UpdateData(FALSE);
}

void CDegitalFilterDlg::SetSlider(QSlider* pSlider, int nPos)
{
    ++m_nQuiet;
    pSlider->setValue(nPos);
    --m_nQuiet;
}

void CDegitalFilterDlg::SetSliderPositions()
{
    SetSlider(m_sliderFreq1, m_settings.m_nFreq1);
    SetSlider(m_sliderFreq2, m_settings.m_nFreq2);
    SetSlider(m_sliderLevel, int(m_settings.m_dCutoffLevel * 10.0));
}

void CDegitalFilterDlg::OnEnableClicked()
{
    UpdateData(TRUE);
    EnableControls(m_settings.m_bEnable);
}

void CDegitalFilterDlg::OnPlayClicked()
{
    UpdateData(TRUE);
}

void CDegitalFilterDlg::OnApplyFreq1()
{
    UpdateData(TRUE);
    SetSlider(m_sliderFreq1, m_settings.m_nFreq1);
}

void CDegitalFilterDlg::OnApplyFreq2()
{
    UpdateData(TRUE);
    SetSlider(m_sliderFreq2, m_settings.m_nFreq2);
}

void CDegitalFilterDlg::OnApplyLevel()
{
    UpdateData(TRUE);
    SetSlider(m_sliderLevel, int(m_settings.m_dCutoffLevel * 10.0));
}

void CDegitalFilterDlg::OnSliderChanged(QSlider* pSlider, int nPos)
{
    if (m_nQuiet > 0)
        return;
    if (pSlider == m_sliderFreq1)
        m_settings.m_nFreq1 = nPos;
    else if (pSlider == m_sliderFreq2)
        m_settings.m_nFreq2 = nPos;
    else
        m_settings.m_dCutoffLevel = nPos / 10.0;
    UpdateData(FALSE);
}

void CDegitalFilterDlg::OnCloseButton()
{
    m_settings.m_bOpen = 0;
    DestroyWindow();
}

void CDegitalFilterDlg::CloseBox()
{
    m_settings.m_bOpen = 0;
    m_settings.m_bEnable = 0;
    DestroyWindow();
}

void CDegitalFilterDlg::closeEvent(QCloseEvent* pEvent)
{
    pEvent->accept();
    CloseBox();
}

void CDegitalFilterDlg::reject()
{
    CloseBox();
}

void CDegitalFilterDlg::accept()
{
    CloseBox();
}

// The window goes: the timer stops, the filter goes off, the live filter no longer titles it,
// and the object is deleted once control is back in the event loop.
void CDegitalFilterDlg::DestroyWindow()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = TRUE;
    m_timer.stop();
    m_settings.m_bEnable = 0;
    m_settings.m_onTitle = nullptr;
    hide();
    deleteLater();
}

void ToggleDigitalFilterDlg(DigitalFilterSettings& settings, QPointer<CDegitalFilterDlg>& panel, QWidget* pParent)
{
    if (!settings.m_bOpen) {
        settings.m_bOpen = 1;
        panel = new CDegitalFilterDlg(settings, pParent);
        panel->show();
        return;
    }
    if (panel)
        delete panel.data();
    panel = nullptr;
    settings.m_bOpen = 0;
    settings.m_bEnable = 0;
}
