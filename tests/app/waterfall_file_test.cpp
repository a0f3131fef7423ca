// The waterfall re-analysed from a WAV file opened in the controller: the audio window's block
// reader, the conversion, the input filter reset per block and the position moved back.
#include "analysis/FFT3DFrame.h"
#include "app/MainFrm.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "app/WaterfallFileSource.h"
#include "audio/core/WaveFile.h"
#include "common/FFTEngine.h"
#include "common/LevelHelpers.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/WaveWriter.h"
#include "platform/AudioSim.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

class WaterfallFileTest : public testsupport::ScriptedSeamsTest {
protected:
    void SetUp() override
    {
        ScriptedSeamsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(platform::SetAudioBackend(platform::AudioBackendKind::Simulated));
    }
    // seconds of a 420 Hz sine (an exact number of periods in every 2205-frame step), 16-bit
    // stereo at 44.1 kHz.
    std::string WriteSine(double seconds)
    {
        const std::string path = m_dir.filePath("sine.wav").toStdString();
        const std::vector<BYTE> data = testsupport::Pcm16(int(seconds * 44100), 2, [](int i, int) {
            return int(std::lround(16000 * std::sin(2 * M_PI * 420.0 * i / 44100.0)));
        });
        EXPECT_TRUE(testsupport::WriteWaveFile(path, MakePcmFormat(44100, 16, 2), data));
        return path;
    }
    // An 800 x 600 pane of 20 slices in dB from 0 to 5 kHz over the file's blocks, idle.
    static void SetUpPane(CFFT3DFrame& f, CWaveWnd& wave, std::vector<float>& spectrum)
    {
        f.SetWaveFormat(&wave.m_wfx);
        f.SetWaveWnd(&wave);
        f.SetFrameRect(0, 0, 800, 600);
        f.SetDirection(0);
        f.SetSliceCount(20);
        f.m_bDB = 1;
        f.m_dDBRef[0] = 1.0;
        f.SetYRange(40.0f, -100.0f, 0);
        f.SetData(wave.m_nBuf[CWaveWnd::kBufBlockFrames] / 2, spectrum.data());
        f.SetRange(0.0f, 5000.0f);
        f.m_nRunMode = 0;
    }
};

}  // namespace

