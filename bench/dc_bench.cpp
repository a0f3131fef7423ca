// Cost of the raster DC's primitives on a view-sized bitmap (1600 x 800).
#include "bench/BenchMain.h"
#include "bench/PairedTiming.h"
#include "platform/DC.h"
#include "platform/DCRaster.h"

#include <QGuiApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct View {
    CDC dc;
    CBitmap bmp;
    View()
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, 1600, 800);
        dc.SelectObject(&bmp);
    }
};

// The view with the axes' face at a height (pixels) selected, aligned as given.
struct TextView : View {
    CFont font;
    TextView(int height, UINT align)
    {
        LOGFONTW lf;
        lf.lfHeight = -height;
        SetFaceName(lf, "ＭＳ Ｐゴシック");
        font.CreateFontIndirect(&lf);
        dc.SelectObject(&font);
        dc.SetTextAlign(align);
    }
};

void BM_PolylineWaveform(benchmark::State& s)
{
    View v;
    std::vector<POINT> pts(size_t(s.range(0)));
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = POINT{int(i * 1600 / pts.size()), int(400 + 350 * std::sin(i * 0.05))};
    for (auto _ : s)
        v.dc.Polyline(pts.data(), int(pts.size()));
    s.SetItemsProcessed(s.iterations() * s.range(0));
}
BENCHMARK(BM_PolylineWaveform)->Arg(4000)->Arg(32000);

// A pass's plot fill and then a dense trace as one span per column (about 110 rows each), and
// the fill alone: the difference is the spans' cost with the rows out of the cache as in a pass.
void BM_ColumnSpansAfterFill(benchmark::State& s)
{
    View v;
    const int columns = 1460;
    std::vector<int> tops(columns), bottoms(columns);
    for (int i = 0; i < columns; ++i) {
        const int a = int(400 + 300 * std::sin(i * 0.9)), b = int(400 + 300 * std::sin(i * 0.9 + 0.4));
        tops[size_t(i)] = std::min(a, b);
        bottoms[size_t(i)] = std::max(a, b);
    }
    CPen pen(PS_SOLID, 0, 0x00FF00);
    v.dc.SelectObject(&pen);
    const RECT all{0, 0, 1600, 800};
    for (auto _ : s) {
        v.dc.FillSolidRect(&all, 0x000010);
        if (s.range(0))
            v.dc.ColumnSpans(70, tops.data(), bottoms.data(), columns);
    }
}
BENCHMARK(BM_ColumnSpansAfterFill)->Arg(0)->Arg(1);

// A noisy curve over a pane's box (the phase of a transfer function between two unrelated
// channels, about 1.3 values a column) as its column spans: each column from the row it is
// entered at through its value to halfway over to the next one's, so that most are tall and
// four neighbours often lie apart. After the box's fill, as in a pass; the fill alone with 0.
void BM_ColumnSpansNoisyAfterFill(benchmark::State& s)
{
    View v;
    const int columns = 1540, top = 20, rows = 385;
    std::vector<int> tops(columns), bottoms(columns);
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return top + int((seed >> 8) % std::uint32_t(rows));
    };
    int y = next(), inTop = y, inBottom = y;
    for (int i = 0; i < columns; ++i) {
        const int n = next(), half = y + (n - y) / 2;
        tops[size_t(i)] = std::min({inTop, y, half});
        bottoms[size_t(i)] = std::max({inBottom, y, half});
        inTop = std::min(half, n);
        inBottom = std::max(half, n);
        y = n;
    }
    CPen pen(PS_SOLID, 0, 0x00FF00);
    v.dc.SelectObject(&pen);
    const RECT box{40, top, 40 + columns, top + rows};
    for (auto _ : s) {
        v.dc.FillSolidRect(&box, 0x000000);
        if (s.range(0))
            v.dc.ColumnSpans(40, tops.data(), bottoms.data(), columns);
    }
}
BENCHMARK(BM_ColumnSpansNoisyAfterFill)->Arg(0)->Arg(1);

