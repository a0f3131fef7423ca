// The device context's texts: alignment, Japanese glyphs, the font mapping and the kept layouts,
// and texts of plain characters that a raster target composes from its characters' glyph
// pixels: for a table of fonts, every text must give a painter's pixels of the whole text, its
// cell and its advance, and texts the font cannot compose (Japanese, pairs it kerns or joins)
// must keep the whole text's layout.
#include "platform/DC.h"
#include "tests/support/DCCanvas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <random>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using platform::ColorRefToQRgb;
using testsupport::Canvas;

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

// Alignment, Japanese glyphs, the font mapping and the kept layouts.

TEST(DCText, AlignmentPlacesTheCellAndOpaqueFillsIt)
{
    LOGFONTW lf;
    lf.lfHeight = -16;
    SetFaceName(lf, "ＭＳ Ｐゴシック");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    struct Case {
        UINT align;
        int wantLeftFromX;  // in units: 0 = x, 1 = x - w/2, 2 = x - w
        int wantTop;        // 0 = y, 1 = y - height, 2 = y - ascent
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 0, 0},     {TA_CENTER | TA_TOP, 1, 0}, {TA_RIGHT | TA_TOP, 2, 0},
        {TA_LEFT | TA_BOTTOM, 0, 1},  {TA_RIGHT | TA_BASELINE, 2, 2},
        {TA_CENTER | TA_BASELINE, 1, 2},
    };
    for (const Case& k : cases) {
        Canvas c(300, 80, false);
        c.dc.SelectObject(&font);
        c.dc.SetBkMode(OPAQUE);
        c.dc.SetBkColor(0x00FF00);
        c.dc.SetTextColor(0x0000FF);
        c.dc.SetTextAlign(k.align);
        const std::string text = "Ch1 -12.5 dB";
        const SIZE ext = c.dc.GetTextExtent(text);
        TEXTMETRIC tm;
        ASSERT_TRUE(c.dc.GetTextMetrics(&tm));
        ASSERT_GT(ext.cx, 0);
        ASSERT_EQ(ext.cy, tm.tmHeight);
        const int x = 150, y = 40;
        const POINT cpBefore = c.dc.GetCurrentPosition();
        ASSERT_TRUE(c.dc.TextOut(x, y, text));
        const int left = k.wantLeftFromX == 0 ? x : k.wantLeftFromX == 1 ? x - ext.cx / 2 : x - ext.cx;
        const int top = k.wantTop == 0 ? y : k.wantTop == 1 ? y - tm.tmHeight : y - tm.tmAscent;
        int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1, red = 0;
        for (int py = 0; py < 80; ++py)
            for (int px = 0; px < 300; ++px) {
                const COLORREF p = c.at(px, py);
                if (p == 0xFFFFFF)
                    continue;
                ASSERT_TRUE(p == 0x00FF00 || p == 0x0000FF) << std::hex << p;  // no blending
                red += p == 0x0000FF;
                minX = std::min(minX, px), maxX = std::max(maxX, px);
                minY = std::min(minY, py), maxY = std::max(maxY, py);
            }
        EXPECT_EQ(minX, left) << k.align;
        EXPECT_EQ(maxX, left + ext.cx - 1) << k.align;
        EXPECT_EQ(minY, top) << k.align;
        EXPECT_EQ(maxY, top + tm.tmHeight - 1) << k.align;
        EXPECT_GT(red, 20);
        EXPECT_EQ(c.dc.GetCurrentPosition().x, cpBefore.x);
    }

    // Transparent: only glyph pixels change, in the text colour, also under XOR.
    Canvas t(200, 80, false);
    t.dc.SelectObject(&font);
    t.dc.SetBkMode(TRANSPARENT);
    t.dc.SetTextColor(0x0000FF);
    t.dc.SetROP2(R2_XORPEN);
    t.dc.TextOut(10, 10, "Hz");
    std::set<COLORREF> seen;
    for (int py = 0; py < 80; ++py)
        for (int px = 0; px < 200; ++px)
            seen.insert(t.at(px, py));
    EXPECT_EQ(seen, (std::set<COLORREF>{0xFFFFFF, 0x0000FF}));
}

namespace {
constexpr const char* kIpaFonts =
    " (scripts/setup.sh installs fonts-ipafont-gothic and fonts-ipafont-mincho)";
}  // namespace

