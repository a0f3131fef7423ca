// The audio delivery path: completion records per second from a callback thread through the
// lock-free queue and the event-loop wake-up to a listener on the user-interface thread, and
// the real-time callback's cost per buffer at 192000 Hz stereo 24-bit with 2048-frame buffers.
#include "platform/AudioCore.h"
#include "platform/AudioSim.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace platform;

namespace {

WAVEFORMATEX Pcm(DWORD rate, WORD bits, WORD channels)
{
    return MakePcmFormat(DWORD(rate), WORD(bits), WORD(channels));
}

// Requeues every buffer at once and tells the producer that a buffer is free again.
class Requeue : public AudioListener {
public:
    std::atomic<int> free{0};
    long delivered = 0;
    void OnAudioBuffer(AudioDevice& d, const AudioNotice& n) override
    {
        ++delivered;
        d.AddBuffer(n.buffer);
        free.fetch_add(1, std::memory_order_release);
    }
    void OnAudioDeviceFailed(AudioDevice&, std::uint64_t, AudioStatus) override {}
};

// A callback thread completes buffers as fast as the user-interface thread hands them back.
void BM_DeliveryRecordsPerSecond(benchmark::State& state)
{
    const int buffers = int(state.range(0));
    const unsigned long frames = 64;  // small buffers: the cost is in the delivery, not the copy
    static int argc = 1;
    static char name[] = "bench_audio";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);  // lives to the end of the program
    SetAudioBackend(AudioBackendKind::Simulated);
    AudioSim::ResetAll();
    Requeue listener;
    std::unique_ptr<AudioDevice> dev;
    AudioOpenInput(0, Pcm(192000, 24, 2), &listener, dev);
    dev->AllocateBuffers(buffers, DWORD(frames * 6));
    for (int i = 0; i < buffers; ++i)
        dev->AddBuffer(i);
    listener.free.store(buffers);
    AudioStreamCore& core = static_cast<AudioDeviceBase*>(dev.get())->Core();
    std::vector<BYTE> in(frames * 6, 0x55);

    const long perIteration = 20000;
    for (auto _ : state) {
        const long target = listener.delivered + perIteration;
        std::atomic<bool> stop{false};
        std::thread producer([&] {
            long made = 0;
            while (made < perIteration && !stop.load(std::memory_order_relaxed)) {
                if (listener.free.load(std::memory_order_acquire) > 0) {
                    listener.free.fetch_sub(1, std::memory_order_acq_rel);
                    core.ProcessInput(in.data(), frames);  // completes exactly one buffer
                    ++made;
                } else {
                    std::this_thread::yield();
                }
            }
        });
        while (listener.delivered < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        stop.store(true);
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * perIteration);
    state.counters["overrun_frames"] = double(dev->OverrunFrames());
    dev->Reset();
    AudioSim::RunUntilQuiet();
    dev.reset();
}
BENCHMARK(BM_DeliveryRecordsPerSecond)->Arg(8)->Arg(42)->Arg(512)->UseRealTime()->Unit(benchmark::kMillisecond);

// One callback of 2048 frames of 192000 Hz stereo 24-bit (12288 bytes) filling, or playing,
// exactly one buffer, with the completion record and the wake-up it causes.
void BM_CallbackCostPerBuffer(benchmark::State& state)
{
    const bool output = state.range(0) != 0;
    const unsigned long frames = 2048;
    const int bpf = 6;
    const int buffers = 42;  // the input count at 192000 Hz stereo 24-bit
    std::vector<std::vector<BYTE>> storage(buffers, std::vector<BYTE>(frames * bpf, 0));
    std::vector<BYTE*> pointers;
    for (auto& b : storage)
        pointers.push_back(b.data());
    AudioWake wake;
    AudioStreamCore core;
    core.Configure(bpf, 0, &wake);
    core.SetBuffers(pointers.data());
    std::vector<BYTE> host(frames * bpf, 0x33);
    int next = 0;
    for (auto _ : state) {
        core.toDevice.Push({next, std::uint32_t(frames * bpf)});
        next = (next + 1) % buffers;
        const auto t0 = std::chrono::steady_clock::now();
        if (output)
            core.ProcessOutput(host.data(), frames);
        else
            core.ProcessInput(host.data(), frames);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        AudioCompletion c;
        while (core.done.Pop(c)) {
        }
        wake.Acknowledge();  // so that every buffer's callback pays for a real wake-up write
    }
    benchmark::DoNotOptimize(host.data());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t(frames * bpf));
}
BENCHMARK(BM_CallbackCostPerBuffer)->Arg(0)->Arg(1)->ArgName("output")->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
