// A full waterfall picture in an 800 x 600 pane (dB, logarithmic axis, 200 slices of 8192 points
// from 4096-frame blocks with "Zero" 1) re-analysed from a 10 s 44.1 kHz 16-bit stereo WAV file,
// in both directions; a pass drawn from the slice store; and the reference: reading and converting
// the same 201 blocks and FFTW r2c with magnitudes.
#include "BenchMain.h"
#include "SweepWave.h"
#include "analysis/FFT3DFrame.h"
#include "analysis/FrameSet.h"
#include "app/WaterfallFileSource.h"
#include "app/core/BlockSizes.h"
#include "audio/WaveWnd.h"
#include "audio/core/RawFile.h"
#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"

#include <cmath>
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

// The reference: the same 201 blocks read and converted, FFTW r2c over 8192 points, magnitudes.
void BM_ReferenceAnalysis(benchmark::State& state)
{
    Fixture& f = Shared();
    const int n = 2 * kFrames;
    float* in = fftwf_alloc_real(n);
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    std::vector<float> ch0(kFrames), ch1(kFrames), mag(n / 2);
    const int step = CBlockSizes::TimeToBytes(f.wave.m_wfx, 10.0, kSlices);
    for (auto _ : state) {
        for (int i = 0; i <= kSlices; ++i) {
            const int bytes = f.wave.ReadBlock(f.path, int64(i) * step);
            PcmToFloat(f.wave.m_wfx, f.wave.m_pBlockBuf, bytes, ch0.data(), ch1.data(), FALSE);
            std::copy(ch0.begin(), ch0.end(), in);
            std::fill(in + kFrames, in + n, 0.0f);
            fftwf_execute(plan);
            for (int k = 0; k < n / 2; ++k)
                mag[size_t(k)] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]);
            benchmark::DoNotOptimize(mag.data());
        }
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}
BENCHMARK(BM_ReferenceAnalysis)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
