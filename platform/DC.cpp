/*
 * Gives MFC-style device contexts over Qt. Pens, brushes, fonts and bitmaps only hold settings,
 * and a CDC copies those settings when they are selected. A CDC targets a ScreenSurface (window),
 * a selected bitmap (memory), or an outside QPainter (printer or picture). Raster kinds draw into
 * a QImage through RasterAccess; the others draw through the painter. Every Create call first runs
 * DeleteDC and then ResetState, so the stock objects are selected again. CPictureDC owns an SVG
 * generator that writes into a buffer, and Close returns that buffer's bytes.
 */
#include "platform/DC.h"

#include "platform/DCAccess.h"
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
using platform::dcdetail::Normalized;
using platform::dcdetail::ToQRect;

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

    // The null brush and the font are set up after the members are constructed, because they need
    // calls that the constructors used for the other members do not make.
    StockObjects()
    {
        nullBrush.CreateNullBrush();
        LOGFONTW lf;
        lf.lfHeight = -12;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        systemFont.CreateFontIndirect(&lf);
        // With a size of 0 by 0 the image stays null, yet the bitmap counts as created, so a DC
        // can select it.
        noBitmap.CreateCompatibleBitmap(nullptr, 0, 0);
    }
};

StockObjects& Stock()
{
    // The object is built on the first call and is never deleted, so no destructor runs at exit.
    static StockObjects* s = new StockObjects;
    return *s;
}

}  // namespace

// ---- objects ----

BOOL CGdiObject::DeleteObject()
{
    // This only clears the created flag, so a second call returns FALSE.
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
    // A width of 0 is accepted; the stock pens use it.
    if (width < 0)
        return FALSE;
    m_style = style;
    m_width = width;
    // The mask keeps only the low 24 bits, so 0x01FF0000 is stored as 0x00FF0000; the other
    // setters mask in the same way.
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
    // SelectObject later copies the font, the raster font and both keys from these forms.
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
    // A zero width or height leaves a null image that still counts as created; other sizes start
    // as opaque black.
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
    // Only a live window DC with a surface can give a part, and the rectangle must have a
    // non-negative corner and a positive size.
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
    // The draw lock is taken before the image is checked and viewed. If the function returns
    // FALSE, the part is destroyed and the lock is released with it.
    auto part = std::make_shared<Part>(dc->m_surface->DrawLock());
    QImage& surface = dc->m_surface->Image();
    if (surface.isNull() || surface.format() != QImage::Format_RGB32 || rect.right > surface.width() ||
        rect.bottom > surface.height())
        return FALSE;
    // Whoever holds the part may draw anywhere in it.
    dc->m_surface->NoteWrite(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
    const qsizetype bpl = surface.bytesPerLine();
    // Each RGB32 pixel takes 4 bytes, so for left 10 and top 20 the view starts 20 lines plus 40
    // bytes in. The view shares the surface's memory and its line stride.
    uchar* origin = surface.bits() + qsizetype(rect.top) * bpl + qsizetype(rect.left) * 4;
    part->view = QImage(origin, rect.right - rect.left, rect.bottom - rect.top, bpl, QImage::Format_RGB32);
    if (part->view.isNull())
        return FALSE;
    // This shared pointer points at the view but owns the Part. The lock is therefore held as long
    // as any copy lives, including a copy in a DC that selected this bitmap.
    m_image = std::shared_ptr<QImage>(part, &part->view);
    m_origin = POINT{rect.left, rect.top};
    m_created = true;
    return TRUE;
}

BOOL CBitmap::DeleteObject()
{
    // A DC that selected this bitmap keeps its own copy of the image pointer, so that image and
    // any lock outlive this call.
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
    // The pointers are cleared first so that the selections below do not hand back objects from an
    // earlier state. The selections also fill the copied pen, brush and font settings.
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
    // The resolution is read before DeleteDC because dc may be this object, which would report 0
    // after the reset. A missing DC or a value of 0 or less falls back to 96.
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
    // A picture DC has no resolution until SetReferenceResolution sets one.
    m_dpiX = m_dpiY = 0;
    return TRUE;
}

void CDC::InitStateOnly(DCKind kind, int dpi)
{
    DeleteDC();
    ResetState();
    m_kind = kind;
    m_stateOnly = true;
    // This gives a DC with a kind and drawing state but no target; window DCs in this mode do not
    // report the surface's size.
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

// Any live kind uses the object itself as its handle; only DCKind::None gives null.
const void* CDC::GetSafeHdc() const { return m_kind == DCKind::None ? nullptr : this; }

BOOL CDC::IsPrinting() const { return m_kind == DCKind::Printer ? TRUE : FALSE; }

BOOL CDC::HasAttribDC() const
{
    return (m_kind != DCKind::None && m_kind != DCKind::Picture) ? TRUE : FALSE;
}

bool CDC::IsRaster() const { return m_kind == DCKind::Window || m_kind == DCKind::Memory; }

int CDC::GetDeviceCaps(int index) const
{
    // TECHNOLOGY is answered for every kind, including None. A picture DC answers nothing beyond
    // its resolution.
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
    // The size in millimetres comes from pixels and DPI; for example, 960 pixels at 96 DPI gives
    // lround(254.0), which is 254.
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
    // Any other mode returns 0 and keeps the current mode.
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
    // Modes outside R2_BLACK to R2_WHITE return 0 and leave the mode unchanged.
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
    // The DC keeps a copy of the pen's settings as they were when it was selected.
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
    // Bitmaps can only be selected into memory DCs. The DC shares the bitmap's image pointer,
    // which keeps the image alive even after the bitmap is deleted.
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
    // The call is passed to the typed overload; an object of no listed type gives null.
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
    // Both font indices select the same stock font; an unknown index returns null and selects
    // nothing.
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


BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    if (m_kind == DCKind::None)
        return FALSE;
    // BLACKNESS and WHITENESS ignore the source and fill through FillSolidRect on any kind of DC;
    // a negative size becomes an empty rectangle.
    if (rop == BLACKNESS || rop == WHITENESS) {
        const COLORREF c = rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255);
        const RECT rc{x, y, x + std::max(0, width), y + std::max(0, height)};
        FillSolidRect(&rc, c);
        return TRUE;
    }
    // Apart from the two fills, only SRCCOPY from a raster source is drawn.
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
            // At turns DC coordinates into coordinates in the target image, and Changed is then
            // given that rectangle in image terms.
            const POINT d = to.At(POINT{x, y});
            const POINT sp = same ? to.At(POINT{xSrc, ySrc}) : from.At(POINT{xSrc, ySrc});
            platform::raster::Blit(*img, d.x, d.y, width, height, same ? *img : *srcImg, sp.x,
                                   sp.y);
            to.Changed(QRect(d.x, d.y, width, height));
        }
    } else if (m_painter) {
        // A printer or picture DC draws the source image through its painter at the same size.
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
    // Negative sizes are refused, so mirroring is not available; a zero size has nothing to draw
    // and returns TRUE.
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
        // On the painter side, scaling is smoothed and the painter's state is restored afterwards.
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        m_painter->drawImage(QRect(x, y, width, height), *srcImg, srcRect);
        m_painter->restore();
    }
    return TRUE;
}

