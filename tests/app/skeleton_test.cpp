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
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <vector>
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

// The window shows what the surface holds: the view's repaint of parts drawn apart (the bands a
// live pass changes) puts each of them into the window's backing store at the view's place in
// the main window, and the pixels between them stay as the window showed them.
TEST(Skeleton, TheWindowShowsEveryPartDrawnOnTheSurfaceWhereTheViewLies)
{
    TemporaryProfile profile;
    CMainFrame frame;
    frame.resize(700, 500);
    frame.show();
    CQuorvelView* view = frame.GetActiveView();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    view->m_obj.m_frames.WaitDrawThread();
    QApplication::processEvents();
    ASSERT_EQ(view->devicePixelRatioF(), 1.0);
    const QPoint at = view->mapTo(&frame, QPoint(0, 0));
    ASSERT_NE(at, QPoint(0, 0));  // below the menu and the tool bar: a place to get wrong
    // What the window shows of the view: the main window's backing store, where the view lies.
    const auto shown = [&] {
        return frame.screen()->grabWindow(frame.winId()).toImage().convertToFormat(QImage::Format_RGB32).copy(
            QRect(at, view->size()));
    };
    const auto showsSurface = [&](const char* when) {
        const QImage window = shown();
        platform::DrawLocker lock(view->Surface()->DrawLock());
        const QImage& surface = view->Surface()->Image();
        ASSERT_EQ(window.size(), surface.size()) << when;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                ASSERT_EQ(window.pixel(x, y), surface.pixel(x, y)) << when << " at " << x << "," << y;
    };
    showsSurface("first picture");
    struct Part {
        int x, y, w, h;
    };
    const struct {
        const char* name;
        std::vector<Part> parts;
    } cases[] = {
        {"one band", {{0, 40, 600, 16}}},
        {"bands of two panes and a cell", {{30, 50, 300, 20}, {30, 250, 300, 48}, {500, 5, 40, 12}}},
        {"many cells of a strip", [] {
             std::vector<Part> cells;
             for (int i = 0; i < 40; ++i)
                 cells.push_back({3 + 15 * i, 100 + (i % 3) * 9, 9, 7});
             return cells;
         }()},
    };
    COLORREF colour = 0x203040;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto dc = view->GetDC();
            platform::RepaintHold hold(view->Surface().get());
            for (const Part& p : c.parts)
                dc->FillSolidRect(p.x, p.y, p.w, p.h, colour += 0x0A0B0C);
        }
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        showsSurface(c.name);
    }
}
