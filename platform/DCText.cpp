#include "platform/DC.h"

#include "platform/DCAccess.h"
#include "platform/DCRaster.h"
#include "platform/ScreenSurface.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Texts: each text laid out once per font and drawn from its layout, and texts of plain
// characters composed from their characters' glyph runs where the font is proved to allow it.

using platform::DCKind;

namespace {

// A row of a text's glyph pixels relative to the top left of its cell; x1 inclusive.
struct GlyphRun {
    int y, x0, x1;
    bool operator==(const GlyphRun&) const = default;
};

// One text laid out in one font: its advance and its drawing form. Labels, titles and axis texts
// repeat from pass to pass, so each is shaped once and drawn from its layout. The key holds the
// font's full description, so a changed font (face, size, DPI) never finds an old layout. One
// store per thread: a layout is not shared between threads.
struct TextLayout {
    bool measured = false;  // advance is taken
    bool drawingSet = false;  // drawing holds the text
    int advance = 0;
    QStaticText drawing;
    // The glyph pixels of the text drawn without antialiasing, as row runs relative to the
    // top left of its cell, made on first use for a raster target: a text drawn again is
    // written from its runs without a painter. Valid for the cell ascent glyphAscent only.
    std::vector<GlyphRun> glyphs;
    int glyphAscent = INT_MIN;
    bool glyphsExact = false;  // false: draw with a painter (the runs could not stand for it)
};

// What the texts of one font share, per thread: the font's metrics, made once instead of for
// every text, and the pieces that texts of plain characters are composed from.
//
// A text met for the first time (a live time label, a readout) would have to be shaped and
// drawn once through a painter. A layout places each glyph at the sum of the advances before it,
// in 64ths of a pixel, and without antialiasing the glyph's pixels follow from that position
// alone: its whole pixel moves them, its fraction chooses how the glyph is rendered. When the
// font keeps to that, a text is composed from its characters' advances and glyph runs, each
// character drawn alone once at every fraction of a pixel met. That is proved for the font
// before it is relied on: each character's advance must be the same in both forms of the font,
// and every pair of neighbouring characters (and every "ff" with the letter after it, where
// ligatures start) drawn and measured whole must give exactly the runs and advance composed
// from its parts. A kerned pair, a ligature or shaping that moves glyphs fails its check, and
// texts holding it keep the whole-text path; so do characters outside printable ASCII.
struct FontFacts {
    static constexpr int kFirst = 0x20, kCount = 0x7F - 0x20, kPhases = 64;
    FontFacts(const QFont& f, const QFont& r) : font(f), raster(r), metrics(f)
    {
        ascent = metrics.ascent();
        cell = metrics.ascent() + metrics.descent();
        exactAscent = QFontMetricsF(raster).ascent();
    }
    QFont font;    // measures the cell and advance
    QFont raster;  // draws the glyphs
    QFontMetrics metrics;
    int ascent = 0;
    int cell = 0;
    double exactAscent = 0.0;  // of the raster form, where its glyphs stand in their cell
    // GetTextMetrics's figures, taken on first use (a pass asks for them for every pane).
    bool widthsSet = false;
    int leading = 0, averageWidth = 0, maxWidth = 0;
    struct Phase {
        std::int8_t state = 0;  // 0 not yet drawn, 1 runs made, -1 not composable
        std::vector<GlyphRun> runs;  // relative to the whole pixel the glyph starts in
    };
    struct Piece {
        std::int8_t state = 0;  // 0 not yet measured, 1 composable, -1 not
        int advance64 = 0;      // in 64ths of a pixel, as layouts add them
        std::unique_ptr<std::array<Phase, kPhases>> phases;
    };
    std::array<Piece, kCount> pieces;
    std::array<std::int8_t, kCount * kCount> pairs{};  // 0 not yet proved, 1 holds, -1 not
    std::array<std::int8_t, kCount> afterFF{};         // "ff" and the character after it
};

// The facts of the font whose key (its UTF-8 description) is given, raster its raster form.
FontFacts& FactsOf(const std::string& key, const QFont& font, const QFont& raster)
{
    using Store = std::unordered_map<std::string, std::unique_ptr<FontFacts>>;
    static thread_local Store* store = nullptr;  // never destroyed: see the stock objects
    static thread_local FontFacts* last = nullptr;
    static thread_local std::string lastKey;
    if (last && key == lastKey)
        return *last;
    if (!store)
        store = new Store;
    auto it = store->find(key);
    if (it == store->end()) {
        if (store->size() >= 64)
            store->clear();  // a bound against fonts that never repeat
        it = store->emplace(key, std::make_unique<FontFacts>(font, raster)).first;
    }
    last = it->second.get();
    lastKey = key;
    return *last;
}

// With measured, the advance is taken as well; a layout only drawn from (the raster form of a
// font, whose cell the DC's own font gives) needs none.
// The texts are looked up by their UTF-8 bytes, so that a text drawn again is found without
// being converted to a QString. The drawing form is given its text when first drawn (Drawing).
TextLayout& LayoutOf(const std::string& fontKey, const QFontMetrics& metrics, const std::string& text,
                     bool measured = true)
{
    static thread_local QHash<QByteArray, TextLayout>* layouts = nullptr;
    if (!layouts)
        layouts = new QHash<QByteArray, TextLayout>;  // never destroyed: see the stock objects
    static thread_local std::string key;
    key.assign(fontKey);
    key += '\x1F';
    key += text;
    // Looked up through a view of the bytes; only a new text's key is copied.
    auto it = layouts->find(QByteArray::fromRawData(key.data(), qsizetype(key.size())));
    if (it == layouts->end()) {
        if (layouts->size() >= 4096)
            layouts->clear();  // readouts change every pass: a bound, not a history
        it = layouts->insert(QByteArray(key.data(), qsizetype(key.size())), TextLayout{});
    }
    TextLayout& layout = it.value();
    if (measured && !layout.measured) {
        layout.advance = metrics.horizontalAdvance(QString::fromStdString(text));
        layout.measured = true;
    }
    return layout;
}

void SetDrawing(QStaticText& drawing, const QString& text)
{
    drawing.setText(text);
    drawing.setTextFormat(Qt::PlainText);
    drawing.setPerformanceHint(QStaticText::AggressiveCaching);
}

// The layout's drawing form, given text (the layout's own) on first use.
QStaticText& Drawing(TextLayout& layout, const std::string& text)
{
    if (!layout.drawingSet) {
        SetDrawing(layout.drawing, QString::fromStdString(text));
        layout.drawingSet = true;
    }
    return layout.drawing;
}

// Draws drawing with its top left at (left, top + ascent - exactAscent) of img, as a copy in
// rgb, without antialiasing.
void PaintText(QImage& img, const QFont& font, const QStaticText& drawing, double exactAscent,
               double left, double top, int ascent, QRgb rgb)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(QColor::fromRgb(rgb));
    p.drawStaticText(QPointF(left, top + ascent - exactAscent), drawing);
}

