// A full waterfall picture in an 800 x 600 pane (dB, logarithmic axis, 200 slices of 8192 points
// from 4096-frame blocks with "Zero" 1, Hanning window) re-analysed from a 10 s 44.1 kHz 16-bit
// stereo WAV file, in both directions; a pass drawn from the slice store; and the reference:
// reading and converting the same blocks, the window, FFTW r2c over the same 8192 points and
// the magnitudes. The reference leaves out the dB conversion (the picture's takes each pixel
// column's highest magnitude) and the drawing; like the picture, it reads every block of a pass
// through one open file. Like the picture with the live filter off, it converts only the channel
// shown (the first).
//
// BM_PictureOverReference/direction/slices runs the two in pairs (one reference pass, then one
// full picture, seven pairs after one left out as warm-up) for 100 to 1000 slices and reports
// the medians: picture_ms, reference_ms, ratio (of each pair, the median) and us_per_slice of
// the picture, which stays flat when the picture is linear in the slice count; cpu_ratio and
// cpu_us_per_slice are the same by the thread's processor time; reference_blocks and
// picture_blocks, the blocks each read in the last pair, are the same.
#include "BenchMain.h"
#include "PairedTiming.h"
#include "SweepWave.h"
#include "analysis/FFT3DFrame.h"
#include "analysis/FrameSet.h"
#include "app/WaterfallFileSource.h"
#include "app/core/BlockSizes.h"
#include "audio/WaveWnd.h"
#include "audio/core/RawFile.h"
#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fftw3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrames = 4096;
constexpr int kSlices = 200;

// The file, the audio window reading it, a frame set and one waterfall frame.
struct Fixture {
    std::string path;
    CWaveWnd wave;
    CFrameSet set;
    CFFT3DFrame frame;
    std::vector<float> spectrum = std::vector<float>(FRAME_STORE_FLOATS);
    std::unique_ptr<CWaterfallFileSource> source;
    CDC dc;
    CBitmap bitmap;

    Fixture()
    {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp ? tmp : "/tmp") + "/marvolet-waterfall-" + std::to_string(getpid()) +
               ".wav";
        const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
        source = OpenSweepWave(wave, path, kFrames);

