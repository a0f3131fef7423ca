// The spectrum frame's cursor (an inverted cross with a level and frequency readout), harmonic
// lines, the frequency selection with its popup menu, and the zoom back.
#include "analysis/FFT2DFrame.h"
#include "analysis/FontRecord.h"
#include "analysis/FrameContext.h"
#include "analysis/FrameSetSupport.h"
#include "common/Saturate.h"
#include "ui/DrawHelpers.h"
#include "res/Menus.h"

#include <QWidget>
#include <cmath>

// Moves the cursor to a mouse point. The frame must have been drawn, the point must pass HitTest
// for this mode, and the horizontal scale must be nonzero; otherwise the method returns FALSE and
// nothing changes. The x and y that HitTest may have adjusted are written back to the caller's
// point. The mode then goes on to DrawCursor as the selection state.
BOOL CFFT2DFrame::Track(CDC* dc, UINT, POINT* point, int mode)
{
    if (!m_bDrawn)
        return FALSE;
    int x = point->x, y = point->y;
    if (!HitTest(&x, &y, mode))
        return FALSE;
    // Without a horizontal mapping from the last drawing pass, a pixel cannot be turned into a
    // bin.
    if (m_dXScale == 0.0)
        return FALSE;
    *point = POINT{x, y};
    float freq = 0.0f, coordinate = 0.0f;
    int bin = 0;
    PointToBin(x, &freq, &bin, &coordinate);
    // The cursor fields and the cross change together against a drawing pass.
    platform::DrawLocker guard(m_pContext ? &m_pContext->DrawLock() : nullptr);
    m_fCursorValue = freq;
    // The old bin is kept because EraseCursor and DrawHarmonicCursor invert the harmonic lines
    // away at m_nPrevCursor.
    m_nPrevCursor = m_nCursor;
    m_dCursor = coordinate;
    m_nCursor = bin;
    // TRUE makes this an inverting update: the old cross is inverted away and the new one inverted
    // in while the lock is still held.
    DrawCursor(dc, TRUE, mode);
    return TRUE;
}

// Picks the series the cursor reads levels from. In overlay mode with a selected slot inside [0,
// FRAME_OVERLAYS), this is that slot's data for the frame's channel (channel 1 uses index 1, any
// other channel index 0). It is null when that channel of the slot is unused, and no hold is
// given. Otherwise it is the frame's own spectrum, with the peak hold in hold only when it is
// shown and present. count receives the bin count of whichever source applies.
const float* CFFT2DFrame::CursorSource(int* count, const float** hold) const
{
    *hold = nullptr;
    const IFrameContext* ctx = m_pContext;
    const int ch = m_nChannel == 1 ? 1 : 0;
    if (ctx && ctx->OverlayMode() && ctx->SelOverlay() >= 0 &&
        ctx->SelOverlay() < FRAME_OVERLAYS) {
        const OverlaySpectrum& slot = ctx->Overlays()[ctx->SelOverlay()];
        *count = slot.nCount;
        return slot.bInUse[ch] ? slot.pData[ch] : nullptr;
    }
    *count = m_nPoints;
    if (m_bShowPeakHold && m_pData2)
        *hold = m_pData2;
    return m_pData;
}

// The vertical line spans the whole plot height; the horizontal stroke runs from x-20 to x+20.
// Callers draw it in R2_NOT, so drawing it again at the same place restores the pixels.
void CFFT2DFrame::DrawCross(CDC* dc, int x, int y, int top, int bottom)
{
    DrawLine(dc, x, top, x, bottom);
    DrawLine(dc, x - 20, y, x + 20, y);
}

// Removes the inverted cross and harmonic lines by drawing them again in R2_NOT at their recorded
// positions. It then marks both as not drawn and puts the previous raster mode back.
void CFFT2DFrame::EraseCursor(CDC* dc)
{
    CPen pen(PS_SOLID, 0, m_crCursor);
    CPen* old = dc->SelectObject(&pen);
    const int rop = dc->SetROP2(R2_NOT);
    if (m_bCrossDrawn)
        DrawCross(dc, m_nCrossX, m_nCrossY, m_nCrossTop, m_nCrossBottom);
    // Harmonic lines are inverted back only while the harmonic cursor option is still on.
    if (m_bHarmonicDrawn && m_pContext && m_pContext->FFTDetails().HarmonicCursor)
        DrawHarmonicLines(dc, m_nPrevCursor);
    m_bCrossDrawn = 0;
    m_bHarmonicDrawn = 0;
    dc->SetROP2(rop);
    if (old)
        dc->SelectObject(old);
}