BOOL CDC::ScrollDC(int dx, int dy, const RECT* scroll, const RECT* clip, void*, RECT* update)
{
    // The update rectangle is cleared first, so it is empty on every early return.
    if (update)
        *update = RECT{};
    if (!IsRaster())
        return FALSE;
    RasterAccess r(*this);
    QImage* img = r.Image();
    if (!img)
        return TRUE;
    // A null rectangle stands for the whole image. A rectangle that is still empty after
    // normalising becomes an empty QRect.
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
    // The first call sets the clip, and later calls intersect with it. For example, {0,0,100,100}
    // and then (50,50,200,80) gives {50,50,100,80}. Disjoint rectangles give NULLREGION, and the
    // painter is then clipped to nothing.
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
    // Only a null region, which removes the clip, is supported; any other region returns
    // ERROR_REGION and changes nothing.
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

// Closing here discards any SVG that was not taken.
CPictureDC::~CPictureDC() { Close(); }

BOOL CPictureDC::Create(int logicalWidth, int logicalHeight, int widthMm)
{
    // The call closes first, so even a failed Create drops the earlier picture.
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
    // If the painter cannot start, everything built so far is released and the DC stays without a
    // target.
    if (!m_painterOwned->begin(m_generator.get())) {
        m_painterOwned.reset();
        m_generator.reset();
        m_buffer.reset();
        return FALSE;
    }
    // The painter is owned here; CreatePictureDC only stores the pointer to it.
    return CreatePictureDC(m_painterOwned.get());
}

QByteArray CPictureDC::Close()
{
    QByteArray out;
    // The painter is ended before the buffer is read, so the SVG is complete. Closing a picture DC
    // that was never created returns an empty array.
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
