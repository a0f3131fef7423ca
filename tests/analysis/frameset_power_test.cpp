// Spectrum analysis: running and moving averages, the hold timers, the peak list with its
// harmonic marks, a waveform selection's spectrum, and the spectra taken to dB.
#include "FrameSetFixture.h"
#include "common/LevelHelpers.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

void Fill(CFrameSet& set, int ch, float value)
{
    for (int i = 0; i < set.m_nSpecPoints; ++i)
        set.m_pSpectrum[ch][i] = value;
}

}  // namespace

TEST_F(FrameSetTest, AveragesFollowTheirWeights)
{
    struct Case {
        int method;
        int depth;
        std::vector<float> blocks;    // a constant spectrum per block
        std::vector<float> expected;  // the averaged spectrum after each block
    };
    const Case cases[] = {
        // Running: the plain mean of the first 8 blocks, then each new block weighs 1/8.
        {1, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5.0625f, 5.6796875f}},
        // Moving with a depth above 16 uses 16 arrays; the empty ones count as zeros.
        {2, 20, {16, 32}, {1, 3}},
        {2, 2, {1, 3, 5, 7}, {0.5f, 2, 4, 6}},
        {0, 8, {1, 3}, {1, 3}},
    };
    CFrameSet& set = Started();
    set.m_nSpecPoints = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method * 100 + c.depth);
        set.nAverage = c.method;
        set.nNoOfAve = c.depth;
        set.m_bAverageStarted[1] = 0;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            Fill(set, 1, c.blocks[b]);
            set.AverageSpectrum(1);
            EXPECT_EQ(set.m_pSpectrum[1][0], c.expected[b]) << "block " << b + 1;
            EXPECT_EQ(set.m_pSpectrum[1][3], c.expected[b]);
        }
    }
    // The meter reset clears the started flag: the next block starts afresh.
    set.nAverage = 1;
    set.m_bAverageStarted[1] = 0;
    Fill(set, 1, 42);
    set.AverageSpectrum(1);
    EXPECT_EQ(set.m_pSpectrum[1][2], 42.0f);
}

TEST_F(FrameSetTest, PeakHoldRestartsOnItsTimerOnlyForANewSpectrum)
{
    CFrameSet& set = Started();
    set.bHoldAllFlag = 0;
    set.nHoldTime = 10;
    set.m_nSpecPoints = 4;
    const float first[4] = {1, 5, 1, 1};
    std::copy(first, first + 4, set.m_pSpectrum[0]);
    set.UpdatePeakHold();
    EXPECT_EQ(set.m_pPeakHold[0][1], 5.0f);
    EXPECT_EQ(set.m_pPeakHold[1][1], 0.0f);  // both channels, whatever is shown

    m_clock.Advance(11000);
    set.UpdatePeakHold();  // a repaint of the same spectrum
    EXPECT_EQ(set.m_pPeakHold[0][1], 5.0f);

    set.ResetPeakHold();  // restart at t0 + 11 s
    std::copy(first, first + 4, set.m_pSpectrum[0]);
    set.UpdatePeakHold();
    set.m_pSpectrum[0][1] = 0.25f;
    m_clock.Advance(10000);  // exactly the period: not yet
    set.UpdatePeakHold();
    EXPECT_EQ(set.m_pPeakHold[0][1], 5.0f);
    set.m_pSpectrum[0][1] = 0.5f;
    m_clock.Advance(1000);
    set.UpdatePeakHold();
    EXPECT_EQ(set.m_pPeakHold[0][1], 0.5f);
    EXPECT_EQ(set.m_pPeakHold[0][3], 1.0f);

    // Holding over all time never restarts.
    set.bHoldAllFlag = 1;
    set.m_pSpectrum[0][1] = 0.125f;
    m_clock.Advance(60000);
    set.UpdatePeakHold();
    EXPECT_EQ(set.m_pPeakHold[0][1], 0.5f);

    // A longer spectrum: the points a hold reaches for the first time start at the reset value,
    // and a reset returns every point reached to it.
    set.m_nSpecPoints = 8;
    set.m_pSpectrum[0][6] = -300.0f;
    set.m_pSpectrum[0][7] = -150.0f;
    set.m_pSpectrum[1][6] = -300.0f;
    set.UpdatePeakHold();
    EXPECT_EQ(set.m_pPeakHold[0][6], -200.0f);
    EXPECT_EQ(set.m_pPeakHold[0][7], -150.0f);
    EXPECT_EQ(set.m_pPeakHold[1][6], -200.0f);
    EXPECT_EQ(set.m_pPeakHold[0][1], 0.5f);
    set.ResetPeakHold();
    for (int i : {1, 3, 7})
        EXPECT_EQ(set.m_pPeakHold[0][i], -200.0f) << i;
}

