// The waterfall under the pointer: the cross-hair and the time-frequency selection on the floor
// of the box, the readout, the selection menu, the rotation of the box with the right button and
// the zoom back with a right click.
#include "analysis/FFT3DFrame.h"
#include "analysis/FontRecord.h"
#include "analysis/FrameDrawing.h"
#include "analysis/FrameContext.h"
#include "analysis/FrameSetSupport.h"
#include "common/Saturate.h"
#include "res/Menus.h"
#include "ui/DrawHelpers.h"

#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Turns pointer positions on the waterfall's slanted floor into frequency and time, and draws the
// pointer's marks there. HitTest slides a point along the depth lines to the front edge and to the
// left side. MoveCursor converts those two positions according to m_nDirection, draws the inverted
// cross-hair and the XOR selection through DrawSelection, and keeps the selection ends in shared
// fields. The button slots go through Track, which lets the colour scale and a running
// right-button drag take the pointer first. A right-button drag rotates the box through m_dSkew
// and m_dDepth, while a right click without movement zooms back instead.
int Trunc(double v) { return SaturateToInt(v); }

}  // namespace

// --- helpers shared with the chart ---------------------------------------------------------------

int CFFT3DFrame::RunMode() const { return m_pContext ? m_pContext->RunMode() : m_nRunMode; }

// Gives 0 when the first pane shows this kind of frame. Gives 1 when the second pane does and the
// frame mode is neither 0 nor 3. Gives -1 otherwise, including when there is no context.
int CFFT3DFrame::PaneOfThisKind() const
{
    const IFrameContext* ctx = m_pContext;
    if (!ctx)
        return -1;
    if (ctx->FrameKind(0) == m_nFrameKind)
        return 0;
    if (ctx->FrameMode() != 0 && ctx->FrameMode() != 3 && ctx->FrameKind(1) == m_nFrameKind)
        return 1;
    return -1;
}

void CFFT3DFrame::RedrawPane(int pane) const
{
    if (m_pContext && m_pContext->PointerOwner())
        m_pContext->PointerOwner()->RedrawPanes(pane);
}

// Steps each zoom depth that is above zero back by one, frequency and time together. Returns FALSE
// when neither could move, and the right-button slots use that to decide on a redraw. Stepping the
// time zoom also sets the audio position to the stack entry of the new depth and resets the
// display range.
BOOL CFFT3DFrame::ZoomBack()
{
    IFrameContext* ctx = m_pContext;
    if (!ctx || (ctx->FreqZoomDepth() <= 0 && ctx->ZoomDepth() <= 0))
        return FALSE;
    if (ctx->FreqZoomDepth() > 0)
        ctx->SetFreqZoomDepthFromFrame(ctx->FreqZoomDepth() - 1);
    if (ctx->ZoomDepth() > 0) {
        ctx->SetZoomDepthFromFrame(ctx->ZoomDepth() - 1);
        AudioWindowState audio = AudioState();
        audio.llPosition = ctx->ZoomStack(std::clamp(ctx->ZoomDepth(), 0, FRAME_ZOOM_LEVELS - 1));
        WriteAudioState(audio);
        ctx->SetDispRangeFromFrame(-1, -1);
    }
    return TRUE;
}

// --- floor geometry --------------------------------------------------------------------------------

void CFFT3DFrame::ProjectPoint(int x, int y, int* frontX, int* sideX) const
{
    // k is the slope of the depth lines, in floor rows per pixel of sideways drift. With back 50,
    // front 250 and m_nDepthDx 100, k is -2. The point (300, 150) then projects to frontX = 300 +
    // 100 / -2 = 250 and to sideX = left + 50.
    const double k = m_nDepthDx == 0 ? 0.0 : double(m_nFloorBack - m_nFloorFront) / m_nDepthDx;
    if (k == 0.0) {
        *frontX = x;
        *sideX = m_nFloorLeft;
        return;
    }
    *frontX = Trunc(x + (m_nFloorFront - y) / k);
    *sideX = Trunc(m_nFloorLeft + (y - m_nFloorFront) / k);
}

// Gives the x at height y on the depth line that meets the front edge at xf, the inverse of the
// frontX projection. With the numbers above, xf 250 at y 150 gives 300.
int CFFT3DFrame::DepthLineX(int y, int xf) const
{
    const double k = m_nDepthDx == 0 ? 0.0 : double(m_nFloorBack - m_nFloorFront) / m_nDepthDx;
    return k == 0.0 ? xf : Trunc(xf + (y - m_nFloorFront) / k);
}

