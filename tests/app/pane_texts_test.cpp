// What the panes of the demo recording show at their edges in the real main window, offscreen: a
// shrinking spectrum readout leaves the pane's title as a fresh picture shows it, the
// time-frequency chart is drawn up to its right edge, and on paper the date keeps off the level
// of the channel 2 header.
#include "tests/app/DemoWindowFixture.h"

#include "analysis/FontRecord.h"
#include "analysis/FrameDrawing.h"
#include "common/MulDiv.h"
#include "platform/RecordingDC.h"
#include "res/MainMenu.h"
#include "tests/support/Pictures.h"

#include <QTest>

#ifdef MARVOLET_DEMO_WAV
namespace {

class PaneTextsTest : public DemoWindowTest {
protected:
    // The window at the size the program first opens with, drawn.
    void DefaultSize()
    {
        Frame().resize(900, 600);
        Settle();
    }
    // A point of channel 1's spectrum plot at a share of its width.
    QPoint SpectrumAt(double share)
    {
        const RECT& rc = Set().m_fft2DFrame[0].m_rcPlot;
        return QPoint(rc.left + int((rc.right - rc.left) * share), (rc.top + rc.bottom) / 2);
    }
};

}  // namespace

// The pointer from the spectrum's right end (the longest readout) to its left end: the picture is
// the one the pointer gives when it comes straight to the left end of a fresh picture.
TEST_F(PaneTextsTest, AShrinkingReadoutLeavesThePaneTitleAsDrawn)
{
    DefaultSize();
    QTest::mouseMove(View(), SpectrumAt(0.9));
    QTest::mouseMove(View(), SpectrumAt(0.5));
    QTest::mouseMove(View(), SpectrumAt(0.02));
    Settle();
    const QImage moved = Screen();
    View()->Invalidate();
    Settle();
    QTest::mouseMove(View(), SpectrumAt(0.021));  // a move, to the same sample
    QTest::mouseMove(View(), SpectrumAt(0.02));
    Settle();
    EXPECT_EQ(testsupport::DifferingPixels(Screen(), moved), 0);
}

// Channel 1's chart over the whole recording: its last columns inside the plot box are drawn, not
// left in the box's own colour.
TEST_F(PaneTextsTest, TheTimeFrequencyChartReachesItsRightEdge)
{
    DefaultSize();
    Choose(res::cmd::ID_CHANNEL2);  // channel 2 off: channel 1 alone, the chart as wide as the window
    Choose(res::cmd::ID_SELECT_SECOND);
    Choose(res::cmd::ID_SHOW_TIME_FREQ);
    Settle();
    const CFFTMapFrame& f = Set().m_fftMapFrame[0];
    ASSERT_TRUE(f.m_bDrawn);
    const QImage img = Screen();
    const QRgb box = platform::ColorRefToQRgb(f.m_crPlot);
    ASSERT_GT(f.m_nFloorRight - f.m_nFloorLeft, 600);
    for (const int x : {f.m_nFloorRight - 3, f.m_nFloorRight - 2, (f.m_nFloorLeft + f.m_nFloorRight) / 2}) {
        SCOPED_TRACE(x);
        int unpainted = 0, rows = 0;
        for (int y = f.m_nFloorBack + 2; y < f.m_nFloorFront - 2; ++y, ++rows)
            unpainted += img.pixel(x, y) == box;
        ASSERT_GT(rows, 50);
        EXPECT_EQ(unpainted, 0);
    }
}

// Printed on portrait A4 at the default margins: the date stands clear of the header's level. With
// both channels side by side the halves of the strip leave no room beside the level, and the date
// is left out; one channel's strip has it at its right end.
TEST_F(PaneTextsTest, OnPaperTheDateKeepsOffTheChannelHeader)
{
    Set().WaitDrawThread();
    Set().SetTimeStamp(TRUE, 1767225600);  // 2026/1/1
    // The page less the default margins of 567 twips at 600 dpi: 4961 x 7016 pixels.
    const int inset = MulDiv(567, 600, 1440);
    const RECT page{inset, inset, 4961 - inset, 7016 - inset};
    const struct {
        int chMode;
        std::size_t texts;  // the levels and the date
    } cases[] = {{2, 2}, {0, 2}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chMode);
        Set().SetChMode(c.chMode);
        CRecordingDC paper(platform::DCKind::Printer, 600);
        ASSERT_TRUE(Set().DrawNow(&paper, View(), page, Obj().m_wfx, -1));
        std::vector<std::pair<std::string, RECT>> texts;
        int dates = 0;
        for (const DCRecord& r : paper.Records()) {
            const bool date = r.text.find('/') != std::string::npos;
            const bool level = r.text.rfind("Ch", 0) == 0 && r.text.find(" dB") != std::string::npos;
            if (r.op != DCRecord::Op::Text || r.points.empty() || !(date || level))
                continue;
            dates += date;
            // The cell in the font the header writes it in.
            CRecordingDC measure(platform::DCKind::Printer, 600);
            LOGFONTW lf{};
            ScaleFontForDC(&lf, &measure, date ? &Set().m_memFont.lf : &Set().m_dspFont.lf);
            CFont font;
            font.CreateFontIndirect(&lf);
            measure.SelectObject(&font);
            measure.SetTextAlign(r.align);
            texts.push_back({r.text, measure.GetTextBox(r.points[0].x, r.points[0].y, r.text)});
        }
        EXPECT_EQ(texts.size(), c.texts);
        EXPECT_EQ(dates, c.chMode == 2 ? 0 : 1);
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(framedraw::BoxesIntersect(texts[i].second, texts[j].second))
                    << texts[j].first << " / " << texts[i].first;
    }
}
#endif
