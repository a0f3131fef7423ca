#include "analysis/WaveFrame.h"

#include "analysis/FrameContext.h"
#include "analysis/FrameSetSupport.h"
#include "common/Saturate.h"
#include "platform/ScreenSurface.h"
#include "ui/CommonUi.h"

#include <algorithm>
#include <climits>
#include <cmath>

CWaveFrame::CWaveFrame()
{
    m_ptDragStart = POINT{0, 0};
    m_ptDragEnd = POINT{0, 0};
}

CWaveFrame::~CWaveFrame() = default;

void CWaveFrame::Init(IFrameContext* context)
{
    m_nCursor = -1;
    m_nLastDBFlag = -1;
    m_bCrossDrawn = 0;
    m_bDrawn = 0;
    m_bHarmonicDrawn = 0;
    m_nRunMode = 0;
    m_bDragging = 0;
    m_bRightDragging = 0;
    m_nFrameClass = FRAME_CLASS_WAVE;
    m_nFrameKind = FRAME_WAVE;
    m_rcFrame = RECT{10, 10, 200, 100};
    m_pData = m_pData2 = m_pData3 = nullptr;
    m_nPoints = 4096;
    m_nFirst = m_nLast = 0;
    m_fYMax = 100.0f;
    m_fYMin = -100.0f;
    m_bAutoScale = 0;
    m_pContext = context;
    if (context) {
        m_pView = context->View();
        m_wfx = context->WaveFormat();
    }
    // The 3-D view's slant (-1 .. 1) and depth (0 .. 1) as its page takes them; a value that is
    // no number takes the default.
    const double skew = GetProfileDouble("3DWave", "dXFPar", 0.262);
    const double depth = GetProfileDouble("3DWave", "dYFPar", 0.134);
    m_dSkew = std::isnan(skew) ? 0.262 : std::clamp(skew, -1.0, 1.0);
    m_dDepth = std::isnan(depth) ? 0.134 : std::clamp(depth, 0.0, 1.0);
}

void CWaveFrame::Exit()
{
    WriteProfileDouble("3DWave", "dXFPar", m_dSkew);
    WriteProfileDouble("3DWave", "dYFPar", m_dDepth);
}

// --- virtual operations ------------------------------------------------------------------------

// The waveform's own slots are in WaveFrameGraph.cpp.

BOOL CWaveFrame::DrawFrameBox(CDC* target, CDC* memDC)
{
    return DrawBuffered(target, memDC, [this](CDC* dc) {
        DrawBackground(dc);
        if (m_nFrameClass == FRAME_CLASS_WAVE || m_nFrameClass == FRAME_CLASS_SPECTRUM)
            return DrawPlotArea(dc, m_nFrameClass == FRAME_CLASS_SPECTRUM ? 1 : 0);
        return BOOL(TRUE);
    });
}

BOOL CWaveFrame::SetRange(float a, float b)
{
    m_nFirst = SaturateToInt(a);
    m_nLast = SaturateToInt(b);
    if (m_nFirst > m_nLast)
        std::swap(m_nFirst, m_nLast);
    return TRUE;
}

BOOL CWaveFrame::BeginBuffer(CDC* target, CDC* memDC, bool keepBackdrop)
{
    if (!memDC || !target || m_rcFrame.right <= 0 || m_rcFrame.bottom <= 0)
        return FALSE;
    // A pane that lies wholly on an unclipped window draws on the window's surface in place: its
    // picture would be copied there unchanged anyway, and the copy back (EndBuffer) costs nothing.
    RECT clip;
    platform::ScreenSurface* surface = target->GetSurface();
    if (!target->GetClipRect(&clip) && surface) {
        // The write mark is read before the part is made, under the lock the part then holds.
        platform::DrawLocker lock(surface->DrawLock());
        // Only the passes of a running device (input or playback) come often enough for the kept
        // copy of the box to pay. A still file's pane keeps none, but what its last pass left on
        // the surface may stand (the box where no curve was, the margins).
        if (keepBackdrop && m_pContext && m_pContext->RunMode() != 0)
            m_backdrop.Open(memDC, surface, m_rcFrame);
        else if (keepBackdrop)
            m_backdrop.ArmStill(surface, m_rcFrame);
        if (m_inPlace.CreateSurfacePart(target, m_rcFrame)) {
            m_pBufferOld = memDC->SelectObject(&m_inPlace);
            if (m_pBufferOld)
                return TRUE;
            m_inPlace.DeleteObject();
        }
        std::vector<QRect> none;
        m_backdrop.Close(memDC, none);  // not drawn in place after all
        m_backdrop.EndStill(memDC);
        m_backdrop.Forget();
    }
    // The frame draws at its own coordinates, so the bitmap reaches from the origin to the frame's
    // far corner; the frame set's panes share one (it grows to the largest reach).
    CBitmap& buffer = m_pContext ? m_pContext->PaneBuffer() : m_buffer;
    const SIZE size = buffer.GetSize();
    if (!buffer.IsCreated() || size.cx < m_rcFrame.right || size.cy < m_rcFrame.bottom) {
        int width = buffer.IsCreated() ? std::max<int>(size.cx, m_rcFrame.right) : m_rcFrame.right;
        int height = buffer.IsCreated() ? std::max<int>(size.cy, m_rcFrame.bottom) : m_rcFrame.bottom;
        // On the screen it covers the whole window at once, so that the panes below and beside
        // this one do not make it again (and fill it again) in the same pass.
        if (m_pContext && target->GetDeviceCaps(TECHNOLOGY) == DT_RASDISPLAY) {
            width = std::max(width, target->GetDeviceCaps(HORZRES));
            height = std::max(height, target->GetDeviceCaps(VERTRES));
        }
        buffer.DeleteObject();
        if (!buffer.CreateCompatibleBitmap(target, width, height))
            return FALSE;
    }
    m_pBufferOld = memDC->SelectObject(&buffer);
    return m_pBufferOld ? TRUE : FALSE;
}

