#include "platform/DC.h"

#include "platform/DCRaster.h"
#include "platform/ScreenSurface.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontMetrics>
#include <QHash>
#include <QStaticText>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

using platform::DCKind;

namespace {

// The stock objects; built once and never destroyed (fonts must not outlive the application's
// font database at exit).
struct StockObjects {
    CPen blackPen{PS_SOLID, 0, RGB(0, 0, 0)};
    CPen whitePen{PS_SOLID, 0, RGB(255, 255, 255)};
    CPen nullPen{PS_NULL, 0, RGB(0, 0, 0)};
    CBrush whiteBrush{RGB(255, 255, 255)};
    CBrush ltgrayBrush{RGB(192, 192, 192)};
    CBrush grayBrush{RGB(128, 128, 128)};
    CBrush dkgrayBrush{RGB(64, 64, 64)};
    CBrush blackBrush{RGB(0, 0, 0)};
    CBrush nullBrush;
    CFont systemFont;
    CBitmap noBitmap;  // what a memory DC holds at rest: nothing to draw into

    StockObjects()
    {
        nullBrush.CreateNullBrush();
        LOGFONTW lf;
        lf.lfHeight = -12;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        systemFont.CreateFontIndirect(&lf);
        noBitmap.CreateCompatibleBitmap(nullptr, 0, 0);
    }
};

StockObjects& Stock()
{
    static StockObjects* s = new StockObjects;
    return *s;
}

RECT Normalized(int l, int t, int r, int b)
{
    return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

QRect ToQRect(const RECT& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

bool Inverting(int rop) { return rop == R2_NOT || rop == R2_XORPEN || rop == R2_NOTXORPEN; }

}  // namespace

// ---- objects ----

BOOL CGdiObject::DeleteObject()
{
    const bool was = m_created;
    m_created = false;
    return was ? TRUE : FALSE;
}

CPen::CPen(int style, int width, COLORREF color) : CGdiObject(Type::Pen)
{
    CreatePen(style, width, color);
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    if (width < 0)
        return FALSE;
    m_style = style;
    m_width = width;
    m_color = color & 0xFFFFFF;
    m_created = true;
    return TRUE;
}

CBrush::CBrush(COLORREF color) : CGdiObject(Type::Brush) { CreateSolidBrush(color); }

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    m_color = color & 0xFFFFFF;
    m_null = false;
    m_created = true;
    return TRUE;
}

BOOL CBrush::CreateNullBrush()
{
    m_null = true;
    m_created = true;
    return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf)
{
    if (!lf)
        return FALSE;
    m_lf = *lf;
    m_forms = platform::MakeFontForms(m_lf);
    m_qfont = m_forms->font;
    m_created = true;
    return TRUE;
}

int CFont::GetLogFont(LOGFONTW* lf) const
{
    if (!m_created || !lf)
        return 0;
    *lf = m_lf;
    return int(sizeof(LOGFONTW));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    if (width < 0 || height < 0)
        return FALSE;
    auto img = std::make_shared<QImage>();
    if (width > 0 && height > 0) {
        *img = QImage(width, height, QImage::Format_RGB32);
        if (img->isNull())
            return FALSE;
        img->fill(0xFF000000u);
    }
    m_image = std::move(img);
    m_origin = POINT{0, 0};
    m_created = true;
    return TRUE;
}

BOOL CBitmap::CreateSurfacePart(CDC* dc, const RECT& rect)
{
    if (!dc || dc->m_kind != DCKind::Window || dc->m_stateOnly || !dc->m_surface)
        return FALSE;
    if (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top)
        return FALSE;
    // The view over the surface's pixels and the lock that keeps them in place, one object that
    // goes with the last DC or bitmap holding the view.
    struct Part {
        explicit Part(std::recursive_mutex& lock) : hold(lock) {}
        platform::DrawLocker hold;
        QImage view;
    };
    auto part = std::make_shared<Part>(dc->m_surface->DrawLock());
    QImage& surface = dc->m_surface->Image();
    if (surface.isNull() || surface.format() != QImage::Format_RGB32 || rect.right > surface.width() ||
        rect.bottom > surface.height())
        return FALSE;
    // Whoever holds the part may draw anywhere in it.
    dc->m_surface->NoteWrite(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
    const qsizetype bpl = surface.bytesPerLine();
    uchar* origin = surface.bits() + qsizetype(rect.top) * bpl + qsizetype(rect.left) * 4;
    part->view = QImage(origin, rect.right - rect.left, rect.bottom - rect.top, bpl, QImage::Format_RGB32);
    if (part->view.isNull())
        return FALSE;
    m_image = std::shared_ptr<QImage>(part, &part->view);
    m_origin = POINT{rect.left, rect.top};
    m_created = true;
    return TRUE;
}

BOOL CBitmap::DeleteObject()
{
    m_image.reset();
    m_origin = POINT{0, 0};
    return CGdiObject::DeleteObject();
}

SIZE CBitmap::GetSize() const
{
    if (!m_image)
        return SIZE{};
    return SIZE{m_image->width(), m_image->height()};
}

// ---- raster access ----

// The image a raster DC draws into, with the surface's drawing lock held while it exists; asks
// the view for a repaint afterwards when the surface was drawn on.
class CDC::RasterAccess {
public:
    // With clipped, the image is the part inside the DC's clip rectangle, and coordinates are
    // passed through At() first; reading a source ignores the clip.
    explicit RasterAccess(const CDC& dc, bool clipped = true) : m_dc(dc)
    {
        if (dc.m_kind == DCKind::Window && dc.m_surface) {
            m_lock.emplace(dc.m_surface->DrawLock());
            m_img = &dc.m_surface->Image();
        } else if (dc.m_kind == DCKind::Memory && dc.m_bitmapImage) {
            m_img = dc.m_bitmapImage.get();
            // A part of a surface starts at its place on the surface.
            m_dx = dc.m_bitmapOrigin.x;
            m_dy = dc.m_bitmapOrigin.y;
        }
        if (m_img && m_img->isNull())
            m_img = nullptr;
        if (m_img && clipped && dc.m_hasClip) {
            const RECT& c = dc.m_clip;
            const QRect part = QRect(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1))
                                   .intersected(m_img->rect().translated(m_dx, m_dy));
            if (part.isEmpty() || c.right <= c.left || c.bottom <= c.top) {
                m_img = nullptr;
                return;
            }
            m_full = m_img;
            const qsizetype bpl = m_img->bytesPerLine();
            uchar* origin = m_img->bits() + (part.top() - m_dy) * bpl + (part.left() - m_dx) * 4;
            m_view = QImage(origin, part.width(), part.height(), bpl, m_img->format());
            m_img = &m_view;
            m_dx = part.left();
            m_dy = part.top();
        }
    }
    POINT At(POINT p) const { return POINT{p.x - m_dx, p.y - m_dy}; }
    QRect At(const QRect& r) const { return r.translated(-m_dx, -m_dy); }
    int Dx() const { return m_dx; }
    int Dy() const { return m_dy; }
    ~RasterAccess()
    {
        if (m_img && !m_changed.isEmpty() && m_dc.m_kind == DCKind::Window) {
            m_dc.m_surface->NoteWrite(m_changed);
            m_dc.m_surface->RequestRepaint(m_changed);
        }
    }
    QImage* Image() { return m_img; }
    // The pixels inside part (coordinates of Image()) may have changed; the repaint asks for
    // no more than that part of the surface.
    void Changed(const QRect& part)
    {
        if (!m_img)
            return;
        const QRect changed = part.intersected(m_img->rect()).translated(m_dx, m_dy);
        m_changed |= changed;
        if (m_dc.m_damage)
            m_dc.m_damage->Add(changed);
    }
    // The whole image may have changed.
    void Changed() { Changed(m_img ? m_img->rect() : QRect()); }

private:
    const CDC& m_dc;
    std::optional<platform::DrawLocker> m_lock;
    QImage* m_img = nullptr;
    QImage* m_full = nullptr;
    QImage m_view;
    int m_dx = 0, m_dy = 0;
    QRect m_changed;  // surface coordinates
};

// ---- the DC ----

CDC::CDC() { ResetState(); }

CDC::~CDC() = default;

void CDC::ResetState()
{
    m_hasClip = false;
    StockObjects& s = Stock();
    m_textColor = 0x000000;
    m_bkColor = 0xFFFFFF;
    m_bkMode = OPAQUE;
    m_textAlign = TA_LEFT | TA_TOP;
    m_rop2 = R2_COPYPEN;
    m_cp = POINT{};
    m_pPen = nullptr;
    m_pBrush = nullptr;
    m_pFont = nullptr;
    SelectObject(&s.blackPen);
    SelectObject(&s.whiteBrush);
    SelectObject(&s.systemFont);
    m_pBitmap = &s.noBitmap;
    m_bitmapImage.reset();
    m_bitmapOrigin = POINT{0, 0};
}

BOOL CDC::CreateWindowDC(std::shared_ptr<platform::ScreenSurface> surface)
{
    if (!surface)
        return FALSE;
    DeleteDC();
    ResetState();
    m_kind = DCKind::Window;
    m_surface = std::move(surface);
    return TRUE;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    const int dpiX = dc ? dc->GetDeviceCaps(LOGPIXELSX) : 96;
    const int dpiY = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    DeleteDC();
    ResetState();
    m_kind = DCKind::Memory;
    m_dpiX = dpiX > 0 ? dpiX : 96;
    m_dpiY = dpiY > 0 ? dpiY : 96;
    return TRUE;
}

BOOL CDC::CreatePrinterDC(QPainter* painter, QPrinter* printer)
{
    if (!painter || !printer || !painter->isActive())
        return FALSE;
    DeleteDC();
    ResetState();
    m_kind = DCKind::Printer;
    m_painter = painter;
    m_dpiX = m_dpiY = printer->resolution();
    return TRUE;
}

BOOL CDC::CreatePictureDC(QPainter* painter)
{
    if (!painter || !painter->isActive())
        return FALSE;
    DeleteDC();
    ResetState();
    m_kind = DCKind::Picture;
    m_painter = painter;
    m_dpiX = m_dpiY = 0;
    return TRUE;
}

void CDC::InitStateOnly(DCKind kind, int dpi)
{
    DeleteDC();
    ResetState();
    m_kind = kind;
    m_stateOnly = true;
    m_dpiX = m_dpiY = kind == DCKind::Picture ? 0 : dpi;
}

BOOL CDC::DeleteDC()
{
    const bool had = m_kind != DCKind::None;
    m_kind = DCKind::None;
    m_stateOnly = false;
    m_surface.reset();
    m_bitmapImage.reset();
    m_bitmapOrigin = POINT{0, 0};
    m_pBitmap = &Stock().noBitmap;
    m_painter = nullptr;
    return had ? TRUE : FALSE;
}

const void* CDC::GetSafeHdc() const { return m_kind == DCKind::None ? nullptr : this; }

BOOL CDC::IsPrinting() const { return m_kind == DCKind::Printer ? TRUE : FALSE; }

BOOL CDC::HasAttribDC() const
{
    return (m_kind != DCKind::None && m_kind != DCKind::Picture) ? TRUE : FALSE;
}

bool CDC::IsRaster() const { return m_kind == DCKind::Window || m_kind == DCKind::Memory; }

int CDC::GetDeviceCaps(int index) const
{
    if (index == TECHNOLOGY) {
        switch (m_kind) {
        case DCKind::Printer: return DT_RASPRINTER;
        case DCKind::Picture: return DT_METAFILE;
        case DCKind::None: return 0;
        default: return DT_RASDISPLAY;
        }
    }
    if (m_kind == DCKind::Picture)
        return index == LOGPIXELSX ? m_dpiX : index == LOGPIXELSY ? m_dpiY : 0;
    if (m_kind == DCKind::None)
        return 0;
    int dpiX = m_dpiX, dpiY = m_dpiY;
    int w = 0, h = 0;
    if (m_kind == DCKind::Window && m_surface && !m_stateOnly) {
        dpiX = dpiY = m_surface->Dpi();
        const QSize s = m_surface->Size();
        w = s.width();
        h = s.height();
    } else if (m_kind == DCKind::Memory && m_bitmapImage) {
        // A part of a surface reaches from the DC's origin to the part's far corner.
        w = m_bitmapOrigin.x + m_bitmapImage->width();
        h = m_bitmapOrigin.y + m_bitmapImage->height();
    } else if (m_kind == DCKind::Printer && m_painter && m_painter->device()) {
        w = m_painter->device()->width();
        h = m_painter->device()->height();
    }
    switch (index) {
    case LOGPIXELSX: return dpiX;
    case LOGPIXELSY: return dpiY;
    case HORZRES: return w;
    case VERTRES: return h;
    case HORZSIZE: return dpiX > 0 ? int(std::lround(w * 25.4 / dpiX)) : 0;
    case VERTSIZE: return dpiY > 0 ? int(std::lround(h * 25.4 / dpiY)) : 0;
    case BITSPIXEL: return IsRaster() ? 32 : 24;
    default: return 0;
    }
}

BOOL CDC::SetReferenceResolution(int dpi)
{
    if (m_kind != DCKind::Picture || dpi < 0)
        return FALSE;
    m_dpiX = m_dpiY = dpi;
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF c)
{
    const COLORREF old = m_textColor;
    m_textColor = c & 0xFFFFFF;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF c)
{
    const COLORREF old = m_bkColor;
    m_bkColor = c & 0xFFFFFF;
    return old;
}

int CDC::SetBkMode(int mode)
{
    if (mode != OPAQUE && mode != TRANSPARENT)
        return 0;
    const int old = m_bkMode;
    m_bkMode = mode;
    return old;
}

UINT CDC::SetTextAlign(UINT flags)
{
    const UINT old = m_textAlign;
    m_textAlign = flags;
    return old;
}

int CDC::SetROP2(int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    const int old = m_rop2;
    m_rop2 = mode;
    return old;
}

CPen* CDC::SelectObject(CPen* pen)
{
    if (!pen || !pen->IsCreated())
        return nullptr;
    CPen* old = m_pPen;
    m_pPen = pen;
    m_pen = PenState{pen->Style(), pen->Width(), pen->Color()};
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (!brush || !brush->IsCreated())
        return nullptr;
    CBrush* old = m_pBrush;
    m_pBrush = brush;
    m_brush = BrushState{brush->Color(), brush->IsNull() == TRUE};
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    if (!font || !font->IsCreated())
        return nullptr;
    CFont* old = m_pFont;
    m_pFont = font;
    const platform::FontForms& forms = *font->Forms();
    m_font = forms.font;
    m_rasterFont = forms.raster;
    m_fontKey = forms.key;
    m_rasterFontKey = forms.rasterKey;
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    if (!bitmap || !bitmap->IsCreated() || m_kind != DCKind::Memory)
        return nullptr;
    CBitmap* old = m_pBitmap;
    m_pBitmap = bitmap;
    m_bitmapImage = bitmap->m_image;
    m_bitmapOrigin = bitmap->m_origin;
    return old;
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object)
        return nullptr;
    switch (object->GetObjectType()) {
    case CGdiObject::Type::Pen: return SelectObject(static_cast<CPen*>(object));
    case CGdiObject::Type::Brush: return SelectObject(static_cast<CBrush*>(object));
    case CGdiObject::Type::Font: return SelectObject(static_cast<CFont*>(object));
    case CGdiObject::Type::Bitmap: return SelectObject(static_cast<CBitmap*>(object));
    }
    return nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    StockObjects& s = Stock();
    switch (index) {
    case WHITE_BRUSH: return SelectObject(&s.whiteBrush);
    case LTGRAY_BRUSH: return SelectObject(&s.ltgrayBrush);
    case GRAY_BRUSH: return SelectObject(&s.grayBrush);
    case DKGRAY_BRUSH: return SelectObject(&s.dkgrayBrush);
    case BLACK_BRUSH: return SelectObject(&s.blackBrush);
    case NULL_BRUSH: return SelectObject(&s.nullBrush);
    case WHITE_PEN: return SelectObject(&s.whitePen);
    case BLACK_PEN: return SelectObject(&s.blackPen);
    case NULL_PEN: return SelectObject(&s.nullPen);
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: return SelectObject(&s.systemFont);
    default: return nullptr;
    }
}

