// The long file jobs on a 60 s 44.1 kHz 16-bit stereo file (10,584,000 data bytes): the range
// save of all of it with a band-pass on, the wavelet filter with "Spline24" and with
// "Battle Lemarie", and a plain copy of the same bytes in the same chunks with the same commit
// (read, write, sync, rename). The counter ratio_to_copy of each job is its time over the
// copy's, measured in the same run.
//
// BM_SaveRangeOverCopy pairs the band-pass range save with the plain copy: each iteration runs
// the copy, then the save (seven pairs after one left out as warm-up); the counters are the
// medians of copy_ms, save_ms and of the ratio of each pair, and save_cpu_ms, the processor
// time of the save. The copy leaves out the format check, the disk-space check and, within
// each chunk, the conversion to floats, the filter and the conversion back.
#include "app/QuorvelObj.h"
#include "audio/core/WaveFile.h"
#include "bench/BenchMain.h"
#include "bench/PairedTiming.h"
#include "platform/AudioSim.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/core/FileIO.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kDataBytes = std::size_t(44100) * 4 * 60;

struct Rig {
    QTemporaryDir dir;
    platform::ScriptedMessageBoxes boxes;
    CQuorvelObj obj;
    std::string source;
    std::string target;

    Rig()
    {
        platform::SetProfileFile(dir.filePath("Marvolet.ini").toStdString());
        platform::SetMessageBoxes(&boxes);
        platform::SetAudioBackend(platform::AudioBackendKind::Simulated);
        obj.OnCreate(nullptr);
        SetProgressRunner(nullptr);  // the jobs run straight through, without the dialog
        source = dir.filePath("source.wav").toStdString();
        target = dir.filePath("target.wav").toStdString();
        std::vector<BYTE> data(kDataBytes);
        std::uint32_t x = 99;
        for (BYTE& v : data) {
            x = x * 1664525u + 1013904223u;
            v = BYTE(x >> 24);
        }
        CRawFile f;
        f.Open(source, CRawFile::modeCreate);
        WriteWaveFileHeader(f, MakePcmFormat(44100, 16, 2), int64(data.size()), 0);
        f.WriteAt(kWaveHeaderBytes, data.data(), data.size());
        f.Close();
        obj.OpenWave(source);
    }
    ~Rig()
    {
        obj.OnDestroy();
        platform::SetMessageBoxes(nullptr);
        platform::SetProfileFile("");
    }
};

// The same bytes copied in the range save's chunks through the same commit.
BOOL PlainCopy(const std::string& source, const std::string& target)
{
    platform::File in;
    platform::CommitFile out;
    if (!in.Open(source, platform::File::modeRead) || !out.Create(target))
        return FALSE;
    std::vector<BYTE> buf(CWaveWnd::kRangeChunkBytes);
    for (;;) {
        const std::size_t n = in.Read(buf.data(), buf.size());
        if (n > 0 && !out.Out().Write(buf.data(), n))
            return FALSE;
        if (n < buf.size())
            break;
    }
    return out.Commit();
}

double g_copySeconds = 0;

template <typename Job>
void Measure(benchmark::State& state, Job job, bool isCopy)
{
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!job()) {
            state.SkipWithError("the job failed");
            return;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    if (isCopy)
        g_copySeconds = mean;
    state.counters["ms"] = mean * 1000.0;
    if (g_copySeconds > 0)
        state.counters["ratio_to_copy"] = mean / g_copySeconds;
}

void BM_PlainCopy(benchmark::State& state)
{
    Rig rig;
    Measure(state, [&] { return PlainCopy(rig.source, rig.target); }, true);
}
BENCHMARK(BM_PlainCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveRangeBandPass(benchmark::State& state)
{
    Rig rig;
    CWaveWnd& w = rig.obj.m_wave;
    w.m_dlgFilter.m_bEnable = 1;
    w.m_dlgFilter.m_nFreq1 = 1000;
    w.m_dlgFilter.m_nFreq2 = 2000;
    Measure(state, [&] {
        return RunWithProgress([&](IProgressSink& s) { return w.SaveRange(rig.target, 0, int64(kDataBytes), s); });
    }, false);
}
BENCHMARK(BM_SaveRangeBandPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveRangeOverCopy(benchmark::State& state)
{
    Rig rig;
    CWaveWnd& w = rig.obj.m_wave;
    w.m_dlgFilter.m_bEnable = 1;
    w.m_dlgFilter.m_nFreq1 = 1000;
    w.m_dlgFilter.m_nFreq2 = 2000;
    using Clock = std::chrono::steady_clock;
    auto pair = [&](double* copy, double* save, double* saveCpu) {
        const auto t0 = Clock::now();
        const BOOL copied = PlainCopy(rig.source, rig.target);
        const auto t1 = Clock::now();
        const double c0 = ThreadCpuSeconds();
        const BOOL saved = RunWithProgress(
            [&](IProgressSink& s) { return w.SaveRange(rig.target, 0, int64(kDataBytes), s); });
        const double c1 = ThreadCpuSeconds();
        const auto t2 = Clock::now();
        *copy = std::chrono::duration<double>(t1 - t0).count();
        *save = std::chrono::duration<double>(t2 - t1).count();
        *saveCpu = c1 - c0;
        return copied && saved;
    };
    double copy = 0, save = 0, cpu = 0;
    if (!pair(&copy, &save, &cpu)) {  // warm-up
        state.SkipWithError("a job failed");
        return;
    }
    std::vector<double> copies, saves, cpus, ratios;
    for (auto _ : state) {
        if (!pair(&copy, &save, &cpu)) {
            state.SkipWithError("a job failed");
            return;
        }
        state.SetIterationTime(save);
        copies.push_back(copy);
        saves.push_back(save);
        cpus.push_back(cpu);
        ratios.push_back(save / copy);
    }
    state.counters["copy_ms"] = Median(copies) * 1e3;
    state.counters["save_ms"] = Median(saves) * 1e3;
    state.counters["save_cpu_ms"] = Median(cpus) * 1e3;
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_SaveRangeOverCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void Wavelet(benchmark::State& state, int index)
{
    Rig rig;
    CWaveWnd& w = rig.obj.m_wave;
    w.m_nWavelet = index;
    for (int i = 0; i < CWaveWnd::kWaveletBands; ++i)
        w.m_dWaveletGain[i] = i % 2 ? 0.5 : 1.0;
    Measure(state, [&] {
        return RunWithProgress([&](IProgressSink& s) { return w.WaveletFilterFile(rig.source, rig.target, s); });
    }, false);
}
void BM_WaveletSpline24(benchmark::State& state) { Wavelet(state, 14); }
void BM_WaveletBattleLemarie(benchmark::State& state) { Wavelet(state, 0); }
BENCHMARK(BM_WaveletSpline24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WaveletBattleLemarie)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
