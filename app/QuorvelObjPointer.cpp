// The controller's pointer forwarders, the frames' popup commands and the redraw request.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/PopupMenu.h"
#include "platform/ScreenSurface.h"
#include "res/Menus.h"

namespace {

// The view's window DC of one mouse message, with the drawing lock held for the whole event so
// that cursor fields and cross change together against a drawing pass.
template <class Event>
void WithViewDC(CQuorvelView* view, Event&& event)
{
    if (!view)
        return;
    platform::DrawLocker lock(view->Surface()->DrawLock());
    std::unique_ptr<CDC> dc = view->GetDC();
    event(dc.get(), static_cast<QWidget*>(view));
}

}  // namespace

void CQuorvelObj::InstallPointerHandling()
{
    m_frames.SetRedrawRequest([this] { RequestRedraw(); });
    platform::SetCommandSink([this](UINT id, platform::MenuOrigin origin) {
        OnFrameCommand(id, origin.kind, origin.channel);
    });
}

void CQuorvelObj::RemovePointerHandling()
{
    platform::SetCommandSink(nullptr);
    m_frames.SetRedrawRequest(nullptr);
}

void CQuorvelObj::OnMouseMove(UINT flags, POINT point)
{
    WithViewDC(m_pView, [&](CDC* dc, QWidget* view) { m_frames.OnMouseMove(dc, flags, point, view); });
}

void CQuorvelObj::OnLButtonDown(UINT flags, POINT point)
{
    WithViewDC(m_pView, [&](CDC* dc, QWidget* view) { m_frames.OnLButtonDown(dc, flags, point, view); });
}

void CQuorvelObj::OnLButtonUp(UINT flags, POINT point)
{
    WithViewDC(m_pView, [&](CDC* dc, QWidget* view) { m_frames.OnLButtonUp(dc, flags, point, view); });
}

void CQuorvelObj::OnRButtonDown(UINT flags, POINT point)
{
    WithViewDC(m_pView, [&](CDC* dc, QWidget* view) { m_frames.OnRButtonDown(dc, flags, point, view); });
}

void CQuorvelObj::OnRButtonUp(UINT flags, POINT point)
{
    WithViewDC(m_pView, [&](CDC* dc, QWidget* view) { m_frames.OnRButtonUp(dc, flags, point, view); });
}

void CQuorvelObj::OnLButtonDblClk(UINT flags, POINT point)
{
    WithViewDC(m_pView, [&](CDC* dc, QWidget* view) { m_frames.OnLButtonDblClk(dc, flags, point, view); });
}

void CQuorvelObj::ZoomFreq()
{
    if (m_frames.ZoomFreq())
        RequestRedraw();
}

void CQuorvelObj::OnFrameCommand(UINT id, int kind, int channel)
{
    // The command acts on the frame that opened the menu.
    m_frames.m_nContextKind = kind;
    m_frames.m_nActiveCh = channel;
    switch (id) {
    case res::ID_FREQ_ZOOM: ZoomFreq(); break;
    default: break;  // Cancel
    }
}

void CQuorvelObj::RequestRedraw()
{
    // Until the drawing pass exists the view only shows its surface again.
    if (m_pView)
        m_pView->update();
}
