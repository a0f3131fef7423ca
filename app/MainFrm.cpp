#include "app/MainFrm.h"

#include "app/QuorvelView.h"
#include "common/CommonFunctions.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStatusBar>
#include <algorithm>
#include <cctype>
#include <cstdio>

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Marvolet"));
    m_view = new CQuorvelView(this);
    setCentralWidget(m_view);
    statusBar();
    setAcceptDrops(true);
    resize(900, 600);
    BindPrintKeys();
}

void CMainFrame::BindPrintKeys()
{
    // Ctrl+P prints and Ctrl+C copies the panes as a picture; neither while a device runs.
    auto bind = [this](const char* name, const QKeySequence& key, void (CMainFrame::*handler)()) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    bind("filePrint", QKeySequence(Qt::CTRL | Qt::Key_P), &CMainFrame::OnFilePrint);
    bind("editCopyPicture", QKeySequence(Qt::CTRL | Qt::Key_C), &CMainFrame::OnCopyPicture);
}

void CMainFrame::OnFilePrint()
{
    if (!m_view->m_obj.DeviceRunning())
        m_view->OnFilePrint();
}

void CMainFrame::OnCopyPicture()
{
    if (!m_view->m_obj.DeviceRunning())
        m_view->m_obj.CopyMetafile();
}

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::OpenWaveFile(const std::string& path)
{
    std::string ext = GetExtension(path);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (ext != "WAV") {
        AfxMessageBox("WAVE ファイル以外は処理できません。", MB_OK);
        return FALSE;
    }
    WaveCheckResult r = CheckWaveFile(path);
    if (!r.bAccepted) {
        if (!r.strMessage.empty())
            AfxMessageBox(r.strMessage, r.nBoxType);
        else
            AfxMessageBox("ファイルを開けませんでした。\n" + path, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_strWavePath = path;
    m_waveInfo = r.info;
    m_view->m_obj.m_strWavePath = path;
    m_view->m_obj.TakeFileFormat(r.info.wfx);
    setWindowTitle(QString::fromStdString(GetFileNamePart(path)) + QStringLiteral(" - Marvolet"));

    const WAVEFORMATEX& w = r.info.wfx;
    const double seconds =
        w.nAvgBytesPerSec ? double(r.info.llDataLength) / double(w.nAvgBytesPerSec) : 0.0;
    char text[160];
    std::snprintf(text, sizeof text, "%u Hz  %u bit  %s  %.2f s%s", unsigned(w.nSamplesPerSec),
                  unsigned(w.wBitsPerSample), w.nChannels == 2 ? "Stereo" : "Mono", seconds,
                  r.info.bRf64 ? "  RF64" : "");
    statusBar()->showMessage(QString::fromUtf8(text));
    return TRUE;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!platform::DroppedLocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = platform::DroppedLocalFiles(event->mimeData());
    if (files.empty())
        return;
    event->acceptProposedAction();
    OpenWaveFile(files.front());
}
