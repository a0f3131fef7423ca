// The idle pump and the drawing entries in a real view: rings, positions and files set by the
// test; which turns make a picture; the Draw rules per device state; repaints, resizes and
// waits for the drawing thread; the program on the demo recording.
#include "app/MainFrm.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "audio/core/RawFile.h"
#include "audio/core/WaveFile.h"
#include "platform/Clock.h"
#include "platform/DC.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ScreenSurface.h"
#include "platform/core/ScopedSeam.h"
#include "tests/support/WaveWriter.h"

#include <QApplication>
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class PumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::SetProfileFile(m_dir.filePath("Marvolet.ini").toStdString());
        platform::SetMessageBoxes(&m_boxes);
        m_view = std::make_unique<CQuorvelView>();
        m_view->resize(800, 500);
        QApplication::processEvents();
        ASSERT_TRUE(Obj().IsStarted());
    }
    void TearDown() override
    {
        Obj().m_frames.WaitDrawThread();
        m_view.reset();
        platform::SetProfileFile("");
        platform::SetMessageBoxes(nullptr);
    }
    CQuorvelObj& Obj() { return m_view->m_obj; }
    CFrameSet& Frames() { return m_view->m_obj.m_frames; }
    QImage Image()
    {
        platform::DrawLocker lock(m_view->Surface()->DrawLock());
        return m_view->Surface()->Image().copy();
    }
    // A 16-bit WAV file whose header says dataFrames; only writtenFrames are in it.
    std::string WriteWave(const char* name, int channels, int dataFrames, int writtenFrames,
                          int16_t (*sample)(int frame, int ch))
    {
        const std::string path = m_dir.filePath(name).toStdString();
        const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, channels);
        EXPECT_TRUE(testsupport::WriteWaveFile(path, wfx, testsupport::Pcm16(writtenFrames, channels, sample),
                                               {.headerDataBytes = int64(dataFrames) * wfx.nBlockAlign}));
        return path;
    }
    // The file as the open command leaves it, with the played file's second handle open.
    void Load(const std::string& path)
    {
        ASSERT_TRUE(Obj().OpenWave(path));
        ASSERT_TRUE(Obj().m_wave.m_fileView.Open(path, CRawFile::modeRead));
    }
    // Writes floats into a ring at its write position, as the capture handler does.
    void Append(int ch, const std::vector<float>& v)
    {
        CWaveWnd& w = Obj().m_wave;
        w.m_rings[ch].Seek(w.m_nRingWritePos[ch], 0);
        w.m_rings[ch].Write(v.data(), int(v.size() * sizeof(float)));
        w.m_nRingWritePos[ch] += int(v.size() * sizeof(float));
    }
    void SetBlockFrames(int frames) { Obj().m_wave.m_nBuf[6] = frames; }

    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    std::unique_ptr<CQuorvelView> m_view;
};

std::vector<float> Ramp(float from, int n)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = from + float(i);
    return v;
}

// The block less its mean, as the pump leaves it.
std::vector<float> LessMean(std::vector<float> v)
{
    double sum = 0.0;
    for (float x : v)
        sum += x;
    const float mean = float(sum / double(v.size()));
    for (float& x : v)
        x -= mean;
    return v;
}

void ExpectBlock(const float* block, const std::vector<float>& expected)
{
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(block[i], expected[i], 1e-3) << "sample " << i;
}

}  // namespace

TEST_F(PumpTest, WithoutADeviceThePumpComputesNothing)
{
    const int before = Obj().m_nAnalyses;
    EXPECT_EQ(Obj().OnIdle(), 1);
    EXPECT_EQ(Obj().m_nAnalyses, before);
}

