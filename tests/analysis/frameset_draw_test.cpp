// The drawing pass: the layout table over ChMode x FrameMode x selector on a recording DC with
// stub frames, the hit tests, the analysis flags and pane queries, the header strips in pixels,
// the run-mode rules, the waveform window, and the drawing thread's ordering.
#include "FrameSetFixture.h"
#include "audio/core/WaveConvert.h"
#include "platform/DC.h"
#include "platform/RecordingDC.h"
#include "platform/ScreenSurface.h"

#include <QApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// A frame that only logs what it was asked to draw.
struct DrawnPane {
    int kind, ch;
    RECT rc;
};

class StubFrame : public CWaveFrame {
public:
    std::vector<DrawnPane>* log = nullptr;
    int kind = 0, ch = 0;
    std::function<void()> onDraw;
    BOOL Draw(CDC*, CDC*) override
    {
        if (onDraw)
            onDraw();
        log->push_back({kind, ch, m_rcFrame});
        return TRUE;
    }
};

// The controller as the frame set sees it: levels, a file of PCM bytes, a filter with memory.
class FakeOwner : public IFrameSetOwner {
public:
    float levels[2] = {-12.34f, 3.25f};
    bool loaded = false;
    std::vector<BYTE> data;  // the file's sample data
    int reads = 0;
    bool filterOn = false;
    float filterState = 0.0f;
    std::atomic<int> passesEnded{0};

    BOOL FileLoaded() override { return loaded ? TRUE : FALSE; }
    int ReadWaveBytes(int64 pos, int count, BYTE* buf) override
    {
        ++reads;
        int got = 0;
        for (; got < count && pos + got < int64(data.size()); ++got)
            buf[got] = data[size_t(pos + got)];
        for (int i = got; i < count; ++i)
            buf[i] = 0;
        return got;
    }
    void FilterFromReset(float* ch1, float* ch2, int frames) override
    {
        filterState = 0.0f;  // the reset
        if (!filterOn)
            return;
        for (int i = 0; i < frames; ++i) {  // a filter that remembers: a running sum
            filterState += ch1[i];
            ch1[i] = filterState;
            if (ch2)
                ch2[i] += 1.0f;
        }
    }
    float ChannelLevel(int ch) override { return levels[ch & 1]; }
    void DrawPassEnded() override { ++passesEnded; }
};

class DrawTest : public FrameSetTest {
protected:
    void SetUp() override
    {
        FrameSetTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_set) {
            m_set->WaitDrawThread();
            RestoreFrames();
            m_set->m_pClientDC = nullptr;
        }
        FrameSetTest::TearDown();
    }
    CFrameSet& Set()
    {
        CFrameSet& s = Started();
        s.SetDrawOwner(&m_owner);
        return s;
    }
    void InstallStubs()
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < FRAME_KINDS; ++k) {
                m_saved[ch][k] = m_set->m_pFrames[ch][k];
                m_stubs[ch][k].log = &m_drawn;
                m_stubs[ch][k].kind = k;
                m_stubs[ch][k].ch = ch;
                m_set->m_pFrames[ch][k] = &m_stubs[ch][k];
            }
        m_stubbed = true;
    }
    void RestoreFrames()
    {
        if (!m_stubbed)
            return;
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < FRAME_KINDS; ++k)
                m_set->m_pFrames[ch][k] = m_saved[ch][k];
        m_stubbed = false;
    }
    // The client DC on a surface of its own, with the memory DC made compatible with it.
    void UseSurface(int w, int h)
    {
        m_surface = std::make_shared<platform::ScreenSurface>(nullptr);
        m_surface->Resize(QSize(w, h), 1.0);
        m_clientDC.CreateWindowDC(m_surface);
        m_set->m_pClientDC = &m_clientDC;
        m_set->m_dcMem.CreateCompatibleDC(&m_clientDC);
    }
    QImage Image()
    {
        platform::DrawLocker lock(m_surface->DrawLock());
        return m_surface->Image().copy();
    }

    FakeOwner m_owner;
    QWidget m_view;
    StubFrame m_stubs[2][FRAME_KINDS];
    CWaveFrame* m_saved[2][FRAME_KINDS] = {};
    bool m_stubbed = false;
    std::vector<DrawnPane> m_drawn;
    std::shared_ptr<platform::ScreenSurface> m_surface;
    CDC m_clientDC;
};

std::string Describe(const std::vector<DrawnPane>& panes)
{
    std::ostringstream s;
    for (const DrawnPane& p : panes)
        s << p.kind << ":" << p.ch << " " << p.rc.left << "," << p.rc.top << "," << p.rc.right << ","
          << p.rc.bottom << "; ";
    return s.str();
}

}  // namespace

