#include "app/QuorvelApp.h"

#include "app/MainFrm.h"
#include "app/QuorvelView.h"
#include "platform/Profile.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QFile>

CQuorvelApp theApp;

BOOL CQuorvelApp::InitInstance(const QStringList& arguments)
{
    std::vector<std::string> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument).toStdString());
    return InitInstance(bytes);
}

BOOL CQuorvelApp::InitInstance(const std::vector<std::string>& arguments)
{
    m_pMainWnd = std::make_unique<CMainFrame>();
    m_pView = m_pMainWnd->GetActiveView();
    m_pDoc = &m_pMainWnd->GetDocument();
    if (!m_pView->m_obj.IsStarted())
        return FALSE;
    // A take an earlier run left unsaved is offered before anything else is opened.
    m_pView->m_obj.OfferLeftRecordingAtStart();
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].empty() || arguments[i][0] == '-')
            continue;
        if (!m_pMainWnd->OpenDocumentFile(arguments[i]))
            return FALSE;
        break;
    }
    // The panes are drawn while the window is being shown.
    m_pView->DrawBeforeShow();
    m_pMainWnd->show();
    return TRUE;
}

int CQuorvelApp::Run()
{
    // The main window's end is the program's: a window without an owner (the help window) must
    // not keep the loop running, nor hold back the settings written on the way out.
    QMetaObject::Connection ended;
    if (m_pMainWnd)
        ended = QObject::connect(m_pMainWnd.get(), &CMainFrame::Closed, qApp, [] { QCoreApplication::exit(0); },
                                 Qt::QueuedConnection);
    const int result = QApplication::exec();
    QObject::disconnect(ended);
    ExitInstance();
    return result;
}

int CQuorvelApp::ExitInstance()
{
    if (QWidget* help = platform::HelpWindow())
        help->close();
    m_pMainWnd.reset();
    m_pView = nullptr;
    m_pDoc = nullptr;
    // The view's controller and its settings holder have written their settings by now.
    platform::FlushProfile();
    return 0;
}
