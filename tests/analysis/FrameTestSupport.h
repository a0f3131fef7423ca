// What the graph frame tests share: a recording DC with fixed text metrics, a memory DC with a
// bitmap to read pixels from, an audio window whose state the test sets, and a fixture with a
// frame set (constructed, not started) that owns the frames under test.
#pragma once

#include "FrameSetFixture.h"
#include "analysis/AudioWindowState.h"
#include "analysis/FrameSet.h"
#include "platform/DC.h"
#include "platform/RecordingDC.h"
#include "platform/core/ScopedSeam.h"

#include <algorithm>
#include <memory>
#include <vector>

// Reports the metrics the test chooses instead of those of this machine's fonts.
class MetricsDC : public CRecordingDC {
public:
    // extentWidth: the width each character of a text takes (the average width when 0); a
    // face whose digits are wider than its average has extentWidth > charWidth.
    MetricsDC(int charWidth, int charHeight, platform::DCKind kind = platform::DCKind::Window,
              int extentWidth = 0)
        : CRecordingDC(kind), m_width(charWidth), m_height(charHeight),
          m_extent(extentWidth > 0 ? extentWidth : charWidth)
    {
    }
    BOOL GetTextMetrics(TEXTMETRIC* tm) const override
    {
        if (!HasAttribDC())
            return FALSE;
        *tm = TEXTMETRIC{};
        tm->tmAveCharWidth = m_width;
        tm->tmHeight = m_height;
        return TRUE;
    }
    // Every character m_extent wide and the cell m_height high, placed by the alignment.
    RECT GetTextBox(int x, int y, const std::string& text) const override
    {
        return BoxAt(x, y, text, GetTextAlign());
    }
    // The cell of a text written at (x, y) with align.
    RECT BoxAt(int x, int y, const std::string& text, UINT align) const
    {
        const int width = int(text.size()) * m_extent;
        int left = x, top = y;
        if ((align & TA_CENTER) == TA_CENTER)
            left = x - width / 2;
        else if (align & TA_RIGHT)
            left = x - width;
        if ((align & TA_BASELINE) == TA_BASELINE)
            top = y - m_height * 3 / 4;
        else if (align & TA_BOTTOM)
            top = y - m_height;
        return RECT{left, top, left + width, top + m_height};
    }
    std::vector<DCRecord> Of(DCRecord::Op op) const
    {
        std::vector<DCRecord> out;
        for (const DCRecord& r : Records())
            if (r.op == op)
                out.push_back(r);
        return out;
    }

private:
    int m_width;
    int m_height;
    int m_extent;
};

// A memory DC drawing into a width x height bitmap.
class Canvas {
public:
    Canvas(int width, int height)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, width, height);
        dc.SelectObject(&bitmap);
    }
    COLORREF At(int x, int y) const
    {
        return platform::QRgbToColorRef(bitmap.GetImage()->pixel(x, y));
    }
    // Rows in column x that hold colour, top first.
    std::vector<int> RowsOf(int x, COLORREF colour) const
    {
        std::vector<int> rows;
        for (int y = 0; y < bitmap.GetImage()->height(); ++y)
            if (At(x, y) == colour)
                rows.push_back(y);
        return rows;
    }
    CDC dc;
    CBitmap bitmap;
};

// The audio window a frame reads: the test sets its state, and the reader is installed for the
// test's lifetime.
struct FakeAudioWindow {
    AudioWindowState state;
    CWaveWnd* Handle() { return reinterpret_cast<CWaveWnd*>(this); }

private:
    static AudioWindowState Read(const CWaveWnd* wave)
    {
        return reinterpret_cast<const FakeAudioWindow*>(wave)->state;
    }
    static void Write(CWaveWnd* wave, const AudioWindowState& s)
    {
        AudioWindowState& mine = reinterpret_cast<FakeAudioWindow*>(wave)->state;
        mine.llPosition = s.llPosition;
        mine.bPlayLineReset = s.bPlayLineReset;
        mine.llPickedPos = s.llPickedPos;
        mine.llPickedAt = s.llPickedAt;
    }
    platform::ScopedSeam m_reader{SetAudioWindowReader, &Read};
    platform::ScopedSeam m_writer{SetAudioWindowWriter, &Write};
};

// Shows data (count values) in a 900 x 500 frame with levels 0..100 and the range lo..hi Hz.
template <class Frame>
void ShowSpectrum(Frame& f, int count, float* data, float lo, float hi)
{
    f.SetFrameRect(0, 0, 900, 500);
    f.SetData(count, data);
    f.SetYRange(100, 0, 0);
    f.SetRange(lo, hi);
}

// A frame taken as drawn on plot with one pixel per bin and per level unit (y = bottom - v).
inline void MapOnePixelPerBin(CWaveFrame& f, const RECT& plot)
{
    f.m_rcPlot = plot;
    f.m_dXScale = 1.0;
    f.m_dXOffset = plot.left;
    f.m_dYScale = -1.0;
    f.m_dYOffset = plot.bottom;
    f.m_bDrawn = 1;
}

class FrameTest : public FrameSetTest {
protected:
    void SetUp() override
    {
        FrameSetTest::SetUp();
        m_owner = std::make_unique<CFrameSet>();
        m_owner->m_wfx = Format(2, 16, 44100);
    }
    void TearDown() override
    {
        // Tests point overlay slots at their own arrays; the frame set must not free those.
        for (OverlaySpectrum& slot : m_owner->m_overlays)
            slot.pData[0] = slot.pData[1] = nullptr;
        m_owner.reset();
        FrameSetTest::TearDown();
    }
    // A started frame of the given class with colours, a frame rectangle and the format set.
    template <class Frame>
    std::unique_ptr<Frame> Make()
    {
        auto f = std::make_unique<Frame>();
        f->Init(m_owner.get());
        f->SetColors(kWindow, kFrame, kPlot, kTrace, kTrace2, kTrace3, kCursor);
        f->SetReadoutFont(&m_owner->m_memFont);
        return f;
    }
    static constexpr COLORREF kWindow = 0x404000, kFrame = 0xC0C0C0, kPlot = 0x000010,
                              kTrace = 0x00FF00, kTrace2 = 0x0000FF, kTrace3 = 0xFF00FF,
                              kCursor = 0x00FFFF;
    std::unique_ptr<CFrameSet> m_owner;
};
