// The waveform frame's own operations: the graph with its title and overlay markers, the play
// line of a repeat play, the cross-hair with its readout and selection band, the drag and its
// popup menu, the time zoom and the selection's indexes and bytes.
#include "analysis/FontRecord.h"
#include "analysis/FrameDrawing.h"
#include "analysis/FrameContext.h"
#include "analysis/FrameSetSupport.h"
#include "analysis/WaveFrame.h"
#include "common/Saturate.h"
#include "ui/DrawHelpers.h"
#include "platform/PopupMenu.h"
#include "platform/StringTable.h"
#include "res/Menus.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

using framedraw::ScopedPen;

namespace {

// A byte position from a double, clamped into the 64-bit range (NaN gives 0).
int64 SaturateToInt64(double v)
{
    if (!(v == v))
        return 0;
    return int64(std::clamp(v, -9.0e18, 9.0e18));
}

}  // namespace

// --- readout font and the audio window --------------------------------------------------------

CWaveFrame::ReadoutFont::ReadoutFont(CDC* dc, const FontRecord* record) : m_dc(dc)
{
    if (!record)
        return;
    // Heights are designed for 96 dots per inch.
    LOGFONTW lf;
    ScaleFontForDC(&lf, dc, &record->lf);
    if (m_font.CreateFontIndirect(&lf))
        m_old = dc->SelectObject(&m_font);
    dc->SetTextColor(record->color);
}

CWaveFrame::ReadoutFont::~ReadoutFont()
{
    if (m_old)
        m_dc->SelectObject(m_old);
}

void CWaveFrame::StepSelectionBand(CDC* dc, int mode, int x, int top, int bottom, COLORREF colour)
{
    if (mode == 0 && !m_bDragging)
        return;
    dc->SetROP2(R2_XORPEN);
    if (mode == 1) {
        m_nBandAnchorX = x;
    } else {
        // Each step removes the band of the step before, so a release leaves none.
        if (m_bBandDrawn)
            FillBox(dc, m_nBandAnchorX, top, m_nCrossX, bottom, colour);
        m_bBandDrawn = 0;
        if (mode == 0) {
            FillBox(dc, m_nBandAnchorX, top, x, bottom, colour);
            m_bBandDrawn = 1;
        }
    }
    dc->SetROP2(R2_COPYPEN);
}

void CWaveFrame::MapRange(double lo, double hi, int from, int to, double* scale, double* offset)
{
    if (lo == hi) {
        lo -= 1.0;
        hi += 1.0;
    }
    *scale = (to - from) / (hi - lo);
    *offset = from - lo * *scale;
}

void CWaveFrame::ShowPopupMenu(int resourceId, POINT point, QWidget* view) const
{
    // Points are device pixels; the menu is placed in logical ones.
    QPoint global(point.x, point.y);
    if (view) {
        const double ratio = view->devicePixelRatioF() > 0 ? view->devicePixelRatioF() : 1.0;
        global = view->mapToGlobal(QPoint(int(point.x / ratio), int(point.y / ratio)));
    }
    platform::PopupMenus().Show(view ? view->window() : nullptr, res::PopupMenuItems(resourceId),
                                global, platform::MenuOrigin{m_nFrameKind, m_nChannel});
}

void CWaveFrame::WriteAudioState(const AudioWindowState& state)
{
    WriteAudioWindow(m_pWaveWnd, state);
}

// --- drawing ---------------------------------------------------------------------------------

BOOL CWaveFrame::Draw(CDC* target, CDC* memDC)
{
    // Derived classes without a drawing of their own yet show their frame box.
    if (m_nFrameClass != FRAME_CLASS_WAVE)
        return DrawFrameBox(target, memDC);
    // During a repeat play the play line inverts what is on screen: no double buffering.
    if (!memDC || AudioState().bRepeatPlay)
        return DrawGraph(target);
    return DrawBuffered(target, memDC, [this](CDC* dc) { return DrawGraph(dc); }, true);
}