TEST_F(FrameSetTest, AverageHoldCountsTheRestartingPassAsItsFirst)
{
    CFrameSet& set = Started();
    set.bHoldAllFlag2 = 0;
    set.nHoldTime2 = 10;
    set.m_nSpecPoints = 3;
    Fill(set, 0, 2);
    set.UpdateAverageHold();
    Fill(set, 0, 4);
    set.UpdateAverageHold();
    EXPECT_EQ(set.m_pAverage[0][0], 3.0f);
    EXPECT_EQ(set.m_nAverageCount, 2);
    m_clock.Advance(11000);
    Fill(set, 0, 8);
    set.UpdateAverageHold();
    EXPECT_EQ(set.m_nAverageCount, 1);
    EXPECT_EQ(set.m_pAverage[0][2], 8.0f);
    EXPECT_EQ(set.m_pAverageSum[0][2], 8.0f);
}

TEST_F(FrameSetTest, PeakListIsOrderedByBinWithHarmonicOrdersAndBases)
{
    CFrameSet& set = Started();
    set.m_nSpecPoints = 512;
    Fill(set, 0, 1e-4f);  // 20 dB against 1e-5
    const int bins[] = {4, 100, 200, 300, 310};
    for (int b : bins)
        set.m_pSpectrum[0][b] = 1.0f;  // 100 dB
    set.m_pSpectrum[0][200] = 0.5f;
    set.CalcPeakList(0);
    ASSERT_EQ(set.m_nPeakCount[0], 5);
    const int orders[] = {1, 1, 2, 3, 3};
    const int bases[] = {0, 1, 1, 1, 1};  // bin 4 is never a base
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(set.m_peaks[0][i].bin, bins[i]);
        EXPECT_EQ(set.m_peaks[0][i].order, orders[i]);
        EXPECT_EQ(set.m_peaks[0][i].base, bases[i]);
    }
    EXPECT_EQ(set.m_peaks[0][2].level, 0.5f);  // the magnitude, not the level in dB
}

TEST_F(FrameSetTest, PeakListKeepsTheHighestCandidatesAndNeverMoreThanFifty)
{
    CFrameSet& set = Started();
    set.m_nSpecPoints = 1000;
    Fill(set, 1, 1e-5f);
    const float levels[] = {0.1f, 1.0f, 0.2f, 0.9f, 0.5f};
    for (int i = 0; i < 5; ++i)
        set.m_pSpectrum[1][10 * (i + 1)] = levels[i];
    set.NoOfPeak = 3;
    set.CalcPeakList(1);
    ASSERT_EQ(set.m_nPeakCount[1], 3);
    EXPECT_EQ(set.m_peaks[1][0].bin, 20);
    EXPECT_EQ(set.m_peaks[1][1].bin, 40);
    EXPECT_EQ(set.m_peaks[1][2].bin, 50);

    for (int i = 0; i < 60; ++i)
        set.m_pSpectrum[1][7 + 16 * i] = 1.0f;
    set.NoOfPeak = 80;  // beyond what the settings page offers
    set.CalcPeakList(1);
    EXPECT_EQ(set.m_nPeakCount[1], FRAME_MAX_PEAKS);
}