POINT CDC::MoveTo(int x, int y)
{
    const POINT old = m_cp;
    m_cp = POINT{x, y};
    return old;
}

namespace {

// The box of the pixels that lines of the given pen width through points may touch, clipped
// to bounds; the points may lie anywhere in the int range.
QRect LinesBox(const POINT* points, int count, int penWidth, const QRect& bounds)
{
    if (count <= 0)
        return QRect();
    std::int64_t l = points[0].x, t = points[0].y, r = l, b = t;
    for (int i = 1; i < count; ++i) {
        l = std::min<std::int64_t>(l, points[i].x);
        r = std::max<std::int64_t>(r, points[i].x);
        t = std::min<std::int64_t>(t, points[i].y);
        b = std::max<std::int64_t>(b, points[i].y);
    }
    const std::int64_t m = std::max(1, penWidth) / 2 + 2;
    l = std::max<std::int64_t>(l - m, bounds.left());
    t = std::max<std::int64_t>(t - m, bounds.top());
    r = std::min<std::int64_t>(r + m, bounds.right());
    b = std::min<std::int64_t>(b + m, bounds.bottom());
    if (l > r || t > b)
        return QRect();
    return QRect(QPoint(int(l), int(t)), QPoint(int(r), int(b)));
}

QPen MakeQPen(int style, int width, COLORREF color)
{
    if (style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(platform::ColorRefToQColor(color));
    pen.setWidth(width <= 1 ? 0 : width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

}  // namespace

// ---- damage ----

namespace platform {

void DamageBands::Reset(const QRect& area)
{
    m_area = area;
    const int bands = area.isEmpty() ? 0 : (area.height() + kBandRows - 1) / kBandRows;
    m_left.assign(size_t(bands), INT_MAX);
    m_right.assign(size_t(bands), INT_MIN);
}

void DamageBands::AddRows(int top, int bottom, int left, int right)
{
    const int first = (top - m_area.top()) / kBandRows;
    const int last = (bottom - m_area.top()) / kBandRows;
    for (int b = first; b <= last; ++b) {
        int& l = m_left[size_t(b)];
        int& r = m_right[size_t(b)];
        l = std::min(l, left);
        r = std::max(r, right);
    }
}

void DamageBands::Add(const QRect& part)
{
    const QRect p = part.intersected(m_area);
    if (!p.isEmpty())
        AddRows(p.top(), p.bottom(), p.left(), p.right());
}

void DamageBands::AddColumns(int x, const int* tops, const int* bottoms, int columns)
{
    if (m_area.isEmpty())
        return;
    const std::int64_t from = std::max<std::int64_t>(0, std::int64_t(m_area.left()) - x);
    const std::int64_t to = std::min<std::int64_t>(columns, std::int64_t(m_area.right()) - x + 1);
    for (std::int64_t i = from; i < to; ++i) {
        const int t = std::max(tops[i], m_area.top());
        const int b = std::min(bottoms[i], m_area.bottom());
        if (t <= b)
            AddRows(t, b, int(x + i), int(x + i));
    }
}

void DamageBands::AddLines(const POINT* points, int count, int penWidth)
{
    if (m_area.isEmpty())
        return;
    if (count == 1)
        Add(LinesBox(points, 1, penWidth, m_area));
    for (int i = 0; i + 1 < count; ++i)
        Add(LinesBox(points + i, 2, penWidth, m_area));
}

void DamageBands::AppendRects(std::vector<QRect>& out) const
{
    for (size_t b = 0; b < m_left.size(); ++b)
        if (m_left[b] <= m_right[b]) {
            const int top = m_area.top() + int(b) * kBandRows;
            out.push_back(QRect(QPoint(m_left[b], top),
                                QPoint(m_right[b], std::min(top + kBandRows - 1, m_area.bottom()))));
        }
}

}  // namespace platform

void CDC::DrawVectorLine(POINT a, POINT b)
{
    if (!m_painter || m_rop2 == R2_NOP || m_pen.style == PS_NULL)
        return;
    m_painter->setPen(MakeQPen(m_pen.style, m_pen.width, m_pen.color));
    m_painter->drawLine(QPoint(a.x, a.y), QPoint(b.x, b.y));
}

BOOL CDC::LineTo(int x, int y)
{
    const POINT a = m_cp;
    const POINT b{x, y};
    m_cp = b;
    if (m_kind == DCKind::None)
        return FALSE;
    if (m_pen.style == PS_NULL)
        return TRUE;
    if (IsRaster()) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            const POINT ends[2] = {r.At(a), r.At(b)};
            platform::raster::DrawLine(*img, ends[0], ends[1], m_pen.width,
                                       platform::ColorRefToQRgb(m_pen.color), m_rop2);
            r.Changed(LinesBox(ends, 2, m_pen.width, img->rect()));
        }
    } else {
        DrawVectorLine(a, b);
    }
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (m_kind == DCKind::None || !points || count < 2)
        return FALSE;
    if (m_pen.style == PS_NULL)
        return TRUE;
    if (IsRaster()) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            const QRgb c = platform::ColorRefToQRgb(m_pen.color);
            if (m_pen.width <= 1 && m_rop2 == R2_COPYPEN) {
                platform::raster::DrawPolylineCopy(*img, points, count, c, r.Dx(), r.Dy());
            } else {
                for (int i = 0; i + 1 < count; ++i)
                    platform::raster::DrawLine(*img, r.At(points[i]), r.At(points[i + 1]),
                                               m_pen.width, c, m_rop2);
            }
            if (m_damage)
                m_damage->AddLines(points, count, m_pen.width);
            if (m_kind != DCKind::Window)
                return TRUE;  // only a surface asks for a repaint of what changed
            const QRect box = LinesBox(points, count, m_pen.width,
                                       img->rect().translated(r.Dx(), r.Dy()));
            r.Changed(box.translated(-r.Dx(), -r.Dy()));
        }
    } else if (m_painter && m_rop2 != R2_NOP) {
        QPolygon poly;
        for (int i = 0; i < count; ++i)
            poly << QPoint(points[i].x, points[i].y);
        m_painter->setPen(MakeQPen(m_pen.style, m_pen.width, m_pen.color));
        m_painter->drawPolyline(poly);
    }
    return TRUE;
}

