#include "app/QuorvelView.h"

#include "platform/DC.h"
#include "platform/ScreenSurface.h"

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
