// The device layer on the real PortAudio backend, without a sound card: the ALSA PCMs of
// tests/support/AlsaTestPcms.h (a "type file" PCM records a known sine from its infile; a "type
// null" PCM takes playback).
#include "platform/AudioDevice.h"
#include "tests/support/AlsaTestPcms.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <portaudio.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

using Pcms = testsupport::AlsaTestPcms;
constexpr int kRate = Pcms::kRate;

std::int16_t ToneSample(int frame, int ch) { return Pcms::ToneSample(frame, ch); }

WAVEFORMATEX Pcm(DWORD rate, WORD bits, WORD channels)
{
    return MakePcmFormat(DWORD(rate), WORD(bits), WORD(channels));
}

class Collector : public AudioListener {
public:
    std::vector<AudioNotice> notices;
    std::vector<BYTE> bytes;
    bool offThread = false;
    int failures = 0;

    void OnAudioBuffer(AudioDevice& d, const AudioNotice& n) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offThread = true;
        notices.push_back(n);
        if (d.Direction() == AudioDir::Input && !n.reset) {
            const BYTE* p = d.Buffer(n.buffer);
            bytes.insert(bytes.end(), p, p + n.bytes);
        }
    }
    void OnAudioDeviceFailed(AudioDevice&, std::uint64_t, AudioStatus) override { ++failures; }
};

// Runs the event loop until done() or a generous guard time has passed.
void RunUntil(const std::function<bool()>& done, int guardMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < guardMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

int FindDevice(AudioDir dir, const std::string& name) { return Pcms::FindDevice(dir, name); }

// Skipped only when PortAudio itself cannot run here.
using AudioPortAudioTest = testsupport::AlsaPcmsTest;

}  // namespace

TEST_F(AudioPortAudioTest, DeclaredPcmsAreListedInBothDirections)
{
    ASSERT_TRUE(AudioRefreshDevices());
    const int tone = FindDevice(AudioDir::Input, "marvolet_tone");
    ASSERT_GE(tone, 0);
    ASSERT_GE(FindDevice(AudioDir::Output, "marvolet_null"), 0);
    AudioDeviceInfo info;
    ASSERT_EQ(AudioDescribeDevice(AudioDir::Input, tone, info), AUDIO_OK);
    EXPECT_TRUE(info.readable);
    EXPECT_GE(info.channels, 2);
    EXPECT_EQ(AudioCheckFormat(AudioDir::Input, tone, Pcm(48000, 16, 2)), AUDIO_OK);
    EXPECT_EQ(AudioCheckFormat(AudioDir::Input, tone, Pcm(48000, 32, 2)), AUDIO_BAD_FORMAT);
    EXPECT_EQ(AudioDeviceCount(AudioDir::Input), AudioDeviceCount(AudioDir::Input));  // stable
}

// Listing the devices and asking about a format write nothing on the standard error: ALSA's
// complaints about the PCMs of its configuration that it cannot open, and JACK's about a server
// that does not run, are not the user's concern while nothing failed.
TEST_F(AudioPortAudioTest, ListingTheDevicesLeavesTheStandardErrorQuiet)
{
    // ALSA's jack plugin names its client after the program and warns on the standard error of
    // a name longer than JACK takes; the program's own name is short, this test's is not.
    const QByteArray program("marvolet");
    char* const testName = program_invocation_short_name;
    program_invocation_short_name = const_cast<char*>(program.constData());
    std::fflush(stderr);
    const int saved = dup(2);
    ASSERT_GE(saved, 0);
    std::FILE* capture = std::tmpfile();  // removed when closed
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), 2);
    const bool listed = AudioRefreshDevices();
    const int tone = FindDevice(AudioDir::Input, "marvolet_tone");
    const AudioStatus refused = tone >= 0 ? AudioCheckFormat(AudioDir::Input, tone, Pcm(48000, 32, 2)) : AUDIO_OK;
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    program_invocation_short_name = testName;
    std::string written;
    std::rewind(capture);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0 && written.size() < 65536;)
        written.append(buffer, n);
    std::fclose(capture);
    EXPECT_TRUE(listed);
    EXPECT_GE(tone, 0);
    EXPECT_EQ(refused, AUDIO_BAD_FORMAT);
    EXPECT_EQ(written, "");
}

