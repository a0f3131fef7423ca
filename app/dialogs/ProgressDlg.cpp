#include "app/dialogs/ProgressDlg.h"

#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

namespace {

constexpr UINT kIdsProgress = 41471;      // "処理中 %d"
constexpr UINT kIdsProgressDone = 41472;  // " % 終了しました。"

// The text with its first "%d" replaced by the number.
std::string WithNumber(std::string text, int n)
{
    const std::size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(n));
    return text;
}

}  // namespace

CProgressDlg::CProgressDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QString::fromUtf8("計算中"));
    setWindowModality(Qt::ApplicationModal);

    m_text = new QLabel;
    m_text->setObjectName("progressText");
    m_text->setMinimumWidth(250);
    m_progress = new QProgressBar;
    m_progress->setObjectName("progressBar");
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_buttonClose = new QPushButton(QString::fromUtf8("閉じる(&C)"));
    m_buttonClose->setObjectName("closeButton");

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_text, 0, 0, 1, 3);
    grid->addWidget(m_progress, 1, 0, 1, 3);
    grid->addWidget(m_buttonClose, 2, 1);

    connect(m_buttonClose, &QPushButton::clicked, this, [this] { reject(); });
}

CProgressDlg::~CProgressDlg() = default;

int CProgressDlg::DoModal()
{
    m_bCancel = 0;
    m_bStarted = 0;
    m_progress->setRange(0, 100);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CProgressDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // Queued, so the job starts only once the dialog is up; later shows and every paint
    // (while the job keeps the events going) start nothing.
    if (!m_bStarted && m_job) {
        m_bStarted = 1;
        QMetaObject::invokeMethod(this, [this] { OnStartJob(); }, Qt::QueuedConnection);
    }
}

void CProgressDlg::OnStartJob()
{
    if (m_bRunning || m_bCancel || !isVisible())
        return;  // closed before the job could start
    m_bRunning = 1;
    const BOOL ok = m_job(*this);
    m_bRunning = 0;
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

void CProgressDlg::reject()
{
    // A running job sees the flag at its next chunk and ends the dialog with its FALSE; it is
    // never cut off in the middle of a chunk.
    m_bCancel = 1;
    if (!m_bRunning)
        done(QDialog::Rejected);
}

void CProgressDlg::accept() {}

void CProgressDlg::KeepAlive()
{
    platform::WaitKeepingEvents(0);
}

void CProgressDlg::SetProgress(int nDone, int nTotal)
{
    const int percent = ProgressPercent(nDone, nTotal);
    const std::string text = WithNumber(LoadString(kIdsProgress), percent) + LoadString(kIdsProgressDone);
    m_text->setText(QString::fromStdString(text));
    m_progress->setValue(std::clamp(percent, 0, 100));
}

void CProgressDlg::SetTitle(const std::string& title)
{
    setWindowTitle(QString::fromStdString(title));
}

BOOL CProgressDlgRunner::Run(const ProgressJob& job)
{
    CProgressDlg dlg(m_pParent);
    dlg.m_job = job;
    return dlg.DoModal() == IDOK ? TRUE : FALSE;
}

void InstallProgressDialog()
{
    static CProgressDlgRunner runner;
    IProgressRunner* previous = SetProgressRunner(&runner);
    if (previous)
        SetProgressRunner(previous);
}
