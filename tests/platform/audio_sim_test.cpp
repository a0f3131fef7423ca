// The device layer on the simulated sound card: recording, playback, reset, close, delivery
// rules, formats, faults and error texts.
#include "platform/AudioDevice.h"
#include "platform/AudioSim.h"
#include "platform/MessageBox.h"
#include "platform/core/FileIO.h"
#include "platform/core/ScopedSeam.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace platform;

namespace {

WAVEFORMATEX Pcm(DWORD rate, WORD bits, WORD channels)
{
    return MakePcmFormat(DWORD(rate), WORD(bits), WORD(channels));
}

// A copy of the buffer is taken on arrival because a requeued input buffer is refilled by the card
// before the test looks at what was recorded.
struct Got {
    AudioNotice n;
    std::vector<BYTE> data;  // the buffer's bytes when it arrived
};

// Records every notice; optionally requeues input buffers and runs a hook.
class Recorder : public AudioListener {
public:
    std::vector<Got> got;
    std::vector<std::pair<std::uint64_t, AudioStatus>> failures;
    bool requeue = false;
    // depth counts OnAudioBuffer calls still running and maxDepth their highest value: a maximum
    // of 1 shows that no notice was delivered from inside another.
    int depth = 0;
    int maxDepth = 0;
    std::function<void(AudioDevice&, const AudioNotice&)> hook;

    void OnAudioBuffer(AudioDevice& d, const AudioNotice& n) override
    {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        Got g;
        g.n = n;
        // Buffer gives nullptr for an index outside the allocation (see BufferCalls), so the copy
        // is then left empty.
        if (BYTE* p = d.Buffer(n.buffer))
            g.data.assign(p, p + n.bytes);
        got.push_back(g);
        // Only ordinary notices of the device's current session are requeued; reset notices and
        // late ones from an ended session give back a buffer that must stay unqueued.
        if (requeue && !n.reset && n.session == d.Session()) {
            EXPECT_EQ(d.AddBuffer(n.buffer), AUDIO_OK);
        }
        // The hook runs after the notice is recorded, so a hook that resets or destroys the device
        // still leaves its own notice in got.
        if (hook)
            hook(d, n);
        --depth;
    }
    void OnAudioDeviceFailed(AudioDevice&, std::uint64_t session, AudioStatus status) override
    {
        failures.emplace_back(session, status);
    }
    // Joins the copied buffers in arrival order, which for a circulating capture is the recorded
    // stream from its first frame.
    std::vector<BYTE> Bytes() const
    {
        std::vector<BYTE> all;
        for (const Got& g : got)
            all.insert(all.end(), g.data.begin(), g.data.end());
        return all;
    }
};

// Reads one interleaved little-endian 16-bit sample; for frame 3, channel 1 of stereo the offset
// is (3 x 2 + 1) x 2 = 14.
int S16(const std::vector<BYTE>& b, std::size_t frame, int ch, int channels)
{
    const std::size_t at = (frame * channels + ch) * 2;
    return int(std::int16_t(b[at] | (b[at + 1] << 8)));
}

class AudioSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts on the simulated card with its sources, faults, counters and sinks
        // reset, so no test depends on another's settings.
        ASSERT_TRUE(SetAudioBackend(AudioBackendKind::Simulated));
        AudioSim::ResetAll();
    }
    void TearDown() override
    {
        // Pending deliveries are run out before the reset, so what a test left queued reaches its
        // listeners while they still exist.
        AudioSim::RunUntilQuiet();
        AudioSim::ResetAll();
    }
    // Runs the event loop with the simulated card in real time until r holds count notices
    // (looked at every pollMs), 30 s at the most.
    static void RunInRealTimeUntil(const Recorder& r, std::size_t count, int pollMs)
    {
        // Real time is on only for this wait, so the other tests keep moving the clock by hand
        // with AdvanceFrames.
        AudioSim::SetRealTime(true);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (r.got.size() >= count)
                loop.quit();
        });
        poll.start(pollMs);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // guard only
        loop.exec();
        AudioSim::SetRealTime(false);
    }
    // Opens input device 0 and allocates its buffers; EXPECT is used, not ASSERT, because gtest's
    // ASSERT needs a function that returns void.
    std::unique_ptr<AudioDevice> OpenIn(const WAVEFORMATEX& w, AudioListener* l, int buffers, DWORD bytes)
    {
        std::unique_ptr<AudioDevice> d;
        EXPECT_EQ(AudioOpenInput(0, w, l, d), AUDIO_OK);
        if (d) {
            EXPECT_EQ(d->AllocateBuffers(buffers, bytes), AUDIO_OK);
        }
        return d;
    }
};

}  // namespace

TEST_F(AudioSimTest, ToneRecordedThroughCirculatingBuffersComesBackByteExactAndInOrder)
{
    AudioSim::SetSource(0, AudioSimSource::MakeTone(1000.0, 0.5, 500.0, 0.25));
    Recorder r;
    r.requeue = true;
    // Four bytes per 16-bit stereo frame: 1024 / 4 = 256 frames per buffer, and 20 buffers are
    // 5120 frames.
    auto d = OpenIn(Pcm(48000, 16, 2), &r, 8, 1024);  // 256 frames per buffer
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(d->AddBuffer(i), AUDIO_OK);
    ASSERT_EQ(d->Start(), AUDIO_OK);
    // 128 is half a buffer, so every buffer is filled over two separate advances and must continue
    // where the last one stopped.
    for (int step = 0; step < 40; ++step) {  // 40 x 128 frames = 20 buffers, odd step sizes
        AudioSim::AdvanceFrames(128);
        AudioSim::RunUntilQuiet();
    }
    ASSERT_EQ(r.got.size(), 20u);
    for (std::size_t k = 0; k < r.got.size(); ++k) {
        // The listener requeues each buffer as it arrives, so the eight indices recur in order:
        // notice 9 is buffer 1 again.
        EXPECT_EQ(r.got[k].n.buffer, int(k % 8));
        EXPECT_EQ(r.got[k].n.bytes, 1024u);
        EXPECT_FALSE(r.got[k].n.reset);
        EXPECT_EQ(r.got[k].n.session, d->Session());
        EXPECT_EQ(r.got[k].n.dir, AudioDir::Input);
    }
    const std::vector<BYTE> all = r.Bytes();
    ASSERT_EQ(all.size(), 20u * 1024u);
    // Golden samples (numpy: round(a * 32767 * sin(2 pi f n / 48000))).
    struct { std::size_t frame; int left, right; } golden[] = {
        {0, 0, 0}, {1, 2138, 536}, {2, 4240, 1069}, {3, 6270, 1598},
        {255, 15136, -6811}, {256, 14189, -7094}, {257, 12998, -7347}, {5119, -12998, 7347},
    };
    for (const auto& g : golden) {
        EXPECT_EQ(S16(all, g.frame, 0, 2), g.left) << "frame " << g.frame;
        EXPECT_EQ(S16(all, g.frame, 1, 2), g.right) << "frame " << g.frame;
    }
    // Every left sample of the 20 buffers is checked against the sine of its frame number, so a
    // frame lost or repeated at a buffer boundary would show.
    for (std::size_t f = 0; f < 5120; ++f)
        ASSERT_EQ(S16(all, f, 0, 2), int(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 1000.0 * double(f) / 48000.0))))
            << "frame " << f;
    // With every buffer requeued at once, the queue never ran empty and no frame was dropped.
    EXPECT_EQ(d->OverrunFrames(), 0);
    // Reset returns the still queued buffers before the close, as Close refuses while any are
    // queued.
    EXPECT_EQ(d->Reset(), AUDIO_OK);
    AudioSim::RunUntilQuiet();
    EXPECT_EQ(d->Close(), AUDIO_OK);
}

