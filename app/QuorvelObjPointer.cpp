// The controller's pointer forwarders, the frames' popup commands and the redraw request.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/PopupMenu.h"
#include "platform/ScreenSurface.h"
#include "res/Menus.h"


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

void CQuorvelObj::ForwardPointer(PointerEvent event, UINT flags, POINT point)
{
    // The view's window DC of one mouse message, with the drawing lock held for the whole event
    // so that cursor fields and cross change together against a drawing pass.
    if (!m_pView)
        return;
    platform::DrawLocker lock(m_pView->Surface()->DrawLock());
    std::unique_ptr<CDC> dc = m_pView->GetDC();
    (m_frames.*event)(dc.get(), flags, point, m_pView);
}

void CQuorvelObj::OnMouseMove(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnMouseMove, flags, point); }
void CQuorvelObj::OnLButtonDown(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnLButtonDown, flags, point); }
void CQuorvelObj::OnLButtonUp(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnLButtonUp, flags, point); }
void CQuorvelObj::OnRButtonDown(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnRButtonDown, flags, point); }
void CQuorvelObj::OnRButtonUp(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnRButtonUp, flags, point); }
void CQuorvelObj::OnLButtonDblClk(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnLButtonDblClk, flags, point); }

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