// A press or a double click (modes 1 and 5) is accepted only on the floor. Other modes clamp y to
// the floor's rows. When the front projection then falls past an edge, x is moved onto the depth
// line through that edge and projected again, so a drag off the floor still reports a position.
// Only a floor of zero height fails here.
BOOL CFFT3DFrame::HitTest(POINT* point, int mode, int* frontX, int* sideX) const
{
    if (m_nFloorBack == m_nFloorFront)
        return FALSE;
    const int top = std::min(m_nFloorBack, m_nFloorFront), bottom = std::max(m_nFloorBack, m_nFloorFront);
    if (mode == 1 || mode == 5) {
        if (point->y < top || point->y > bottom)
            return FALSE;
        ProjectPoint(point->x, point->y, frontX, sideX);
        return *frontX >= m_nFloorLeft && *frontX <= m_nFloorRight;
    }
    point->y = std::clamp(int(point->y), top, bottom);
    ProjectPoint(point->x, point->y, frontX, sideX);
    if (*frontX < m_nFloorLeft || *frontX > m_nFloorRight) {
        point->x = DepthLineX(point->y, *frontX < m_nFloorLeft ? m_nFloorLeft : m_nFloorRight);
        ProjectPoint(point->x, point->y, frontX, sideX);
    }
    return TRUE;
}

// Corners 0 and 2 are the drag ends; 1 and 3 complete a parallelogram whose sides follow floor
// rows and depth lines. Without a depth offset this is an upright rectangle. A zero slope gives
// FALSE, and callers then draw no shape.
BOOL CFFT3DFrame::CalcSelectionCorners(POINT p1, POINT p2, POINT* corners) const
{
    corners[0] = p1;
    corners[2] = p2;
    if (m_nDepthDx == 0) {
        corners[1] = POINT{p2.x, p1.y};
        corners[3] = POINT{p1.x, p2.y};
        return TRUE;
    }
    const double k = double(m_nFloorBack - m_nFloorFront) / m_nDepthDx;
    if (k == 0.0)
        return FALSE;
    // The lines along the depth axis through P2 and P1, at the other point's height.
    corners[1] = POINT{Trunc(p2.x + (p1.y - p2.y) / k), p1.y};
    corners[3] = POINT{Trunc(p1.x + (p2.y - p1.y) / k), p2.y};
    return TRUE;
}

// The start is m_llSpanStart in bytes divided by the average byte rate; the current zoom level's
// wave range is spread linearly from 'from' to 'to'. A span of 10 s, from 50, to 250 and p 150
// give start plus 5 s. Equal ends, or no context (span 0), give the start.
double CFFT3DFrame::PointToTime(int p, int from, int to) const
{
    const double rate = m_wfx.nAvgBytesPerSec;
    const double start = rate > 0.0 ? double(m_llSpanStart) / rate : 0.0;
    if (from == to)
        return start;
    const IFrameContext* ctx = m_pContext;
    const double span =
        ctx ? ctx->WaveRange(std::clamp(ctx->ZoomDepth(), 0, FRAME_ZOOM_LEVELS - 1)) : 0.0;
    return start + double(p - from) * span / double(to - from);
}

// Runs from the frequency of bin m_nFirst to that of m_nLast: linearly when m_nXAxis is 0,
// otherwise evenly in log10 with both ends floored at 0.001 Hz. From 100 to 10000 Hz on the log
// axis, the midpoint gives 10^(2 + 0.5 * 2) = 1000 Hz.
double CFFT3DFrame::PointToFreq(int p, int from, int to) const
{
    if (from == to)
        return m_nFreqLow;
    const double f1 = IndexToFreq(m_nFirst, FALSE), f2 = IndexToFreq(m_nLast, FALSE);
    const double r = double(p - from) / double(to - from);
    if (m_nXAxis == 0)
        return f1 + r * (f2 - f1);
    const double a = std::log10(std::max(f1, 1e-3)), b = std::log10(std::max(f2, 1e-3));
    return float(std::pow(10.0, a + r * (b - a)));
}