TEST_F(PumpTest, CaptureTakesTheNewestBlockOfTheRings)
{
    CWaveWnd& w = Obj().m_wave;
    SetBlockFrames(1024);
    ASSERT_TRUE(w.m_rings[0].Open());
    ASSERT_TRUE(w.m_rings[1].Open());
    w.m_bMonitoring = 1;
    Frames().UpdateAnalysisFlags();

    // Less than a block in a ring that has not wrapped: no block yet (a front of zeros would be
    // analysed as a step into the signal), nothing analysed or drawn.
    Append(0, Ramp(1.0f, 100));
    Append(1, Ramp(500.0f, 100));
    w.m_llCaptured = 400;
    const int passes = Frames().m_nPasses;
    const int first = Obj().m_nAnalyses;
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    EXPECT_EQ(Obj().m_nAnalyses, first);
    EXPECT_EQ(Frames().m_nPasses, passes);

    // A whole block: all of it, the newest samples last.
    Append(0, Ramp(101.0f, 924));
    Append(1, Ramp(600.0f, 924));
    w.m_llCaptured = 4096;
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    ExpectBlock(Frames().m_pBlock[0], LessMean(Ramp(1.0f, 1024)));
    EXPECT_EQ(Frames().m_llAnalysisPos, 4096);
    EXPECT_EQ(Obj().m_nAnalyses, first + 1);
    EXPECT_EQ(Frames().m_nPasses, passes + 1);

    // Two turns without a new buffer make one picture.
    const int analyses = Obj().m_nAnalyses;
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    EXPECT_EQ(Obj().m_nAnalyses, analyses);
    EXPECT_EQ(Frames().m_nPasses, passes + 1);

    // More than a block: the last block written.
    Append(0, Ramp(101.0f, 2000));
    Append(1, Ramp(600.0f, 2000));
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    ExpectBlock(Frames().m_pBlock[0], LessMean(Ramp(2100.0f - 1023.0f, 1024)));

    // After a wrap: the end of the previous lap, then the start of the new one.
    const int lapEnd = w.m_nRingWritePos[0];
    for (int ch = 0; ch < 2; ++ch) {
        w.m_nRingWritePos[ch] = 0;
        w.m_bRingWrapped[ch] = 1;
    }
    Append(0, Ramp(5000.0f, 50));
    Append(1, Ramp(5000.0f, 50));
    ASSERT_EQ(w.m_rings[0].GetSize(), lapEnd);
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    std::vector<float> wrapped = Ramp(2100.0f - 973.0f, 974);
    for (float v : Ramp(5000.0f, 50))
        wrapped.push_back(v);
    ExpectBlock(Frames().m_pBlock[0], LessMean(wrapped));

    // Two captures from empty rings, the handed-out blocks forgotten before each (as a new
    // capture starts): the first block of each is handed out on its first turn, in both
    // channels, although it begins where the block of the capture before began.
    for (int capture = 0; capture < 2; ++capture) {
        SCOPED_TRACE(capture);
        for (int ch = 0; ch < 2; ++ch) {
            w.m_nRingWritePos[ch] = 0;
            w.m_bRingWrapped[ch] = 0;
        }
        w.ForgetHandedBlocks();
        Append(0, Ramp(float(7000 + capture), 1024));
        Append(1, Ramp(float(9000 + 3 * capture), 1024));
        const int before = Obj().m_nAnalyses;
        EXPECT_EQ(Obj().OnIdle(), 1);
        Frames().WaitDrawThread();
        EXPECT_EQ(Obj().m_nAnalyses, before + 1);
        ExpectBlock(Frames().m_pBlock[0], LessMean(Ramp(float(7000 + capture), 1024)));
        ExpectBlock(Frames().m_pBlock[1], LessMean(Ramp(float(9000 + 3 * capture), 1024)));
    }
    w.m_bMonitoring = 0;
}

namespace {

int16_t Counter(int frame, int ch) { return int16_t(ch == 0 ? frame % 3000 : (frame * 7) % 1000); }

}  // namespace

TEST_F(PumpTest, PlaybackReadsTheBlockNowHeardAndSilencePastTheData)
{
    const int frames = 1024;
    Load(WriteWave("play.wav", 2, 20000, 20000, Counter));
    CWaveWnd& w = Obj().m_wave;
    SetBlockFrames(frames);
    w.m_nBuf[3] = 8;     // output buffers queued
    w.m_nBuf[4] = 4096;  // bytes each
    w.m_bPlaying = 1;
    Frames().UpdateAnalysisFlags();

    // At the start more buffers are queued than played: the heard position is the data start.
    w.m_llPosition = 3 * 4096;
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    EXPECT_EQ(Frames().m_llAnalysisPos, 0);
    std::vector<float> expected(frames);
    for (int i = 0; i < frames; ++i)
        expected[size_t(i)] = float(i % 3000) * 100.0f / 32768.0f;
    ExpectBlock(Frames().m_pBlock[0], LessMean(expected));

    // Later: the position less the sound still queued.
    w.m_llPosition = 8 * 4096 + 4000;
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    EXPECT_EQ(Frames().m_llAnalysisPos, 4000);
    for (int i = 0; i < frames; ++i)
        expected[size_t(i)] = float((i + 1000) % 3000) * 100.0f / 32768.0f;
    ExpectBlock(Frames().m_pBlock[0], LessMean(expected));
    w.m_bPlaying = 0;
}

