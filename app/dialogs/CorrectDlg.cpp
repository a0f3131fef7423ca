/*
 * Builds and runs the calibration dialog: two channel boxes, each with a reference-level field, a
 * level-reference field, a "校正" button and four response-time radios, plus the recording-level, OK
 * and Cancel buttons. UpdateData moves values between the fields and the members. Calibrate reads
 * the fields, derives both references from the controller's meter and peak list, then shows them
 * again. A timer started in the constructor runs the controller's idle pump during exec.
 * UnderMessage raises a counter around each message box the dialog opens, and OnTimer skips its
 * tick while that counter is above 0.
 */
#include "app/dialogs/CorrectDlg.h"

#include "app/QuorvelObj.h"
#include "app/dialogs/DataExchange.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Radio labels in id order 0..3.
const char* const kTimeTexts[4] = {"0.125", "0.63", "1", "10"};

QPushButton* Button(const char* text, const QString& name)
{
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(name);
    // No auto-default, so Enter goes only to the default OK button.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

CCorrectDlg::CCorrectDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QString::fromUtf8("校正"));
    setProperty("templateId", kTemplateId);
    auto* top = new QVBoxLayout(this);
    auto* channels = new QHBoxLayout;
    top->addLayout(channels);
    for (int ch = 0; ch < 2; ++ch) {
        const QString n = QString::number(ch + 1);
        auto* box = new QGroupBox(QStringLiteral("Channel") + n);
        auto* form = new QFormLayout(box);
        m_editSignal[ch] = new QLineEdit;
        m_editSignal[ch]->setObjectName("signalDB" + n + "Edit");
        m_editCorrect[ch] = new QLineEdit;
        m_editCorrect[ch]->setObjectName("correct" + n + "Edit");
        m_buttonCalib[ch] = Button("校正", "calib" + n + "Button");
        auto* signalLabel = new QLabel(QString::fromUtf8("入力信号の大きさ(dB)"));
        signalLabel->setBuddy(m_editSignal[ch]);
        form->addRow(signalLabel, m_editSignal[ch]);
        auto* correctLabel = new QLabel(QString::fromUtf8("校正係数"));
        correctLabel->setBuddy(m_editCorrect[ch]);
        form->addRow(correctLabel, m_editCorrect[ch]);
        form->addRow(QString(), m_buttonCalib[ch]);
        auto* timeBox = new QGroupBox(QString::fromUtf8("時定数(sec)"));
        auto* timeRow = new QHBoxLayout(timeBox);
        m_groupTime[ch] = new QButtonGroup(this);
        for (int i = 0; i < 4; ++i) {
            auto* r = new QRadioButton(QString::fromLatin1(kTimeTexts[i]));
            r->setObjectName("time" + n + "Radio" + QString::number(i));
            // The id is the index, so m_nTimeConst holds 0..3, and checkedId gives -1 when no
            // radio is on.
            m_groupTime[ch]->addButton(r, i);
            timeRow->addWidget(r);
        }
        form->addRow(timeBox);
        channels->addWidget(box);
    }
    auto* buttons = new QHBoxLayout;
    m_buttonRecLevel = Button("録音ﾚﾍﾞﾙの設定...", "recLevelButton");
    m_buttonOk = Button("OK", "okButton");
    m_buttonOk->setDefault(true);
    m_buttonCancel = Button("ｷｬﾝｾﾙ", "cancelButton");
    buttons->addWidget(m_buttonRecLevel);
    buttons->addStretch();
    buttons->addWidget(m_buttonOk);
    buttons->addWidget(m_buttonCancel);
    top->addLayout(buttons);

    connect(m_buttonCalib[0], &QPushButton::clicked, this, [this] { OnButtonCalib1(); });
    connect(m_buttonCalib[1], &QPushButton::clicked, this, [this] { OnButtonCalib2(); });
    connect(m_buttonRecLevel, &QPushButton::clicked, this, [this] { OnButtonRecLevel(); });
    connect(m_buttonOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_buttonCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    // Started here, so the timer already ticks inside exec.
    m_timer.start(kTimerMs);
}

CCorrectDlg::~CCorrectDlg()
{
    m_timer.stop();
}