BOOL CDC::ColumnSpans(int x, const int* tops, const int* bottoms, int columns)
{
    if (m_kind == DCKind::None || !tops || !bottoms || columns <= 0)
        return FALSE;
    if (m_pen.style == PS_NULL)
        return TRUE;
    if (IsRaster() && m_pen.width <= 1 && m_rop2 == R2_COPYPEN) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            platform::raster::FillColumnSpans(*img, x, tops, bottoms, columns,
                                              platform::ColorRefToQRgb(m_pen.color),
                                              POINT{r.Dx(), r.Dy()});
            if (m_damage)
                m_damage->AddColumns(x, tops, bottoms, columns);
            if (m_kind != DCKind::Window)
                return TRUE;  // only a surface asks for a repaint of what changed
            int top = INT_MAX, bottom = INT_MIN;
            for (int i = 0; i < columns; ++i)
                if (tops[i] <= bottoms[i]) {
                    top = std::min(top, tops[i]);
                    bottom = std::max(bottom, bottoms[i]);
                }
            if (top <= bottom)
                r.Changed(QRect(QPoint(x, top), QPoint(x + columns - 1, bottom))
                              .translated(-r.Dx(), -r.Dy()));
        }
        return TRUE;
    }
    const POINT cp = m_cp;
    for (int i = 0; i < columns; ++i)
        if (tops[i] <= bottoms[i]) {
            MoveTo(x + i, tops[i]);
            LineTo(x + i, bottoms[i] < INT_MAX ? bottoms[i] + 1 : bottoms[i]);
        }
    m_cp = cp;
    return TRUE;
}