// The glyph runs of drawing for a cell of width x height with the given ascent: the text drawn
// once in white on black into an image of its cell with a margin of the cell's height on every
// side (the part a window asks to repaint). Runs stand for the painter only when every pixel
// came out black or white and no glyph reached the margin's outer edge; otherwise FALSE (the
// painter keeps drawing the text). The runs are whole rows of pixels, top to bottom and left to
// right. x moves the text right by a fraction of a pixel.
bool ScanGlyphRuns(const QFont& font, const QStaticText& drawing, double exactAscent, int width,
                   int height, int ascent, std::vector<GlyphRun>* runs, double x = 0.0)
{
    runs->clear();
    const int m = height;
    const int cw = width + 2 * m, ch = height + 2 * m;
    if (cw <= 0 || ch <= 0)
        return false;
    // One canvas per thread with its painter kept open, grown to the largest text so far and
    // drawn into through a clip of this text's size: readouts that change every pass make a new
    // layout every pass, and a new image or painter would make a new paint engine or state (with
    // their buffers) for each.
    struct Canvas {
        QImage image;
        QPainter painter;
    };
    static thread_local Canvas* c = nullptr;  // never destroyed: see the stock objects
    if (!c)
        c = new Canvas;
    if (c->image.width() < cw || c->image.height() < ch) {
        if (c->painter.isActive())
            c->painter.end();
        c->image = QImage(std::max(c->image.width(), cw), std::max(c->image.height(), ch),
                          QImage::Format_RGB32);
        if (c->image.isNull() || !c->painter.begin(&c->image)) {
            c->image = QImage();
            return false;
        }
        c->painter.setRenderHint(QPainter::Antialiasing, false);
        c->painter.setRenderHint(QPainter::TextAntialiasing, false);
        c->painter.setPen(QColor::fromRgb(0xFFFFFFFFu));
    }
    QImage* canvas = &c->image;
    for (int y = 0; y < ch; ++y)
        platform::raster::FillPixels(reinterpret_cast<QRgb*>(canvas->scanLine(y)), size_t(cw),
                                     0xFF000000u);
    c->painter.setClipRect(QRect(0, 0, cw, ch));
    c->painter.setFont(font);
    c->painter.drawStaticText(QPointF(m + x, m + ascent - exactAscent), drawing);
    for (int y = 0; y < ch; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas->constScanLine(y));
        int start = -1;
        for (int x = 0; x <= cw; ++x) {
            const QRgb v = x < cw ? (row[x] | 0xFF000000u) : 0xFF000000u;
            if (v != 0xFF000000u && v != 0xFFFFFFFFu)
                return false;  // a blended pixel: not a plain copy of the text colour
            const bool on = v == 0xFFFFFFFFu;
            if (on && (x == 0 || y == 0 || x == cw - 1 || y == ch - 1))
                return false;  // the glyphs may reach further than the margin
            if (on && start < 0)
                start = x;
            if (!on && start >= 0) {
                runs->push_back(GlyphRun{y - m, start - m, x - 1 - m});
                start = -1;
            }
        }
    }
    return true;
}

