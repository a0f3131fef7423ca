#include "platform/ScreenSurface.h"

#include "platform/core/RowCopy.h"
#include "platform/core/ZeroedPages.h"

#include <QMetaObject>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace platform {

namespace {

// An RGB32 image of size on a zeroed block of its own, on huge pages from a megabyte on: a
// surface is written whole as soon as it is made (its white fill), and that on ordinary pages
// takes a page fault for every 4 KiB. The block goes with the last image that shares it.
QImage SurfaceImage(const QSize& size)
{
    constexpr qsizetype kHugeFrom = qsizetype(1) << 20;
    const qsizetype bytesPerLine = qsizetype(std::max(0, size.width())) * 4;
    const qsizetype bytes = bytesPerLine * std::max(0, size.height());
    if (bytes < kHugeFrom || bytes / 4 / std::max(1, size.width()) != size.height())
        return QImage(size, QImage::Format_RGB32);
    auto* pages = new ZeroedPages;
    if (!pages->Allocate(std::size_t(bytes), true)) {
        delete pages;
        return QImage(size, QImage::Format_RGB32);
    }
    return QImage(
        static_cast<uchar*>(pages->Data()), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
        [](void* block) { delete static_cast<ZeroedPages*>(block); }, pages);
}

// Write marks, shared by every surface.
std::atomic<std::uint64_t> g_marks{0};

std::uint64_t NextMark() { return ++g_marks; }

// Parts watched at most; the oldest goes first (its keeper then draws anew).
constexpr std::size_t kMaxWatches = 32;

}  // namespace

std::uint64_t ScreenSurface::WriteMark(const QRect& part)
{
    DrawLocker lock(m_lock);
    for (const Watch& w : m_watches)
        if (w.part == part)
            return w.mark;
    if (m_watches.size() >= kMaxWatches)
        m_watches.erase(m_watches.begin());
    m_watches.push_back(Watch{part, NextMark()});
    return m_watches.back().mark;
}

void ScreenSurface::NoteWrite(const QRect& part)
{
    DrawLocker lock(m_lock);
    if (m_watches.empty() || part.isEmpty())
        return;
    const std::uint64_t mark = NextMark();
    for (Watch& w : m_watches)
        if (w.part.intersects(part))
            w.mark = mark;
}

ScreenSurface::ScreenSurface(QWidget* owner) : m_owner(owner) {}

ScreenSurface::~ScreenSurface() = default;

QSize ScreenSurface::DeviceSize(const QSize& logicalSize, double devicePixelRatio)
{
    if (!(devicePixelRatio > 0.0))
        devicePixelRatio = 1.0;
    return QSize(std::max(0, int(std::lround(logicalSize.width() * devicePixelRatio))),
                 std::max(0, int(std::lround(logicalSize.height() * devicePixelRatio))));
}

void ScreenSurface::Resize(const QSize& logicalSize, double devicePixelRatio)
{
    if (!(devicePixelRatio > 0.0))
        devicePixelRatio = 1.0;
    const QSize device = DeviceSize(logicalSize, devicePixelRatio);
    DrawLocker lock(m_lock);
    m_dpr = devicePixelRatio;
    if (device == m_image.size())
        return;
    m_watches.clear();  // every part asked for again gets a new mark
    {
        std::lock_guard<std::mutex> owner(m_ownerLock);
        m_dirtyLimit = std::size_t(
            std::clamp(device.height() / kRowsPerDirtyPart, kMaxDirtyParts, kMaxDirtyPartsTall));
    }
    QImage next = SurfaceImage(device);
    if (next.isNull() && !device.isEmpty())
        return;  // out of memory: keep the old surface
    next.fill(0xFFFFFFFFu);
    if (!m_image.isNull() && !next.isNull()) {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, m_image);
    }
    m_image = std::move(next);
}

QSize ScreenSurface::Size() const
{
    DrawLocker lock(m_lock);
    return m_image.size();
}

double ScreenSurface::DevicePixelRatio() const
{
    DrawLocker lock(m_lock);
    return m_dpr;
}

int ScreenSurface::Dpi() const
{
    return int(std::lround(96.0 * DevicePixelRatio()));
}

void ScreenSurface::Paint(QPainter& painter, const QRect& exposed)
{
    DrawLocker lock(m_lock);
    const QSizeF logical(m_image.width() / m_dpr, m_image.height() / m_dpr);
    const QRectF covered(QPointF(0, 0), logical);
    // Only the exposed part is copied, and white is painted only where the picture does not
    // cover it: a repaint of a changed part costs that part, not the whole window twice.
    if (m_image.isNull() || !covered.contains(QRectF(exposed)))
        painter.fillRect(exposed, Qt::white);
    const QRectF part = covered.intersected(QRectF(exposed));
    if (!m_image.isNull() && !part.isEmpty())
        painter.drawImage(part, m_image, QRectF(part.topLeft() * m_dpr, part.size() * m_dpr));
}

void ScreenSurface::Paint(QPainter& painter, const QRegion& exposed)
{
    DrawLocker lock(m_lock);
    if (exposed.rectCount() <= 1) {
        Paint(painter, exposed.boundingRect());
        return;
    }
    // Each part is copied under a clip of its own rectangle: under the clip of a region of several
    // rectangles (the paint's own) the copy would go pixel span by pixel span, several times slower
    // than the straight copy of rows it is under a rectangle.
    painter.save();
    for (const QRect& part : exposed) {
        painter.setClipRect(part);
        Paint(painter, part);
    }
    painter.restore();
}