BOOL CDC::PolylineRuns(const POINT* points, const int* counts, CPen* const* pens, int runs,
                       bool overlapping)
{
    if (m_kind == DCKind::None || !points || !counts || !pens || runs <= 0)
        return FALSE;
    if (IsRaster()) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            // Consecutive thin runs drawn as copies go to the rasteriser together, with their
            // colours (kept for the thread's next call).
            thread_local std::vector<std::uint32_t> colours;
            const POINT origin{r.Dx(), r.Dy()};
            const POINT* group = nullptr;
            int groupStart = 0;
            colours.clear();
            auto drawGroup = [&](int end) {
                if (group && end > groupStart)
                    (overlapping ? platform::raster::DrawPolylinesCopyOnce
                                 : platform::raster::DrawPolylinesCopy)(
                        *img, group, counts + groupStart, colours.data(), end - groupStart, origin);
                group = nullptr;
                colours.clear();
            };
            PenState pen = m_pen;
            int total = 0, widest = 1;
            const POINT* p = points;
            for (int i = 0; i < runs; p += std::max(0, counts[i]), ++i) {
                if (pens[i] && pens[i]->IsCreated())
                    pen = PenState{pens[i]->Style(), pens[i]->Width(), pens[i]->Color()};
                const int n = counts[i];
                const bool drawn = n >= 2 && pen.style != PS_NULL;
                const bool copy = pen.width <= 1 && m_rop2 == R2_COPYPEN;
                if (!drawn || !copy)
                    drawGroup(i);
                if (!drawn)
                    continue;
                total = int(p - points) + n;
                widest = std::max(widest, pen.width);
                const QRgb c = platform::ColorRefToQRgb(pen.color);
                if (copy) {
                    if (!group) {
                        group = p;
                        groupStart = i;
                    }
                    colours.push_back(c);
                    continue;
                }
                for (int k = 0; k + 1 < n; ++k)
                    platform::raster::DrawLine(*img, r.At(p[k]), r.At(p[k + 1]), pen.width, c,
                                               m_rop2);
            }
            drawGroup(runs);
            if (total > 0 && m_damage) {
                const POINT* q = points;
                PenState width = m_pen;
                for (int i = 0; i < runs; q += std::max(0, counts[i]), ++i) {
                    if (pens[i] && pens[i]->IsCreated())
                        width.width = pens[i]->Width();
                    if (counts[i] >= 2)
                        m_damage->AddLines(q, counts[i], width.width);
                }
            }
            if (total > 0 && m_kind == DCKind::Window) {
                const QRect box =
                    LinesBox(points, total, widest, img->rect().translated(r.Dx(), r.Dy()));
                r.Changed(box.translated(-r.Dx(), -r.Dy()));
            }
            return TRUE;
        }
    }
    // A DC without an image of its own (a picture, a printer, a log of the calls).
    CPen* const before = m_pPen;
    const PenState beforeState = m_pen;
    const POINT* p = points;
    for (int i = 0; i < runs; ++i) {
        SelectObject(pens[i]);
        Polyline(p, counts[i]);
        p += std::max(0, counts[i]);
    }
    m_pPen = before;
    m_pen = beforeState;
    return TRUE;
}

