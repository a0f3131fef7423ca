// One live turn of the idle pump at 192 kHz, 16-bit stereo: the newest block from filled rings,
// both spectra, and the default layout (waveform over spectrum, both channels) drawn on a
// 1920 x 1080 surface until the pass ends. "turn/period" is the turn's time over the block's
// capture time (the goal is at most 0.1); by processor time of both threads the goal is 0.05 at
// BufferFlag 3 and 0.5 at BufferFlag 0. Then a repaint with nothing changed against a plain
// drawImage of the same picture; its analyses and passes stay 0.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ScreenSurface.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Live {
    QTemporaryDir dir;
    platform::ScriptedMessageBoxes boxes;
    std::unique_ptr<CQuorvelView> view;

    explicit Live(int bufferFlag)
    {
        platform::SetProfileFile(dir.filePath("Marvolet.ini").toStdString());
        platform::SetMessageBoxes(&boxes);
        view = std::make_unique<CQuorvelView>();
        view->resize(1920, 1080);
        view->show();
        QApplication::processEvents();
        CQuorvelObj& obj = view->m_obj;
        obj.m_wave.m_nBuf[CWaveWnd::kBufFlag] = bufferFlag;
        obj.TakeFileFormat(MakePcmFormat(192000, 16, 2));
        obj.m_frames.UpdateAnalysisFlags();
        CWaveWnd& w = obj.m_wave;
        const int frames = w.m_nBuf[6];
        for (int ch = 0; ch < 2; ++ch) {
            w.m_rings[ch].Open();
            std::vector<float> v(size_t(frames) * 3);
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = float(30.0 * std::sin(double(i) * (0.01 + 0.003 * ch)) + 5.0 * std::sin(double(i) * 0.7));
            w.m_rings[ch].Write(v.data(), int(v.size() * sizeof(float)));
            w.m_nRingWritePos[ch] = int(v.size() * sizeof(float));
        }
        w.m_bMonitoring = 1;
    }
    ~Live()
    {
        view->m_obj.m_wave.m_bMonitoring = 0;
        view->m_obj.m_frames.WaitDrawThread();
        view.reset();
        platform::SetProfileFile("");
        platform::SetMessageBoxes(nullptr);
    }
};

void BM_LiveTurn(benchmark::State& s)
{
    Live live(int(s.range(0)));
    CQuorvelObj& obj = live.view->m_obj;
    CWaveWnd& w = obj.m_wave;
    const int frames = w.m_nBuf[6];
    const int full = w.m_nRingWritePos[0];
    int turn = 0;
    for (auto _ : s) {
        // A new buffer has arrived: the write position moves on by a frame.
        ++turn;
        for (int ch = 0; ch < 2; ++ch)
            w.m_nRingWritePos[ch] = full - 4 * (turn & 1);
        obj.m_llLastPassMs = -1;  // every turn draws: the pass is what is measured
        obj.OnIdle();
        obj.m_frames.WaitDrawThread();
    }
    const double period = double(frames) / 192000.0;
    s.counters["block_frames"] = frames;
    s.counters["period_ms"] = period * 1000.0;
    s.counters["turn/period"] =
        benchmark::Counter(period, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LiveTurn)->Arg(0)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same turns by processor time of the whole process (the pump's thread and the drawing
// thread together): here "turn/period" is that time over the block period.
BENCHMARK(BM_LiveTurn)
    ->Name("BM_LiveTurnProcessorTime")
    ->Arg(0)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_RepaintNothingChanged(benchmark::State& s)
{
    Live live(3);
    live.view->m_obj.m_wave.m_bMonitoring = 0;
    live.view->Invalidate();
    QApplication::processEvents();
    CQuorvelObj& obj = live.view->m_obj;
    const int analyses = obj.m_nAnalyses, passes = obj.m_frames.m_nPasses;
    for (auto _ : s)
        live.view->repaint();
    s.counters["analyses"] = obj.m_nAnalyses - analyses;
    s.counters["passes"] = obj.m_frames.m_nPasses - passes;
}
BENCHMARK(BM_RepaintNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_PlainDrawImage(benchmark::State& s)
{
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(0xFF408080u);
    QImage target(1920, 1080, QImage::Format_RGB32);
    for (auto _ : s) {
        QPainter p(&target);
        p.fillRect(QRect(0, 0, 1920, 1080), Qt::white);  // as the paint does first
        p.drawImage(QRectF(0, 0, 1920, 1080), picture);
    }
}
BENCHMARK(BM_PlainDrawImage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