TEST_F(AudioSimTest, SourcesRenderInEveryBitDepth)
{
    struct Case {
        WAVEFORMATEX wfx;
        AudioSimSource src;
        std::vector<long> first;  // first samples of channel 1 (numpy golden values)
    } cases[] = {
        {Pcm(11025, 8, 1), AudioSimSource::MakeTone(440.0, 0.9, 0, 0), {128, 156, 183, 206, 224, 237}},
        {Pcm(96000, 24, 2), AudioSimSource::MakeTone(1000.0, 0.75, 1000.0, 0.75), {0, 411481, 821200, 1227402, 1628348, 2022322}},
    };
    for (const Case& c : cases) {
        AudioSim::SetSource(0, c.src);
        Recorder r;
        // A single buffer of six frames: nBlockAlign is bytes per frame, 1 for 8-bit mono and 6
        // for 24-bit stereo.
        auto d = OpenIn(c.wfx, &r, 1, c.wfx.nBlockAlign * 6);
        d->AddBuffer(0);
        d->Start();
        AudioSim::AdvanceFrames(6);
        AudioSim::RunUntilQuiet();
        ASSERT_EQ(r.got.size(), 1u);
        const std::vector<BYTE>& b = r.got[0].data;
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            long v;
            // 8-bit samples are one unsigned byte per frame here, so the byte itself is the value;
            // the golden 128 at frame 0 is the middle of its range.
            if (c.wfx.wBitsPerSample == 8) {
                v = b[i];
            } else {
                const BYTE* p = &b[i * c.wfx.nBlockAlign];
                // The three little-endian bytes are placed in the top of a 32-bit word and shifted
                // back by 8, which keeps the sign of negative 24-bit samples.
                v = long(std::int32_t((p[0] << 8) | (p[1] << 16) | (std::uint32_t(p[2]) << 24)) >> 8);
            }
            EXPECT_EQ(v, c.first[i]) << c.wfx.wBitsPerSample << "-bit sample " << i;
        }
        EXPECT_EQ(d->Close(), AUDIO_OK);
    }
}

TEST_F(AudioSimTest, EveryToneSampleIsTheSineOfItsFrameRoundedOnceInEveryFormat)
{
    // The model: each sample from its own sine call, clamped to full scale and rounded.
    const auto model = [](int bits, double amp, double f, double rate, std::int64_t n) {
        // Clamping before the rounding makes the 1.5-amplitude case saturate: its peaks are
        // 8388607 and -8388607 rather than overflowing.
        const double v = std::clamp(amp * std::sin(2.0 * 3.14159265358979323846 * f * double(n) / rate), -1.0, 1.0);
        // 8-bit is centred on 128 with 127 steps each way; 16 and 24 bits use their largest
        // positive value as full scale.
        return bits == 8 ? 128 + std::lround(v * 127.0) : std::lround(v * (bits == 16 ? 32767.0 : 8388607.0));
    };
    struct Case {
        const char* name;
        WAVEFORMATEX wfx;
        AudioSimSource src;
        int frames;
    };
    const Case cases[] = {
        {"the program's tone", Pcm(44100, 16, 2), AudioSim::ProgramDefault(), 1 << 21},
        {"24-bit, over a long stretch", Pcm(192000, 24, 2), AudioSimSource::MakeTone(19999.7, 0.999, 997.3, -0.8), 1 << 22},
        {"8-bit mono", Pcm(11025, 8, 1), AudioSimSource::MakeTone(440.0, 0.9, 0, 0), 1 << 19},
        {"clipped", Pcm(48000, 24, 2), AudioSimSource::MakeTone(1000.0, 1.5, 0.0, 0.5), 1 << 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSim::SetSource(0, c.src);
        Recorder r;
        r.requeue = true;
        // Four buffers of 4096 frames; each is requeued on arrival, so the capture runs on without
        // overrun for the whole stretch.
        const int bufferFrames = 4096;
        auto d = OpenIn(c.wfx, &r, 4, DWORD(bufferFrames * c.wfx.nBlockAlign));
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(d->AddBuffer(i), AUDIO_OK);
        ASSERT_EQ(d->Start(), AUDIO_OK);
        // 3001 is no multiple of 4096, so buffer ends fall inside the advances; the last step
        // takes only the frames left.
        for (int done = 0; done < c.frames; done += 3001) {  // steps that split the buffers
            AudioSim::AdvanceFrames(std::min(3001, c.frames - done));
            AudioSim::RunUntilQuiet();
        }
        const std::vector<BYTE> all = r.Bytes();
        // Only whole buffers are delivered; every frame count here is a multiple of 4096, e.g. 1
        // << 19 = 128 x 4096, so nothing is left over.
        ASSERT_EQ(all.size(), std::size_t(c.frames / bufferFrames) * bufferFrames * c.wfx.nBlockAlign);
        const int bits = c.wfx.wBitsPerSample, bps = bits / 8, channels = c.wfx.nChannels;
        int wrong = 0;
        for (std::size_t n = 0; n < all.size() / c.wfx.nBlockAlign; ++n) {
            for (int ch = 0; ch < channels; ++ch) {
                const BYTE* p = &all[n * c.wfx.nBlockAlign + std::size_t(ch * bps)];
                // The first byte is already the 8-bit value; the 16- and 24-bit cases below
                // replace it.
                long v = p[0];
                if (bits == 16)
                    v = long(std::int16_t(p[0] | (p[1] << 8)));
                else if (bits == 24)
                    v = long(std::int32_t((p[0] << 8) | (p[1] << 16) | (std::uint32_t(p[2]) << 24)) >> 8);
                // n counts frames from the start of the capture over every buffer, so the model
                // also proves the phase runs on across buffers and requeues.
                const long expected = model(bits, c.src.amp[ch], c.src.freq[ch], double(c.wfx.nSamplesPerSec), std::int64_t(n));
                // Every wrong sample is counted, but only the first five are reported, to keep a
                // failing run readable.
                if (v != expected && wrong++ < 5)
                    ADD_FAILURE() << "frame " << n << " channel " << ch << ": " << v << " instead of " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(d->Reset(), AUDIO_OK);
        AudioSim::RunUntilQuiet();
        EXPECT_EQ(d->Close(), AUDIO_OK);
    }
}

TEST_F(AudioSimTest, OverrunDropsFramesAndCountsThem)
{
    AudioSim::SetSource(0, AudioSimSource::MakeTone(1000.0, 0.5, 1000.0, 0.5));
    Recorder r;
    // 400 bytes at 4 bytes per frame are 100 frames per buffer.
    auto d = OpenIn(Pcm(48000, 16, 2), &r, 2, 400);  // 100 frames each
    d->Start();
    AudioSim::AdvanceFrames(30);  // nothing queued: 30 frames lost
    d->AddBuffer(0);
    AudioSim::AdvanceFrames(100);
    AudioSim::RunUntilQuiet();
    // The frames that came while the device ran with an empty queue are counted as overrun, 30
    // here.
    EXPECT_EQ(d->OverrunFrames(), 30);
    ASSERT_EQ(r.got.size(), 1u);
    // The buffer starts with source frame 30: the lost frames are gone, not delayed.
    EXPECT_EQ(S16(r.got[0].data, 0, 0, 2), int(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 1000.0 * 30 / 48000.0))));

    // A planned overrun inside a running capture.
    AudioSim::Faults().overrunAtFrame = 150;
    // With the 30 frames lost before, 20 more planned ones give the total of 50 checked below.
    AudioSim::Faults().overrunFrames = 20;
    d->AddBuffer(1);
    d->AddBuffer(0);
    AudioSim::AdvanceFrames(200);
    AudioSim::RunUntilQuiet();
    EXPECT_EQ(d->OverrunFrames(), 50);
    // Reset returns the still queued buffers, so the fixture's TearDown finds nothing left.
    d->Reset();
    AudioSim::RunUntilQuiet();
}

TEST_F(AudioSimTest, StopCompletesThePartialBufferAndKeepsTheRestQueued)
{
    Recorder r;
    // Mono 16-bit: 2 bytes per frame, so 200 bytes are 100 frames.
    auto d = OpenIn(Pcm(44100, 16, 1), &r, 3, 200);  // 100 frames each
    for (int i = 0; i < 3; ++i)
        d->AddBuffer(i);
    d->Start();
    // 130 frames fill buffer 0 and put 30 frames, 60 bytes, into buffer 1; Stop hands that buffer
    // back with its 60 bytes.
    AudioSim::AdvanceFrames(130);
    EXPECT_EQ(d->Stop(), AUDIO_OK);
    AudioSim::AdvanceFrames(500);  // stopped: nothing recorded, nothing lost
    AudioSim::RunUntilQuiet();
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(r.got[0].n.bytes, 200u);
    EXPECT_EQ(r.got[1].n.buffer, 1);
    EXPECT_EQ(r.got[1].n.bytes, 60u);
    EXPECT_FALSE(r.got[1].n.reset);
    EXPECT_EQ(d->OverrunFrames(), 0);
    EXPECT_EQ(d->QueuedCount(), 1);
    // Close is refused while any buffer is queued; the remaining buffer keeps the device open
    // until it is returned.
    EXPECT_EQ(d->Close(), AUDIO_STILL_QUEUED);  // buffer 2 is still queued
    // Start resumes into buffer 2 and the 500 frames of the stopped time were neither recorded nor
    // counted as overrun.
    d->Start();
    AudioSim::AdvanceFrames(100);
    AudioSim::RunUntilQuiet();
    ASSERT_EQ(r.got.size(), 3u);
    EXPECT_EQ(r.got[2].n.buffer, 2);
    EXPECT_EQ(d->Close(), AUDIO_OK);
}

TEST_F(AudioSimTest, ResetReturnsEveryQueuedBufferFlaggedInOrderInTheEndedSession)
{
    for (AudioDir dir : {AudioDir::Input, AudioDir::Output}) {
        SCOPED_TRACE(dir == AudioDir::Input ? "input" : "output");
        Recorder r;
        std::unique_ptr<AudioDevice> d;
        const WAVEFORMATEX w = Pcm(48000, 16, 2);
        // Output devices play from the open, so only input needs the Start below.
        ASSERT_EQ(dir == AudioDir::Input ? AudioOpenInput(0, w, &r, d) : AudioOpenOutput(0, w, &r, d), AUDIO_OK);
        ASSERT_EQ(d->AllocateBuffers(4, 400), AUDIO_OK);
        const std::uint64_t session = d->Session();
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(dir == AudioDir::Input ? d->AddBuffer(i) : d->WriteBuffer(i, 300), AUDIO_OK);
        if (dir == AudioDir::Input)
            d->Start();
        AudioSim::AdvanceFrames(50);  // buffer 0 partly done
        // The same refusal as with a stopped device: four buffers are still queued.
        EXPECT_EQ(d->Close(), AUDIO_STILL_QUEUED);
        EXPECT_EQ(d->Reset(), AUDIO_OK);
        EXPECT_TRUE(r.got.empty());  // never from inside a layer call
        EXPECT_NE(d->Session(), session);
        EXPECT_EQ(d->QueuedCount(), 0);
        AudioSim::RunUntilQuiet();
        // The four reset notices arrive only once the event loop runs, in queue order and under
        // the session that ended.
        ASSERT_EQ(r.got.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r.got[i].n.buffer, i);
            EXPECT_TRUE(r.got[i].n.reset);
            EXPECT_EQ(r.got[i].n.session, session);
        }
        if (dir == AudioDir::Input) {
            // 50 frames of 4 bytes were recorded into buffer 0 before the reset; the untouched
            // buffers report 0 bytes.
            EXPECT_EQ(r.got[0].n.bytes, 200u);  // the 50 frames recorded
            EXPECT_EQ(r.got[1].n.bytes, 0u);
        } else {
            // An output reset notice reports the bytes written into the buffer, whether or not
            // they were played.
            EXPECT_EQ(r.got[0].n.bytes, 300u);  // the bytes that were written
            EXPECT_EQ(r.got[3].n.bytes, 300u);
        }
        EXPECT_EQ(d->Close(), AUDIO_OK);
        // After a successful Close every call on the device returns AUDIO_CLOSED.
        EXPECT_EQ(d->AddBuffer(0), AUDIO_CLOSED);
    }
}

