// Streams of a PulseAudio (or PipeWire) sound server spoken to natively. An ALSA PCM that is
// ALSA's pulse plugin would carry every buffer through the plugin, which PortAudio's ALSA host
// polls, at several times the processor time of the server's own client library; such a device
// is opened here instead. The client library is loaded on first use, like PortAudio: a run that
// never opens such a device does not load it. Its callbacks run on the library's own thread and
// only run AudioStreamCore (no lock of ours, no allocation, no Qt).
#include "platform/AudioPulse.h"

#include <alsa/asoundlib.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace platform {

namespace {

// Entry points of the server's client library, each typed by decltype from the library's own
// header so that a call through the pointer is checked against the real signature at compile time.
// Every one stays null until Load resolves it.
struct PulseLibrary {
    decltype(&::pa_threaded_mainloop_new) MainloopNew = nullptr;
    decltype(&::pa_threaded_mainloop_free) MainloopFree = nullptr;
    decltype(&::pa_threaded_mainloop_start) MainloopStart = nullptr;
    decltype(&::pa_threaded_mainloop_stop) MainloopStop = nullptr;
    decltype(&::pa_threaded_mainloop_lock) Lock = nullptr;
    decltype(&::pa_threaded_mainloop_unlock) Unlock = nullptr;
    decltype(&::pa_threaded_mainloop_wait) Wait = nullptr;
    decltype(&::pa_threaded_mainloop_signal) Signal = nullptr;
    decltype(&::pa_threaded_mainloop_get_api) GetApi = nullptr;
    decltype(&::pa_context_new) ContextNew = nullptr;
    decltype(&::pa_context_connect) ContextConnect = nullptr;
    decltype(&::pa_context_disconnect) ContextDisconnect = nullptr;
    decltype(&::pa_context_unref) ContextUnref = nullptr;
    decltype(&::pa_context_get_state) ContextGetState = nullptr;
    decltype(&::pa_context_set_state_callback) ContextSetStateCallback = nullptr;
    decltype(&::pa_context_errno) ContextErrno = nullptr;
    decltype(&::pa_strerror) StrError = nullptr;
    decltype(&::pa_stream_new) StreamNew = nullptr;
    decltype(&::pa_stream_unref) StreamUnref = nullptr;
    decltype(&::pa_stream_connect_record) ConnectRecord = nullptr;
    decltype(&::pa_stream_connect_playback) ConnectPlayback = nullptr;
    decltype(&::pa_stream_disconnect) StreamDisconnect = nullptr;
    decltype(&::pa_stream_get_state) StreamGetState = nullptr;
    decltype(&::pa_stream_set_state_callback) StreamSetStateCallback = nullptr;
    decltype(&::pa_stream_set_read_callback) SetReadCallback = nullptr;
    decltype(&::pa_stream_set_write_callback) SetWriteCallback = nullptr;
    decltype(&::pa_stream_set_underflow_callback) SetUnderflowCallback = nullptr;
    decltype(&::pa_stream_peek) Peek = nullptr;
    decltype(&::pa_stream_drop) Drop = nullptr;
    decltype(&::pa_stream_begin_write) BeginWrite = nullptr;
    decltype(&::pa_stream_write) Write = nullptr;