// Makes layout's glyph runs for the cell ascent.
void MakeGlyphRuns(TextLayout& layout, const FontFacts& facts, const std::string& text, int width,
                   int height, int ascent)
{
    layout.glyphAscent = ascent;
    layout.glyphsExact = ScanGlyphRuns(facts.raster, Drawing(layout, text), facts.exactAscent,
                                       width, height, ascent, &layout.glyphs);
}

// The character's piece, measured on first use.
const FontFacts::Piece& PieceOf(FontFacts& facts, unsigned char c)
{
    FontFacts::Piece& piece = facts.pieces[c - FontFacts::kFirst];
    if (piece.state != 0)
        return piece;
    piece.state = -1;
    const QString s{QChar(char16_t(c))};
    const qreal advance = QFontMetricsF(facts.font).horizontalAdvance(s);
    const qreal advance64 = advance * FontFacts::kPhases;
    if (advance64 != std::floor(advance64) || advance64 < 0 || advance64 > 1 << 20 ||
        QFontMetricsF(facts.raster).horizontalAdvance(s) != advance)
        return piece;  // not in a layout's steps, or one the raster form does not share
    piece.advance64 = int(advance64);
    piece.phases = std::make_unique<std::array<FontFacts::Phase, FontFacts::kPhases>>();
    piece.state = 1;
    return piece;
}