// Inverse of PointToFreq, rounded to the nearest pixel. A frequency range of zero width returns 0
// rather than 'from'.
int CFFT3DFrame::FreqToPoint(double f, int from, int to) const
{
    if (from == to)
        return from;
    double a = IndexToFreq(m_nFirst, FALSE), b = IndexToFreq(m_nLast, FALSE), c = f;
    if (m_nXAxis != 0) {
        a = std::log10(std::max(a, 1e-3));
        b = std::log10(std::max(b, 1e-3));
        c = std::log10(std::max(f, 1e-3));
    }
    if (a == b)
        return 0;
    return Trunc(from + (c - a) * (to - from) / (b - a) + 0.5);
}

// --- cross-hair, selection and readout -------------------------------------------------------------

void CFFT3DFrame::DrawSelection(CDC* dc, int frontX, int sideX, POINT point, int mode)
{
    // The cross-hair is drawn with R2_NOT, so drawing it twice restores the picture. The old one
    // at the stored position is drawn first to erase it, then the new one: a depth line through
    // frontX and a row from sideX across the floor's width. The stored position is then updated
    // for the next call.
    const framedraw::ClipTo clip(dc, m_rcFrame);
    CPen pen(PS_SOLID, 0, m_crCursor);
    CPen* old = dc->SelectObject(&pen);
    dc->SetROP2(R2_NOT);
    const int len = m_nFloorRight - m_nFloorLeft + 1;
    auto cross = [&](int fx, int sx, int y) {
        DrawLine(dc, fx + m_nDepthDx, m_nFloorBack, fx, m_nFloorFront);
        DrawLine(dc, sx, y, sx + len, y);
    };
    if (m_bCrossDrawn)
        cross(m_nCrossX, m_nCrossSideX, m_nCrossY);
    cross(frontX, sideX, point.y);
    // The shape is XOR-filled the same way. A press only clears its flag; other modes fill a kept
    // shape again to erase it. Only mode 0 fills a new one from m_ptDragStart and keeps it in
    // m_ptSelPoly.
    if (mode != 0 || m_bDragging) {
        dc->SetROP2(R2_XORPEN);
        if (mode == 1) {
            m_bSelShapeOn = 0;
        } else if (m_bSelShapeOn) {
            FillPolygonRect(dc, m_ptSelPoly, m_crCursor);
            m_bSelShapeOn = 0;
        }
        POINT corners[4];
        if (mode == 0 && CalcSelectionCorners(m_ptDragStart, point, corners)) {
            FillPolygonRect(dc, corners, m_crCursor);
            std::copy(corners, corners + 4, m_ptSelPoly);
            m_bSelShapeOn = 1;
        }
    }
    dc->SetROP2(R2_COPYPEN);
    if (old)
        dc->SelectObject(old);
    m_nCrossX = frontX;
    m_nCrossSideX = sideX;
    m_nCrossY = point.y;
    m_bCrossDrawn = 1;
}

// While dragging, the readout shows the frequency and time distances from the selection start and
// the reciprocal of the time distance, so 0.250 s reads 1/t:4.0Hz. Under 0.0001 s the text stays
// empty. The leading spaces widen the opaque background. Kind 1 places the text at the right of
// the box top, any other kind at the floor's right back corner.
void CFFT3DFrame::DrawCursorText(CDC* dc, double freq, double time, int kind)
{
    std::string when;
    FormatTimeLabel(when, time, 0.0, 10.0, 1);
    std::string text;
    const double dt = std::fabs(time - m_fSelTimeFrom);
    if (m_bDragging) {
        if (dt > 0.0001)
            text = frameset::FormatC("        Delta(%.1lfHz  %.3lfsec 1/t:%.1lfHz)  %.1lfHz  %s ",
                                     std::fabs(freq - m_fSelFrom), dt, 1.0 / dt, freq,
                                     when.c_str());
    } else {
        text = frameset::FormatC("                                                   %.1lfHz  %s ",
                                 freq, when.c_str());
    }
    const ReadoutFont font(dc, m_pFont);
    if (m_pFont)
        dc->SetTextColor(m_pFont->color);
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(m_crWindow);
    dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
    if (kind == 1)
        WriteReadout(dc, std::max(m_nBoxX[2], m_nBoxX[3]), m_nBoxY[0], text);
    else
        WriteReadout(dc, m_nFloorRight, m_nFloorBack, text);
}

