// The persistent screen surface of a view: an RGB32 image of the client size in device pixels
// that every window DC draws into and that the view's paint only copies to the screen. It keeps
// its content between drawing passes.
//
// One recursive drawing lock serialises everything that touches the surface: drawing passes
// (which hold it for the whole pass), pointer cursors drawn from mouse handlers, the blit in the
// view's paint and resizing. Window DCs take it around each primitive as well.
//
// A drawing thread never waits for the user-interface thread: it asks for a repaint with
// RequestRepaint, a queued call that does not block.
#pragma once

#include "common/WinTypes.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;
class QWidget;

namespace platform {

class ScreenSurface {
public:
    // owner is the view that shows the surface (null for a surface without a window, in tests).
    explicit ScreenSurface(QWidget* owner = nullptr);
    ~ScreenSurface();
    ScreenSurface(const ScreenSurface&) = delete;
    ScreenSurface& operator=(const ScreenSurface&) = delete;

    std::recursive_mutex& DrawLock() { return m_lock; }

    // Makes the surface logicalSize x devicePixelRatio device pixels (nothing when unchanged).
    // The old picture stays at the top left; new parts are white.
    void Resize(const QSize& logicalSize, double devicePixelRatio);
    // The size in device pixels that Resize gives a surface of logicalSize at that scale.
    static QSize DeviceSize(const QSize& logicalSize, double devicePixelRatio);
    QSize Size() const;  // device pixels
    double DevicePixelRatio() const;
    // Pixels per inch of the surface: the design value 96 times the device pixel ratio.
    int Dpi() const;

    // The pixels; only with the drawing lock held. Whoever writes them other than through a
    // window DC or a surface part (which note their writes themselves) calls NoteWrite.
    QImage& Image() { return m_image; }

    // Keeping pixels between passes: a drawing that keeps a copy of a part of the surface asks
    // for the part's write mark after its own drawing, and the copy still holds when the mark
    // is the same before it draws again. Every write through a window DC notes the part it
    // changed, every surface part notes its whole rectangle when it is made, and a resize
    // changes every mark. Marks are numbers never handed out before by any surface, so that a
    // mark of one surface never matches on another. Only with the drawing lock held.
    std::uint64_t WriteMark(const QRect& part);
    void NoteWrite(const QRect& part);

    // Copies the surface to painter (the view's paint), scaled to the logical size, under the
    // drawing lock. Parts of exposed that the surface does not cover are painted white.
    void Paint(QPainter& painter, const QRect& exposed);
    // The same for each rectangle of a paint event's region, under one lock: the pixels between
    // the rectangles are not copied.
    void Paint(QPainter& painter, const QRegion& exposed);
    // The copy Paint makes, written straight into target (the image the window's backing store
    // paints into) with the owner's top left at offset: the rows of each rectangle of exposed
    // are copied as they are, without a painter, its clip for every rectangle or a white fill.
    // FALSE, with nothing copied, where that would not give the painter's pixels: a scale other
    // than one, a target of another pixel format, or a part outside the surface or the target.
    BOOL PaintInto(QImage& target, const QPoint& offset, const QRegion& exposed);

    // Asks the owner for a repaint of the whole surface; callable from any thread, never
    // blocks, coalesces requests.
    void RequestRepaint();
    // The same for the part of the surface that changed (device pixels). Parts asked for before
    // the repaint runs are kept as a few rectangles (at most kMaxDirtyParts, or one for every
    // kRowsPerDirtyPart rows of a taller surface up to kMaxDirtyPartsTall: the two that waste the
    // least join into their bounding box when there would be more), and the repaint copies only
    // those, not the pixels between panes or strips that were not drawn. A tall surface keeps
    // more, so that the bands of rows a live pass changed in each pane stay apart.
    void RequestRepaint(const QRect& changed);
    static constexpr int kMaxDirtyParts = 8;
    static constexpr int kRowsPerDirtyPart = 16;
    static constexpr int kMaxDirtyPartsTall = 64;
    // The owner is going away: no repaint is requested from now on.
    void DetachOwner();
    // While held, the parts asked for are only joined; the repaint of all of them is asked for
    // when the last hold ends. A drawing pass holds repaints from its start to its end, so that
    // the window shows each pass whole and never some panes of a pass beside the panes of the
    // pass before. Holds nest; callable from any thread.
    void HoldRepaints();
    void ReleaseRepaints();

    // What a repaint asked for now would copy (device pixels), for tests.
    QRegion PendingRepaint() const;

private:
    void PostRepaint();  // with m_ownerLock held
    void AddDirty(const QRect& part);  // with m_ownerLock held
    mutable std::recursive_mutex m_lock;
    QImage m_image;
    // The parts asked for with WriteMark and the mark of each (the last write that reached it);
    // guarded by m_lock.
    struct Watch {
        QRect part;
        std::uint64_t mark;
    };
    std::vector<Watch> m_watches;
    double m_dpr = 1.0;
    mutable std::mutex m_ownerLock;
    QWidget* m_owner = nullptr;
    // What changed since the last repaint, device pixels, none inside another; guarded by
    // m_ownerLock.
    std::vector<QRect> m_dirty;
    bool m_repaintPending = false;  // guarded by m_ownerLock
    std::size_t m_dirtyLimit = kMaxDirtyParts;  // guarded by m_ownerLock
    int m_holds = 0;                // guarded by m_ownerLock
};

// Holds the repaints of a surface for its scope (nothing for a null surface).
class RepaintHold {
public:
    explicit RepaintHold(ScreenSurface* surface) : m_surface(surface)
    {
        if (m_surface)
            m_surface->HoldRepaints();
    }
    ~RepaintHold()
    {
        if (m_surface)
            m_surface->ReleaseRepaints();
    }
    RepaintHold(const RepaintHold&) = delete;
    RepaintHold& operator=(const RepaintHold&) = delete;

private:
    ScreenSurface* m_surface;
};

// The one guard of the drawing lock: holds it for its scope. A null lock holds nothing (a frame
// that belongs to no frame set draws on no shared surface).
class DrawLocker {
public:
    explicit DrawLocker(std::recursive_mutex& lock) : m_lock(&lock) { m_lock->lock(); }
    explicit DrawLocker(std::recursive_mutex* lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock->lock();
    }
    ~DrawLocker()
    {
        if (m_lock)
            m_lock->unlock();
    }
    DrawLocker(const DrawLocker&) = delete;
    DrawLocker& operator=(const DrawLocker&) = delete;

private:
    std::recursive_mutex* m_lock;
};

}  // namespace platform