// At the data's end the device still holds the file's last buffers and then the silence queued
// after them; only the buffers of data are still to be heard.
TEST_F(PumpTest, SilenceQueuedAfterTheDataIsNotCountedAsSoundStillToBeHeard)
{
    const int frames = 1024;
    Load(WriteWave("end.wav", 2, 20000, 20000, Counter));
    CWaveWnd& w = Obj().m_wave;
    SetBlockFrames(frames);
    w.m_nBuf[3] = 8;     // output buffers queued
    w.m_nBuf[4] = 4096;  // bytes each
    w.m_bPlaying = 1;
    w.m_llPosition = 20000 * 4;  // everything has been read into the queue
    Frames().UpdateAnalysisFlags();
    for (int silent : {0, 3, 5}) {
        SCOPED_TRACE(silent);
        w.m_nSilentBuffers = silent;
        EXPECT_EQ(Obj().OnIdle(), 1);
        Frames().WaitDrawThread();
        const int64 heard = 20000 * 4 - int64(8 - silent) * 4096;
        EXPECT_EQ(Frames().m_llAnalysisPos, heard);
        std::vector<float> expected(frames);
        for (int i = 0; i < frames; ++i)
            expected[size_t(i)] = float((heard / 4 + i) % 3000) * 100.0f / 32768.0f;
        ExpectBlock(Frames().m_pBlock[0], LessMean(expected));
    }
    w.m_nSilentBuffers = 0;
    w.m_bPlaying = 0;
}

TEST_F(PumpTest, PlaybackEndsInSilenceAndAShrunkFileGivesSilence)
{
    const int frames = 1024;
    // 20,000 frames when opened; the file then shrinks to 10,000 while it is open.
    const std::string path = WriteWave("short.wav", 2, 20000, 20000, Counter);
    Load(path);
    {
        CRawFile f;
        ASSERT_TRUE(f.Open(path, CRawFile::modeWrite));
        ASSERT_TRUE(f.SetLength(kWaveHeaderBytes + 10000 * 4));
    }
    CWaveWnd& w = Obj().m_wave;
    SetBlockFrames(frames);
    w.m_nBuf[3] = 0;
    w.m_nBuf[4] = 4096;
    w.m_bPlaying = 1;
    Frames().UpdateAnalysisFlags();

    // The last 24 frames before the end of what is there, then the rest.
    w.m_llPosition = int64(10000 - 24) * 4;
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    std::vector<float> expected(frames, 0.0f);
    for (int i = 0; i < 24; ++i)
        expected[size_t(i)] = float((9976 + i) % 3000) * 100.0f / 32768.0f;
    ExpectBlock(Frames().m_pBlock[0], LessMean(expected));

    // Wholly in the missing part: silence, not the previous block.
    w.m_llPosition = int64(15000) * 4;
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    ExpectBlock(Frames().m_pBlock[0], std::vector<float>(frames, 0.0f));
    ExpectBlock(Frames().m_pBlock[1], std::vector<float>(frames, 0.0f));

    // Past the data's end: silence as well.
    w.m_llPosition = int64(19990) * 4;
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    ExpectBlock(Frames().m_pBlock[0], std::vector<float>(frames, 0.0f));
    w.m_bPlaying = 0;

    // An 8-bit file, whose silence is the byte 0x80: its last 24 frames, then silence.
    const std::string path8 = m_dir.filePath("short8.wav").toStdString();
    std::vector<BYTE> bytes(size_t(2000) * 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = BYTE(128 + int(i / 2 % 50) * (i % 2 ? -1 : 1));
    ASSERT_TRUE(testsupport::WriteWaveFile(path8, MakePcmFormat(44100, 8, 2), bytes));
    Load(path8);
    SetBlockFrames(frames);
    w.m_nBuf[3] = 0;
    w.m_bPlaying = 1;
    w.m_llPosition = int64(2000 - 24) * 2;
    EXPECT_EQ(Obj().OnIdle(), 1);
    Frames().WaitDrawThread();
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        std::fill(expected.begin(), expected.end(), 0.0f);
        for (int i = 0; i < 24; ++i)
            expected[size_t(i)] = float((1976 + i) % 50 * (ch ? -1 : 1)) * 100.0f / 128.0f;
        ExpectBlock(Frames().m_pBlock[ch], LessMean(expected));
    }
    w.m_bPlaying = 0;
}

