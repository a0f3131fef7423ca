// The program skeleton: the main window with its view, and the executable starting and quitting.
#include "ProcessSignals.h"

#include "app/MainFrm.h"
#include "app/QuorvelView.h"
#include "audio/core/WaveFile.h"
#include "tests/support/WaveWriter.h"
#include "platform/DC.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ScreenSurface.h"
#include "platform/core/ScopedSeam.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The controller reads and writes the profile: keep the tests on a temporary one.
struct TemporaryProfile {
    QTemporaryDir dir;
    platform::ScopedSeam seam{platform::SetProfileFile, dir.filePath("Marvolet.ini").toStdString()};
};

}  // namespace

TEST(Skeleton, MainWindowShowsTheViewWhosePaintBlitsTheScreenSurface)
{
    TemporaryProfile profile;
    CMainFrame frame;
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(frame.windowTitle(), "Quorvel");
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
    EXPECT_EQ(QColor(shot.pixel(int(60 / dpr), int(60 / dpr))),
              QColor(view->Surface()->Image().pixel(60, 60)));

    // A resize fits the surface and draws the panes anew: the header strip covers the square.
    frame.resize(1000, 700);
    QApplication::processEvents();
    view->GetClientRect(&rc);
    EXPECT_EQ(rc.right, int(view->width() * dpr));
    EXPECT_EQ(view->Surface()->Image().pixel(15, 15),
              platform::ColorRefToQRgb(view->m_obj.m_frames.AppColor));

    frame.close();
    QApplication::processEvents();
    EXPECT_FALSE(frame.isVisible());
}

TEST(Skeleton, ProgramStartsOffscreenAndQuitsCleanlyOnSigterm)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MARVOLET_AUDIO", "sim");
    // The program installs its desktop entry at start: keep it out of the real home.
    QTemporaryDir home;
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(MARVOLET_EXE, {});
    ASSERT_TRUE(p.waitForStarted(30000));
    QDeadlineTimer deadline(30000);
    while (!CatchesSigterm(p.processId()) && p.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(p.state(), QProcess::Running) << "the program ended by itself";
    ASSERT_TRUE(CatchesSigterm(p.processId()));
    // With the simulated card no host sound library is loaded: PortAudio (and ALSA and JACK
    // with it) is opened only when a host device is first asked for.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("libportaudio"));
    EXPECT_FALSE(mapped.contains("libasound"));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

namespace {

// A WAV file of the given format holding one second of silence.
std::string WriteWave(const QTemporaryDir& dir, const char* name, const WAVEFORMATEX& wfx)
{
    const std::string path = dir.filePath(name).toStdString();
    const std::vector<BYTE> silence(std::size_t(wfx.nAvgBytesPerSec), 0);
    EXPECT_TRUE(testsupport::WriteWaveFile(path, wfx, silence, {.tStart = 1700000000}));
    return path;
}

}  // namespace

TEST(Skeleton, OpensWaveFilesAndRefusesOthersWithTheirMessages)
{
    TemporaryProfile profile;
    QTemporaryDir dir;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedSeam boxesSeam(platform::SetMessageBoxes, &boxes);
    CMainFrame frame;

    const std::string good = WriteWave(dir, "take.WAV", MakePcmFormat(48000, 16, 2));
    ASSERT_TRUE(frame.GetActiveView()->m_obj.OpenWave(good));
    EXPECT_TRUE(boxes.Log().empty());
    EXPECT_EQ(frame.windowTitle(), "take.WAV - Quorvel");
    EXPECT_EQ(frame.statusBar()->currentMessage(), "48000 Hz  16 bit  Stereo  1.00 s");
    EXPECT_EQ(frame.WaveInfo().llDataLength, 192000);

    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {dir.filePath("take.wave").toStdString(), "WAVE ファイル以外は処理できません。"},
        {WriteWave(dir, "odd.wav", MakePcmFormat(32000, 16, 1)), nullptr},
        {dir.filePath("missing.wav").toStdString(), nullptr},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        EXPECT_FALSE(frame.GetActiveView()->m_obj.OpenWave(c.path)) << c.path;
        ASSERT_EQ(boxes.Log().size(), 1u) << c.path;
        if (c.message) {
            EXPECT_EQ(boxes.Log()[0].text, c.message);
        }
        // The file that was open stays open.
        EXPECT_EQ(frame.WavePath(), good);
        EXPECT_EQ(frame.windowTitle(), "take.WAV - Quorvel");
    }
}