TEST_F(WaterfallFileTest, SlicesComeFromTheFileWithTheFilterResetForEveryBlock)
{
    CMainFrame frame;
    CQuorvelObj& obj = frame.GetActiveView()->m_obj;
    ASSERT_TRUE(obj.OpenWave(WriteSine(3.0)));
    CFrameSet& set = obj.m_frames;
    set.m_dWaveRange[0] = 1.0;  // 20 steps of 2205 frames
    set.m_nFrameKind[0] = FRAME_FFT3D;
    set.m_nFrameMode = 0;
    CWaveWnd& wave = obj.m_wave;
    const int blockBytes = wave.m_nBuf[CWaveWnd::kBufBlockFrames] * 4;
    ASSERT_GT(blockBytes, 0);
    wave.m_llPosition = wave.m_llDataLength - 1000;  // too near the end: moved back
    wave.m_dlgFilter.m_bEnable = 1;
    wave.m_dlgFilter.m_nFreq1 = 300;
    wave.m_dlgFilter.m_nFreq2 = 3000;
    for (CIIRFilterObj& f : wave.m_iirLive)
        ASSERT_TRUE(f.Setup(300.0f, 3000.0f, 44100.0f));

    std::vector<float> spectrum(FRAME_STORE_FLOATS);
    CFFT3DFrame& f = set.m_fft3DFrame[0];
    SetUpPane(f, wave, spectrum);
    const int64 shownPos = 4 * 1000;
    set.m_llAnalysisPos = shownPos;

    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, 800, 600);
    dc.SelectObject(&bitmap);
    ASSERT_TRUE(f.Draw(&dc, nullptr));

    const int64 step = 2205 * 4;
    EXPECT_EQ(set.m_nSliceStep, step);
    EXPECT_EQ(wave.m_llPosition, wave.m_llDataLength - (20 * step + blockBytes));
    ASSERT_EQ(f.StoredSlices(), 20);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(f.StoredPosition(k), wave.m_llPosition + k * step);
    EXPECT_EQ(set.m_llAnalysisPos, shownPos);  // the pane beside reports the analysed block
    // Identical blocks, each filtered from a reset state, give identical slices.
    const float* first = f.StoredSlice(0);
    for (int k = 1; k < 20; ++k)
        for (int bin = f.m_nFirst; bin <= f.m_nLast; ++bin)
            ASSERT_EQ(f.StoredSlice(k)[bin], first[bin]) << k << " " << bin;
    // The ridge stands at 420 Hz.
    const int points = f.m_nPoints;
    const int peak = int(std::max_element(first + f.m_nFirst, first + f.m_nLast + 1) - first);
    EXPECT_NEAR(peak * 44100.0 / (2.0 * points), 420.0, 44100.0 / (2.0 * points));
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(WaterfallFileTest, SlicesAreFilteredOnlyWhenTheLiveFilterIsOnAndSkipNothingElse)
{
    CMainFrame frame;
    CQuorvelObj& obj = frame.GetActiveView()->m_obj;
    ASSERT_TRUE(obj.OpenWave(WriteSine(3.0)));
    CWaveWnd& wave = obj.m_wave;
    CFFT3DFrame& f = obj.m_frames.m_fft3DFrame[0];
    obj.m_frames.m_dWaveRange[0] = 1.0;
    obj.m_frames.m_nFrameKind[0] = FRAME_FFT3D;
    obj.m_frames.m_nFrameMode = 0;
    std::vector<float> spectrum(FRAME_STORE_FLOATS);
    SetUpPane(f, wave, spectrum);
    // The ridge's height at 420 Hz in dB, drawn with these filter settings; the input pair holds
    // a band-pass design of other settings before each pass.
    const auto ridge = [&](BOOL enable, int f1, int f2) {
        wave.m_dlgFilter.m_bEnable = enable;
        wave.m_dlgFilter.m_nFreq1 = f1;
        wave.m_dlgFilter.m_nFreq2 = f2;
        for (CIIRFilterObj& filter : wave.m_iirLive)
            EXPECT_TRUE(filter.Setup(2000.0f, 3000.0f, 44100.0f));
        wave.m_llPosition = 0;
        CDC dc;
        CBitmap bitmap;
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 800, 600);
        dc.SelectObject(&bitmap);
        EXPECT_TRUE(f.Draw(&dc, nullptr));
        if (f.StoredSlices() != 20) {
            ADD_FAILURE() << "slices: " << f.StoredSlices();
            return 0.0f;
        }
        const float* first = f.StoredSlice(0);
        return *std::max_element(first + f.m_nFirst, first + f.m_nLast + 1);
    };
    const float off = ridge(FALSE, 2000, 3000);
    // Cut-offs 5 Hz apart make no filter: the pictures of the other panes stay unfiltered, and
    // so do the slices, whatever design the pair still holds.
    EXPECT_NEAR(ridge(TRUE, 1000, 1005), off, 0.01);
    // A low-pass below the tone takes the ridge down by the filter's stop band.
    EXPECT_LT(ridge(TRUE, 0, 100), off - 30.0f);
    // So does a band-stop around it; a low-pass above it lets it pass.
    EXPECT_LT(ridge(TRUE, 300, 600), off - 30.0f);
    EXPECT_NEAR(ridge(TRUE, 0, 3000), off, 1.0);
}

