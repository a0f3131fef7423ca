// The drawing pass: the drawing thread and the synchronous pass, the layout of the panes by
// FrameMode and ChMode, the per-kind configuration of a frame before it draws, the header strips,
// and the queries and hit tests that follow the same layout.
#include "analysis/FontRecord.h"
#include "analysis/FrameSet.h"
#include "analysis/FrameDrawing.h"
#include "analysis/FrameSetSupport.h"
#include "common/CommonFunctions.h"
#include "common/LevelHelpers.h"
#include "common/LocalTime.h"
#include "common/PowerMath.h"
#include "platform/DC.h"
#include "platform/ScreenSurface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Puts the font selected before back; a DC that had none gets the stock font, so that it never
// keeps a font object that is about to go.
void RestoreFont(CDC* dc, CFont* old)
{
    if (old)
        dc->SelectObject(old);
    else
        dc->SelectStockObject(SYSTEM_FONT);
}

// "year/month/day  " of a stamp in local time; 0 fields when the conversion fails.
std::string LocalDateText(int64 stamp)
{
    int y = 0, m = 0, d = 0;
    SplitLocalDate(stamp, &y, &m, &d);
    char text[48];
    std::snprintf(text, sizeof text, "%d/%d/%d  ", y, m, d);
    return text;
}

// A DC that the pass draws straight into: a printer, or one without an attribute context.
bool DrawsStraight(const CDC* dc) { return dc->IsPrinting() || !dc->HasAttribDC(); }

}  // namespace

// --- the thread and the pass ---------------------------------------------------------------------

void CFrameSet::TakePassCopies()
{
    if (m_pDrawOwner) {
        m_drawParam.level[0] = m_pDrawOwner->ChannelLevel(0);
        m_drawParam.level[1] = m_pDrawOwner->ChannelLevel(1);
        m_drawParam.fileLoaded = m_pDrawOwner->FileLoaded();
    }
    m_drawParam.audio = ReadAudioWindow(m_pOwnerWave, m_nBlockLen);
}

void CFrameSet::SetDrawLock(std::recursive_mutex* lock)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_pDrawLock = lock;
}

void CFrameSet::ApplyMonoChMode()
{
    if (m_nChMode == 3 && m_wfx.nChannels == 1)
        m_nChMode = 0;
}

BOOL CFrameSet::DrawInThread(CDC* target, QWidget* view, const RECT& rect, const WAVEFORMATEX& format)
{
    WaitDrawThread();
    m_drawParam = DrawParam{};
    m_drawParam.owner = this;
    m_drawParam.view = view;
    m_drawParam.rect = rect;
    m_drawParam.format = format;
    m_drawParam.target = target;
    m_drawParam.synchronous = 0;
    m_drawParam.selector = -1;
    TakePassCopies();
    // What the pass reads is settled here, on the calling thread, so that the drawing thread
    // only draws: the rectangle, the format, the shown ranges and the mono rule.
    if (view) {
        SetGraphRect(rect.left, rect.top, rect.right, rect.bottom);
        SetWaveFormat(&format);
        ResetWaveRange();
        ApplyMonoChMode();
    }
    DrawParam* param = &m_drawParam;
    IFrameSetOwner* owner = m_pDrawOwner;
    std::shared_ptr<PassHold> hold = m_pPassHold;
    if (hold)
        ArmHold(*hold);
    m_drawThread.Start([param, owner, hold] {
        if (hold)
            WaitHoldOpen(*hold);
        DrawThreadProc(param);
        if (owner)
            owner->DrawPassEnded();
    });
    return TRUE;
}

BOOL CFrameSet::DrawNow(CDC* target, QWidget* view, const RECT& rect, const WAVEFORMATEX& format,
                        int selector)
{
    WaitDrawThread();
    m_drawParam = DrawParam{};
    m_drawParam.owner = this;
    m_drawParam.view = view;
    m_drawParam.rect = rect;
    m_drawParam.format = format;
    m_drawParam.target = target;
    m_drawParam.synchronous = 1;
    m_drawParam.selector = selector;
    TakePassCopies();
    if (view) {
        SetGraphRect(rect.left, rect.top, rect.right, rect.bottom);
        SetWaveFormat(&format);
        ResetWaveRange();
    }
    DrawThreadProc(&m_drawParam);
    return TRUE;
}