    // Only the first call opens the library; m_tried makes every later call return that first
    // answer, success or failure, without calling dlopen again. The && chain stops at the first
    // entry ResolveEntry does not find, so m_loaded is true only when all thirty-one pointers are
    // set.
    bool Load()
    {
        if (m_tried)
            return m_loaded;
        m_tried = true;
        // RTLD_NOW binds all of the library's symbols now, so a broken install fails here rather
        // than at a later call. RTLD_LOCAL keeps its symbols out of the process's global
        // namespace.
        void* h = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return false;
        m_loaded = ResolveEntry(h, "pa_threaded_mainloop_new", MainloopNew) &&
                   ResolveEntry(h, "pa_threaded_mainloop_free", MainloopFree) &&
                   ResolveEntry(h, "pa_threaded_mainloop_start", MainloopStart) &&
                   ResolveEntry(h, "pa_threaded_mainloop_stop", MainloopStop) &&
                   ResolveEntry(h, "pa_threaded_mainloop_lock", Lock) &&
                   ResolveEntry(h, "pa_threaded_mainloop_unlock", Unlock) &&
                   ResolveEntry(h, "pa_threaded_mainloop_wait", Wait) &&
                   ResolveEntry(h, "pa_threaded_mainloop_signal", Signal) &&
                   ResolveEntry(h, "pa_threaded_mainloop_get_api", GetApi) &&
                   ResolveEntry(h, "pa_context_new", ContextNew) &&
                   ResolveEntry(h, "pa_context_connect", ContextConnect) &&
                   ResolveEntry(h, "pa_context_disconnect", ContextDisconnect) &&
                   ResolveEntry(h, "pa_context_unref", ContextUnref) &&
                   ResolveEntry(h, "pa_context_get_state", ContextGetState) &&
                   ResolveEntry(h, "pa_context_set_state_callback", ContextSetStateCallback) &&
                   ResolveEntry(h, "pa_context_errno", ContextErrno) &&
                   ResolveEntry(h, "pa_strerror", StrError) &&
                   ResolveEntry(h, "pa_stream_new", StreamNew) &&
                   ResolveEntry(h, "pa_stream_unref", StreamUnref) &&
                   ResolveEntry(h, "pa_stream_connect_record", ConnectRecord) &&
                   ResolveEntry(h, "pa_stream_connect_playback", ConnectPlayback) &&
                   ResolveEntry(h, "pa_stream_disconnect", StreamDisconnect) &&
                   ResolveEntry(h, "pa_stream_get_state", StreamGetState) &&
                   ResolveEntry(h, "pa_stream_set_state_callback", StreamSetStateCallback) &&
                   ResolveEntry(h, "pa_stream_set_read_callback", SetReadCallback) &&
                   ResolveEntry(h, "pa_stream_set_write_callback", SetWriteCallback) &&
                   ResolveEntry(h, "pa_stream_set_underflow_callback", SetUnderflowCallback) &&
                   ResolveEntry(h, "pa_stream_peek", Peek) &&
                   ResolveEntry(h, "pa_stream_drop", Drop) &&
                   ResolveEntry(h, "pa_stream_begin_write", BeginWrite) &&
                   ResolveEntry(h, "pa_stream_write", Write);
        return m_loaded;
    }

private:
    bool m_loaded = false;
    bool m_tried = false;
};

// One table for the whole process, shared by every PulseAudioDevice; OpenPulseDevice loads it
// before it makes the first device.
PulseLibrary g_pulse;

// A tally of the server's underflow notices over all playback streams. Underflow bumps it on the
// library's thread and PulseOutputUnderflows reads it; relaxed order is enough because no other
// data is tied to the count.
std::atomic<std::int64_t> g_underflows{0};

// ALSA's configuration functions, loaded on first use (PortAudio has loaded the library by then).
struct AlsaConfigLibrary {
    decltype(&::snd_config_update) Update = nullptr;
    decltype(&::snd_config_search_definition) SearchDefinition = nullptr;
    decltype(&::snd_config_search) Search = nullptr;
    decltype(&::snd_config_get_string) GetString = nullptr;
    decltype(&::snd_config_delete) Delete = nullptr;
    // The address of the library's exported configuration tree pointer, resolved as a data symbol
    // rather than a function; *top is the tree that Update refreshes.
    snd_config_t** top = nullptr;