// One table over every channel choice, layout and selector. Panes are written with the letters of
// the layout rule: L, T, R, B the graph rectangle below the header strip, X and Y its midlines;
// "a" is pane 0's kind, "b" pane 1's, "w" the wavelet kind. Headers: channel, from, to, date.
TEST_F(DrawTest, LayoutTableOverChannelChoiceLayoutAndSelector)
{
    CFrameSet& set = Set();
    InstallStubs();
    CRecordingDC client(platform::DCKind::Window, 96);
    set.m_pClientDC = &client;
    set.m_dcMem.CreateCompatibleDC(&client);
    set.m_nFrameKind[0] = 1;  // a: spectrum
    set.m_nFrameKind[1] = 2;  // b: transfer function
    set.m_bHasTimeStamp = 1;
    set.m_tTimeStamp = 1700000000;  // 2023-11-14 UTC

    struct Row {
        int chMode, channels, frameMode;
        const char* all;      // selector -1
        const char* pane0;    // selector 0
        const char* pane1;    // selector 1
        const char* headers;  // "1LX-" channel 1 from L to X without date ...
    };
    const char* both0 = "a0LTRY a1LYRB";
    const char* both1 = "a0LTXY a1LYXB b0XTRY b1XYRB";
    const char* both2 = "a0LTXY a1XTRY b0LYXB b1XYRB";
    const char* both3 = "w0LTXB w1XTRB";
    const Row rows[] = {
        {0, 2, 0, "a0LTRB", "a0LTRB", "a0LTRB", "1LR+"},
        {0, 2, 1, "a0LTXB b0XTRB", "a0LTXB", "b0XTRB", "1LR+"},
        {0, 2, 2, "a0LTRY b0LYRB", "a0LTRY", "b0LYRB", "1LR+"},
        {0, 2, 3, "w0LTRB", "w0LTRB", "w0LTRB", "1LR+"},
        {1, 2, 0, "a1LTRB", "a1LTRB", "a1LTRB", "2LR+"},
        {1, 2, 1, "a1LTXB b1XTRB", "a1LTXB", "b1XTRB", "2LR+"},
        {1, 2, 2, "a1LTRY b1LYRB", "a1LTRY", "b1LYRB", "2LR+"},
        {1, 2, 3, "w1LTRB", "w1LTRB", "w1LTRB", "2LR+"},
        {2, 2, 0, both0, both0, both0, "1LX- 2XR+"},
        {2, 2, 1, both1, "a0LTXY a1LYXB", "b0XTRY b1XYRB", "1LX- 2XR+"},
        {2, 2, 2, both2, "a0LTXY a1XTRY", "b0LYXB b1XYRB", "1LX- 2XR+"},
        {2, 2, 3, both3, both3, both3, "1LX- 2XR+"},
        // ChMode 3: both channels with a stereo format, channel 1 alone with a mono one.
        {3, 1, 0, "a0LTRB", "a0LTRB", "a0LTRB", "1LR+"},
        {3, 1, 1, "a0LTXB b0XTRB", "a0LTXB", "b0XTRB", "1LR+"},
        {3, 1, 2, "a0LTRY b0LYRB", "a0LTRY", "b0LYRB", "1LR+"},
        {3, 1, 3, "w0LTRB", "w0LTRB", "w0LTRB", "1LR+"},
        {3, 2, 0, both0, both0, both0, "1LX- 2XR+"},
        {3, 2, 1, both1, "a0LTXY a1LYXB", "b0XTRY b1XYRB", "1LX- 2XR+"},
        {3, 2, 2, both2, "a0LTXY a1XTRY", "b0LYXB b1XYRB", "1LX- 2XR+"},
        {3, 2, 3, both3, both3, both3, "1LX- 2XR+"},
    };
    const RECT rect{10, 20, 811, 621};
    for (const Row& row : rows) {
        for (int selector : {-1, 0, 1}) {
            SCOPED_TRACE("ChMode " + std::to_string(row.chMode) + " channels " +
                         std::to_string(row.channels) + " FrameMode " +
                         std::to_string(row.frameMode) + " selector " + std::to_string(selector));
            set.m_nChMode = row.chMode;
            set.m_nFrameMode = row.frameMode;
            m_drawn.clear();
            client.Clear();
            const WAVEFORMATEX fmt = Format(row.channels, 16, 44100);
            ASSERT_TRUE(set.DrawNow(nullptr, &m_view, rect, fmt, selector));

            const int h = set.m_nCharHeight[1];
            ASSERT_GT(h, 0);
            const int L = rect.left, R = rect.right, T = rect.top + h, B = rect.bottom;
            const int X = (L + R) / 2, Y = (T + B) / 2;
            const auto value = [&](char c) {
                switch (c) {
                case 'L': return L;
                case 'R': return R;
                case 'T': return T;
                case 'B': return B;
                case 'X': return X;
                default: return Y;
                }
            };
            std::vector<DrawnPane> expected;
            std::istringstream in(selector == -1 ? row.all : selector == 0 ? row.pane0 : row.pane1);
            std::string item;
            while (in >> item) {
                const int kind = item[0] == 'a' ? 1 : item[0] == 'b' ? 2 : 5;
                expected.push_back({kind, item[1] - '0',
                                    RECT{value(item[2]), value(item[3]), value(item[4]), value(item[5])}});
            }
            EXPECT_EQ(Describe(m_drawn), Describe(expected));
            if (row.chMode == 3 && row.channels == 1) {
                EXPECT_EQ(set.m_nChMode, 0);  // the mono rule sticks
            }

            // Headers: one strip per shown channel filled in the window colour, its text
            // at three character widths in, the date right and bottom aligned where asked.
            std::vector<std::string> fills, texts;
            for (const DCRecord& r : client.Records()) {
                if (r.op == DCRecord::Op::FillRect && r.brushColor == set.AppColor)
                    fills.push_back(std::to_string(r.rect.left) + "," + std::to_string(r.rect.top) + "," +
                                    std::to_string(r.rect.right) + "," + std::to_string(r.rect.bottom));
                if (r.op == DCRecord::Op::Text)
                    texts.push_back(r.text + "@" + std::to_string(r.points[0].x) + "," +
                                    std::to_string(r.points[0].y));
            }
            std::vector<std::string> expFills, expTexts;
            std::istringstream hs(row.headers);
            while (hs >> item) {
                const int ch = item[0] - '0';
                const int from = value(item[1]), to = value(item[2]);
                expFills.push_back(std::to_string(from) + "," + std::to_string(T - h) + "," +
                                   std::to_string(to) + "," + std::to_string(T));
                expTexts.push_back(std::string("Ch") + item[0] + "   " + (ch == 1 ? "-12.3" : "3.2") +
                                   " dB@" + std::to_string(from + 3 * set.m_nCharWidth[1]) + "," +
                                   std::to_string(T - h));
                if (item[3] == '+')
                    expTexts.push_back("2023/11/14  @" + std::to_string(to) + "," + std::to_string(T));
            }
            EXPECT_EQ(fills, expFills);
            EXPECT_EQ(texts, expTexts);
        }
    }
}

