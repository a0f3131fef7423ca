// Start-up of the frame set (the frame table, the initial state, the stores, a failed allocation) and the
// pushing of the shared state into the frames.
#include "FrameSetFixture.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

TEST_F(FrameSetTest, InitBuildsTheFrameTableInKindOrderWithItsChannels)
{
    CFrameSet& set = Started();
    // The class expected for the frame at each kind index; the frames at kinds 1 and 2 share class
    // 1.
    const int classes[FRAME_KINDS] = {0, 1, 1, 3, 4, 2};
    for (int ch = 0; ch < 2; ++ch) {
        // Each channel's table slot points to that channel's own frame member, not to the other
        // channel's.
        EXPECT_EQ(set.m_pFrames[ch][FRAME_WAVE], &set.m_waveFrame[ch]);
        EXPECT_EQ(set.m_pFrames[ch][FRAME_FFT2D], &set.m_fft2DFrame[ch]);
        EXPECT_EQ(set.m_pFrames[ch][FRAME_TRANS], &set.m_transFrame[ch]);
        EXPECT_EQ(set.m_pFrames[ch][FRAME_FFT3D], &set.m_fft3DFrame[ch]);
        EXPECT_EQ(set.m_pFrames[ch][FRAME_MAP], &set.m_fftMapFrame[ch]);
        EXPECT_EQ(set.m_pFrames[ch][FRAME_WAVELET], &set.m_waveletFrame[ch]);
        for (int kind = 0; kind < FRAME_KINDS; ++kind) {
            EXPECT_EQ(set.m_pFrames[ch][kind]->m_nFrameKind, kind);
            EXPECT_EQ(set.m_pFrames[ch][kind]->m_nFrameClass, classes[kind]);
            EXPECT_EQ(set.m_pFrames[ch][kind]->m_nChannel, ch);
        }
    }
    // These are the starting values Init leaves before any block has been processed.
    EXPECT_EQ(set.m_nSelOverlay, -1);
    EXPECT_EQ(set.m_llSpecPos[0], -1);
    EXPECT_EQ(set.m_llDispEnd, -1);
    EXPECT_EQ(set.m_nSliceStep, 1);
    EXPECT_EQ(set.m_nBlockFirst, 10);
    EXPECT_EQ(set.m_nWindowLast, 2000);
    EXPECT_EQ(set.m_tPeakHoldStart, 1700000000);
    for (int ch = 0; ch < 2; ++ch) {
        // The holds have reached no point yet: their stores stay as allocated until a hold
        // reaches them (and then start at -200).
        EXPECT_EQ(set.m_nPeakHoldFilled, 0);
        // The stores still hold 0.0 at their last point, as allocated.
        EXPECT_EQ(set.m_pPeakHold[ch][FRAME_STORE_FLOATS - 1], 0.0f);
        EXPECT_EQ(set.m_pAverage[ch][FRAME_STORE_FLOATS - 1], 0.0f);
        EXPECT_NE(set.m_overlays[7].pData[ch], nullptr);
        EXPECT_NE(set.m_pAverageStore[ch][15], nullptr);
    }
    // Exit runs by hand, so the flag is cleared, and the checks after it show the stores released
    // as null pointers.
    set.Exit();
    m_started = false;
    EXPECT_EQ(set.m_pBlock[1], nullptr);
    EXPECT_EQ(set.m_overlays[0].pData[0], nullptr);
    EXPECT_EQ(set.m_pAverageStore[1][15], nullptr);
}

