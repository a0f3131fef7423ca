// The peak list window: its lines, the rule that only changed bins or levels rewrite a list, the
// copies kept over a close, and the cursor moved by a chosen line.
#include "WaveWndFixture.h"

#include "analysis/FrameSetSupport.h"
#include "common/FFTEngine.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

using namespace wavewnd_test;

namespace {

class PeakListTest : public WaveWndTest {
protected:
    CFrameSet& Frames() { return Obj().m_frames; }
    CPeakListDlg& Open()
    {
        if (!Obj().PeakListOpen())
            Obj().TogglePeakList();
        EXPECT_TRUE(Obj().PeakListOpen());
        return *Obj().m_pPeakList;
    }
    void SetPeaks(int ch, std::vector<PeakEntry> peaks)
    {
        Frames().m_nPeakCount[ch] = int(peaks.size());
        std::copy(peaks.begin(), peaks.end(), Frames().m_peaks[ch]);
    }
    static std::vector<std::string> Lines(QListWidget* list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    }
};

}  // namespace

TEST_F(PeakListTest, LinesInTheOrderOfThePeakList)
{
    CFrameSet& s = Frames();
    s.m_wfx = MakePcmFormat(44100, 16, 2);
    s.DBConst[0] = 1e-5;
    CPeakListDlg& dlg = Open();
    const std::vector<PeakEntry> peaks = {{10, 1.0f, 1, 0}, {20, 0.1f, 2, 0}, {30, 0.01f, 1, 0}};
    const struct {
        int points;
        int yDsp;
        std::vector<std::string> lines;
    } cases[] = {
        {512, 1, {"No.1\t430.7Hz\t  100.0dB", "No.2\t861.3Hz\t  80.0dB\t2(No.1)", "No.3\t1292.0Hz\t  60.0dB"}},
        {512, 0, {"No.1\t430.7Hz\t  1.00", "No.2\t861.3Hz\t  0.10\t2(No.1)", "No.3\t1292.0Hz\t  0.01"}},
        {1, 0, {"No.1\t2000.0Hz\t  1.00", "No.2\t2000.0Hz\t  0.10\t2(No.1)", "No.3\t2000.0Hz\t  0.01"}},
    };
    for (const auto& c : cases) {
        s.m_nSpecPoints = c.points;
        s.YDsp = c.yDsp;
        SetPeaks(0, peaks);
        dlg.OnTimer();
        EXPECT_EQ(Lines(dlg.List(0)), c.lines) << c.points << " " << c.yDsp;
        // A change of the display alone is no change of the peaks: the next ticks keep the lines.
        dlg.FillList(0);
        EXPECT_TRUE(Lines(dlg.List(1)).empty());
        s.m_nPeakCount[0] = 0;
        dlg.OnTimer();
        EXPECT_TRUE(Lines(dlg.List(0)).empty());
    }
}

TEST_F(PeakListTest, AtItsFirstSizeEveryColumnHoldsItsWidestText)
{
    CFrameSet& s = Frames();
    s.m_wfx = MakePcmFormat(44100, 16, 2);
    s.m_nSpecPoints = 512;
    s.YDsp = 1;
    s.DBConst[0] = 1e-5;
    CPeakListDlg& dlg = Open();
    SetPeaks(0, {{10, 1.0f, 1, 0}, {511, 0.001f, 12, 9}, {20, 1e-9f, 2, 0}});
    dlg.OnTimer();
    dlg.show();
    QCoreApplication::processEvents();
    QListWidget* list = dlg.List(0);
    const std::vector<int> edges = dlg.ColumnEdges(0);
    ASSERT_EQ(edges.size(), 5u);  // number, frequency, level, harmonic, and the end
    const QFontMetrics fm = list->fontMetrics();
    for (int i = 0; i < list->count(); ++i) {
        const QStringList fields = list->item(i)->text().split('\t');
        ASSERT_LE(fields.size(), 4) << i;
        for (int k = 0; k < fields.size(); ++k)
            EXPECT_LE(edges[std::size_t(k)] + fm.horizontalAdvance(fields[k]), edges[std::size_t(k) + 1])
                << fields[k].toStdString();
    }
    EXPECT_EQ(list->item(1)->text().split('\t').back(), "12(No.10)");
    // The harmonic column ends inside the list's visible width, a vertical scroll bar aside.
    EXPECT_LE(edges.back() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent), list->viewport()->width());
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
}

