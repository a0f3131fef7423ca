// The waterfall's pictures: the full picture re-analysed from the file (or drawn from the slice
// store when nothing it depends on changed), the live picture, the repeat-play line, and what
// stands around the slices: layout, box, frequency labels, colour scale with its level lines,
// title and overlay markers.
#include "analysis/FFT3DFrame.h"
#include "analysis/FFTMapFrame.h"
#include "analysis/FrameContext.h"
#include "analysis/FrameDrawing.h"
#include "analysis/FrameSetSupport.h"
#include "common/CommonFunctions.h"
#include "common/LevelHelpers.h"
#include "common/Saturate.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The pixel rounding used for the box offsets, slice places, ticks, level lines and play line
// below.
int Round(double v) { return PixelFromDouble(v, 0); }

// The wait cursor while a long picture is analysed, shown only from the user-interface thread.
class WaitCursor {
public:
    // The override cursor is set only when asked for, when an application exists and when the
    // caller is on its thread; m_on remembers whether it was set, so the destructor restores only
    // an override this object pushed.
    explicit WaitCursor(bool wanted)
        : m_on(wanted && qGuiApp && QThread::currentThread() == qGuiApp->thread())
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    // Undoes exactly the one override the constructor set, on every path out of the picture's
    // scope.
    ~WaitCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    // Not copyable: a copy would restore the override cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on;
};

// The pane that shows the waveform (1 or 2), 0 none.
int WaveformPane(const IFrameContext* ctx)
{
    // Frame mode 3 has no waveform pane, and neither has a missing context.
    if (!ctx || ctx->FrameMode() == 3)
        return 0;
    // Outside mode 0 the second pane is checked first. Example: mode 1 with FrameKind(1) ==
    // FRAME_WAVE gives 2, even when pane 0 shows a waveform as well.
    if (ctx->FrameMode() != 0 && ctx->FrameKind(1) == FRAME_WAVE)
        return 2;
    return ctx->FrameKind(0) == FRAME_WAVE ? 1 : 0;
}

}  // namespace

// --- the pass ----------------------------------------------------------------------------------

BOOL CFFT3DFrame::Draw(CDC* target, CDC*)
{
    // The shown bins and their axis are brought up to date before any branch draws, so every pass
    // of this frame uses the current range and axis type.
    SetSliceBins();
    PrepareAxis();
    // Its destructor clears m_nWaiting whichever return below is taken, so waiting slices never
    // reach a later pass.
    const ForgetWaiting forget{*this};
    // Everything below draws through inPlace's DC for m_rcFrame, not through target directly.
    framedraw::InPlacePass inPlace(target, m_rcFrame);
    CDC* dc = inPlace.Dc();
    // Nothing of this frame reaches the other pane or the header.
    const framedraw::ClipTo clip(dc, m_rcFrame);
    // Run mode 0 (idle) builds the whole picture from the file.
    if (m_nRunMode == 0)
        return DrawFull(dc);
    // During repeat play only the play line moves over the picture already on screen; the spectrum
    // in m_pData is not drawn.
    if (AudioState().bRepeatPlay) {
        DrawPlayLine(dc);
        return TRUE;
    }
    return DrawLive(dc);
}

BOOL CFFT3DFrame::DrawFull(CDC* dc)
{
    // FALSE here because DrawLayout fills the frame itself, and each pixel is written only once.
    DrawBackground(dc, FALSE);  // DrawLayout fills the frame
    // The layout about to be drawn covers any old play line, so it is marked off; otherwise
    // MovePlayLine would invert a line that is no longer there and leave a stray one.
    m_bPlayLineOn = 0;
    // FALSE when the box does not fit (DrawLayout has then filled the frame plain), when no file
    // is loaded or when no source is installed.
    if (!DrawLayout(dc) || !AudioState().bFileLoaded || !WaterfallSource())
        return FALSE;
    if (m_nDirection == 1) {
        DrawSlicesFreqHorizontal(dc);
    } else {
        DrawSlicesTimeHorizontal(dc);
        // In direction 0 time runs along the floor's front edge, so the time axis sits just above
        // the front floor from its left to its right end.
        DrawTimeAxis(dc, m_nFloorLeft, m_nFloorFront - 3, m_nFloorRight, m_nFloorFront);
    }
    m_bDrawn = 1;
    // Markers are drawn after the slices so that they lie on top of them.
    if (InOverlayMode())
        DrawMarkers(dc);
    return TRUE;
}

BOOL CFFT3DFrame::DrawLive(CDC* dc)
{
    // The batched path draws nothing when it refuses; the slices then go one at a time, each as a
    // pass of its own.
    if (DrawLiveSlicesAtOnce(dc))
        return TRUE;
    return ForEachLiveTurn([&](const float* levels) { return DrawLiveTurn(dc, levels); });
}

BOOL CFFT3DFrame::DrawLiveTurn(CDC* dc, const float* levels)
{
    // A pending full redraw uses this turn for the empty layout and resets the slice counters; the
    // slice handed in is not drawn, and the next turn starts at slice 0.
    if (m_bFullRedraw) {
        DrawBackground(dc, FALSE);  // DrawLayout fills the frame
        m_dLabelDepth = 0.0;
        m_bBandPrevValid = 0;
        m_nSliceNo = 0;
        if (!DrawLayout(dc))
            return FALSE;
        m_bFullRedraw = 0;
        return TRUE;
    }
    // While the right button drags the rotation outline, slices are skipped so that they do not
    // draw over it; the turn still counts as done.
    if (m_bRightDragging || !m_pData || !levels)
        return TRUE;
    // Direction 1 scrolls the box back by one step and draws at the front. Direction 0 fills fixed
    // places in turn: with m_nSliceCount 50, the 50th slice sets m_bFullRedraw, so the 51st turn
    // clears the box and starts over.
    if (m_nDirection == 1) {
        ScrollAndDrawSlice(dc, levels);
    } else {
        DrawSliceTimeHorizontal(dc, levels);
        if (++m_nSliceNo >= m_nSliceCount)
            m_bFullRedraw = 1;
    }
    m_bDrawn = 1;
    return TRUE;
}

// --- slices at their places ----------------------------------------------------------------------

void CFFT3DFrame::DrawSliceTimeHorizontal(CDC* dc, const float* levels)
{
    POINT back, front;
    int top = 0;
    // The floor points and level top for slice m_nSliceNo of m_nSliceCount.
    GetSlicePos(m_nSliceNo, m_nSliceCount, &back, &front, &top);
    DrawSliceAlongDepth(dc, levels, back, front, top);
    // Idle pictures get the time axis instead of per-slice labels, and a slice whose front lies at
    // or before the end of the previous label gets none, so labels do not overlap.
    const int runMode = m_pContext ? m_pContext->RunMode() : m_nRunMode;
    if (runMode == 0 || front.x <= m_nLabelEnd)
        return;
    std::string text;
    const IFrameContext* ctx = m_pContext;
    // The span of the current zoom depth (clamped into the valid levels; 10 s without a context)
    // sets how FormatTimeLabel formats the time.
    const double span = ctx ? ctx->WaveRange(std::clamp(ctx->ZoomDepth(), 0, FRAME_ZOOM_LEVELS - 1)) : 10.0;
    FormatTimeLabel(text, GetSliceTime(), 0.0, span, 0);
    // A 4-pixel tick down from the slice's front point, with the text below it.
    dc->MoveTo(front.x, front.y);
    dc->LineTo(front.x, front.y + 4);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(front.x, front.y + 4, text);
    // The label's end is reckoned as its length plus 6 characters. Example: text "1.25" with
    // m_nCharWidth 7 gives front.x + 70, and no later label starts before it.
    m_nLabelEnd = front.x + int(text.size() + 6) * m_nCharWidth;
}

