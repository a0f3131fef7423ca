#include "app/QuorvelView.h"

#include "platform/DC.h"
#include "platform/ScreenSurface.h"

#include <QBackingStore>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

CQuorvelView::CQuorvelView(QWidget* parent)
    : QWidget(parent), m_surface(std::make_shared<platform::ScreenSurface>(this))
{
    // The paint copies the surface over every pixel it repaints; Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    FitSurface();
    m_obj.OnCreate(this);
    const QSize device = m_surface->Size();
    m_obj.OnSize(device.width(), device.height());
    Invalidate();  // the saved layout's empty panes
}

CQuorvelView::~CQuorvelView()
{
    // The controller shuts down while the window still has its place on the screen.
    m_obj.OnDestroy();
    m_surface->DetachOwner();
}

std::unique_ptr<CDC> CQuorvelView::GetDC()
{
    auto dc = std::make_unique<CDC>();
    dc->CreateWindowDC(m_surface);
    return dc;
}

void CQuorvelView::GetClientRect(RECT* rc) const
{
    const QSize s = m_surface->Size();
    *rc = RECT{0, 0, s.width(), s.height()};
}

void CQuorvelView::GetWindowRect(RECT* rc) const
{
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    *rc = RECT{topLeft.x(), topLeft.y(), topLeft.x() + width(), topLeft.y() + height()};
}

void CQuorvelView::FitSurface()
{
    m_surface->Resize(size(), devicePixelRatioF());
    m_fitted = m_surface->Size();
}

void CQuorvelView::Invalidate()
{
    m_bRedrawOwed = true;
    if (m_bRedrawPosted)
        return;
    m_bRedrawPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bRedrawPosted = false;
            if (m_bRedrawOwed) {
                m_bRedrawOwed = false;
                ++m_nRedraws;
                m_obj.Redraw();
            }
            update();
        },
        Qt::QueuedConnection);
}

void CQuorvelView::DrawBeforeShow()
{
    QWidget* frame = window();
    frame->ensurePolished();
    if (QLayout* layout = frame->layout())
        layout->activate();
    m_obj.m_frames.WaitDrawThread();
    FitSurface();
    m_obj.OnSize(m_fitted.width(), m_fitted.height());
    m_obj.DrawBeforeShow();
    m_bRedrawOwed = false;
}

void CQuorvelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The size the surface has already (the first picture's, drawn before the window showed)
    // changes nothing: the pass that may be drawing it need not be waited for.
    if (platform::ScreenSurface::DeviceSize(size(), devicePixelRatioF()) == m_fitted)
        return;
    // The pass reads the size: the drawing thread ends first.
    m_obj.m_frames.WaitDrawThread();
    const QSize before = m_surface->Size();
    FitSurface();
    const QSize device = m_surface->Size();
    if (device == before)
        return;
    m_obj.OnSize(device.width(), device.height());
    Invalidate();
}

void CQuorvelView::paintEvent(QPaintEvent* event)
{
    if (m_surface->DevicePixelRatio() != devicePixelRatioF())
        FitSurface();  // moved to a screen of another scale
    // Painted into the window's backing store (not grabbed or rendered elsewhere): the surface's
    // rows go straight into its image, where a painter would copy the same pixels under a clip
    // of its own for every rectangle. Only while the view has no child widget, whose pixels the
    // painter's clip would leave alone.
    QPoint offset;
    QPaintDevice* const target = redirected(&offset);
    QBackingStore* const store = backingStore();
    if (target && store && target == store->paintDevice() && target->devType() == QInternal::Image &&
        !findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) &&
        m_surface->PaintInto(*static_cast<QImage*>(target), -offset, event->region()))
        return;
    QPainter painter(this);
    m_surface->Paint(painter, event->region());
}

POINT CQuorvelView::DevicePoint(const QMouseEvent* event) const
{
    const QPointF p = event->position() * devicePixelRatioF();
    return POINT{int(p.x()), int(p.y())};
}

UINT CQuorvelView::KeyFlags(const QMouseEvent* event)
{
    UINT flags = 0;
    const Qt::MouseButtons b = event->buttons();
    if (b & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (b & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (b & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

void CQuorvelView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_obj.OnLButtonDown(KeyFlags(event), DevicePoint(event));
    else if (event->button() == Qt::RightButton)
        m_obj.OnRButtonDown(KeyFlags(event), DevicePoint(event));
}

void CQuorvelView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_obj.OnLButtonUp(KeyFlags(event), DevicePoint(event));
    else if (event->button() == Qt::RightButton)
        m_obj.OnRButtonUp(KeyFlags(event), DevicePoint(event));
}

void CQuorvelView::mouseMoveEvent(QMouseEvent* event)
{
    m_obj.OnMouseMove(KeyFlags(event), DevicePoint(event));
}

void CQuorvelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a quick double click: a right one counts as a press of its own.
    if (event->button() == Qt::LeftButton)
        m_obj.OnLButtonDblClk(KeyFlags(event), DevicePoint(event));
    else if (event->button() == Qt::RightButton)
        m_obj.OnRButtonDown(KeyFlags(event), DevicePoint(event));
}

bool CQuorvelView::TrackArrow(int key, bool held)
{
    switch (key) {
    case Qt::Key_Left: m_keys.left = held; return true;
    case Qt::Key_Up: m_keys.up = held; return true;
    case Qt::Key_Right: m_keys.right = held; return true;
    case Qt::Key_Down: m_keys.down = held; return true;
    default: return false;
    }
}

void CQuorvelView::keyPressEvent(QKeyEvent* event)
{
    TrackArrow(event->key(), true);
    m_keys.shift = event->modifiers() & Qt::ShiftModifier;
    m_keys.ctrl = event->modifiers() & Qt::ControlModifier;
    m_obj.OnKeyDown(m_keys);
    QWidget::keyPressEvent(event);
}

void CQuorvelView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat() || !TrackArrow(event->key(), false)) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    static constexpr UINT kCodes[] = {CQuorvelObj::VK_LEFT, CQuorvelObj::VK_UP,
                                      CQuorvelObj::VK_RIGHT, CQuorvelObj::VK_DOWN};
    m_obj.OnKeyUp(kCodes[event->key() - Qt::Key_Left]);
}