TEST_F(FrameSetTest, SelectionSpectrumStaysAtItsPositionEvenAtBytePositionOne)
{
    // In an 8-bit mono file byte 1 is a real frame position.
    m_format = Format(1, 8, 11025);
    CFrameSet& set = Started();
    set.SetupFrames(0);
    ASSERT_TRUE(CommaLocale()) << kNoCommaLocale;
    set.m_nBlockLen = 1024;
    for (int i = 0; i < 1024; ++i)
        set.m_pBlock[0][i] = float(std::sin(0.3 * i));
    for (int i = 0; i < 512; ++i)
        set.m_pSpectrum[0][i] = float(std::cos(0.2 * i));
    set.m_nSelPoints = 512;
    set.m_bSelectionPending[0] = 1;
    set.m_llSelectionPos = 11025;
    set.m_llAnalysisPos = 1;
    set.m_bOverlayMode = 1;
    set.m_bOverlayRequest[0] = 1;
    ASSERT_EQ(set.CalcSpectrum(0), 256);
    EXPECT_EQ(set.m_overlays[0].name, "1.000 sec");
    EXPECT_EQ(set.m_overlays[0].nCount, 256);
    EXPECT_EQ(set.m_bOverlayRequest[0], 0);
    const std::vector<float> selection(set.m_pSpectrum[0], set.m_pSpectrum[0] + 256);

    // A redraw at the same position keeps the selection's spectrum as it is.
    ASSERT_EQ(set.CalcSpectrum(0), 256);
    EXPECT_EQ(std::vector<float>(set.m_pSpectrum[0], set.m_pSpectrum[0] + 256), selection);

    // Moving on analyses the block again.
    set.m_llAnalysisPos = 1025;
    EXPECT_EQ(set.CalcSpectrum(0), 512);
    EXPECT_EQ(CFrameSet().CalcSpectrum(0), 0);  // no block
}

// A higher peak b is the j-th harmonic of a lower one a, j the nearest whole multiple b / a, only
// when it lies within max(b / 20, 2) bins (integer division) of j times a; peaks at and just beyond
// the edges of the windows of orders 2 and 3, for a fundamental at bin 100 (a tolerance of 5 %)
// and at bin 10 (the floor of 2 bins), higher orders, and peaks between two multiples.
TEST(PeakHarmonics, MarksOnlyPeaksInsideTheToleranceWindow)
{
    struct Case {
        int fundamental;
        int bin;
        int order;  // 1: not a harmonic of the fundamental
    };
    const Case cases[] = {
        {100, 190, 1}, {100, 191, 2}, {100, 200, 2}, {100, 210, 2}, {100, 211, 1},
        {100, 285, 1}, {100, 286, 3}, {100, 300, 3}, {100, 315, 3}, {100, 316, 1},
        {100, 250, 1}, {100, 265, 1}, {100, 353, 1}, {100, 607, 6}, {100, 1000, 10},
        {100, 1300, 1}, {100, 140, 1},
        {10, 17, 1},   {10, 18, 2},   {10, 22, 2},   {10, 23, 1},   {10, 28, 3},
        {10, 32, 3},   {10, 33, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fundamental << " and " << c.bin);
        PeakEntry peaks[2];
        peaks[0].bin = c.fundamental;
        peaks[1].bin = c.bin;
        CFrameSet::MarkHarmonics(peaks, 2);
        EXPECT_EQ(peaks[0].order, 1);
        EXPECT_EQ(peaks[1].order, c.order);
        EXPECT_EQ(peaks[1].base, c.order == 1 ? 1 : 0);
    }
}

