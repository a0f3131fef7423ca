// What the frames need from the controller while they answer the pointer: the analysis at a
// picked time, a redraw of the panes, the popup menu of a selection and the drawing lock that a
// cursor update holds. The controller implements it; analysis/ does not see app/.
#pragma once

#include "common/WinTypes.h"

#include <mutex>

class QWidget;

// Popup menu resources the frames open.
constexpr int IDR_MENU_WAVE_SELECTION = 157;
// The commands of menu 157, in menu order.
constexpr UINT ID_WAVE_ZOOM = 32842;
constexpr UINT ID_WAVE_REPEAT_PLAY = 32844;
constexpr UINT ID_WAVE_FFT = 32845;
constexpr UINT ID_WAVE_SAVE_CSV = 32878;
constexpr UINT ID_WAVE_CANCEL = 32843;

class IFramePointerOwner {
public:
    virtual ~IFramePointerOwner() = default;
    // The spectrum at seconds from the start of the data, in the other pane.
    virtual void AnalyzeAtTime(double seconds) = 0;
    // The panes are drawn anew once the current event has been handled.
    virtual void RequestRedraw() = 0;
    // Opens menu resource menuId at point (view device pixels) without blocking; the chosen
    // command runs after the handler returned, on the given frame kind and channel.
    virtual void ShowPopup(QWidget* view, int menuId, POINT point, int kind, int channel) = 0;
    // The lock of the surface the window DCs draw into (null: none).
    virtual std::recursive_mutex* SurfaceLock() = 0;
};
