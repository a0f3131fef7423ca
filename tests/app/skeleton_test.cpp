// The program skeleton: the main window with its view, and the executable starting and quitting.
#include "app/MainFrm.h"
#include "app/QuorvelView.h"
#include "platform/DC.h"
#include "platform/ScreenSurface.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

TEST(Skeleton, MainWindowShowsTheViewWhosePaintBlitsTheScreenSurface)
{
    CMainFrame frame;
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(frame.windowTitle(), "Marvolet");
    CQuorvelView* view = frame.GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame.centralWidget(), view);

    RECT rc;
    view->GetClientRect(&rc);
    const double dpr = view->devicePixelRatioF();
    EXPECT_EQ(rc.right, int(view->width() * dpr));
    EXPECT_EQ(rc.bottom, int(view->height() * dpr));

    // A window DC draws into the surface; the paint shows it.
    auto dc = view->GetDC();
    dc->FillSolidRect(10, 10, 20, 20, 0x0000FF);
    QApplication::processEvents();
    const QImage shot = view->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(int(15 / dpr), int(15 / dpr))), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(int(60 / dpr), int(60 / dpr))), QColor(Qt::white));

    // Resizing keeps the picture.
    frame.resize(1000, 700);
    QApplication::processEvents();
    view->GetClientRect(&rc);
    EXPECT_EQ(rc.right, int(view->width() * dpr));
    EXPECT_EQ(view->Surface()->Image().pixel(15, 15), qRgb(255, 0, 0));

    frame.close();
    QApplication::processEvents();
    EXPECT_FALSE(frame.isVisible());
}

namespace {

// TRUE once the process catches SIGTERM (its handler is installed), from /proc.
bool CatchesSigterm(qint64 pid)
{
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

}  // namespace

TEST(Skeleton, ProgramStartsOffscreenAndQuitsCleanlyOnSigterm)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(MARVOLET_EXE, {});
    ASSERT_TRUE(p.waitForStarted(30000));
    QDeadlineTimer deadline(30000);
    while (!CatchesSigterm(p.processId()) && p.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(p.state(), QProcess::Running) << "the program ended by itself";
    ASSERT_TRUE(CatchesSigterm(p.processId()));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}