TEST_F(AudioSimTest, NothingIsDeliveredAfterCloseOrDestruction)
{
    Recorder r;
    auto d = OpenIn(Pcm(48000, 16, 2), &r, 4, 400);
    for (int i = 0; i < 4; ++i)
        d->AddBuffer(i);
    d->Start();
    // 250 frames complete two 100-frame buffers and fill half of a third.
    AudioSim::AdvanceFrames(250);  // two buffers complete, not yet delivered
    d->Reset();
    ASSERT_EQ(d->Close(), AUDIO_OK);
    AudioSim::RunUntilQuiet();
    // Close drops both the completions and the reset notices that had not yet been delivered.
    EXPECT_TRUE(r.got.empty());

    // A listener that closes and destroys its device in the middle of a run of notices.
    Recorder r2;
    std::unique_ptr<AudioDevice> d2 = OpenIn(Pcm(48000, 16, 2), &r2, 4, 400);
    for (int i = 0; i < 4; ++i)
        d2->AddBuffer(i);
    d2->Start();
    AudioSim::AdvanceFrames(400);  // all four complete
    // On the first notice the hook resets and destroys the device; the three other completed
    // buffers must not reach the listener afterwards.
    r2.hook = [&](AudioDevice& dev, const AudioNotice&) {
        dev.Reset();
        d2.reset();
    };
    AudioSim::RunUntilQuiet();
    EXPECT_EQ(r2.got.size(), 1u);
    // d2 is null, so the hook ran and destroyed the device in the middle of the run.
    EXPECT_EQ(d2, nullptr);
}

TEST_F(AudioSimTest, AListenerRunningANestedEventLoopGetsNoNestedNotice)
{
    Recorder r;
    r.requeue = true;
    bool nested = false;
    // Only the first notice of buffer 0 runs the nested loop; the flag keeps the requeued buffer 0
    // from doing it again.
    r.hook = [&](AudioDevice&, const AudioNotice& n) {
        if (n.buffer == 0 && !nested) {
            nested = true;
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                // 300 frames complete buffers 1 to 3 while the first notice is still being
                // handled, and processEvents would be the chance to deliver them inside it.
                AudioSim::AdvanceFrames(300);  // more buffers complete meanwhile
                QCoreApplication::processEvents();
                loop.quit();
            });
            loop.exec();
        }
    };
    auto d = OpenIn(Pcm(48000, 16, 2), &r, 4, 400);
    for (int i = 0; i < 4; ++i)
        d->AddBuffer(i);
    d->Start();
    AudioSim::AdvanceFrames(100);
    AudioSim::RunUntilQuiet();
    EXPECT_TRUE(nested);
    // A depth of 1 proves that the three completions waited until the outer handler had returned.
    EXPECT_EQ(r.maxDepth, 1);
    ASSERT_EQ(r.got.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.got[i].n.buffer, i);
    d->Reset();
}

TEST_F(AudioSimTest, LateNoticesOfAResetSessionCarryTheOldSessionId)
{
    // With this fault the reset notices arrive after notices of the session that follows, so a
    // listener must tell them apart by session, not by order.
    AudioSim::Faults().lateResetNotices = true;
    Recorder r;
    auto d = OpenIn(Pcm(48000, 16, 2), &r, 3, 400);
    d->AddBuffer(0);
    d->AddBuffer(1);
    d->Start();
    AudioSim::AdvanceFrames(40);
    const std::uint64_t old = d->Session();
    d->Reset();
    const std::uint64_t now = d->Session();
    // Buffer 2 was never queued before the reset, so it alone belongs to the new session.
    d->AddBuffer(2);
    d->Start();
    AudioSim::AdvanceFrames(100);
    AudioSim::RunUntilQuiet();
    ASSERT_EQ(r.got.size(), 3u);
    // Buffer 2's completion comes first and the reset notices of buffers 0 and 1 follow, each with
    // the old session.
    EXPECT_EQ(r.got[0].n.buffer, 2);
    EXPECT_EQ(r.got[0].n.session, now);
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(r.got[k].n.session, old);
        EXPECT_TRUE(r.got[k].n.reset);
        EXPECT_EQ(r.got[k].n.buffer, k - 1);
    }
    d->Reset();
}

