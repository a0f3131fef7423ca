// The live half end to end through a real sound server: a PulseAudio server of the test's own
// (a null sink whose monitor is the default source, in a temporary runtime folder, PULSE_SERVER
// pointing at it), chosen as the ALSA PCM of ALSA's pulse plugin that PortAudio lists, which the
// program then opens through the server's own client library. A known tone played into
// the sink is recorded through the menus; a file played through the menus is recorded from the
// sink's monitor with parecord. Where no server can start, the tests say why and are skipped.
#include "LiveProgramFixture.h"
#include "platform/AudioDevice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace live_test;

namespace {

constexpr int kRate = 48000;
constexpr const char* kPcm = "marvolet_pulse";
constexpr double kPiD = 3.14159265358979323846;

// Interleaved 16-bit stereo samples as little-endian bytes.
std::vector<BYTE> Bytes(const std::vector<std::int16_t>& samples)
{
    std::vector<BYTE> b;
    b.reserve(samples.size() * 2);
    for (std::int16_t s : samples) {
        b.push_back(BYTE(s & 0xFF));
        b.push_back(BYTE((s >> 8) & 0xFF));
    }
    return b;
}

class PulseAudioTest : public LiveProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        const std::string why = StartServer();
        if (!why.empty())
            GTEST_SKIP() << why;
        LiveProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        // The same window again, on PortAudio with the server's PCM for both directions and
        // the sink's format for capture.
        AudioSim::SetRealTime(false);
        m_frame.reset();
        ASSERT_TRUE(platform::SetAudioBackend(platform::AudioBackendKind::PortAudio));
        const int in = Find(platform::AudioDir::Input), out = Find(platform::AudioDir::Output);
        if (in < 0 || out < 0)
            GTEST_SKIP() << "PortAudio lists no ALSA PCM \"" << kPcm << "\" (no ALSA host API or pulse plugin)";
        WriteProfileInt("SoundCard", "DevIdNo2", in);
        WriteProfileInt("SoundCard", "DevIdNo1", out);
        WriteProfileInt("Parameter", "Sampling", kRate);
        WriteProfileInt("Parameter", "Bit", 16);
        WriteProfileInt("Parameter", "StereoFlg", 1);
        OpenWindow();
        if (HasFatalFailure())
            return;
        ShowWindow();
        Settle();
    }
    void TearDown() override
    {
        for (QProcess* p : {&m_client, &m_server})
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
        LiveProgramTest::TearDown();
        platform::SetAudioBackend(platform::AudioBackendKind::Simulated);
    }

    std::string Dir(const char* name) const { return m_home.filePath(name).toStdString(); }

    // Starts the server and waits until it answers; the reason when it cannot.
    std::string StartServer()
    {
        for (const char* tool : {"pulseaudio", "pactl", "pacat", "parecord"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return std::string(tool) + " is not installed (Debian packages pulseaudio, pulseaudio-utils)";
        QDir().mkpath(m_home.filePath("run"));
        const QString socket = m_home.filePath("native");
        QFile config(m_home.filePath("server.pa"));
        if (!config.open(QIODevice::WriteOnly))
            return "cannot write the server's configuration";
        config.write(QString("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                             "load-module module-null-sink sink_name=marvolet_sink rate=%2 channels=2 format=s16le\n"
                             "set-default-sink marvolet_sink\n"
                             "set-default-source marvolet_sink.monitor\n")
                         .arg(socket)
                         .arg(kRate)
                         .toUtf8());
        config.close();
        // ALSA's pulse plugin under a PCM name of its own.
        QFile rc(m_home.filePath(".asoundrc"));
        if (!rc.open(QIODevice::WriteOnly))
            return "cannot write the ALSA configuration";
        rc.write(QString("pcm.%1 {\n  type pulse\n}\nctl.%1 {\n  type pulse\n}\n").arg(kPcm).toUtf8());
        rc.close();
        setenv("HOME", m_home.path().toUtf8().constData(), 1);
        setenv("XDG_RUNTIME_DIR", m_home.filePath("run").toUtf8().constData(), 1);
        setenv("PULSE_RUNTIME_PATH", m_home.filePath("run/pulse").toUtf8().constData(), 1);
        setenv("PULSE_STATE_PATH", m_home.filePath("state").toUtf8().constData(), 1);
        setenv("PULSE_SERVER", ("unix:" + socket).toUtf8().constData(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("JACK_NO_START_SERVER", "1", 1);
        // Its log at the debug level says when a client's stream ran dry ("Implicit underrun of
        // ..."), which the pulse plugin does not pass on to ALSA as an underrun by default.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start("pulseaudio", {"-n", "-F", config.fileName(), "--daemonize=no", "--exit-idle-time=-1",
                                      "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr", "--log-level=debug"});
        if (!m_server.waitForStarted(10000))
            return "pulseaudio did not start: " + m_server.errorString().toStdString();
        for (int i = 0; i < 100; ++i) {
            QProcess info;
            info.start("pactl", {"info"});
            if (info.waitForFinished(5000) && info.exitCode() == 0 && info.exitStatus() == QProcess::NormalExit)
                return {};
            if (m_server.state() == QProcess::NotRunning)
                return "pulseaudio stopped at once: " + m_server.readAll().trimmed().toStdString();
            QThread::msleep(100);
        }
        return "pulseaudio did not answer within 10 s: " + m_server.readAll().trimmed().toStdString();
    }
    static int Find(platform::AudioDir dir)
    {
        for (int i = 0; i < platform::AudioDeviceCount(dir); ++i) {
            platform::AudioDeviceInfo info;
            if (platform::AudioDescribeDevice(dir, i, info) == platform::AUDIO_OK && info.name == kPcm)
                return i;
        }
        return -1;
    }

    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_client;  // pacat or parecord
};

}  // namespace