BOOL CWaveFrame::DrawGraph(CDC* dc)
{
    IFrameContext* ctx = m_pContext;
    AudioWindowState audio = AudioState();
    const int repaint = ctx ? ctx->RepaintPending() : 0;
    if (!repaint && audio.bRepeatPlay) {
        const double pos = double(ctx ? ctx->AnalysisPos() : 0);
        const int x = PixelFromDouble(pos / ByteRate() * 1000.0 * m_dTimeScale + m_dTimeOffset,
                                      m_rcPlot.left);
        ScopedPen pen(dc, 2, m_crCursor);
        dc->SetROP2(R2_NOT);
        if (audio.bPlayLineReset) {
            audio.bPlayLineReset = 0;
            WriteAudioState(audio);
        } else {
            DrawLine(dc, m_nPlayLineX, m_rcPlot.top, m_nPlayLineX, m_rcPlot.bottom);
        }
        DrawLine(dc, x, m_rcPlot.top, x, m_rcPlot.bottom);
        m_nPlayLineX = x;
        dc->SetROP2(R2_COPYPEN);
        return TRUE;
    }
    if (repaint) {
        audio.bPlayLineReset = 1;  // the line about to be drawn over is gone
        WriteAudioState(audio);
    }
    // The picture below is new: no cross-hair or band of the old one is left to erase.
    m_bCrossDrawn = 0;
    m_bBandDrawn = 0;
    // The plot box's own fill covers the frame inside it: the background goes around it.
    DrawBackground(dc, FALSE);
    const BOOL plot = DrawPlotArea(dc, 0);
    FillOutsidePlot(dc);
    if (!plot)
        return FALSE;
    DrawAxes(dc);
    FlushBackdrop(dc);
    if (!m_pData)
        return FALSE;
    // A single shown index is widened for the mapping only; the polyline reads inside the data.
    // An empty y range lies around its value, as on the y axis.
    MapRange(m_nFirst, m_nLast, m_rcPlot.left, m_rcPlot.right, &m_dXScale, &m_dXOffset);
    MapRange(m_fYMin, m_fYMax, m_rcPlot.bottom, m_rcPlot.top, &m_dYScale, &m_dYOffset);
    DrawPolyline(dc, m_pData, m_dXScale, m_dXOffset, m_dYScale, m_dYOffset, m_rcPlot.top,
                 m_rcPlot.bottom, m_crTrace, 1);
    m_bDrawn = 1;
    WriteTitle(dc, "Ch" + std::to_string(m_nChannel + 1) + " Effective Value : " + frameset::FormatFixed(m_dRms, 1));
    if (InOverlayMode())
        DrawMarkers(dc);
    return TRUE;
}

BOOL CWaveFrame::DrawAxes(CDC* dc)
{
    const BOOL result =
        DrawTimeAxis(dc, m_rcPlot.left, m_rcPlot.top, m_rcPlot.right, m_rcPlot.bottom);
    DrawYAxis(dc, m_rcPlot.left, m_rcPlot.right, m_rcPlot.top, m_rcPlot.bottom, 1);
    return result;
}

void CWaveFrame::DrawMarkers(CDC* dc)
{
    const IFrameContext* ctx = m_pContext;
    if (!ctx)
        return;
    const int align = BlockAlign();
    const int own = m_nChannel == 1 ? 1 : 0;
    for (const OverlaySpectrum& slot : ctx->Overlays()) {
        if (!slot.bInUse[own] || !(slot.dTime >= 0.0))
            continue;
        const int64 pos =
            SaturateToInt64(double(m_wfx.nSamplesPerSec) * slot.dTime * align) - ctx->DispStart();
        const int64 index = pos / align;
        const int x = PixelFromDouble(double(index) * m_dXScale + m_dXOffset, m_rcPlot.left - 1);
        if (x < m_rcPlot.left || x > m_rcPlot.right)
            continue;
        ScopedPen pen(dc, 2, slot.color);
        DrawLine(dc, x + 1, m_rcPlot.top, x + 1, m_rcPlot.bottom);
    }
}

