// The modal progress dialog under which the long file jobs run (a wavelet-filtered copy, copying
// or moving a file, saving a range). The caller sets the job and calls DoModal; the dialog starts
// the job itself once it has been shown, the job reports into it after every chunk and keeps the
// program alive, and the close button (or Escape, or the close box) only raises the cancel flag
// that the job reads between chunks. The dialog ends with the job's result.
//
// The jobs reach it through IProgressSink (audio/ProgressSink.h); the controller installs a
// CProgressDlgRunner so that RunWithProgress shows the dialog.
#pragma once

#include "audio/ProgressSink.h"

#include <QDialog>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;

class CProgressDlg : public QDialog, public IProgressSink {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* pParent = nullptr);
    ~CProgressDlg() override;

    // Shows the dialog application-modal and runs the job once, queued after the first show.
    // IDOK when the job returned TRUE; IDCANCEL when it returned FALSE, and when the user closes
    // a dialog whose job has not started (or that has no job).
    int DoModal();

    // IProgressSink: the job's side.
    void KeepAlive() override;  // handles the waiting events (paints, the close button)
    BOOL IsCancelled() const override { return m_bCancel; }
    // "処理中 <percent> % 終了しました。" and the bar at the percent (50 when nTotal is 0).
    void SetProgress(int nDone, int nTotal) override;
    void SetTitle(const std::string& title) override;

    ProgressJob m_job;    // the job to run; without one the dialog only waits to be closed
    BOOL m_bCancel = 0;   // set when the user closes the dialog; the job reads it
    BOOL m_bStarted = 0;  // the job's start has been queued

protected:
    void showEvent(QShowEvent* pEvent) override;
    void reject() override;  // the close button, Escape and the close box
    void accept() override;  // nothing ends the dialog with OK but a completed job

private:
    void OnStartJob();

    BOOL m_bRunning = 0;                // the job is running (inside its call)
    QLabel* m_text = nullptr;           // 1131
    QProgressBar* m_progress = nullptr; // 1130
    QPushButton* m_buttonClose = nullptr; // 2
};

// The runner the controller installs: each job runs under its own CProgressDlg over pParent.
class CProgressDlgRunner : public IProgressRunner {
public:
    explicit CProgressDlgRunner(QWidget* pParent = nullptr) : m_pParent(pParent) {}
    BOOL Run(const ProgressJob& job) override;

private:
    QWidget* m_pParent;
};

// Makes RunWithProgress show a CProgressDlg (without a parent) for every job, unless another
// runner is installed already (a test's). The controller calls it at start-up.
void InstallProgressDialog();