TEST_F(PulseAudioTest, RecordingThroughTheServerKeepsTheToneThatIsPlayedIntoIt)
{
    // Ten seconds of 1 kHz at -6 dBFS and 440 Hz at -12 dBFS, played into the sink.
    const double freq[2] = {1000.0, 440.0}, amp[2] = {0.5, 0.25};
    std::vector<std::int16_t> tone;
    for (int i = 0; i < 10 * kRate; ++i)
        for (int c = 0; c < 2; ++c)
            tone.push_back(std::int16_t(std::lround(32767.0 * amp[c] * std::sin(2.0 * kPiD * freq[c] * i / kRate))));
    QFile raw(QString::fromStdString(Dir("tone.raw")));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    const std::vector<BYTE> bytes = Bytes(tone);
    raw.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    raw.close();
    // Played with the latency of a desktop's players (pacat's default is 2 s): a null sink
    // renders ahead by about the latency of its streams, which its monitor then hands to a
    // recorder in pieces of that length.
    m_client.start("pacat", {"--playback", "--latency-msec=200", "--device=marvolet_sink", "--format=s16le",
                             QString("--rate=%1").arg(kRate), "--channels=2", raw.fileName()});
    ASSERT_TRUE(m_client.waitForStarted(10000));
    RunFor(0.5);

    // The server's own delay for a new stream on the monitor, as parecord meets it: the first
    // stream after the sink started waits about a second for the sink's next render.
    QProcess reference;
    QElapsedTimer sinceStarted;
    sinceStarted.start();
    reference.start("parecord", {"--raw", "--latency-msec=10", "--format=s16le", QString("--rate=%1").arg(kRate),
                                 "--channels=2"});
    ASSERT_TRUE(reference.waitForStarted(10000));
    EXPECT_TRUE(reference.waitForReadyRead(10000));
    RecordProperty("ms from parecord's start to its first data", int(sinceStarted.elapsed()));
    reference.kill();
    reference.waitForFinished(5000);

    // 録音 for 3 s from the first recorded buffer. The time from the command to it is what the
    // take misses of what was played when the user pressed 録音.
    QElapsedTimer sincePressed;
    sincePressed.start();
    Command("測定(&M)", "録音(&R)");
    ASSERT_EQ(Wave().m_bRecording, 1);
    ASSERT_TRUE(RunUntil([&] { return Wave().m_llRecorded > 0; }));
    RecordProperty("ms from 録音 to the first recorded buffer", int(sincePressed.elapsed()));
    // The program speaks to the server itself, not through ALSA's pulse plugin.
    QProcess clients;
    clients.start("pactl", {"list", "clients"});
    ASSERT_TRUE(clients.waitForFinished(10000));
    const QByteArray listed = clients.readAllStandardOutput();
    EXPECT_TRUE(listed.contains("application.name = \"Marvolet\"")) << listed.toStdString();
    EXPECT_FALSE(listed.contains("ALSA plug-in")) << listed.toStdString();
    RunFor(3.0);
    StopDevice(IDCANCEL);
    const std::string target = Path("take.wav");
    SaveAs(target);
    ASSERT_EQ(Obj().WavePath(), target);
    SF_INFO info{};
    SNDFILE* f = sf_open(target.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<double> all(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_double(f, all.data(), info.frames);
    sf_close(f);
    ASSERT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, kRate);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    EXPECT_NEAR(double(info.frames) / kRate, 3.0, 0.3);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        std::vector<double> x;
        for (sf_count_t i = 0; i < info.frames; ++i)
            x.push_back(all[std::size_t(i) * 2 + std::size_t(c)]);
        ASSERT_GT(x.size(), std::size_t(kRate));
        EXPECT_LT(WorstResidualDb(x, kRate, freq[c]), -60.0);
    }
}