TEST_F(AudioSimTest, HeldAndSlowDeliveryStillDeliversEverythingInOrder)
{
    AudioSim::Faults().holdTurns = 3;
    AudioSim::Faults().slowConsumer = true;
    Recorder r;
    r.requeue = true;
    // Mono 16-bit: 100 bytes are 50 frames per buffer.
    auto d = OpenIn(Pcm(22050, 16, 1), &r, 2, 100);
    d->AddBuffer(0);
    d->AddBuffer(1);
    d->Start();
    // 100 frames complete both buffers while neither has been delivered, so for a while nothing is
    // queued to requeue.
    AudioSim::AdvanceFrames(100);  // both complete before any delivery
    AudioSim::RunUntilQuiet();
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(r.got[0].n.buffer, 0);
    EXPECT_EQ(r.got[1].n.buffer, 1);
    // The buffers come back only when their notices are handled, which is after this advance; they
    // take the first 100 frames and the last 50 find the queue empty.
    AudioSim::AdvanceFrames(150);  // the requeued pair takes 100 frames, 50 are lost
    AudioSim::RunUntilQuiet();
    EXPECT_EQ(r.got.size(), 4u);
    EXPECT_EQ(d->OverrunFrames(), 50);
    d->Reset();
}

TEST_F(AudioSimTest, OutputSinkHoldsTheWrittenBytesInOrderThenSilence)
{
    Recorder r;
    std::unique_ptr<AudioDevice> d;
    // 8-bit mono: one byte per frame, so the sink's byte count equals the frames played.
    ASSERT_EQ(AudioOpenOutput(0, Pcm(44100, 8, 1), &r, d), AUDIO_OK);
    ASSERT_EQ(d->AllocateBuffers(3, 100), AUDIO_OK);
    for (int i = 0; i < 3; ++i) {
        BYTE* p = d->Buffer(i);
        for (int k = 0; k < 100; ++k)
            p[k] = BYTE(i * 100 + k);
    }
    ASSERT_EQ(d->WriteBuffer(0, 100), AUDIO_OK);
    ASSERT_EQ(d->WriteBuffer(1, 60), AUDIO_OK);
    ASSERT_EQ(d->WriteBuffer(2, 100), AUDIO_OK);
    // 100 + 60 + 100 = 260 written frames, so 40 of the 300 frames find nothing to play.
    AudioSim::AdvanceFrames(300);
    AudioSim::RunUntilQuiet();
    const AudioSimSink& sink = AudioSim::Sink(0);
    ASSERT_EQ(sink.bytes.size(), 300u);
    std::vector<BYTE> expected;
    for (int k = 0; k < 100; ++k)
        expected.push_back(BYTE(k));
    for (int k = 0; k < 60; ++k)
        expected.push_back(BYTE(100 + k));
    for (int k = 0; k < 100; ++k)
        expected.push_back(BYTE(200 + k));
    expected.resize(300, 0x80);  // 8-bit silence
    EXPECT_EQ(sink.bytes, expected);
    // The 40 frames played as silence after the queue ran out are counted as underrun.
    EXPECT_EQ(d->UnderrunFrames(), 40);
    ASSERT_EQ(r.got.size(), 3u);
    ASSERT_EQ(sink.buffers.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.got[i].n.buffer, i);
        EXPECT_EQ(sink.buffers[i].buffer, i);
        EXPECT_FALSE(r.got[i].n.reset);
    }
    // The notice of buffer 1 reports the 60 bytes written, not the buffer's 100.
    EXPECT_EQ(r.got[1].n.bytes, 60u);
    EXPECT_EQ(d->Close(), AUDIO_OK);
}

TEST_F(AudioSimTest, PauseHoldsTheQueueAndRestartContinues)
{
    Recorder r;
    std::unique_ptr<AudioDevice> d;
    // 16-bit stereo: 400 bytes are 100 frames per buffer.
    ASSERT_EQ(AudioOpenOutput(0, Pcm(48000, 16, 2), &r, d), AUDIO_OK);
    d->AllocateBuffers(2, 400);
    std::memset(d->Buffer(0), 0x11, 400);
    std::memset(d->Buffer(1), 0x22, 400);
    // Paused before any write, the output plays nothing: no bytes reach the sink, no buffer
    // completes and no underrun is counted.
    d->Pause();
    d->WriteBuffer(0, 400);
    d->WriteBuffer(1, 400);
    AudioSim::AdvanceFrames(1000);
    AudioSim::RunUntilQuiet();
    EXPECT_TRUE(r.got.empty());
    EXPECT_TRUE(AudioSim::Sink(0).bytes.empty());
    EXPECT_EQ(d->QueuedCount(), 2);
    d->Restart();
    // 150 frames play all 400 bytes of buffer 0 and 200 of buffer 1, the 600 checked below.
    AudioSim::AdvanceFrames(150);  // buffer 0 and half of buffer 1
    d->Pause();
    AudioSim::AdvanceFrames(1000);
    AudioSim::RunUntilQuiet();
    ASSERT_EQ(r.got.size(), 1u);
    ASSERT_EQ(AudioSim::Sink(0).bytes.size(), 600u);
    // Bytes 399 and 400 show the two buffers follow each other with no gap at their joint.
    EXPECT_EQ(AudioSim::Sink(0).bytes[399], 0x11);
    EXPECT_EQ(AudioSim::Sink(0).bytes[400], 0x22);
    d->Restart();
    // The remaining 50 frames finish buffer 1, so the queue ran out only at the same moment as the
    // advance: no underrun.
    AudioSim::AdvanceFrames(50);
    AudioSim::RunUntilQuiet();
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(d->UnderrunFrames(), 0);
    EXPECT_EQ(d->Close(), AUDIO_OK);
}

TEST_F(AudioSimTest, FormatsOutsideTheSupportedSetAreRefused)
{
    // Takes a copy of a format and changes one field, so each refused case differs from the good
    // one in that field only.
    auto with = [](WAVEFORMATEX w, auto change) {
        change(w);
        return w;
    };
    // 16-bit stereo at 44100 Hz has 4 bytes per frame, so a block align of 2 and a byte rate of 1
    // contradict the rest of the format.
    const WAVEFORMATEX good = Pcm(44100, 16, 2);
    struct Case {
        const char* what;
        WAVEFORMATEX wfx;
        AudioStatus status;
    } cases[] = {
        {"16-bit stereo 44100", good, AUDIO_OK},
        {"8-bit mono 11025", Pcm(11025, 8, 1), AUDIO_OK},
        {"24-bit stereo 192000", Pcm(192000, 24, 2), AUDIO_OK},
        {"32-bit", Pcm(44100, 32, 2), AUDIO_BAD_FORMAT},
        {"3 channels", Pcm(44100, 16, 3), AUDIO_BAD_FORMAT},
        {"8000 Hz", Pcm(8000, 16, 2), AUDIO_BAD_FORMAT},
        {"float tag", with(good, [](WAVEFORMATEX& w) { w.wFormatTag = 3; }), AUDIO_BAD_FORMAT},
        {"extensible tag", with(good, [](WAVEFORMATEX& w) { w.wFormatTag = WAVE_FORMAT_EXTENSIBLE; }), AUDIO_BAD_FORMAT},
        {"bad block align", with(good, [](WAVEFORMATEX& w) { w.nBlockAlign = 2; }), AUDIO_BAD_FORMAT},
        {"bad byte rate", with(good, [](WAVEFORMATEX& w) { w.nAvgBytesPerSec = 1; }), AUDIO_BAD_FORMAT},
    };
    Recorder r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AudioCheckFormat(AudioDir::Input, 0, c.wfx), c.status);
        std::unique_ptr<AudioDevice> d;
        // Checking and opening give the same answer for each format, and a device is returned only
        // with AUDIO_OK.
        EXPECT_EQ(AudioOpenInput(0, c.wfx, &r, d), c.status);
        EXPECT_EQ(d != nullptr, c.status == AUDIO_OK);
    }
    // A device that offers less: one channel, 48000 Hz, 16 bit only.
    AudioSimDeviceConfig small{"Small", 1, TRUE, {48000}, {16}};
    // Configure replaces both device lists; its two arguments are the input and the output
    // devices.
    ASSERT_TRUE(AudioSim::Configure({small}, {small}));
    EXPECT_EQ(AudioCheckFormat(AudioDir::Output, 0, Pcm(48000, 16, 1)), AUDIO_OK);
    EXPECT_EQ(AudioCheckFormat(AudioDir::Output, 0, Pcm(48000, 16, 2)), AUDIO_BAD_FORMAT);
    EXPECT_EQ(AudioCheckFormat(AudioDir::Output, 0, Pcm(44100, 16, 1)), AUDIO_BAD_FORMAT);
    std::unique_ptr<AudioDevice> d;
    // A 24-bit open is refused on a device that offers 16 bit only, even at its one rate and
    // channel count.
    EXPECT_EQ(AudioOpenOutput(0, Pcm(48000, 24, 1), &r, d), AUDIO_BAD_FORMAT);
}