// The runs of the (composable) character c drawn alone phase 64ths of a pixel right of a whole
// pixel, made on first use; null when they cannot stand for the painter.
const std::vector<GlyphRun>* RunsAt(FontFacts& facts, unsigned char c, int phase)
{
    FontFacts::Piece& piece = facts.pieces[c - FontFacts::kFirst];
    FontFacts::Phase& p = (*piece.phases)[size_t(phase)];
    if (p.state == 0) {
        QStaticText drawing;
        SetDrawing(drawing, QString{QChar(char16_t(c))});
        const int width = (phase + piece.advance64 + FontFacts::kPhases - 1) / FontFacts::kPhases;
        p.state = ScanGlyphRuns(facts.raster, drawing, facts.exactAscent, width, facts.cell,
                                facts.ascent, &p.runs, double(phase) / FontFacts::kPhases)
                      ? 1
                      : -1;
    }
    return p.state == 1 ? &p.runs : nullptr;
}

// The advance of a text whose characters' advances add up to advance64, as the font's metrics
// round it (half a pixel up).
int RoundedAdvance(long long advance64)
{
    return int((advance64 + FontFacts::kPhases / 2) / FontFacts::kPhases);
}

// Calls place(runs, x) for each character of text (composable) with its runs and the whole
// pixel they start from; FALSE when a character's runs cannot stand for the painter. The
// advance into *advance64.
template <class Place>
bool ForEachPiece(FontFacts& facts, const std::string& text, long long* advance64, Place&& place)
{
    long long at = 0;
    for (unsigned char c : text) {
        const std::vector<GlyphRun>* runs = RunsAt(facts, c, int(at % FontFacts::kPhases));
        if (!runs)
            return false;
        place(*runs, int(at / FontFacts::kPhases));
        at += facts.pieces[c - FontFacts::kFirst].advance64;
    }
    *advance64 = at;
    return true;
}

// The runs of text (composable) composed from its pieces as whole rows, top to bottom and left to
// right, as ScanGlyphRuns gives them, and its advance in 64ths of a pixel; FALSE when a piece's
// runs cannot stand for the painter.
bool ComposeRuns(FontFacts& facts, const std::string& text, std::vector<GlyphRun>* runs,
                 long long* advance64)
{
    std::vector<GlyphRun> all;
    if (!ForEachPiece(facts, text, advance64, [&all](const std::vector<GlyphRun>& piece, int x) {
            for (const GlyphRun& r : piece)
                all.push_back(GlyphRun{r.y, r.x0 + x, r.x1 + x});
        }))
        return false;
    std::sort(all.begin(), all.end(), [](const GlyphRun& a, const GlyphRun& b) {
        return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
    });
    runs->clear();
    for (const GlyphRun& r : all) {
        if (!runs->empty() && runs->back().y == r.y && r.x0 <= runs->back().x1 + 1)
            runs->back().x1 = std::max(runs->back().x1, r.x1);
        else
            runs->push_back(r);
    }
    return true;
}

// TRUE when text (of composable characters) drawn and measured whole gives what its pieces
// compose.
bool WholeMatchesComposed(FontFacts& facts, const std::string& text)
{
    std::vector<GlyphRun> composed, whole;
    long long advance64 = 0;
    if (!ComposeRuns(facts, text, &composed, &advance64))
        return false;
    const QString s = QString::fromStdString(text);
    const int advance = RoundedAdvance(advance64);
    if (facts.metrics.horizontalAdvance(s) != advance ||
        QFontMetricsF(facts.font).horizontalAdvance(s) * FontFacts::kPhases != qreal(advance64) ||
        QFontMetricsF(facts.raster).horizontalAdvance(s) * FontFacts::kPhases != qreal(advance64))
        return false;
    QStaticText drawing;
    SetDrawing(drawing, s);
    return ScanGlyphRuns(facts.raster, drawing, facts.exactAscent, advance + 1, facts.cell,
                         facts.ascent, &whole) &&
           whole == composed;
}

