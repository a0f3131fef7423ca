#include "platform/ScreenSurface.h"

#include <QMetaObject>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace platform {

ScreenSurface::ScreenSurface(QWidget* owner) : m_owner(owner) {}

ScreenSurface::~ScreenSurface() = default;

void ScreenSurface::Resize(const QSize& logicalSize, double devicePixelRatio)
{
    if (!(devicePixelRatio > 0.0))
        devicePixelRatio = 1.0;
    const QSize device(std::max(0, int(std::lround(logicalSize.width() * devicePixelRatio))),
                       std::max(0, int(std::lround(logicalSize.height() * devicePixelRatio))));
    DrawLocker lock(m_lock);
    m_dpr = devicePixelRatio;
    if (device == m_image.size())
        return;
    QImage next(device, QImage::Format_RGB32);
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

void ScreenSurface::RequestRepaint()
{
    if (m_repaintPending.exchange(true))
        return;
    std::lock_guard<std::mutex> lock(m_ownerLock);
    if (!m_owner) {
        m_repaintPending = false;
        return;
    }
    // The call runs on the owner's thread and is dropped when the owner is destroyed first;
    // the owner keeps the surface alive, so "this" is valid whenever it runs.
    QMetaObject::invokeMethod(
        m_owner,
        [this] {
            m_repaintPending = false;
            std::lock_guard<std::mutex> l(m_ownerLock);
            if (m_owner)
                m_owner->update();
        },
        Qt::QueuedConnection);
}

void ScreenSurface::DetachOwner()
{
    std::lock_guard<std::mutex> lock(m_ownerLock);
    m_owner = nullptr;
}

}  // namespace platform
