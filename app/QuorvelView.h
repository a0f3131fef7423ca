// The view: shows the screen surface that every window DC of the program draws into, and holds
// the controller, which starts when the view is created and shuts down before it is destroyed.
#pragma once

#include "app/QuorvelObj.h"
#include "common/WinTypes.h"

#include <QWidget>
#include <memory>

class CDC;
class QPrinter;
struct CPrintInfo;
namespace platform {
class ScreenSurface;
}

// Mouse-message key flags.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;

class CQuorvelView : public QWidget {
    Q_OBJECT

public:
    explicit CQuorvelView(QWidget* parent = nullptr);
    ~CQuorvelView() override;

    // The surface the view's window DCs draw into; it has the client size in device pixels.
    const std::shared_ptr<platform::ScreenSurface>& Surface() const { return m_surface; }
    // A window DC of the view in the default state (the DC of one mouse or key message).
    std::unique_ptr<CDC> GetDC();
    // The client rectangle in device pixels (the coordinates window DCs draw in).
    void GetClientRect(RECT* rc) const;
    // The view's rectangle on the screen (logical pixels; right and bottom exclusive).
    void GetWindowRect(RECT* rc) const;

    // Draws the panes into pDC through the controller.
    void OnDraw(CDC* pDC);

    // The print job (QuorvelViewPrint.cpp). Print: the printer query, the print dialog, one
    // page on the controller's printer. Preview: the printer query, then the preview of that
    // page. Without a printer both show message 41510 and do nothing.
    void OnFilePrint();
    void OnFilePrintPreview();
    // FALSE, with nothing printed, without a printer or when the print dialog is cancelled.
    BOOL OnPreparePrinting(CPrintInfo* pInfo);
    void OnPrint(CDC* pDC, CPrintInfo* pInfo);

    // Asks for the panes to be drawn anew: one coalesced queued redraw, however often asked
    // before it runs. The paint itself only copies the surface.
    void Invalidate();
    // Redraws requested so far that have run (tests count them).
    int RedrawsRun() const { return m_nRedraws; }
    // The first picture of a window that is about to be shown: the window is laid out as showing
    // it will lay it out, and the panes are drawn at the view's size on the drawing thread while
    // the window is being shown (which takes about as long); a redraw asked for before is then
    // owed no more. Showing it at another size draws it anew as any resize does.
    void DrawBeforeShow();

    // Declared after the surface, so that it is constructed after it and destroyed before it.

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Mouse messages to the controller, in device pixels; Qt's implicit grab while a button is
    // down is the capture.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The held arrows, Shift and Ctrl go to the controller with every key press; repeated
    // releases of a held key are not releases.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Records a press or release of an arrow key; FALSE for other keys.
    bool TrackArrow(int key, bool held);
    CQuorvelObj::KeyState m_keys;
    void FitSurface();
    BOOL DoPreparePrinting(CPrintInfo* pInfo);
    // Prints the job's page on printer; FALSE, after a message, when printing cannot start.
    BOOL PrintPage(QPrinter& printer, CPrintInfo* pInfo);
    POINT DevicePoint(const QMouseEvent* event) const;
    static UINT KeyFlags(const QMouseEvent* event);
    std::shared_ptr<platform::ScreenSurface> m_surface;
    // The surface's size in device pixels as last fitted, on this thread: a resize to the same
    // size need not wait for a pass that holds the surface.
    QSize m_fitted;
    bool m_bRedrawPosted = false;
    bool m_bRedrawOwed = false;  // asked for since the last redraw or first picture
    int m_nRedraws = 0;

public:
    CQuorvelObj m_obj;
};
