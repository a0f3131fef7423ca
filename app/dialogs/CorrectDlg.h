// The calibration dialog ("校正", template 14). For each channel the user enters the level of a
// known reference signal in dB and presses "校正": the level reference of the level meter is
// derived from the current mean square, the spectrum's dB reference from the largest peak of
// the channel's peak list, so that both read the entered level. The user also picks each
// channel's level-meter response time. The caller fills the members, runs DoModal and reads
// them back after OK.
//
// While the dialog exists a 200 ms timer keeps the analysis and the drawing live: each tick runs
// one turn of the controller's idle pump, except while a message raised by the dialog (a refused
// field, the level program's notice) is open above it.
#pragma once

#include "common/WinTypes.h"

#include <QDialog>
#include <QTimer>

class CQuorvelObj;
class QButtonGroup;
class QLineEdit;
class QPushButton;

class CCorrectDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 14;
    static constexpr int kTimerMs = 200;
    // The typed ranges of the reference level and the level reference.
    static constexpr double kMinSignalDB = -300.0, kMaxSignalDB = 300.0;
    static constexpr double kMinCorrect = 1e-9, kMaxCorrect = 1e9;
    // "校正" with a mean square of 0 on its channel (no input yet, or a silent one).
    static constexpr const char* kNoSignalMessage =
        "信号が測定されていません。入力に基準信号を加えてから、もう一度「校正」を押してください。";

    explicit CCorrectDlg(QWidget* pParent = nullptr);
    ~CCorrectDlg() override;

    // Shows the members, runs the dialog modally; IDOK or IDCANCEL.
    int DoModal();
    // Reads every field into the members (TRUE when all were taken; a refused field keeps its
    // member and has been reported), or shows the members (FALSE).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The "校正" buttons of channel 1 and 2, and the recording-level button 1268.
    void OnButtonCalib1() { Calibrate(0); }
    void OnButtonCalib2() { Calibrate(1); }
    void OnButtonRecLevel();
    // One tick of the timer: one pump turn unless a message of the dialog is open.
    void OnTimer();

    CQuorvelObj* m_pObj = nullptr;
    double m_dDBConst[2] = {0.0, 0.0};
    double m_dCorrectConst[2] = {0.0, 0.0};
    double m_dSignalDB[2] = {0.0, 0.0};
    int m_nTimeConst[2] = {-1, -1};
    int m_nPumpTurns = 0;  // pump turns the timer has run
    QTimer& Timer() { return m_timer; }

protected:
    void accept() override;  // OK: the fields must all be taken

private:
    void Calibrate(int ch);
    // Runs fn with the dialog's message counter raised, so that no tick runs under its box.
    template <class Fn>
    auto UnderMessage(Fn fn)
    {
        ++m_nMessages;
        struct Lower {
            int& n;
            ~Lower() { --n; }
        } lower{m_nMessages};
        return fn();
    }

    QTimer m_timer;
    int m_nMessages = 0;
    QLineEdit* m_editSignal[2] = {nullptr, nullptr};   // 1192, 1193
    QLineEdit* m_editCorrect[2] = {nullptr, nullptr};  // 1272, 1273
    QPushButton* m_buttonCalib[2] = {nullptr, nullptr}; // 1151, 1152
    QButtonGroup* m_groupTime[2] = {nullptr, nullptr};  // 1114.., 1115..
    QPushButton* m_buttonRecLevel = nullptr;           // 1268
    QPushButton* m_buttonOk = nullptr;                 // 1
    QPushButton* m_buttonCancel = nullptr;             // 2
};
