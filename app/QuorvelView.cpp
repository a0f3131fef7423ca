#include "app/QuorvelView.h"

#include "platform/DC.h"
#include "platform/ScreenSurface.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

CQuorvelView::CQuorvelView(QWidget* parent)
    : QWidget(parent), m_surface(std::make_shared<platform::ScreenSurface>(this))
{
    // The paint copies the whole surface; Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    FitSurface();
    m_obj.OnCreate(this);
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

void CQuorvelView::FitSurface() { m_surface->Resize(size(), devicePixelRatioF()); }

void CQuorvelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitSurface();
}

void CQuorvelView::paintEvent(QPaintEvent* event)
{
    if (m_surface->DevicePixelRatio() != devicePixelRatioF())
        FitSurface();  // moved to a screen of another scale
    QPainter painter(this);
    m_surface->Paint(painter, event->rect());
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
    if (event->button() == Qt::LeftButton)
        m_obj.OnLButtonDblClk(KeyFlags(event), DevicePoint(event));
}