int CFrameSet::DrawThreadProc(DrawParam* param)
{
    // A pass for a view that no longer exists draws nothing.
    if (!param || !param->owner || !param->view)
        return 0;
    CFrameSet& fs = *param->owner;
    // The window is asked to show the pass once it is drawn whole, after the lock is let go: the
    // repaint that copies the pass then finds the lock free instead of waiting for it.
    const platform::RepaintHold hold(fs.m_pClientDC ? fs.m_pClientDC->GetSurface() : nullptr);
    platform::DrawLocker lock(fs.DrawLock());
    const PassAudioWindowState audio(&param->audio);
    CDC* target = param->target;
    if (target && DrawsStraight(target)) {
        fs.DrawLabel(target, 0, 0, std::string(), 1);
        fs.m_rcGraph.top += fs.m_nCharHeight[1];
        fs.Draw(target, nullptr, param->selector);
    } else if (fs.m_pClientDC) {
        // A given window DC is not drawn into: the client DC draws the same surface.
        fs.DrawLabel(fs.m_pClientDC, 0, 0, std::string(), 1);
        fs.m_rcGraph.top += fs.m_nCharHeight[1];
        fs.Draw(fs.m_pClientDC, &fs.m_dcMem, param->selector);
    }
    GdiFlush();
    ++fs.m_nPasses;
    return 0;
}

void CFrameSet::Draw(CDC* dc, CDC* memDC, int selector)
{
    // While a device runs only the window is drawn.
    if (!dc || (m_nRunMode != 0 && dc != m_pClientDC))
        return;
    LOGFONTW lf;
    ScaleFontForDC(&lf, dc, &m_memFont.lf);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    CFont* oldMemFont = memDC ? memDC->SelectObject(&font) : nullptr;
    DrawAll(dc, memDC, selector);
    RestoreFont(dc, oldFont);
    if (memDC)
        RestoreFont(memDC, oldMemFont);
    m_bRepaintPending = 0;
}

void CFrameSet::TakeSpectra()
{
    // The store is read below only for a spectrum, its points, or the peak hold's check.
    if (m_bNeedSpectrum == 1 || m_nSpecPoints != 0 || (bHoldFlag && !bHoldAllFlag && m_fHoldCheckValue != 0.0f))
        CalcOwedWavelet();
    // 1. The spectra in dB, once per computation however often they are drawn.
    if (m_bSpecInDB == 0 && m_bNeedSpectrum == 1 && YDsp == 1) {
        m_bSpecInDB = 1;
        for (int ch = 0; ch < 2; ++ch) {
            if (!m_pSpectrum[ch])
                continue;
            // The peak search took the same levels of the same spectrum: the same values.
            if (m_bPeakLevelsKept[ch] && m_pSpec3D[ch] && m_dPeakLevelsRef[ch] == DBConst[ch] &&
                m_nPeakLevelsCount[ch] == m_nSpecPoints && m_nSpecPoints > 0)
                std::memcpy(m_pSpectrum[ch], m_pSpec3D[ch], size_t(m_nSpecPoints) * sizeof(float));
            else
                spectrum::LevelsInDecibels(m_pSpectrum[ch], m_nSpecPoints, DBConst[ch], m_pSpectrum[ch]);
        }
    }
    m_bPeakLevelsKept[0] = m_bPeakLevelsKept[1] = 0;
    // 2. The 3-D and map frames' copy.
    for (int ch = 0; ch < 2; ++ch)
        if (m_pSpec3D[ch] && m_pSpectrum[ch] && m_nSpecPoints > 0)
            std::memcpy(m_pSpec3D[ch], m_pSpectrum[ch], size_t(m_nSpecPoints) * sizeof(float));
    // 3.
    UpdatePeakHold();
    UpdateAverageHold();
}

void CFrameSet::NewSpectraToTake()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_bSpectraTaken = 0;
}

