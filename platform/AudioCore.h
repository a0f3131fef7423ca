// Inside the audio device layer: the lock-free stream core that a backend's real-time callback
// runs, the completion records it hands to the user-interface thread, and the device base that
// both backends build on. The audio code uses platform/AudioDevice.h only.
#pragma once

#include "platform/AudioDevice.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One entry of a sound library loaded with dlopen on first use (PortAudio, the sound server's
// client library, ALSA): true when the library has it.
template <class F>
bool ResolveEntry(void* handle, const char* name, F& entry)
{
    entry = reinterpret_cast<F>(dlsym(handle, name));
    return entry != nullptr;
}

// Single-producer single-consumer ring of N - 1 items (N a power of two). Push and Pop neither
// lock nor allocate; either side may be handed to another thread after a synchronising event
// (a joined or stopped callback thread).
template <class T, std::size_t N>
class AudioSpscQueue {
    static_assert((N & (N - 1)) == 0, "N must be a power of two");

public:
    bool Push(const T& item)
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) & (N - 1);
        if (next == m_head.load(std::memory_order_acquire))
            return false;
        m_items[tail] = item;
        m_tail.store(next, std::memory_order_release);
        return true;
    }
    bool Pop(T& item)
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return false;
        item = m_items[head];
        m_head.store((head + 1) & (N - 1), std::memory_order_release);
        return true;
    }
    bool Empty() const
    {
        return m_head.load(std::memory_order_acquire) == m_tail.load(std::memory_order_acquire);
    }

private:
    std::array<T, N> m_items{};
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
};

constexpr int kAudioMaxBuffers = 512;

// What a device reports back to the user-interface thread.
struct AudioCompletion {
    enum Kind : std::uint8_t { Done = 0, Failed = 1 };
    std::uint64_t session = 0;
    std::int32_t buffer = -1;
    std::uint32_t bytes = 0;
    Kind kind = Done;
    std::uint8_t reset = 0;
    std::int32_t status = AUDIO_OK;
};

// A buffer handed to the device: its number and the bytes to record into or play from it.
struct AudioQueuedBuffer {
    std::int32_t buffer = -1;
    std::uint32_t bytes = 0;
};

// Wakes the user-interface thread's event loop from any thread without a lock or a Qt call
// (a non-blocking eventfd; repeated wake-ups before the loop reacts collapse into one).
class AudioWake {
public:
    AudioWake();
    ~AudioWake();
    AudioWake(const AudioWake&) = delete;
    AudioWake& operator=(const AudioWake&) = delete;
    void Signal();          // any thread; real-time safe
    void Acknowledge();     // user-interface thread, before it looks at the queues
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
    std::atomic<bool> m_pending{false};
    // Both sides pass through one read-modify-write of this counter between their queue access
    // and their look at m_pending: the total order of those two operations is the fence pair the
    // wake-up needs, in a form ThreadSanitizer follows.
    std::atomic<unsigned> m_order{0};
};

// The part of a device that the real-time callback runs. ProcessInput and ProcessOutput take
// no lock, allocate nothing and make no call besides AudioWake::Signal. They are the only
// producer of the completion queue and the only consumer of the buffer queue while the host
// stream runs; once the stream has stopped the user-interface thread may take both roles.
class AudioStreamCore {
public:
    void Configure(int bytesPerFrame, BYTE silence, AudioWake* wake);
    // Set by the user-interface thread whenever the buffers are reallocated (nothing queued).
    void SetBuffers(BYTE* const* data) { m_data = data; }

    void ProcessInput(const BYTE* in, unsigned long frames);
    void ProcessOutput(BYTE* out, unsigned long frames);
    // Host stream death, from the callback thread (or the simulation).
    void ReportFailure(AudioStatus status);

    AudioSpscQueue<AudioQueuedBuffer, 1024> toDevice;   // user-interface thread -> callback
    AudioSpscQueue<AudioCompletion, 1024> done;        // callback -> user-interface thread

    std::atomic<std::uint64_t> session{0};
    std::atomic<bool> paused{false};
    std::atomic<std::int64_t> overrunFrames{0};
    std::atomic<std::int64_t> underrunFrames{0};

    // The buffer in progress (callback side; the user-interface thread reads it only while the
    // stream is stopped).
    std::int32_t curBuffer = -1;
    std::uint32_t curPos = 0;
    std::uint32_t curLen = 0;

    int BytesPerFrame() const { return m_bytesPerFrame; }
    BYTE Silence() const { return m_silence; }

private:
    void Complete(std::uint32_t bytes);

    BYTE* const* m_data = nullptr;
    int m_bytesPerFrame = 1;
    BYTE m_silence = 0;
    AudioWake* m_wake = nullptr;
};

// Call counters of all devices (the simulated backend's tests read them).
struct AudioCallCounters {
    int deviceCounts = 0, describes = 0, checks = 0, opens = 0, closes = 0, allocates = 0;
    int adds = 0, writes = 0, starts = 0, stops = 0, pauses = 0, restarts = 0, resets = 0;
};
AudioCallCounters& AudioCounters();

// Delivery faults that the simulation can switch on per device.
struct AudioDeliveryFaults {
    int holdTurns = 0;             // skip this many delivery turns before delivering again
    bool oneAtATime = false;       // a slow consumer: one notice per event-loop turn
    bool lateResetNotices = false; // hold back the notices of Reset until after a later notice
};