TEST_F(AudioSimTest, DevicesAreListedAndDescribedInAStableOrder)
{
    AudioSimDeviceConfig a{"Line In", 2, TRUE, {}, {}};
    AudioSimDeviceConfig b{"USB マイク", 1, TRUE, {}, {}};
    AudioSimDeviceConfig broken{"Broken", 2, FALSE, {}, {}};
    // Devices keep the order given: Line In, USB マイク and Broken are inputs 0 to 2.
    ASSERT_TRUE(AudioSim::Configure({a, b, broken}, {a}));
    EXPECT_EQ(AudioDeviceCount(AudioDir::Input), 3);
    EXPECT_EQ(AudioDeviceCount(AudioDir::Output), 1);
    AudioDeviceInfo info;
    ASSERT_EQ(AudioDescribeDevice(AudioDir::Input, 1, info), AUDIO_OK);
    // The name comes back byte for byte, so UTF-8 names are kept as given.
    EXPECT_EQ(info.name, "USB マイク");
    EXPECT_EQ(info.channels, 1);
    EXPECT_TRUE(info.readable);
    ASSERT_EQ(AudioDescribeDevice(AudioDir::Input, 2, info), AUDIO_OK);
    EXPECT_FALSE(info.readable);
    // Indices run from 0 to the count minus one; 3 and -1 are refused.
    EXPECT_EQ(AudioDescribeDevice(AudioDir::Input, 3, info), AUDIO_BAD_DEVICE);
    EXPECT_EQ(AudioDescribeDevice(AudioDir::Output, -1, info), AUDIO_BAD_DEVICE);
    Recorder r;
    std::unique_ptr<AudioDevice> d;
    // The broken device is listed and described but cannot be opened for recording.
    EXPECT_EQ(AudioOpenInput(2, Pcm(44100, 16, 2), &r, d), AUDIO_NOT_READABLE);
    EXPECT_EQ(AudioOpenInput(3, Pcm(44100, 16, 2), &r, d), AUDIO_BAD_DEVICE);
    // Device 1 has one channel, so a stereo format is refused although the index is valid.
    EXPECT_EQ(AudioOpenInput(1, Pcm(44100, 16, 2), &r, d), AUDIO_BAD_FORMAT);  // mono device
    EXPECT_EQ(AudioOpenInput(0, Pcm(44100, 16, 2), nullptr, d), AUDIO_INVALID_PARAM);
    // Line In was given empty rate and bit lists, and a 44100 Hz 16-bit open still succeeds.
    ASSERT_EQ(AudioOpenInput(0, Pcm(44100, 16, 2), &r, d), AUDIO_OK);
    // Refreshing the list and changing the backend are both refused while a device is open; after
    // the device is destroyed the refresh succeeds and the list is the same.
    EXPECT_FALSE(AudioRefreshDevices());  // not while a device is open
    EXPECT_FALSE(SetAudioBackend(AudioBackendKind::PortAudio));
    d.reset();
    EXPECT_TRUE(AudioRefreshDevices());
    EXPECT_EQ(AudioDeviceCount(AudioDir::Input), 3);
}

TEST_F(AudioSimTest, BufferCallsCheckTheirArguments)
{
    Recorder r;
    std::unique_ptr<AudioDevice> in, out;
    ASSERT_EQ(AudioOpenInput(0, Pcm(44100, 16, 2), &r, in), AUDIO_OK);
    ASSERT_EQ(AudioOpenOutput(0, Pcm(44100, 16, 2), &r, out), AUDIO_OK);
    EXPECT_EQ(in->AllocateBuffers(0, 100), AUDIO_INVALID_PARAM);
    // 1 to 512 buffers are accepted, so 0 and 513 are refused.
    EXPECT_EQ(in->AllocateBuffers(513, 100), AUDIO_INVALID_PARAM);
    ASSERT_EQ(in->AllocateBuffers(512, 64), AUDIO_OK);
    EXPECT_EQ(in->BufferCount(), 512);
    // Every 97th buffer (0, 97, ... 485) is checked byte for byte to show fresh buffers start
    // zeroed.
    for (int i = 0; i < 512; i += 97)
        for (int k = 0; k < 64; ++k)
            ASSERT_EQ(in->Buffer(i)[k], 0);
    EXPECT_EQ(in->Buffer(512), nullptr);
    EXPECT_EQ(in->AddBuffer(512), AUDIO_INVALID_PARAM);
    EXPECT_EQ(in->AddBuffer(5), AUDIO_OK);
    // A buffer already queued cannot be queued a second time.
    EXPECT_EQ(in->AddBuffer(5), AUDIO_BUFFER_QUEUED);
    // Buffers cannot be reallocated while one of them is queued.
    EXPECT_EQ(in->AllocateBuffers(4, 64), AUDIO_STILL_QUEUED);
    EXPECT_EQ(in->WriteBuffer(0, 10), AUDIO_WRONG_DIRECTION);
    EXPECT_EQ(in->Pause(), AUDIO_WRONG_DIRECTION);
    EXPECT_EQ(out->AddBuffer(0), AUDIO_WRONG_DIRECTION);
    EXPECT_EQ(out->Start(), AUDIO_WRONG_DIRECTION);
    out->AllocateBuffers(2, 100);
    // The bytes written must be between 1 and the buffer's size, here 100.
    EXPECT_EQ(out->WriteBuffer(0, 0), AUDIO_INVALID_PARAM);
    EXPECT_EQ(out->WriteBuffer(0, 101), AUDIO_INVALID_PARAM);
    in->Reset();
    AudioSim::RunUntilQuiet();
    // Reset returns the one buffer that was queued, buffer 5.
    EXPECT_EQ(r.got.size(), 1u);
}