TEST_F(PumpTest, ATurnRunsJustTheAnalysesTheLayoutAsksFor)
{
    SetBlockFrames(1024);
    CWaveWnd& w = Obj().m_wave;
    w.m_nBuf[4] = 4096;
    w.m_bPlaying = 1;
    struct Case {
        int channels, frameMode, k0, k1;
        bool spectrum1, spectrum2, wavelet;
    };
    const Case cases[] = {
        {2, 2, 0, 1, true, true, false},   // waveform over spectrum, both channels
        {2, 3, 0, 1, false, false, true},  // wavelet layout: levels, no spectrum
        {1, 2, 0, 1, true, false, false},  // mono: channel 1 only
        {2, 2, 0, 2, false, false, false}, // transfer function: no spectrum of its own
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        w.m_bPlaying = 0;  // the open command refuses while a play runs
        Load(WriteWave(("f" + std::to_string(n++) + ".wav").c_str(), c.channels, 20000, 20000, Counter));
        SetBlockFrames(1024);
        w.m_nBuf[3] = 0;  // nothing queued: the block at the position
        w.m_bPlaying = 1;
        w.m_llPosition = 4 * 1000 * n;
        Frames().m_nFrameMode = c.frameMode;
        Frames().m_nFrameKind[0] = c.k0;
        Frames().m_nFrameKind[1] = c.k1;
        Frames().UpdateAnalysisFlags();
        Frames().m_nSpecPoints = 0;
        Frames().m_fSpectrumSum[0] = Frames().m_fSpectrumSum[1] = 0.0f;
        std::fill(Frames().m_pSpectrum[0], Frames().m_pSpectrum[0] + 1024, 0.0f);
        EXPECT_EQ(Obj().OnIdle(), 1);
        Frames().WaitDrawThread();
        EXPECT_EQ(Frames().m_fSpectrumSum[0] != 0.0f, c.spectrum1);
        EXPECT_EQ(Frames().m_fSpectrumSum[1] != 0.0f, c.spectrum2);
        bool levels = false;
        for (int i = 0; i < 1024; ++i)
            levels = levels || Frames().m_pSpectrum[0][i] != 0.0f;
        EXPECT_EQ(levels, c.spectrum1 || c.wavelet);
    }
    w.m_bPlaying = 0;
}

namespace {

// A frame whose drawing waits at a latch, so that a pass can be held open.
class LatchFrame : public CWaveFrame {
public:
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    int64 seenPosition = -1;
    BOOL Draw(CDC*, CDC*) override
    {
        std::unique_lock<std::mutex> l(m);
        seenPosition = ReadAudioWindow(m_pWaveWnd, 0).llPosition;
        entered = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
        return TRUE;
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return entered; });
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> l(m);
            release = true;
        }
        cv.notify_all();
    }
};

}  // namespace

TEST_F(PumpTest, ABusyPassSkipsTheTurnAndOnSizeWaitsForIt)
{
    LatchFrame latch;
    CWaveFrame* saved = Frames().m_pFrames[0][0];
    Frames().m_pFrames[0][0] = &latch;
    Frames().m_nChMode = 0;
    Frames().m_nFrameMode = 0;
    Frames().m_nFrameKind[0] = 0;
    CWaveWnd& w = Obj().m_wave;
    SetBlockFrames(1024);
    ASSERT_TRUE(w.m_rings[0].Open());
    ASSERT_TRUE(w.m_rings[1].Open());
    w.m_bRecording = 1;
    Append(0, Ramp(1.0f, 2000));
    Append(1, Ramp(1.0f, 2000));
    w.m_llPosition = 1234;
    ASSERT_EQ(Obj().OnIdle(), 1);
    latch.WaitEntered();
    // The buffer handlers move the position on; the pass reads the copy taken as it started.
    w.m_llPosition = 9999;

    // While the pass is held: the turn is skipped and computes nothing.
    Append(0, Ramp(1.0f, 10));
    const int analyses = Obj().m_nAnalyses;
    EXPECT_EQ(Obj().OnIdle(), 0);
    EXPECT_EQ(Obj().m_nAnalyses, analyses);

    // A resize waits for the pass.
    std::atomic<bool> sized{false};
    std::thread resizer([&] {
        Obj().OnSize(400, 300);
        sized = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(sized.load());
    latch.Release();
    resizer.join();
    EXPECT_TRUE(sized.load());
    EXPECT_EQ(Obj().m_rcDraw.right, 400);
    Frames().WaitDrawThread();
    EXPECT_EQ(latch.seenPosition, 1234);
    EXPECT_EQ(ReadAudioWindow(&w, 0).llPosition, 9999);
    Frames().m_pFrames[0][0] = saved;
    w.m_bRecording = 0;
}

TEST_F(PumpTest, NoTurnRunsInsideANestedEventLoop)
{
    CWaveWnd& w = Obj().m_wave;
    w.m_bMonitoring = 1;
    Obj().UpdateIdleHook();
    ASSERT_TRUE(platform::IdleEnabled());
    int inner = -1, outer = -1;
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
        // A message box or dialog runs a loop like this one.
        const int before = Obj().m_nIdleTurns;
        QEventLoop modal;
        QTimer::singleShot(60, &modal, &QEventLoop::quit);
        modal.exec();
        inner = Obj().m_nIdleTurns - before;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        const int start = Obj().m_nIdleTurns;
        QTimer::singleShot(20, [&, start] { outer = Obj().m_nIdleTurns - start; });
    });
    loop.exec();
    EXPECT_EQ(inner, 0);
    EXPECT_GT(outer, 0);
    w.m_bMonitoring = 0;
    Obj().UpdateIdleHook();
    EXPECT_FALSE(platform::IdleEnabled());
}