void CWaveFrame::EndBuffer(CDC* target, CDC* memDC)
{
    m_repaintParts.clear();
    if (m_backdrop.Close(memDC, m_repaintParts)) {
        // Drawn in place over a kept backdrop: only what changed is shown anew.
        for (const QRect& part : m_repaintParts)
            target->GetSurface()->RequestRepaint(part);
        memDC->SelectObject(m_pBufferOld);
        m_pBufferOld = nullptr;
        m_inPlace.DeleteObject();
        return;
    }
    target->BitBlt(m_rcFrame.left, m_rcFrame.top, m_rcFrame.right - m_rcFrame.left,
                   m_rcFrame.bottom - m_rcFrame.top, memDC, m_rcFrame.left, m_rcFrame.top, SRCCOPY);
    m_backdrop.EndStill(memDC);  // the copy above is the last write of the pass
    memDC->SelectObject(m_pBufferOld);
    m_pBufferOld = nullptr;
    m_inPlace.DeleteObject();  // lets go of the surface and its lock
}

// --- setters -----------------------------------------------------------------------------------

BOOL CWaveFrame::SetData(int count, float* data)
{
    if (count == 0 || !data)
        return FALSE;
    m_nPoints = count;
    m_pData = data;
    return TRUE;
}

BOOL CWaveFrame::SetOverlayData(float* data)
{
    if (!data)
        return FALSE;
    m_pData2 = data;
    return TRUE;
}

BOOL CWaveFrame::SetFrameRect(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 || y1 == y2)
        return FALSE;
    m_rcFrame = RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    return TRUE;
}

BOOL CWaveFrame::SetYRange(float a, float b, int autoScale)
{
    m_fYMax = std::max(a, b);
    m_fYMin = std::min(a, b);
    m_bAutoScale = autoScale;
    if (m_bDB != m_nLastDBFlag) {
        m_dLevelUpper = m_fYMax;
        m_dLevelLower = m_fYMin;
        m_nLastDBFlag = m_bDB;
    }
    m_dLevelUpper = std::min(m_dLevelUpper, double(m_fYMax));
    m_dLevelLower = std::max(m_dLevelLower, double(m_fYMin));
    return TRUE;
}

void CWaveFrame::SetWaveFormat(const WAVEFORMATEX* wfx)
{
    if (wfx)
        m_wfx = *wfx;
}

void CWaveFrame::SetColors(COLORREF window, COLORREF frame, COLORREF plot, COLORREF trace,
                           COLORREF trace2, COLORREF trace3, COLORREF cursor)
{
    m_crWindow = window;
    m_crFrame = frame;
    m_crPlot = plot;
    m_crTrace = trace;
    m_crTrace2 = trace2;
    m_crTrace3 = trace3;
    m_crCursor = cursor;
}

BOOL CWaveFrame::SetReadoutFont(const FontRecord* font)
{
    m_pFont = font;
    return TRUE;
}

BOOL CWaveFrame::SetLevelRange(int a, int b)
{
    m_nLevelFrom = std::min(a, b);
    m_nLevelTo = std::max(a, b);
    return TRUE;
}

BOOL CWaveFrame::SetLevelYRange(double a, double b)
{
    m_dLevelMax = std::max(a, b);
    m_dLevelMin = std::min(a, b);
    return TRUE;
}

BOOL CWaveFrame::SetCommonScale(int common)
{
    m_bCommonScale = common;
    return TRUE;
}

BOOL CWaveFrame::SetGraphMethod(int method)
{
    m_nGraphMethod = method;
    return TRUE;
}

void CWaveFrame::SetPeaks(int option, int count, PeakEntry* list)
{
    m_nPeakOption = option;
    m_nPeakCount = count;
    m_pPeaks = list;
}