TEST_F(DrawTest, HitTestsFollowTheLayoutAtMidlinesAndEdges)
{
    CFrameSet& set = Set();
    InstallStubs();
    set.m_wfx = Format(2, 16, 44100);
    set.SetGraphRect(100, 50, 901, 651);  // X = 500, Y = 350
    set.m_nFrameKind[0] = 0;
    set.m_nFrameKind[1] = 1;
    struct KindCase {
        int frameMode, x, y, kind;
    };
    const KindCase kinds[] = {
        {0, 800, 600, 0}, {1, 101, 60, 0}, {1, 499, 60, 0}, {1, 500, 60, 1},  // midline: pane 1
        {1, 100, 60, 1},                                                      // outer edge: pane 1
        {2, 300, 51, 0},  {2, 300, 349, 0}, {2, 300, 350, 1}, {2, 300, 50, 1}, {3, 120, 60, 5},
    };
    for (const KindCase& c : kinds) {
        set.m_nFrameMode = c.frameMode;
        EXPECT_EQ(set.HitTestKind(POINT{c.x, c.y}), c.kind) << c.frameMode << " " << c.x << "," << c.y;
        EXPECT_EQ(set.m_nCapturedKind, c.kind);
    }
    // A pane in the middle of a drag keeps the pointer; a captured mouse keeps its kind.
    set.m_nFrameMode = 1;
    m_stubs[1][1].m_bRightDragging = 1;
    EXPECT_EQ(set.HitTestKind(POINT{200, 60}), 1);
    m_stubs[0][0].m_bDragging = 1;
    EXPECT_EQ(set.HitTestKind(POINT{700, 60}), 0);
    set.m_bMouseCaptured = 1;
    set.m_nCapturedKind = 4;
    EXPECT_EQ(set.HitTestKind(POINT{700, 60}), 4);
    set.m_bMouseCaptured = 0;

    struct ChannelCase {
        int chMode, channels, frameMode, x, y, ch;
    };
    const ChannelCase channels[] = {
        {0, 2, 0, 800, 600, 0}, {1, 2, 0, 120, 60, 1},  {3, 1, 0, 800, 600, 0},
        {2, 2, 0, 120, 349, 0}, {2, 2, 0, 120, 350, 1}, {2, 2, 1, 120, 50, 1},  {3, 2, 1, 120, 51, 0},
        {2, 2, 2, 499, 600, 0}, {2, 2, 2, 500, 60, 1},  {3, 2, 3, 100, 60, 1},  {2, 2, 3, 101, 600, 0},
        {2, 2, 7, 800, 600, 0},
    };
    for (const ChannelCase& c : channels) {
        set.m_nChMode = c.chMode;
        set.m_wfx = Format(c.channels, 16, 44100);
        set.m_nFrameMode = c.frameMode;
        EXPECT_EQ(set.HitTestChannel(POINT{c.x, c.y}), c.ch)
            << c.chMode << "/" << c.channels << " " << c.frameMode << " " << c.x << "," << c.y;
        EXPECT_EQ(set.m_nActiveCh, c.ch);
    }
    set.m_bMouseCaptured = 1;
    set.m_nActiveCh = 1;
    set.m_nChMode = 0;
    EXPECT_EQ(set.HitTestChannel(POINT{120, 60}), 1);
}

TEST_F(DrawTest, AnalysisFlagsPaneQueriesAndFrameKinds)
{
    CFrameSet& set = Set();
    struct Case {
        int frameMode, k0, k1;
        int spectrum, trans, wavelet, second;
        int wave, fft, spec3D, tgAll, tg0, tg1;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},  // single layout: the second pane does not count
        {0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  {0, 3, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0},
        {1, 0, 1, 1, 0, 0, 1, 1, 2, 0, 0, 0, 0},  {1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0},
        {2, 2, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0},  {2, 1, 1, 1, 0, 0, 1, 0, 2, 0, 0, 0, 0},
        {2, 3, 4, 1, 0, 0, 4, 0, 0, 1, 2, 1, 2},  {1, 4, 3, 1, 0, 0, 3, 0, 0, 2, 2, 1, 2},
        {2, 4, 2, 1, 1, 0, 2, 0, 0, 0, 1, 1, 0},  {3, 1, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameMode) + " " + std::to_string(c.k0) + "/" + std::to_string(c.k1));
        set.m_nFrameMode = c.frameMode;
        set.m_nFrameKind[0] = c.k0;
        set.m_nFrameKind[1] = c.k1;
        EXPECT_EQ(set.UpdateAnalysisFlags(), c.second);
        EXPECT_EQ(set.m_bNeedSpectrum, c.spectrum);
        EXPECT_EQ(set.m_bNeedTransFunc, c.trans);
        EXPECT_EQ(set.m_bNeedWavelet, c.wavelet);
        EXPECT_EQ(set.GetWaveFrame(), c.wave);
        EXPECT_EQ(set.GetFFTFrame(), c.fft);
        EXPECT_EQ(set.Get3DSpecFrame(), c.spec3D);
        EXPECT_EQ(set.GetTimeGraphFrame(-1), c.tgAll);
        EXPECT_EQ(set.GetTimeGraphFrame(0), c.tg0);
        EXPECT_EQ(set.GetTimeGraphFrame(1), c.tg1);
    }

    struct Fix {
        int k0, k1, f0, f1;
    };
    for (const Fix& f : {Fix{0, 0, 0, 1}, Fix{2, 2, 0, 2}, Fix{1, 3, 1, 3}, Fix{5, 5, 0, 5}}) {
        set.m_nFrameKind[0] = f.k0;
        set.m_nFrameKind[1] = f.k1;
        set.FixFrameKinds();
        EXPECT_EQ(set.m_nFrameKind[0], f.f0);
        EXPECT_EQ(set.m_nFrameKind[1], f.f1);
    }

    // Visible frames: the shown kinds of both channels; the wavelet flag is only ever set.
    const auto visible = [&](int ch) {
        std::string s;
        for (int k = 0; k < FRAME_KINDS; ++k)
            s += set.m_pFrames[ch][k]->m_bVisible ? '1' : '0';
        return s;
    };
    set.m_nFrameMode = 3;
    set.MarkVisibleFrames();
    EXPECT_EQ(visible(0), "000001");
    set.m_nFrameMode = 0;
    set.m_nFrameKind[0] = 1;
    set.m_nFrameKind[1] = 4;
    set.MarkVisibleFrames();
    EXPECT_EQ(visible(0), "010001");
    EXPECT_EQ(visible(1), "010001");
    set.m_nFrameMode = 2;
    set.MarkVisibleFrames();
    EXPECT_EQ(visible(1), "010011");
}