TEST_F(AudioSimTest, FaultPlanFailsCallsAndLosesTheDeviceOnce)
{
    Recorder r;
    std::unique_ptr<AudioDevice> d;
    // A planned open status is returned from the open itself, and no device is handed out.
    AudioSim::Faults().openStatus = AUDIO_BUSY;
    EXPECT_EQ(AudioOpenInput(0, Pcm(48000, 16, 2), &r, d), AUDIO_BUSY);
    AudioSim::Faults().openStatus = AUDIO_OK;
    AudioSim::Faults().startStatus = AUDIO_ERROR;
    // A planned start failure makes the output open fail, and d stays null.
    EXPECT_EQ(AudioOpenOutput(0, Pcm(48000, 16, 2), &r, d), AUDIO_ERROR);  // output starts at open
    EXPECT_EQ(d, nullptr);
    // Assigning a default AudioSimFaults clears the whole plan before the next one is set.
    AudioSim::Faults() = AudioSimFaults{};
    AudioSim::Faults().addStatus = AUDIO_NO_MEMORY;
    AudioSim::Faults().loseAfterFrames = 250;
    // The counters are read after the failed opens, so the differences below count only the device
    // opened next.
    const AudioCallCounters before = AudioSim::Counters();
    ASSERT_EQ(AudioOpenInput(0, Pcm(48000, 16, 2), &r, d), AUDIO_OK);
    d->AllocateBuffers(4, 400);
    // The planned add failure hits only this call; the fault is cleared before the four adds that
    // follow.
    EXPECT_EQ(d->AddBuffer(0), AUDIO_NO_MEMORY);
    AudioSim::Faults().addStatus = AUDIO_OK;
    for (int i = 0; i < 4; ++i)
        d->AddBuffer(i);
    d->Start();
    AudioSim::AdvanceFrames(1000);
    AudioSim::RunUntilQuiet();
    // With 100-frame buffers, two complete before the loss at 250 frames and the other two stay
    // queued.
    EXPECT_EQ(r.got.size(), 2u);  // 200 frames done, then the stream died at 250
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].first, d->Session());
    EXPECT_EQ(r.failures[0].second, AUDIO_DEVICE_LOST);
    // A lost device refuses to start again and reports the loss again.
    EXPECT_EQ(d->Start(), AUDIO_DEVICE_LOST);
    EXPECT_EQ(d->Close(), AUDIO_STILL_QUEUED);
    d->Reset();
    AudioSim::RunUntilQuiet();
    // The reset returns the two buffers still queued, four notices in all.
    EXPECT_EQ(r.got.size(), 4u);
    EXPECT_EQ(d->Close(), AUDIO_OK);
    const AudioCallCounters& after = AudioSim::Counters();
    EXPECT_EQ(after.opens - before.opens, 1);
    // Five adds: the one that failed and the four that succeeded; two starts, counting the refused
    // one; two closes, the refused and the final one.
    EXPECT_EQ(after.adds - before.adds, 5);
    EXPECT_EQ(after.starts - before.starts, 2);
    EXPECT_EQ(after.resets - before.resets, 1);
    EXPECT_EQ(after.closes - before.closes, 2);
}

TEST_F(AudioSimTest, RealTimeClockRunsTheDevicesFromTheEventLoop)
{
    AudioSim::SetSource(0, AudioSimSource::MakeNoise(7, 0.3));
    Recorder r;
    r.requeue = true;
    // 960 bytes at 4 bytes per frame are 240 frames, 5 ms at 48000 Hz.
    auto d = OpenIn(Pcm(48000, 16, 2), &r, 4, 960);  // 5 ms each
    for (int i = 0; i < 4; ++i)
        d->AddBuffer(i);
    d->Start();
    // Polling every 5 ms until six buffers have arrived, more than one turn of the four.
    RunInRealTimeUntil(r, 6, 5);
    ASSERT_GE(r.got.size(), 6u);
    for (std::size_t k = 0; k < r.got.size(); ++k)
        EXPECT_EQ(r.got[k].n.buffer, int(k % 4));
    d->Reset();
}

// The real-time clock wakes the interface thread when a buffer is due, not on a short poll:
// 50 ms buffers for a third of a second take about one wake-up each, where a 5 ms poll took ten.
// The buffer reaches its listener on the wake-up that completed it, not on one more turn of the
// event loop (the loop does not wait in between).
TEST_F(AudioSimTest, RealTimeClockWakesOnlyWhenABufferIsDue)
{
    Recorder r;
    r.requeue = true;
    // The clock's wake-ups counted when the loop last was about to wait, and the deliveries
    // that came after such a wait since the wake-up that completed them.
    int wakeUpsAtWait = -1, laterTurns = 0;
    // Each time the loop is about to wait, the clock's wake-up count is noted; a notice seeing
    // that same count came after a wait with no wake-up in between.
    const QMetaObject::Connection waits = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        [&] { wakeUpsAtWait = AudioSim::ClockWakeUps(); });
    r.hook = [&](AudioDevice&, const AudioNotice&) {
        if (wakeUpsAtWait == AudioSim::ClockWakeUps())
            ++laterTurns;
    };
    // 9600 bytes at 4 bytes per frame are 2400 frames, 50 ms at 48000 Hz.
    auto d = OpenIn(Pcm(48000, 16, 2), &r, 2, 9600);  // 50 ms each
    d->AddBuffer(0);
    d->AddBuffer(1);
    d->Start();
    const int before = AudioSim::ClockWakeUps();
    // A 100 ms poll is slower than the buffers, so only the clock's own wake-ups can deliver each
    // buffer on time.
    RunInRealTimeUntil(r, 6, 100);
    QObject::disconnect(waits);
    ASSERT_GE(r.got.size(), 6u);
    const int wakeUps = AudioSim::ClockWakeUps() - before;
    // Allows up to two wake-ups per buffer delivered plus two, far below one wake-up every few
    // milliseconds.
    EXPECT_LE(wakeUps, 2 * int(r.got.size()) + 2) << r.got.size() << " buffers";
    EXPECT_EQ(laterTurns, 0) << r.got.size() << " buffers";
    for (std::size_t k = 0; k < r.got.size(); ++k)
        EXPECT_EQ(r.got[k].n.buffer, int(k % 2));
    d->Reset();
}

TEST_F(AudioSimTest, ScriptAndWavDataSourcesDeliverTheirBytesUnchanged)
{
    std::vector<BYTE> script = {1, 2, 3, 4, 5, 6};
    AudioSim::SetSource(0, AudioSimSource::MakeScript(script, false));
    Recorder r;
    // 10 bytes of mono 16-bit are 5 frames, so the buffer holds the 6 script bytes and 4 more.
    auto d = OpenIn(Pcm(44100, 16, 1), &r, 1, 10);
    d->AddBuffer(0);
    d->Start();
    AudioSim::AdvanceFrames(5);
    AudioSim::RunUntilQuiet();
    ASSERT_EQ(r.got.size(), 1u);
    // The script is not repeated here: the 4 bytes after it are zeros.
    EXPECT_EQ(r.got[0].data, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
    d->Reset();
    AudioSim::RunUntilQuiet();
    d.reset();

    // A WAV file with an extra chunk before its data (bytes of its own: the card's reader takes
    // other programs' layouts, and this folder's tests do not link the WAV units the tests' WAV
    // writer uses).
    const testsupport::TempDir dir;  // removed with what is in it, also when the test fails
    // The data chunk follows a chunk of another kind, which the reader must step over.
    const std::string path = dir.FilePath("source.wav");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const BYTE head[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E',
                             'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0,
                             'd', 'a', 't', 'a', 4, 0, 0, 0, 9, 8, 7, 6};
        std::fwrite(head, 1, sizeof head, f);
        std::fclose(f);
    }
    AudioSimSource wav;
    // Only the data chunk's bytes are taken, and this source plays them in a loop.
    ASSERT_TRUE(AudioSimSource::MakeWavData(path, wav, true));
    EXPECT_EQ(wav.bytes, (std::vector<BYTE>{9, 8, 7, 6}));
    std::remove(path.c_str());
    AudioSim::SetSource(0, wav);
    Recorder r2;
    auto d2 = OpenIn(Pcm(44100, 16, 1), &r2, 1, 10);
    d2->AddBuffer(0);
    d2->Start();
    AudioSim::AdvanceFrames(5);
    AudioSim::RunUntilQuiet();
    ASSERT_EQ(r2.got.size(), 1u);
    // The 4 data bytes repeat to fill the 10-byte buffer.
    EXPECT_EQ(r2.got[0].data, (std::vector<BYTE>{9, 8, 7, 6, 9, 8, 7, 6, 9, 8}));
    d2->Reset();
}