// The spectra taken to dB for the panes and holds are the levels of each channel's spectrum as it
// is then, against its own reference: the levels the peak search took are used only while they
// are still those of the same spectrum in the same reference.
TEST_F(FrameSetTest, SpectraInDecibelsAreThoseOfTheSpectraAsTheyAreWhenTaken)
{
    struct Case {
        const char* name;
        // What happens between the peak search of both channels and the conversion.
        std::function<void(CFrameSet&)> between;
    };
    const Case cases[] = {
        {"straight after the peak search", [](CFrameSet&) {}},
        {"a channel's reference changed", [](CFrameSet& set) { set.SetCalibration(1, 0.125, 1.0, 94.0, 2e-3); }},
        {"a wavelet written over the spectrum", [](CFrameSet& set) { set.CalcWavelet(0); }},
        {"only the first channel searched again", [](CFrameSet& set) {
             for (int i = 0; i < set.m_nSpecPoints; ++i)
                 set.m_pSpectrum[0][i] = 0.25f + 1e-3f * float(i);
             set.CalcPeakList(0);
         }},
    };
    CFrameSet& set = Started();
    set.m_bNeedSpectrum = 1;
    set.YDsp = 1;
    set.m_nSpecPoints = 256;
    set.m_nBlockLen = 256;
    for (int i = 0; i < 256; ++i)
        set.m_pBlock[0][i] = float(std::sin(0.05 * i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.SetCalibration(1, 0.125, 1.0, 94.0, 1e-5);
        set.m_bSpecInDB = 0;
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < set.m_nSpecPoints; ++i)
                set.m_pSpectrum[ch][i] = float(ch + 1) * 1e-3f * float(i % 17 + 1);
            set.CalcPeakList(ch);
        }
        c.between(set);
        const std::vector<float> linear0(set.m_pSpectrum[0], set.m_pSpectrum[0] + 256);
        const std::vector<float> linear1(set.m_pSpectrum[1], set.m_pSpectrum[1] + 256);
        set.TakeSpectraWithoutPass();
        ASSERT_EQ(set.m_bSpecInDB, 1);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(set.m_pSpectrum[0][i], float(ToDecibel(linear0[i], set.DBConst[0]))) << "channel 1 at " << i;
            ASSERT_EQ(set.m_pSpectrum[1][i], float(ToDecibel(linear1[i], set.DBConst[1]))) << "channel 2 at " << i;
        }
    }
}

// A live analysis's wavelet levels put off until something reads the store are the levels of
// the block as it was when they were put off, whatever happens to the block afterwards; a newer
// analysis replaces them unread; and a turn that reads the store (a spectrum's points, the peak
// hold's check) computes them first, one that does not leaves the store alone.
TEST_F(FrameSetTest, PutOffWaveletLevelsAreThoseOfTheBlockAsItWas)
{
    constexpr int n = 256;
    struct Case {
        const char* name;
        int specPoints, holdAll;
        bool newer;           // a newer block analysed at once after the put-off one
        bool readByTheTurn;   // TakeSpectraWithoutPass reads the store
    };
    const Case cases[] = {
        {"a turn that reads nothing", 0, 1, false, false},
        {"a turn with spectrum points", n, 1, false, true},
        {"the peak hold's check", 0, 0, false, true},
        {"a newer analysis", 0, 1, true, false},
    };
    CFrameSet& set = Started();
    set.m_nBlockLen = n;
    set.m_bNeedSpectrum = 0;  // the wavelet layout's
    auto block = [](int k) {
        std::vector<float> b(n);
        for (int i = 0; i < n; ++i)
            b[size_t(i)] = float(1000.0 * std::sin(0.05 * (i + 1) * (k + 1)));
        return b;
    };
    auto levels = [&](const std::vector<float>& b) {
        std::vector<float> out(n);
        CWaveletFilterBank bank;
        bank.Transform(b.data(), n, 1, set.Wavelet, out.data());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.m_nSpecPoints = c.specPoints;
        set.bHoldFlag = 1;
        set.bHoldAllFlag = c.holdAll;
        set.m_fHoldCheckValue = 1.0f;
        const std::vector<float> first = block(0), second = block(1);
        std::copy(first.begin(), first.end(), set.m_pBlock[0]);
        std::fill(set.m_pSpectrum[0], set.m_pSpectrum[0] + n, 7.0f);
        set.PutOffWavelet(0);
        // The block buffer is read into again (a read that ends early changes it as well).
        std::copy(second.begin(), second.end(), set.m_pBlock[0]);
        if (c.newer)
            set.CalcWavelet(0);
        set.TakeSpectraWithoutPass();
        if (!c.newer) {
            const std::vector<float> now(set.m_pSpectrum[0], set.m_pSpectrum[0] + n);
            EXPECT_EQ(now, c.readByTheTurn ? levels(first) : std::vector<float>(n, 7.0f));
        }
        set.WaitDrawThread();
        const std::vector<float> after(set.m_pSpectrum[0], set.m_pSpectrum[0] + n);
        EXPECT_EQ(after, levels(c.newer ? second : first));
    }
    set.m_nSpecPoints = 0;
}