TEST_F(WaterfallFileTest, EveryKeptSliceIsItsOwnBlockAndTheBufferKeepsTheLastAnalysed)
{
    CMainFrame frame;
    CQuorvelObj& obj = frame.GetActiveView()->m_obj;
    // A 420 Hz tone swelling over the file, so that no two blocks give the same slice.
    const std::string path = m_dir.filePath("swell.wav").toStdString();
    const int frames = 3 * 44100;
    const std::vector<BYTE> data = testsupport::Pcm16(frames, 2, [frames](int i, int) {
        const double a = 500.0 + 15000.0 * i / frames;
        return int(std::lround(a * std::sin(2 * M_PI * 420.0 * i / 44100.0)));
    });
    ASSERT_TRUE(testsupport::WriteWaveFile(path, MakePcmFormat(44100, 16, 2), data));
    ASSERT_TRUE(obj.OpenWave(path));
    CFrameSet& set = obj.m_frames;
    set.m_dWaveRange[0] = 1.0;
    set.m_nFrameKind[0] = FRAME_FFT3D;
    set.m_nFrameMode = 0;
    CWaveWnd& wave = obj.m_wave;
    std::vector<float> spectrum(FRAME_STORE_FLOATS);
    CFFT3DFrame& f = set.m_fft3DFrame[0];
    SetUpPane(f, wave, spectrum);  // the direction is chosen below
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, 800, 600);
    dc.SelectObject(&bitmap);

    // Direction 0 from the start of the span, direction 1 newest first over the same blocks.
    std::map<int64, std::vector<float>> byPosition[2];
    for (int direction : {0, 1}) {
        f.SetDirection(direction);
        f.DropStore();
        wave.m_llPosition = 0;
        ASSERT_TRUE(f.Draw(&dc, nullptr));
        const int n = f.StoredSlices();
        ASSERT_GE(n, 20) << direction;
        for (int k = 0; k < n; ++k) {
            const float* s = f.StoredSlice(k);
            byPosition[direction][f.StoredPosition(k)].assign(s + f.m_nFirst, s + f.m_nLast + 1);
        }
        if (direction == 1) {
            // The last block analysed is the oldest, the last kept; the buffer shows it.
            const float* last = f.StoredSlice(n - 1);
            for (int bin = f.m_nFirst; bin <= f.m_nLast; ++bin)
                ASSERT_EQ(spectrum[size_t(bin)], last[bin]) << bin;
        }
    }
    int shared = 0;
    for (const auto& [position, slice] : byPosition[0]) {
        const auto other = byPosition[1].find(position);
        ASSERT_NE(other, byPosition[1].end()) << position;
        EXPECT_EQ(other->second, slice) << position;
        ++shared;
    }
    EXPECT_EQ(shared, 20);
    EXPECT_NE(byPosition[0].begin()->second, byPosition[0].rbegin()->second);
    // Each kept slice is its block read on its own (both channels, through a source of its own
    // that opens the file for it), transformed and taken to dB: the picture reads its channel
    // straight into the slice's row.
    CWaterfallFileSource own(&wave, nullptr);
    const int block = own.BlockBytes();
    for (const auto& [position, slice] : byPosition[1]) {
        std::vector<float> ch[2] = {std::vector<float>(FRAME_STORE_FLOATS), std::vector<float>(FRAME_STORE_FLOATS)};
        ASSERT_EQ(own.ReadFilteredBlock(position, ch[0].data(), ch[1].data()), block) << position;
        CFFTEngine fft;
        fft.MagnitudeSpectrum(ch[0].data(), block / 4, set.WinFunc, set.Zero);
        ToDecibelRange(ch[0].data(), f.m_nFirst, f.m_nLast, f.m_dDBRef[0]);
        EXPECT_EQ(std::vector<float>(ch[0].begin() + f.m_nFirst, ch[0].begin() + f.m_nLast + 1), slice) << position;
    }
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(WaterfallFileTest, APicturesKeptFileReadsTheBlocksTheAudioWindowReads)
{
    // Samples that differ everywhere, so that a block read from another place shows; blocks at
    // the data's start, inside it, across its end, at it, past it and before it.
    CMainFrame frame;
    CQuorvelObj& obj = frame.GetActiveView()->m_obj;
    const std::string path = m_dir.filePath("ramp.wav").toStdString();
    const std::vector<BYTE> data = testsupport::Pcm16(
        44100, 2, [](int i, int ch) { return (i * 7 + ch * 5000) % 30000 - 15000; });
    ASSERT_TRUE(testsupport::WriteWaveFile(path, MakePcmFormat(44100, 16, 2), data));
    ASSERT_TRUE(obj.OpenWave(path));
    CWaveWnd& wave = obj.m_wave;
    CWaterfallFileSource source(&wave, nullptr);
    const int block = source.BlockBytes();
    ASSERT_GT(block, 0);
    const int64 length = wave.m_llDataLength;
    const int64 places[] = {0, 4 * 1001, length / 2, length - block / 2, length, length + 400, -8};
    std::vector<float> each[2], kept[2];
    for (auto* v : {&each[0], &each[1], &kept[0], &kept[1]})
        v->assign(size_t(block), 1.0f);
    for (int64 at : places) {
        SCOPED_TRACE(at);
        const int bytes = source.ReadFilteredBlock(at, each[0].data(), each[1].data());
        source.BeginReads();
        EXPECT_EQ(source.ReadFilteredBlock(at, kept[0].data(), kept[1].data()), bytes);
        source.EndReads();
        EXPECT_EQ(kept[0], each[0]);
        EXPECT_EQ(kept[1], each[1]);
    }
    // A reader of one channel gets that channel's array as the block's read gives it, with the
    // live filter off (the channel converted alone) and on, the file kept open or not.
    for (const BOOL filter : {FALSE, TRUE}) {
        wave.m_dlgFilter.m_bEnable = filter;
        wave.m_dlgFilter.m_nFreq1 = 300;
        wave.m_dlgFilter.m_nFreq2 = 3000;
        for (int64 at : places)
            for (int channel : {0, 1})
                for (const bool open : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "filter " << filter << " at " << at << " channel "
                                                    << channel << " open " << open);
                    for (auto* v : {&each[0], &each[1], &kept[0], &kept[1]})
                        v->assign(size_t(block), 1.0f);
                    const int bytes = source.ReadFilteredBlock(at, each[0].data(), each[1].data());
                    if (open)
                        source.BeginReads();
                    EXPECT_EQ(source.ReadFilteredChannel(at, channel, kept[0].data(), kept[1].data()), bytes);
                    source.EndReads();
                    EXPECT_EQ(kept[channel], each[channel]);
                }
    }
    wave.m_dlgFilter.m_bEnable = FALSE;
}