// Works only in run mode 0 after a picture is drawn. A press stores the drag start and the
// selection start; every other mode stores the selection end. With m_nDirection 1, frequency runs
// along the front edge and time down the rows from back to front; otherwise the two are swapped.
BOOL CFFT3DFrame::MoveCursor(CDC* dc, POINT* point, int mode)
{
    if (RunMode() != 0 || !m_bDrawn)
        return FALSE;
    double time = 0;
    {
        platform::DrawLocker guard(m_pContext ? &m_pContext->DrawLock() : nullptr);  // shape, fields and readout change together
        int frontX = 0, sideX = 0;
        if (!HitTest(point, mode, &frontX, &sideX))
            return FALSE;
        if (mode == 1)
            m_ptDragStart = *point;
        double freq;
        if (m_nDirection == 1) {
            freq = PointToFreq(frontX, m_nFloorLeft, m_nFloorRight);
            time = PointToTime(point->y, m_nFloorBack, m_nFloorFront);
        } else {
            time = PointToTime(frontX, m_nFloorLeft, m_nFloorRight);
            freq = PointToFreq(point->y, m_nFloorBack, m_nFloorFront);
        }
        DrawSelection(dc, frontX, sideX, *point, mode);
        if (mode == 1) {
            m_fSelFrom = float(freq);
            m_fSelTimeFrom = float(time);
        } else {
            m_fSelTo = float(freq);
            m_fSelTimeTo = float(time);
            m_ptDragEnd = *point;
        }
        DrawCursorText(dc, freq, time, 1);
    }
    // Outside the lock: the analysis joins a drawing thread that may be waiting for it.
    if (mode == 5 && m_pContext && m_pContext->PointerOwner())
        m_pContext->PointerOwner()->AnalyzeAtTime(time);
    return TRUE;
}

// Places the cross-hair at a frequency. With m_nDirection 1 it sits on the front edge one row up;
// otherwise it goes on the frequency's row where that row meets the left side. The time only
// reaches the readout, and mode 0 draws a shape only during a drag.
void CFFT3DFrame::SetCursorFreq(CDC* dc, double freq, double time)
{
    if (RunMode() != 0 || !m_bDrawn)
        return;
    platform::DrawLocker guard(m_pContext ? &m_pContext->DrawLock() : nullptr);
    DrawCursorText(dc, freq, time, 1);
    POINT p;
    if (m_nDirection == 1) {
        p = POINT{FreqToPoint(freq, m_nFloorLeft, m_nFloorRight), m_nFloorFront - 1};
    } else {
        const int y = FreqToPoint(freq, m_nFloorBack, m_nFloorFront);
        p = POINT{DepthLineX(y, m_nFloorLeft), y};
    }
    int frontX = 0, sideX = 0;
    if (HitTest(&p, 0, &frontX, &sideX))
        DrawSelection(dc, frontX, sideX, p, 0);
}

// --- rotation --------------------------------------------------------------------------------------

void CFFT3DFrame::DrawBoxOutline(CDC* dc)
{
    // The outline is drawn with R2_NOT, so a second call erases it. The stored box x corners place
    // the kind 1 readout. The previous raster mode is restored, or copy pen if none was reported.
    int x[4], inner[4], y[4];
    if (!CalcBoxX(x, inner) || !CalcBoxY(y))
        return;
    std::copy(x, x + 4, m_nBoxX);
    std::copy(inner, inner + 4, m_nInnerX);
    const framedraw::ClipTo clip(dc, m_rcFrame);
    const int rop = dc->SetROP2(R2_NOT);
    if (m_nDirection == 1) {
        const int ix[4] = {inner[2], inner[0], inner[3], inner[1]};
        DrawBox(dc, ix, y, FALSE);
    } else {
        DrawBox(dc, x, y, FALSE);
    }
    dc->SetROP2(rop ? rop : R2_COPYPEN);
}