// The common device: buffers, queue bookkeeping and the user-interface side of delivery. A
// backend provides the host stream through the four Host* hooks.
class AudioDeviceBase : public AudioDevice {
public:
    AudioDeviceBase(AudioDir dir, const WAVEFORMATEX& wfx, AudioListener* listener);
    ~AudioDeviceBase() override;

    AudioDir Direction() const override { return m_dir; }
    const WAVEFORMATEX& Format() const override { return m_wfx; }
    std::uint64_t Session() const override { return m_session; }

    AudioStatus AllocateBuffers(int count, DWORD bytes) override;
    int BufferCount() const override { return int(m_buffers.size()); }
    DWORD BufferBytes() const override { return m_bufferBytes; }
    BYTE* Buffer(int i) override;
    int QueuedCount() override;

    AudioStatus AddBuffer(int i) override;
    AudioStatus Start() override;
    AudioStatus Stop() override;
    AudioStatus WriteBuffer(int i, DWORD bytes) override;
    AudioStatus Pause() override;
    AudioStatus Restart() override;
    AudioStatus Reset() override;
    AudioStatus Close() override;
    std::int64_t OverrunFrames() const override { return m_core.overrunFrames.load(); }
    std::int64_t UnderrunFrames() const override { return m_core.underrunFrames.load(); }

    // Delivery side (the dispatcher, user-interface thread).
    std::uint64_t Id() const { return m_id; }
    // Takes the next notice to deliver this turn; false when there is none (or it is held).
    bool NextNotice(AudioCompletion& c);
    bool HasNotices();
    AudioListener* Listener() const { return m_listener; }
    AudioDeliveryFaults& DeliveryFaults() { return m_faults; }
    // Moves completed records from the callback's queue to the delivery list.
    void Drain();
    AudioStreamCore& Core() { return m_core; }
    bool IsOpen() const { return m_open; }
    bool HostRunning() const { return m_hostRunning; }

    // Opens the device in the dispatcher and, for output, starts the host stream.
    AudioStatus Activate();

private:
    // Pause and Restart: output devices only.
    AudioStatus SetPaused(bool paused);

protected:
    virtual AudioStatus HostStart() = 0;   // start the stream
    virtual void HostStop() = 0;           // stop it; the callback has ended when this returns
    virtual void HostClose() = 0;          // release the stream (stopped)
    // A fault the simulation injects into a call ("add", "write", "start"); AUDIO_OK otherwise.
    virtual AudioStatus InjectedFault(const char* /*call*/) { return AUDIO_OK; }
    // Called for each record moved to the delivery list (the simulation's sink log).
    virtual void OnDrained(const AudioCompletion& /*c*/) {}

    void StopHostIfRunning();
    void NewSession();
    // Closes at once, dropping queued buffers and pending notices. A backend's destructor calls
    // it (the hooks are gone by the time the base destructor runs).
    void Shutdown();

    AudioDir m_dir;
    WAVEFORMATEX m_wfx;
    AudioListener* m_listener;
    AudioStreamCore m_core;
    bool m_hostRunning = false;
    bool m_failed = false;

private:
    std::uint64_t m_id;
    std::uint64_t m_session = 0;
    bool m_open = true;
    bool m_started = false;    // input: Start has been called and not Stop / Reset
    DWORD m_bufferBytes = 0;
    std::vector<std::vector<BYTE>> m_buffers;
    std::vector<BYTE*> m_pointers;
    std::vector<std::uint8_t> m_queued;     // handed to the device and not yet drained back
    std::deque<AudioCompletion> m_pending;  // drained, not yet delivered
    std::deque<AudioCompletion> m_late;     // reset notices held back (fault)
    bool m_releaseLate = false;             // a later notice has gone out: the held ones follow
    AudioDeliveryFaults m_faults;
};

// A backend: the device list and the opening of host streams.
class AudioBackendImpl {
public:
    virtual ~AudioBackendImpl() = default;
    virtual int Count(AudioDir dir) = 0;
    virtual AudioStatus Describe(AudioDir dir, int index, AudioDeviceInfo& info) = 0;
    // The device's own check; the layer has already checked the format's fields.
    virtual AudioStatus Check(AudioDir dir, int index, const WAVEFORMATEX& wfx) = 0;
    virtual AudioStatus Open(AudioDir dir, int index, const WAVEFORMATEX& wfx, AudioListener* listener,
                             std::unique_ptr<AudioDeviceBase>& device) = 0;
    virtual void Refresh() = 0;
};
AudioBackendImpl& PortAudioBackendImpl();
AudioBackendImpl& SimAudioBackendImpl();
// The host's text of the last failed host call ("" for none).
void AudioSetHostText(const std::string& text);
// Devices open in this process.
int AudioOpenDevices();
// Whether the fields of wfx describe one of the layer's PCM formats.
bool AudioFormatValid(const WAVEFORMATEX& wfx);

// The one object on the user-interface thread that delivers every device's notices.
void AudioDispatcherWake();          // ask for a delivery turn (user-interface thread)
// A delivery turn now, for a producer that completes buffers on the user-interface thread itself
// (the simulated card's clock): what it has just completed is handed over in the event-loop turn
// that woke it, not in one more turn woken through the event loop. Nothing when no device has a
// notice; inside a delivery (a listener's nested loop) the same as a woken turn there.
void AudioDispatcherTurnNow();
// Runs the event loop until no device has a notice left to deliver (or maxTurns turns).
void AudioDispatcherRunUntilQuiet(int maxTurns = 10000);
// True while a listener function runs.
bool AudioDispatcherDelivering();

}  // namespace platform