// Buffers that come faster than the screen refreshes: every block is still analysed and goes
// into the peak hold and the average once, as when every block is drawn, while the pictures are
// at most one per refresh; the last analysis is drawn when its picture is due, or before the
// device stops.
TEST_F(PumpTest, BuffersFasterThanTheScreenDrawOncePerRefreshAndTheHoldsTakeEveryBlock)
{
    platform::ManualClock clock(1000000, 1000000);
    platform::ScopedSeam clockSeam(platform::SetClock, &clock);
    m_view->show();
    QApplication::processEvents();
    CWaveWnd& w = Obj().m_wave;
    CFrameSet& f = Frames();
    SetBlockFrames(1024);
    ASSERT_TRUE(w.m_rings[0].Open());
    ASSERT_TRUE(w.m_rings[1].Open());
    f.bHoldFlag = f.bHoldFlag2 = 1;
    f.bHoldAllFlag = f.bHoldAllFlag2 = 1;
    f.UpdateAnalysisFlags();
    const int interval = Obj().LivePassIntervalMs();
    ASSERT_GT(interval, 4);
    struct Run {
        int analyses = 0, passes = 0, averageCount = 0;
        std::vector<float> hold, average;
        QImage picture;
    };
    // Twelve buffers of a tone that changes from buffer to buffer, msApart each, then one turn
    // a whole second later with nothing new; stopWithin ends the device right after the last
    // buffer instead.
    const auto run = [&](int msApart, bool stopWithin) {
        f.WaitDrawThread();
        f.ResetPeakHold();
        f.ResetAverageHold();
        for (int ch = 0; ch < 2; ++ch) {
            w.m_nRingWritePos[ch] = 0;
            w.m_bRingWrapped[ch] = 0;
        }
        w.ForgetHandedBlocks();
        // A block less one buffer already in the rings, so that each buffer below completes a
        // new block.
        for (int ch = 0; ch < 2; ++ch)
            Append(ch, std::vector<float>(1024 - 256, 0.0f));
        w.m_bMonitoring = 1;
        Obj().UpdateIdleHook();
        Run r;
        const int analyses = Obj().m_nAnalyses, passes = f.m_nPasses;
        for (int b = 0; b < 12; ++b) {
            for (int ch = 0; ch < 2; ++ch) {
                std::vector<float> v(256);
                for (int i = 0; i < 256; ++i)
                    v[size_t(i)] = float((10 + 7 * b) * std::sin(0.05 * (b + 1 + ch) * (256 * b + i)));
                Append(ch, v);
            }
            clock.Advance(msApart);
            EXPECT_EQ(Obj().OnIdle(), 1);
            f.WaitDrawThread();
        }
        if (stopWithin) {
            Obj().Stop();
        } else {
            clock.Advance(1000);
            EXPECT_EQ(Obj().OnIdle(), 1);
            f.WaitDrawThread();
            w.m_bMonitoring = 0;
            Obj().UpdateIdleHook();
        }
        r.analyses = Obj().m_nAnalyses - analyses;
        r.passes = f.m_nPasses - passes;
        r.averageCount = f.m_nAverageCount;
        for (int ch = 0; ch < 2; ++ch) {
            r.hold.insert(r.hold.end(), f.m_pPeakHold[ch], f.m_pPeakHold[ch] + f.m_nSpecPoints);
            r.average.insert(r.average.end(), f.m_pAverage[ch], f.m_pAverage[ch] + f.m_nSpecPoints);
        }
        r.picture = Image();
        return r;
    };
    const Run spaced = run(interval + 20, false);
    EXPECT_EQ(spaced.analyses, 12);
    EXPECT_EQ(spaced.passes, 12);  // each block drawn at once
    EXPECT_EQ(spaced.averageCount, 12);
    struct Case {
        const char* name;
        int msApart;
        bool stopWithin;
    };
    const Case cases[] = {
        {"four buffers a refresh", std::max(1, interval / 4), false},
        {"two buffers a refresh", std::max(1, interval / 2), false},
        {"stopped with a picture owed", std::max(1, interval / 4), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Run crowded = run(c.msApart, c.stopWithin);
        EXPECT_EQ(crowded.analyses, 12);
        EXPECT_EQ(crowded.averageCount, 12);
        EXPECT_EQ(crowded.hold, spaced.hold);
        EXPECT_EQ(crowded.average, spaced.average);
        // One picture per refresh at most, the owed last one included.
        const int span = 12 * c.msApart;
        EXPECT_LE(crowded.passes, span / interval + 2);
        EXPECT_GE(crowded.passes, 2);
        EXPECT_LT(crowded.passes, 12);
        // The last picture shows the last block with the holds of all twelve.
        EXPECT_TRUE(crowded.picture == spaced.picture);
    }
}

// A 3-D pane adds a slice for every analysis: buffers faster than the screen refreshes each get
// their slice (drawn in turn by the next pass), so that the waterfall skips none of them.
TEST_F(PumpTest, A3DPaneDrawsASliceOfEveryBufferThatComesFasterThanTheScreen)
{
    platform::ManualClock clock(1000000, 1000000);
    platform::ScopedSeam clockSeam(platform::SetClock, &clock);
    m_view->show();
    QApplication::processEvents();
    CWaveWnd& w = Obj().m_wave;
    CFrameSet& f = Frames();
    SetBlockFrames(1024);
    ASSERT_TRUE(w.m_rings[0].Open());
    ASSERT_TRUE(w.m_rings[1].Open());
    Obj().SelectFirstFrame();
    f.n3DDirection = 0;  // the 3-D picture counts its slices from the left
    Obj().Show3D();
    ASSERT_EQ(f.m_nFrameKind[0], FRAME_FFT3D);
    const int interval = Obj().LivePassIntervalMs();
    ASSERT_GT(interval, 4);
    w.m_bMonitoring = 1;
    f.SetRunMode(1);  // as monitoring starts
    f.SetupFrames(1);
    Obj().UpdateIdleHook();
    const auto buffer = [&](int b) {
        for (int ch = 0; ch < 2; ++ch)
            Append(ch, std::vector<float>(256, float(20 * std::sin(0.3 * b + ch))));
    };
    for (int ch = 0; ch < 2; ++ch)
        Append(ch, std::vector<float>(1024 - 256, 0.0f));
    // The first pass lays the pane out.
    buffer(0);
    clock.Advance(1000);
    EXPECT_EQ(Obj().OnIdle(), 1);
    f.WaitDrawThread();
    const int passes = f.m_nPasses, analyses = Obj().m_nAnalyses;
    const auto slices = [&] { return f.m_pFrames[0][FRAME_FFT3D]->m_nSliceNo; };
    const int slicesBefore = slices();
    for (int b = 1; b <= 5; ++b) {
        buffer(b);
        clock.Advance(std::max(1, interval / 4));
        EXPECT_EQ(Obj().OnIdle(), 1);
        f.WaitDrawThread();
    }
    EXPECT_EQ(Obj().m_nAnalyses - analyses, 5);
    // The analyses taken between passes wait for the next pass, which draws their slices in turn.
    clock.Advance(interval);
    Obj().OnIdle();
    f.WaitDrawThread();
    EXPECT_GT(f.m_nPasses, passes);
    EXPECT_EQ(slices() - slicesBefore, 5);
    w.m_bMonitoring = 0;
    Obj().UpdateIdleHook();
}

TEST_F(PumpTest, AnOwedPassIsDrawnWhenDueByTheEventLoopAloneWithOneKeptTimer)
{
    platform::ManualClock clock(1000000, 1000000);
    platform::ScopedSeam clockSeam(platform::SetClock, &clock);
    m_view->show();
    QApplication::processEvents();
    CWaveWnd& w = Obj().m_wave;
    CFrameSet& f = Frames();
    SetBlockFrames(256);
    ASSERT_TRUE(w.m_rings[0].Open());
    ASSERT_TRUE(w.m_rings[1].Open());
    w.m_bMonitoring = 1;
    Obj().UpdateIdleHook();
    const int interval = Obj().LivePassIntervalMs();
    QTimer* const timer = &Obj().m_passTimer;
    const auto buffer = [&](int b) {
        for (int ch = 0; ch < 2; ++ch)
            Append(ch, Ramp(float(100 * b + ch), 256));
    };
    // Lets the event loop wait until its idle hook has started a pass, with nothing to wake it
    // but the program's own timers (and a guard of seconds against a pass that never comes):
    // no OnIdle call here.
    const auto passByTheLoop = [&](int passes) {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(3000);
        // After the idle hook, which was connected first.
        const QMetaObject::Connection seen = QObject::connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
                if (f.m_nPasses != passes || f.DrawThreadBusy())
                    loop.quit();
            });
        loop.exec();
        QObject::disconnect(seen);
        f.WaitDrawThread();
        return f.m_nPasses - passes;
    };
    buffer(0);
    ASSERT_EQ(Obj().OnIdle(), 1);
    f.WaitDrawThread();
    ASSERT_FALSE(Obj().m_bPassOwed);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A buffer before the pass is due: analysed, the picture owed, the one timer set for
        // the moment the pass is due.
        clock.Advance(1);
        buffer(2 * round + 1);
        const int passes = f.m_nPasses, analyses = Obj().m_nAnalyses;
        ASSERT_EQ(Obj().OnIdle(), 1);
        EXPECT_EQ(Obj().m_nAnalyses, analyses + 1);
        EXPECT_EQ(f.m_nPasses, passes);
        ASSERT_TRUE(Obj().m_bPassOwed);
        EXPECT_TRUE(timer->isActive());
        EXPECT_TRUE(timer->isSingleShot());
        EXPECT_LE(timer->remainingTime(), interval - 1);
        // A second buffer in the same refresh keeps the timer as it was set.
        buffer(2 * round + 2);
        const int remaining = timer->remainingTime();
        ASSERT_EQ(Obj().OnIdle(), 1);
        EXPECT_LE(timer->remainingTime(), remaining);
        // No buffer comes any more: the timer's wake-up alone draws the owed picture once due.
        clock.Advance(interval);
        EXPECT_EQ(passByTheLoop(passes), 1);
        EXPECT_FALSE(Obj().m_bPassOwed);
        EXPECT_FALSE(timer->isActive());
        EXPECT_EQ(f.m_llAnalysisPos, w.m_llCaptured);
    }
    // A pass started by a new block before the timer is due stops the timer.
    clock.Advance(1);
    buffer(9);
    ASSERT_EQ(Obj().OnIdle(), 1);
    ASSERT_TRUE(timer->isActive());
    clock.Advance(interval);
    buffer(10);
    ASSERT_EQ(Obj().OnIdle(), 1);
    f.WaitDrawThread();
    EXPECT_FALSE(Obj().m_bPassOwed);
    EXPECT_FALSE(timer->isActive());
    // The device's end leaves no timer running.
    clock.Advance(1);
    buffer(11);
    ASSERT_EQ(Obj().OnIdle(), 1);
    ASSERT_TRUE(timer->isActive());
    f.WaitDrawThread();
    w.m_bMonitoring = 0;
    Obj().UpdateIdleHook();
    EXPECT_FALSE(timer->isActive());
}

