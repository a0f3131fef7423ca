// The colour and font page: the swatch button's pixels, each button's colour dialog and the
// custom colours it is offered and keeps, the font button, and the page's plain load and save.
#include "app/dialogs/ColorSetPage.h"

#include "platform/DC.h"
#include "platform/Dialogs.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

using Custom = CColorSetPage::CustomColors;

Custom Filled(COLORREF c)
{
    Custom a;
    a.fill(c);
    return a;
}

COLORREF Pixel(const QImage& img, int x, int y)
{
    return platform::QRgbToColorRef(img.pixel(x, y) & 0xFFFFFFu);
}

class ColorSetPageTest : public ::testing::Test {
protected:
    std::string Ini(const char* name) const { return m_dir.filePath(name).toStdString(); }

    QTemporaryDir m_dir;
    platform::ScriptedDialogs m_dialogs;
    platform::ScopedSeam m_dialogSeam{platform::SetDialogs, &m_dialogs};
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, m_dir.filePath("Marvolet.ini").toStdString()};
};

}  // namespace

TEST_F(ColorSetPageTest, TheSwatchPaintsItsColourInARaisedFrameAndMarksTheFocus)
{
    QWidget window;
    const COLORREF red = 0x0000FF;
    auto* button = new CColorButton(&red, &window);
    button->setGeometry(10, 10, 40, 20);
    auto* other = new CColorButton(&red, &window);
    other->setGeometry(10, 40, 40, 20);
    window.resize(80, 80);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const bool focus : {false, true}) {
        SCOPED_TRACE(focus);
        (focus ? button : other)->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(button->hasFocus(), focus);
        const QImage img = button->grab().toImage();
        ASSERT_EQ(img.width(), 40);
        ASSERT_EQ(img.height(), 20);
        EXPECT_EQ(Pixel(img, 20, 10), red);
        EXPECT_EQ(Pixel(img, 2, 10), red);    // the frame is 2 pixels wide
        EXPECT_EQ(Pixel(img, 1, 10), 0xFFFFFFu);  // left
        EXPECT_EQ(Pixel(img, 20, 1), 0xFFFFFFu);  // top
        EXPECT_EQ(Pixel(img, 38, 10), 0x808080u); // right
        EXPECT_EQ(Pixel(img, 20, 18), 0x808080u); // bottom
        // The outer edge: black with the focus, else the frame's own colours.
        EXPECT_EQ(Pixel(img, 0, 10), focus ? 0u : 0xFFFFFFu);
        EXPECT_EQ(Pixel(img, 20, 0), focus ? 0u : 0xFFFFFFu);
        EXPECT_EQ(Pixel(img, 39, 10), focus ? 0u : 0x808080u);
        EXPECT_EQ(Pixel(img, 20, 19), focus ? 0u : 0x808080u);
    }
}

// Every button edits its own member: a distinct colour through each lands in its own slot of
// the saved values and in its swatch; nothing else changes.
TEST_F(ColorSetPageTest, EachButtonsColourDialogSetsItsOwnMemberAndSwatch)
{
    const int ids[] = {1146, 1147, 1148, 1149, 1150, 1152, 1151, 1226, 1227, 1228, 1229, 1230, 1231, 1232, 1233};
    CColorSetPage::DisplayColors colors{1, 2, 3, 4, 5, 6, 7};
    CColorSetPage::OverlayColors overlays{11, 12, 13, 14, 15, 16, 17, 18};
    FontRecord font;
    font.color = 0x112233;
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE(ids[k]);
        CColorSetPage page;
        page.LoadSettings(colors, font, overlays);
        page.resize(400, 300);
        page.show();
        CColorButton* button = page.ColorButton(ids[k]);
        ASSERT_NE(button, nullptr);
        const COLORREF chosen = 0x0000FF + COLORREF(k) * 0x000100;
        m_dialogs.AnswerColor(chosen);
        QTest::mouseClick(button, Qt::LeftButton);
        CColorSetPage::DisplayColors c2{};
        CColorSetPage::OverlayColors o2{};
        FontRecord f2;
        page.SaveSettings(c2, f2, o2);
        CColorSetPage::DisplayColors wantC = colors;
        CColorSetPage::OverlayColors wantO = overlays;
        if (k < 7)
            wantC[std::size_t(k)] = chosen;
        else
            wantO[std::size_t(k - 7)] = chosen;
        EXPECT_EQ(c2, wantC);
        EXPECT_EQ(o2, wantO);
        EXPECT_EQ(f2.color, 0x112233u);
        const QImage img = button->grab().toImage();
        EXPECT_EQ(Pixel(img, img.width() / 2, img.height() / 2), chosen);
    }
    EXPECT_EQ(m_dialogs.colorRequests, 15);
}