// The damage the same noisy curve's spans leave in the bands of a recorder over its box.
void BM_DamageOfNoisyColumnSpans(benchmark::State& s)
{
    const int columns = 1540, top = 20, rows = 385;
    std::vector<int> tops(columns), bottoms(columns);
    std::uint32_t seed = 12345;
    for (int i = 0; i < columns; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int a = top + int((seed >> 8) % std::uint32_t(rows));
        seed = seed * 1664525u + 1013904223u;
        const int b = top + int((seed >> 8) % std::uint32_t(rows));
        tops[size_t(i)] = std::min(a, b);
        bottoms[size_t(i)] = std::max(a, b);
    }
    platform::DamageBands damage;
    for (auto _ : s) {
        damage.Reset(QRect(40, top, columns, rows));
        damage.AddColumns(40, tops.data(), bottoms.data(), columns);
        benchmark::DoNotOptimize(damage);
    }
}
BENCHMARK(BM_DamageOfNoisyColumnSpans);

void BM_XorCrossHair(benchmark::State& s)
{
    View v;
    v.dc.SetROP2(R2_NOT);
    for (auto _ : s) {
        v.dc.MoveTo(800, 0);
        v.dc.LineTo(800, 800);
        v.dc.MoveTo(0, 400);
        v.dc.LineTo(1600, 400);
    }
}
BENCHMARK(BM_XorCrossHair);

void BM_XorSelectionBand(benchmark::State& s)
{
    View v;
    v.dc.SetROP2(R2_XORPEN);
    CBrush brush(0xFFFFFF);
    CPen pen(PS_SOLID, 0, 0xFFFFFF);
    v.dc.SelectObject(&brush);
    v.dc.SelectObject(&pen);
    const POINT band[5] = {{100, 50}, {900, 50}, {900, 750}, {100, 750}, {100, 50}};
    for (auto _ : s)
        v.dc.Polygon(band, 5);
}
BENCHMARK(BM_XorSelectionBand);

void BM_TextOutLabel(benchmark::State& s)
{
    TextView v(13, TA_RIGHT | TA_BASELINE);
    for (auto _ : s)
        v.dc.TextOut(200, 300, "-12.5 dB 周波数");
}
BENCHMARK(BM_TextOutLabel);

// A live time axis: each label is placed by its box and written, and every pass brings labels
// never written before (the block's time moves on), in the face and size of the axes.
void BM_TextOutNewAxisLabel(benchmark::State& s)
{
    TextView v(12, TA_CENTER | TA_TOP);
    long long n = 0;
    char text[32];
    for (auto _ : s) {
        std::snprintf(text, sizeof text, "%lld.%02lld", 1000 + n / 100, n % 100);
        ++n;
        const RECT box = v.dc.GetTextBox(300, 400, text);
        benchmark::DoNotOptimize(box);
        v.dc.TextOut(300, 400, text);
    }
}
BENCHMARK(BM_TextOutNewAxisLabel);

// A pass's live time axis under a waveform: the labels of a tenth of a second's ticks over the
// shown second, each boxed and written as the axis writes them, the shown time a thirtieth of a
// second later each pass, in the program's default face and size for the axes.
void BM_TextOutLiveTimeAxis(benchmark::State& s)
{
    TextView v(13, TA_CENTER | TA_TOP);
    long long pass = 0;
    char text[32];
    for (auto _ : s) {
        const double t0 = 100.0 + double(pass++) / 30.0;
        const RECT blank = v.dc.GetTextBox(0, 0, " ");
        benchmark::DoNotOptimize(blank);
        for (int k = 0; k < 10; ++k) {
            std::snprintf(text, sizeof text, "%.2f", t0 + k * 0.1);
            const int x = 100 + k * 140;
            const RECT box = v.dc.GetTextBox(x, 700, text);
            benchmark::DoNotOptimize(box);
            v.dc.TextOut(x, 700, text);
        }
    }
    s.SetItemsProcessed(s.iterations() * 10);
}
BENCHMARK(BM_TextOutLiveTimeAxis);

// The header's two level texts of a pass, each in a font made from the header's record and
// selected for it, opaque, the levels changing every pass.
void BM_TextOutHeaderLevels(benchmark::State& s)
{
    View v;
    v.dc.SetBkMode(OPAQUE);
    v.dc.SetTextAlign(TA_LEFT | TA_TOP);
    LOGFONTW lf;
    lf.lfHeight = -40;
    SetFaceName(lf, "ＭＳ Ｐゴシック");
    long long pass = 0;
    char text[32];
    for (auto _ : s) {
        for (int ch = 0; ch < 2; ++ch) {
            CFont font;
            font.CreateFontIndirect(&lf);
            CFont* old = v.dc.SelectObject(&font);
            std::snprintf(text, sizeof text, "Ch%d   %.1f dB", ch + 1,
                          40.0 + double((pass * 7 + ch * 13) % 400) / 10.0);
            v.dc.TextOut(60 + ch * 800, 4, text);
            v.dc.SelectObject(old);
        }
        ++pass;
    }
}
BENCHMARK(BM_TextOutHeaderLevels);

