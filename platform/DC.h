// Device contexts with GDI's rules, drawn with the layer's own rasteriser on raster targets
// (the screen surface of a view, bitmaps) and with QPainter on printers and SVG pictures.
//
// Coordinates are integer device pixels, origin top left. Colours are COLORREF 0x00BBGGRR.
// State (colours, modes, alignment, selected objects, current position) belongs to the DC object
// and persists until it is changed, as in GDI. A DC object is used by one thread at a time; DCs
// of a view's screen surface take the surface's drawing lock around every primitive.
#pragma once

#include "common/WinTypes.h"
#include "platform/DCRaster.h"
#include "platform/Font.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRgb>
#include <QRect>
#include <climits>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPrinter;
class QSvgGenerator;
class QBuffer;

namespace platform {
class ScreenSurface;

enum class DCKind {
    None,     // not created, or deleted
    Window,   // the screen surface of a view
    Memory,   // the bitmap selected into it (none at rest)
    Printer,  // a QPainter on a QPrinter
    Picture,  // a QPainter on a QSvgGenerator (clipboard vector copy); no attribute context
};

// COLORREF (0x00BBGGRR) and Qt colours (0xAARRGGBB); alpha is always 0xFF.
constexpr QRgb ColorRefToQRgb(COLORREF c) { return raster::OpaquePixel(c); }
constexpr COLORREF QRgbToColorRef(QRgb c)
{
    return ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16);
}
inline QColor ColorRefToQColor(COLORREF c) { return QColor::fromRgb(ColorRefToQRgb(c)); }
inline COLORREF QColorToColorRef(const QColor& c) { return QRgbToColorRef(c.rgb()); }

// What a memory DC drew over a part of a surface, kept as bands of kBandRows rows with the
// columns and the rows each band's drawing reached (so that a narrow peak leaves the rest of its
// band out, and a curve that ends a few rows into a band, at the edge of a plot box, the rest of
// the band's rows: the margin below the box). Coordinates are those of the surface; anything
// outside the area is not kept.
class DamageBands {
public:
    static constexpr int kBandRows = 16;
    // Starts over, with nothing damaged, for area.
    void Reset(const QRect& area);
    const QRect& Area() const { return m_area; }
    // The pixels of part may have changed.
    void Add(const QRect& part);
    // Column x + i changed from row tops[i] to bottoms[i] (none where tops[i] > bottoms[i]).
    void AddColumns(int x, const int* tops, const int* bottoms, int columns);
    // Lines of the given pen width went through the points, each segment in turn.
    void AddLines(const POINT* points, int count, int penWidth);
    // Each damaged band as one rectangle, top to bottom; a band reaches from its leftmost to its
    // rightmost damaged column and from its highest to its lowest damaged row.
    void AppendRects(std::vector<QRect>& out) const;

private:
    void AddRows(int top, int bottom, int left, int right);  // inside the area, inclusive
    QRect m_area;
    std::vector<int> m_left, m_right;  // per band; left > right when the band is clean
    std::vector<int> m_top, m_bottom;  // per band: the rows reached (top > bottom when clean)
    std::vector<int> m_firstColumn, m_lastColumn;  // AddColumns' ends of each band
    // AddColumns' rows of each band: the highest top and the lowest band end of the spans that
    // start in it, the lowest bottom and the highest band start of those that end in it.
    struct BandRows {
        int topIn = INT_MAX, lastEnd = INT_MIN;
        int bottomIn = INT_MIN, firstStart = INT_MAX;
    };
    std::vector<BandRows> m_rows;
};

}  // namespace platform

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Mix modes (binary raster operations of pen and destination).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Text alignment.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// Pen styles. Every style but PS_NULL draws solid.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// Block transfers.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Clip results.
constexpr int ERROR_REGION = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// Device capabilities.
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_METAFILE = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

struct TEXTMETRIC {
    int tmHeight = 0;  // ascent + descent: the cell height
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
};

class CDC;