// TRUE when text may be composed from its characters' pieces in this font (see FontFacts);
// then its advance into *advance. Each check is made once per font, when first needed.
bool Composable(FontFacts& facts, const std::string& text, int* advance)
{
    long long at = 0;
    unsigned char before = 0, twoBefore = 0;
    for (unsigned char c : text) {
        if (c < FontFacts::kFirst || c >= FontFacts::kFirst + FontFacts::kCount)
            return false;
        const FontFacts::Piece& piece = PieceOf(facts, c);
        if (piece.state != 1)
            return false;
        if (before) {
            std::int8_t& pair =
                facts.pairs[(before - FontFacts::kFirst) * FontFacts::kCount + (c - FontFacts::kFirst)];
            if (pair == 0)
                pair = WholeMatchesComposed(facts, std::string{char(before), char(c)}) ? 1 : -1;
            if (pair != 1)
                return false;
        }
        if (twoBefore == 'f' && before == 'f') {
            std::int8_t& triple = facts.afterFF[c - FontFacts::kFirst];
            if (triple == 0)
                triple = WholeMatchesComposed(facts, std::string{'f', 'f', char(c)}) ? 1 : -1;
            if (triple != 1)
                return false;
        }
        at += piece.advance64;
        twoBefore = before;
        before = c;
    }
    *advance = RoundedAdvance(at);
    return true;
}

// Writes runs placed with their cell's top left at (left, top) of img in rgb, inside img.
void FillRuns(QImage& img, const std::vector<GlyphRun>& runs, int left, int top, QRgb rgb)
{
    const int w = img.width(), h = img.height();
    uchar* bits = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    for (const GlyphRun& run : runs) {
        const int y = top + run.y;
        if (y < 0 || y >= h)
            continue;
        const int x0 = std::max(0, left + run.x0);
        const int x1 = std::min(w - 1, left + run.x1);
        if (x0 <= x1) {
            auto* row = reinterpret_cast<QRgb*>(bits + y * bpl);
            platform::raster::FillPixels(row + x0, size_t(x1 - x0 + 1), rgb);
        }
    }
}

}  // namespace

void CDC::TextCell(const std::string& text, int* left, int* top, int* width, int* height,
                   int* ascent, int x, int y) const
{
    int adv = 0, asc = 0, cell = 0;
    if (m_painter && m_painter->device()) {
        const QFontMetrics fm(m_font, m_painter->device());
        adv = fm.horizontalAdvance(QString::fromStdString(text));
        asc = fm.ascent();
        cell = fm.ascent() + fm.descent();
    } else {
        FontFacts& facts = FactsOf(m_fontKey, m_font, m_rasterFont);
        if (!Composable(facts, text, &adv))
            adv = LayoutOf(m_fontKey, facts.metrics, text).advance;
        asc = facts.ascent;
        cell = facts.cell;
    }
    int x0 = x;
    if ((m_textAlign & TA_CENTER) == TA_CENTER)
        x0 = x - adv / 2;
    else if (m_textAlign & TA_RIGHT)
        x0 = x - adv;
    int y0 = y;
    if ((m_textAlign & TA_BASELINE) == TA_BASELINE)
        y0 = y - asc;
    else if (m_textAlign & TA_BOTTOM)
        y0 = y - cell;
    *left = x0;
    *top = y0;
    *width = adv;
    *height = cell;
    *ascent = asc;
}