int CCorrectDlg::DoModal()
{
    UpdateData(FALSE);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

BOOL CCorrectDlg::UpdateData(BOOL bSaveAndValidate)
{
    if (!bSaveAndValidate) {
        for (int ch = 0; ch < 2; ++ch) {
            dde::ShowReal(m_editSignal[ch], m_dSignalDB[ch]);
            dde::ShowReal(m_editCorrect[ch], m_dCorrectConst[ch]);
            // button returns null for -1 or any id outside 0..3.
            if (QAbstractButton* r = m_groupTime[ch]->button(m_nTimeConst[ch])) {
                r->setChecked(true);
            } else {
                // No radio of the group is on.
                m_groupTime[ch]->setExclusive(false);
                for (QAbstractButton* b : m_groupTime[ch]->buttons())
                    b->setChecked(false);
                m_groupTime[ch]->setExclusive(true);
            }
        }
        return TRUE;
    }
    // Under the counter, a refusal box shown by ReadReal pauses the pump until it is closed.
    // Channel 1's fields are read before channel 2's, and the first refusal ends the reading.
    return UnderMessage([this]() -> BOOL {
        for (int ch = 0; ch < 2; ++ch) {
            if (!dde::ReadReal(this, m_editSignal[ch], kMinSignalDB, kMaxSignalDB, m_dSignalDB[ch]))
                return FALSE;
            if (!dde::ReadReal(this, m_editCorrect[ch], kMinCorrect, kMaxCorrect, m_dCorrectConst[ch]))
                return FALSE;
            m_nTimeConst[ch] = m_groupTime[ch]->checkedId();
        }
        return TRUE;
    });
}

void CCorrectDlg::Calibrate(int ch)
{
    // The fields are read first; a refusal or a missing controller leaves the references as they
    // were.
    if (!UpdateData(TRUE) || !m_pObj)
        return;
    // The entered level as an amplitude: 94 dB gives about 50119, and 0 dB gives 1.
    const double a = std::pow(10.0, m_dSignalDB[ch] / 20.0);
    const double meanSquare = double(m_pObj->m_meter.m_fMeanSquare[ch]);
    // Without a measured signal the coefficient would be 0 (which the field itself refuses), the
    // meter's own floor (silence at any word length) or the level of the last bit's flicker: at
    // the floor or below one step of the capture format (full scale 100) nothing was measured,
    // so both references stay and the user is told why.
    const int bits = std::clamp(int(m_pObj->m_wfx.wBitsPerSample), 8, 24);
    // One least-significant step at a full scale of 100. At 16 bits this is 100/32768, about
    // 0.00305, with a square of about 9.3e-6. At 24 bits the square is about 1.4e-10, far below
    // the floor, which the AtFloor test then covers.
    const double step = 100.0 / double(1L << (bits - 1));
    // Written as !(>=) so that a NaN mean square also counts as no signal.
    if (!(meanSquare >= step * step) || !std::isfinite(meanSquare) ||
        CLevelMeter::AtFloor(m_pObj->m_meter.m_fMeanSquare[ch])) {
        UnderMessage([] { return AfxMessageBox(kNoSignalMessage, MB_OK | MB_ICONEXCLAMATION); });
        return;
    }
    // The RMS divided by the amplitude: a mean square of 0.25 at 0 dB gives 0.5.
    m_dCorrectConst[ch] = std::sqrt(meanSquare) / a;
    const CFrameSet& f = m_pObj->m_frames;
    // Clamped so an out-of-range count never reads beyond the peak array; with no peaks the dB
    // reference keeps its value.
    const int n = std::clamp(f.m_nPeakCount[ch], 0, FRAME_MAX_PEAKS);
    if (n > 0) {
        float largest = f.m_peaks[ch][0].level;
        for (int i = 1; i < n; ++i)
            largest = std::max(largest, f.m_peaks[ch][i].level);
        m_dDBConst[ch] = double(largest) / a;
    }
    // Shows the new references along with the other members.
    UpdateData(FALSE);
}

void CCorrectDlg::OnButtonRecLevel()
{
    // The counter stays raised while the mixer program runs, so no tick runs under it.
    if (m_pObj)
        UnderMessage([this] { return m_pObj->RunRecordLevelMixer(); });
}

void CCorrectDlg::OnTimer()
{
    // Skipped while a message of the dialog is open or no controller is set.
    if (m_nMessages > 0 || !m_pObj)
        return;
    ++m_nPumpTurns;
    m_pObj->OnIdle();
}

void CCorrectDlg::accept()
{
    // A refused field keeps the dialog open.
    if (UpdateData(TRUE))
        QDialog::accept();
}
