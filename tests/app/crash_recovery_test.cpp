// A recording whose program is killed: a child process (this test program again) records 1.4 s,
// then two seconds, from the simulated sound card and is killed with SIGKILL. The file it leaves is read
// by sox and libsndfile to within a second of its end, and the next start offers it for saving
// before any recording may replace it.
#include "WaveWndFixture.h"

#include "platform/Dialogs.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace wavewnd_test;

namespace {

constexpr const char* kChildDirVariable = "MARVOLET_CRASH_CHILD_DIR";
constexpr const char* kChildSecondsVariable = "MARVOLET_CRASH_CHILD_SECONDS";
constexpr const char* kReady = "RECORDING-RUNS";

}  // namespace

// The child: records into the folder it is given (two seconds, or as many as it is told) and
// waits to be killed. Skipped in a normal run.
TEST(RecordingCrashChild, RecordsUntilKilled)
{
    const char* dir = std::getenv(kChildDirVariable);
    if (!dir)
        GTEST_SKIP() << "runs only as the child of the crash test";
    const std::string folder = dir;
    platform::ScopedSeam profile(platform::SetProfileFile, folder + "/child.ini");
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedSeam boxesSeam(platform::SetMessageBoxes, &boxes);
    ASSERT_TRUE(testsupport::UseSimulatedSoundCard());
    AudioSim::SetSource(0, platform::AudioSimSource::MakeScript(Pattern(1 << 20, 9), true));
    auto view = std::make_unique<CQuorvelView>();
    CQuorvelObj& obj = view->m_obj;
    obj.m_strTempWave = folder + "/temp.wav";
    obj.m_wave.m_strTempFilter = folder + "/tempfilter.dat";
    ASSERT_TRUE(obj.StartRecord());
    const int frames = obj.m_wave.m_nBuf[CWaveWnd::kBufBytes] / obj.m_wave.m_wfx.nBlockAlign;
    const char* seconds = std::getenv(kChildSecondsVariable);
    const int64 wanted = int64((seconds ? std::clamp(std::atof(seconds), 0.1, 10.0) : 2.0) * 44100);
    for (int64 done = 0; done < wanted; done += frames) {
        AudioSim::AdvanceFrames(frames);
        AudioSim::RunUntilQuiet();
    }
    ASSERT_EQ(obj.m_wave.m_bRecording, 1);
    std::printf("%s\n", kReady);
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

namespace {

class RecordingCrashTest : public WaveWndTest {
protected:
    // Runs the child in folder and kills it once it has recorded seconds; FALSE when it never
    // got there.
    bool RecordAndKill(const QString& folder, double seconds = 2.0)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildDirVariable, folder);
        env.insert(kChildSecondsVariable, QString::number(seconds));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=RecordingCrashChild.RecordsUntilKilled"});
        if (!child.waitForStarted(60000))
            return false;
        QByteArray out;
        QDeadlineTimer deadline(120000);
        while (!out.contains(kReady) && child.state() == QProcess::Running && !deadline.hasExpired()) {
            child.waitForReadyRead(1000);
            out += child.readAllStandardOutput();
        }
        const bool ready = out.contains(kReady);
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(60000);
        return ready && child.exitStatus() == QProcess::CrashExit;
    }
};

}  // namespace

TEST_F(RecordingCrashTest, AKilledRecordingIsReadableAndOfferedBeforeTheNextRecordingReplacesIt)
{
    m_view.reset();  // the child writes the settings now
    // Killed 1.4 s in: the header, rewritten twice a second of sound, gives the readers a second
    // at least.
    {
        const QString folder = m_dir.filePath("short");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(RecordAndKill(folder, 1.4));
        const std::string shortTake = (folder + "/temp.wav").toStdString();
        const int64 shortBytes = int64(std::filesystem::file_size(shortTake)) - kWaveHeaderBytes;
        ASSERT_GE(shortBytes, int64(1.4 * 176400));
        const ReaderView early = ReadWithAllThree(shortTake);
        EXPECT_TRUE(early.oursAccepted);
        for (int64 frames : {early.sndfileFrames, early.soxiSamples}) {
            EXPECT_GE(frames, 44100);
            EXPECT_LE(frames * 4, shortBytes);
        }
    }
    ASSERT_TRUE(RecordAndKill(m_dir.path()));
    const std::string take = RecordPath();
    const int64 dataBytes = int64(std::filesystem::file_size(take)) - kWaveHeaderBytes;
    ASSERT_GE(dataBytes, 2 * 176400);  // two seconds of 44100 Hz, 16 bit, stereo

    // Every reader takes the file as it was left, to within a second of its end.
    const ReaderView left = ReadWithAllThree(take);
    EXPECT_TRUE(left.oursAccepted);
    for (int64 frames : {left.sndfileFrames, left.soxiSamples}) {
        EXPECT_GE(frames, 44100);
        EXPECT_GE(frames * 4, dataBytes - 176400);
        EXPECT_LE(frames * 4, dataBytes);
    }

    // The next start (with the settings the killed program left) offers it.
    platform::ScopedSeam childProfile(platform::SetProfileFile, Path("child.ini"));
    platform::ScriptedDialogs dialogs;
    platform::ScopedSeam dialogsSeam(platform::SetDialogs, &dialogs);
    AudioSim::ResetAll();
    ASSERT_TRUE(testsupport::UseSimulatedSoundCard());
    m_view = std::make_unique<CQuorvelView>();
    Obj().m_strTempWave = take;
    Wave().m_strTempFilter = Path("tempfilter.dat");
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(Obj().OfferLeftRecordingAtStart());
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, "前回の録音が保存されていません。保存しますか？");
    EXPECT_EQ(m_boxes.Log()[0].buttons, UINT(MB_YESNOCANCEL));
    // The question wrote the sizes from the length: the readers now take all of it.
    const ReaderView whole = ReadWithAllThree(take);
    EXPECT_EQ(whole.sndfileFrames, dataBytes / 4);
    EXPECT_EQ(whole.soxiSamples, dataBytes / 4);

    // Cancel kept it: a new recording asks again and, cancelled, leaves the take alone.
    const std::vector<BYTE> kept = ReadAll(take);
    m_boxes.Clear();
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(Obj().StartRecord());
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, LoadString(41459));
    EXPECT_EQ(Wave().m_bRecording, 0);
    EXPECT_EQ(ReadAll(take), kept);

    // Yes, then a cancelled file dialog: nothing is saved, no recording starts, the take stays
    // as it was and is offered again.
    m_boxes.Clear();
    m_boxes.Answer(IDYES);
    dialogs.CancelFile();
    EXPECT_FALSE(Obj().StartRecord());
    EXPECT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(Wave().m_bRecording, 0);
    EXPECT_EQ(ReadAll(take), kept);
    dialogs.fileRequests.clear();

    // Yes saves it where the user says, and the recording goes on.
    const std::string saved = Path("saved.wav");
    m_boxes.Clear();
    m_boxes.Answer(IDYES);
    dialogs.AnswerFile(saved);
    ASSERT_TRUE(Obj().StartRecord());
    EXPECT_EQ(ReadAll(saved), kept);
    m_boxes.Answer(IDNO);
    Obj().Stop();
    EXPECT_EQ(ReadWithAllThree(saved).soxiSamples, dataBytes / 4);
}