BOOL CDC::ColumnSpans(const platform::ColumnSpan* spans, int count)
{
    if (m_kind == DCKind::None || !spans || count <= 0)
        return FALSE;
    if (IsRaster() && m_rop2 == R2_COPYPEN) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            platform::raster::DrawColumnSpans(*img, spans, count, POINT{r.Dx(), r.Dy()});
            if (m_damage)
                for (int i = 0; i < count; ++i)
                    m_damage->AddColumns(spans[i].x, &spans[i].top, &spans[i].bottom, 1);
            if (m_kind != DCKind::Window)
                return TRUE;  // only a surface asks for a repaint of what changed
            int l = spans[0].x, t = spans[0].top, rt = l, b = spans[0].bottom;
            for (int i = 1; i < count; ++i) {
                l = std::min(l, spans[i].x);
                rt = std::max(rt, spans[i].x);
                t = std::min(t, spans[i].top);
                b = std::max(b, spans[i].bottom);
            }
            if (l <= rt && t <= b)
                r.Changed(QRect(QPoint(l, t), QPoint(rt, b)).translated(-r.Dx(), -r.Dy()));
            return TRUE;
        }
    }
    CPen* const before = m_pPen;
    const PenState beforeState = m_pen;
    const POINT cp = m_cp;
    for (int i = 0; i < count; ++i) {
        const platform::ColumnSpan& s = spans[i];
        if (s.top > s.bottom)
            continue;
        CPen pen(PS_SOLID, 0, s.color);
        SelectObject(&pen);
        MoveTo(s.x, s.top);
        LineTo(s.x, s.bottom == INT_MAX ? s.bottom : s.bottom + 1);
    }
    m_pPen = before;
    m_pen = beforeState;
    m_cp = cp;
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    if (m_kind == DCKind::None || !points || count < 2)
        return FALSE;
    const bool pen = m_pen.style != PS_NULL;
    const bool brush = !m_brush.null;
    if (IsRaster()) {
        // Inverting a shape of no area (a box with two equal corners) changes nothing, so that
        // a selection band of zero width neither shows nor leaves a trace.
        if (Inverting(m_rop2)) {
            std::int64_t area2 = 0;
            for (int i = 0; i < count; ++i) {
                const POINT& p = points[i];
                const POINT& q = points[(i + 1) % count];
                area2 += std::int64_t(p.x) * q.y - std::int64_t(q.x) * p.y;
            }
            if (area2 == 0)
                return TRUE;
        }
        RasterAccess r(*this);
        QImage* img = r.Image();
        if (!img)
            return TRUE;
        std::vector<POINT> local(points, points + count);
        for (POINT& p : local)
            p = r.At(p);
        const POINT* pts = local.data();
        std::int64_t l = pts[0].x, t = pts[0].y, rr = l, b = t;
        for (int i = 1; i < count; ++i) {
            l = std::min<std::int64_t>(l, pts[i].x);
            rr = std::max<std::int64_t>(rr, pts[i].x);
            t = std::min<std::int64_t>(t, pts[i].y);
            b = std::max<std::int64_t>(b, pts[i].y);
        }
        const std::int64_t m = m_pen.width / 2 + 1;
        auto clampI = [&](std::int64_t v, std::int64_t lo, std::int64_t hi) {
            return int(std::clamp(v, lo, hi));
        };
        const int x0 = clampI(l - m, 0, img->width()), x1 = clampI(rr + m, -1, img->width() - 1);
        const int y0 = clampI(t - m, 0, img->height()), y1 = clampI(b + m, -1, img->height() - 1);
        if (x0 > x1 || y0 > y1)
            return TRUE;
        const QRect box(QPoint(x0, y0), QPoint(x1, y1));
        const std::uint32_t penRgb = platform::ColorRefToQRgb(m_pen.color);
        const std::uint32_t brushRgb = platform::ColorRefToQRgb(m_brush.color);
        if (m_rop2 == R2_COPYPEN) {
            // The interior, then the outline over it.
            if (brush)
                platform::raster::FillPolygonCopy(*img, box, pts, count, brushRgb);
            if (pen)
                for (int i = 0; i < count; ++i)
                    platform::raster::DrawLine(*img, pts[i], pts[(i + 1) % count], m_pen.width,
                                               penRgb, R2_COPYPEN);
        } else {
            platform::raster::Coverage cov(*img, box);
            if (brush)
                cov.FillPolygon(pts, count);
            if (pen)
                for (int i = 0; i < count; ++i)
                    cov.AddLine(pts[i], pts[(i + 1) % count], m_pen.width);
            cov.Apply(*img, penRgb, brushRgb, m_rop2);
        }
        r.Changed(box);
    } else if (m_painter && m_rop2 != R2_NOP) {
        QPolygon poly;
        for (int i = 0; i < count; ++i)
            poly << QPoint(points[i].x, points[i].y);
        m_painter->setPen(MakeQPen(m_pen.style, m_pen.width, m_pen.color));
        m_painter->setBrush(brush ? QBrush(platform::ColorRefToQColor(m_brush.color))
                                  : QBrush(Qt::NoBrush));
        m_painter->drawPolygon(poly, Qt::OddEvenFill);
        m_painter->setBrush(Qt::NoBrush);
    }
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    if (m_kind == DCKind::None)
        return FALSE;
    const RECT rc = Normalized(l, t, r, b);
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return TRUE;
    const bool pen = m_pen.style != PS_NULL;
    const bool brush = !m_brush.null;
    const QRect all = ToQRect(rc);
    if (IsRaster()) {
        RasterAccess ra(*this);
        QImage* img = ra.Image();
        if (!img)
            return TRUE;
        // The outline lies inside the rectangle, one pen width thick; every covered pixel is
        // changed once, by the pen on the outline and by the brush inside. Rows are walked
        // directly: a rectangle needs no coverage mask.
        const QRect local = ra.At(all);
        const QRect box = local.intersected(img->rect());
        const int w = std::max(1, m_pen.width);
        const int L = local.left(), T = local.top(), R = local.right(), B = local.bottom();
        const std::uint32_t penRgb = platform::ColorRefToQRgb(m_pen.color);
        const std::uint32_t brushRgb = platform::ColorRefToQRgb(m_brush.color);
        const int rop = m_rop2;
        auto span = [rop](std::uint32_t* row, int x0, int x1, std::uint32_t rgb) {
            if (rop == R2_COPYPEN) {
                platform::raster::FillPixels(row + x0, size_t(x1 - x0 + 1), rgb | 0xFF000000u);
                return;
            }
            for (int x = x0; x <= x1; ++x)
                row[x] = platform::raster::Rop2(rop, rgb, row[x]);
        };
        const int x0 = box.left(), x1 = box.right();
        // Without a pen the outline columns are brush like the rest.
        const int innerL = pen ? std::max(x0, L + w) : x0;
        const int innerR = pen ? std::min(x1, R - w) : x1;
        uchar* bits = img->bits();
        const qsizetype bpl = img->bytesPerLine();
        for (int y = box.top(); y <= box.bottom(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(bits + y * bpl);
            if (pen && (y <= T + w - 1 || y >= B - w + 1)) {
                span(row, x0, x1, penRgb);
                continue;
            }
            if (pen) {
                if (x0 < innerL)
                    span(row, x0, std::min(x1, innerL - 1), penRgb);
                // Never over the left band again when the bands meet.
                const int rightStart = std::max({x0, innerR + 1, innerL});
                if (rightStart <= x1)
                    span(row, rightStart, x1, penRgb);
            }
            if (brush && innerL <= innerR)
                span(row, innerL, innerR, brushRgb);
        }
        ra.Changed(box);
    } else if (m_painter && m_rop2 != R2_NOP) {
        if (brush)
            m_painter->fillRect(all, platform::ColorRefToQColor(m_brush.color));
        if (pen) {
            const int w = std::max(1, m_pen.width);
            m_painter->setPen(MakeQPen(m_pen.style, m_pen.width, m_pen.color));
            m_painter->setBrush(Qt::NoBrush);
            const double inset = w / 2.0;
            m_painter->drawRect(QRectF(rc.left + inset, rc.top + inset,
                                       rc.right - rc.left - 2 * inset,
                                       rc.bottom - rc.top - 2 * inset));
        }
    }
    return TRUE;
}

