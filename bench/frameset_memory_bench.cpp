// Resident memory of an idle frame set: after Init, and after the analysis of a block of an open
// 10-second stereo file at 44.1 kHz (waveform window, spectra, transfer function, holds). The
// stores take about 650 MB of address space; untouched pages must cost nothing.
#include "bench/BenchMain.h"
#include "analysis/FrameSet.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

double StatusMb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0.0;
}

void BM_IdleFrameSetResidentMemory(benchmark::State& state)
{
    QTemporaryDir dir;
    platform::ScopedSeam profile(platform::SetProfileFile, dir.filePath("bench.ini").toStdString());
    WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    for (auto _ : state) {
        const double before = StatusMb("VmRSS");
        auto set = std::make_unique<CFrameSet>();
        set->SetOwner(&wfx, nullptr, nullptr);
        if (!set->Init()) {
            state.SkipWithError("Init failed");
            break;
        }
        set->SetupFrames(0);
        const double afterInit = StatusMb("VmRSS");
        // A file is open: its 10-second waveform window and one block of 4096 frames analysed.
        set->m_nWindowLen = 441000;
        set->m_nBlockLen = 4096;
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < set->m_nWindowLen; ++i)
                set->m_pWaveWindow[ch][i] = float(std::sin(0.01 * i * (ch + 1)));
            for (int i = 0; i < set->m_nBlockLen; ++i)
                set->m_pBlock[ch][i] = set->m_pWaveWindow[ch][i];
            set->CalcSpectrum(ch);
        }
        set->UpdateTransFunc();
        set->UpdatePeakHold();
        set->UpdateAverageHold();
        const double afterFile = StatusMb("VmRSS");
        state.counters["rss_before_MB"] = before;
        state.counters["rss_after_init_MB"] = afterInit;
        state.counters["rss_file_open_MB"] = afterFile;
        state.counters["vm_size_MB"] = StatusMb("VmSize");
        set->Exit();
    }
}
BENCHMARK(BM_IdleFrameSetResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
