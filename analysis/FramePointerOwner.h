// What the frames need from the controller while they answer the pointer: the analysis at a
// picked time and the drawing lock that a cursor update holds. The controller implements it;
// analysis/ does not see app/. Popup menus go through platform::PopupMenus, redraws through
// CFrameSet::RequestRedraw.
#pragma once

#include <mutex>

class IFramePointerOwner {
public:
    virtual ~IFramePointerOwner() = default;
    // The spectrum at seconds from the start of the data, in the other pane. Never called with
    // the surface lock held: it may wait for the drawing thread.
    virtual void AnalyzeAtTime(double seconds) = 0;
    // The lock of the surface the window DCs draw into (null: none).
    virtual std::recursive_mutex* SurfaceLock() = 0;
    // Analyses and draws pane 0 or 1 again, or the whole view for -1, once the pointer event
    // has returned.
    virtual void RedrawPanes(int) {}
};
