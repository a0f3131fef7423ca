#include "app/QuorvelApp.h"

#include "app/MainFrm.h"
#include "app/QuorvelView.h"

CQuorvelApp theApp;

BOOL CQuorvelApp::InitInstance(const QStringList& arguments)
{
    m_pMainWnd = std::make_unique<CMainFrame>();
    m_pView = m_pMainWnd->GetActiveView();
    m_pDoc = &m_pMainWnd->GetDocument();
    if (!m_pView->m_obj.IsStarted())
        return FALSE;
    // A take an earlier run left unsaved is offered before anything else is opened.
    m_pView->m_obj.OfferLeftRecordingAtStart();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith('-'))
            continue;
        if (!m_pMainWnd->OpenDocumentFile(arguments[i].toStdString()))
            return FALSE;
        break;
    }
    m_pMainWnd->show();
    return TRUE;
}

int CQuorvelApp::ExitInstance()
{
    m_pMainWnd.reset();
    m_pView = nullptr;
    m_pDoc = nullptr;
    return 0;
}