void CFrameSet::TakeSpectraWithoutPass()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    TakeSpectra();
    m_bSpectraTaken = 1;
    if (m_nRunMode == 0 || GetTimeGraphFrame(-1) == 0 || m_nSpecPoints <= 0)
        return;
    if (m_nWaitingPoints != m_nSpecPoints)
        m_nWaitingSlices = 0;
    if (m_nWaitingSlices >= kMaxWaitingSlices)
        return;
    m_nWaitingPoints = m_nSpecPoints;
    const size_t points = size_t(m_nSpecPoints), at = size_t(m_nWaitingSlices) * points;
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<float>& slices = m_waitingSlices[ch];
        if (slices.size() < at + points)
            slices.resize(at + points);
        if (m_pSpec3D[ch])
            std::copy(m_pSpec3D[ch], m_pSpec3D[ch] + points, slices.begin() + std::ptrdiff_t(at));
    }
    m_waitingTicks.resize(size_t(m_nWaitingSlices) + 1);
    m_waitingTicks[size_t(m_nWaitingSlices)] = GetTickMs();
    ++m_nWaitingSlices;
}

void CFrameSet::DrawAll(CDC* dc, CDC* memDC, int selector)
{
    // 1. to 3.
    if (m_bSpectraTaken)
        m_bSpectraTaken = 0;
    else
        TakeSpectra();
    // 4.
    ApplyMonoChMode();

    // 5. The panes by the layout; the header strips lie above the graph rectangle.
    const int L = m_rcGraph.left, R = m_rcGraph.right, T = m_rcGraph.top, B = m_rcGraph.bottom;
    const int X = (L + R) / 2, Y = (T + B) / 2;
    const int h = m_nCharHeight[1];
    const int k0 = m_nFrameKind[0], k1 = m_nFrameKind[1];
    // Each pane's frames by the layout: pane number, kind, channel, rectangle.
    struct Pane {
        int pane, kind, ch;
        RECT rc;
    };
    Pane panes[4];
    int n = 0;
    const auto add = [&](int pane, int kind, int ch, int x1, int y1, int x2, int y2) {
        panes[n++] = Pane{pane, kind, ch, RECT{x1, y1, x2, y2}};
    };
    const bool both = m_nChMode == 2 || m_nChMode == 3;
    const int c = both ? 0 : m_nChMode;
    switch (m_nFrameMode) {
    case 0:
        if (both) {
            add(0, k0, 0, L, T, R, Y);
            add(0, k0, 1, L, Y, R, B);
        } else {
            add(0, k0, c, L, T, R, B);
        }
        break;
    case 1:
        if (both) {
            add(0, k0, 0, L, T, X, Y);
            add(0, k0, 1, L, Y, X, B);
            add(1, k1, 0, X, T, R, Y);
            add(1, k1, 1, X, Y, R, B);
        } else {
            add(0, k0, c, L, T, X, B);
            add(1, k1, c, X, T, R, B);
        }
        break;
    case 2:
        if (both) {
            add(0, k0, 0, L, T, X, Y);
            add(0, k0, 1, X, T, R, Y);
            add(1, k1, 0, L, Y, X, B);
            add(1, k1, 1, X, Y, R, B);
        } else {
            add(0, k0, c, L, T, R, Y);
            add(1, k1, c, L, Y, R, B);
        }
        break;
    default:
        if (both) {
            add(0, FRAME_WAVELET, 0, L, T, X, B);
            add(0, FRAME_WAVELET, 1, X, T, R, B);
        } else {
            add(0, FRAME_WAVELET, c, L, T, R, B);
        }
        break;
    }
    // Only the side-by-side and stacked layouts draw a single pane on request.
    const bool selects = m_nFrameMode == 1 || m_nFrameMode == 2;
    for (int i = 0; i < n; ++i) {
        const Pane& p = panes[i];
        if (!selects || selector == -1 || selector == p.pane)
            DrawFrame(dc, memDC, p.kind, p.rc.left, p.rc.top, p.rc.right, p.rc.bottom, p.ch);
    }
    // The header strips: both halves with both channels, the date on the right.
    if (both) {
        DrawHeader(dc, L, T - h, X, T, 0, FALSE);
        DrawHeader(dc, X, T - h, R, T, 1, TRUE);
    } else {
        DrawHeader(dc, L, T - h, R, T, c, TRUE);
    }
    // The waiting slices have been drawn (or their panes were not shown).
    m_nWaitingSlices = 0;
}