TEST(DCText, JapaneseTextRendersWithNonZeroWidthGlyphs)
{
    LOGFONTW lf;
    lf.lfHeight = -13;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    SetFaceName(lf, "ＭＳ Ｐゴシック");
    EXPECT_EQ(GetFaceName(lf), "ＭＳ Ｐゴシック");  // the record keeps the face it was given
    CFont font;
    font.CreateFontIndirect(&lf);
    const QFont& qf = font.GetQFont();
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::Japanese).contains(QFontInfo(qf).family()))
        << QFontInfo(qf).family().toStdString() << kIpaFonts;
    const QString text = QString::fromUtf8("周波数ﾌｧｲﾙの選択");
    QFontMetrics fm(qf);
    for (QChar ch : text) {
        EXPECT_TRUE(fm.inFont(ch)) << int(ch.unicode());
        EXPECT_GT(fm.horizontalAdvance(ch), 0) << int(ch.unicode());
    }
    Canvas c(200, 40, false);
    c.dc.SelectObject(&font);
    c.dc.SetBkMode(TRANSPARENT);
    const QImage before = c.img().copy();
    c.dc.TextOut(2, 2, text.toStdString());
    EXPECT_GT(c.Changed(before).size(), 60u);
    EXPECT_GT(c.dc.GetTextExtent(text.toStdString()).cx, 8 * 6);
}

TEST(DCFont, FacesThatAreNotInstalledMapToAJapaneseFamilyOfTheirKind)
{
    // The set-up installs the IPA fonts.
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"ＭＳ 明朝", "IPAMincho"},
        {"MS UI Gothic", "IPAPGothic"},    {"", "IPAPGothic"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(platform::JapaneseFamilyFor(QString::fromUtf8(k.face)).toStdString(), k.family)
            << k.face << kIpaFonts;
        LOGFONTW lf;
        lf.lfHeight = -13;
        SetFaceName(lf, k.face);
        EXPECT_EQ(QFontInfo(platform::MakeQFont(lf)).family().toStdString(), k.family)
            << k.face << kIpaFonts;
    }
    // The record keeps at most 31 UTF-16 units.
    LOGFONTW lf;
    SetFaceName(lf, std::string(40, 'a'));
    EXPECT_EQ(GetFaceName(lf), std::string(31, 'a'));
}

TEST(DCFont, RecordHeightsMapToCharacterOrCellHeight)
{
    for (int h : {-13, -40, 13, 50}) {
        LOGFONTW lf;
        lf.lfHeight = h;
        lf.lfWeight = FW_BOLD;
        lf.lfItalic = 1;
        CFont f;
        f.CreateFontIndirect(&lf);
        QFontMetrics fm(f.GetQFont());
        if (h < 0) {
            EXPECT_EQ(f.GetQFont().pixelSize(), -h);
        } else {
            EXPECT_LE(fm.ascent() + fm.descent(), h);
            EXPECT_GE(fm.ascent() + fm.descent(), h - 3);
        }
        EXPECT_TRUE(f.GetQFont().bold());
        EXPECT_TRUE(f.GetQFont().italic());
    }
    LOGFONTW damaged;
    damaged.lfHeight = INT_MIN;
    CFont f;
    EXPECT_TRUE(f.CreateFontIndirect(&damaged));
    EXPECT_GT(f.GetQFont().pixelSize(), 0);
}

TEST(DCFont, KeptFontsAndTextLayoutsFollowEveryFieldThatChoosesThem)
{
    // One text drawn and measured in fonts that differ in one field each, in turn with the plain
    // font: every result must be that of the font itself, measured and drawn afresh by Qt, so
    // no font or layout kept from an earlier drawing is used for a later one.
    const std::string text = "-20.0 dB 100Hz";
    const struct {
        const char* field;
        std::function<void(LOGFONTW&)> change;
    } cases[] = {
        {"none", [](LOGFONTW&) {}},
        {"height (a size or DPI change)", [](LOGFONTW& lf) { lf.lfHeight = -26; }},
        {"cell height", [](LOGFONTW& lf) { lf.lfHeight = 26; }},
        {"width", [](LOGFONTW& lf) { lf.lfWidth = 14; }},
        {"weight", [](LOGFONTW& lf) { lf.lfWeight = FW_BOLD; }},
        {"italic", [](LOGFONTW& lf) { lf.lfItalic = 1; }},
        {"face", [](LOGFONTW& lf) { SetFaceName(lf, "IPAMincho"); }},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& k : cases)
            for (bool changed : {true, false}) {
                SCOPED_TRACE(std::string(k.field) + (changed ? "" : " then plain again"));
                LOGFONTW lf;
                lf.lfHeight = -13;
                SetFaceName(lf, "IPAPGothic");
                if (changed)
                    k.change(lf);
                CFont font;
                font.CreateFontIndirect(&lf);
                const QFont& q = font.GetQFont();
                EXPECT_EQ(q, platform::MakeQFont(lf));
                const QFontMetrics fm(q);
                Canvas c(400, 80, false);
                c.dc.SelectObject(&font);
                c.dc.SetBkMode(TRANSPARENT);
                const SIZE size = c.dc.GetTextExtent(text);
                EXPECT_EQ(size.cx, fm.horizontalAdvance(QString::fromStdString(text)));
                EXPECT_EQ(size.cy, fm.ascent() + fm.descent());
                c.dc.TextOut(2, 2, text);
                QImage fresh(400, 80, QImage::Format_RGB32);
                fresh.fill(0xFFFFFFFFu);
                {
                    QFont f = q;
                    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoAntialias));
                    QPainter p(&fresh);
                    p.setRenderHint(QPainter::TextAntialiasing, false);
                    p.setFont(f);
                    p.setPen(Qt::black);
                    p.drawText(QPoint(2, 2 + fm.ascent()), QString::fromStdString(text));
                }
                EXPECT_TRUE(c.img() == fresh);
            }
}