TEST(AudioErrorText, IsOneSentenceWithTheHostTextAndAtMost127Bytes)
{
    AudioSetHostText("");
    EXPECT_EQ(AudioErrorText(AUDIO_BAD_FORMAT), "The sound device does not support this sound format.");
    // Every status from 0 up to AUDIO_NO_BACKEND has a text, none empty and none over 127 bytes.
    for (int s = 0; s <= AUDIO_NO_BACKEND; ++s) {
        const std::string t = AudioErrorText(AudioStatus(s));
        EXPECT_FALSE(t.empty());
        EXPECT_LE(t.size(), 127u);
    }
    AudioSetHostText("Device or resource busy");
    EXPECT_EQ(AudioErrorText(AUDIO_BUSY), "The sound device is already in use. (Device or resource busy)");
    EXPECT_EQ(AudioErrorText(AUDIO_BAD_DEVICE), "There is no sound device with this number.");
    // A long host text in Japanese is cut on a character boundary.
    std::string host;
    // Each 音 is three bytes in UTF-8, so the host text is 180 bytes and must be shortened.
    for (int i = 0; i < 60; ++i)
        host += "音";
    AudioSetHostText(host);
    const std::string t = AudioErrorText(AUDIO_ERROR);
    EXPECT_LE(t.size(), 127u);
    // The prefix is 37 bytes, which leaves at most 90, 30 whole characters; over 120 shows the
    // text was cut near the limit, not dropped.
    EXPECT_GT(t.size(), 120u);
    const std::string prefix = "The sound device reported an error. (";
    ASSERT_EQ(t.compare(0, prefix.size(), prefix), 0);
    // A character cut in half would leave 1 or 2 stray bytes, which this remainder would show.
    EXPECT_EQ((t.size() - prefix.size()) % 3, 0u);  // whole three-byte characters only
    AudioSetHostText("");
}

TEST_F(AudioSimTest, MessageRaisedInABufferHandlerIsShownAfterTheHandlerReturns)
{
    ScriptedMessageBoxes boxes;
    // The scripted boxes replace the real ones until the seam leaves scope, and they log every box
    // shown.
    ScopedSeam boxesSeam(SetMessageBoxes, &boxes);
    Recorder r;
    int shownDuringHandler = -1;
    // On the first notice only, the box is raised and the log length noted while the handler still
    // runs; -1 marks that it has not run yet.
    r.hook = [&](AudioDevice&, const AudioNotice&) {
        if (shownDuringHandler < 0) {
            EXPECT_EQ(AfxMessageBox("disk full", MB_OK | MB_ICONEXCLAMATION), IDOK);
            shownDuringHandler = int(boxes.Log().size());
        }
    };
    auto d = OpenIn(Pcm(44100, 16, 2), &r, 2, 512);
    ASSERT_EQ(d->AddBuffer(0), AUDIO_OK);
    ASSERT_EQ(d->Start(), AUDIO_OK);
    AudioSim::AdvanceFrames(128);
    AudioSim::RunUntilQuiet();
    // The deferred box is shown on this turn of the event loop, after the handler returned.
    QCoreApplication::processEvents();
    // Nothing was logged while the handler ran, although AfxMessageBox already returned IDOK.
    EXPECT_EQ(shownDuringHandler, 0);
    ASSERT_EQ(boxes.Log().size(), 1u);
    EXPECT_EQ(boxes.Log()[0].text, "disk full");
    EXPECT_TRUE(boxes.Log()[0].deferred);
    EXPECT_EQ(d->Stop(), AUDIO_OK);
    EXPECT_EQ(d->Reset(), AUDIO_OK);
    AudioSim::RunUntilQuiet();
}

namespace {

struct ParseCase {
    const char* text;
    bool ok;
    AudioSimSource::Kind kind;
    double f1, dB1, f2, dB2;  // tones only
};

}  // namespace

