#include "app/MainFrm.h"

#include "app/QuorvelView.h"

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Marvolet"));
    m_view = new CQuorvelView(this);
    setCentralWidget(m_view);
    resize(900, 600);
}

CMainFrame::~CMainFrame() = default;