// A start (mode 0) is refused while either drag runs; otherwise it notes skew, depth and the
// pointer. Each later call erases the outline, derives new values and redraws it, with 500 pixels
// making a change of 1.0. From skew 0.5 and depth 0.2, moving 100 right and 50 down gives 0.3 and
// 0.3. Skew stays in 0..1 for direction 0 and in -1..1 otherwise.
BOOL CFFT3DFrame::TrackRotation(CDC* dc, POINT point, int mode)
{
    platform::DrawLocker guard(m_pContext ? &m_pContext->DrawLock() : nullptr);  // the outline is erased and drawn again as one update
    if (mode == 0) {
        if (m_bRightDragging || m_bDragging)
            return FALSE;
        m_bRightDragging = 1;
        DrawBoxOutline(dc);
        m_dSkewAtDrag = m_dSkew;
        m_dDepthAtDrag = m_dDepth;
        m_ptRotateStart = point;
        if (m_pView)
            m_pView->setCursor(QCursor(Qt::ClosedHandCursor));
        return TRUE;
    }
    if (!m_bRightDragging)
        return FALSE;
    DrawBoxOutline(dc);
    const double skewLow = m_nDirection == 0 ? 0.0 : -1.0;
    m_dSkew = std::clamp(m_dSkewAtDrag - (point.x - m_ptRotateStart.x) / 500.0, skewLow, 1.0);
    m_dDepth = std::clamp(m_dDepthAtDrag + (point.y - m_ptRotateStart.y) / 500.0, 0.0, 1.0);
    DrawBoxOutline(dc);
    return TRUE;
}

// --- the pointer slots -----------------------------------------------------------------------------

BOOL CFFT3DFrame::Track(CDC* dc, UINT, POINT* point, int mode)
{
    if (!point)
        return FALSE;
    if (TrackColorScale(dc, *point, mode))
        return FALSE;
    if (m_bRightDragging) {
        TrackRotation(dc, *point, 1);
        return FALSE;
    }
    return MoveCursor(dc, point, mode);
}

BOOL CFFT3DFrame::OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    m_pView = view ? view : m_pView;
    if (Track(dc, flags, &point, 1) && !m_bDragging) {
        m_bDragging = 1;
        return TRUE;
    }
    return FALSE;
}

BOOL CFFT3DFrame::OnLButtonDblClk(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    m_pView = view ? view : m_pView;
    return Track(dc, flags, &point, 5);
}

// Mode 0 draws the final shape. The menu opens only when both coordinates differ from the press,
// so a purely horizontal or vertical drag opens none. With the drag flag cleared, mode 2 erases
// the shape; if that call fails, every pane is asked to redraw.
BOOL CFFT3DFrame::OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    m_pView = view ? view : m_pView;
    if (m_bGrabUpper || m_bGrabLower) {
        TrackColorScale(dc, point, 2);
        return FALSE;
    }
    if (!m_bDragging)
        return FALSE;
    Track(dc, flags, &point, 0);
    if (point.x != m_ptDragStart.x && point.y != m_ptDragStart.y) {
        m_ptDragEnd = point;
        ShowPopupMenu(res::IDR_MENU_TIME_SELECTION, point, view);
    }
    m_bDragging = 0;
    if (!Track(dc, flags, &point, 2)) {
        RedrawPane(-1);
        return FALSE;
    }
    return TRUE;
}

BOOL CFFT3DFrame::OnRButtonDown(CDC* dc, UINT, POINT point, QWidget* view)
{
    m_pView = view ? view : m_pView;
    return TrackRotation(dc, point, 0);
}

// A release at the press point is a click and zooms back; any other release ends a rotation. The
// other channel's 3-D frame takes the same skew and depth. After a rotation only the 3-D pane,
// numbered from 1 by Get3DSpecFrame, is redrawn.
BOOL CFFT3DFrame::OnRButtonUp(CDC* dc, UINT, POINT point, QWidget* view)
{
    m_pView = view ? view : m_pView;
    if (!m_bRightDragging)
        return FALSE;
    const bool click = point.x == m_ptRotateStart.x && point.y == m_ptRotateStart.y;
    const bool zoomed = click && ZoomBack();
    TrackRotation(dc, point, 2);
    m_bFullRedraw = 1;
    if (IFrameContext* ctx = m_pContext) {
        CFFT3DFrame& twin = ctx->Frame3D(m_nChannel == 1 ? 0 : 1);
        if (&twin != this) {
            twin.m_dSkew = m_dSkew;
            twin.m_dDepth = m_dDepth;
            twin.m_bFullRedraw = 1;
        }
        // A zoom back moves the position: every pane follows. A rotation redraws the 3-D pane.
        if (zoomed)
            RedrawPane(-1);
        else if (!click && ctx->Get3DSpecFrame() != 0)
            RedrawPane(ctx->Get3DSpecFrame() - 1);
    }
    if (m_pView)
        m_pView->setCursor(QCursor(Qt::ArrowCursor));
    // The pane is redrawn in full, so there is no old cross-hair left to erase on the next draw.
    m_bCrossDrawn = 0;
    m_bRightDragging = 0;
    return TRUE;
}