// Draws the cross at the level of m_nCursor, the selection band step, the harmonic lines and the
// readout. With invert it updates the window in place under the draw lock, removing the previous
// cross by inverting it. Without invert it paints into the picture the drawing pass is building.
void CFFT2DFrame::DrawCursor(CDC* dc, BOOL invert, int selState)
{
    // A negative bin means there is no cursor; nothing is drawn or erased.
    if (m_nCursor < 0)
        return;
    // On the window: one unit against a drawing pass (the pass itself draws without inverting).
    platform::DrawLocker guard(invert && m_pContext ? &m_pContext->DrawLock() : nullptr);
    int count = 0;
    const float* hold = nullptr;
    const float* source = CursorSource(&count, &hold);
    if (!source || m_nCursor >= count) {
        // Nothing to read a level from (no spectrum, an unused slot, a bin past a shrunk
        // spectrum): a cross still shown is removed and none is drawn.
        if (invert)
            EraseCursor(dc);
        else
            m_bCrossDrawn = m_bHarmonicDrawn = 0;
        return;
    }
    CFont font;
    CFont* oldFont = nullptr;
    // Only the in-place update sets up text: an opaque background in the window colour, and the
    // frame's font scaled to this device context. If the font cannot be created, the context's
    // current font stays.
    if (invert) {
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(m_crWindow);
        if (m_pFont) {
            LOGFONTW lf;
            ScaleFontForDC(&lf, dc, &m_pFont->lf);
            if (font.CreateFontIndirect(&lf))
                oldFont = dc->SelectObject(&font);
            dc->SetTextColor(m_pFont->color);
        }
    }
    const float level = source[m_nCursor];
    const bool withHold = hold != nullptr;
    const float holdLevel = withHold ? hold[m_nCursor] : 0.0f;
    const int top = m_rcPlot.top, bottom = m_rcPlot.bottom;
    // x comes from the stored axis coordinate (log or linear). y comes from the level through the
    // mapping of the last drawing pass.
    const int x = PixelX(m_dCursor);
    const int y = PixelY(level, top, bottom);

    CPen pen(PS_SOLID, 0, m_crCursor);
    CPen* oldPen = dc->SelectObject(&pen);
    // The previous cross must be inverted away before the new one is inverted in. A fresh picture
    // has m_bCrossDrawn cleared by Draw, so nothing is removed there.
    if (invert) {
        dc->SetROP2(R2_NOT);
        if (m_bCrossDrawn)
            DrawCross(dc, m_nCrossX, m_nCrossY, m_nCrossTop, m_nCrossBottom);
    }
    DrawCross(dc, x, y, top, bottom);
    StepSelectionBand(dc, selState, x, top, bottom, m_crCursor);
    DrawHarmonicCursor(dc, invert);
    dc->SetROP2(R2_COPYPEN);
    if (oldPen)
        dc->SelectObject(oldPen);
    // Recording the exact position lets a later EraseCursor or inverted draw remove this cross
    // even after the mapping has changed.
    m_nCrossX = x;
    m_nCrossY = y;
    m_nCrossTop = top;
    m_nCrossBottom = bottom;
    m_bCrossDrawn = 1;

    std::string text;
    const double freq = m_fCursorValue;
    // The level's unit: the transfer function's gain is always in dB and its phase in degrees;
    // a spectrum reads dB only when it is shown in dB.
    const auto delta = [this] { return std::fabs(m_fCursorValue - m_fSelFrom); };
    const char* unit = m_nFrameKind == FRAME_TRANS ? (m_nChannel == 1 ? "deg" : "dB")
                       : m_bDB                     ? "dB"
                                                   : nullptr;
    // A drag shows the selection width. A shown peak hold puts its level after PH: ahead of the
    // current level. Otherwise only the level and the frequency are shown. A null unit leaves
    // spaces in its place.
    if (m_bDragging) {
        text = unit ? frameset::FormatC("    Delta %.2fHz  %.1f%s  %.2fHz", delta(), level, unit, freq)
                    : frameset::FormatC("    Delta %.2fHz  %.1f    %.2fHz", delta(), level, freq);
    } else if (withHold) {
        text = unit ? frameset::FormatC("            PH:%6.1f%s   %6.1f%s   %8.2fHz", holdLevel,
                                        unit, level, unit, freq)
                    : frameset::FormatC("            PH:%5.1f   %5.1f   %8.2fHz", holdLevel,
                                        level, freq);
    } else {
        text = unit ? frameset::FormatC("           %6.1f%s  %8.2fHz", level, unit, freq)
                    : frameset::FormatC("           %5.1f    %8.2fHz", level, freq);
    }
    // The text is right-aligned to the plot's right edge, with its bottom on the plot's top, so
    // the readout sits just above the plot.
    dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
    WriteReadout(dc, m_rcPlot.right, m_rcPlot.top, text);
    if (oldFont)
        dc->SelectObject(oldFont);
}

// Acts only when the harmonic cursor option is on. An inverting update first removes the lines of
// the previous bin and then marks the new ones drawn. A plain draw paints them and leaves
// m_bHarmonicDrawn unchanged.
void CFFT2DFrame::DrawHarmonicCursor(CDC* dc, BOOL invert)
{
    if (!m_pContext || !m_pContext->FFTDetails().HarmonicCursor)
        return;
    if (invert) {
        dc->SetROP2(R2_NOT);
        if (m_bHarmonicDrawn)
            DrawHarmonicLines(dc, m_nPrevCursor);
    }
    DrawHarmonicLines(dc, m_nCursor);
    if (invert)
        m_bHarmonicDrawn = 1;
}

