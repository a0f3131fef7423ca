// The commands of the frames' popup menus that need the frame set: the time zoom of the 3-D and
// map frames, the spectrum of a waveform selection, the byte ranges of selections, and the
// analysis at a double-clicked time.
#include "analysis/AudioWindowState.h"
#include "analysis/FrameSet.h"
#include "analysis/FrameSetSupport.h"
#include "common/CommonFunctions.h"
#include "common/Saturate.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cstring>

namespace {

// Selections of this many samples or more are refused (the store holds 12 s at 192 kHz).
constexpr int kMaxSelection = FRAME_STORE_FLOATS;

bool IsTimeGraphKind(int k) { return k == FRAME_FFT3D || k == FRAME_MAP; }

// Bytes per second of fmt, a zero value read as the frames read it.
double ByteRateOf(const WAVEFORMATEX& fmt)
{
    return fmt.nAvgBytesPerSec != 0 ? double(fmt.nAvgBytesPerSec) : 88200.0;
}

// The whole frame at seconds of the data, as a byte position.
int64 BytesAt(const WAVEFORMATEX& fmt, double seconds)
{
    const double bytes = std::clamp(ByteRateOf(fmt) * seconds, -9.0e18, 9.0e18);
    return AlignToBlock(fmt, bytes == bytes ? int64(bytes) : 0);
}

}  // namespace

CWaveFrame* CFrameSet::FrameOf(int ch, int k) const
{
    if (k < 0 || k >= FRAME_KINDS)
        return nullptr;
    return m_pFrames[ch == 1 ? 1 : 0][k];
}

BOOL CFrameSet::ZoomTime()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    if (m_nFreqZoomDepth + 1 >= FRAME_ZOOM_LEVELS) {
        frameset::ShowMessage(LoadString(41514));
        return FALSE;
    }
    if (!IsTimeGraphKind(m_nContextKind))
        return FALSE;
    const CWaveFrame* f = FrameOf(m_nActiveCh, m_nContextKind);
    if (!f)
        return FALSE;
    float lo = f->m_fSelFrom, hi = f->m_fSelTo;
    if (hi < lo)
        std::swap(lo, hi);
    ++m_nFreqZoomDepth;
    FreqMin[m_nFreqZoomDepth] = SaturateToInt(lo);
    FreqMax[m_nFreqZoomDepth] = SaturateToInt(hi);

    double t0 = f->m_fSelTimeFrom, t1 = f->m_fSelTimeTo;
    SortPair(t0, t1);
    AudioWindowState audio = ReadAudioWindow(WaveWnd(), m_nBlockLen);
    // A full stack keeps its positions and overwrites the top range.
    if (m_nZoomDepth + 1 < FRAME_ZOOM_LEVELS) {
        m_llZoomStack[std::max(m_nZoomDepth, 0)] = audio.llPosition;
        m_nZoomDepth = std::max(m_nZoomDepth, 0) + 1;
    }
    m_dWaveRange[std::min(m_nZoomDepth, FRAME_ZOOM_LEVELS - 1)] = t1 - t0;
    audio.llPosition = BytesAt(m_wfx, t0);
    WriteAudioWindow(WaveWnd(), audio);
    m_llDispStart = m_llDispEnd = -1;
    return TRUE;
}