BOOL CFrameSet::DrawFrame(CDC* dc, CDC* memDC, int kind, int x1, int y1, int x2, int y2, int ch)
{
    if ((ch != 0 && ch != 1) || kind < 0 || kind >= FRAME_KINDS)
        return FALSE;
    CWaveFrame* f = m_pFrames[ch][kind];
    if (!f)
        return FALSE;
    // Overlays go as soon as a pane is drawn while a device runs.
    if (m_nRunMode != 0) {
        m_bOverlayMode = 0;
        ClearOverlays();
    }
    const int d = m_nFreqZoomDepth;
    const auto spectrumYRange = [&] {
        if (YDsp == 1)
            f->SetYRange(float(LogMax), float(LogMin), AutoScale);
        else
            f->SetYRange(float(LinearMax), float(LinearMin), AutoScale);
    };
    const auto frequencyAxis = [&](float* data) {
        // Bins and axis first: the shown range is placed on the bins and the axis of this
        // pass, not on those of the pass before.
        f->SetData(m_nSpecPoints, data);
        f->SetXAxisType(XDsp);
        f->SetBandMode(Graph);
        f->SetRange(float(FreqMin[d]), float(FreqMax[d]));
    };
    switch (kind) {
    case FRAME_WAVE:
        f->SetYRange(float(Wave16Max), float(Wave16Min), WaveAutoScaleFlg);
        if (m_nRunMode != 1 && m_drawParam.fileLoaded) {
            f->SetRange(float(m_nWindowFirst), float(m_nWindowLast));
            f->SetData(m_nWindowLen, m_pWaveWindow[ch]);
        } else {
            f->SetRange(float(m_nBlockFirst), float(m_nBlockLast));
            f->SetData(m_nBlockLen, m_pBlock[ch]);
        }
        break;
    case FRAME_FFT2D:
        spectrumYRange();
        f->m_bShowPeakHold = bHoldFlag;
        f->m_bShowAverage = bHoldFlag2;
        f->m_pData2 = m_pPeakHold[ch];
        f->m_pData3 = m_pAverage[ch];
        f->m_bAverageReady = m_nAverageCount;
        f->m_fOverall = m_fSpectrumSum[ch];
        frequencyAxis(m_pSpectrum[ch]);
        f->SetPeaks(PeakPick, m_nPeakCount[ch], m_peaks[ch]);
        break;
    case FRAME_TRANS:
        if (ch == 0)
            f->SetYRange(TransYMax, TransYMin, TransYAuto);
        else
            f->SetYRange(180.0f, -180.0f, 0);
        f->m_bShowPeakHold = 0;
        f->m_bShowAverage = 0;
        frequencyAxis(m_pTransResult[ch]);
        break;
    case FRAME_FFT3D:
    case FRAME_MAP:
        spectrumYRange();
        f->m_bShowPeakHold = 0;
        f->m_bShowAverage = 0;
        frequencyAxis(m_pSpec3D[ch]);
        f->SetSliceStep(m_nSliceStep);
        f->SetDirection(n3DDirection);
        if (kind == FRAME_MAP)
            f->SetSliceCount(n3DMapTime);
        else
            f->SetSliceCount(n3DDirection != 0 ? n3DFreqTime : Graph != 0 ? n3DOctTime : n3DSpecTime);
        if (m_nRunMode != 0 && m_nWaitingPoints == m_nSpecPoints)
            static_cast<CFFT3DFrame*>(f)->SetWaitingSlices(m_nWaitingSlices, m_waitingSlices[ch].data(),
                                                           m_nWaitingPoints, m_waitingTicks.data());
        break;
    default:  // FRAME_WAVELET
        f->SetYRange(float(dTotalMax), float(dTotalMin), bAutoWaveletScaleFlg);
        f->SetRange(float(m_nBlockFirst), float(m_nBlockLast));
        f->SetData(m_nBlockLen, m_pBlock[ch]);
        f->SetOverlayData(m_pSpectrum[ch]);
        f->SetLevelYRange(dWaveletMax, dWaveletMin);
        f->SetCommonScale(CommonScaleFlg);
        f->SetLevelRange(StartLevel, EndLevel);
        f->SetGraphMethod(GraphMethod);
        break;
    }
    f->SetFrameRect(x1, y1, x2, y2);
    f->Draw(dc, memDC);
    return TRUE;
}