// The custom colours: white at first, offered from the profile before each dialog, kept only
// after OK, and offered again after a new start; Cancel keeps member, swatch and custom colours.
TEST_F(ColorSetPageTest, CustomColoursComeFromTheProfileAndAreKeptOnlyAfterOk)
{
    Custom edited = Filled(0xFFFFFF);
    edited[0] = 0x123456;
    edited[15] = 0x654321;
    {
        CColorSetPage page;
        page.LoadSettings({}, FontRecord{}, {});
        page.resize(400, 300);
        page.show();
        CColorButton* base = page.ColorButton(1148);
        m_dialogs.AnswerColor(0x0000FF, edited);
        QTest::mouseClick(base, Qt::LeftButton);
        EXPECT_EQ(page.BaseColor, 0x0000FFu);

        Custom other = Filled(0x00AA00);
        m_dialogs.CancelColor(other);
        QTest::mouseClick(base, Qt::LeftButton);
        EXPECT_EQ(page.BaseColor, 0x0000FFu);
        const QImage img = base->grab().toImage();
        EXPECT_EQ(Pixel(img, img.width() / 2, img.height() / 2), 0x0000FFu);
    }
    EXPECT_EQ(GetProfileInt("USER_COLOR", "custom00", -1), 0x123456);
    EXPECT_EQ(GetProfileInt("USER_COLOR", "custom15", -1), 0x654321);
    EXPECT_EQ(GetProfileInt("USER_COLOR", "custom01", -1), 0xFFFFFF);
    {
        // A new start reads them from the profile again.
        platform::SetProfileFile("");
        platform::SetProfileFile(Ini("Marvolet.ini"));
        CColorSetPage page;
        page.show();
        m_dialogs.CancelColor();
        QTest::mouseClick(page.ColorButton(1226), Qt::LeftButton);
    }
    ASSERT_EQ(m_dialogs.customShown.size(), 3u);
    EXPECT_EQ(m_dialogs.customShown[0], Filled(0xFFFFFF));
    EXPECT_EQ(m_dialogs.customShown[1], edited);
    EXPECT_EQ(m_dialogs.customShown[2], edited);
}

TEST_F(ColorSetPageTest, TheFontButtonEditsThePagesCopyOnlyOnOk)
{
    FontRecord font;
    font.lf.lfHeight = -12;
    font.color = 0x00FF00;
    CColorSetPage page;
    page.LoadSettings({}, font, {});
    page.show();
    auto* fontButton = page.findChild<QPushButton*>("fontButton");
    ASSERT_NE(fontButton, nullptr);
    QTest::mouseClick(fontButton, Qt::LeftButton);  // empty script: Cancel
    EXPECT_EQ(page.m_font.lf.lfHeight, -12);
    EXPECT_EQ(page.m_font.color, 0x00FF00u);

    LOGFONTW chosen = font.lf;
    chosen.lfHeight = -20;
    chosen.lfItalic = 1;
    m_dialogs.AnswerFont(chosen, 0x0000FF);
    QTest::mouseClick(fontButton, Qt::LeftButton);
    EXPECT_EQ(font.lf.lfHeight, -12);  // the caller's record is untouched ...
    CColorSetPage::DisplayColors c{};
    CColorSetPage::OverlayColors o{};
    FontRecord saved;
    page.SaveSettings(c, saved, o);    // ... until it saves
    EXPECT_EQ(saved.lf.lfHeight, -20);
    EXPECT_EQ(saved.lf.lfItalic, 1);
    EXPECT_EQ(saved.color, 0x0000FFu);
    EXPECT_EQ(m_dialogs.fontRequests, 2);
}