class CGdiObject {
public:
    enum class Type { Pen, Brush, Font, Bitmap };
    virtual ~CGdiObject() = default;
    Type GetObjectType() const { return m_type; }
    // TRUE when the object has been created (a pen, brush, font or bitmap exists).
    BOOL IsCreated() const { return m_created ? TRUE : FALSE; }
    // Back to the uncreated state. A DC that has the object selected keeps drawing with
    // a copy of a pen, brush or font, and keeps a selected bitmap's pixels alive.
    virtual BOOL DeleteObject();

protected:
    explicit CGdiObject(Type t) : m_type(t) {}
    Type m_type;
    bool m_created = false;
};

class CPen : public CGdiObject {
public:
    CPen() : CGdiObject(Type::Pen) {}
    CPen(int style, int width, COLORREF color);
    BOOL CreatePen(int style, int width, COLORREF color);
    int Style() const { return m_style; }
    int Width() const { return m_width; }
    COLORREF Color() const { return m_color; }

private:
    int m_style = PS_SOLID;
    int m_width = 0;
    COLORREF m_color = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() : CGdiObject(Type::Brush) {}
    explicit CBrush(COLORREF color);
    BOOL CreateSolidBrush(COLORREF color);
    // A brush that fills nothing (the stock NULL_BRUSH).
    BOOL CreateNullBrush();
    BOOL IsNull() const { return m_null ? TRUE : FALSE; }
    COLORREF Color() const { return m_color; }

private:
    COLORREF m_color = 0xFFFFFF;
    bool m_null = false;
};

class CFont : public CGdiObject {
public:
    CFont() : CGdiObject(Type::Font) {}
    BOOL CreateFontIndirect(const LOGFONTW* lf);
    // Copies the record the font was made from; returns its size in bytes, 0 when not created.
    int GetLogFont(LOGFONTW* lf) const;
    const QFont& GetQFont() const { return m_qfont; }
    // The font's forms for drawing (none when not created).
    const std::shared_ptr<const platform::FontForms>& Forms() const { return m_forms; }

private:
    LOGFONTW m_lf;
    QFont m_qfont;
    std::shared_ptr<const platform::FontForms> m_forms;
};

class CBitmap : public CGdiObject {
public:
    CBitmap() : CGdiObject(Type::Bitmap) {}
    // A bitmap of width x height pixels for drawing into with a memory DC (RGB32, starts black).
    // Zero sizes give an empty bitmap; negative sizes and failed allocations give FALSE.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL DeleteObject() override;
    SIZE GetSize() const;
    // The pixels, for copying to the clipboard and for pixel checks; null when not created.
    QImage* GetImage() { return m_image.get(); }
    const QImage* GetImage() const { return m_image.get(); }
    // A bitmap that is the part rect (device pixels) of the screen surface of window DC dc
    // itself: a memory DC with it selected draws straight onto the surface, at the surface's
    // coordinates and clipped to rect, and a BitBlt of rect back to the same place of the
    // surface copies nothing (it only asks for the repaint). FALSE, with nothing made, unless dc
    // is a window DC whose surface holds the whole of rect. The bitmap holds the surface's
    // drawing lock until it is deleted and no DC has it selected any more, so the surface is
    // neither resized nor painted meanwhile; make, select and delete it on one thread.
    BOOL CreateSurfacePart(CDC* dc, const RECT& rect);

private:
    friend class CDC;
    std::shared_ptr<QImage> m_image;
    POINT m_origin{0, 0};  // top left pixel in a selecting DC: (0, 0) but for a surface part
};