TEST_F(PeakListTest, OnlyChangedBinsOrLevelsRewriteAList)
{
    CFrameSet& s = Frames();
    s.m_wfx = MakePcmFormat(44100, 16, 2);
    s.m_nSpecPoints = 512;
    CPeakListDlg& dlg = Open();
    SetPeaks(1, {{10, 1.0f, 1, 0}, {20, 0.5f, 1, 0}});
    dlg.OnTimer();
    ASSERT_EQ(dlg.List(1)->count(), 2);
    dlg.List(1)->setCurrentRow(1);
    QListWidgetItem* const item = dlg.List(1)->item(1);

    // An order or base change alone: nothing rewritten, the selection stays.
    SetPeaks(1, {{10, 1.0f, 1, 0}, {20, 0.5f, 2, 0}});
    EXPECT_EQ(dlg.CopyPeaksIfChanged(1), 1);
    dlg.OnTimer();
    EXPECT_EQ(dlg.List(1)->item(1), item);
    EXPECT_EQ(dlg.List(1)->currentRow(), 1);
    // A level change rewrites.
    SetPeaks(1, {{10, 1.0f, 1, 0}, {20, 0.25f, 2, 0}});
    dlg.OnTimer();
    EXPECT_EQ(Lines(dlg.List(1)).back(), "No.2\t861.3Hz\t  88.0dB\t2(No.1)");
    // No peaks: empty at the next tick; a count out of range is taken as at most 50.
    s.m_nPeakCount[1] = 0;
    dlg.OnTimer();
    EXPECT_EQ(dlg.List(1)->count(), 0);
    s.m_nPeakCount[1] = 1000;
    dlg.OnTimer();
    EXPECT_EQ(dlg.List(1)->count(), FRAME_MAX_PEAKS);
}

TEST_F(PeakListTest, ChoosingALineMovesTheCursorOfAShownSpectrum)
{
    CFrameSet& s = Frames();
    s.m_wfx = MakePcmFormat(44100, 16, 2);
    s.m_nSpecPoints = 512;
    std::vector<float> spectrum(512, 1.0f);
    CFFT2DFrame& f = s.m_fft2DFrame[0];
    f.SetData(512, spectrum.data());
    f.m_nCursor = 3;
    s.m_nFrameMode = 1;
    s.m_nFrameKind[0] = FRAME_WAVE;
    s.m_nFrameKind[1] = FRAME_TRANS;
    CPeakListDlg& dlg = Open();
    SetPeaks(0, {{10, 1.0f, 1, 0}, {40, 1.0f, 1, 0}});
    dlg.OnTimer();
    // Not shown in a pane: no move.
    dlg.List(0)->setCurrentRow(1);
    EXPECT_EQ(f.m_nCursor, 3);
    s.m_nFrameKind[1] = FRAME_FFT2D;
    dlg.List(0)->setCurrentRow(0);
    EXPECT_EQ(f.m_nCursor, 10);
    // Rows outside the copy do nothing; a cleared list does not crash.
    dlg.OnSelChange(0, -1);
    dlg.OnSelChange(0, 2);
    EXPECT_EQ(f.m_nCursor, 10);
    s.m_nPeakCount[0] = 0;
    dlg.OnTimer();
    dlg.OnSelChange(0, 0);
    EXPECT_EQ(f.m_nCursor, 10);
}

TEST_F(PeakListTest, TheCommandTogglesAndAReopenedListShowsTheLastLines)
{
    CFrameSet& s = Frames();
    s.m_wfx = MakePcmFormat(44100, 16, 2);
    s.m_nSpecPoints = 512;
    SetPeaks(0, {{10, 1.0f, 1, 0}});
    Open().OnTimer();
    Obj().TogglePeakList();
    EXPECT_FALSE(Obj().PeakListOpen());
    EXPECT_TRUE(Obj().m_pPeakList.isNull());

    // Closed by its own button: the command opens it again with the last lines, before a tick.
    Open().findChild<QPushButton*>("closeButton")->click();
    EXPECT_FALSE(Obj().PeakListOpen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Obj().m_pPeakList.isNull());
    SetPeaks(0, {{20, 1.0f, 1, 0}, {30, 1.0f, 1, 0}});
    CPeakListDlg& again = Open();
    EXPECT_EQ(Lines(again.List(0)), std::vector<std::string>{"No.1\t430.7Hz\t  100.0dB"});
    again.OnTimer();
    EXPECT_EQ(again.List(0)->count(), 2);
    // The close box.
    again.close();
    EXPECT_FALSE(Obj().PeakListOpen());
}

