/*
 * Runs the modeless digital filter panel over a live DigitalFilterSettings record that it edits in
 * place. Typed fields reach the record only through UpdateData(TRUE), which the apply buttons,
 * Enter, the arrows and the check boxes call. A user's slider move writes its member directly and
 * reshows every field. A 500 ms timer calls SyncRange, which resizes the cut-off sliders when half
 * the record's sample rate changes. Slider moves made by the program are bracketed by m_nQuiet so
 * OnSliderChanged ignores them, and m_bDestroyed makes DestroyWindow and the destructor do their
 * teardown once.
 */
#include "app/dialogs/DegitalFilterDlg.h"

#include "app/dialogs/DataExchange.h"
#include "app/dialogs/SettingsPage.h"

#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kSyncIntervalMs = 500;

using dde::ReadInt;
using dde::ReadReal;

QPushButton* Button(const char* text, const char* name)
{
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);  // Enter never presses a button on its own
    return b;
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
    // The fields' own line edits are named freq1Edit, freq2Edit and levelEdit.
    m_editFreq1 = new CStepEdit(QStringLiteral("freq1"));
    m_editFreq2 = new CStepEdit(QStringLiteral("freq2"));
    m_editLevel = new CStepEdit(QStringLiteral("level"));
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

    // The switch; then each field's row (caption, field, unit, apply) with its slider below;
    // then filtered playback and the close button.
    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetMinimumSize);  // never smaller than its contents
    top->addWidget(m_checkEnable);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // One table drives both the form rows and the tab order below, so the two stay in the same
    // order.
    const struct {
        QLabel* label;
        CStepEdit* edit;
        QLabel* unit;
        QPushButton* apply;
        QSlider* slider;
    } rows[] = {{labelFreq1, m_editFreq1, unitFreq1, m_applyFreq1, m_sliderFreq1},
                {labelFreq2, m_editFreq2, unitFreq2, m_applyFreq2, m_sliderFreq2},
                {labelLevel, m_editLevel, unitLevel, m_applyLevel, m_sliderLevel}};
    for (const auto& r : rows) {
        r.label->setBuddy(r.edit);
        auto* line = new QHBoxLayout;
        line->addWidget(r.edit);
        line->addWidget(r.unit);
        line->addStretch(1);
        line->addWidget(r.apply);
        form->addRow(r.label, line);
        form->addRow(r.slider);
    }
    top->addLayout(form);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_checkPlay);
    bottom->addStretch(1);
    bottom->addWidget(m_buttonClose);
    top->addLayout(bottom);
    // Tab order: the switch; each field, its apply button and its slider; playback; close.
    QWidget* previous = m_checkEnable;
    for (const auto& r : rows) {
        for (QWidget* w : {static_cast<QWidget*>(r.edit), static_cast<QWidget*>(r.apply), static_cast<QWidget*>(r.slider)}) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
    setTabOrder(previous, m_checkPlay);
    setTabOrder(m_checkPlay, m_buttonClose);

    // The filter switch and the close button are left out, so with the filter off the panel can
    // still be switched on and closed.
    m_switched = {m_applyFreq1, m_applyFreq2, labelFreq1, m_editFreq1, unitFreq1, m_sliderFreq1,
                  labelFreq2, m_editFreq2, unitFreq2, m_sliderFreq2, labelLevel, m_editLevel,
                  unitLevel, m_applyLevel, m_sliderLevel, m_checkPlay};

    connect(m_checkEnable, &QCheckBox::clicked, this, [this] { OnEnableClicked(); });
    connect(m_checkPlay, &QCheckBox::clicked, this, [this] { OnPlayClicked(); });
    connect(m_applyFreq1, &QPushButton::clicked, this, [this] { OnApplyFreq1(); });
    connect(m_applyFreq2, &QPushButton::clicked, this, [this] { OnApplyFreq2(); });
    connect(m_applyLevel, &QPushButton::clicked, this, [this] { OnApplyLevel(); });
    // Enter in a field applies that field (eventFilter).
    for (CStepEdit* f : {m_editFreq1, m_editFreq2, m_editLevel})
        f->Edit()->installEventFilter(this);
    for (CStepEdit* f : {m_editFreq1, m_editFreq2, m_editLevel})
        connect(f, &CStepEdit::Stepped, this, [this, f](int d) { OnStep(f, d); });
    for (QSlider* s : {m_sliderFreq1, m_sliderFreq2, m_sliderLevel})
        connect(s, &QSlider::valueChanged, this, [this, s](int pos) { OnSliderChanged(s, pos); });
    connect(m_buttonClose, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { SyncRange(); });

    // The record's SetTitle reaches this window only through this callback. DestroyWindow or the
    // destructor clears it, so the record never calls into a deleted panel.
    m_settings.m_onTitle = [this](const std::string& title) { setWindowTitle(QString::fromStdString(title)); };

    // Initialisation: the rate-following timer, the controls by the switch, the slider ranges.
    UpdateData(FALSE);
    m_timer.start(kSyncIntervalMs);
    EnableControls(m_settings.m_bEnable);
    // Zero makes the first SyncRange see a change and set the slider ranges. With a sample rate
    // under 2 the half is also 0, and the ranges stay unset until the rate grows.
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

// Reading order is switch, frequency 1, frequency 2, playback, tolerance. The switch is stored
// before any field can be refused, while playback is stored only when both frequencies are
// accepted. For example, a typed 30000 in frequency 1 is refused against 0..22050, and m_nFreq2,
// m_bPlay and the tolerance keep their values.
BOOL CDegitalFilterDlg::UpdateData(BOOL bSaveAndValidate)
{
    DigitalFilterSettings& s = m_settings;
    if (!bSaveAndValidate) {
        m_checkEnable->setChecked(s.m_bEnable != 0);
        dde::ShowInt(m_editFreq1->Edit(), s.m_nFreq1);
        dde::ShowInt(m_editFreq2->Edit(), s.m_nFreq2);
        m_checkPlay->setChecked(s.m_bPlay != 0);
        dde::ShowReal(m_editLevel->Edit(), s.m_dCutoffLevel);
        return TRUE;
    }
    s.m_bEnable = m_checkEnable->isChecked() ? 1 : 0;
    if (!ReadInt(this, m_editFreq1->Edit(), 0, kMaxTypedFreq, s.m_nFreq1))
        return FALSE;
    if (!ReadInt(this, m_editFreq2->Edit(), 0, kMaxTypedFreq, s.m_nFreq2))
        return FALSE;
    s.m_bPlay = m_checkPlay->isChecked() ? 1 : 0;
    return ReadReal(this, m_editLevel->Edit(), kMinLevel, kMaxLevel, s.m_dCutoffLevel);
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
    // A rate of 44100 gives 22050. The work below runs only when this whole half differs from the
    // one last set.
    const int half = int(*m_settings.m_pSampleRate / 2);
    if (half == m_nHalfRate)
        return;
    m_nHalfRate = half;
    // setRange may move a slider's value into the new range and emit valueChanged. m_nQuiet keeps
    // OnSliderChanged from writing those moves into the record, which is clamped below instead.
    ++m_nQuiet;
    m_sliderFreq1->setRange(0, half);
    m_sliderFreq2->setRange(0, half);
    // The tolerance slider counts tenths, so 1..20 stands for 0.1..2.0.
    m_sliderLevel->setRange(1, 20);
    --m_nQuiet;
    DigitalFilterSettings& s = m_settings;
    // A rate drop from 48000 to 22050 pulls a cut-off of 15000 down to 11025. The typed range of
    // the fields stays 0..22050 either way.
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
    // Shows the clamped members in the fields, replacing any text that was typed but not applied.
    UpdateData(FALSE);
}

void CDegitalFilterDlg::SetSlider(QSlider* pSlider, int nPos)
{
    // Bracketing with m_nQuiet stops the valueChanged this emits from coming back through
    // OnSliderChanged and rewriting the member with a clamped or truncated position.
    ++m_nQuiet;
    pSlider->setValue(nPos);
    --m_nQuiet;
}

void CDegitalFilterDlg::SetSliderPositions()
{
    SetSlider(m_sliderFreq1, m_settings.m_nFreq1);
    SetSlider(m_sliderFreq2, m_settings.m_nFreq2);
    // int() truncates: a tolerance of 1.25 puts the slider at position 12.
    SetSlider(m_sliderLevel, int(m_settings.m_dCutoffLevel * 10.0));
}

void CDegitalFilterDlg::OnEnableClicked()
{
    // The switch is read before any field, so even when a field is refused, m_bEnable is updated
    // before EnableControls uses it.
    UpdateData(TRUE);
    EnableControls(m_settings.m_bEnable);
}

void CDegitalFilterDlg::OnPlayClicked()
{
    // m_bPlay is stored only if both frequency fields are accepted.
    UpdateData(TRUE);
}

void CDegitalFilterDlg::OnApplyFreq1()
{
    // Whether UpdateData took or refused the field, the slider is set to the member's current
    // value.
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

void CDegitalFilterDlg::OnStep(CStepEdit* pField, int nDirection)
{
    if (!UpdateData(TRUE))
        return;
    DigitalFilterSettings& s = m_settings;
    if (pField == m_editLevel) {
        // To the next whole tenth in the arrow's direction (as the slider holds it), so that
        // repeated steps gather no rounding: 0.15 goes up to 0.2 and down to 0.1.
        const double tenths = s.m_dCutoffLevel * 10.0;
        // The 1e-9 lets a level that is a whole tenth up to rounding, such as 2.9999999999 tenths,
        // count as that tenth, so the step still moves a full tenth instead of landing on it.
        const double next = nDirection > 0 ? std::floor(tenths + 1e-9) + 1.0 : std::ceil(tenths - 1e-9) - 1.0;
        s.m_dCutoffLevel = std::clamp(next / 10.0, kMinLevel, kMaxLevel);
        SetSlider(m_sliderLevel, int(s.m_dCutoffLevel * 10.0));
    } else {
        int& f = pField == m_editFreq1 ? s.m_nFreq1 : s.m_nFreq2;
        // Frequencies step by 1 Hz within the typed 0..22050, not the slider's 0..half; QSlider
        // stops the slider itself at its range.
        f = std::clamp(f + nDirection, 0, kMaxTypedFreq);
        SetSlider(pField == m_editFreq1 ? m_sliderFreq1 : m_sliderFreq2, f);
    }
    UpdateData(FALSE);
}

bool CDegitalFilterDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(pEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Taken here: the spin box would report the key a second time.
            if (pWatched == m_editFreq1->Edit())
                OnApplyFreq1();
            else if (pWatched == m_editFreq2->Edit())
                OnApplyFreq2();
            else if (pWatched == m_editLevel->Edit())
                OnApplyLevel();
            else
                return QDialog::eventFilter(pWatched, pEvent);
            // Consumed so the line edit and the dialog do not also handle the key.
            return true;
        }
    }
    return QDialog::eventFilter(pWatched, pEvent);
}