void CFFT3DFrame::WriteSliceTimeLabel(CDC* dc, int x, int y, UINT align)
{
    // The box's lean: the horizontal distance from the back-left to the front-left corner.
    const int dxBox = m_nBoxX[1] - m_nBoxX[0];
    // Keeps the division below from being by zero; note that this moves the stored back floor up
    // by one pixel.
    if (m_nBoxY[3] == m_nBoxY[1])
        m_nBoxY[1] -= 1;
    // c is the horizontal run of the box's lean over one text height. Example: dxBox 60, rise 120
    // and m_nCharHeight 14 give c = 7, so the label moves 7 pixels left and follows the slanted
    // edge.
    const int c = Round(double(dxBox) * m_nCharHeight / double(m_nBoxY[3] - m_nBoxY[1]));
    const IFrameContext* ctx = m_pContext;
    std::string text;
    const double span = ctx ? ctx->WaveRange(std::clamp(ctx->ZoomDepth(), 0, FRAME_ZOOM_LEVELS - 1)) : 10.0;
    FormatTimeLabel(text, GetSliceTime(), 0.0, span, 0);
    dc->SetTextAlign(align);
    dc->TextOut(x - c, y, text);
}

// The same text and placement as WriteSliceTimeLabel, measured without drawing, so that
// DrawLiveSlicesAtOnce can test whether a label fits before it draws anything.
RECT CFFT3DFrame::SliceTimeLabelBox(CDC* dc, int x, int y, UINT align)
{
    const int dxBox = m_nBoxX[1] - m_nBoxX[0];
    // The same zero guard as WriteSliceTimeLabel, without changing the stored corner.
    const int rise = m_nBoxY[3] == m_nBoxY[1] ? 1 : m_nBoxY[3] - m_nBoxY[1];
    const int c = Round(double(dxBox) * m_nCharHeight / double(rise));
    const IFrameContext* ctx = m_pContext;
    std::string text;
    const double span = ctx ? ctx->WaveRange(std::clamp(ctx->ZoomDepth(), 0, FRAME_ZOOM_LEVELS - 1)) : 10.0;
    FormatTimeLabel(text, GetSliceTime(), 0.0, span, 0);
    // The previous alignment is put back, so measuring leaves the DC as it found it.
    const UINT before = dc->SetTextAlign(align);
    const RECT box = dc->GetTextBox(x - c, y, text);
    dc->SetTextAlign(before);
    return box;
}

void CFFT3DFrame::DrawSliceFreqHorizontal(CDC* dc, const float* levels, int k, int n)
{
    // n slices span the box's depth in n - 1 steps, so the first and the last slice lie on the
    // front and the back edge; a single slice uses a step of 1.
    const double steps = n > 1 ? n - 1 : 1;
    // dx and dy carry the front-left floor corner toward the back-left one. Example: x[0] - x[1] =
    // 40, y[1] - y[3] = -100 and n = 3 give steps of 20 and -50, so slice 1 lies 20 pixels right
    // of and 50 pixels above slice 0.
    const double dx = (m_nBoxX[0] - m_nBoxX[1]) / steps;
    const double dy = (m_nBoxY[1] - m_nBoxY[3]) / steps;
    const int ox = Round(dx * k), oy = Round(dy * k);
    DrawSpectrumSlice(dc, levels, m_nInnerX[0] + ox, m_nInnerX[1] + ox, m_nBoxY[3] + oy,
                      m_nBoxY[2] + oy, TRUE);
    // The label depth restarts once it passes 6 character widths; a label is written at depth 0,
    // which means the first slice and then about one slice in every 6 character widths of depth.
    if (m_dLabelDepth > 6.0 * m_nCharWidth)
        m_dLabelDepth = 0.0;
    if (m_dLabelDepth == 0.0) {
        // With a positive skew the label goes at the slice's left end, right-aligned; with a
        // negative one at its right end, left-aligned, away from the box.
        if (m_dSkew >= 0.0)
            WriteSliceTimeLabel(dc, m_nInnerX[0] + ox, m_nBoxY[3] + oy - 1, TA_RIGHT | TA_BOTTOM);
        else
            WriteSliceTimeLabel(dc, m_nInnerX[1] + ox, m_nBoxY[3] + oy - 1, TA_LEFT | TA_BOTTOM);
    }
    // Each slice adds its vertical step to the depth since the last label.
    m_dLabelDepth += std::fabs(dy);
}

double CFFT3DFrame::GetSliceTime() const
{
    const IFrameContext* ctx = m_pContext;
    const AudioWindowState audio = AudioState();
    const int runMode = ctx ? ctx->RunMode() : m_nRunMode;
    // While capturing live, the time is the milliseconds since the context's start tick; a waiting
    // slice uses the clock from when it was taken instead of the current one.
    if (runMode != 0 && audio.bCapturing)
        return ((m_bSliceTickSet ? m_nSliceTick : GetTickMs()) - (ctx ? ctx->StartTick() : 0)) / 1000.0;
    // Positions are byte offsets, so time is bytes over the byte rate, with 44100 when the format
    // gives none.
    const double rate = m_wfx.nAvgBytesPerSec ? double(m_wfx.nAvgBytesPerSec) : 44100.0;
    // Live without capture uses the audio window's position; idle uses the analysis position,
    // which DrawSlicesFromFile moves to each slice in turn.
    if (runMode != 0)
        return double(audio.llPosition) / rate;
    return double(ctx ? ctx->AnalysisPos() : 0) / rate;
}

// --- the full picture ----------------------------------------------------------------------------

void CFFT3DFrame::DrawSlicesTimeHorizontal(CDC* dc) { DrawSlicesFromFile(dc); }

// Both directions share one analysis path; the direction is taken inside it.
void CFFT3DFrame::DrawSlicesFreqHorizontal(CDC* dc) { DrawSlicesFromFile(dc); }

void CFFT3DFrame::DrawStoredSlice(CDC* dc, const float* levels, int k, int n)
{
    // Dispatches to the direction's own placement; a derived chart overrides this to draw slices
    // its own way.
    if (m_nDirection == 0)
        DrawSliceTimeHorizontal(dc, levels);
    else
        DrawSliceFreqHorizontal(dc, levels, k, n);
}