// Pixels of the header strips on the client surface, and what a pass draws nothing into.
TEST_F(DrawTest, HeaderStripsInPixels)
{
    CFrameSet& set = Set();
    UseSurface(800, 400);
    set.m_nChMode = 2;
    set.m_nFrameMode = 2;
    const QRgb app = platform::ColorRefToQRgb(set.AppColor);
    const RECT rect{0, 0, 800, 400};
    const auto nonAppInDateCorner = [&] {
        const QImage img = Image();
        const int h = set.m_nCharHeight[1];
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 800 - 50; x < 800; ++x)
                n += img.pixel(x, y) != app;
        return n;
    };
    for (int absTime : {0, 1}) {
        set.AbsTimeFlg = absTime;
        set.m_bHasTimeStamp = 0;
        ASSERT_TRUE(set.DrawNow(nullptr, &m_view, rect, Format(2, 16, 44100), -1));
        const QImage img = Image();
        const int h = set.m_nCharHeight[1];
        ASSERT_GT(h, 10);
        // The strip is the window colour where no text stands; the text is in another colour.
        EXPECT_EQ(img.pixel(395, 1), app);
        EXPECT_EQ(img.pixel(2, h - 1), app);
        int text = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 300; ++x)
                text += img.pixel(x, y) != app;
        EXPECT_GT(text, 20);
        EXPECT_EQ(nonAppInDateCorner(), 0) << "no stamp, no date";
        set.m_bHasTimeStamp = 1;
        set.m_tTimeStamp = 1700000000;
        ASSERT_TRUE(set.DrawNow(nullptr, &m_view, rect, Format(2, 16, 44100), -1));
        EXPECT_GT(nonAppInDateCorner(), 20) << "a stamp gives the date whatever AbsTimeFlg";
    }

    // A printer leaves the strip unfilled and draws its texts transparent.
    CRecordingDC printer(platform::DCKind::Printer, 600);
    ASSERT_TRUE(set.DrawNow(&printer, &m_view, RECT{0, 0, 4000, 3000}, Format(2, 16, 44100), -1));
    int fills = 0, texts = 0;
    for (const DCRecord& r : printer.Records()) {
        fills += r.op == DCRecord::Op::FillRect && r.brushColor == set.AppColor && r.rect.top < 0 + set.m_nCharHeight[1];
        // The header strip's texts; the frames below draw their own labels.
        if (r.op == DCRecord::Op::Text && !r.points.empty() && r.points[0].y < set.m_nCharHeight[1]) {
            ++texts;
            EXPECT_EQ(r.bkMode, TRANSPARENT);
        }
    }
    EXPECT_GE(texts, 2);
    EXPECT_EQ(set.m_nCharHeight[1] > 0, true);
    // The stand-in frames fill their own rectangles below the strip; nothing fills the strip.
    for (const DCRecord& r : printer.Records()) {
        if (r.op == DCRecord::Op::FillRect) {
            EXPECT_GE(r.rect.top, set.m_nCharHeight[1]) << r.ToString();
        }
    }
    EXPECT_EQ(fills, 0);

    // A picture DC (no attribute context) is drawn straight into; its header strip is as tall
    // as the header's font there (twice its height without a reference resolution).
    CRecordingDC picture(platform::DCKind::Picture, 0);
    ASSERT_TRUE(set.DrawNow(&picture, &m_view, RECT{0, 0, 1600, 800}, Format(2, 16, 44100), -1));
    LOGFONTW header = set.m_dspFont.lf;
    header.lfHeight = 2 * std::abs(header.lfHeight);
    CFont headerFont;
    headerFont.CreateFontIndirect(&header);
    CRecordingDC measure(platform::DCKind::Picture, 0);
    measure.SelectObject(&headerFont);
    TEXTMETRIC tm;
    ASSERT_TRUE(measure.GetTextMetrics(&tm));
    EXPECT_EQ(set.m_nCharWidth[1], tm.tmAveCharWidth);
    EXPECT_EQ(set.m_nCharHeight[1], tm.tmHeight);
    EXPECT_GE(set.m_nCharHeight[1], 2 * std::abs(set.m_dspFont.lf.lfHeight) * 9 / 10);
    EXPECT_FALSE(picture.Records().empty());
}

TEST_F(DrawTest, WhileADeviceRunsOnlyTheClientDCIsDrawnAndOverlaysGo)
{
    CFrameSet& set = Set();
    UseSurface(640, 360);
    ASSERT_TRUE(set.DrawNow(nullptr, &m_view, RECT{0, 0, 640, 360}, Format(2, 16, 44100), -1));
    const QImage before = Image();

    // A paint DC on the same surface is not the client DC: nothing changes while capturing.
    set.m_nRunMode = 1;
    CDC paint;
    paint.CreateWindowDC(m_surface);
    set.AppColor = 0x0000FF;
    set.Draw(&paint, nullptr, -1);
    EXPECT_TRUE(Image() == before);

    // A pane drawn while capturing drops the overlays.
    std::vector<float> spectrum(64, 1.0f);
    set.AddOverlay(0, spectrum.data(), 64, "ref", 44100, 0, 0.0);
    set.m_bOverlayMode = 1;
    ASSERT_TRUE(set.m_overlays[0].bInUse[0]);
    EXPECT_TRUE(set.DrawFrame(&m_clientDC, &set.m_dcMem, 0, 0, 20, 320, 180, 0));
    EXPECT_EQ(set.m_bOverlayMode, 0);
    EXPECT_FALSE(set.m_overlays[0].bInUse[0]);
    EXPECT_FALSE(set.DrawFrame(&m_clientDC, &set.m_dcMem, 0, 0, 20, 320, 180, 2));

    // The client DC itself is drawn.
    set.DrawNow(nullptr, &m_view, RECT{0, 0, 640, 360}, Format(2, 16, 44100), -1);
    EXPECT_FALSE(Image() == before);
    // A pass for a view that no longer exists draws nothing.
    const QImage drawn = Image();
    set.AppColor = 0x00FF00;
    set.DrawNow(nullptr, nullptr, RECT{0, 0, 640, 360}, Format(2, 16, 44100), -1);
    EXPECT_TRUE(Image() == drawn);
}