void CDC::FillRect(const RECT* rc, CBrush* brush)
{
    if (!rc || !brush || !brush->IsCreated() || brush->IsNull())
        return;
    CDC::FillSolidRect(rc, brush->Color());
}

void CDC::FillSolidRect(const RECT* rc, COLORREF color)
{
    if (!rc || m_kind == DCKind::None)
        return;
    const RECT n = Normalized(rc->left, rc->top, rc->right, rc->bottom);
    if (n.right <= n.left || n.bottom <= n.top)
        return;
    if (IsRaster()) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            const QRect part = r.At(ToQRect(n));
            platform::raster::Fill(*img, part, platform::ColorRefToQRgb(color));
            r.Changed(part);
        }
    } else if (m_painter) {
        m_painter->fillRect(ToQRect(n), platform::ColorRefToQColor(color));
    }
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    const RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, color);
}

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

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    if (m_kind == DCKind::None)
        return FALSE;
    if (rop == BLACKNESS || rop == WHITENESS) {
        const COLORREF c = rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255);
        const RECT rc{x, y, x + std::max(0, width), y + std::max(0, height)};
        FillSolidRect(&rc, c);
        return TRUE;
    }
    if (rop != SRCCOPY || !src || !src->IsRaster())
        return FALSE;
    if (width <= 0 || height <= 0)
        return TRUE;
    RasterAccess from(*src, false);
    const QImage* srcImg = from.Image();
    if (!srcImg)
        return TRUE;
    if (IsRaster()) {
        RasterAccess to(*this);
        if (QImage* img = to.Image()) {
            // Copying within one clipped DC reads the clipped view's own pixels.
            const bool same = src == this && img != srcImg;
            const POINT d = to.At(POINT{x, y});
            const POINT sp = same ? to.At(POINT{xSrc, ySrc}) : from.At(POINT{xSrc, ySrc});
            platform::raster::Blit(*img, d.x, d.y, width, height, same ? *img : *srcImg, sp.x,
                                   sp.y);
            to.Changed(QRect(d.x, d.y, width, height));
        }
    } else if (m_painter) {
        m_painter->drawImage(QRect(x, y, width, height), *srcImg,
                             QRect(xSrc, ySrc, width, height));
    }
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc,
                     int srcWidth, int srcHeight, DWORD rop)
{
    if (m_kind == DCKind::None || rop != SRCCOPY || !src || !src->IsRaster())
        return FALSE;
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0)
        return FALSE;
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return TRUE;
    RasterAccess from(*src);
    const QImage* srcImg = from.Image();
    if (!srcImg)
        return TRUE;
    const QRect srcRect(xSrc, ySrc, srcWidth, srcHeight);
    if (IsRaster()) {
        // Scaled from a copy, so that the source may be the destination.
        const QImage part = srcImg->copy(from.At(srcRect)).scaled(width, height, Qt::IgnoreAspectRatio,
                                                         Qt::FastTransformation);
        RasterAccess to(*this);
        if (QImage* img = to.Image()) {
            const POINT d = to.At(POINT{x, y});
            platform::raster::Blit(*img, d.x, d.y, width, height, part, 0, 0);
            to.Changed(QRect(d.x, d.y, width, height));
        }
    } else if (m_painter) {
        m_painter->save();
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        m_painter->drawImage(QRect(x, y, width, height), *srcImg, srcRect);
        m_painter->restore();
    }
    return TRUE;
}

