// The Settings command in the program on the demo recording: what OK of the FFT-size and colour
// tabs does to the picture in the window, and that Cancel leaves the picture as it was.
#include "app/MainFrm.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "app/dialogs/ColorSetPage.h"
#include "app/dialogs/LumidorSheet.h"
#include "platform/DC.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ScreenSurface.h"
#include "platform/core/ScopedSeam.h"
#include "tests/app/DemoWindowFixture.h"
#include "tests/app/SettingsSheetScript.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#ifdef MARVOLET_DEMO_WAV

namespace {

using settings_test::Press;

class ProgramSettingsTest : public DemoWindowTest {
protected:
    CFrameSet& Frames() { return Obj().m_frames; }
    QImage Image()
    {
        Settle();
        return Screen();
    }
    // The Settings command as the menu runs it; script drives the sheet.
    void Edit(const settings_test::Script& script) { settings_test::RunSettings(Obj(), script); }

    // The four parts of the two panes (pane 0 above pane 1, channel 1 left of channel 2) below
    // the header strip of height h.
    struct Area {
        int x0, y0, x1, y1;
    };
    std::vector<Area> Quarters(const QImage& img) const
    {
        const int W = img.width(), H = img.height(), h = HeaderHeight();
        const int X = W / 2, Y = (h + H) / 2;
        return {{0, h, X, Y}, {X, h, W, Y}, {0, Y, X, H}, {X, Y, W, H}};
    }
    int HeaderHeight() const { return m_frame->GetActiveView()->m_obj.m_frames.m_nCharHeight[1]; }
    static int Count(const QImage& img, const Area& a, const std::function<bool(QRgb)>& test)
    {
        int n = 0;
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x)
                n += test(img.pixel(x, y)) ? 1 : 0;
        return n;
    }
};

TEST_F(ProgramSettingsTest, CancelLeavesThePictureByteForByte)
{
    const QImage before = Image();
    m_dialogs.AnswerColor(0x0000FF);
    Edit([](CLumidorSheet& s) {
        s.Tabs()->setCurrentIndex(CLumidorSheet::kMeasTime);
        Press(s, "bufferFlag6");
        s.Tabs()->setCurrentIndex(CLumidorSheet::kColor);
        s.m_pColor->ColorButton(1148)->click();
        s.findChild<QAbstractButton*>("cancelButton")->click();
    });
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(Obj().m_sizes.m_nBlockSamples, 4096);
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(ProgramSettingsTest, ANewFFTSizeRedrawsTheSpectrumAndTheNextSheetOpensOnItsTab)
{
    const QImage before = Image();
    // The menu item, found by its caption, as the user chooses it.
    QAction* item = MenuAction("表示(&V)", "設定(&S)...");
    ASSERT_NE(item, nullptr);
    m_frame->UpdateCommandStates();
    ASSERT_TRUE(item->isEnabled());
    settings_test::RunSheet([&] { item->trigger(); }, [](CLumidorSheet& s) {
        s.Tabs()->setCurrentIndex(CLumidorSheet::kMeasTime);
        Press(s, "bufferFlag6");
        Press(s, "okButton");
    });
    EXPECT_EQ(Obj().m_sizes.m_nBlockSamples, 32768);
    const QImage after = Image();
    ASSERT_EQ(after.size(), before.size());
    for (const Area& a : {Quarters(after)[2], Quarters(after)[3]}) {
        int changed = 0;
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x)
                changed += after.pixel(x, y) != before.pixel(x, y);
        EXPECT_GT(changed, 200) << a.x0 << "," << a.y0;
    }
    Edit([](CLumidorSheet& s) { EXPECT_EQ(s.Tabs()->currentIndex(), CLumidorSheet::kMeasTime); });
    EXPECT_TRUE(m_boxes.Log().empty());
}

// "ｸﾞﾗﾌの下地" fills every plot, "ｳｨﾝﾄﾞｳ" the header strips and the panes' margins, and the
// header font's colour its text.
TEST_F(ProgramSettingsTest, TheColoursAndTheHeaderFontReachThePanes)
{
    const QRgb red = 0xFFFF0000, green = 0xFF00FF00;
    auto magenta = [](QRgb c) { return qRed(c) > 200 && qBlue(c) > 200 && qGreen(c) < 80; };
    const QImage before = Image();
    const int h = HeaderHeight();
    ASSERT_GT(h, 10);
    const Area header{0, 0, before.width(), h};
    ASSERT_EQ(Count(before, header, magenta), 0);
    for (const Area& a : Quarters(before))
        ASSERT_EQ(Count(before, a, [&](QRgb c) { return c == red; }), 0);

    m_dialogs.AnswerColor(0x0000FF);  // graph background
    m_dialogs.AnswerColor(0x00FF00);  // window
    LOGFONTW lf = Frames().m_dspFont.lf;
    m_dialogs.AnswerFont(lf, 0xFF00FF);
    Edit([](CLumidorSheet& s) {
        s.Tabs()->setCurrentIndex(CLumidorSheet::kColor);
        s.m_pColor->ColorButton(1148)->click();
        s.m_pColor->ColorButton(1146)->click();
        Press(s, "fontButton");
        Press(s, "okButton");
    });
    EXPECT_EQ(Frames().BaseColor, 0x0000FFu);
    EXPECT_EQ(Frames().AppColor, 0x00FF00u);
    const QImage after = Image();
    // Each part's plot is mostly the new background, away from the trace and the grid.
    for (const Area& a : Quarters(after)) {
        const int area = (a.x1 - a.x0) * (a.y1 - a.y0);
        EXPECT_GT(Count(after, a, [&](QRgb c) { return c == red; }), area / 4) << a.x0 << "," << a.y0;
        EXPECT_EQ(after.pixel(a.x0 + 2, a.y0 + 2), green) << a.x0 << "," << a.y0;
    }
    EXPECT_EQ(after.pixel(after.width() / 2 - 3, 1), green);
    EXPECT_EQ(after.pixel(after.width() - 3, 1), green);
    EXPECT_GT(Count(after, header, magenta), 10);
    EXPECT_TRUE(m_boxes.Log().empty());
}

}  // namespace

#endif