void CFFT3DFrame::DrawSlicesFromFile(CDC* dc)
{
    IWaterfallSource* src = WaterfallSource();
    IFrameContext* ctx = m_pContext;
    // The two slice buffers come from Init; without them, or without a source, context or
    // spectrum, nothing is drawn.
    if (!src || !ctx || !m_pData || !m_pSlice[0] || !m_pSlice[1])
        return;
    // SliceDirection is virtual, so a derived frame can analyse in another direction than the one
    // it shows.
    const int direction = SliceDirection();
    // Only direction 1 shows the wait cursor.
    const WaitCursor wait(direction == 1);
    // When printing, the trace uses a fixed colour instead of m_crTrace.
    CPen trace(PS_SOLID, 0, dc->IsPrinting() ? 0xFF0000 : m_crTrace);
    CPen* oldPen = dc->SelectObject(&trace);
    // At least one slice, so the divisions below never use zero.
    const int n = std::max(1, m_nSliceCount);
    const int b = src->BlockBytes();
    const double zoomSpan = ctx->WaveRange(std::clamp(ctx->ZoomDepth(), 0, FRAME_ZOOM_LEVELS - 1));
    // s is the byte step between slices: the zoom span divided into n, block aligned. Example: a
    // 10 s span and n = 50 give 0.2 s of bytes per step.
    const int s = src->TimeToBytes(zoomSpan, n);
    // The step is reported to the controller and kept, so other parts use the same spacing.
    ctx->SetSliceStepFromFrame(s);
    m_nSliceStep = s;
    int64 pos = src->Position();
    // When n steps plus one block would run past the end of the data, the start is pulled back so
    // that they fit, but never before 0. Example: data 1,000,000, s 10,000, n 50 and b 4096 put
    // pos at most at 495,904.
    if (pos + b + int64(s) * n > src->DataLength()) {
        pos = std::max<int64>(0, src->DataLength() - (int64(s) * n + b));
        src->SetPosition(pos);
    }
    // The slices move the analysis position through the span; the other pane, drawn in the
    // same pass, reports the position the controller analysed, so it is put back afterwards.
    const int64 analysedPos = ctx->AnalysisPos();
    // Slices are numbered from 0 for each picture.
    m_nSliceNo = 0;
    m_dLabelDepth = 0.0;  // every full picture labels the same slices
    // Direction 0 band drawing starts with no previous slice's points to join to.
    if (direction == 0)
        m_bBandPrevValid = 0;
    // Without a waveform pane the span runs zoomSpan seconds from pos; with one it is that pane's
    // shown range, so the play line and markers line up with the waveform.
    const bool wavePane = WaveformPane(ctx) != 0;
    int64 spanStart = pos, spanEnd = pos + int64(double(ByteRate()) * zoomSpan);
    if (wavePane) {
        spanStart = ctx->DispStart();
        spanEnd = ctx->DispEnd();
    }
    // Kept so that MovePlayLine and DrawMarkerLines can turn positions into fractions of the span.
    m_llSpanStart = spanStart;
    m_llSpanEnd = spanEnd;

    // Everything a picture depends on: the source's generation, place, span, step, count,
    // direction, channel, block size, window, zero setting, dB settings, shown bins, format and
    // live filter. The store draws from what it kept while these stay the same.
    CWaterfallSliceStore::Key key;
    key.generation = src->Generation();
    key.position = pos;
    key.spanStart = spanStart;
    key.spanEnd = spanEnd;
    key.step = s;
    key.count = n;
    key.direction = direction;
    key.channel = m_nChannel;
    key.blockBytes = b;
    key.window = ctx->FFTDetails().WinFunc;
    key.zero = ctx->FFTDetails().Zero;
    key.db = m_bDB;
    // Channel 1 uses the second dB reference; any other channel uses the first.
    key.dbRef = m_dDBRef[m_nChannel == 1 ? 1 : 0];
    key.first = m_nFirst;
    key.last = m_nLast;
    key.wfx = m_wfx;
    key.filter = src->FilterKey();

    CWaterfallSliceStore::Analysis analysis;
    analysis.fft = &ctx->Engine();
    analysis.window = ctx->FFTDetails().WinFunc;
    analysis.zero = ctx->FFTDetails().Zero;
    analysis.channel = m_nChannel;
    analysis.blockAlign = m_wfx.nBlockAlign;
    analysis.maxFrames = FRAME_STORE_FLOATS / 4;
    analysis.db = m_bDB;
    analysis.dbRef = key.dbRef;
    analysis.spectrum = m_pData;
    analysis.slice[0] = m_pSlice[0].get();
    analysis.slice[1] = m_pSlice[1].get();
    analysis.points = m_nPoints;
    // When an analysis reports a different point count, m_nPoints is updated and the shown bins
    // and axis are rebuilt before the range is returned, so bins and columns match the spectrum
    // being drawn.
    analysis.shownBins = [this](int points, int* first, int* last) {
        if (points != m_nPoints) {
            m_nPoints = points;
            SetSliceBins();
            PrepareAxis();
        }
        *first = m_nFirst;
        *last = m_nLast;
    };
    // Slice i of the span, in drawing order: direction 0 from the start, direction 1 newest
    // first; i = n is analysed but not drawn in direction 0.
    m_bMagnitudes = true;
    // Levels come as magnitudes and go to dB at drawing time against this reference, the same one
    // the key holds.
    m_dMagnitudeRef = key.dbRef;
    // Per slice: its position becomes the analysis position (GetSliceTime and the other pane read
    // it), it is drawn as slice m_nSliceNo of n, and the count moves on.
    m_slices.DrawPicture(src, key, analysis, [&](const float* levels, int64 position) {
        ctx->SetAnalysisPosFromFrame(position);
        DrawStoredSlice(dc, levels, m_nSliceNo, n);
        ++m_nSliceNo;
    });
    // Live slices that come later arrive already in dB.
    m_bMagnitudes = false;
    // Keeps whatever point count the analysis ended with.
    m_nPoints = analysis.points;
    if (oldPen)
        dc->SelectObject(oldPen);
    // Puts back the position the controller analysed, after the slices moved it.
    ctx->SetAnalysisPosFromFrame(analysedPos);
    // Without a waveform pane the span found here becomes the shown range.
    if (!wavePane) {
        ctx->SetDispRangeFromFrame(spanStart, spanEnd);
    }
}

// --- the live picture ------------------------------------------------------------------------------