// The device context.
class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A DC drawing into a view's screen surface, starting from the default state.
    BOOL CreateWindowDC(std::shared_ptr<platform::ScreenSurface> surface);
    // A memory DC with no bitmap selected; its resolution is that of dc (96 when dc is null).
    BOOL CreateCompatibleDC(CDC* dc);
    // A printer DC drawing with painter, which the caller has begun on printer.
    BOOL CreatePrinterDC(QPainter* painter, QPrinter* printer);
    // A picture DC drawing with painter (begun on an SVG generator); no attribute context.
    BOOL CreatePictureDC(QPainter* painter);
    // Releases the target; the DC then draws nothing.
    BOOL DeleteDC();

    platform::DCKind GetKind() const { return m_kind; }
    // The surface a window DC draws into (null for every other kind).
    platform::ScreenSurface* GetSurface() const
    {
        return m_kind == platform::DCKind::Window ? m_surface.get() : nullptr;
    }
    // Non-null while the DC has a target (the output handle).
    const void* GetSafeHdc() const;
    BOOL IsPrinting() const;
    // FALSE for a picture DC, which has no device of its own (no page, no pixels).
    BOOL HasAttribDC() const;
    // TRUE for a window or memory DC that writes pixels (not one that only keeps state and
    // logs, such as a recording DC).
    BOOL WritesPixels() const { return IsRaster() && !m_stateOnly ? TRUE : FALSE; }
    // A picture DC reports LOGPIXELSX and LOGPIXELSY of its reference resolution (0 unless set)
    // and 0 for every other measure.
    int GetDeviceCaps(int index) const;
    // A picture's reference resolution: the dots per inch its drawing stands for, which decides
    // the height of its fonts (designed for 96). Refused (FALSE) for other kinds and for dpi < 0.
    BOOL SetReferenceResolution(int dpi);

    // State; each setter returns the previous value.
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);  // OPAQUE or TRANSPARENT; anything else is refused with 0
    int GetBkMode() const { return m_bkMode; }
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const { return m_textAlign; }
    int SetROP2(int mode);  // R2_BLACK..R2_WHITE; anything else is refused with 0
    int GetROP2() const { return m_rop2; }

    // Selecting returns the object selected before, so that callers can restore it.
    // A null or uncreated object is refused with a null result.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);  // memory DCs only
    CGdiObject* SelectObject(CGdiObject* object);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const { return m_pPen; }
    CBrush* GetCurrentBrush() const { return m_pBrush; }
    CFont* GetCurrentFont() const { return m_pFont; }
    CBitmap* GetCurrentBitmap() const { return m_pBitmap; }

    // Lines: from the current position to the end point, which is not drawn and becomes the
    // current position, so that chained lines touch each joint once.
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    POINT GetCurrentPosition() const { return m_cp; }
    virtual BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    // Segments between successive points, each without its end point; the current position
    // is neither used nor changed.
    virtual BOOL Polyline(const POINT* points, int count);
    // Polylines in turn, each with its own pen: run i is the next counts[i] points, drawn with
    // pens[i] as Polyline would draw them after selecting it. A raster target reaches its image
    // once for all the runs; any other selects each run's pen and calls Polyline for it. The
    // pen selected before is selected afterwards. With overlapping a raster target writes each
    // pixel once, in the colour of the last run over it (for curves drawn over each other).
    BOOL PolylineRuns(const POINT* points, const int* counts, CPen* const* pens, int runs,
                      bool overlapping = false);
    // A plot box with what lies on it, drawn in one go: parts[0..partCount) in turn (each a
    // rectangle as Rectangle draws it with a thin solid pen of colour pen and a solid brush of
    // colour brush, or with line a thin solid line from (rc.left, rc.top) to (rc.right,
    // rc.bottom), level or upright, as LineTo draws it), then PolylineRuns(points, counts, pens,
    // runs, true), then each of spans as ColumnSpans(x, tops, bottoms, columns) draws it with a
    // thin pen of its colour: the same pixels. A raster target in copy mode writes each pixel
    // once when every run is thin and its x never turns back; any other draws them in turn.
    // The pen, brush and current position are those of before.
    // With staleCount >= 0 the target holds the parts' pixels already but inside
    // stale[0..staleCount) (top to bottom, no two sharing a row): the parts are written only
    // there, the curves wherever they reach. Where curveDamage is given, the pixels the curves
    // (not the parts) may have written are added to it.
    struct BoxPart {
        RECT rc;
        COLORREF pen, brush;
        bool line;
    };
    struct SpanRun {
        int x;
        const int* tops;
        const int* bottoms;
        int columns;
        COLORREF colour;
    };
    BOOL BoxUnderCurves(const BoxPart* parts, int partCount, const POINT* points, const int* counts,
                        CPen* const* pens, int runs, const SpanRun* spans = nullptr, int spanCount = 0,
                        const RECT* stale = nullptr, int staleCount = -1,
                        platform::DamageBands* curveDamage = nullptr);
    // Vertical spans in the pen's colour: column x + i covers rows tops[i]..bottoms[i], both
    // ends drawn (none where tops[i] > bottoms[i]). A thin pen in copy mode on a raster target
    // writes them straight; anything else draws each as a line. The current position is kept.
    BOOL ColumnSpans(int x, const int* tops, const int* bottoms, int columns);
    // Column spans in turn, each drawn as a thin line of its colour from its top row down to
    // and with its bottom row. A raster target in R2_COPYPEN writes them into its image in one
    // call; any other draws each as a line with a pen of its colour. The pen selected before is
    // selected afterwards.
    BOOL ColumnSpans(const platform::ColumnSpan* spans, int count);
    // Where column spans may be written straight (platform::raster::PutColumnSpan) in place of
    // ColumnSpans(spans, count), for a drawer that writes each span as it makes it: a memory DC
    // with an image, in R2_COPYPEN, its clip applied. False for any other target, which takes
    // ColumnSpans. The target holds until the next call that draws or selects a bitmap. Spans
    // written so are then given to ColumnSpansWritten (where RecordsColumnSpans), which records
    // them as ColumnSpans records what it draws.
    bool ColumnSpanTarget(platform::ColumnTarget* target);
    bool RecordsColumnSpans() const { return m_damage != nullptr; }
    void ColumnSpansWritten(const platform::ColumnSpan* spans, int count);
    // Brush fill (alternate rule) plus pen outline, each covered pixel changed once.
    virtual BOOL Polygon(const POINT* points, int count);
    // Outline with the pen, interior with the brush, covering columns l..r-1 and rows t..b-1.
    virtual BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const RECT* rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
    // Fills l..r-1 by t..b-1, always as a copy (the mix mode does not apply).
    virtual void FillRect(const RECT* rc, CBrush* brush);
    virtual void FillSolidRect(const RECT* rc, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    // Rows y..y+rows-1 of columns x..x+width-1, row i in colors[i]: the pixels, repaints and
    // damage of FillSolidRect(x, y + i, width, 1, colors[i]) for each row, in one call on a
    // DC that writes pixels (else through those calls).
    void FillRows(int x, int y, int width, const COLORREF* colors, int rows);
    // The pixels of FillSolidRect(rc, color) but for those whose centres lie inside the polygon
    // by the alternate rule (the interior a Polygon's brush fills), left as they were for a
    // Polygon with a brush drawn as a copy straight after; the damage of the whole rectangle. On
    // a DC that does not write pixels or under a mix other than R2_COPYPEN, FillSolidRect(rc, color).
    void FillSolidRectAround(const RECT* rc, COLORREF color, const POINT* points, int count);

    // Text (UTF-8) placed by the alignment flags; with OPAQUE the cell is filled with the
    // background colour first. Glyphs are drawn in the text colour as a copy.
    virtual BOOL TextOut(int x, int y, const std::string& text);
    SIZE GetTextExtent(const std::string& text) const;
    // The cell text would cover when written at (x, y) with the current alignment and font:
    // what a label's box is sized from.
    virtual RECT GetTextBox(int x, int y, const std::string& text) const;
    // Metrics of the selected font; FALSE on a DC without attribute context.
    virtual BOOL GetTextMetrics(TEXTMETRIC* tm) const;
    // TRUE when a raster target writes text composed from its characters' own glyph pixels and
    // advances, which the selected font has been found to add up to the whole text's; FALSE
    // when it writes the text from a layout of the whole text (or is no raster target).
    BOOL ComposesText(const std::string& text) const;

    // Exact pixel copy from src (SRCCOPY), or a fill with BLACKNESS / WHITENESS.
    virtual BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc,
                        DWORD rop);
    // Copies the srcWidth x srcHeight pixels at (xSrc, ySrc) of the raster DC src scaled into
    // the width x height rectangle at (x, y); SRCCOPY only. Onto a printer or a picture the
    // image is drawn smoothly at the device's resolution; onto a raster DC each pixel takes
    // the nearest source pixel. Negative sizes are refused.
    virtual BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc,
                            int srcWidth, int srcHeight, DWORD rop);
    // Moves the pixels of scroll (the whole target when null) by (dx, dy) inside that
    // rectangle, also limited to clip when given; the uncovered strip is left as it was and
    // its bounding rectangle is returned in update when given. Raster targets only.
    virtual BOOL ScrollDC(int dx, int dy, const RECT* scroll, const RECT* clip,
                          void* updateRegion = nullptr, RECT* update = nullptr);

    // Clipping: every primitive drawn afterwards is limited to the intersection of the clip
    // rectangles given since the clip was last removed; SelectClipRgn(nullptr) removes it. Both
    // return NULLREGION when nothing can be drawn any more, else SIMPLEREGION.
    virtual int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(const RECT* rc)
    {
        return IntersectClipRect(rc->left, rc->top, rc->right, rc->bottom);
    }
    virtual int SelectClipRgn(const void* region);
    // The clip rectangle in effect; FALSE when there is none.
    BOOL GetClipRect(RECT* rc) const;

    // The font the DC draws with (the selected font's).
    const QFont& CurrentQFont() const { return m_font; }

    // From now on every primitive that writes pixels adds what it may have changed to damage
    // (null: to nothing); returns the recorder set before. Raster targets only.
    platform::DamageBands* SetDamageRecorder(platform::DamageBands* damage)
    {
        platform::DamageBands* old = m_damage;
        m_damage = damage;
        return old;
    }

