// Files the program refuses, and how: a FIFO or a folder named .wav neither freezes the window
// nor goes unexplained (on the command line and through 開く), a refused file says what is wrong
// with it, the wavelet filter does not overwrite its own source, and a quit signal ends the
// program while a start-up box waits.
#include "MainFrameFixture.h"
#include "ModalDriver.h"
#include "ProcessSignals.h"

#include "app/QuorvelApp.h"
#include "app/dialogs/WaveletFilterDlg.h"
#include "platform/StringTable.h"
#include "platform/core/FileIO.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace mainframe_test;
using modal_test::WhenShown;

namespace {

// While it lives, a FIFO that someone blocks on is released after a generous time (a reader
// and a writer come and go), so that a program that would hang on it fails instead.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string fifo) : m_fifo(std::move(fifo))
    {
        m_thread = std::thread([this] {
            for (int i = 0; i < 6000 && !m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!m_stop) {
                m_fired = true;
                for (int mode : {O_RDONLY, O_WRONLY}) {
                    const int fd = ::open(m_fifo.c_str(), mode | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~FifoWatchdog()
    {
        m_stop = true;
        m_thread.join();
    }
    bool Fired() const { return m_fired; }

private:
    std::string m_fifo;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

class FileRefusalsTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        ASSERT_EQ(::mkfifo(Fifo().c_str(), 0666), 0);
        std::filesystem::create_directory(Path("folder.wav"));
    }
    std::string Fifo() const { return Path("x.wav"); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : m_boxes.Log())
            texts.push_back(entry.text);
        return texts;
    }
    static std::string OpenFailed(const std::string& path, const std::string& reason)
    {
        return "ファイルを開けませんでした。\n" + path + "\n" + reason;
    }
};

}  // namespace

TEST_F(FileRefusalsTest, AFifoOrAFolderOnTheCommandLineOrThroughOpenIsRefusedWithItsReason)
{
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {Fifo(), "通常のファイルではありません (FIFO やデバイスなど)。"},
        {Path("folder.wav"), platform::ErrorText(EISDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Through 開く, with a recording shown: it stays the current file.
        const std::string good = WriteTone("good.wav", 2, 0.5);
        ASSERT_TRUE(Obj().OpenWave(good));
        m_boxes.Clear();
        m_dialogs.AnswerFile(c.path);
        {
            FifoWatchdog watchdog(Fifo());
            Choose("ﾌｧｲﾙ(&F)", "開く(&O)...");
            EXPECT_FALSE(watchdog.Fired()) << "the open blocked";
        }
        EXPECT_EQ(Texts(), std::vector<std::string>{OpenFailed(c.path, c.reason)});
        EXPECT_EQ(Obj().WavePath(), good);

        // On the command line: the start ends after the message instead of hanging.
        m_boxes.Clear();
        {
            FifoWatchdog watchdog(Fifo());
            EXPECT_FALSE(theApp.InitInstance({"marvolet", QString::fromStdString(c.path)}));
            EXPECT_FALSE(watchdog.Fired()) << "the start blocked";
        }
        theApp.ExitInstance();
        EXPECT_EQ(Texts(), std::vector<std::string>{OpenFailed(c.path, c.reason)});
    }
    EXPECT_TRUE(std::filesystem::is_fifo(Fifo()));
}

TEST_F(FileRefusalsTest, ARefusedFileSaysWhatIsWrongWithIt)
{
    ASSERT_TRUE(testsupport::WriteWaveFile(Path("cut.wav"), MakePcmFormat(44100, 16, 2), {}, {.keepBytes = 30}));
    WriteTone("locked.wav", 2, 0.1);
    platform::ScriptedFileIO io;
    platform::ScopedSeam ioSeam(platform::SetFileIO, &io);
    platform::FileFaultPlan plan;
    plan.openErrno = EACCES;
    plan.openPathContains = "locked.wav";
    io.SetPlan(plan);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {Path("cut.wav"), "このファイルのヘッダーは途中で切れています (ファイルの長さ 30 バイト)。\nWAVE ファイルとして読めません。"},
        {Path("missing.wav"), OpenFailed(Path("missing.wav"), platform::ErrorText(ENOENT))},
        {Path("folder.wav"), OpenFailed(Path("folder.wav"), platform::ErrorText(EISDIR))},
        {Path("locked.wav"), OpenFailed(Path("locked.wav"), platform::ErrorText(EACCES))},
    };
    for (const auto& c : cases) {
        m_boxes.Clear();
        EXPECT_FALSE(Obj().OpenWave(c.path)) << c.path;
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
    }
}

TEST_F(FileRefusalsTest, TheWaveletFilterDoesNotOverwriteTheRecordingTargetItWouldRead)
{
    // The recording target chosen on the 録音 page is the file shown.
    const std::string target = WriteTone("temp.wav", 2, 0.5);
    ASSERT_EQ(target, Obj().m_strTempWave);
    ASSERT_TRUE(Obj().OpenWave(target));
    const std::string before = [&] {
        std::ifstream f(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }();
    m_boxes.Clear();
    WhenShown<CWaveletFilterDlg> dialog([](CWaveletFilterDlg* dlg) { dlg->reject(); });
    modal_test::InOuterLoop([&] { Obj().WaveletFilterFile(); });
    EXPECT_FALSE(dialog.Shown());
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadString(41511)});
    std::ifstream f(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), before);
    EXPECT_EQ(Obj().m_bUnsaved, 0);
}

TEST(QuitSignalTest, AQuitSignalEndsTheProgramWhileAStartUpBoxWaits)
{
    QTemporaryDir home;
    const QString zero = home.filePath("zero.wav");
    QFile(zero).open(QIODevice::WriteOnly);
    const QString fifo = home.filePath("x.wav");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0666), 0);
    // A zero-byte file gets its refusal box; a FIFO would hang the start before the box. The
    // terminal's hang-up and Ctrl+C end it as the session's end does.
    const struct {
        QString file;
        int signal;
    } cases[] = {{zero, SIGTERM}, {fifo, SIGTERM}, {zero, SIGINT}, {zero, SIGHUP}};
    for (const auto& [file, signal] : cases) {
        SCOPED_TRACE(file.toStdString() + " " + strsignal(signal));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(MARVOLET_EXE, {file});
        ASSERT_TRUE(p.waitForStarted(30000));
        QDeadlineTimer deadline(30000);
        while (!CatchesSigterm(p.processId()) && p.state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(10);
        // Time for the start-up to reach its box; a signal that comes before is kept for it.
        QThread::msleep(1500);
        ASSERT_EQ(p.state(), QProcess::Running) << "the program ended by itself";
        ::kill(pid_t(p.processId()), signal);
        const bool ended = p.waitForFinished(60000);
        if (!ended) {
            p.kill();
            p.waitForFinished(30000);
        }
        EXPECT_TRUE(ended) << "still running after the signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    }
}

TEST(CommandLineTest, AFileWhoseNameIsNotUtf8OpensFromTheCommandLine)
{
    // The name's bytes are Latin-1 ("tät"): no UTF-8 decoding gives them back.
    QTemporaryDir home;
    const std::string folder = home.path().toStdString();
    const std::string file = folder + "/take-t\xe4t.wav";
    // Qt's temporary folder cannot remove a name it cannot decode: removed here, first.
    struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd()
        {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } removed{file};
    ASSERT_TRUE(testsupport::WriteWaveFile(file, MakePcmFormat(44100, 16, 2),
                                           testsupport::Pcm16(4410, 2, [](int i, int) { return short(i * 7); })));
    // The program's own bytes on its command line (QProcess would pass them through a QString).
    const std::vector<std::string> own = {"QT_QPA_PLATFORM=offscreen", "MARVOLET_AUDIO=sim", "LANG=C.UTF-8",
                                          "LC_ALL=C.UTF-8", "HOME=" + folder, "XDG_DATA_HOME=" + folder + "/data",
                                          "XDG_CONFIG_HOME=" + folder + "/config"};
    std::vector<std::string> env = own;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(own.begin(), own.end(),
                         [&](const std::string& o) { return entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0; }))
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = MARVOLET_EXE, arg = file;
    char* argv[] = {exe.data(), arg.data(), nullptr};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    QDeadlineTimer deadline(30000);
    while (!CatchesSigterm(pid) && !deadline.hasExpired())
        QThread::msleep(10);
    QThread::msleep(1500);  // the start-up opens the file (or shows why it cannot)
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 6000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        QThread::msleep(10);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "still running after SIGTERM";
    }
    // Opened: it heads the recent-file list the program wrote on its way out.
    std::string settings;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/config")) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream f(entry.path(), std::ios::binary);
        settings += std::string(std::istreambuf_iterator<char>(f), {});
    }
    EXPECT_NE(settings.find("take-t"), std::string::npos) << settings;
}
