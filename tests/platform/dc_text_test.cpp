// Texts of plain characters that a raster target composes from its characters' glyph pixels:
// for a table of fonts, every text must give a painter's pixels of the whole text, its cell and
// its advance, and texts the font cannot compose (Japanese, pairs it kerns or joins) must keep
// the whole text's layout.
#include "platform/DC.h"

#include <QFontMetrics>
#include <QPainter>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

struct FontCase {
    const char* name;
    const char* face;
    int height;
    int weight;
    int italic;
};

// The program's default face for the axes, bold, the header's size, the axes at 144 dots per
// inch, a face with kerning pairs and ligatures, slanted glyphs past their cell, a fixed pitch.
const FontCase kFonts[] = {
    {"default face", "ＭＳ Ｐゴシック", -13, FW_NORMAL, 0},
    {"bold", "ＭＳ Ｐゴシック", -13, FW_BOLD, 0},
    {"header", "ＭＳ Ｐゴシック", -40, FW_NORMAL, 0},
    {"scaled DPI", "ＭＳ Ｐゴシック", -19, FW_NORMAL, 0},
    {"kerning face", "DejaVu Sans", -13, FW_NORMAL, 0},
    {"bold italic", "DejaVu Sans", -22, FW_BOLD, 1},
    {"fixed pitch", "IPAGothic", -12, FW_NORMAL, 0},
    {"small", "ＭＳ Ｐゴシック", -9, FW_NORMAL, 0},
};

const char* const kTexts[] = {
    "12.35",          "1:02:03.5   ",     "-0.125",       "100",
    "Ch1   50.8 dB",  "Ch2 Effective Value : 0.5",       "Ch1 Overall: 26.0  Time 1.234sec",
    "sec",            "AV To Wa LT",      "office affine", "  -12.5 dB  ",   "fit fl",
};

// A memory DC on a w x h bitmap filled with a pattern, the case's font selected.
class ComposedText : public ::testing::Test {
protected:
    static constexpr int kW = 520, kH = 90;

    void Select(const FontCase& k)
    {
        LOGFONTW lf;
        lf.lfHeight = k.height;
        lf.lfWeight = k.weight;
        lf.lfItalic = BYTE(k.italic);
        SetFaceName(lf, k.face);
        ASSERT_TRUE(m_font.CreateFontIndirect(&lf));
        m_dc.CreateCompatibleDC(nullptr);
        m_bmp.CreateCompatibleBitmap(&m_dc, kW, kH);
        m_dc.SelectObject(&m_bmp);
        m_dc.SelectObject(&m_font);
        m_dc.SetBkColor(0x30A0F0);
        m_dc.SetTextColor(0x20E0FF);
    }

    static QImage Pattern()
    {
        QImage img(kW, kH, QImage::Format_RGB32);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                img.setPixel(x, y, qRgb(x * 3, y * 5, (x * y) & 0xFF));
        return img;
    }

    // Writes text through the DC and through a painter on the pattern and counts the pixels
    // that differ; the cell must be the font's.
    int Differ(const std::string& text, int x, int y, UINT align, int bkMode)
    {
        *m_bmp.GetImage() = Pattern();
        QImage want = Pattern();
        m_dc.SetTextAlign(align);
        m_dc.SetBkMode(bkMode);
        const RECT cell = m_dc.GetTextBox(x, y, text);
        const QFontMetrics fm(m_font.GetQFont());
        const QString s = QString::fromStdString(text);
        EXPECT_EQ(cell.right - cell.left, fm.horizontalAdvance(s)) << text;
        EXPECT_EQ(cell.bottom - cell.top, fm.ascent() + fm.descent()) << text;
        EXPECT_EQ(m_dc.GetTextExtent(text).cx, fm.horizontalAdvance(s)) << text;
        m_dc.TextOut(x, y, text);
        QFont f = m_font.GetQFont();
        f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoAntialias));
        QPainter p(&want);
        if (bkMode == OPAQUE)
            p.fillRect(QRect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top),
                       QColor::fromRgb(platform::ColorRefToQRgb(0x30A0F0)));
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(f);
        p.setPen(QColor::fromRgb(platform::ColorRefToQRgb(0x20E0FF)));
        p.drawText(QPoint(cell.left, cell.top + QFontMetrics(f).ascent()), s);
        p.end();
        int differ = 0;
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px)
                differ += m_bmp.GetImage()->pixel(px, py) != want.pixel(px, py);
        return differ;
    }

    CDC m_dc;
    CBitmap m_bmp;
    CFont m_font;
};