// Panes that lie wholly on the window draw on its surface in place; the picture is the one the
// panes drawn through their shared bitmap give, in both two-pane layouts, with one and both
// channels, with panes reaching the surface's edges and with panes past them (which keep the
// bitmap), over a surface that showed something else before.
TEST_F(DrawTest, PanesDrawnInPlaceShowWhatTheirBitmapShows)
{
    struct Case {
        int frameMode, chMode;
        RECT graph;
        bool allInPlace;
    } cases[] = {
        {1, 0, {0, 0, 640, 360}, true},  {2, 0, {0, 0, 640, 360}, true},
        {1, 2, {0, 0, 640, 360}, true},  {2, 2, {0, 0, 640, 360}, true},
        {1, 0, {9, 7, 601, 333}, true},  {2, 2, {9, 7, 601, 333}, true},
        {2, 0, {0, 0, 700, 420}, false}, {1, 2, {0, 0, 700, 420}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FrameMode " << c.frameMode << ", ChMode " << c.chMode
                                        << ", graph to " << c.graph.right << "," << c.graph.bottom);
        CFrameSet& set = Set();
        UseSurface(640, 360);
        set.m_nFrameMode = c.frameMode;
        set.m_nChMode = c.chMode;
        set.m_nFrameKind[0] = FRAME_WAVE;
        set.m_nFrameKind[1] = FRAME_FFT2D;
        set.PeakPick = 1;
        set.UpdateAnalysisFlags();
        set.m_nBlockLen = 1024;
        set.m_nBlockFirst = 0;
        set.m_nBlockLast = 1023;
        for (int i = 0; i < 1024; ++i) {
            set.m_pBlock[0][i] = float(60.0 * std::sin(0.11 * i) + 20.0 * std::sin(0.9 * i));
            set.m_pBlock[1][i] = float(35.0 * std::cos(0.02 * i));
        }
        ASSERT_GT(set.CalcSpectrum(0), 0);
        ASSERT_GT(set.CalcSpectrum(1), 0);
        const WAVEFORMATEX format = Format(2, 16, 44100);
        // The client DC clipped to the whole surface keeps the panes in their bitmap.
        const auto viaBitmap = [&] {
            m_clientDC.IntersectClipRect(0, 0, 640, 360);
            EXPECT_TRUE(set.DrawNow(nullptr, &m_view, c.graph, format, -1));
            m_clientDC.SelectClipRgn(nullptr);
            return Image();
        };
        viaBitmap();  // the first pass settles the holds
        const QImage want = viaBitmap();
        ASSERT_TRUE(viaBitmap() == want) << "a pass repeats its picture";
        // Something else where the pass draws.
        m_clientDC.FillSolidRect(&c.graph, 0x20E010);
        set.m_paneBuffer.DeleteObject();
        ASSERT_TRUE(set.DrawNow(nullptr, &m_view, c.graph, format, -1));
        EXPECT_EQ(!set.m_paneBuffer.IsCreated(), c.allInPlace);
        const QImage got = Image();
        int differ = 0;
        QPoint first;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                if (got.pixel(x, y) != want.pixel(x, y) && differ++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y();
        m_set->WaitDrawThread();
        m_set->m_pClientDC = nullptr;
        m_set->Exit();
        m_set.reset();
    }
}

// Both panes side by side showing channel 1's waveform: the one frame draws in each pane at that
// pane's place, each pane as the frame drawn alone there (beside a spectrum).
TEST_F(DrawTest, TheSameWaveformInBothPanesIsDrawnAtEachPanesPlace)
{
    constexpr int W = 900, H = 400;
    CFrameSet& set = Set();
    UseSurface(W, H);
    set.m_nFrameMode = 1;
    set.m_nChMode = 0;
    set.m_nRunMode = 1;  // monitoring: the waveform pane shows the block
    set.m_nBlockLen = 1024;
    set.m_nBlockFirst = 0;
    set.m_nBlockLast = 1023;
    for (int i = 0; i < 1024; ++i)
        set.m_pBlock[0][i] = set.m_pBlock[1][i] = float(60.0 * std::sin(0.11 * i) + 20.0 * std::sin(0.9 * i));
    ASSERT_GT(set.CalcSpectrum(0), 0);
    const RECT graph{0, 0, W, H};
    // The waveform alone in pane 1, alone in pane 2, then in both.
    const int kinds[3][2] = {{FRAME_WAVE, FRAME_FFT2D}, {FRAME_FFT2D, FRAME_WAVE}, {FRAME_WAVE, FRAME_WAVE}};
    QImage pictures[3];
    QRect panes[2];
    for (int k = 0; k < 3; ++k) {
        set.m_nFrameKind[0] = kinds[k][0];
        set.m_nFrameKind[1] = kinds[k][1];
        set.UpdateAnalysisFlags();
        set.SetupFrames(0);
        for (int pass = 0; pass < 2; ++pass)
            ASSERT_TRUE(set.DrawNow(nullptr, &m_view, graph, Format(2, 16, 44100), -1));
        pictures[k] = Image();
        if (k < 2) {
            const RECT& rc = set.m_waveFrame[0].m_rcFrame;
            panes[k] = QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        }
    }
    ASSERT_GT(panes[1].left(), panes[0].right());
    for (int pane = 0; pane < 2; ++pane) {
        SCOPED_TRACE(pane);
        const QImage alone = pictures[pane].copy(panes[pane]);
        EXPECT_TRUE(pictures[2].copy(panes[pane]) == alone);
        // The pane is drawn: more colours than its background, box, grid and labels.
        std::set<QRgb> colours;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x)
                colours.insert(alone.pixel(x, y));
        EXPECT_GT(colours.size(), 4u);
    }
    m_set->WaitDrawThread();
    m_set->m_pClientDC = nullptr;
    m_set->Exit();
    m_set.reset();
}