BOOL CDC::TextOut(int x, int y, const std::string& text)
{
    if (m_kind == DCKind::None)
        return FALSE;
    if (text.empty())
        return TRUE;
    int left, top, width, height, ascent;
    TextCell(text, &left, &top, &width, &height, &ascent, x, y);
    const QRect cell(left, top, width, height);
    if (IsRaster()) {
        RasterAccess r(*this);
        QImage* img = r.Image();
        if (!img)
            return TRUE;
        if (m_bkMode == OPAQUE)
            platform::raster::Fill(*img, r.At(cell), platform::ColorRefToQRgb(m_bkColor));
        const QRgb rgb = platform::ColorRefToQRgb(m_textColor);
        const QRect local = r.At(cell);
        FontFacts& facts = FactsOf(m_fontKey, m_font, m_rasterFont);
        int composed = 0;
        long long advance64 = 0;
        // Composed: each character's runs where the whole text's layout puts them, once all
        // of them are known to stand for the painter.
        auto none = [](const std::vector<GlyphRun>&, int) {};
        auto fill = [&](const std::vector<GlyphRun>& runs, int x) {
            FillRuns(*img, runs, local.left() + x, local.top(), rgb);
        };
        if (ascent == facts.ascent && height == facts.cell && Composable(facts, text, &composed) &&
            composed == width && ForEachPiece(facts, text, &advance64, none)) {
            ForEachPiece(facts, text, &advance64, fill);
        } else {
            TextLayout& layout = LayoutOf(m_rasterFontKey, facts.metrics, text, false);
            if (layout.glyphAscent != ascent)
                MakeGlyphRuns(layout, facts, text, width, height, ascent);
            if (layout.glyphsExact)
                FillRuns(*img, layout.glyphs, local.left(), local.top(), rgb);
            else
                PaintText(*img, m_rasterFont, Drawing(layout, text), facts.exactAscent,
                          local.left(), local.top(), ascent, rgb);
        }
        // Glyphs may reach past their cell (italics, accents, bearings): a margin of the cell's
        // height on every side covers them.
        r.Changed(r.At(cell).adjusted(-height, -height, height, height));
    } else if (m_painter) {
        if (m_bkMode == OPAQUE)
            m_painter->fillRect(cell, platform::ColorRefToQColor(m_bkColor));
        m_painter->setFont(m_font);
        m_painter->setPen(platform::ColorRefToQColor(m_textColor));
        m_painter->drawText(QPoint(left, top + ascent), QString::fromStdString(text));
    }
    return TRUE;
}

SIZE CDC::GetTextExtent(const std::string& text) const
{
    int left, top, width, height, ascent;
    TextCell(text, &left, &top, &width, &height, &ascent, 0, 0);
    return SIZE{width, height};
}

RECT CDC::GetTextBox(int x, int y, const std::string& text) const
{
    int left, top, width, height, ascent;
    TextCell(text, &left, &top, &width, &height, &ascent, x, y);
    return RECT{left, top, left + width, top + height};
}

BOOL CDC::ComposesText(const std::string& text) const
{
    if (!IsRaster() || (m_painter && m_painter->device()) || text.empty())
        return FALSE;
    FontFacts& facts = FactsOf(m_fontKey, m_font, m_rasterFont);
    int advance = 0;
    long long advance64 = 0;
    return Composable(facts, text, &advance) &&
           ForEachPiece(facts, text, &advance64, [](const std::vector<GlyphRun>&, int) {});
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    // A picture measures its fonts on the device it records into, as it draws them.
    if (!tm || m_kind == DCKind::None)
        return FALSE;
    int leading, averageWidth, maxWidth;
    if (m_painter && m_painter->device()) {
        const QFontMetrics fm(m_font, m_painter->device());
        tm->tmAscent = fm.ascent();
        tm->tmDescent = fm.descent();
        leading = fm.leading();
        averageWidth = fm.averageCharWidth();
        maxWidth = fm.maxWidth();
    } else {
        FontFacts& facts = FactsOf(m_fontKey, m_font, m_rasterFont);
        if (!facts.widthsSet) {
            facts.leading = facts.metrics.leading();
            facts.averageWidth = facts.metrics.averageCharWidth();
            facts.maxWidth = facts.metrics.maxWidth();
            facts.widthsSet = true;
        }
        tm->tmAscent = facts.ascent;
        tm->tmDescent = facts.cell - facts.ascent;
        leading = facts.leading;
        averageWidth = facts.averageWidth;
        maxWidth = facts.maxWidth;
    }
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    const int em = m_font.pixelSize();
    tm->tmInternalLeading = em > 0 ? std::max(0, tm->tmHeight - em) : 0;
    tm->tmExternalLeading = std::max(0, leading);
    tm->tmAveCharWidth = averageWidth;
    tm->tmMaxCharWidth = maxWidth;
    tm->tmWeight = m_font.weight();
    return TRUE;
}