TEST_F(PulseAudioTest, AFilePlayedThroughTheServerArrivesWholeAndInOrder)
{
    // Two seconds of noise, so that every stretch of it is found in one place only.
    std::vector<std::int16_t> noise;
    std::uint32_t x = 12345;
    for (int i = 0; i < 2 * kRate * 2; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        noise.push_back(std::int16_t(int(x % 20001) - 10000));
    }
    const std::vector<BYTE> data = Bytes(noise);
    const std::string file = Path("noise.wav");
    ASSERT_TRUE(testsupport::WriteWaveFile(file, MakePcmFormat(kRate, 16, 2), data));
    Open(file);
    ASSERT_EQ(Obj().WavePath(), file);

    const QString captured = QString::fromStdString(Dir("monitor.raw"));
    // Verbose, parecord says when its own stream overran (what it missed is then not heard).
    m_client.start("parecord", {"-v", "--raw", "--device=marvolet_sink.monitor", "--format=s16le",
                                QString("--rate=%1").arg(kRate), "--channels=2", captured});
    ASSERT_TRUE(m_client.waitForStarted(10000));
    // parecord has begun to write (a loaded machine may take a while to get there).
    EXPECT_TRUE(RunUntil([&] { return QFileInfo(captured).size() >= kRate / 5 * 4; }, 30.0));
    const std::int64_t underflowsBefore = platform::AudioHostOutputUnderflows();
    StartPlay();
    EXPECT_TRUE(RunUntil([&] { return !Wave().m_bPlaying; }, 30.0)) << "the play ends at the end of the file";
    const std::int64_t underflows = platform::AudioHostOutputUnderflows() - underflowsBefore;
    RunFor(0.5);
    m_client.terminate();
    ASSERT_TRUE(m_client.waitForFinished(10000));
    const bool recorderOverran = m_client.readAllStandardError().contains("Stream overrun.");
    const bool serverUnderran = m_server.readAll().contains("underrun of '");

    QFile in(captured);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray got = in.readAll();
    std::vector<std::int16_t> heard(std::size_t(got.size()) / 2);
    for (std::size_t i = 0; i < heard.size(); ++i)
        heard[i] = std::int16_t(BYTE(got[int(2 * i)]) | (BYTE(got[int(2 * i + 1)]) << 8));
    // The file's first 10 ms, then every later sample after it in the same order.
    const std::size_t probe = std::size_t(kRate / 100) * 2;
    auto near = [](std::int16_t a, std::int16_t b) { return std::abs(int(a) - int(b)) <= 2; };
    const auto start = std::search(heard.begin(), heard.end(), noise.begin(), noise.begin() + std::ptrdiff_t(probe), near);
    ASSERT_NE(start, heard.end()) << "the file's start was not heard (" << heard.size() / 2 << " frames recorded)";
    ASSERT_EQ((start - heard.begin()) % 2, 0) << "the channels arrived swapped";
    // Every later sample of the file is heard once, in its order: nothing repeated or reordered,
    // and nothing lost unless an output ran dry (the host's, whose recovery on ALSA drops what
    // the device still held, or the server's stream; a loaded machine gets there). A loaded
    // machine may also let the server insert silence in between (counted as gaps); the last 10 ms
    // are not asked for, the server may drop what it still holds of the last buffer when the
    // device stops.
    const std::size_t whole = noise.size() - probe;
    std::size_t h = std::size_t(start - heard.begin()), gaps = 0, lost = 0;
    for (std::size_t n = 0; n < whole;) {
        if (h < heard.size() && near(heard[h], noise[n])) {
            ++h;
            ++n;
            continue;
        }
        // What follows is heard later, after inserted silence.
        const auto want = noise.begin() + std::ptrdiff_t(n);
        const auto found = std::search(heard.begin() + std::ptrdiff_t(std::min(h, heard.size())), heard.end(), want,
                                       want + 64, near);
        if (found != heard.end()) {
            ASSERT_EQ((found - start) % 2, 0) << "the channels arrived swapped";
            h = std::size_t(found - heard.begin());
            ++gaps;
            continue;
        }
        // Never heard: lost, which only an underrun may do: the host's recovery from its own,
        // the server's of the program's stream (the process stalled on a loaded machine: the
        // null sink's rewind at its end may skip what came late), or the recorder's overrun.
        ASSERT_TRUE(underflows > 0 || serverUnderran || recorderOverran)
            << "the file's frames from " << n / 2
            << " were not heard in order, and neither the host, the server nor the recorder reported an underrun";
        while (h < heard.size() && std::abs(int(heard[h])) <= 2)
            ++h;  // silence before the sound resumes
        if (h + 64 > heard.size()) {
            lost += (whole - n) / 2;  // nothing more of the file was heard
            break;
        }
        // The sound resumes later in the file, never earlier.
        const auto at = heard.begin() + std::ptrdiff_t(h);
        const auto resume = std::search(want, noise.begin() + std::ptrdiff_t(whole), at, at + 64, near);
        ASSERT_NE(resume, noise.begin() + std::ptrdiff_t(whole))
            << "what was heard after the file's frame " << n / 2 << " is no later part of the file";
        ASSERT_EQ((resume - noise.begin()) % 2, (at - start) % 2) << "the channels arrived swapped";
        lost += std::size_t(resume - want) / 2;
        n = std::size_t(resume - noise.begin());
    }
    RecordProperty("lost frames", int(lost));
    RecordProperty("host underflows", int(underflows));
    RecordProperty("gaps", int(gaps));
    RecordProperty("server underran", int(serverUnderran));
    RecordProperty("recorder overran", int(recorderOverran));
}