TEST_F(FrameSetTest, SetupFramesPushesTheColoursByMeaningAndResetsThePerFrameFlags)
{
    CFrameSet& set = Started();
    set.AppColor = 1;
    set.FrameColor = 2;
    set.BaseColor = 3;
    set.SpecColor = 4;
    set.SpecColor2 = 5;
    set.SpecColor3 = 6;
    set.PeakColor = 7;
    set.YDsp = 0;
    set.DBConst[0] = 0.5;
    set.DBConst[1] = 2.0;
    m_format = Format(1, 8, 11025);
    // Every per-frame flag is set away from its reset value so that SetupFrames visibly changes
    // each one.
    for (int ch = 0; ch < 2; ++ch) {
        for (CWaveFrame* f : set.m_pFrames[ch]) {
            f->m_bDrawn = 1;
            f->m_bCrossDrawn = 1;
            f->m_bHarmonicDrawn = 1;
            f->m_nSliceNo = 9;
            f->m_bFullRedraw = 0;
            f->m_bDB = 1;
        }
    }
    // SetupFrames pushes the format (here 11025 Hz, mono) into the set and into every frame, along
    // with the colours, run mode 2 and the MemFont.
    set.SetupFrames(2);
    EXPECT_EQ(set.m_wfx.nSamplesPerSec, 11025u);
    for (int ch = 0; ch < 2; ++ch) {
        for (const CWaveFrame* f : set.m_pFrames[ch]) {
            SCOPED_TRACE(ch * 10 + f->m_nFrameKind);
            EXPECT_EQ(f->m_crWindow, 1u);
            EXPECT_EQ(f->m_crFrame, 2u);
            EXPECT_EQ(f->m_crPlot, 3u);
            EXPECT_EQ(f->m_crTrace, 4u);
            EXPECT_EQ(f->m_crTrace2, 5u);
            EXPECT_EQ(f->m_crTrace3, 6u);  // the average curve
            EXPECT_EQ(f->m_crCursor, 7u);  // the cursor and peak marks
            EXPECT_EQ(f->m_nRunMode, 2);
            EXPECT_EQ(f->m_wfx.nChannels, 1);
            EXPECT_EQ(f->m_pFont, &set.m_memFont);
            EXPECT_EQ(f->m_bDrawn, 0);
            EXPECT_EQ(f->m_bCrossDrawn, 0);
            EXPECT_EQ(f->m_bHarmonicDrawn, 0);
            EXPECT_EQ(f->m_nSliceNo, 0);
            EXPECT_EQ(f->m_bFullRedraw, 1);
            EXPECT_EQ(f->m_bDB, 0);
            // Each frame receives only its own channel's DBConst entry, 0.5 for channel 0 and 2.0
            // for channel 1, and the other entry stays 0.
            EXPECT_EQ(f->m_dDBRef[ch], ch == 0 ? 0.5 : 2.0);
            EXPECT_EQ(f->m_dDBRef[1 - ch], 0.0);  // only the frame's own channel entry
        }
    }
}

TEST_F(FrameSetTest, FailedAllocationEndsStartUpWithAMessageAndNoStoresLeft)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's allocator aborts instead of failing an allocation";
#endif
    // The threadsafe style re-runs the test binary for the child, so the child starts from a fresh
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto body = [this] {
        // Far less address space than the frame set's stores need.
        testsupport::LimitAddressSpace(200 * 1024);
        CFrameSet set;
        const BOOL ok = set.Init();
        const bool cleared = set.m_pBlock[0] == nullptr && set.m_pCrossRe == nullptr &&
                             set.m_overlays[0].pData[0] == nullptr &&
                             set.m_pAverageStore[1][15] == nullptr;
        // Exit code 0 needs all three conditions: Init failed, the four checked pointers are null,
        // and exactly one message was logged.
        std::exit(!ok && cleared && m_boxes.Log().size() == 1 ? 0 : 1);
    };
    const testsupport::ChildrenTempIn childTemp(m_dir.path());
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

TEST_F(FrameSetTest, EveryStoreStartsZeroedAndHoldsItsFullLengthWithoutReachingAnother)
{
    CFrameSet& set = Started();
    // The list gathers every store: three shared ones, both channels of each of the eight overlay
    // slots, ten per channel, and each channel's average stores.
    std::vector<float*> stores{set.m_pCrossRe, set.m_pCrossIm, set.m_pInputPower};
    for (const OverlaySpectrum& slot : set.m_overlays)
        stores.insert(stores.end(), {slot.pData[0], slot.pData[1]});
    for (int ch = 0; ch < 2; ++ch) {
        stores.insert(stores.end(), {set.m_pTransRe[ch], set.m_pTransIm[ch], set.m_pTransResult[ch],
                                     set.m_pBlock[ch], set.m_pSpectrum[ch], set.m_pWaveWindow[ch],
                                     set.m_pPeakHold[ch], set.m_pAverage[ch], set.m_pAverageSum[ch],
                                     set.m_pSpec3D[ch]});
        stores.insert(stores.end(), std::begin(set.m_pAverageStore[ch]), std::end(set.m_pAverageStore[ch]));
    }
    constexpr int last = FRAME_STORE_FLOATS - 1;
    for (float* s : stores) {
        // A null store stops the test here, before it could be dereferenced.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s[0], 0.0f);
        EXPECT_EQ(s[last], 0.0f);
    }
    // No two stores share a point.
    std::vector<std::uintptr_t> starts;
    for (float* s : stores)
        starts.push_back(reinterpret_cast<std::uintptr_t>(s));
    std::sort(starts.begin(), starts.end());
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - starts[i - 1], FRAME_STORE_FLOATS * sizeof(float));
    // Each store's first and last points, written in turn, are all still there.
    for (size_t i = 0; i < stores.size(); ++i) {
        // Each store gets its own values, i + 1 at the front and -(i + 1) at the end. All are
        // written before any is read, so an overlapping write would show as a changed value.
        stores[i][0] = float(i + 1);
        stores[i][last] = -float(i + 1);
    }
    for (size_t i = 0; i < stores.size(); ++i) {
        EXPECT_EQ(stores[i][0], float(i + 1)) << "store " << i;
        EXPECT_EQ(stores[i][last], -float(i + 1)) << "store " << i;
    }
}