    // Works like PulseLibrary::Load, once per run, for ALSA's configuration functions.
    bool Load()
    {
        if (m_tried)
            return m_loaded;
        m_tried = true;
        void* h = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return false;
        m_loaded = ResolveEntry(h, "snd_config_update", Update) &&
                   ResolveEntry(h, "snd_config_search_definition", SearchDefinition) &&
                   ResolveEntry(h, "snd_config_search", Search) && ResolveEntry(h, "snd_config_get_string", GetString) &&
                   ResolveEntry(h, "snd_config_delete", Delete) && ResolveEntry(h, "snd_config", top);
        return m_loaded;
    }

private:
    bool m_loaded = false;
    bool m_tried = false;
};

AlsaConfigLibrary g_alsa;

// A depth of 8 gives unsigned bytes and 16 gives signed little-endian; every other depth is given
// to the server as packed 24-bit.
pa_sample_format_t PulseFormat(const WAVEFORMATEX& wfx)
{
    switch (wfx.wBitsPerSample) {
    case 8: return PA_SAMPLE_U8;
    case 16: return PA_SAMPLE_S16LE;
    default: return PA_SAMPLE_S24LE;  // packed 3-byte little-endian
    }
}

// The server's fragments: about 10 ms, the size of the program's own device buffers, so that a
// buffer completes as soon as it is full and the thread wakes about a hundred times a second.
std::uint32_t FragmentBytes(const WAVEFORMATEX& wfx)
{
    // A zero block alignment counts as one byte so the result is never zero. Example: at 48000 Hz
    // with 4-byte stereo frames, 480 frames times 4 is 1920 bytes. At 4000 Hz, 40 frames is raised
    // to the floor of 64.
    const std::uint32_t frame = std::uint32_t(wfx.nBlockAlign ? wfx.nBlockAlign : 1);
    const std::uint32_t frames = std::max<std::uint32_t>(64, wfx.nSamplesPerSec / 100);
    return frames * frame;
}

// A stream on its own threaded main loop. Connect makes the loop and context and waits until the
// context is ready. HostStart then makes a record or playback stream under the loop's lock. From
// then on, the library's thread calls Readable or Writable, which move frames through m_core.
// HostStop and the destructor take the stream down under the same lock.
class PulseAudioDevice final : public AudioDeviceBase {
public:
    PulseAudioDevice(AudioDir dir, const WAVEFORMATEX& wfx, AudioListener* listener, std::string target)
        : AudioDeviceBase(dir, wfx, listener), m_target(std::move(target))
    {
    }
    ~PulseAudioDevice() override
    {
        // Disconnect comes last: it drops any stream still held, stops the loop's thread and only
        // then frees the context and the loop.
        Shutdown();
        Disconnect();
    }