protected:
    // Pen and brush values in effect (copied when selected).
    struct PenState {
        int style = PS_SOLID;
        int width = 0;
        COLORREF color = 0;
    };
    struct BrushState {
        COLORREF color = 0xFFFFFF;
        bool null = false;
    };
    const PenState& Pen() const { return m_pen; }
    const BrushState& Brush() const { return m_brush; }
    // Font metrics on the DC's device.
    void TextCell(const std::string& text, int* left, int* top, int* width, int* height,
                  int* ascent, int x, int y) const;
    // Starts a DC that only keeps state (the recording DC) as if it were of the given kind.
    void InitStateOnly(platform::DCKind kind, int dpi);

private:
    class RasterAccess;
    friend class RasterAccess;
    friend class CBitmap;
    void ResetState();
    bool IsRaster() const;
    void RepaintWindow();
    void DrawVectorLine(POINT a, POINT b);

    platform::DCKind m_kind = platform::DCKind::None;
    bool m_stateOnly = false;
    std::shared_ptr<platform::ScreenSurface> m_surface;
    std::shared_ptr<QImage> m_bitmapImage;
    POINT m_bitmapOrigin{0, 0};  // where m_bitmapImage's top left pixel lies in DC coordinates
    QPainter* m_painter = nullptr;
    int m_dpiX = 96;
    int m_dpiY = 96;
    int m_pageWidth = 0;   // printer: device pixels
    int m_pageHeight = 0;
    int m_pageWidthMm = 0;
    int m_pageHeightMm = 0;

    COLORREF m_textColor = 0x000000;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    UINT m_textAlign = TA_LEFT | TA_TOP;
    int m_rop2 = R2_COPYPEN;
    POINT m_cp;

    CPen* m_pPen = nullptr;
    PenState m_pen;
    CBrush* m_pBrush = nullptr;
    BrushState m_brush;
    CFont* m_pFont = nullptr;
    QFont m_font;
    // The selected font as raster targets draw it (without antialiasing), and the keys of both
    // forms, made once per font record (platform::FontForms): text layouts are looked up by
    // them on every text call.
    QFont m_rasterFont;
    std::string m_fontKey;  // UTF-8, as the layouts are looked up
    std::string m_rasterFontKey;
    CBitmap* m_pBitmap = nullptr;
    platform::DamageBands* m_damage = nullptr;
    bool m_hasClip = false;
    RECT m_clip{0, 0, 0, 0};
};

// Makes the DC's pending drawing visible; drawing is synchronous here, so there is nothing to
// wait for.
inline BOOL GdiFlush() { return TRUE; }

// A picture DC that records into an SVG document: logical 1600 x 800 units shown as
// 160 x 80 mm (the clipboard's vector copy).
class CPictureDC : public CDC {
public:
    CPictureDC();
    ~CPictureDC() override;
    // The height in millimetres follows from the width's scale.
    BOOL Create(int logicalWidth = 1600, int logicalHeight = 800, int widthMm = 160);
    // Ends the picture and returns the SVG document; empty when it was not created.
    QByteArray Close();

private:
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QSvgGenerator> m_generator;
    std::unique_ptr<QPainter> m_painterOwned;
};