BOOL CDC::ScrollDC(int dx, int dy, const RECT* scroll, const RECT* clip, void*, RECT* update)
{
    if (update)
        *update = RECT{};
    if (!IsRaster())
        return FALSE;
    RasterAccess r(*this);
    QImage* img = r.Image();
    if (!img)
        return TRUE;
    auto local = [&](const RECT* rc) {
        if (!rc)
            return img->rect();
        const RECT n = Normalized(rc->left, rc->top, rc->right, rc->bottom);
        return n.right > n.left && n.bottom > n.top ? r.At(ToQRect(n)) : QRect();
    };
    const QRect u =
        platform::raster::Scroll(*img, local(scroll), local(clip), dx, dy).translated(r.Dx(), r.Dy());
    r.Changed(local(scroll));
    if (update && !u.isEmpty())
        *update = RECT{u.left(), u.top(), u.left() + u.width(), u.top() + u.height()};
    return TRUE;
}

// ---- clipping ----

int CDC::IntersectClipRect(int l, int t, int r, int b)
{
    const RECT n = Normalized(l, t, r, b);
    if (!m_hasClip) {
        m_clip = n;
        m_hasClip = true;
    } else {
        m_clip = RECT{std::max(m_clip.left, n.left), std::max(m_clip.top, n.top),
                      std::min(m_clip.right, n.right), std::min(m_clip.bottom, n.bottom)};
    }
    const bool empty = m_clip.right <= m_clip.left || m_clip.bottom <= m_clip.top;
    if (m_painter)
        m_painter->setClipRect(empty ? QRect() : ToQRect(m_clip), Qt::ReplaceClip);
    return empty ? NULLREGION : SIMPLEREGION;
}