TEST_F(PumpTest, DrawRulesPerDeviceState)
{
    Load(WriteWave("d.wav", 2, 20000, 20000, Counter));
    CWaveWnd& w = Obj().m_wave;
    SetBlockFrames(1024);
    auto dc = m_view->GetDC();
    w.m_llPosition = 8000;
    Obj().Draw(dc.get(), 0);
    const QImage drawn = Image();

    // Recording or monitoring: nothing is drawn, nothing analysed.
    for (int* flag : {&w.m_bRecording, &w.m_bMonitoring}) {
        *flag = 1;
        const int analyses = Obj().m_nAnalyses, passes = Frames().m_nPasses;
        Frames().AppColor = 0x123456;
        Obj().Draw(dc.get(), 0);
        EXPECT_EQ(Obj().m_nAnalyses, analyses);
        EXPECT_EQ(Frames().m_nPasses, passes);
        EXPECT_TRUE(Image() == drawn);
        *flag = 0;
    }
    // Repeat play only asks the waveform frame to redraw itself once.
    w.m_bRepeatPlay = 1;
    Frames().m_bRepaintPending = 0;
    const int passes = Frames().m_nPasses;
    Obj().Draw(dc.get(), 0);
    EXPECT_EQ(Frames().m_bRepaintPending, 1);
    EXPECT_EQ(Frames().m_nPasses, passes);
    w.m_bRepeatPlay = 0;
    // Paused playback: the block at the position.
    w.m_bPlaying = 1;
    w.m_bPaused = 1;
    w.m_llPosition = 12000;
    const int analyses = Obj().m_nAnalyses;
    Obj().Draw(dc.get(), 0);
    EXPECT_EQ(Obj().m_nAnalyses, analyses + 1);
    EXPECT_EQ(Frames().m_llBlockPos, 12000);
    EXPECT_NEAR(Frames().m_pBlock[0][1] - Frames().m_pBlock[0][0], 100.0f / 32768.0f, 1e-4);
    EXPECT_EQ(Frames().m_bRepaintPending, 0);
    w.m_bPlaying = w.m_bPaused = 0;
    // A picked position holds until the play position moves.
    w.m_llPickedPos = 40000;
    w.m_llPickedAt = 12000;
    Obj().Draw(dc.get(), 0);
    EXPECT_EQ(Frames().m_llBlockPos, 40000);
    w.m_llPosition = 16000;
    Obj().Draw(dc.get(), 0);
    EXPECT_EQ(Frames().m_llBlockPos, 16000);
    EXPECT_EQ(w.m_llPickedPos, -1);

    // No file: empty panes, no analysis.
    w.m_bFileLoaded = 0;
    const int before = Obj().m_nAnalyses, p = Frames().m_nPasses;
    Frames().AppColor = 0x00FF00;
    Obj().Draw(dc.get(), 0);
    EXPECT_EQ(Obj().m_nAnalyses, before);
    EXPECT_EQ(Frames().m_nPasses, p + 1);
    EXPECT_EQ(Image().pixel(2, 2), platform::ColorRefToQRgb(0x00FF00));
}

