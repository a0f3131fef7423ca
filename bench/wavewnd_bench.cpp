// The audio window's work per device buffer on the simulated sound card at 192 kHz, 24-bit
// stereo, 2048-frame buffers, as a ratio to the buffer period (2048 / 192000 s = 10.67 ms):
// - capture: the input buffer's handler (conversion, levels, the longest band-stop that designs,
//   the filtered-monitor file and its playback, the ring appends, the recording write);
// - playback: the output buffer's handler (the read, the playback filter, the requeue).
// Only the handlers are timed; the simulated device's own work between them is not.
#include "app/QuorvelObj.h"
#include "audio/core/WaveFile.h"
#include "bench/BenchMain.h"
#include "platform/AudioSim.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using platform::AudioSim;
constexpr int kFrames = 2048;
constexpr double kPeriodSec = double(kFrames) / 192000.0;

std::vector<BYTE> Noise(std::size_t n)
{
    std::vector<BYTE> b(n);
    std::uint32_t x = 12345;
    for (BYTE& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = BYTE(x);
    }
    return b;
}

// The band-stop with the most coefficients that still designs at 192 kHz.
void LongestBandStop(int& f1, int& f2)
{
    int best = 0;
    for (int lo : {50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000})
        for (int width : {20, 30, 50, 100, 200, 500, 1000, 5000}) {
            CIIRFilterObj filter;
            if (filter.Setup(float(lo), float(lo + width), 192000.0f) && filter.GetCoefCount() > best) {
                best = filter.GetCoefCount();
                f1 = lo;
                f2 = lo + width;
            }
        }
}

// A started controller without a view, its settings in a temporary profile.
struct Rig {
    QTemporaryDir dir;
    platform::ScriptedMessageBoxes boxes;
    CQuorvelObj obj;

    Rig()
    {
        platform::SetProfileFile(dir.filePath("Marvolet.ini").toStdString());
        platform::SetMessageBoxes(&boxes);
        platform::SetAudioBackend(platform::AudioBackendKind::Simulated);
        AudioSim::ResetAll();
        WriteProfileInt("SoundCard", "DevIdNo1", 0);
        WriteProfileInt("SoundCard", "DevIdNo2", 0);
        WriteProfileInt("Parameter", "Sampling", 192000);
        WriteProfileInt("Parameter", "Bit", 24);
        obj.OnCreate(nullptr);
        obj.m_wave.m_strTempFilter = dir.filePath("tempfilter.dat").toStdString();
        CWaveWnd& w = obj.m_wave;
        int f1 = 1000, f2 = 2000;
        LongestBandStop(f1, f2);
        w.m_dlgFilter.m_bEnable = 1;
        w.m_dlgFilter.m_bPlay = 1;
        w.m_dlgFilter.m_nFreq1 = f1;
        w.m_dlgFilter.m_nFreq2 = f2;
    }
    ~Rig()
    {
        AudioSim::RunUntilQuiet();
        obj.OnDestroy();
        AudioSim::ResetAll();
        platform::SetMessageBoxes(nullptr);
        platform::SetProfileFile("");
    }
    // Moves the devices on by one buffer (untimed) and handles what came back (timed).
    double Step()
    {
        AudioSim::AdvanceFrames(kFrames);
        const auto t0 = std::chrono::steady_clock::now();
        AudioSim::RunUntilQuiet();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // A warm-up of 20 buffers, then one buffer per iteration; reports the time per buffer and
    // its ratio to the buffer period.
    void Run(benchmark::State& state)
    {
        for (int i = 0; i < 20; ++i)
            Step();
        double seconds = 0;
        for (auto _ : state) {
            const double s = Step();
            state.SetIterationTime(s);
            seconds += s;
        }
        const double perBuffer = seconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["ms_per_buffer"] = perBuffer * 1000.0;
        state.counters["period_ms"] = kPeriodSec * 1000.0;
        state.counters["ratio_to_period"] = perBuffer / kPeriodSec;
    }
};

void BM_CaptureBuffer(benchmark::State& state)
{
    Rig rig;
    CWaveWnd& w = rig.obj.m_wave;
    AudioSim::SetSource(0, platform::AudioSimSource::MakeScript(Noise(192000 * 6), true));
    WAVEFORMATEX wfx{};
    if (!w.OpenWaveIn(rig.dir.filePath("temp.wav").toStdString(), 192000, 24, 1, &wfx)) {
        state.SkipWithError("the recording device did not open");
        return;
    }
    rig.obj.m_wfx = wfx;
    if (!w.StartRecord()) {
        state.SkipWithError("the recording did not start");
        return;
    }
    rig.Run(state);  // the filter designs and the filtered monitor starts in the warm-up
    if (!w.m_bRecording || !w.m_bFilterPlaying)
        state.SkipWithError("the capture or the filtered monitor stopped");
    w.StopRecord();
}
BENCHMARK(BM_CaptureBuffer)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PlaybackBuffer(benchmark::State& state)
{
    Rig rig;
    CWaveWnd& w = rig.obj.m_wave;
    const WAVEFORMATEX wfx = MakePcmFormat(192000, 24, 2);
    const std::vector<BYTE> data = Noise(std::size_t(192000) * 6 * 10);
    const std::string path = rig.dir.filePath("play.wav").toStdString();
    {
        CRawFile f;
        f.Open(path, CRawFile::modeCreate);
        WriteWaveFileHeader(f, wfx, int64(data.size()), 0);
        f.WriteAt(kWaveHeaderBytes, data.data(), data.size());
    }
    WAVEFORMATEX got{};
    if (!w.OpenWaveOut(path, &got)) {
        state.SkipWithError("the playback device did not open");
        return;
    }
    rig.obj.m_wfx = got;
    w.m_llLoopStart = 0;
    w.m_llLoopEnd = int64(data.size());
    if (!w.StartPlay(1)) {
        state.SkipWithError("the playback did not start");
        return;
    }
    rig.Run(state);
    if (!w.m_bRepeatPlay)
        state.SkipWithError("the playback stopped");
    w.StopPlay(TRUE);
}
BENCHMARK(BM_PlaybackBuffer)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
