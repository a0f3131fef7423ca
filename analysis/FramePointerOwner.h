// What the frames need from the controller while they answer the pointer: the analysis at a
// picked time and the redraw of panes. The controller implements it; analysis/ does not see
// app/. Popup menus go through platform::PopupMenus, the drawing lock a cursor update holds is
// the frame set's (CFrameSet::DrawLock).
#pragma once

class IFramePointerOwner {
public:
    virtual ~IFramePointerOwner() = default;
    // The spectrum at seconds from the start of the data, in the other pane. Never called with
    // the drawing lock held: it may wait for the drawing thread.
    virtual void AnalyzeAtTime(double seconds) = 0;
    // Analyses and draws pane 0 or 1 again, or the whole view for -1, once the pointer event
    // has returned.
    virtual void RedrawPanes(int) {}
};
