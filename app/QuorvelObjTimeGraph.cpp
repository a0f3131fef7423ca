// What the 3-D and time-frequency frames ask of the controller from a pointer event: their pane
// (or the whole view) analysed and drawn again once the event has returned, outside the surface
// lock the event holds.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"

#include <QMetaObject>

void CQuorvelObj::RedrawPanes(int pane)
{
    if (!m_pView)
        return;
    if (pane < 0) {
        m_pView->Invalidate();
        return;
    }
    QMetaObject::invokeMethod(
        m_pView,
        [this, pane] {
            if (!m_pView || !m_bStarted)
                return;
            std::unique_ptr<CDC> dc = m_pView->GetDC();
            AnalyzeAndDraw(dc.get(), pane);
            m_pView->update();
        },
        Qt::QueuedConnection);
}