TEST_F(ComposedText, TextsOfEveryFontGiveThePaintersPixelsCellAndAdvance)
{
    for (const FontCase& k : kFonts) {
        SCOPED_TRACE(k.name);
        Select(k);
        for (int round = 0; round < 2; ++round)
            for (const char* text : kTexts) {
                SCOPED_TRACE(text);
                EXPECT_EQ(Differ(text, 260, 45, TA_CENTER | TA_BASELINE, OPAQUE), 0);
                EXPECT_EQ(Differ(text, 3, 2, TA_LEFT | TA_TOP, TRANSPARENT), 0);
                EXPECT_EQ(Differ(text, -7, 88, TA_LEFT | TA_BOTTOM, OPAQUE), 0);  // partly outside
            }
    }
}

// Texts of the characters a live axis or a readout is made of, of every length, in every size
// from small print to the header's: each character stands at every fraction of a pixel.
TEST_F(ComposedText, RandomLabelsOfEverySizeGiveThePaintersPixels)
{
    const std::string chars = "0123456789.-:+ dBChsecOvral";
    std::mt19937 random(7);
    for (int height = 8; height <= 40; height += 2) {
        SCOPED_TRACE(height);
        const FontCase k{"size", "ＭＳ Ｐゴシック", -height, FW_NORMAL, 0};
        Select(k);
        for (int n = 0; n < 16; ++n) {
            std::string text;
            const size_t length = 1 + random() % 14;
            for (size_t i = 0; i < length; ++i)
                text += chars[random() % chars.size()];
            SCOPED_TRACE(text);
            EXPECT_EQ(Differ(text, 5 + int(random() % 40), 10, TA_LEFT | TA_TOP, OPAQUE), 0);
        }
    }
}

// The default face composes the live labels and readouts; a text with Japanese characters, and
// pairs that a face joins into a ligature, keep the whole text's layout.
TEST_F(ComposedText, OnlyTextsTheFontAddsUpAreComposed)
{
    Select(kFonts[0]);
    for (const char* text : {"12.35", "-0.125", "Ch1   50.8 dB", "Ch2 Effective Value : 0.5",
                             "1:02:03.5   "})
        EXPECT_TRUE(m_dc.ComposesText(text)) << text;
    const std::string japanese = "\xE5\x91\xA8\xE6\xB3\xA2\xE6\x95\xB0 12.5";  // 周波数 12.5
    EXPECT_FALSE(m_dc.ComposesText(japanese));
    EXPECT_FALSE(m_dc.ComposesText("12\t5"));
    EXPECT_EQ(Differ(japanese, 10, 10, TA_LEFT | TA_TOP, OPAQUE), 0);

    // DejaVu Sans joins "fi", "fl" and "ff" (and "ffi"): such a text is drawn whole, and right.
    Select(kFonts[4]);
    const QFont& f = m_font.GetQFont();
    const QFontMetricsF fm(f);
    const bool joins = fm.horizontalAdvance("fi") != fm.horizontalAdvance("f") + fm.horizontalAdvance("i");
    if (joins) {
        EXPECT_FALSE(m_dc.ComposesText("office"));
        EXPECT_FALSE(m_dc.ComposesText("fit"));
        EXPECT_TRUE(m_dc.ComposesText("12.35"));
    }
    EXPECT_TRUE(joins) << "the face no longer joins fi: pick another for this check";
    for (const char* text : {"office", "fit", "a fl"})
        EXPECT_EQ(Differ(text, 10, 10, TA_LEFT | TA_TOP, OPAQUE), 0) << text;

    // A printer or picture measures on its device and is no raster target.
    CPictureDC picture;
    ASSERT_TRUE(picture.Create());
    picture.SelectObject(&m_font);
    EXPECT_FALSE(picture.ComposesText("12.35"));
    picture.Close();
}

}  // namespace
