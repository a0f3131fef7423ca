// The drawing entry of the controller for the view, printers and the picture copy.
//
// Until the panes' drawing pass draws into any device context, a print, a preview and the
// picture copy show what the window shows: the view's screen surface, scaled into the drawing
// rectangle of the target.
#include "app/PrintInfo.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/DC.h"
#include "platform/ScreenSurface.h"

namespace {

constexpr RECT kPictureRect{0, 0, 1600, 800};

}  // namespace

RECT CQuorvelObj::DrawRect(const CDC* pDC) const
{
    RECT rc{0, 0, 0, 0};
    if (pDC && pDC->IsPrinting()) {
        // The print job's page; a printer DC outside a job counts its whole device.
        const RECT page = m_pPrintInfo ? m_pPrintInfo->m_rectDraw
                                       : RECT{0, 0, pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES)};
        rc = page;
        GetPrintRect(pDC, page, &rc);
    } else if (m_nDrawTarget == 1) {
        rc = kPictureRect;
    } else if (m_pView) {
        m_pView->GetClientRect(&rc);
    }
    return rc;
}

void CQuorvelObj::DrawTo(CDC* pDC)
{
    if (!pDC || !pDC->GetSafeHdc() || !m_pView)
        return;
    const RECT rc = DrawRect(pDC);
    // A window DC draws into the surface itself: it already shows what the window shows.
    if (pDC->GetKind() == platform::DCKind::Window)
        return;
    std::unique_ptr<CDC> surfaceDC = m_pView->GetDC();
    RECT client;
    m_pView->GetClientRect(&client);
    platform::DrawLocker lock(m_pView->Surface()->DrawLock());
    pDC->StretchBlt(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, surfaceDC.get(), 0, 0,
                    client.right - client.left, client.bottom - client.top, SRCCOPY);
}

void CQuorvelObj::Redraw()
{
    if (!m_pView)
        return;
    std::unique_ptr<CDC> dc = m_pView->GetDC();
    DrawTo(dc.get());
    m_pView->update();
}