BOOL CFrameSet::AnalyseSelection()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    if (m_nContextKind != FRAME_WAVE)
        return FALSE;
    if (m_nFrameMode != 1)
        m_nFrameMode = 2;
    if (m_nFrameKind[0] == FRAME_WAVE)
        m_nFrameKind[1] = FRAME_FFT2D;
    else
        m_nFrameKind[0] = FRAME_FFT2D;

    CWaveFrame* f = FrameOf(m_nActiveCh, FRAME_WAVE);
    int first = 0, last = 0;
    if (!f || !f->GetSelectedIndexes(&first, &last))
        return FALSE;
    if (last - first + 1 >= kMaxSelection) {
        frameset::ShowMessage(LoadString(41513));
        return FALSE;
    }
    // The data the waveform frame shows: the waveform window of a loaded file, else the block.
    const bool window = m_nRunMode != 1 && ReadAudioWindow(WaveWnd(), m_nBlockLen).bFileLoaded;
    const int length = window ? m_nWindowLen : m_nBlockLen;
    last = std::min(last, length - 1);
    if (last < first)
        return FALSE;
    for (int ch = 0; ch < 2; ++ch) {
        const float* source = window ? m_pWaveWindow[ch] : m_pBlock[ch];
        if (!source || !m_pSpectrum[ch])
            return FALSE;
        std::memmove(m_pSpectrum[ch], source + first, sizeof(float) * size_t(last - first + 1));
        m_bPeakLevelsKept[ch] = 0;
    }
    m_nSelPoints = last - first + 1;
    // Index 0 of the waveform window lies at the shown window's start, that of a block at the
    // analysis position.
    const int64 base = window && m_llDispStart >= 0 ? m_llDispStart : m_llAnalysisPos;
    m_llSelectionPos = base + int64(first) * m_wfx.nBlockAlign;
    m_bSelectionPending[0] = m_bSelectionPending[1] = 1;
    m_bOverlayMode = 1;
    m_bOverlayRequest[0] = m_bOverlayRequest[1] = 1;
    return TRUE;
}

BOOL CFrameSet::GetWaveSelection(int64* start, int64* end)
{
    if (m_nContextKind != FRAME_WAVE)
        return FALSE;
    CWaveFrame* f = FrameOf(m_nActiveCh, FRAME_WAVE);
    return f ? f->GetSelectedBytes(start, end) : FALSE;
}

BOOL CFrameSet::GetTimeSelection(int64* start, int64* end)
{
    if (!IsTimeGraphKind(m_nContextKind))
        return FALSE;
    const CWaveFrame* f = FrameOf(m_nActiveCh, m_nContextKind);
    if (!f)
        return FALSE;
    double t0 = f->m_fSelTimeFrom, t1 = f->m_fSelTimeTo;
    SortPair(t0, t1);
    *start = BytesAt(m_wfx, t0);
    *end = BytesAt(m_wfx, t1);
    return TRUE;
}

void CFrameSet::SetWaveRange(int depth, double seconds)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_dWaveRange[std::clamp(depth, 0, FRAME_ZOOM_LEVELS - 1)] = seconds;
}

void CFrameSet::SetZoomDepth(int depth)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nZoomDepth = std::clamp(depth, 0, FRAME_ZOOM_LEVELS - 1);
}

void CFrameSet::SetWaveFit(int fit)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    WaveFitFlg = fit;
}

void CFrameSet::SetDispRange(int64 start, int64 end)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_llDispStart = start;
    m_llDispEnd = end;
}

void CFrameSet::SetContextFrame(int kind, int channel)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nContextKind = kind;
    m_nActiveCh = channel;
}

BOOL CFrameSet::AnalyseAtTime(double t, int* pane)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    const int kind = m_nContextKind;
    if (kind != FRAME_WAVE && !IsTimeGraphKind(kind))
        return FALSE;
    // The spectrum goes into the other pane.
    int p = 0;
    if (m_nFrameKind[0] == kind) {
        p = 1;
        m_nFrameKind[1] = FRAME_FFT2D;
    } else {
        m_nFrameKind[0] = FRAME_FFT2D;
        p = 0;
    }
    if (m_nFrameMode != 1 && m_nFrameMode != 2) {
        m_nFrameMode = 2;
        p -= 2;  // the layout changed: both panes are drawn
    }
    if (pane)
        *pane = p;
    AudioWindowState audio = ReadAudioWindow(WaveWnd(), m_nBlockLen);
    audio.llPickedPos = BytesAt(m_wfx, t);
    audio.llPickedAt = audio.llPosition;  // the pick lapses when the position moves
    WriteAudioWindow(WaveWnd(), audio);
    m_bOverlayMode = 1;
    m_bOverlayRequest[0] = m_bOverlayRequest[1] = 1;
    m_llSpecPos[0] = m_llSpecPos[1] = -1;
    return TRUE;
}