void CFrameSet::DrawHeader(CDC* dc, int left, int top, int right, int bottom, int ch, BOOL withDate)
{
    // On an unclipped window the strip is drawn in place through a part of the surface of its
    // own: what it writes is the strip and nothing else (its texts' repaints would reach past
    // it into the panes' plot boxes, which keep their backdrops while nothing writes there).
    RECT clip;
    platform::ScreenSurface* surface = dc->GetSurface();
    if (surface && !dc->GetClipRect(&clip) && right > left && bottom > top) {
        const QRect rc(QPoint(left, top), QPoint(right - 1, bottom - 1));
        HeaderStrip& keep = m_headerStrips[ch & 1];
        // The write mark is read before the part is made, under the lock the part then holds.
        platform::DrawLocker lock(surface->DrawLock());
        const std::uint64_t before = surface->WriteMark(rc);
        const bool kept = keep.rc == rc && keep.mark == before && keep.fill == AppColor;
        std::string key = HeaderKey(dc, left, top, right, bottom, ch, withDate);
        if (kept && key == keep.drawn) {
            // The surface shows this very strip already.
            dc->SetBkColor(keep.bkColor);
            dc->SetBkMode(keep.bkMode);
            dc->SetTextColor(keep.textColor);
            return;
        }
        CBitmap part;
        if (part.CreateSurfacePart(dc, RECT{left, top, right, bottom})) {
            CDC strip;
            strip.CreateCompatibleDC(dc);
            CBitmap* old = strip.SelectObject(&part);
            if (old) {
                strip.SelectObject(dc->GetCurrentFont());
                strip.SetTextColor(dc->GetTextColor());
                strip.SetBkColor(dc->GetBkColor());
                strip.SetBkMode(dc->GetBkMode());
                strip.SetTextAlign(dc->GetTextAlign());
                std::vector<QRect> cells;
                m_pHeaderCells = &cells;
                m_pHeaderClear = kept ? &keep.cells : nullptr;
                DrawHeader(&strip, left, top, right, bottom, ch, withDate);
                m_pHeaderCells = nullptr;
                m_pHeaderClear = nullptr;
                strip.SelectObject(old);
                // The state the strip's drawing leaves, as if drawn on dc.
                dc->SetBkColor(strip.GetBkColor());
                dc->SetBkMode(strip.GetBkMode());
                dc->SetTextColor(strip.GetTextColor());
                dc->SetTextAlign(strip.GetTextAlign());
                if (kept) {
                    for (const QRect& cell : keep.cells)
                        surface->RequestRepaint(cell.intersected(rc));
                    for (const QRect& cell : cells)
                        surface->RequestRepaint(cell.intersected(rc));
                } else {
                    surface->RequestRepaint(rc);
                }
                keep.rc = rc;
                keep.fill = AppColor;
                keep.cells = std::move(cells);
                keep.mark = surface->WriteMark(rc);
                keep.drawn = std::move(key);
                keep.bkColor = dc->GetBkColor();
                keep.bkMode = dc->GetBkMode();
                keep.textColor = dc->GetTextColor();
                return;
            }
        }
    }
    if (!dc->IsPrinting()) {
        const RECT rc{left, top, right, bottom};
        if (m_pHeaderClear) {
            // The surface holds the strip of the last pass: its texts go, the fill stands.
            const QRect strip(QPoint(left, top), QPoint(right - 1, bottom - 1));
            for (const QRect& cell : *m_pHeaderClear) {
                const QRect in = cell.intersected(strip);
                if (!in.isEmpty())
                    dc->FillSolidRect(in.left(), in.top(), in.width(), in.height(), AppColor);
            }
        } else {
            dc->FillSolidRect(&rc, AppColor);
        }
        dc->SetBkColor(AppColor);
    }
    const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
    const int x = left + 3 * m_nCharWidth[1];
    const std::string levelText = HeaderLevelText(ch);
    DrawLabel(dc, x, top, levelText, 1);
    if (withDate && m_bHasTimeStamp) {
        // The date stands at the right end of the strip; where the strip is too narrow for both
        // (a narrow window, a pane on paper) it is left out rather than written over the level,
        // with a blank between them as between the labels of an axis.
        RECT levelBox = LabelBox(dc, x, top, levelText + " ", 1);
        dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
        const std::string date = LocalDateText(m_tTimeStamp);
        if (!framedraw::BoxesIntersect(levelBox, LabelBox(dc, right, bottom, date, 0)))
            DrawLabel(dc, right, bottom, date, 0);
    }
    dc->SetTextAlign(oldAlign);
}

std::string CFrameSet::HeaderLevelText(int ch) const
{
    return "Ch" + std::to_string(ch + 1) + "   " + frameset::FormatFixed(m_drawParam.level[ch & 1], 1) + " dB";
}