TEST_F(AudioPortAudioTest, CaptureOfOneSecondDeliversTheInfileSamples)
{
    const int index = FindDevice(AudioDir::Input, "marvolet_tone");
    ASSERT_GE(index, 0);
    Collector c;
    std::unique_ptr<AudioDevice> d;
    ASSERT_EQ(AudioOpenInput(index, Pcm(kRate, 16, 2), &c, d), AUDIO_OK) << AudioErrorText(AUDIO_ERROR);
    // A null slave runs as fast as it is read, not in real time: every buffer of the second is
    // queued before the start, so that none of it can be lost to a slow event loop.
    const std::size_t wanted = std::size_t(kRate) * 4;  // 1 s of 16-bit stereo
    const int buffers = int(wanted / 4096) + 2;
    ASSERT_EQ(d->AllocateBuffers(buffers, 4096), AUDIO_OK);  // 1024 frames each
    for (int i = 0; i < buffers; ++i)
        ASSERT_EQ(d->AddBuffer(i), AUDIO_OK);
    ASSERT_EQ(d->Start(), AUDIO_OK);
    RunUntil([&] { return c.bytes.size() >= wanted; });
    EXPECT_EQ(d->Stop(), AUDIO_OK);
    EXPECT_EQ(d->Reset(), AUDIO_OK);
    RunUntil([&] { return d->QueuedCount() == 0 && int(c.notices.size()) >= buffers; }, 2000);
    EXPECT_EQ(int(c.notices.size()), buffers);
    ASSERT_EQ(d->Close(), AUDIO_OK);
    EXPECT_FALSE(c.offThread);
    EXPECT_EQ(c.failures, 0);
    ASSERT_GE(c.bytes.size(), wanted);
    for (std::size_t k = 1; k < c.notices.size(); ++k)
        EXPECT_EQ(c.notices[k].buffer, c.notices[k - 1].buffer + 1);

    auto sample = [&](std::size_t frame, int ch) {
        const std::size_t at = (frame * 2 + std::size_t(ch)) * 2;
        return int(std::int16_t(c.bytes[at] | (c.bytes[at + 1] << 8)));
    };
    for (int f = 0; f < 64; ++f)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(sample(std::size_t(f), ch), ToneSample(f, ch)) << "frame " << f << " channel " << ch;
    double sum[2] = {0, 0};
    for (int f = 0; f < kRate; ++f)
        for (int ch = 0; ch < 2; ++ch)
            sum[ch] += double(sample(std::size_t(f), ch)) * sample(std::size_t(f), ch);
    EXPECT_NEAR(std::sqrt(sum[0] / kRate), 10000.0 / std::sqrt(2.0), 1.0);
    EXPECT_NEAR(std::sqrt(sum[1] / kRate), 5000.0 / std::sqrt(2.0), 1.0);
    int mismatches = 0;
    for (int f = 0; f < kRate; ++f)
        mismatches += sample(std::size_t(f), 0) != ToneSample(f, 0) || sample(std::size_t(f), 1) != ToneSample(f, 1);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(AudioPortAudioTest, PlaybackIntoANullPcmCompletesEveryBufferInOrder)
{
    const int index = FindDevice(AudioDir::Output, "marvolet_null");
    ASSERT_GE(index, 0);
    Collector c;
    std::unique_ptr<AudioDevice> d;
    ASSERT_EQ(AudioOpenOutput(index, Pcm(44100, 24, 2), &c, d), AUDIO_OK) << AudioErrorText(AUDIO_ERROR);
    ASSERT_EQ(d->AllocateBuffers(12, 6 * 1024), AUDIO_OK);
    for (int i = 0; i < 12; ++i) {
        std::memset(d->Buffer(i), i, d->BufferBytes());
        ASSERT_EQ(d->WriteBuffer(i, i == 11 ? 600 : d->BufferBytes()), AUDIO_OK);
    }
    RunUntil([&] { return c.notices.size() >= 12; });
    ASSERT_EQ(c.notices.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(c.notices[i].buffer, i);
        EXPECT_EQ(c.notices[i].bytes, i == 11 ? 600u : 6144u);
        EXPECT_FALSE(c.notices[i].reset);
        EXPECT_EQ(c.notices[i].session, d->Session());
    }
    EXPECT_FALSE(c.offThread);
    // The queue is empty: the device plays silence and keeps running.
    RunUntil([&] { return d->UnderrunFrames() > 0; });
    EXPECT_GT(d->UnderrunFrames(), 0);
    EXPECT_EQ(c.failures, 0);
    ASSERT_EQ(d->WriteBuffer(0, 6144), AUDIO_OK);
    ASSERT_EQ(d->Pause(), AUDIO_OK);
    ASSERT_EQ(d->Reset(), AUDIO_OK);
    RunUntil([&] { return c.notices.size() >= 13; });
    ASSERT_EQ(c.notices.size(), 13u);
    EXPECT_TRUE(c.notices[12].reset);
    EXPECT_EQ(d->Close(), AUDIO_OK);
}