TEST_F(PulseAudioTest, AServerThatGoesAwayWhileARecordingRunsEndsItWithTheDeviceMessageAndKeepsTheTake)
{
    Command("測定(&M)", "録音(&R)");
    ASSERT_EQ(Wave().m_bRecording, 1);
    ASSERT_TRUE(RunUntil([&] { return Wave().m_llRecorded >= kRate * 4; }));
    m_boxes.Clear();
    m_boxes.Answer(IDOK);      // why it ended
    m_boxes.Answer(IDCANCEL);  // the save question
    m_server.kill();
    ASSERT_TRUE(m_server.waitForFinished(10000));
    ASSERT_TRUE(RunUntil([&] { return Wave().m_bRecording == 0; }, 10.0)) << "the recording goes on without its server";
    ASSERT_FALSE(m_boxes.Log().empty());
    EXPECT_EQ(m_boxes.Log().front().text.rfind("サウンドデバイスが動作しなくなりました。", 0), 0u) << m_boxes.Log().front().text;
    // What was recorded before the server went is in the take, with its header.
    const std::int64_t recorded = Wave().m_llRecorded;
    EXPECT_GE(recorded, kRate * 4);
    SF_INFO info{};
    SNDFILE* f = sf_open(Obj().m_strTempWave.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_close(f);
    EXPECT_EQ(std::int64_t(info.frames) * 4, recorded);
}
