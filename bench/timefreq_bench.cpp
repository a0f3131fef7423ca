// The time-frequency chart: a full picture with an 800 x 513 plot (200 columns of 8192 points
// from 4096-frame blocks with "Zero" 1, linear axis, dB) re-analysed from a 10 s 44.1 kHz 16-bit
// stereo WAV file, the slice store dropped on each pass; and the live cost per block: one chart
// column with its scroll and one 3-D live slice in each direction, at 800 x 600 and 1920 x 1080.
// With MARVOLET_TIMEFREQ_WAV set the WAV file is written there and kept (scripts/bench-timefreq.sh
// times sox on it).
#include "BenchMain.h"
#include "SweepWave.h"
#include "analysis/FFTMapFrame.h"
#include "analysis/FrameSet.h"
#include "app/WaterfallFileSource.h"
#include "app/core/BlockSizes.h"
#include "audio/WaveWnd.h"
#include "audio/core/RawFile.h"
#include "audio/core/WaveFile.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrames = 4096;
constexpr int kColumns = 200;
constexpr int kCharWidth = 8, kCharHeight = 16;

template <class Frame>
void Setup(Frame& frame, CFrameSet& set, CWaveWnd& wave, float* spectrum, int width, int height)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    frame.Init(&set);
    frame.SetWaveFormat(&wfx);
    frame.SetWaveWnd(&wave);
    frame.SetColors(0x404000, 0xC0C0C0, 0, 0xFF00, 0xFF, 0xFF00FF, 0xFFFF);
    frame.m_nCharWidth = kCharWidth;
    frame.m_nCharHeight = kCharHeight;
    frame.SetFrameRect(0, 0, width, height);
    frame.m_rcPlot = frame.m_rcFrame;
    frame.SetSliceCount(kColumns);
    frame.m_bDB = 1;
    frame.m_dDBRef[0] = 1.0;
    frame.SetYRange(40.0f, -100.0f, 0);
    frame.m_dLevelUpper = 40.0;
    frame.m_dLevelLower = -100.0;
    frame.SetData(8192, spectrum);
    frame.SetRange(0.0f, 22050.0f);
}

// A memory DC with a bitmap of the frame's size.
struct Surface {
    Surface(int width, int height)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, width, height);
        dc.SelectObject(&bitmap);
    }
    CDC dc;
    CBitmap bitmap;
};

// The file, the audio window reading it, a frame set and one chart frame whose plot is 800 x 513.
struct Fixture {
    std::string path;
    bool keep = false;
    CWaveWnd wave;
    CFrameSet set;
    CFFTMapFrame chart;
    std::vector<float> spectrum = std::vector<float>(FRAME_STORE_FLOATS);
    std::unique_ptr<CWaterfallFileSource> source;
    std::unique_ptr<Surface> surface;

    Fixture()
    {
        if (const char* given = std::getenv("MARVOLET_TIMEFREQ_WAV")) {
            path = given;
            keep = true;
        } else {
            const char* tmp = std::getenv("TMPDIR");
            path = std::string(tmp ? tmp : "/tmp") + "/marvolet-timefreq-" +
                   std::to_string(getpid()) + ".wav";
        }
        source = OpenSweepWave(wave, path, kFrames);
        set.Zero = 1;
        set.m_dWaveRange[0] = 10.0;
        set.m_nFrameKind[0] = FRAME_MAP;
        set.m_nFrameMode = 0;
        // The plot: frame less 15 + 10 characters across, 3 lines and 3 pixels down.
        const int width = 800 + 25 * kCharWidth, height = 513 + 3 * kCharHeight + 3;
        Setup(chart, set, wave, spectrum.data(), width, height);
        surface = std::make_unique<Surface>(width, height);
    }
    ~Fixture()
    {
        SetWaterfallSource(nullptr);
        SetAudioWindowReader(nullptr);
        chart.Exit();
        wave.Exit();
        if (!keep)
            std::remove(path.c_str());
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_ChartFullPicture(benchmark::State& state)
{
    Fixture& f = Shared();
    const int64 before = f.chart.AnalysedBlocks();
    for (auto _ : state) {
        f.chart.DropStore();
        f.wave.m_llPosition = 0;
        f.chart.Draw(&f.surface->dc, nullptr);
    }
    state.counters["blocks/pass"] =
        double(f.chart.AnalysedBlocks() - before) / double(state.iterations());
    state.counters["plot_w"] = f.chart.m_nFloorRight - f.chart.m_nFloorLeft;
    state.counters["plot_h"] = f.chart.m_nFloorFront - f.chart.m_nFloorBack;
}
BENCHMARK(BM_ChartFullPicture)->Unit(benchmark::kMillisecond);

// A spectrum of levels in dB the live pictures draw.
void FillLevels(std::vector<float>& s)
{
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(-90.0 + 80.0 * std::exp(-std::pow((double(i) - 700.0) / 40.0, 2.0)) +
                     5.0 * std::sin(double(i) * 0.05));
}

// A frame of one kind drawing live at width x height.
template <class Frame>
struct LiveRig {
    LiveRig(int width, int height) : surface(width, height)
    {
        set.m_nRunMode = 1;
        FillLevels(spectrum);
        Setup(frame, set, wave, spectrum.data(), width, height);
        frame.SetInactive(1);
        frame.m_bFullRedraw = 1;
    }
    ~LiveRig() { frame.Exit(); }
    void Pass() { frame.Draw(&surface.dc, nullptr); }
    CFrameSet set;
    CWaveWnd wave;
    Frame frame;
    std::vector<float> spectrum = std::vector<float>(FRAME_STORE_FLOATS);
    Surface surface;
};

// One live column once the chart is full: each pass scrolls it and paints a column.
void BM_LiveChartColumn(benchmark::State& state)
{
    LiveRig<CFFTMapFrame> rig(int(state.range(0)), int(state.range(1)));
    for (int i = 0; i <= kColumns; ++i)
        rig.Pass();
    for (auto _ : state)
        rig.Pass();
}
BENCHMARK(BM_LiveChartColumn)->Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// One live 3-D slice in direction 0 (drawn into the box) or 1 (the box scrolled first).
void BM_Live3DSlice(benchmark::State& state)
{
    LiveRig<CFFT3DFrame> rig(int(state.range(1)), int(state.range(2)));
    rig.frame.SetXAxisType(1);
    rig.frame.SetDirection(int(state.range(0)));
    rig.Pass();
    for (auto _ : state) {
        rig.Pass();
        // Direction 0 starts a new picture after n slices: keep to slices.
        if (rig.frame.m_bFullRedraw)
            rig.Pass();
    }
}
BENCHMARK(BM_Live3DSlice)
    ->Args({0, 800, 600})
    ->Args({0, 1920, 1080})
    ->Args({1, 800, 600})
    ->Args({1, 1920, 1080})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