// A raster target writes a text it has drawn before from the glyph pixels it kept: each text of
// the table, drawn twice on a pattern (opaque and transparent, coloured, partly outside the
// bitmap, clipped, slanted glyphs past their cell), gives the pixels of a painter drawing it.
TEST(DCText, TextsDrawnAgainGiveThePaintersPixels)
{
    struct Case {
        const char* name;
        const char* face;
        int height, weight, italic;
        std::string text;
        int x, y, bkMode;
        UINT align;
        bool clip;
    };
    const Case cases[] = {
        {"axis label", "IPAPGothic", -13, 400, 0, "-100", 40, 30, OPAQUE, TA_RIGHT | TA_BASELINE, false},
        {"header, large", "IPAPGothic", -40, 400, 0, "Ch1   50.4 dB", 10, 5, OPAQUE, TA_LEFT | TA_TOP, false},
        {"transparent title", "IPAPGothic", -16, 400, 0, "Ch2 Overall: 26.0", 150, 40, TRANSPARENT, TA_CENTER | TA_BOTTOM, false},
        {"bold italic past its cell", "IPAPGothic", -22, 700, 1, "Wf/j", 60, 20, OPAQUE, TA_LEFT | TA_TOP, false},
        {"Japanese", "IPAMincho", -18, 400, 0, "\xE5\x91\xA8\xE6\xB3\xA2\xE6\x95\xB0", 20, 20, OPAQUE, TA_LEFT | TA_TOP, false},
        {"half-width katakana", "IPAPGothic", -14, 400, 0, "\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85", 30, 50, TRANSPARENT, TA_LEFT | TA_BASELINE, false},
        {"partly outside", "IPAPGothic", -20, 400, 0, "12000.0 Hz", -15, -6, OPAQUE, TA_LEFT | TA_TOP, false},
        {"clipped", "IPAPGothic", -20, 700, 0, "WWW 2.15", 20, 20, OPAQUE, TA_LEFT | TA_TOP, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LOGFONTW lf;
        lf.lfHeight = k.height;
        lf.lfWeight = k.weight;
        lf.lfItalic = BYTE(k.italic);
        SetFaceName(lf, k.face);
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&lf));
        for (int round = 0; round < 2; ++round) {
            Canvas c(200, 80, true);
            QImage want = c.img().copy();
            c.dc.SelectObject(&font);
            c.dc.SetBkMode(k.bkMode);
            c.dc.SetBkColor(0x30A0F0);
            c.dc.SetTextColor(0x20E0FF);
            c.dc.SetTextAlign(k.align);
            const RECT clip{25, 22, 90, 35};
            if (k.clip)
                c.dc.IntersectClipRect(&clip);
            const RECT cell = c.dc.GetTextBox(k.x, k.y, k.text);
            c.dc.TextOut(k.x, k.y, k.text);
            {
                QFont f = font.GetQFont();
                f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoAntialias));
                QPainter p(&want);
                if (k.clip)
                    p.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
                if (k.bkMode == OPAQUE)
                    p.fillRect(QRect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top),
                               QColor::fromRgb(ColorRefToQRgb(0x30A0F0)));
                p.setRenderHint(QPainter::TextAntialiasing, false);
                p.setFont(f);
                p.setPen(QColor::fromRgb(ColorRefToQRgb(0x20E0FF)));
                p.drawText(QPoint(cell.left, cell.top + QFontMetrics(f).ascent()), QString::fromStdString(k.text));
            }
            int differ = 0;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 200; ++x)
                    differ += c.img().pixel(x, y) != want.pixel(x, y);
            EXPECT_EQ(differ, 0) << "round " << round;
            EXPECT_NE(c.img(), Canvas(200, 80, true).img()) << "nothing drawn";
        }
    }
}