std::string CFrameSet::HeaderKey(const CDC* dc, int left, int top, int right, int bottom, int ch, BOOL withDate) const
{
    // Everything the strip's drawing reads besides the fill and the strip's place: its texts,
    // where they stand, and the two fonts as they are made for dc with their colours.
    std::string key = HeaderLevelText(ch);
    key += '\n';
    if (withDate && m_bHasTimeStamp)
        key += LocalDateText(m_tTimeStamp);
    key += '\n';
    const int numbers[] = {left, top, right, bottom, left + 3 * m_nCharWidth[1]};
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    for (const FontRecord* record : {&m_dspFont, &m_memFont}) {
        LOGFONTW lf;
        ScaleFontForDC(&lf, dc, &record->lf);
        key.append(reinterpret_cast<const char*>(&lf), sizeof lf);
        key.append(reinterpret_cast<const char*>(&record->color), sizeof record->color);
    }
    return key;
}

RECT CFrameSet::LabelBox(CDC* dc, int x, int y, const std::string& text, int font)
{
    const FontRecord& record = font ? m_dspFont : m_memFont;
    LOGFONTW lf;
    ScaleFontForDC(&lf, dc, &record.lf);
    CFont f;
    f.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&f);
    const RECT box = dc->GetTextBox(x, y, text);
    RestoreFont(dc, old);
    return box;
}

void CFrameSet::DrawLabel(CDC* dc, int x, int y, const std::string& text, int font)
{
    const FontRecord& record = font ? m_dspFont : m_memFont;
    const bool printing = dc->IsPrinting();
    if (printing) {
        dc->SetBkMode(TRANSPARENT);
    } else {
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(AppColor);
    }
    LOGFONTW lf;
    ScaleFontForDC(&lf, dc, &record.lf);
    CFont f;
    f.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&f);
    if (!printing)
        dc->SetTextColor(record.color);
    if (!text.empty()) {
        dc->TextOut(x, y, text);
        if (m_pHeaderCells) {
            // What the text may have written: its cell and, for glyphs that reach past it, the
            // cell's height around it.
            const RECT b = dc->GetTextBox(x, y, text);
            const int h = b.bottom - b.top;
            if (b.right > b.left && h > 0)
                m_pHeaderCells->push_back(QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1))
                                              .adjusted(-h, -h, h, h));
        }
    } else {
        const int i = font ? 1 : 0;
        // The header strip is as tall as its font, on a picture as well.
        TEXTMETRIC tm;
        if (dc->GetTextMetrics(&tm)) {
            m_nCharWidth[i] = tm.tmAveCharWidth;
            m_nCharHeight[i] = tm.tmHeight;
        } else {
            m_nCharWidth[i] = 18;
            m_nCharHeight[i] = 33;
        }
    }
    RestoreFont(dc, old);
    if (!printing)
        dc->SetTextColor(m_memFont.color);
}

// --- layout queries ------------------------------------------------------------------------------

namespace {

// 1 when pane 0 has the kind, 2 when the second pane has it (in FrameMode 0 the second pane
// counts as kind 0); which wins decides the order of the tests.
int PaneOfKind(int frameMode, const int kinds[2], int kind, bool secondWins)
{
    if (frameMode == 3)
        return 0;
    const int second = frameMode == 0 ? 0 : kinds[1];
    const bool in0 = kinds[0] == kind;
    const bool in1 = second == kind;
    if (secondWins)
        return in1 ? 2 : in0 ? 1 : 0;
    return in0 ? 1 : in1 ? 2 : 0;
}

}  // namespace

int CFrameSet::GetWaveFrame() const
{
    // In FrameMode 0 the second pane counts as not a waveform.
    if (m_nFrameMode == 3)
        return 0;
    const bool in1 = m_nFrameMode != 0 && m_nFrameKind[1] == FRAME_WAVE;
    return in1 ? 2 : m_nFrameKind[0] == FRAME_WAVE ? 1 : 0;
}

int CFrameSet::GetFFTFrame() const { return PaneOfKind(m_nFrameMode, m_nFrameKind, FRAME_FFT2D, true); }

int CFrameSet::Get3DSpecFrame() const { return PaneOfKind(m_nFrameMode, m_nFrameKind, FRAME_FFT3D, false); }