// The window shows a pass only once it is drawn whole: an event loop that runs between two panes
// (the user-interface thread while the drawing thread draws) paints nothing of the first pane,
// and after the pass both panes are shown.
TEST_F(DrawTest, AWindowShowsAPassOnlyWhenItIsDrawnWhole)
{
    class Window : public QWidget {
    public:
        std::shared_ptr<platform::ScreenSurface> surface;
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent* event) override
        {
            ++paints;
            QPainter p(this);
            surface->Paint(p, event->rect());
        }
    } window;
    window.resize(400, 300);
    window.surface = std::make_shared<platform::ScreenSurface>(&window);
    window.surface->Resize(window.size(), 1.0);
    window.show();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    settle();
    CFrameSet& set = Set();
    InstallStubs();
    m_clientDC.CreateWindowDC(window.surface);
    set.m_pClientDC = &m_clientDC;
    set.m_nChMode = 0;
    set.m_nFrameMode = 2;
    set.m_nFrameKind[0] = FRAME_WAVE;
    set.m_nFrameKind[1] = FRAME_FFT2D;
    int paintsInPass = -1;
    m_stubs[0][FRAME_WAVE].onDraw = [&] {
        m_clientDC.FillSolidRect(0, 40, 400, 100, 0x00FF00);
        const int before = window.paints;
        settle();
        paintsInPass = window.paints - before;
    };
    m_stubs[0][FRAME_FFT2D].onDraw = [&] { m_clientDC.FillSolidRect(0, 160, 400, 100, 0xFF0000); };
    settle();
    const int before = window.paints;
    ASSERT_TRUE(set.DrawNow(nullptr, &m_view, RECT{0, 0, 400, 300}, Format(2, 16, 44100), -1));
    EXPECT_EQ(paintsInPass, 0) << "a part of the pass was shown";
    settle();
    EXPECT_GT(window.paints, before) << "the pass is shown when it ends";
}

// Each channel's spectrum goes to dB with its own reference: the same signal on both channels,
// referred to 1e-5 and to 1e-4, lies 20 dB lower on channel 2, in the panes' copy as well.
TEST_F(DrawTest, EachChannelsSpectrumGoesToDecibelsWithItsOwnReference)
{
    CFrameSet& set = Set();
    UseSurface(640, 360);
    set.m_nChMode = 2;
    set.m_nFrameMode = 0;
    set.m_nFrameKind[0] = FRAME_FFT2D;
    set.YDsp = 1;
    set.DBConst[0] = 1e-5;
    set.DBConst[1] = 1e-4;
    set.UpdateAnalysisFlags();
    ASSERT_EQ(set.m_bNeedSpectrum, 1);
    set.m_nBlockLen = 1024;
    for (int i = 0; i < 1024; ++i)
        set.m_pBlock[0][i] = set.m_pBlock[1][i] = float(30.0 * std::sin(0.3 * i) + 5.0 * std::sin(0.05 * i));
    set.m_llAnalysisPos = 0;
    const int points = set.CalcSpectrum(0);
    ASSERT_GT(points, 0);
    ASSERT_EQ(set.CalcSpectrum(1), points);
    const std::vector<float> linear(set.m_pSpectrum[0], set.m_pSpectrum[0] + points);
    ASSERT_TRUE(std::equal(linear.begin(), linear.end(), set.m_pSpectrum[1]));

    ASSERT_TRUE(set.DrawNow(nullptr, &m_view, RECT{0, 0, 640, 360}, Format(2, 16, 44100), -1));
    EXPECT_EQ(set.m_bSpecInDB, 1);
    int compared = 0;
    for (int i = 0; i < points; ++i) {
        if (!(linear[size_t(i)] > 0.0f))
            continue;
        ++compared;
        ASSERT_NEAR(set.m_pSpectrum[0][i], 20.0 * std::log10(linear[size_t(i)] / 1e-5), 1e-3) << "bin " << i;
        ASSERT_NEAR(set.m_pSpectrum[1][i], set.m_pSpectrum[0][i] - 20.0, 1e-3) << "bin " << i;
        ASSERT_EQ(set.m_pSpec3D[1][i], set.m_pSpectrum[1][i]) << "bin " << i;
    }
    EXPECT_GT(compared, points / 2);
}

// --- what a pass paints -------------------------------------------------------------------------

namespace {

// The two-pane layouts with a waveform over or beside a spectrum, one or both channels, the
// spectrum's holds and peak marks off or on.
struct PaneCase {
    int frameMode, chMode, marks;
};
constexpr PaneCase kPaneCases[] = {
    {2, 2, 1}, {2, 0, 0}, {1, 2, 0}, {1, 0, 1}, {2, 2, 0}, {1, 2, 1},
};

}  // namespace

class PaneFillTest : public DrawTest {
protected:
    // The frame set (made at the first case) with a block of two tones, its spectra in both
    // channels and their peak lists.
    CFrameSet& Analysed(const PaneCase& c)
    {
        CFrameSet& set = m_set ? *m_set : Set();
        set.m_nFrameMode = c.frameMode;
        set.m_nChMode = c.chMode;
        set.m_nFrameKind[0] = FRAME_WAVE;
        set.m_nFrameKind[1] = FRAME_FFT2D;
        set.bHoldFlag = c.marks;
        set.bHoldFlag2 = c.marks;
        set.PeakPick = c.marks;
        set.m_nAverageCount = c.marks;
        set.UpdateAnalysisFlags();
        set.m_nBlockLen = 1024;
        for (int i = 0; i < 1024; ++i)
            set.m_pBlock[0][i] = set.m_pBlock[1][i] =
                float(3000.0 * std::sin(0.3 * i) + 500.0 * std::sin(0.05 * i));
        set.m_llAnalysisPos = 0;
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_GT(set.CalcSpectrum(ch), 0);
            set.CalcPeakList(ch);
        }
        return set;
    }
};