// --- coordinate and data helpers ---------------------------------------------------------------

BOOL CWaveFrame::HitTest(int* x, int* y, int mode) const
{
    if (mode == 1 || mode == 3 || mode == 5)
        return (*x >= m_rcPlot.left && *x <= m_rcPlot.right && *y >= m_rcPlot.top &&
                *y <= m_rcPlot.bottom)
                   ? TRUE
                   : FALSE;
    *x = std::clamp(*x, m_rcPlot.left, std::max(m_rcPlot.left, m_rcPlot.right));
    *y = std::clamp(*y, m_rcPlot.top, std::max(m_rcPlot.top, m_rcPlot.bottom));
    return TRUE;
}

int64 CWaveFrame::SampleBase()
{
    const int align = BlockAlign();
    if (m_nFrameClass == FRAME_CLASS_WAVE)
        return (m_pContext ? m_pContext->DispStart() : -1) / align;
    return AudioState().llPosition / align;
}

int64 CWaveFrame::PointToSample(int x)
{
    const int64 base = SampleBase();
    int64 s = base;
    if (m_dXScale != 0.0)
        s = base + SaturateToInt((x - m_dXOffset) / m_dXScale);
    return s < 0 ? 0 : s;
}

int CWaveFrame::IndexInBlock(int64 s)
{
    const int64 d = s - SampleBase();
    if (d < 0)
        return 0;
    return d > INT_MAX ? INT_MAX : int(d);
}

float CWaveFrame::IndexToSeconds(int64 s) const
{
    if (m_wfx.nSamplesPerSec == 0)
        return 0.0f;
    return float(double(s) / m_wfx.nSamplesPerSec);
}

void CWaveFrame::FindMinMax(float* yMax, float* yMin, int withSeries)
{
    float hi = 100.0f;
    float lo = -100.0f;
    if (m_nPoints > 0 && m_pData) {
        if (m_nFirst < 0)
            m_nFirst = 0;
        if (m_nLast >= m_nPoints - 1)
            m_nLast = m_nPoints - 2;
        // Only indexes inside the data (and never the last point) are read, whatever the
        // range says.
        const int from = std::min(m_nFirst, std::max(m_nPoints - 2, 0));
        const int to = std::clamp(m_nLast, from, std::max(m_nPoints - 2, 0));
        auto widen = [&](const float* v) {
            for (int i = from; i <= to; ++i) {
                hi = std::max(hi, v[i]);
                lo = std::min(lo, v[i]);
            }
        };
        hi = lo = m_pData[from];
        widen(m_pData);
        if (withSeries) {
            if (m_bShowPeakHold && m_pData2)
                widen(m_pData2);
            if (m_bShowAverage && m_pData3)
                widen(m_pData3);
        } else if (-lo > hi) {
            hi = -lo;
        } else {
            lo = -hi;
        }
    }
    *yMax = hi;
    *yMin = lo;
}

double CWaveFrame::CalcRms(const float* v, int from, int to) const
{
    if (!v || m_nPoints <= 0)
        return 0.0;
    from = std::clamp(from, 0, m_nPoints - 1);
    to = std::clamp(to, 0, m_nPoints - 1);
    if (from > to)
        std::swap(from, to);
    double sum = 0.0;
    for (int i = from; i <= to; ++i)
        sum += double(v[i]) * double(v[i]);
    return std::sqrt(sum / double(to - from + 1));
}

// --- what the drawing reads of its surroundings ------------------------------------------------

AudioWindowState CWaveFrame::AudioState() const
{
    return ReadAudioWindow(m_pWaveWnd, m_pContext ? m_pContext->BlockLen() : 0);
}

bool CWaveFrame::ShowsClockTime() const
{
    return m_pContext && m_pContext->HasTimeStamp() && m_pContext->WaveDsp().AbsTimeFlg;
}

bool CWaveFrame::InOverlayMode() const
{
    return m_pContext && m_pContext->OverlayMode();
}

int CWaveFrame::BlockAlign()
{
    if (m_wfx.nBlockAlign == 0)
        m_wfx.nBlockAlign = 4;
    return m_wfx.nBlockAlign;
}

int CWaveFrame::ByteRate()
{
    if (m_wfx.nAvgBytesPerSec == 0)
        m_wfx.nAvgBytesPerSec = 88200;
    return int(std::min<DWORD>(m_wfx.nAvgBytesPerSec, INT_MAX));
}

int CWaveFrame::SampleRate()
{
    if (m_wfx.nSamplesPerSec == 0)
        m_wfx.nSamplesPerSec = 44100;
    return int(std::min<DWORD>(m_wfx.nSamplesPerSec, INT_MAX));
}

COLORREF CWaveFrame::LineColor(const CDC* dc) const
{
    return dc->IsPrinting() ? 0x000000 : m_crFrame;
}