// --- pointer ---------------------------------------------------------------------------------

BOOL CWaveFrame::Track(CDC* dc, UINT, POINT* point, int mode)
{
    if (m_nRunMode != 0 || !m_bDrawn)
        return FALSE;
    int x = point->x, y = point->y;
    if (!HitTest(&x, &y, mode))
        return FALSE;
    point->x = x;
    point->y = y;
    const int64 s = PointToSample(x);
    {
        // The cursor fields and the cross change together against a drawing pass.
        platform::DrawLocker guard(m_pContext ? &m_pContext->DrawLock() : nullptr);
        m_nCursor = IndexInBlock(s);
        m_dCursor = m_nCursor;
        DrawCursor(dc, 1, mode);
    }
    // The analysis joins the drawing thread: never under the surface lock.
    if (mode == 5 && m_pContext && m_pContext->PointerOwner())
        m_pContext->PointerOwner()->AnalyzeAtTime(double(s) / SampleRate());
    return TRUE;
}

void CWaveFrame::DrawCursor(CDC* dc, int withFont, int mode)
{
    const int top = m_rcPlot.top, bottom = m_rcPlot.bottom;
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(m_crWindow);
    std::optional<ReadoutFont> font;
    if (withFont)
        font.emplace(dc, m_pFont);

    // The cross-hair marks the sample under the pointer, not the pointer's height.
    const int x = PixelFromDouble(m_dCursor * m_dXScale + m_dXOffset, m_rcPlot.left);
    float value = 0.0f;
    if (m_pData && m_nPoints > 0)
        value = m_pData[std::clamp(m_nCursor, 0, m_nPoints - 1)];
    const int y = std::clamp(PixelFromDouble(value * m_dYScale + m_dYOffset, bottom),
                             std::min(top, bottom), std::max(top, bottom));
    {
        ScopedPen pen(dc, 0, m_crCursor);
        dc->SetROP2(R2_NOT);
        if (m_bCrossDrawn) {
            DrawLine(dc, m_nCrossX, m_nCrossTop, m_nCrossX, m_nCrossBottom);
            DrawLine(dc, m_nCrossX - 20, m_nCrossY, m_nCrossX + 20, m_nCrossY);
        }
        DrawLine(dc, x, top, x, bottom);
        DrawLine(dc, x - 20, y, x + 20, y);
        // The band from the anchor to the pointer (a double click leaves none).
        StepSelectionBand(dc, mode, x, top, bottom, m_crCursor);
        dc->SetROP2(R2_COPYPEN);
    }
    m_nCrossX = x;
    m_nCrossY = y;
    m_nCrossTop = top;
    m_nCrossBottom = bottom;
    m_bCrossDrawn = 1;

    std::string label;
    const float t = IndexToSeconds(PointToSample(x));
    FormatTimeLabel(label, t, 0.0, 10.0, 1);
    std::string text;
    if (m_bDragging) {
        const float t0 = IndexToSeconds(PointToSample(m_ptDragStart.x));
        const double d = std::fabs(double(t - t0));
        if (d > 0.0001)
            text = "    Delta(" + frameset::FormatFixed(d, 3) + "sec 1/t:" +
                   frameset::FormatFixed(1.0 / d, 1) + "Hz) " + label + " ";
    } else {
        // The leading blanks wipe out the longer delta text of an earlier drag.
        text = std::string(31, ' ') + label + " ";
    }
    if (!text.empty()) {
        dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
        WriteReadout(dc, m_rcPlot.right, m_rcPlot.top, text);
    }
}

BOOL CWaveFrame::OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget*)
{
    if (!Track(dc, flags, &point, 1))
        return FALSE;
    if (m_bDragging)
        return FALSE;
    m_bDragging = 1;
    m_ptDragStart = point;
    return TRUE;
}