TEST(AudioSimInput, TheInputChoiceIsReadOrRefusedWithItsReason)
{
    // Spaces around the fields are taken; refused are a missing or an extra field, a unit suffix,
    // an empty field, a level of +3 (0 is taken), a zero or nan frequency, a wrongly spelled kind,
    // a missing file and an empty text.
    const ParseCase cases[] = {
        {"tone:1000,-6,440,-12", true, AudioSimSource::Tone, 1000, -6, 440, -12},
        {" tone:50.5, -20.25 ,12000,0 ", true, AudioSimSource::Tone, 50.5, -20.25, 12000, 0},
        {"noise", true, AudioSimSource::Noise, 0, 0, 0, 0},
        {"sweep", true, AudioSimSource::Sweep, 0, 0, 0, 0},
        {"silence", true, AudioSimSource::Silence, 0, 0, 0, 0},
        {"tone", false, {}, 0, 0, 0, 0},
        {"tone:1000,-6,440", false, {}, 0, 0, 0, 0},
        {"tone:1000,-6,440,-12,5", false, {}, 0, 0, 0, 0},
        {"tone:1k,-6,440,-12", false, {}, 0, 0, 0, 0},
        {"tone:1000,-6,,-12", false, {}, 0, 0, 0, 0},
        {"tone:1000,+3,440,-12", false, {}, 0, 0, 0, 0},
        {"tone:0,-6,440,-12", false, {}, 0, 0, 0, 0},
        {"tone:nan,-6,440,-12", false, {}, 0, 0, 0, 0},
        {"Noise!", false, {}, 0, 0, 0, 0},
        {"/no/such/file.wav", false, {}, 0, 0, 0, 0},
        {"", false, {}, 0, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        AudioSimSource s;
        std::string error;
        ASSERT_EQ(AudioSim::Parse(c.text, s, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(s.kind, c.kind);
        if (c.kind == AudioSimSource::Tone) {
            EXPECT_DOUBLE_EQ(s.freq[0], c.f1);
            EXPECT_DOUBLE_EQ(s.freq[1], c.f2);
            // Parse stores a linear amplitude, so the level is checked in decibels: -6 dB is an
            // amplitude of about 0.501.
            EXPECT_NEAR(20 * std::log10(s.amp[0]), c.dB1, 1e-9);
            EXPECT_NEAR(20 * std::log10(s.amp[1]), c.dB2, 1e-9);
        }
    }
    // The program's default is 1000 Hz at -6 dB and 440 Hz at -12 dB.
    const AudioSimSource d = AudioSim::ProgramDefault();
    EXPECT_EQ(d.kind, AudioSimSource::Tone);
    EXPECT_EQ(d.freq[0], 1000.0);
    EXPECT_EQ(d.freq[1], 440.0);
    EXPECT_NEAR(20 * std::log10(d.amp[0]), -6.0, 1e-9);
    EXPECT_NEAR(20 * std::log10(d.amp[1]), -12.0, 1e-9);
}

TEST_F(AudioSimTest, AWavFileSourcePlaysAtItsOwnSpeedInTheDeviceFormatAndLoops)
{
    // 11025 Hz mono, 16 bit: the ramp 0, 1000, ..., 4000, behind a plain 44-byte header (another
    // program's layout; the tests' WAV writer makes only the program's own).
    const testsupport::TempDir dir;  // removed with what is in it, also when the test fails
    const std::string path = dir.FilePath("samples.wav");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const BYTE head[] = {'R', 'I', 'F', 'F', 46, 0, 0, 0, 'W', 'A', 'V', 'E',
                             'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x22, 0x56, 0, 0, 2, 0, 16, 0,
                             'd', 'a', 't', 'a', 10, 0, 0, 0};
        std::fwrite(head, 1, sizeof head, f);
        for (int i = 0; i < 5; ++i) {
            const int v = i * 1000;
            const BYTE b[2] = {BYTE(v & 0xFF), BYTE(v >> 8)};
            std::fwrite(b, 1, 2, f);
        }
        std::fclose(f);
    }
    AudioSimSource s;
    std::string error;
    ASSERT_TRUE(AudioSim::Parse(path, s, error)) << error;
    // A readable WAV path makes a Samples source, read from the file's own samples.
    ASSERT_EQ(s.kind, AudioSimSource::Samples);
    AudioSim::SetSource(0, s);
    // The source keeps what it read, so the file can be removed before it plays.
    std::remove(path.c_str());

    // Recorded at 22050 Hz in stereo: every file frame twice, on both channels, then again.
    Recorder r;
    // 24 stereo frames of 4 bytes each: twice the file's 5 frames over and a little more.
    auto d = OpenIn(Pcm(22050, 16, 2), &r, 1, 24 * 4);
    d->AddBuffer(0);
    d->Start();
    AudioSim::AdvanceFrames(24);
    AudioSim::RunUntilQuiet();
    ASSERT_EQ(r.got.size(), 1u);
    for (std::size_t i = 0; i < 24; ++i) {
        // Frame i holds file frame i / 2, and after 10 frames the ramp starts over: frame 11 gives
        // (5 % 5) x 1000 = 0.
        const int want = int((i / 2) % 5) * 1000;
        EXPECT_NEAR(S16(r.got[0].data, i, 0, 2), want, 1) << i;
        EXPECT_NEAR(S16(r.got[0].data, i, 1, 2), want, 1) << i;
    }
    d->Reset();

    // 8-bit samples are unsigned, 0x80 the silence: 0x00, 0x80 and 0xFF are the full scale down,
    // nothing and the largest step up, on a 16-bit device at the file's own rate.
    const std::string bytes8 = dir.FilePath("bytes8.wav");
    {
        std::FILE* f = std::fopen(bytes8.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const BYTE file[] = {'R', 'I', 'F', 'F', 39, 0, 0, 0, 'W', 'A', 'V', 'E',
                             'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0,
                             'd', 'a', 't', 'a', 3, 0, 0, 0, 0x00, 0x80, 0xFF};
        std::fwrite(file, 1, sizeof file, f);
        std::fclose(f);
    }
    ASSERT_TRUE(AudioSim::Parse(bytes8, s, error)) << error;
    std::remove(bytes8.c_str());
    AudioSim::SetSource(0, s);
    Recorder r8;
    // The device runs at the file's own rate, so each file frame appears once and the three repeat
    // after frame 2.
    auto d8 = OpenIn(Pcm(11025, 16, 1), &r8, 1, 6 * 2);
    d8->AddBuffer(0);
    d8->Start();
    AudioSim::AdvanceFrames(6);
    AudioSim::RunUntilQuiet();
    ASSERT_EQ(r8.got.size(), 1u);
    const int want8[] = {-32767, 0, 32511};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(S16(r8.got[0].data, i, 0, 1), want8[i % 3]) << i;
    d8->Reset();

    // A file that is no WAV file is refused with its name.
    const std::string bad = dir.FilePath("bad.wav");
    {
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a wave file at all", f);
        std::fclose(f);
    }
    EXPECT_FALSE(AudioSim::Parse(bad, s, error));
    // The error text names the refused file, so a user sees which path was wrong.
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    std::remove(bad.c_str());
}

// A path that names no regular file, a file over the bound, or a file that cannot be read: start-up
// goes on with the default tone after one line on the standard error (a folder used to throw, a
// FIFO to block, /dev/zero to grow without end, a large file to be read whole), also when the
// name holds a line break.
TEST_F(AudioSimTest, AnInputFileThatIsNoBoundedRegularFileIsRefusedWithOneLine)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string fifo = dir.FilePath("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A WAV header over 256 MB and a byte of zeros (sparse): a WAV file but for its size.
    const std::string large = dir.FilePath("large.wav");
    // The small file is an ordinary readable file, used with a planned read failure.
    const std::string small = dir.FilePath("small.wav");
    for (const auto& [path, length] : {std::pair{large, (off_t(256) << 20) + 1}, std::pair{small, off_t(4096)}}) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const BYTE head[] = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 'W', 'A', 'V', 'E',
                             'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0,
                             'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0x7F};
        std::fwrite(head, 1, sizeof head, f);
        std::fclose(f);
        // Truncating extends the file without writing its bytes, so the large one takes little
        // disk space.
        ASSERT_EQ(::truncate(path.c_str(), length), 0);
    }
    struct Case {
        const char* name;
        std::string path;
        int64 readLimit;  // the reads that succeed before they fail with EIO (-1: no fault)
        const char* reason;
    };
    const Case cases[] = {
        {"folder", dir.Path(), -1, "Is a directory"},
        {"fifo", fifo, -1, "not a regular file"},
        {"device", "/dev/zero", -1, "not a regular file"},
        {"over 256 MB", large, -1, "larger than 256 MB"},
        {"read error", small, 100, "cannot read"},
        {"line break in the name", dir.FilePath("two\nlines.wav"), -1, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScriptedFileIO io;
        platform::FileFaultPlan plan;
        // Only the read error case plans a failure; -1 leaves every read to succeed.
        plan.readLimit = c.readLimit;
        io.SetPlan(plan);
        // Each case reads through the scripted file layer, which is in place only until the seam
        // leaves scope.
        platform::ScopedSeam seam(platform::SetFileIO, &io);
        ::setenv("MARVOLET_SIM_INPUT", c.path.c_str(), 1);
        ::testing::internal::CaptureStderr();
        // The input is taken from MARVOLET_SIM_INPUT, set and cleared around each call so no case
        // sees another's path.
        const AudioSimSource s = AudioSim::StartForProgram();
        const std::string err = ::testing::internal::GetCapturedStderr();
        ::unsetenv("MARVOLET_SIM_INPUT");
        // Exactly one line: the refusal is reported once and nothing else is written.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("MARVOLET_SIM_INPUT: ", 0), 0u) << err;
        std::string shown = c.path;  // as the line shows it
        // A line break in the path is shown as '?', which keeps the message on one line.
        std::replace(shown.begin(), shown.end(), '\n', '?');
        EXPECT_NE(err.find(shown), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // Every refused input falls back to the default tone.
        EXPECT_EQ(s.kind, AudioSimSource::Tone);
        EXPECT_EQ(s.freq[0], 1000.0);
    }
    // The same small file without the fault is a source.
    AudioSimSource s;
    std::string error;
    // Without the planned fault the same file is read, so the read error case failed only from the
    // fault.
    EXPECT_TRUE(AudioSimSource::MakeWavSamples(small, s, error)) << error;
}

TEST_F(AudioSimTest, TheProgramsCardKeepsRealTimeAndRefusesAMalformedInputWithOneLine)
{
    ::setenv("MARVOLET_SIM_INPUT", "tone:1000", 1);
    ::testing::internal::CaptureStderr();
    // tone:1000 gives only one of the four tone fields and is refused.
    const AudioSimSource s = AudioSim::StartForProgram();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("MARVOLET_SIM_INPUT");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("MARVOLET_SIM_INPUT"), std::string::npos) << err;
    // The line also shows the accepted forms, kSimInputForms, next to the variable's name.
    EXPECT_NE(err.find(kSimInputForms), std::string::npos) << err;
    EXPECT_EQ(s.freq[0], 1000.0);
    EXPECT_EQ(s.freq[1], 440.0);

    // Nothing moves the clock by hand: the recording fills by itself, with the default tone.
    Recorder r;
    // 4410 stereo frames of 4 bytes each: 100 ms at 44100 Hz per buffer.
    auto d = OpenIn(Pcm(44100, 16, 2), &r, 2, 4410 * 4);
    d->AddBuffer(0);
    d->AddBuffer(1);
    // No AdvanceFrames follows: StartForProgram left the card running in real time, so the buffers
    // fill from the event loop alone.
    d->Start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (r.got.size() >= 2)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // guard only
    loop.exec();
    ASSERT_GE(r.got.size(), 2u);
    int peak[2] = {0, 0};
    // 100 ms hold 100 periods of 1000 Hz and 44 of 440 Hz, enough for each channel to reach its
    // peak.
    for (std::size_t i = 0; i < 4410; ++i)
        for (int c = 0; c < 2; ++c)
            peak[c] = std::max(peak[c], std::abs(S16(r.got[0].data, i, c, 2)));
    // -6 dB of 32767 is about 16423 and -12 dB about 8231; the tolerance of 40 allows for samples
    // that fall just short of the crest.
    EXPECT_NEAR(peak[0], 32767 * std::pow(10.0, -6.0 / 20), 40);
    EXPECT_NEAR(peak[1], 32767 * std::pow(10.0, -12.0 / 20), 40);
    d->Reset();
}