        set.Zero = 1;
        set.m_dWaveRange[0] = 10.0;
        set.m_nFrameKind[0] = FRAME_FFT3D;
        set.m_nFrameMode = 0;
        frame.Init(&set);
        frame.SetWaveFormat(&wfx);
        frame.SetWaveWnd(&wave);
        frame.SetColors(0x404000, 0xC0C0C0, 0, 0xFF00, 0xFF, 0xFF00FF, 0xFFFF);
        frame.SetFrameRect(0, 0, 800, 600);
        frame.SetSliceCount(kSlices);
        frame.SetXAxisType(1);
        frame.m_bDB = 1;
        frame.m_dDBRef[0] = 1.0;
        frame.SetYRange(40.0f, -100.0f, 0);
        frame.SetData(8192, spectrum.data());
        frame.SetRange(20.0f, 20000.0f);
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 800, 600);
        dc.SelectObject(&bitmap);
    }
    ~Fixture()
    {
        SetWaterfallSource(nullptr);
        SetAudioWindowReader(nullptr);
        frame.Exit();
        wave.Exit();
        std::remove(path.c_str());
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_FullPicture(benchmark::State& state)
{
    Fixture& f = Shared();
    f.frame.SetDirection(int(state.range(0)));
    const int64 before = f.frame.AnalysedBlocks();
    for (auto _ : state) {
        f.frame.DropStore();
        f.wave.m_llPosition = 0;
        f.frame.Draw(&f.dc, nullptr);
    }
    state.counters["blocks/pass"] =
        double(f.frame.AnalysedBlocks() - before) / double(state.iterations());
}
BENCHMARK(BM_FullPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StorePicture(benchmark::State& state)
{
    Fixture& f = Shared();
    f.frame.SetDirection(int(state.range(0)));
    f.wave.m_llPosition = 0;
    f.frame.Draw(&f.dc, nullptr);
    const int64 before = f.frame.AnalysedBlocks();
    for (auto _ : state)
        f.frame.Draw(&f.dc, nullptr);
    state.counters["blocks/pass"] =
        double(f.frame.AnalysedBlocks() - before) / double(state.iterations());
}
BENCHMARK(BM_StorePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference's work for a picture of slices slices: the blocks the picture reads and
// analyses (every step of its span, at the same positions, n + 1 of them), each read and
// converted as the waterfall source does (mean removed), windowed, transformed by FFTW r2c over
// twice the block (the zero fill) and turned into magnitudes.
class Reference {
public:
    Reference()
        : m_in(fftwf_alloc_real(kPoints)), m_out(fftwf_alloc_complex(kPoints / 2 + 1)),
          m_plan(fftwf_plan_dft_r2c_1d(kPoints, m_in, m_out, FFTW_ESTIMATE)),
          m_window(kFrames), m_ch0(kFrames), m_mag(kPoints / 2)
    {
        // The Hanning weights the program's engine uses, counted from the centre.
        const int h = kFrames / 2;
        for (int k = 1; k < h; ++k) {
            const float w = float(0.5 + 0.5 * std::cos(2.0 * M_PI * k / kFrames));
            m_window[size_t(h - k)] = m_window[size_t(h + k - 1)] = w;
        }
    }
    ~Reference()
    {
        fftwf_destroy_plan(m_plan);
        fftwf_free(m_out);
        fftwf_free(m_in);
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // Returns the number of blocks read (those that run past the data's end are read and left).
    int Run(CWaveWnd& wave, const std::string& path, int slices)
    {
        const int step = CBlockSizes::TimeToBytes(wave.m_wfx, 10.0, slices);
        const int block = kFrames * int(wave.m_wfx.nBlockAlign);
        const int64 length = wave.m_llDataLength;
        // The picture's blocks: its span moved back so that the last block ends in the data
        // (the picture starts at position 0), a block that would run past the end read as the
        // data's last block.
        int64 start = wave.m_llPosition;
        if (start + block + int64(step) * slices > length)
            start = std::max<int64>(0, length - (int64(step) * slices + block));
        CRawFile file;
        file.Open(path, CRawFile::modeRead);
        int reads = 0;
        for (int i = 0; i <= slices; ++i) {
            int64 at = start + int64(i) * step;
            if (at < length && at + block > length && length >= block)
                at = length - block;
            const int read = ReadWaveBlock(file, wave.m_llDataOffset, length, at, block,
                                           wave.m_pBlockBuf, CWaveWnd::kBlockBufBytes);
            const int bytes = int(std::min<int64>(read, std::max<int64>(0, length - at)));
            ++reads;
            if (bytes < block)
                continue;
            PcmChannelToFloat(wave.m_wfx, wave.m_pBlockBuf, bytes, 0, m_ch0.data(), FALSE);
            const int s = (kPoints - kFrames) / 2;
            std::fill(m_in, m_in + s, 0.0f);
            for (int k = 0; k < kFrames; ++k)
                m_in[s + k] = m_ch0[size_t(k)] * m_window[size_t(k)];
            std::fill(m_in + s + kFrames, m_in + kPoints, 0.0f);
            fftwf_execute(m_plan);
            for (int k = 0; k < kPoints / 2; ++k)
                m_mag[size_t(k)] = std::sqrt(m_out[k][0] * m_out[k][0] + m_out[k][1] * m_out[k][1]);
            benchmark::DoNotOptimize(m_mag.data());
        }
        return reads;
    }

private:
    static constexpr int kPoints = 2 * kFrames;
    float* m_in;
    fftwf_complex* m_out;
    fftwf_plan m_plan;
    std::vector<float> m_window, m_ch0, m_mag;
};

void BM_ReferenceAnalysis(benchmark::State& state)
{
    Fixture& f = Shared();
    Reference reference;
    for (auto _ : state)
        reference.Run(f.wave, f.path, kSlices);
}
BENCHMARK(BM_ReferenceAnalysis)->Unit(benchmark::kMillisecond);

void BM_PictureOverReference(benchmark::State& state)
{
    Fixture& f = Shared();
    Reference reference;
    const int direction = int(state.range(0)), slices = int(state.range(1));
    f.frame.SetDirection(direction);
    f.frame.SetSliceCount(slices);
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    struct Times {
        double ref = 0, pic = 0, refCpu = 0, picCpu = 0;
        int refBlocks = 0;
        int64 picBlocks = 0;
    };
    auto pair = [&](Times* t) {
        const double c0 = ThreadCpuSeconds();
        const auto t0 = Clock::now();
        const int refBlocks = reference.Run(f.wave, f.path, slices);
        const auto t1 = Clock::now();
        const double c1 = ThreadCpuSeconds();
        const int64 before = f.frame.AnalysedBlocks();
        f.frame.DropStore();
        f.wave.m_llPosition = 0;
        f.frame.Draw(&f.dc, nullptr);
        const auto t2 = Clock::now();
        const double c2 = ThreadCpuSeconds();
        *t = Times{seconds(t0, t1), seconds(t1, t2), c1 - c0, c2 - c1, refBlocks,
                   f.frame.AnalysedBlocks() - before};
    };
    Times t;
    pair(&t);  // warm-up: tables, plans, the store's storage
    std::vector<double> refs, pics, ratios, refCpus, picCpus, cpuRatios;
    for (auto _ : state) {
        pair(&t);
        state.SetIterationTime(t.pic);
        refs.push_back(t.ref);
        pics.push_back(t.pic);
        ratios.push_back(t.pic / t.ref);
        refCpus.push_back(t.refCpu);
        picCpus.push_back(t.picCpu);
        cpuRatios.push_back(t.picCpu / t.refCpu);
    }
    f.frame.SetSliceCount(kSlices);
    state.counters["picture_ms"] = Median(pics) * 1e3;
    state.counters["reference_ms"] = Median(refs) * 1e3;
    state.counters["ratio"] = Median(ratios);
    state.counters["cpu_ratio"] = Median(cpuRatios);
    state.counters["us_per_slice"] = Median(pics) * 1e6 / slices;
    state.counters["cpu_us_per_slice"] = Median(picCpus) * 1e6 / slices;
    // The blocks each side read in the last pair: the same.
    state.counters["reference_blocks"] = t.refBlocks;
    state.counters["picture_blocks"] = double(t.picBlocks);
}
BENCHMARK(BM_PictureOverReference)
    ->ArgsProduct({{0, 1}, {100, 200, 400, 700, 1000}})
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