TEST_F(PumpTest, RepaintsOnlyCopyAndAResizeDrawsOnce)
{
    Load(WriteWave("r.wav", 2, 20000, 20000, Counter));
    SetBlockFrames(1024);
    m_view->show();
    m_view->Invalidate();
    m_view->Invalidate();
    const int redraws = m_view->RedrawsRun();
    QApplication::processEvents();
    EXPECT_EQ(m_view->RedrawsRun(), redraws + 1);  // coalesced
    const int analyses = Obj().m_nAnalyses, passes = Frames().m_nPasses;
    m_view->repaint();
    m_view->update();
    QApplication::processEvents();
    EXPECT_EQ(Obj().m_nAnalyses, analyses);
    EXPECT_EQ(Frames().m_nPasses, passes);

    m_view->resize(700, 420);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Obj().m_nAnalyses, analyses + 1);
    EXPECT_EQ(Frames().m_nPasses, passes + 1);
    EXPECT_EQ(Obj().m_rcDraw.right, m_view->Surface()->Size().width());
}

#ifdef MARVOLET_DEMO_WAV
TEST(ProgramOnTheDemo, HeaderStripsAndPaneBackgroundsWhereTheLayoutPutsThem)
{
    QTemporaryDir dir;
    platform::SetProfileFile(dir.filePath("Marvolet.ini").toStdString());
    platform::ScriptedMessageBoxes boxes;
    platform::SetMessageBoxes(&boxes);
    {
        CMainFrame frame;
        frame.show();
        ASSERT_TRUE(frame.GetActiveView()->m_obj.OpenWave(MARVOLET_DEMO_WAV));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        CQuorvelView* view = frame.GetActiveView();
        CFrameSet& fs = view->m_obj.m_frames;
        QImage img;
        {
            platform::DrawLocker lock(view->Surface()->DrawLock());
            img = view->Surface()->Image().copy();
        }
        img.save(dir.filePath("demo.png"));
        const QRgb app = platform::ColorRefToQRgb(fs.AppColor);
        const int W = img.width(), H = img.height(), h = fs.m_nCharHeight[1];
        ASSERT_GT(h, 10);
        const int X = W / 2, Y = (h + H) / 2;
        // The header strip over both halves, the panes' window colour at their corners, and a
        // plot inside each of the four panes (default: waveform over spectrum, both channels).
        EXPECT_EQ(img.pixel(X - 3, 1), app);
        EXPECT_EQ(img.pixel(W - 3, 1), app);
        for (const QPoint& corner : {QPoint(2, h + 2), QPoint(X + 2, h + 2), QPoint(2, Y + 2), QPoint(X + 2, Y + 2)}) {
            EXPECT_EQ(img.pixel(corner), app) << corner.x() << "," << corner.y();
            int plot = 0;
            for (int y = corner.y(); y < corner.y() + (Y - h) - 4; y += 3)
                for (int x = corner.x(); x < corner.x() + X - 4; x += 3)
                    plot += img.pixel(x, y) != app;
            EXPECT_GT(plot, 100) << corner.x() << "," << corner.y();
        }
        EXPECT_TRUE(boxes.Log().empty());
    }
    platform::SetProfileFile("");
    platform::SetMessageBoxes(nullptr);
}
#endif