namespace {

// The overlap of two rectangles, which is empty (right <= left or bottom <= top) when they do not
// meet.
RECT Meet(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty inner rectangle counts as held by any outer one.
bool Holds(const RECT& outer, const RECT& inner)
{
    return IsEmpty(inner) || (inner.left >= outer.left && inner.top >= outer.top &&
                              inner.right <= outer.right && inner.bottom <= outer.bottom);
}

RECT Moved(const RECT& r, POINT d) { return RECT{r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y}; }

}  // namespace

RECT CFFT3DFrame::LiveScrollArea() const
{
    // The inside of the box's edges: with a positive skew from just right of the back-left corner
    // to the front-right one, otherwise from just right of the front-left corner to the back-right
    // one; from below the top to above the front floor.
    const bool right = m_dSkew >= 0.0;
    return RECT{right ? m_nBoxX[0] + 1 : m_nBoxX[1] + 1, m_nBoxY[0] + 1,
                right ? m_nBoxX[3] : m_nBoxX[2], m_nBoxY[3] - 1};
}

POINT CFFT3DFrame::NextLiveScroll()
{
    // The fraction left over after SaturateToInt is carried into the next slice, so the integer
    // scrolls of many slices add up to their real steps and the picture does not drift.
    const int dx = SaturateToInt(m_dScrollFracX + m_dScrollStepX);
    m_dScrollFracX = m_dScrollFracX + m_dScrollStepX - dx;
    const int dy = SaturateToInt(m_dScrollFracY + m_dScrollStepY);
    m_dScrollFracY = m_dScrollFracY + m_dScrollStepY - dy;
    return POINT{dx, dy};
}

int CFFT3DFrame::UnfilledStrip(POINT d, RECT* parts) const
{
    // The bottom rows the scroll uncovers, less the columns the strips' fills cover.
    if (d.y == 0)
        return 0;
    const bool right = m_dSkew >= 0.0;
    const RECT area = LiveScrollArea();
    // Rows y0..y1 are those the scroll brings in at the bottom; d.y is negative when the box
    // scrolls upward.
    const int y0 = std::min(m_nBoxY[3] + d.y - 1, m_nBoxY[3] - 1);
    const int y1 = std::max(m_nBoxY[3] + d.y - 1, m_nBoxY[3] - 1);
    std::pair<int, int> filled[3];
    int nFilled = 0;
    // The same fills DrawScrolledSlice makes: under the slice, beside it out to the box's edge,
    // and, with a sideways scroll, the uncovered side strip.
    filled[nFilled++] = {m_nInnerX[0] + 1, m_nInnerX[1] - 1};
    filled[nFilled++] = right ? std::pair<int, int>{m_nBoxX[0] + 1, m_nInnerX[0] - 1}
                              : std::pair<int, int>{m_nInnerX[1] + 1, m_nBoxX[2] - 1};
    if (d.x != 0) {
        const int x0 = right ? m_nBoxX[3] + d.x : m_nBoxX[1] + 1;
        const int x1 = right ? m_nBoxX[3] : m_nBoxX[1] + 1 + d.x;
        filled[nFilled++] = {std::min(x0, x1), std::max(x0, x1)};
    }
    // Sorted by left end, so one sweep finds the gaps between the fills.
    std::sort(filled, filled + nFilled);
    int n = 0, x = area.left;
    for (int i = 0; i < nFilled; ++i) {
        // A fill with no width covers nothing.
        if (filled[i].second <= filled[i].first)
            continue;
        // Each gap from x up to the next fill becomes a part. Example: area 10..200 with fills
        // 20..150 and 150..180 gives parts 10..20 and 180..200; three fills leave at most four
        // gaps.
        if (filled[i].first > x)
            parts[n++] = RECT{x, y0, std::min(filled[i].first, int(area.right)), y1};
        x = std::max(x, filled[i].second);
    }
    if (x < area.right)
        parts[n++] = RECT{x, y0, area.right, y1};
    // Drops parts with no width or height.
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (!IsEmpty(parts[i]))
            parts[kept++] = parts[i];
    return kept;
}

void CFFT3DFrame::ScrollAndDrawSlice(CDC* dc, const float* levels)
{
    // The whole picture moves one step back, and then the new slice is drawn at the front with no
    // shift.
    const POINT d = NextLiveScroll();
    const RECT area = LiveScrollArea();
    dc->ScrollDC(d.x, d.y, &area, &area);
    DrawScrolledSlice(dc, levels, d, POINT{0, 0});
}

bool CFFT3DFrame::DrawLiveSlicesAtOnce(CDC* dc)
{
    // A scroll of the whole box moves every pixel of it, once per slice. The waiting slices and
    // m_pData's take one scroll by all their steps together instead, and each slice is drawn
    // where the later slices' scrolls would have taken it (shift), clipped to the part of the box
    // that keeps it: what slice k wrote at p inside the box is what the later scrolls move to
    // p + shift, while what leaves the box falls out. The bottom strip's columns that no fill
    // covers keep what they held before a slice's scroll, which is found at the place the later
    // scrolls and that slice's own scroll take it. Outside the box only the box's two edges are
    // drawn, the same for every slice. Where any of this does not hold (a label or a kept strip
    // reaching out of the box, the bands, a drawing not on pixels) the slices go one by one.
    if (m_nDirection != 1 || m_bFullRedraw || m_bRightDragging || !m_pData || m_nBandMode != 0 ||
        m_nWaiting <= 0 || !m_pWaiting || !m_pWaitingTicks || dc->IsPrinting() ||
        (dc->GetKind() != platform::DCKind::Memory && dc->GetKind() != platform::DCKind::Window))
        return false;
    // The slice's rectangle has to lie inside the scrolled area, or the slices go one by one.
    const RECT area = LiveScrollArea();
    const RECT slice{m_nInnerX[0] + 1, std::min(m_nBoxY[2], m_nBoxY[3] - 2), m_nInnerX[1], m_nBoxY[3] - 1};
    if (IsEmpty(area) || !Holds(area, slice))
        return false;
    // The waiting slices plus the one in m_pData.
    const int count = m_nWaiting + 1;
    // Saved so that a refusal can restore the fractions, and the one-by-one path then takes the
    // same scrolls.
    const double fracX = m_dScrollFracX, fracY = m_dScrollFracY;
    std::vector<POINT>& steps = m_liveSteps;
    std::vector<POINT>& shifts = m_liveShifts;
    steps.resize(size_t(count));
    shifts.resize(size_t(count));
    // The steps are taken in slice order, just as the one-by-one path would take them.
    for (int k = 0; k < count; ++k)
        steps[size_t(k)] = NextLiveScroll();
    POINT after{0, 0};
    // The shift of slice k is the sum of the later slices' steps. Example: steps (0,-3), (0,-2),
    // (1,-3) give shifts (1,-5), (1,-3), (0,0) and a total of (1,-8).
    for (int k = count - 1; k >= 0; --k) {
        shifts[size_t(k)] = after;
        after.x += steps[size_t(k)].x;
        after.y += steps[size_t(k)].y;
    }
    const POINT total = after;
    // Slice k's kept strip pixels: each part of its scroll's uncovered strip that no fill covers,
    // at the place the later scrolls take it (to, inside keep), and where its pixels lie before
    // that slice's scroll (from).
    const auto forKeptStrip = [&](int k, const RECT& keep, const auto& fn) {
        // Each kept part is moved by the later scrolls, cut to keep, and paired with its place
        // before this slice's own scroll.
        const POINT d = steps[size_t(k)], shift = shifts[size_t(k)];
        RECT parts[4];
        const int n = UnfilledStrip(d, parts);
        for (int i = 0; i < n; ++i) {
            const RECT to = Meet(Moved(parts[i], shift), keep);
            if (!IsEmpty(to))
                fn(to, Moved(to, d));
        }
    };
    // Before anything is drawn: every label but the last slice's inside the box, and every
    // kept strip's pixels found inside it.
    bool fits = true;
    // A copy of the label depth, so that the test does not change the frame's own.
    double depth = m_dLabelDepth;
    const bool right = m_dSkew >= 0.0;
    for (int k = 0; k < count && fits; ++k) {
        const POINT d = steps[size_t(k)];
        // The part of the box that slice k's pixels still occupy after the later scrolls.
        forKeptStrip(k, Meet(area, Moved(area, shifts[size_t(k)])), [&](const RECT&, const RECT& from) {
            fits = fits && Holds(area, from);
        });
        // The same 5-character-height threshold as DrawScrolledSlice, so the test foresees exactly
        // the labels that will be drawn.
        if (depth > 5.0 * m_nCharHeight)
            depth = 0.0;
        // The last slice is drawn unshifted and unclipped, just as one by one, so only the earlier
        // labels have to lie inside the box.
        if (depth == 0.0 && k + 1 < count) {
            // The waiting slice's clock, so that the measured text is the text that will be drawn.
            m_bSliceTickSet = true;
            m_nSliceTick = m_pWaitingTicks[k];
            RECT box = SliceTimeLabelBox(dc, right ? m_nInnerX[0] : m_nInnerX[1], m_nBoxY[3] - 1,
                                         right ? TA_RIGHT | TA_BOTTOM : TA_LEFT | TA_BOTTOM);
            // One character of room on each side of the label.
            box.left -= m_nCharWidth;
            box.right += m_nCharWidth;
            fits = fits && Holds(area, box);
        }
        depth += std::abs(d.y);
    }
    m_bSliceTickSet = false;
    // Nothing has been drawn yet; the fractions are put back for the one-by-one path.
    if (!fits) {
        m_dScrollFracX = fracX;
        m_dScrollFracY = fracY;
        return false;
    }
    // One scroll by the total of all steps takes the place of one scroll per slice.
    dc->ScrollDC(total.x, total.y, &area, &area);
    for (int k = 0; k < count; ++k) {
        const bool last = k + 1 == count;
        // Waiting slices read their own clocks; the last reads the current one.
        m_bSliceTickSet = !last;
        m_nSliceTick = last ? 0 : m_pWaitingTicks[k];
        const float* levels = last ? m_pData : m_pWaiting + size_t(k) * size_t(m_nWaitingPoints);
        const POINT d = steps[size_t(k)], shift = shifts[size_t(k)];
        const RECT keep = Meet(area, Moved(area, shift));
        // Copies each kept strip back by the slice's own step, from where the total scroll left
        // it, so that it holds what it held before that slice's scroll.
        forKeptStrip(k, keep, [&](const RECT& to, const RECT& from) {
            // From where the scrolls after the one before this slice have taken it.
            const RECT both{std::min(to.left, from.left), std::min(to.top, from.top),
                            std::max(to.right, from.right), std::max(to.bottom, from.bottom)};
            dc->ScrollDC(-d.x, -d.y, &both, &to);
        });
        // The last slice's shift is 0 and its label may lie outside the box, so it is not clipped;
        // earlier slices are clipped to what the later scrolls would keep.
        if (last) {
            DrawScrolledSlice(dc, levels, d, shift);
        } else {
            const framedraw::ClipTo clip(dc, keep);
            DrawScrolledSlice(dc, levels, d, shift);
        }
    }
    m_bSliceTickSet = false;
    m_nWaiting = 0;
    m_bDrawn = 1;
    return true;
}

void CFFT3DFrame::DrawScrolledSlice(CDC* dc, const float* levels, POINT d, POINT shift)
{
    const bool right = m_dSkew >= 0.0;
    const RECT area = LiveScrollArea();
    const bool printing = dc->IsPrinting();
    const COLORREF bg = printing ? 0xFFFFFF : m_crWindow;
    const COLORREF plot = printing ? 0xFFFFFF : m_crPlot;
    const int sx = shift.x, sy = shift.y;
    // The side strip uncovered at the front side.
    if (d.x != 0) {
        const int x0 = right ? m_nBoxX[3] + d.x : m_nBoxX[1] + 1;
        const int x1 = right ? m_nBoxX[3] : m_nBoxX[1] + 1 + d.x;
        const int l = std::min(x0, x1), r = std::max(x0, x1);
        dc->FillSolidRect(l + sx, area.top + sy, r - l, m_nBoxY[2] - area.top, bg);
        dc->FillSolidRect(l + sx, m_nBoxY[2] + sy, r - l, area.bottom - m_nBoxY[2], plot);
    }
    // The bottom strip.
    if (d.y != 0) {
        const int y0 = std::min(m_nBoxY[3] + d.y - 1, m_nBoxY[3] - 1);
        const int y1 = std::max(m_nBoxY[3] + d.y - 1, m_nBoxY[3] - 1);
        const RECT under{m_nInnerX[0] + 1, y0, m_nInnerX[1] - 1, y1};
        const RECT underMoved = Moved(under, shift);
        dc->FillSolidRect(&underMoved, plot);
        const RECT beside = right ? RECT{m_nBoxX[0] + 1, y0, m_nInnerX[0] - 1, y1}
                                  : RECT{m_nInnerX[1] + 1, y0, m_nBoxX[2] - 1, y1};
        const RECT besideMoved = Moved(beside, shift);
        dc->FillSolidRect(&besideMoved, bg);
    }
    // The slice's pixels lie in the box, which the scroll before it has asked to repaint whole:
    // they need no damage of their own.
    const RECT slice = Moved(RECT{m_nInnerX[0] + 1, std::min(m_nBoxY[2], m_nBoxY[3] - 2), m_nInnerX[1],
                                  m_nBoxY[3] - 1},
                             shift);
    // The damage recorder is detached only when the moved slice lies wholly inside the scrolled
    // area, and it is restored after the slice.
    platform::DamageBands* damage = Holds(area, slice) ? dc->SetDamageRecorder(nullptr) : nullptr;
    // The slice drawing places its pixels moved by this shift; it is reset afterward so that other
    // drawing is not moved.
    m_ptSliceShift = shift;
    DrawSpectrumSlice(dc, levels, m_nInnerX[0] + 1, m_nInnerX[1] - 1, m_nBoxY[3], m_nBoxY[2],
                      FALSE);
    m_ptSliceShift = POINT{0, 0};
    if (damage)
        dc->SetDamageRecorder(damage);
    // A label after every 5 character heights of scrolled depth.
    if (m_dLabelDepth > 5.0 * m_nCharHeight)
        m_dLabelDepth = 0.0;
    if (m_dLabelDepth == 0.0) {
        if (right)
            WriteSliceTimeLabel(dc, m_nInnerX[0] + sx, m_nBoxY[3] - 1 + sy, TA_RIGHT | TA_BOTTOM);
        else
            WriteSliceTimeLabel(dc, m_nInnerX[1] + sx, m_nBoxY[3] - 1 + sy, TA_LEFT | TA_BOTTOM);
    }
    m_dLabelDepth += std::abs(d.y);
    // The two box edges that the scroll moved are drawn again: the floor's side edge through the
    // slice's front corner, leaning back by the box's lean, and the far side from its back top to
    // the front level top.
    CPen edge(PS_SOLID, 0, LineColor(dc));
    CPen* old = dc->SelectObject(&edge);
    const int lean = std::abs(m_nBoxX[1] - m_nBoxX[0]);
    if (right) {
        dc->MoveTo(m_nInnerX[0] + 1 - lean + sx, m_nBoxY[1] + sy);
        dc->LineTo(m_nInnerX[0] + 1 + sx, m_nBoxY[3] + sy);
        dc->MoveTo(m_nBoxX[2] + sx, m_nBoxY[0] + sy);
        dc->LineTo(m_nBoxX[3] + sx, m_nBoxY[2] + sy);
    } else {
        dc->MoveTo(m_nInnerX[1] - 1 + lean + sx, m_nBoxY[1] + sy);
        dc->LineTo(m_nInnerX[1] - 1 + sx, m_nBoxY[3] + sy);
        dc->MoveTo(m_nBoxX[0] + sx, m_nBoxY[0] + sy);
        dc->LineTo(m_nBoxX[1] + sx, m_nBoxY[2] + sy);
    }
    if (old)
        dc->SelectObject(old);
}

void CFFT3DFrame::MovePlayLine(CDC* dc, const std::function<void(double, POINT*)>& place)
{
    const int64 span = m_llSpanEnd - m_llSpanStart;
    // R2_NOT inverts the pixels, so drawing the same line a second time erases it; the old line is
    // removed this way.
    const int oldRop = dc->SetROP2(R2_NOT);
    CPen pen(PS_SOLID, 0, 0);
    CPen* old = dc->SelectObject(&pen);
    // The old line is only erased when it is on screen.
    if (m_bPlayLineOn) {
        dc->MoveTo(m_ptPlayLine[0]);
        dc->LineTo(m_ptPlayLine[1]);
        m_bPlayLineOn = 0;
    }
    // Without a span the line stays off.
    if (span > 0) {
        // t is the analysis position's fraction of the span. Example: span 0..441,000 and position
        // 110,250 give t = 0.25.
        const double t = double((m_pContext ? m_pContext->AnalysisPos() : 0) - m_llSpanStart) /
                         double(span);
        place(t, m_ptPlayLine);
        dc->MoveTo(m_ptPlayLine[0]);
        dc->LineTo(m_ptPlayLine[1]);
        m_bPlayLineOn = 1;
    }
    if (old)
        dc->SelectObject(old);
    // A result of 0 from SetROP2 is taken as R2_COPYPEN.
    dc->SetROP2(oldRop ? oldRop : R2_COPYPEN);
}

void CFFT3DFrame::DrawPlayLine(CDC* dc)
{
    MovePlayLine(dc, [this](double t, POINT* ends) {
        // Direction 1: time runs from the back floor to the front floor. Example: back floor y 40,
        // front floor y 240 and t = 0.5 give y = 140, with the left end slid between the inner
        // back-left and front-left corners and the line as wide as the front edge.
        if (m_nDirection == 1) {
            const int y = Round(m_nBoxY[1] + t * (m_nBoxY[3] - m_nBoxY[1]));
            const int xl = Round(m_nInnerX[2] + t * (m_nInnerX[0] - m_nInnerX[2]));
            ends[0] = POINT{xl, y};
            ends[1] = POINT{xl + (m_nInnerX[1] - m_nInnerX[0]), y};
            // Also sets the floor's ends to the inner front corners.
            m_nFloorLeft = m_nInnerX[0];
            m_nFloorRight = m_nInnerX[1];
        } else {
            // Direction 0: x moves from the front-left to the front-right corner, and the line
            // runs from the back floor to the front floor along the box's lean.
            const int x = Round(m_nBoxX[1] + t * (m_nBoxX[3] - m_nBoxX[1]));
            ends[0] = POINT{x - (m_nBoxX[1] - m_nBoxX[0]), m_nBoxY[1]};
            ends[1] = POINT{x, m_nBoxY[3]};
        }
    });
}

// --- layout ----------------------------------------------------------------------------------------

void CFFT3DFrame::StoreCorners(const int* x, const int* y, const int* inner)
{
    std::copy(x, x + 4, m_nBoxX);
    std::copy(y, y + 4, m_nBoxY);
    std::copy(inner, inner + 4, m_nInnerX);
    const int* set = m_nDirection == 1 ? inner : x;
    // Direction 1's floor is the inner front edge, with its depth toward the inner back-left
    // corner; direction 0's floor runs from front-left to front-right, with its depth toward
    // back-left.
    if (m_nDirection == 1) {
        m_nFloorLeft = inner[0];
        m_nFloorRight = inner[1];
        m_nDepthDx = inner[2] - inner[0];
    } else {
        m_nFloorLeft = x[1];
        m_nFloorRight = x[3];
        m_nDepthDx = x[0] - x[1];
    }
    (void)set;
    // The back and front floor rows.
    m_nFloorBack = y[1];
    m_nFloorFront = y[3];
    // A live slice scrolls the box by its depth over m_nSliceCount. Example: x[0] - x[1] = 40,
    // y[1] - y[3] = -200 and 50 slices give steps of (0.8, -4).
    const double n = m_nSliceCount > 0 ? m_nSliceCount : 1;
    m_dScrollStepX = (x[0] - x[1]) / n;
    m_dScrollStepY = (y[1] - y[3]) / n;
    // The carried fractions start afresh with the new geometry.
    m_dScrollFracX = m_dScrollFracY = 0.0;
}

BOOL CFFT3DFrame::DrawLayout(CDC* dc)
{
    // The plot area is the whole frame.
    m_rcPlot = m_rcFrame;
    // Clears the previous label's end, so the first slice may be labelled.
    m_nLabelEnd = 0;
    // Printing leaves the background unfilled.
    const bool fillFrame = !dc->IsPrinting();
    int x[4], y[4], inner[4];
    // Both calculations have to succeed and the corners have to be in order; in direction 0 the
    // front-left may not lie left of the back-left nor right of the front-right, and the floors
    // may not lie above their tops.
    const bool boxed = CalcBoxX(x, inner) && CalcBoxY(y) &&
                       !(m_nDirection == 0 && (x[1] < x[0] || x[3] < x[1])) &&
                       !(y[3] < y[2] || y[1] < y[0]);
    if (!boxed) {
        if (fillFrame)
            dc->FillSolidRect(&m_rcFrame, m_crWindow);
        return FALSE;
    }
    // The inner corners reordered into the box's corner order: back-left, front-left, back-right,
    // front-right.
    const int ix[4] = {inner[2], inner[0], inner[3], inner[1]};
    if (fillFrame) {
        // The frame in the window's colour but for the box's face, which DrawBox fills straight
        // after, and the colour scale's strip, which DrawColorScale fills whole: each pixel
        // written once.
        POINT face[6];
        BoxFace(m_nDirection == 1 ? ix : x, y, face);
        const RECT& f = m_rcFrame;
        const RECT strip = ColorScaleStrip(TRUE);
        // The colour strip is clamped into the frame, and the frame left and right of it is filled
        // around the face polygon.
        const int stripLeft = std::clamp<int>(strip.left, f.left, f.right);
        const int stripRight = std::clamp<int>(strip.right, stripLeft, f.right);
        const RECT beside[2] = {{f.left, f.top, stripLeft, f.bottom},
                                {stripRight, f.top, f.right, f.bottom}};
        for (const RECT& part : beside)
            if (part.left < part.right)
                dc->FillSolidRectAround(&part, m_crWindow, face, 6);
    }
    // A fresh horizon before any slice is drawn.
    ResetHorizon();
    // The corners are stored before the box is drawn; DrawBox reads m_nBoxX in direction 1.
    StoreCorners(x, y, inner);
    // Direction 1 draws the box from the inner corners with frequency along the front edge (kind
    // 2); direction 0 puts frequency on the left side from back to front (kind 0).
    if (m_nDirection == 1) {
        DrawBox(dc, ix, y, TRUE);
        DrawFreqAxis(dc, inner[0], y[3], inner[1], y[3], 2);
        DrawYAxis(dc, x[1], x[3], y[2], y[3], 0);
    } else {
        DrawBox(dc, x, y, TRUE);
        DrawFreqAxis(dc, x[0], y[1], x[1], y[3], 0);
        DrawYAxis(dc, x[0], x[2], y[0], y[1], 0);
    }
    dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
    // The colour scale spans the box from its top to the front floor.
    DrawColorScale(dc, y[0], y[3], m_fYMax, m_fYMin, TRUE);
    dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
    const int channel = m_nChannel == 1 ? 2 : 1;
    // The channel name goes at the box's top-left corner: back-left with a positive skew,
    // front-left otherwise.
    dc->TextOut(m_dSkew >= 0.0 ? x[0] : x[1], y[0], "Ch" + std::to_string(channel));
    return TRUE;
}

void CFFT3DFrame::BoxFace(const int* x, const int* y, POINT* face) const
{
    const int a = x[0], b = x[1], c = x[2], d = x[3];
    const int e = y[0], f = y[1], g = y[2], h = y[3];
    // The box's outline as it is seen: the back top edge, down the far front corner from level top
    // to floor, along the front floor and back to the near side; a negative skew mirrors it.
    const POINT up[6] = {{a, e}, {c, e}, {d, g}, {d, h}, {b, h}, {a, f}};
    const POINT down[6] = {{a, e}, {c, e}, {c, f}, {d, h}, {b, h}, {b, g}};
    std::copy(m_dSkew >= 0.0 ? up : down, (m_dSkew >= 0.0 ? up : down) + 6, face);
}

void CFFT3DFrame::DrawBox(CDC* dc, const int* x, const int* y, BOOL fill)
{
    const int a = x[0], b = x[1], c = x[2], d = x[3];
    const int e = y[0], f = y[1], g = y[2], h = y[3];
    const bool printing = dc->IsPrinting();
    CPen pen(PS_SOLID, 0, LineColor(dc));
    CPen* old = dc->SelectObject(&pen);
    if (fill) {
        CBrush brush(printing ? 0xFFFFFF : m_crPlot);
        CBrush* oldBrush = dc->SelectObject(&brush);
        POINT face[6];
        BoxFace(x, y, face);
        dc->Polygon(face, 6);
        if (oldBrush)
            dc->SelectObject(oldBrush);
    }
    // Back-left upright, back floor edge, right floor side, front floor edge and left floor side,
    // in one polyline.
    const POINT edges[6] = {{a, e}, {a, f}, {c, f}, {d, h}, {b, h}, {a, f}};
    dc->Polyline(edges, 6);
    // The back-right upright.
    dc->MoveTo(c, e);
    dc->LineTo(c, f);
    // Unfilled or in direction 0 the two front uprights are drawn; filled in direction 1 a
    // rectangle from the stored outer corners takes their place, with a null brush so that the
    // face stays as filled.
    if (!fill || m_nDirection == 0) {
        dc->MoveTo(b, g);
        dc->LineTo(b, h);
        dc->MoveTo(d, g);
        dc->LineTo(d, h);
    } else {
        CBrush none;
        none.CreateNullBrush();
        CBrush* oldBrush = dc->SelectObject(&none);
        if (m_dSkew >= 0.0)
            dc->Rectangle(m_nBoxX[0], e, m_nBoxX[3], h);
        else
            dc->Rectangle(m_nBoxX[1], e, m_nBoxX[2], h);
        if (oldBrush)
            dc->SelectObject(oldBrush);
    }
    if (old)
        dc->SelectObject(old);
}

void CFFT3DFrame::DrawFreqAxis(CDC* dc, int x0, int y0, int x1, int y1, int kind)
{
    // A zero-length edge gets no labels.
    if (x0 == x1 && y0 == y1)
        return;
    DrawEdgeLabels(dc, x0, y0, x1, y1, kind);
}

void CFFT3DFrame::DrawEdgeLabels(CDC* dc, int x0, int y0, int x1, int y1, int kind)
{
    // No shown bins, no labels.
    if (m_nLast < m_nFirst)
        return;
    const bool logAxis = m_nXAxis != 0;
    const bool semitone = m_nXAxis == 2;
    // A bin's frequency is rate × bin / (2 × points). Example: 44100 Hz, 1024 points, bin 100
    // gives about 2153 Hz. On log axes a non-positive frequency is taken as 0.001.
    auto coordinate = [&](int bin) {
        const double f = m_nPoints > 0 ? m_wfx.nSamplesPerSec * double(bin) / (2.0 * m_nPoints) : 0.0;
        if (!logAxis)
            return f;
        const double g = f > 0.0 ? f : 0.001;
        return semitone ? FreqToSemitone(g) : std::log10(g);
    };
    double lo = coordinate(m_nFirst), hi = coordinate(m_nLast);
    // Equal ends are widened by 1 each way, so the fraction below never divides by zero.
    if (lo == hi) {
        lo -= 1.0;
        hi += 1.0;
    }
    // Kinds 1 and 3 put the low end at (x1, y1).
    const bool lowAtY1 = kind == 1 || kind == 3;
    double step = 0.0, first = 0.0;
    CalcTickStep(hi, lo, &step, &first);
    dc->SetTextAlign(kind == 0 ? TA_RIGHT : kind == 2 ? TA_CENTER : TA_LEFT);
    CPen pen(PS_SOLID, 0, LineColor(dc));
    CPen* old = dc->SelectObject(&pen);
    const int w = m_nCharWidth, h = m_nCharHeight;
    // The spectrum's label forms ("30", "1.0 K"), each placed at the value its text shows.
    struct Tick {
        double d;
        std::string text;
    };
    std::vector<Tick> ticks;
    int widest = 0;
    // At most kMaxTicks ticks, each strictly below hi.
    for (int n = 0; step > 0.0 && n < kMaxTicks; ++n) {
        const double t = first + n * step;
        if (!(t < hi))
            break;
        Tick tick;
        double at = t;
        // FormatFreqLabel gives the value its text shows, and the tick is placed there; values
        // outside lo..hi are dropped.
        tick.d = FormatFreqLabel(&at, semitone ? 1 : 0, FALSE, step, &tick.text);
        if (tick.d < lo || tick.d > hi)
            continue;
        // The widest label decides how far out the unit goes.
        const RECT cell = dc->GetTextBox(0, 0, tick.text);
        widest = std::max<int>(widest, cell.right - cell.left);
        ticks.push_back(std::move(tick));
    }
    // The unit first, by the middle of the edge and beyond the widest label on a side edge
    // (below the labels on the front edge); the labels keep off it and off each other.
    framedraw::AxisLabels labels(dc, m_rcFrame);
    const std::string unit = semitone ? "scale" : "Hz";
    const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    const RECT unitCell = dc->GetTextBox(0, 0, unit);
    const int unitWidth = unitCell.right - unitCell.left;
    // The unit sits past the middle and the widest label, kept inside the frame; kind 0 puts it on
    // the left, kind 2 below the front edge.
    POINT unitAt{std::min<int>(mx + 3 * w + widest, m_rcFrame.right - unitWidth), my + h};
    if (kind == 0)
        unitAt = POINT{std::max<int>(mx - 3 * w - widest, m_rcFrame.left + unitWidth), my + h};
    else if (kind == 2)
        unitAt = POINT{mx + (semitone ? 4 : 5) * w, my + h + 3};
    // Reserved first, so that the tick labels keep clear of the unit.
    labels.Reserve(labels.BoxOf(unitAt.x, unitAt.y, unit));
    dc->TextOut(unitAt.x, unitAt.y, unit);
    for (const Tick& tick : ticks) {
        const double d = tick.d;
        const std::string& text = tick.text;
        // r is the tick's fraction along the edge from lo.
        const double r = (d - lo) / (hi - lo);
        const int x = Round(x0 + r * (x1 - x0));
        const int y = lowAtY1 ? Round(y1 + r * (y0 - y1)) : Round(y0 + r * (y1 - y0));
        if (kind == 0) {
            // A label that would collide is not written, and its tick mark is skipped as well.
            if (!labels.Write(x - w, y, text))
                continue;
            dc->MoveTo(x, y);
            dc->LineTo(x - w / 2, y);
        } else if (kind == 2) {
            if (!labels.Write(x, y + 3, text))
                continue;
            dc->MoveTo(x, y);
            dc->LineTo(x, y + 3);
        } else {
            if (!labels.Write(x + w, y - w, text))
                continue;
            dc->MoveTo(x, y);
            // Kind 3 draws its mark across to the floor's left end.
            dc->LineTo(kind == 1 ? x + w / 2 : m_nFloorLeft, y);
        }
    }
    if (old)
        dc->SelectObject(old);
}

// --- colour scale and level lines ------------------------------------------------------------------

RECT CFFT3DFrame::ColorScaleStrip(BOOL labels) const
{
    const int w = m_nCharWidth;
    // Starts two characters in; 13 characters wide with labels, 3 for the bar alone.
    const int left = m_rcPlot.left + 2 * w;
    return RECT{left, m_rcPlot.top, left + (labels ? 13 : 3) * w, m_rcPlot.bottom};
}

void CFFT3DFrame::DrawColorScale(CDC* dc, int top, int bottom, double max, double min,
                                 BOOL labels)
{
    // Equal ends are widened by 1 each way to keep the scale's division finite.
    if (max == min) {
        max += 1.0;
        min -= 1.0;
    }
    // Level lines are kept inside the shown range.
    m_dLevelUpper = std::min(m_dLevelUpper, max);
    m_dLevelLower = std::max(m_dLevelLower, min);
    const int w = m_nCharWidth, h = m_nCharHeight;
    const int left = m_rcPlot.left;
    const bool printing = dc->IsPrinting();
    // Whole: DrawLayout leaves this strip (with labels) to this fill.
    if (!printing) {
        const RECT strip = ColorScaleStrip(labels);
        dc->FillSolidRect(&strip, m_crWindow);
    }
    // The bar spans columns 2 to 5 characters in.
    m_rcColorBar = RECT{left + 2 * w, top, left + 5 * w, bottom};
    if (top == bottom)
        return;
    // The bar's rows, each in its level's colour, in one fill.
    if (top < bottom) {
        // Row colours run linearly from min at bottom to max at top. Example: top 0, bottom 100,
        // max 0 and min -100 give -25 at y = 25.
        std::vector<COLORREF> colors(size_t(bottom - top) + 1);
        for (int y = top; y <= bottom; ++y) {
            const double v = min + double(y - bottom) * (max - min) / double(top - bottom);
            colors[size_t(y - top)] = LevelToColor(v);
        }
        dc->FillRows(left + 2 * w, top, 3 * w, colors.data(), int(colors.size()));
    }
    // Pixels per level unit, negative so that higher levels lie higher up.
    const double k = double(top - bottom) / (max - min);
    if (labels) {
        double step = 0.0, first = 0.0;
        CalcTickStep(max, min, &step, &first);
        CPen pen(PS_SOLID, 0, LineColor(dc));
        CPen* old = dc->SelectObject(&pen);
        dc->SetTextAlign(TA_LEFT | TA_TOP);
        framedraw::AxisLabels scaleLabels(dc, m_rcFrame);
        for (int n = 0; step > 0.0 && n < kMaxTicks; ++n) {
            const double t = first + n * step;
            // Ticks up to and including max.
            if (!(t <= max))
                break;
            // y = bottom + (t - min) × k.
            const int y = Round(t * k + bottom - min * k);
            // A label that would collide is skipped along with its tick, which otherwise runs from
            // 6 characters in to the bar's right edge.
            if (!scaleLabels.Write(left + 7 * w, y - h / 2, frameset::FormatFixed(t, 1)))
                continue;
            dc->MoveTo(left + 6 * w, y);
            dc->LineTo(left + 5 * w, y);
        }
        if (old)
            dc->SelectObject(old);
    }
    // The level lines are drawn in the cursor colour, 2 pixels wide.
    CPen line(PS_SOLID, 2, m_crCursor);
    CPen* old = dc->SelectObject(&line);
    for (double level : {m_dLevelUpper, m_dLevelLower}) {
        const int y = Round(level * k + bottom - min * k);
        dc->MoveTo(m_rcColorBar.left, y);
        dc->LineTo(m_rcColorBar.right, y);
    }
    if (old)
        dc->SelectObject(old);
}

void CFFT3DFrame::GetLevelLinePos(int* upper, int* lower) const
{
    const int T = m_rcColorBar.top, B = m_rcColorBar.bottom;
    const double max = m_fYMax, min = m_fYMin;
    // With a flat range the lines sit at the bar's ends.
    if (max == min) {
        *upper = T;
        *lower = B;
        return;
    }
    // The same level-to-row mapping as DrawColorScale.
    const double k = double(T - B) / (max - min);
    *upper = Round(k * m_dLevelUpper + B - min * k);
    *lower = Round(k * m_dLevelLower + B - min * k);
}

void CFFT3DFrame::DrawLevelLine(CDC* dc, int y)
{
    CPen pen(PS_SOLID, 2, m_crCursor);
    CPen* old = dc->SelectObject(&pen);
    // R2_NOT: drawing at the same y twice removes the mark, which TrackColorScale relies on to
    // move it.
    const int rop = dc->SetROP2(R2_NOT);
    dc->MoveTo(m_rcColorBar.left, y);
    dc->LineTo(m_rcColorBar.right, y);
    dc->SetROP2(rop ? rop : R2_COPYPEN);
    if (old)
        dc->SelectObject(old);
}

BOOL CFFT3DFrame::TrackColorScale(CDC* dc, POINT point, int mode)
{
    platform::DrawLocker guard(m_pContext ? &m_pContext->DrawLock() : nullptr);  // the level lines' XOR marks as one update
    int upper = 0, lower = 0;
    GetLevelLinePos(&upper, &lower);
    const bool insideX = point.x >= m_rcColorBar.left && point.x <= m_rcColorBar.right;
    // Within one pixel counts as on a line; when the lines lie that close together both are
    // grabbed.
    const bool nearUpper = std::abs(point.y - upper) <= 1;
    const bool nearLower = std::abs(point.y - lower) <= 1;
    // The resize cursor only strictly inside the bar.
    if (m_pView && point.x > m_rcColorBar.left && point.x < m_rcColorBar.right &&
        (nearUpper || nearLower))
        m_pView->setCursor(QCursor(Qt::SizeVerCursor));
    // y is clamped onto the bar.
    const int y = std::clamp(int(point.y), int(std::min(m_rcColorBar.top, m_rcColorBar.bottom)),
                             int(std::max(m_rcColorBar.top, m_rcColorBar.bottom)));
    // A press is taken only on a line inside the bar; the mark is drawn and remembered.
    if (mode == 1) {
        if (!insideX || !(nearUpper || nearLower))
            return FALSE;
        m_bGrabUpper = nearUpper;
        m_bGrabLower = nearLower;
        DrawLevelLine(dc, y);
        m_nLevelLineY = y;
        return TRUE;
    }
    // Moves and releases without a grab are not taken.
    if (!m_bGrabUpper && !m_bGrabLower)
        return FALSE;
    // The mark at its old row is erased first.
    DrawLevelLine(dc, m_nLevelLineY);
    // On release the level is applied; on a move the mark is redrawn at the new row.
    if (mode == 2) {
        MoveLevelLine(dc, y);
        return TRUE;
    }
    DrawLevelLine(dc, y);
    m_nLevelLineY = y;
    return TRUE;
}

void CFFT3DFrame::MoveLevelLine(CDC* dc, int y)
{
    int T = m_rcColorBar.top, B = m_rcColorBar.bottom;
    // A flat bar is widened by one row each way so the mapping can divide.
    if (T == B) {
        T -= 1;
        B += 1;
    }
    // A flat range is widened by 1 each way, which changes m_fYMax and m_fYMin.
    if (m_fYMax == m_fYMin) {
        m_fYMax += 1.0f;
        m_fYMin -= 1.0f;
    }
    // The inverse of the colour scale's mapping. Example: T 0, B 100, max 0 and min -100 give -30
    // at y = 30.
    const double level = double(y - B) * (double(m_fYMax) - m_fYMin) / double(T - B) + m_fYMin;
    if (m_bGrabUpper)
        m_dLevelUpper = level;
    if (m_bGrabLower)
        m_dLevelLower = level;
    // Equal levels fall back to the full range.
    if (m_dLevelUpper == m_dLevelLower) {
        m_dLevelUpper = m_fYMax;
        m_dLevelLower = m_fYMin;
    }
    // The upper level stays at or above the lower one.
    if (m_dLevelLower > m_dLevelUpper)
        std::swap(m_dLevelUpper, m_dLevelLower);
    m_bFullRedraw = 1;
    // The other channel's frame of this kind takes the same levels and a full redraw; when none is
    // registered, its map or 3-D frame does.
    if (IFrameContext* ctx = m_pContext) {
        const int other = m_nChannel == 1 ? 0 : 1;
        CWaveFrame* twin = ctx->FrameOf(other, m_nFrameKind);
        if (!twin)
            twin = m_nFrameKind == FRAME_MAP ? static_cast<CWaveFrame*>(&ctx->MapFrame(other))
                                             : &ctx->Frame3D(other);
        if (twin != this) {
            twin->m_dLevelUpper = m_dLevelUpper;
            twin->m_dLevelLower = m_dLevelLower;
            twin->m_bFullRedraw = 1;
        }
    }
    // The grab ends with the release.
    m_bGrabUpper = m_bGrabLower = 0;
    // The bar is redrawn without labels, from the box's top to its front floor.
    DrawColorScale(dc, m_nBoxY[0], m_nBoxY[3], m_fYMax, m_fYMin, FALSE);
    // A redraw goes through the wiring when it is set, otherwise through this frame's pane.
    if (m_pRedrawPane)
        m_pRedrawPane(this, POINT{m_rcColorBar.left, y});
    else
        RedrawPane(PaneOfThisKind());
}

// --- overlay markers -------------------------------------------------------------------------------

void CFFT3DFrame::DrawMarkerLines(CDC* dc, const std::function<bool(double, POINT*)>& place)
{
    const int64 span = m_llSpanEnd - m_llSpanStart;
    IFrameContext* ctx = m_pContext;
    // With no span or no context there are no markers.
    if (span <= 0 || !ctx)
        return;
    const int ch = m_nChannel == 1 ? 1 : 0;
    for (const OverlaySpectrum& slot : ctx->Overlays()) {
        // Only overlays in use for this channel, with data and a capture time.
        if (!slot.bInUse[ch] || !slot.pData[ch] || slot.dTime < 0.0)
            continue;
        // Seconds become a byte offset through rate × block size. Example: 44100 × 2.0 s × 4 gives
        // 352,800.
        const int64 r = int64(double(m_wfx.nSamplesPerSec) * slot.dTime * m_wfx.nBlockAlign);
        POINT ends[2];
        // place decides whether and where each marker is shown.
        if (!place(double(r - m_llSpanStart) / double(span), ends))
            continue;
        CPen pen(PS_SOLID, 2, slot.color);
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(ends[0]);
        dc->LineTo(ends[1]);
        if (old)
            dc->SelectObject(old);
    }
}

void CFFT3DFrame::DrawMarkers(CDC* dc)
{
    int xa, ya, xb, yb;
    // Direction 1 puts time along the side edge from back to front, on the right with a positive
    // skew and on the left otherwise; direction 0 along the back floor edge.
    if (m_nDirection == 1) {
        const bool right = m_dSkew >= 0.0;
        xa = right ? m_nBoxX[2] : m_nBoxX[0];
        xb = right ? m_nBoxX[3] : m_nBoxX[1];
        ya = m_nBoxY[1];
        yb = m_nBoxY[3];
    } else {
        xa = m_nBoxX[0];
        xb = m_nBoxX[2];
        ya = yb = m_nBoxY[1];
    }
    DrawMarkerLines(dc, [&](double t, POINT* ends) {
        const int x = Round(xa + t * (xb - xa));
        const int y = Round(ya + t * (yb - ya));
        // A marker outside the edge is not drawn.
        if (x < std::min(xa, xb) || x > std::max(xa, xb))
            return false;
        ends[0] = POINT{x, y};
        // The line rises by the box's height from the floor point.
        ends[1] = POINT{x, y + (m_nBoxY[0] - m_nBoxY[1])};
        return true;
    });
}