TEST_F(PeakListTest, SimulatedMonitoringListsTheTonesAndALineMovesTheCross)
{
    // Tones at whole multiples of rate / 64 fall on bins for every FFT size: 3 and 6 on channel
    // 1 (the second the harmonic of the first), 5 on channel 2.
    constexpr double kPi = 3.14159265358979323846;
    // A little noise of the loop's length (4096 frames, the block of the FFT size in use) hides
    // the quantisation error, which would otherwise stand out of exact zeros on every 64th bin.
    std::uint32_t seed = 12345;
    auto noise = [&] {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 29) - 4;
    };
    std::vector<BYTE> pcm;
    for (int i = 0; i < 64 * 64; ++i) {
        const int a = int(std::lround(12000 * std::sin(2 * kPi * 3 * i / 64) + 6000 * std::sin(2 * kPi * 6 * i / 64))) + noise();
        const int b = int(std::lround(10000 * std::sin(2 * kPi * 5 * i / 64))) + noise();
        for (int v : {a, b}) {
            pcm.push_back(BYTE(v & 0xFF));
            pcm.push_back(BYTE((v >> 8) & 0xFF));
        }
    }
    m_view->resize(900, 500);
    m_view->show();
    QCoreApplication::processEvents();
    CFrameSet& s = Frames();
    s.m_nFrameMode = 2;
    s.m_nFrameKind[0] = FRAME_WAVE;
    s.m_nFrameKind[1] = FRAME_FFT2D;
    s.m_nChMode = 2;
    s.XDsp = 0;
    s.YDsp = 1;
    s.Graph = 0;
    // The sound repeats with the block and the rectangular window leaks nothing: besides the
    // tones, some 100 dB up, only the noise floor is left, and only the tones stand out 60 dB.
    s.WinFunc = FFT_WINDOW_RECTANGLE;
    s.Zero = FFT_ZERO_NONE;
    s.PeakLevel = 60.0f;
    s.NoOfPeak = 10;
    AudioSim::SetSource(0, platform::AudioSimSource::MakeScript(pcm, true));
    Obj().m_nSampling = 44100;
    Obj().m_nBit = 16;
    Obj().m_nStereo = 1;
    Obj().ToggleMonitor();
    ASSERT_EQ(Wave().m_bMonitoring, 1);
    // Enough buffers that the analysed block is all captured sound (no leading silence).
    Buffers(40);
    Obj().OnIdle();
    s.WaitDrawThread();
    const int points = s.m_nSpecPoints;
    ASSERT_EQ(points, 2048);
    const int bin1 = 3 * 2 * points / 64, bin2 = 6 * 2 * points / 64;

    Obj().TogglePeakList();
    CPeakListDlg& dlg = *Obj().m_pPeakList;
    dlg.OnTimer();
    const auto ch1 = Lines(dlg.List(0)), ch2 = Lines(dlg.List(1));
    ASSERT_EQ(ch1.size(), 2u);
    ASSERT_EQ(ch2.size(), 1u);
    const std::string f2 = frameset::FormatC("%.1lf", bin2 * 44100.0 / (2.0 * points));
    EXPECT_EQ(ch1[0].substr(0, ch1[0].find("Hz")), "No.1\t" + frameset::FormatC("%.1lf", bin1 * 44100.0 / (2.0 * points)));
    EXPECT_EQ(ch1[1].substr(0, ch1[1].find("Hz")), "No.2\t" + f2);
    EXPECT_EQ(ch1[1].substr(ch1[1].size() - 7), "2(No.1)");

    CFFT2DFrame& f = s.m_fft2DFrame[0];
    ASSERT_EQ(f.m_bDrawn, 1);
    dlg.List(0)->setCurrentRow(1);
    EXPECT_EQ(f.m_nCursor, bin2);
    EXPECT_NEAR(f.m_nCrossX, f.IndexToAxis(bin2) * f.m_dXScale + f.m_dXOffset, 1.0);
    EXPECT_EQ(frameset::FormatC("%.1lf", double(f.m_fCursorValue)), f2);
    Obj().Stop();
}