BOOL CWaveFrame::OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    if (!m_bDragging)
        return FALSE;
    Track(dc, flags, &point, 0);
    // Only x decides: a vertical drag opens no menu. The menu does not block; its command
    // comes after this handler has removed the band.
    if (point.x != m_ptDragStart.x) {
        m_ptDragEnd = point;
        ShowPopupMenu(res::IDR_MENU_WAVE_SELECTION, point, view);
    }
    m_bDragging = 0;
    if (!Track(dc, flags, &point, 2)) {
        if (m_pContext)
            m_pContext->RequestRedraw();
        return FALSE;
    }
    return TRUE;
}

BOOL CWaveFrame::OnRButtonDown(CDC*, UINT, POINT, QWidget*) { return m_bDrawn; }

BOOL CWaveFrame::OnRButtonUp(CDC*, UINT, POINT, QWidget*)
{
    if (!m_bDrawn)
        return FALSE;
    IFrameContext* ctx = m_pContext;
    if (!ctx || ctx->ZoomDepth() <= 0)
        return TRUE;
    ctx->SetDispRangeFromFrame(-1, -1);  // the waveform window is read again
    ctx->SetZoomDepthFromFrame(std::min(ctx->ZoomDepth(), FRAME_ZOOM_LEVELS) - 1);
    AudioWindowState audio = AudioState();
    audio.llPosition = ctx->ZoomStack(std::min(ctx->ZoomDepth(), FRAME_ZOOM_LEVELS - 1));
    WriteAudioState(audio);
    ctx->RequestRedraw();
    return TRUE;
}

BOOL CWaveFrame::OnLButtonDblClk(CDC* dc, UINT flags, POINT point, QWidget*)
{
    if (!m_bDrawn)
        return FALSE;
    return Track(dc, flags, &point, 5);
}

// --- zoom and selection ----------------------------------------------------------------------

void CWaveFrame::ZoomIn()
{
    IFrameContext* ctx = m_pContext;
    if (!ctx)
        return;
    if (ctx->ZoomDepth() + 1 >= FRAME_ZOOM_LEVELS) {
        frameset::ShowMessage(LoadString(41514));
        return;
    }
    const int64 a = PointToSample(m_ptDragStart.x);
    const int64 b = PointToSample(m_ptDragEnd.x);
    if (a == b)
        return;  // no selection of this frame's own
    const int depth = std::max(ctx->ZoomDepth(), 0);
    AudioWindowState audio = AudioState();
    ctx->SetZoomStackFromFrame(depth, audio.llPosition);
    audio.llPosition = std::min(a, b) * BlockAlign();
    WriteAudioState(audio);
    const int rate = SampleRate();
    ctx->SetZoomDepth(depth + 1);
    ctx->SetWaveRange(depth + 1, double(std::max(a, b) - std::min(a, b)) / rate);
}

BOOL CWaveFrame::GetSelectedIndexes(int* from, int* to)
{
    if (m_dXScale == 0.0 || m_nPoints <= 0)
        return FALSE;
    // Indexes into the data only, whatever the drag points map to.
    auto index = [this](int x) {
        return std::clamp(SaturateToInt((x - m_dXOffset) / m_dXScale), 0, m_nPoints - 1);
    };
    const int a = index(m_ptDragStart.x);
    const int b = index(m_ptDragEnd.x);
    if (a == b)
        return FALSE;
    *from = std::min(a, b);
    *to = std::max(a, b);
    return TRUE;
}

BOOL CWaveFrame::GetSelectedBytes(int64* from, int64* to)
{
    const int64 a = PointToSample(m_ptDragStart.x);
    const int64 b = PointToSample(m_ptDragEnd.x);
    if (a == b)
        return FALSE;
    const int align = BlockAlign();
    *from = std::min(a, b) * align;
    *to = std::max(a, b) * align;
    return TRUE;
}