// Draws vertical lines at bins 2×bin through n×bin, where n is the HarmonicTime setting; with n
// below 2 nothing is drawn. For example, bin 100 with n 4 gives lines at bins 200, 300 and 400,
// mapped through the log axis when it is on. Lines at or past the plot's right edge are skipped.
void CFFT2DFrame::DrawHarmonicLines(CDC* dc, int bin)
{
    const int n = m_pContext ? m_pContext->FFTDetails().HarmonicTime : 0;
    if (n < 2 || bin < 0)
        return;
    for (int k = 2; k <= n; ++k) {
        // Working in double keeps the product from overflowing int for large bins.
        const double b = double(k) * bin;
        const float coordinate = float(LogAxis() ? IndexToAxis(b) : b);
        const int x = PixelX(coordinate);
        if (x < m_rcPlot.right)
            DrawLine(dc, x, m_rcPlot.top, x, m_rcPlot.bottom);
    }
}

// Places the cursor on a bin without a mouse point. The frequency and the axis coordinate are
// derived from the bin. The cross is redrawn only when the frame has been drawn and a dc is given;
// otherwise only the fields change.
void CFFT2DFrame::SetCursorIndex(CDC* dc, int bin)
{
    platform::DrawLocker guard(m_pContext ? &m_pContext->DrawLock() : nullptr);
    m_nPrevCursor = m_nCursor;
    m_nCursor = bin;
    m_fCursorValue = float(IndexToFreq(bin));
    m_dCursor = LogAxis() ? float(IndexToAxis(bin, FALSE, FALSE)) : float(bin);
    if (m_bDrawn && dc)
        DrawCursor(dc, TRUE, 0);
}

// FreqToAxis gives both the exact axis coordinate for f and its bin. The cross x uses the
// coordinate, while the readout shows the bin's frequency rather than f itself.
void CFFT2DFrame::SetCursorFreq(CDC* dc, double f)
{
    double coordinate = 0.0;
    int bin = 0;
    FreqToAxis(f, &coordinate, &bin);
    platform::DrawLocker guard(m_pContext ? &m_pContext->DrawLock() : nullptr);
    m_dCursor = coordinate;
    m_nPrevCursor = m_nCursor;
    m_nCursor = bin;
    m_fCursorValue = float(IndexToFreq(bin));
    if (m_bDrawn && dc)
        DrawCursor(dc, TRUE, 0);
}

// Starts a drag selection. It is ignored while a drag is in progress, and Track with mode 1 must
// succeed. The start point (as HitTest adjusted it) and its frequency become the selection's
// start.
BOOL CFFT2DFrame::OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget*)
{
    if (m_bDragging)
        return FALSE;
    if (!Track(dc, flags, &point, 1))
        return FALSE;
    m_ptDragStart = point;
    // 1 marks a drag just begun. A drawing pass with a nonzero run mode turns it into 2.
    m_bDragging = 1;
    float freq = 0.0f, coordinate = 0.0f;
    int bin = 0;
    PointToBin(point.x, &freq, &bin, &coordinate);
    m_fSelFrom = freq;
    return TRUE;
}

void CFFT2DFrame::ShowPopup(POINT point, QWidget* view)
{
    ShowPopupMenu(res::IDR_MENU_FREQ_SELECTION, point, view);
}

// Ends a drag by moving the cursor to the release point with mode 0. The end frequency and point
// are stored, and the frequency-selection menu is shown, only when the release column differs from
// the press column. A click without movement therefore gives no menu.
BOOL CFFT2DFrame::OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    if (!m_bDragging)
        return FALSE;
    m_pView = view;
    Track(dc, flags, &point, 0);
    if (point.x != m_ptDragStart.x) {
        float freq = 0.0f, coordinate = 0.0f;
        int bin = 0;
        PointToBin(point.x, &freq, &bin, &coordinate);
        m_fSelTo = freq;
        m_ptDragEnd = point;
        ShowPopup(point, view);
    }
    m_bDragging = 0;
    // Dragging is cleared before this final Track with mode 2. When the release point fails it, a
    // full redraw is requested instead.
    if (!Track(dc, flags, &point, 2)) {
        if (m_pContext)
            m_pContext->RequestRedraw();
        return FALSE;
    }
    return TRUE;
}

// A right click steps the frequency zoom back one level for spectrum and transfer frames, then
// requests a redraw; at depth 0 nothing changes. The result is TRUE whenever the frame has been
// drawn, whether or not a step happened.
BOOL CFFT2DFrame::OnRButtonUp(CDC*, UINT, POINT, QWidget*)
{
    if (!m_bDrawn)
        return FALSE;
    IFrameContext* ctx = m_pContext;
    if ((m_nFrameKind == FRAME_FFT2D || m_nFrameKind == FRAME_TRANS) && ctx &&
        ctx->FreqZoomDepth() > 0) {
        ctx->SetFreqZoomDepthFromFrame(ctx->FreqZoomDepth() - 1);
        ctx->RequestRedraw();
    }
    return TRUE;
}