BOOL ScreenSurface::PaintInto(QImage& target, const QPoint& offset, const QRegion& exposed)
{
    DrawLocker lock(m_lock);
    // The painter copies the rows of an RGB32 picture as they are onto one of its own format and
    // onto a premultiplied ARGB32 one (the format a window's backing store takes for speed).
    const bool rowsAsTheyAre =
        m_image.format() == QImage::Format_RGB32 &&
        (target.format() == QImage::Format_RGB32 || target.format() == QImage::Format_ARGB32_Premultiplied);
    if (m_image.isNull() || m_dpr != 1.0 || target.devicePixelRatio() != 1.0 || !rowsAsTheyAre)
        return FALSE;
    const QRect covered = m_image.rect();
    const QRect inTarget = target.rect().translated(-offset);
    for (const QRect& part : exposed)
        if (!covered.contains(part) || !inTarget.contains(part))
            return FALSE;
    uchar* const to = target.bits();
    const uchar* const from = m_image.constBits();
    const qsizetype toLine = target.bytesPerLine(), fromLine = m_image.bytesPerLine();
    // The last row of a rectangle fetches the first row of the next.
    RowCopiesAhead rows;
    for (const QRect& part : exposed) {
        const std::size_t bytes = std::size_t(part.width()) * 4;
        const uchar* src = from + qsizetype(part.top()) * fromLine + qsizetype(part.left()) * 4;
        uchar* dst = to + qsizetype(part.top() + offset.y()) * toLine + qsizetype(part.left() + offset.x()) * 4;
        for (int y = 0; y < part.height(); ++y, src += fromLine, dst += toLine)
            rows.Copy(dst, src, bytes);
    }
    rows.Finish();
    return TRUE;
}

void ScreenSurface::RequestRepaint()
{
    RequestRepaint(QRect(0, 0, std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2));
}

void ScreenSurface::RequestRepaint(const QRect& changed)
{
    if (changed.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_ownerLock);
    if (!m_owner)
        return;
    AddDirty(changed);
    if (m_repaintPending || m_holds > 0)
        return;
    PostRepaint();
}

void ScreenSurface::AddDirty(const QRect& part)
{
    // Cheap for the many small parts of a pass (text cells, grid lines): a part inside one
    // already asked for adds nothing, and the list never grows past a few rectangles.
    for (const QRect& d : m_dirty)
        if (d.contains(part))
            return;
    m_dirty.erase(std::remove_if(m_dirty.begin(), m_dirty.end(), [&](const QRect& d) { return part.contains(d); }),
                  m_dirty.end());
    m_dirty.push_back(part);
    const auto area = [](const QRect& r) { return std::int64_t(r.width()) * std::int64_t(r.height()); };
    while (m_dirty.size() > m_dirtyLimit) {
        // The two whose bounding box adds the fewest pixels not asked for become that box
        // (panes side by side, the cells of one strip).
        std::size_t bi = 0, bj = 1;
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 0; i < m_dirty.size(); ++i)
            for (std::size_t j = i + 1; j < m_dirty.size(); ++j) {
                const std::int64_t waste = area(m_dirty[i] | m_dirty[j]) - area(m_dirty[i]) - area(m_dirty[j]);
                if (waste < best) {
                    best = waste;
                    bi = i;
                    bj = j;
                }
            }
        const QRect joined = m_dirty[bi] | m_dirty[bj];
        m_dirty.erase(m_dirty.begin() + std::ptrdiff_t(bj));
        m_dirty.erase(m_dirty.begin() + std::ptrdiff_t(bi));
        m_dirty.erase(std::remove_if(m_dirty.begin(), m_dirty.end(),
                                     [&](const QRect& d) { return joined.contains(d); }),
                      m_dirty.end());
        m_dirty.push_back(joined);
    }
}

QRegion ScreenSurface::PendingRepaint() const
{
    std::lock_guard<std::mutex> lock(m_ownerLock);
    QRegion region;
    for (const QRect& d : m_dirty)
        region += d;
    return region;
}

void ScreenSurface::HoldRepaints()
{
    std::lock_guard<std::mutex> lock(m_ownerLock);
    ++m_holds;
}

void ScreenSurface::ReleaseRepaints()
{
    std::lock_guard<std::mutex> lock(m_ownerLock);
    if (m_holds > 0)
        --m_holds;
    if (m_holds == 0 && m_owner && !m_dirty.empty() && !m_repaintPending)
        PostRepaint();
}

void ScreenSurface::PostRepaint()
{
    m_repaintPending = true;
    // The call runs on the owner's thread and is dropped when the owner is destroyed first;
    // the owner keeps the surface alive, so "this" is valid whenever it runs.
    QMetaObject::invokeMethod(
        m_owner,
        [this] {
            std::vector<QRect> dirty;
            QWidget* owner = nullptr;
            {
                std::lock_guard<std::mutex> l(m_ownerLock);
                m_repaintPending = false;
                if (m_holds > 0)
                    return;  // asked for again when the hold ends, with the rest of the pass
                std::swap(dirty, m_dirty);
                owner = m_owner;
            }
            if (!owner || dirty.empty())
                return;
            // Device pixels to the widget's logical ones, rounded outward.
            const double ratio = owner->devicePixelRatioF() > 0.0 ? owner->devicePixelRatioF() : 1.0;
            QRegion logical;
            for (const QRect& d : dirty)
                logical += (ratio == 1.0 ? d
                                         : QRectF(d.x() / ratio, d.y() / ratio, d.width() / ratio, d.height() / ratio)
                                               .toAlignedRect())
                               .intersected(owner->rect());
            if (!logical.isEmpty())
                owner->update(logical);
        },
        Qt::QueuedConnection);
}

void ScreenSurface::DetachOwner()
{
    std::lock_guard<std::mutex> lock(m_ownerLock);
    m_owner = nullptr;
}

}  // namespace platform