void BM_ScrollLivePane(benchmark::State& s)
{
    View v;
    const RECT area{100, 50, 1500, 750};
    for (auto _ : s)
        v.dc.ScrollDC(-1, 0, &area, &area);
}
BENCHMARK(BM_ScrollLivePane);

void BM_BitBltView(benchmark::State& s)
{
    View src, dst;
    for (auto _ : s)
        dst.dc.BitBlt(0, 0, 1600, 800, &src.dc, 0, 0, SRCCOPY);
}
BENCHMARK(BM_BitBltView);

// A pass's background fill over the last pass's picture: 1000 rows of 1450 pixels in a
// 1600 x 1000 image that holds the fill's colour but for a pixel in every seventh row (the
// sparse bars of the wavelet strips), while another thread copies the whole image after every
// fill (the copy to the screen). FillPixelsAhead, given the row after next as raster::Fill
// gives it, against a plain fill of vector stores over the same rows, in turn, each pair after
// a copy; the counters are the medians of the pairs (the
// first pair left out as warm-up): fill_us, plain_us and ratio.
void PlainFill(std::uint32_t* p, std::size_t n, std::uint32_t v, const std::uint32_t*)
{
#if defined(__SSE2__)
    const __m128i q = _mm_set1_epi32(int(v));
    for (; n >= 4; n -= 4, p += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), q);
#endif
    for (; n > 0; --n)
        *p++ = v;
}

void BM_FillOverTheLastPassWhileTheImageIsCopied(benchmark::State& state)
{
    constexpr int kW = 1600, kH = 1000, kLeft = 64, kWidth = 1450;
    constexpr std::uint32_t kColour = 0xFF000000u, kBar = 0xFF00FF00u;
    std::vector<std::uint32_t> image(size_t(kW) * kH, kColour), screen(image.size());
    std::mutex m;
    std::condition_variable cv;
    bool copyAsked = false, stop = false;
    std::thread copier([&] {
        std::unique_lock<std::mutex> l(m);
        for (;;) {
            cv.wait(l, [&] { return copyAsked || stop; });
            if (stop)
                return;
            std::memcpy(screen.data(), image.data(), image.size() * sizeof(std::uint32_t));
            copyAsked = false;
            cv.notify_all();
        }
    });
    auto copy = [&] {
        std::unique_lock<std::mutex> l(m);
        copyAsked = true;
        cv.notify_all();
        cv.wait(l, [&] { return !copyAsked; });
    };
    int pass = 0;
    auto fill = [&](void (*f)(std::uint32_t*, std::size_t, std::uint32_t, const std::uint32_t*)) {
        ++pass;
        const auto t0 = std::chrono::steady_clock::now();
        for (int y = 0; y < kH; ++y) {
            std::uint32_t* row = image.data() + size_t(y) * kW;
            f(row + kLeft, kWidth, kColour, image.data() + size_t(std::min(y + 2, kH - 1)) * kW + kLeft);
            if (y % 7 == 0)  // this pass's bar, which the next fill clears
                row[kLeft + (pass * 37 + y) % kWidth] = kBar;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        copy();
        return s;
    };
    std::vector<double> fills, plains, ratios;
    for (auto _ : state) {
        const double a = fill(platform::raster::FillPixelsAhead);
        const double b = fill(PlainFill);
        state.SetIterationTime(a + b);
        fills.push_back(a);
        plains.push_back(b);
        ratios.push_back(a / b);
    }
    {
        std::lock_guard<std::mutex> l(m);
        stop = true;
        cv.notify_all();
    }
    copier.join();
    if (fills.size() > 1) {
        fills.erase(fills.begin());
        plains.erase(plains.begin());
        ratios.erase(ratios.begin());
    }
    state.counters["fill_us"] = Median(fills) * 1e6;
    state.counters["plain_us"] = Median(plains) * 1e6;
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_FillOverTheLastPassWhileTheImageIsCopied)->UseManualTime()->Iterations(41)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