void CDegitalFilterDlg::OnSliderChanged(QSlider* pSlider, int nPos)
{
    // Program moves from SetSlider and SyncRange end here; only the user's drags and keys write
    // the record.
    if (m_nQuiet > 0)
        return;
    if (pSlider == m_sliderFreq1)
        m_settings.m_nFreq1 = nPos;
    else if (pSlider == m_sliderFreq2)
        m_settings.m_nFreq2 = nPos;
    else
        m_settings.m_dCutoffLevel = nPos / 10.0;
    // Every field is reshown, so unapplied text in any field is replaced by its member.
    UpdateData(FALSE);
}

void CDegitalFilterDlg::OnCloseButton()
{
    // m_bOpen goes to 0 so the next toggle command opens a new panel instead of closing this one.
    m_settings.m_bOpen = 0;
    DestroyWindow();
}

void CDegitalFilterDlg::CloseBox()
{
    // The close box, Escape and accept all end here. The panel is marked closed, the filter goes
    // off and the window is torn down, as with the close button.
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
    // Escape tears the panel down through CloseBox, rather than only hiding it as QDialog::reject
    // does.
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
    // Repeated calls return here. The flag also tells the destructor, which deleteLater runs
    // later, that the teardown is already done.
    if (m_bDestroyed)
        return;
    m_bDestroyed = TRUE;
    m_timer.stop();
    m_settings.m_bEnable = 0;
    m_settings.m_onTitle = nullptr;
    hide();
    // Deleting later rather than now lets the current handler, such as the close button's, return
    // before the object goes.
    deleteLater();
}

void ToggleDigitalFilterDlg(DigitalFilterSettings& settings, QPointer<CDegitalFilterDlg>& panel, QWidget* pParent)
{
    // m_bOpen, not panel, decides the command: 0 opens a new panel.
    if (!settings.m_bOpen) {
        settings.m_bOpen = 1;
        panel = new CDegitalFilterDlg(settings, pParent);
        panel->show();
        return;
    }
    // The QPointer is null once Qt has deleted the panel, so only a live panel is deleted here.
    // Its destructor stops the timer and drops the title callback.
    if (panel)
        delete panel.data();
    panel = nullptr;
    settings.m_bOpen = 0;
    settings.m_bEnable = 0;
}