int CDC::SelectClipRgn(const void* region)
{
    if (region)
        return ERROR_REGION;
    m_hasClip = false;
    if (m_painter)
        m_painter->setClipping(false);
    return SIMPLEREGION;
}

BOOL CDC::GetClipRect(RECT* rc) const
{
    if (!m_hasClip || !rc)
        return FALSE;
    *rc = m_clip;
    return TRUE;
}

// ---- picture DC ----

CPictureDC::CPictureDC() = default;

CPictureDC::~CPictureDC() { Close(); }

BOOL CPictureDC::Create(int logicalWidth, int logicalHeight, int widthMm)
{
    Close();
    if (logicalWidth <= 0 || logicalHeight <= 0 || widthMm <= 0)
        return FALSE;
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->open(QIODevice::WriteOnly);
    m_generator = std::make_unique<QSvgGenerator>();
    m_generator->setOutputDevice(m_buffer.get());
    m_generator->setSize(QSize(logicalWidth, logicalHeight));
    m_generator->setViewBox(QRect(0, 0, logicalWidth, logicalHeight));
    // The resolution that makes logicalWidth units widthMm millimetres wide.
    m_generator->setResolution(int(std::lround(logicalWidth * 25.4 / widthMm)));
    m_painterOwned = std::make_unique<QPainter>();
    if (!m_painterOwned->begin(m_generator.get())) {
        m_painterOwned.reset();
        m_generator.reset();
        m_buffer.reset();
        return FALSE;
    }
    return CreatePictureDC(m_painterOwned.get());
}

QByteArray CPictureDC::Close()
{
    QByteArray out;
    if (m_painterOwned) {
        m_painterOwned->end();
        m_painterOwned.reset();
    }
    DeleteDC();
    if (m_buffer) {
        out = m_buffer->data();
        m_buffer.reset();
    }
    m_generator.reset();
    return out;
}