// Each pixel of the panes is filled once a pass: the backgrounds go around the plot boxes, which
// fill themselves. Counted over the fills and filled rectangles of a pass on a recording DC.
TEST_F(PaneFillTest, FillsAndPlotBoxesCoverEachPixelOnce)
{
    constexpr int W = 1600, H = 1000;
    for (const PaneCase& c : kPaneCases) {
        SCOPED_TRACE(::testing::Message() << "frame mode " << c.frameMode << " ch mode " << c.chMode
                                          << " marks " << c.marks);
        CFrameSet& set = Analysed(c);
        CRecordingDC picture(platform::DCKind::Picture, 96);
        ASSERT_TRUE(set.DrawNow(&picture, &m_view, RECT{0, 0, W, H}, Format(2, 16, 44100), -1));
        std::vector<unsigned char> cover(size_t(W) * H, 0);
        int twice = 0;
        for (const DCRecord& r : picture.Records()) {
            const bool fills = r.op == DCRecord::Op::FillRect ||
                               (r.op == DCRecord::Op::Rectangle && !r.brushNull);
            if (!fills)
                continue;
            for (int y = std::max<int>(r.rect.top, 0); y < std::min<int>(r.rect.bottom, H); ++y)
                for (int x = std::max<int>(r.rect.left, 0); x < std::min<int>(r.rect.right, W); ++x)
                    twice += ++cover[size_t(y) * W + size_t(x)] == 2;
        }
        EXPECT_EQ(twice, 0) << "pixels filled more than once";
        EXPECT_EQ(std::count(cover.begin(), cover.end(), 0), 0) << "pixels left unfilled";
    }
}

