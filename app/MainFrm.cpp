#include "app/MainFrm.h"

#include "app/HelpKeyFilter.h"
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
    m_helpFilter = new CHelpKeyFilter(&m_view->m_obj, this);  // F1, Shift+F1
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
    // The audio window checks the header and holds the file; a refusal has shown its message.
    CQuorvelObj& obj = m_view->m_obj;
    if (!obj.OpenWaveFile(path))
        return FALSE;
    const CWaveWnd& wave = obj.m_wave;
    m_strWavePath = path;
    m_waveInfo = WaveFileInfo{};
    m_waveInfo.wfx = wave.m_wfx;
    m_waveInfo.llDataOffset = wave.m_llDataOffset;
    m_waveInfo.llDataLength = wave.m_llDataLength;
    m_waveInfo.bHasTime = wave.m_bHasTimeStamp;
    m_waveInfo.tStart = wave.m_tStart;
    m_waveInfo.bRf64 = wave.m_bRf64;
    setWindowTitle(QString::fromStdString(GetFileNamePart(path)) + QStringLiteral(" - Marvolet"));

    const WAVEFORMATEX& w = m_waveInfo.wfx;
    const double seconds =
        w.nAvgBytesPerSec ? double(m_waveInfo.llDataLength) / double(w.nAvgBytesPerSec) : 0.0;
    char text[160];
    std::snprintf(text, sizeof text, "%u Hz  %u bit  %s  %.2f s%s", unsigned(w.nSamplesPerSec),
                  unsigned(w.wBitsPerSample), w.nChannels == 2 ? "Stereo" : "Mono", seconds,
                  m_waveInfo.bRf64 ? "  RF64" : "");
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