int CFrameSet::GetTimeGraphFrame(int selector) const
{
    if (m_nFrameMode == 3)
        return 0;
    const auto timeGraph = [](int k) { return k == FRAME_FFT3D || k == FRAME_MAP; };
    const int second = m_nFrameMode == 0 ? 0 : m_nFrameKind[1];
    if ((selector == -1 || selector == 1) && timeGraph(second))
        return 2;
    if ((selector == -1 || selector == 0) && timeGraph(m_nFrameKind[0]))
        return 1;
    return 0;
}

int CFrameSet::UpdateAnalysisFlags()
{
    m_bNeedWavelet = 0;
    int k0 = m_nFrameKind[0], k1 = m_nFrameKind[1];
    if (m_nFrameMode == 0)
        k1 = 0;
    if (m_nFrameMode == 3) {
        m_bNeedWavelet = 1;
        k0 = k1 = 0;
    }
    const auto spectrum = [](int k) { return k == FRAME_FFT2D || k == FRAME_FFT3D || k == FRAME_MAP; };
    m_bNeedSpectrum = spectrum(k0) || spectrum(k1) ? 1 : 0;
    m_bNeedTransFunc = k0 == FRAME_TRANS || k1 == FRAME_TRANS ? 1 : 0;
    return k1;
}

void CFrameSet::MarkVisibleFrames()
{
    int a = m_nFrameKind[0], b = m_nFrameKind[1];
    if (m_nFrameMode == 0)
        b = a;
    else if (m_nFrameMode == 3)
        a = b = FRAME_WAVELET;
    for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < FRAME_WAVELET; ++k)
            if (m_pFrames[ch][k])
                m_pFrames[ch][k]->m_bVisible = 0;
        for (int k : {a, b})
            if (k >= 0 && k < FRAME_KINDS && m_pFrames[ch][k])
                m_pFrames[ch][k]->m_bVisible = 1;
    }
}

void CFrameSet::FixFrameKinds()
{
    if (m_nFrameKind[0] != m_nFrameKind[1])
        return;
    if (m_nFrameKind[0] == FRAME_WAVE)
        m_nFrameKind[1] = FRAME_FFT2D;
    else
        m_nFrameKind[0] = FRAME_WAVE;
}

int CFrameSet::HitTestKind(POINT point)
{
    if (m_bMouseCaptured)
        return m_nCapturedKind;
    int kind;
    switch (m_nFrameMode) {
    case 0:
        kind = m_nFrameKind[0];
        break;
    case 1:
    case 2: {
        const bool first = m_nFrameMode == 1
                               ? m_rcGraph.left < point.x && point.x < (m_rcGraph.left + m_rcGraph.right) / 2
                               : m_rcGraph.top < point.y && point.y < (m_rcGraph.top + m_rcGraph.bottom) / 2;
        kind = first ? m_nFrameKind[0] : m_nFrameKind[1];
        // A pane in the middle of a drag keeps the pointer.
        const auto drags = [this](int k) {
            if (k < 0 || k >= FRAME_KINDS)
                return false;
            for (int ch = 0; ch < 2; ++ch) {
                const CWaveFrame* f = m_pFrames[ch][k];
                if (f && (f->m_bDragging || f->m_bRightDragging))
                    return true;
            }
            return false;
        };
        if (drags(m_nFrameKind[0]))
            kind = m_nFrameKind[0];
        else if (drags(m_nFrameKind[1]))
            kind = m_nFrameKind[1];
        break;
    }
    default:
        kind = FRAME_WAVELET;
        break;
    }
    m_nCapturedKind = kind;
    return kind;
}

int CFrameSet::HitTestChannel(POINT point)
{
    if (m_bMouseCaptured)
        return m_nActiveCh;
    int mode = m_nChMode;
    if (mode == 3)
        mode = m_wfx.nChannels == 2 ? 2 : 0;
    int ch;
    if (mode == 0) {
        ch = 0;
    } else if (mode == 1) {
        ch = 1;
    } else if (m_nFrameMode == 0 || m_nFrameMode == 1) {
        ch = m_rcGraph.top < point.y && point.y < (m_rcGraph.top + m_rcGraph.bottom) / 2 ? 0 : 1;
    } else if (m_nFrameMode == 2 || m_nFrameMode == 3) {
        ch = m_rcGraph.left < point.x && point.x < (m_rcGraph.left + m_rcGraph.right) / 2 ? 0 : 1;
    } else {
        ch = 0;
    }
    m_nActiveCh = ch;
    return ch;
}