// The live pass paints every pixel, whether the panes draw on the window's surface in place or
// through the shared pane bitmap: the picture is the same whatever the surface and the pane
// bitmap held before.
TEST_F(PaneFillTest, ThePictureDoesNotDependOnWhatWasThereBefore)
{
    constexpr int W = 900, H = 560;
    for (const PaneCase& c : kPaneCases) {
        SCOPED_TRACE(::testing::Message() << "frame mode " << c.frameMode << " ch mode " << c.chMode
                                          << " marks " << c.marks);
        CFrameSet& set = Analysed(c);
        if (!m_surface)
            UseSurface(W, H);
        QImage pictures[2];
        const COLORREF before[2] = {RGB(255, 0, 255), RGB(0, 200, 0)};
        for (int i = 0; i < 2; ++i) {
            const RECT all{0, 0, W, H};
            m_clientDC.FillSolidRect(&all, before[i]);
            CBitmap& panes = set.PaneBuffer();
            if (panes.IsCreated()) {
                CBitmap* old = set.m_dcMem.SelectObject(&panes);
                set.m_dcMem.FillSolidRect(&all, before[i]);
                set.m_dcMem.SelectObject(old);
            }
            ASSERT_TRUE(set.DrawNow(nullptr, &m_view, all, Format(2, 16, 44100), -1));
            pictures[i] = Image();
        }
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

// --- the waveform window ------------------------------------------------------------------------

namespace {

// Interleaved 16-bit stereo: channel 1 counts up, channel 2 is constant.
std::vector<BYTE> StereoRamp(int frames)
{
    std::vector<BYTE> d(size_t(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        const int16_t a = int16_t(i % 30000), b = 1000;
        d[size_t(i) * 4 + 0] = BYTE(a & 0xFF);
        d[size_t(i) * 4 + 1] = BYTE((a >> 8) & 0xFF);
        d[size_t(i) * 4 + 2] = BYTE(b & 0xFF);
        d[size_t(i) * 4 + 3] = BYTE((b >> 8) & 0xFF);
    }
    return d;
}

}  // namespace

TEST_F(DrawTest, WaveWindowLoadsTheShownStretch)
{
    CFrameSet& set = Set();
    set.m_wfx = Format(2, 16, 48000);
    set.m_dWaveRange[0] = 10.0;
    set.m_nZoomDepth = 0;
    set.m_nFrameMode = 2;
    set.m_nFrameKind[0] = 0;
    set.m_nFrameKind[1] = 1;
    m_owner.data = StereoRamp(48000 * 12);
    m_owner.loaded = true;

    set.m_llAnalysisPos = 4000;
    set.LoadWaveWindow(1);
    EXPECT_EQ(set.m_nWindowLen, 480000);
    EXPECT_EQ(set.m_llDispStart, 4000);
    EXPECT_EQ(set.m_llDispEnd, 4000 + 1920000);
    const int perLoad = m_owner.reads;  // the stretch may come in pieces
    EXPECT_GT(perLoad, 0);
    // Full scale is 100; the mean is kept.
    EXPECT_NEAR(set.m_pWaveWindow[0][1], 1001.0f * 100.0f / 32768.0f, 1e-4);
    EXPECT_NEAR(set.m_pWaveWindow[1][5], 1000.0f * 100.0f / 32768.0f, 1e-4);

    // Inside the window nothing is read; at its start it is read again, force or not.
    set.m_llAnalysisPos = 4004;
    set.LoadWaveWindow(0);
    EXPECT_EQ(m_owner.reads, perLoad);
    set.m_llAnalysisPos = 4000;
    set.LoadWaveWindow(0);
    EXPECT_EQ(m_owner.reads, 2 * perLoad);
    set.m_bRedraw = 1;
    set.m_llAnalysisPos = 4000 + 1920000;
    set.LoadWaveWindow(0);
    EXPECT_GT(m_owner.reads, 2 * perLoad);  // read up to the file's end
    EXPECT_EQ(set.m_bRedraw, 0);

    // With the live filter on, two loads at one place give the same window: it starts reset.
    m_owner.filterOn = true;
    set.m_llAnalysisPos = 0;
    set.LoadWaveWindow(1);
    const std::vector<float> first(set.m_pWaveWindow[0], set.m_pWaveWindow[0] + 1000);
    set.LoadWaveWindow(1);
    EXPECT_EQ(std::vector<float>(set.m_pWaveWindow[0], set.m_pWaveWindow[0] + 1000), first);
    EXPECT_GT(first[999], 1.0f);  // the filter did run
    m_owner.filterOn = false;

    // No waveform pane: the range is kept, nothing is read.
    set.m_nFrameKind[0] = 1;
    set.m_nFrameKind[1] = 2;
    const int reads = m_owner.reads;
    set.m_llAnalysisPos = 800;
    set.LoadWaveWindow(1);
    EXPECT_EQ(m_owner.reads, reads);
    EXPECT_EQ(set.m_llDispStart, 800);
    EXPECT_EQ(set.m_llDispEnd, 800 + 1920000);

    // 60 s at 192 kHz: the window stays within its store.
    set.m_nFrameKind[0] = 0;
    set.m_wfx = Format(2, 24, 192000);
    set.m_dWaveRange[0] = 60.0;
    set.m_llAnalysisPos = 0;
    set.LoadWaveWindow(1);
    EXPECT_EQ(set.m_nWindowLen, FRAME_STORE_FLOATS);
    EXPECT_EQ(set.m_llDispEnd, int64(FRAME_STORE_FLOATS) * 6);
}

// The stretch is read in pieces: every format's window is the conversion of the whole stretch at
// once, with silence from where the file ends (inside a piece or on a piece's edge).
TEST_F(DrawTest, AWaveWindowReadInPiecesIsTheWholeStretchConverted)
{
    CFrameSet& set = Set();
    set.m_nZoomDepth = 0;
    set.m_nFrameMode = 2;
    set.m_nFrameKind[0] = 0;
    set.m_nFrameKind[1] = 1;
    struct Case {
        int channels, bits;
        int64 pos;
        int fileBytes;  // the file's data ends here
    } cases[] = {
        {2, 16, 4000, 1000000}, {1, 8, 1, 600001},  {2, 24, 6, 700000},
        {1, 24, 3, 65532 * 4 + 3}, {2, 16, 0, 65536 * 3}, {2, 24, 0, 65532 * 3},
    };
    unsigned seed = 99;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " x " << c.bits << " bits from " << c.pos);
        set.m_wfx = Format(c.channels, c.bits, 8000);
        set.m_dWaveRange[0] = 40.0;  // more than the file holds
        m_owner.data.resize(size_t(c.fileBytes));
        for (BYTE& b : m_owner.data) {
            seed = seed * 1103515245u + 12345u;
            b = BYTE(seed >> 16);
        }
        m_owner.loaded = true;
        set.m_llAnalysisPos = c.pos;
        set.LoadWaveWindow(1);

        const int len = int(int64(set.m_wfx.nAvgBytesPerSec * 40.0) / set.m_wfx.nBlockAlign *
                            set.m_wfx.nBlockAlign);
        std::vector<BYTE> whole(size_t(len), 0);
        for (int i = 0; i < len && c.pos + i < c.fileBytes; ++i)
            whole[size_t(i)] = m_owner.data[size_t(c.pos + i)];
        std::vector<float> ch1(static_cast<size_t>(len)), ch2(static_cast<size_t>(len));
        const int frames = PcmToFloat(set.m_wfx, whole.data(), len, ch1.data(), ch2.data(), TRUE);
        ASSERT_EQ(set.m_nWindowLen, frames);
        int differ = 0;
        for (int i = 0; i < frames; ++i) {
            differ += set.m_pWaveWindow[0][i] != ch1[size_t(i)];
            if (c.channels == 2)
                differ += set.m_pWaveWindow[1][i] != ch2[size_t(i)];
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(DrawTest, WaveletLevelsOfTheBlock)
{
    CFrameSet& set = Set();
    set.m_nBlockLen = 1024;
    for (int i = 0; i < 1024; ++i)
        set.m_pBlock[1][i] = float(std::sin(i * 0.3));
    set.Wavelet = 3;
    set.CalcWavelet(1);
    std::vector<float> expected(1024);
    set.m_wavelet.Transform(set.m_pBlock[1], 1024, 1, 3, expected.data());
    EXPECT_EQ(std::vector<float>(set.m_pSpectrum[1], set.m_pSpectrum[1] + 1024), expected);
}

// --- the drawing thread --------------------------------------------------------------------------

TEST_F(DrawTest, ASecondPassStartsOnlyAfterABlockedPassEnds)
{
    CFrameSet& set = Set();
    InstallStubs();
    CRecordingDC client(platform::DCKind::Window, 96);
    set.m_pClientDC = &client;
    set.m_nChMode = 0;
    set.m_nFrameMode = 0;
    set.m_nFrameKind[0] = 0;

    std::mutex m;
    std::condition_variable cv;
    bool release = false, entered = false;
    m_stubs[0][0].onDraw = [&] {
        std::unique_lock<std::mutex> l(m);
        if (entered)
            return;  // only the first pass blocks
        entered = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    };
    const RECT rect{0, 0, 400, 300};
    for (int second = 0; second < 2; ++second) {
        m_drawn.clear();
        entered = release = false;
        ASSERT_TRUE(set.DrawInThread(nullptr, &m_view, rect, Format(2, 16, 44100)));
        {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [&] { return entered; });
        }
        EXPECT_TRUE(set.DrawThreadBusy());
        std::atomic<bool> done{false};
        std::thread caller([&] {
            if (second)
                set.DrawNow(nullptr, &m_view, rect, Format(2, 16, 44100), -1);
            else
                set.DrawInThread(nullptr, &m_view, rect, Format(2, 16, 44100));
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done.load()) << "the second pass waits for the first";
        {
            std::lock_guard<std::mutex> l(m);
            EXPECT_TRUE(m_drawn.empty());
            release = true;
        }
        cv.notify_all();
        caller.join();
        set.WaitDrawThread();
        EXPECT_FALSE(set.DrawThreadBusy());
        EXPECT_EQ(m_drawn.size(), 2u);
    }
    EXPECT_GE(m_owner.passesEnded.load(), 3);
}