    // Connects to the server; false (with the reason in *why) when there is none to reach.
    bool Connect(std::string* why)
    {
        // Each early return leaves whatever was made in m_loop and m_context; the destructor's
        // Disconnect frees it.
        m_loop = g_pulse.MainloopNew();
        if (!m_loop)
            return false;
        m_context = g_pulse.ContextNew(g_pulse.GetApi(m_loop), "Marvolet");
        if (!m_context)
            return false;
        // ContextState signals the loop on every change of state; that signal is what ends each
        // Wait below.
        g_pulse.ContextSetStateCallback(m_context, &ContextState, this);
        // With no server given the library picks its default one. NOAUTOSPAWN means no server is
        // started when none runs, so its absence shows as a failure here or in the wait below.
        if (g_pulse.ContextConnect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            *why = g_pulse.StrError(g_pulse.ContextErrno(m_context));
            return false;
        }
        if (g_pulse.MainloopStart(m_loop) < 0)
            return false;
        // Tells Disconnect that the loop's thread runs and must be locked and stopped; a loop that
        // never started is only freed.
        m_started = true;
        g_pulse.Lock(m_loop);
        pa_context_state_t s;
        // Wait gives up the lock while it sleeps and returns after a Signal. The loop ends on
        // READY or on a failed or terminated state, which is where PA_CONTEXT_IS_GOOD turns false.
        while ((s = g_pulse.ContextGetState(m_context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(s))
            g_pulse.Wait(m_loop);
        if (s != PA_CONTEXT_READY)
            *why = g_pulse.StrError(g_pulse.ContextErrno(m_context));
        g_pulse.Unlock(m_loop);
        return s == PA_CONTEXT_READY;
    }

protected:
    // Builds the sample spec from m_wfx and holds the loop's lock until the new stream is READY or
    // has failed. A buffer attribute of uint32(-1) leaves that value to the server.
    AudioStatus HostStart() override
    {
        if (!m_context)
            return AUDIO_DEVICE_LOST;
        const bool in = m_dir == AudioDir::Input;
        pa_sample_spec sampleFormat{};
        sampleFormat.format = PulseFormat(m_wfx);
        sampleFormat.rate = m_wfx.nSamplesPerSec;
        sampleFormat.channels = std::uint8_t(m_wfx.nChannels);
        const std::uint32_t fragment = FragmentBytes(m_wfx);
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        // Example: at 48000 Hz with 4-byte frames the fragment is 1920 bytes. Recording then gets
        // 10 ms fragments; playback gets tlength 7680 bytes (40 ms) and minreq 1920.
        attr.fragsize = in ? fragment : std::uint32_t(-1);
        // Playback: four fragments queued at the server, refilled a fragment at a time.
        attr.tlength = in ? std::uint32_t(-1) : 4 * fragment;
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = in ? std::uint32_t(-1) : fragment;
        AudioStatus result = AUDIO_OK;
        g_pulse.Lock(m_loop);
        // Both flags are cleared before the stream exists, so StreamState reports a lost device
        // only for a stream that reached READY in this start.
        m_stopping.store(false);
        m_ready = false;
        m_stream = g_pulse.StreamNew(m_context, in ? "Marvolet input" : "Marvolet output", &sampleFormat, nullptr);
        if (!m_stream) {
            result = Fail(g_pulse.ContextErrno(m_context));
        } else {
            // The callbacks are set before the connect call, so the stream's first state changes
            // and requests already find them.
            g_pulse.StreamSetStateCallback(m_stream, &StreamState, this);
            const char* device = m_target.empty() ? nullptr : m_target.c_str();
            // ADJUST_LATENCY asks the server to fit its own buffering to the attributes above.
            // AUTO_TIMING_UPDATE keeps the stream's timing data refreshed.
            const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
            int r;
            if (in) {
                g_pulse.SetReadCallback(m_stream, &Readable, this);
                r = g_pulse.ConnectRecord(m_stream, device, &attr, flags);
            } else {
                g_pulse.SetWriteCallback(m_stream, &Writable, this);
                g_pulse.SetUnderflowCallback(m_stream, &Underflow, this);
                r = g_pulse.ConnectPlayback(m_stream, device, &attr, flags, nullptr, nullptr);
            }
            // Starts as FAILED, so a connect call that returns nonzero skips the wait and goes
            // straight to the failure branch.
            pa_stream_state_t s = PA_STREAM_FAILED;
            if (r == 0)
                while ((s = g_pulse.StreamGetState(m_stream)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(s))
                    g_pulse.Wait(m_loop);
            // On failure the stream is dropped, so m_stream is null again and a later HostStart
            // starts over.
            if (s != PA_STREAM_READY) {
                result = Fail(g_pulse.ContextErrno(m_context));
                DropStream();
            }
        }
        g_pulse.Unlock(m_loop);
        return result;
    }
    // Under the loop's lock no callback of ours runs, and once the stream is disconnected and
    // its callbacks cleared none runs again.
    void HostStop() override
    {
        // m_loop is null only when Connect could not make a loop.
        if (!m_loop)
            return;
        g_pulse.Lock(m_loop);
        // Set before the stream goes, so neither state callback takes the teardown for a lost
        // device.
        m_stopping.store(true);
        DropStream();
        g_pulse.Unlock(m_loop);
    }
    void HostClose() override {}

private:
    // Puts the server's text for the error where the host can read it. A missing source or sink
    // maps to AUDIO_BAD_DEVICE, an unsupported or invalid setting maps to AUDIO_BAD_FORMAT, and
    // any other error maps to AUDIO_ERROR.
    static AudioStatus Fail(int error)
    {
        AudioSetHostText(g_pulse.StrError(error));
        return error == PA_ERR_NOENTITY ? AUDIO_BAD_DEVICE
               : error == PA_ERR_NOTSUPPORTED || error == PA_ERR_INVALID ? AUDIO_BAD_FORMAT
                                                                           : AUDIO_ERROR;
    }
    // The loop's lock is held.
    void DropStream()
    {
        if (!m_stream)
            return;
        // The callbacks are cleared before the disconnect, so the final state change and any data
        // still pending reach no code of this device.
        g_pulse.SetReadCallback(m_stream, nullptr, nullptr);
        g_pulse.SetWriteCallback(m_stream, nullptr, nullptr);
        g_pulse.SetUnderflowCallback(m_stream, nullptr, nullptr);
        g_pulse.StreamSetStateCallback(m_stream, nullptr, nullptr);
        // Only a stream that is still connecting or ready is disconnected; a failed or terminated
        // one is only unreferenced.
        if (PA_STREAM_IS_GOOD(g_pulse.StreamGetState(m_stream)))
            g_pulse.StreamDisconnect(m_stream);
        g_pulse.StreamUnref(m_stream);
        m_stream = nullptr;
    }
    // The lock is released before MainloopStop, which waits for the loop's thread to end. After
    // that no callback can run, and the context and loop are freed in that order.
    void Disconnect()
    {
        if (m_loop && m_started) {
            g_pulse.Lock(m_loop);
            m_stopping.store(true);
            DropStream();
            if (m_context)
                g_pulse.ContextSetStateCallback(m_context, nullptr, nullptr);
            g_pulse.Unlock(m_loop);
            g_pulse.MainloopStop(m_loop);
        }
        if (m_context) {
            g_pulse.ContextDisconnect(m_context);
            g_pulse.ContextUnref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            g_pulse.MainloopFree(m_loop);
            m_loop = nullptr;
        }
    }

    // A context that fails or ends while a stream is held and no stop was asked for means the
    // server is gone. It always signals, which wakes Connect's wait.
    static void ContextState(pa_context* c, void* user)
    {
        auto* d = static_cast<PulseAudioDevice*>(user);
        const pa_context_state_t s = g_pulse.ContextGetState(c);
        if (!PA_CONTEXT_IS_GOOD(s) && d->m_stream && !d->m_stopping.load())
            d->m_core.ReportFailure(AUDIO_DEVICE_LOST);
        g_pulse.Signal(d->m_loop, 0);
    }
    // m_ready is latched on READY, so a stream that fails while still connecting is reported
    // through HostStart's return value rather than as a lost device.
    static void StreamState(pa_stream* s, void* user)
    {
        auto* d = static_cast<PulseAudioDevice*>(user);
        const pa_stream_state_t state = g_pulse.StreamGetState(s);
        if (state == PA_STREAM_READY)
            d->m_ready = true;
        // A stream that was running and ends without our asking: the server or the device is gone.
        if (!PA_STREAM_IS_GOOD(state) && d->m_ready && !d->m_stopping.load())
            d->m_core.ReportFailure(AUDIO_DEVICE_LOST);
        g_pulse.Signal(d->m_loop, 0);
    }
    static void Readable(pa_stream* s, std::size_t, void* user)
    {
        auto* d = static_cast<PulseAudioDevice*>(user);
        const std::uint32_t frame = std::uint32_t(d->m_core.BytesPerFrame());
        const void* data = nullptr;
        std::size_t bytes = 0;
        // The size the server passes is ignored; the loop peeks until nothing is left, and each
        // fragment is dropped before the next peek. Example: a 1920-byte fragment of 4-byte frames
        // reaches m_core as 480 frames.
        while (g_pulse.Peek(s, &data, &bytes) == 0 && bytes > 0) {
            // A hole (data lost at the server) is recorded as silence.
            d->m_core.ProcessInput(static_cast<const BYTE*>(data), static_cast<unsigned long>(bytes / frame));
            g_pulse.Drop(s);
        }
    }
    // Runs on the library's thread; only the relaxed counter is touched.
    static void Underflow(pa_stream*, void*) { g_underflows.fetch_add(1, std::memory_order_relaxed); }
    // Fills the server's request in as many pieces as it gives out. BeginWrite may offer less than
    // is wanted, and a part frame is cut off. Example: with 1920 bytes wanted, an offer of 1002
    // bytes is cut to 1000 (250 frames) and written, and the next pass asks for 920. A failed
    // BeginWrite or Write ends the round, and the server asks again later.
    static void Writable(pa_stream* s, std::size_t wanted, void* user)
    {
        auto* d = static_cast<PulseAudioDevice*>(user);
        const std::size_t frame = std::size_t(d->m_core.BytesPerFrame());
        while (wanted >= frame) {
            void* data = nullptr;
            std::size_t bytes = wanted;
            if (g_pulse.BeginWrite(s, &data, &bytes) < 0 || !data || bytes < frame)
                return;
            bytes -= bytes % frame;
            d->m_core.ProcessOutput(static_cast<BYTE*>(data), static_cast<unsigned long>(bytes / frame));
            if (g_pulse.Write(s, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            wanted -= std::min(wanted, bytes);
        }
    }

    std::string m_target;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    bool m_started = false;
    // Set by StreamState when the stream becomes READY; HostStart clears it.
    bool m_ready = false;
    // Atomic because the library's thread reads it in the state callbacks.
    std::atomic<bool> m_stopping{false};
};

}  // namespace

// A relaxed read; the value is only a count.
std::int64_t PulseOutputUnderflows() { return g_underflows.load(std::memory_order_relaxed); }

// Names longer than 256 characters are refused before any search. Update rereads the configuration
// files into *top. SearchDefinition expands the named PCM into a new node, which must be deleted
// afterwards. When its "type" is "pulse", *target gets its "device" string, or stays empty for the
// server's default.
bool AlsaPcmIsPulse(const std::string& pcm, std::string* target)
{
    if (pcm.empty() || pcm.size() > 256 || !g_alsa.Load() || g_alsa.Update() < 0 || !*g_alsa.top)
        return false;
    snd_config_t* conf = nullptr;
    if (g_alsa.SearchDefinition(*g_alsa.top, "pcm", pcm.c_str(), &conf) < 0 || !conf)
        return false;
    bool pulse = false;
    snd_config_t* node = nullptr;
    const char* value = nullptr;
    if (g_alsa.Search(conf, "type", &node) >= 0 && g_alsa.GetString(node, &value) >= 0 && value &&
        std::string(value) == "pulse") {
        pulse = true;
        target->clear();
        if (g_alsa.Search(conf, "device", &node) >= 0 && g_alsa.GetString(node, &value) >= 0 && value)
            *target = value;
    }
    g_alsa.Delete(conf);
    return pulse;
}

// Returns null when the library is missing or Connect fails; the reason Connect gives is not
// passed on. A device that failed to connect is destroyed here, and its destructor frees whatever
// Connect had made.
std::unique_ptr<AudioDeviceBase> OpenPulseDevice(AudioDir dir, const WAVEFORMATEX& wfx, AudioListener* listener,
                                                 const std::string& target)
{
    if (!g_pulse.Load())
        return nullptr;
    auto d = std::make_unique<PulseAudioDevice>(dir, wfx, listener, target);
    std::string why;
    if (!d->Connect(&why))
        return nullptr;
    return d;
}

}  // namespace platform
