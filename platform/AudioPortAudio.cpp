// The PortAudio backend: the host's devices in PortAudio's order, one callback stream per
// open device. The callback only runs AudioStreamCore (no lock, no allocation, no Qt).
#include "platform/AudioCore.h"
#include "platform/AudioPulse.h"

#include <portaudio.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

// PortAudio is opened on its first use, not with the program: a run that never asks for a host
// device (the simulated card, a recording only looked at) does not load it nor the sound
// libraries it pulls in (ALSA, JACK).
struct PaLibrary {
    decltype(&::Pa_Initialize) Initialize = nullptr;
    decltype(&::Pa_Terminate) Terminate = nullptr;
    decltype(&::Pa_GetErrorText) GetErrorText = nullptr;
    decltype(&::Pa_GetLastHostErrorInfo) GetLastHostErrorInfo = nullptr;
    decltype(&::Pa_GetDeviceCount) GetDeviceCount = nullptr;
    decltype(&::Pa_GetDeviceInfo) GetDeviceInfo = nullptr;
    decltype(&::Pa_GetHostApiInfo) GetHostApiInfo = nullptr;
    decltype(&::Pa_OpenStream) OpenStream = nullptr;
    decltype(&::Pa_SetStreamFinishedCallback) SetStreamFinishedCallback = nullptr;
    decltype(&::Pa_StartStream) StartStream = nullptr;
    decltype(&::Pa_IsStreamStopped) IsStreamStopped = nullptr;
    decltype(&::Pa_AbortStream) AbortStream = nullptr;
    decltype(&::Pa_CloseStream) CloseStream = nullptr;
    decltype(&::Pa_IsFormatSupported) IsFormatSupported = nullptr;

    // true once every entry is there; on failure the host text says why.
    bool Load()
    {
        if (m_loaded || m_tried)
            return m_loaded;
        m_tried = true;
        void* handle = dlopen("libportaudio.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            AudioSetHostText(std::string("PortAudio could not be loaded: ") + (why ? why : "libportaudio.so.2"));
            return false;
        }
        m_loaded = ResolveEntry(handle, "Pa_Initialize", Initialize) &&
                   ResolveEntry(handle, "Pa_Terminate", Terminate) &&
                   ResolveEntry(handle, "Pa_GetErrorText", GetErrorText) &&
                   ResolveEntry(handle, "Pa_GetLastHostErrorInfo", GetLastHostErrorInfo) &&
                   ResolveEntry(handle, "Pa_GetDeviceCount", GetDeviceCount) &&
                   ResolveEntry(handle, "Pa_GetDeviceInfo", GetDeviceInfo) &&
                   ResolveEntry(handle, "Pa_GetHostApiInfo", GetHostApiInfo) &&
                   ResolveEntry(handle, "Pa_OpenStream", OpenStream) &&
                   ResolveEntry(handle, "Pa_SetStreamFinishedCallback", SetStreamFinishedCallback) &&
                   ResolveEntry(handle, "Pa_StartStream", StartStream) &&
                   ResolveEntry(handle, "Pa_IsStreamStopped", IsStreamStopped) &&
                   ResolveEntry(handle, "Pa_AbortStream", AbortStream) &&
                   ResolveEntry(handle, "Pa_CloseStream", CloseStream) &&
                   ResolveEntry(handle, "Pa_IsFormatSupported", IsFormatSupported);
        if (!m_loaded)
            AudioSetHostText("PortAudio could not be loaded: libportaudio.so.2 lacks an entry it needs");
        return m_loaded;
    }

private:
    bool m_loaded = false;
    bool m_tried = false;
};

PaLibrary g_pa;

// While PortAudio looks for devices, the sound libraries below it write to the standard error
// about everything they could not open: ALSA about each PCM of its configuration that names no
// card or server, and JACK (PortAudio's JACK host and ALSA's jack plugin) about a server that
// does not run (neither starts one: both open their client with JackNoStartServer). None of it
// matters unless the look-up itself fails, so for its length their messages are kept instead
// (the first ones, bounded) and written out only then. A JACK server that runs is found as
// before, and its devices are listed.
class QuietSoundLibraries {
public:
    QuietSoundLibraries()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (Depth()++ > 0)
            return;
        Kept().clear();
        if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD)) {
            m_alsaSet = reinterpret_cast<AlsaSetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
            if (m_alsaSet)
                m_alsaSet(&KeepAlsa);
            dlclose(alsa);
        }
        if (void* jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_NOLOAD)) {
            m_jackSetError = reinterpret_cast<JackSetFunction>(dlsym(jack, "jack_set_error_function"));
            m_jackSetInfo = reinterpret_cast<JackSetFunction>(dlsym(jack, "jack_set_info_function"));
            // libjack's callbacks are variables it exports; their values now are put back after.
            auto* error = reinterpret_cast<JackMessage*>(dlsym(jack, "jack_error_callback"));
            auto* info = reinterpret_cast<JackMessage*>(dlsym(jack, "jack_info_callback"));
            m_jackError = error ? *error : nullptr;
            m_jackInfo = info ? *info : nullptr;
            if (m_jackSetError && m_jackError)
                m_jackSetError(&KeepJack);
            if (m_jackSetInfo && m_jackInfo)
                m_jackSetInfo(&KeepJack);
            dlclose(jack);
        }
    }
    ~QuietSoundLibraries()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (--Depth() > 0)
            return;
        if (m_alsaSet)
            m_alsaSet(nullptr);  // ALSA's own handler again
        if (m_jackSetError && m_jackError)
            m_jackSetError(m_jackError);
        if (m_jackSetInfo && m_jackInfo)
            m_jackSetInfo(m_jackInfo);
        if (Failure() && !Kept().empty())
            std::fputs(Kept().c_str(), stderr);
        Kept().clear();
        Failure() = false;
    }
    QuietSoundLibraries(const QuietSoundLibraries&) = delete;
    QuietSoundLibraries& operator=(const QuietSoundLibraries&) = delete;

    // What was kept goes to the standard error when the outermost scope ends.
    void Failed()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Failure() = true;
    }

private:
    using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using AlsaSetHandler = int (*)(AlsaHandler);
    using JackMessage = void (*)(const char*);
    using JackSetFunction = void (*)(JackMessage);

    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static int& Depth()
    {
        static int depth = 0;
        return depth;
    }
    static bool& Failure()
    {
        static bool failed = false;
        return failed;
    }
    static std::string& Kept()
    {
        static std::string kept;
        return kept;
    }
    static void Keep(const char* prefix, const char* text)
    {
        constexpr size_t kMaxKept = 16384;
        std::lock_guard<std::mutex> lock(Mutex());
        std::string& kept = Kept();
        if (kept.size() >= kMaxKept)
            return;
        std::string line = std::string(prefix) + (text ? text : "");
        if (line.empty() || line.back() != '\n')
            line += '\n';
        kept += line.substr(0, kMaxKept - kept.size());
    }
    // Called by the libraries while the scope is open (its constructor and destructor hold the
    // lock only around their own work).
    static void KeepAlsa(const char* file, int line, const char* function, int, const char* format, ...)
    {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format ? format : "", args);
        va_end(args);
        char prefix[256];
        std::snprintf(prefix, sizeof prefix, "ALSA lib %s:%d:(%s) ", file ? file : "", line, function ? function : "");
        Keep(prefix, text);
    }
    static void KeepJack(const char* text) { Keep("", text); }

    AlsaSetHandler m_alsaSet = nullptr;
    JackSetFunction m_jackSetError = nullptr;
    JackSetFunction m_jackSetInfo = nullptr;
    JackMessage m_jackError = nullptr;
    JackMessage m_jackInfo = nullptr;
};

std::atomic<std::int64_t> g_outputUnderflows{0};

std::string HostErrorText(PaError err)
{
    std::string t = g_pa.GetErrorText(err);
    if (err == paUnanticipatedHostError) {
        if (const PaHostErrorInfo* h = g_pa.GetLastHostErrorInfo(); h && h->errorText && *h->errorText)
            t = h->errorText;
    }
    return t;
}

AudioStatus StatusFor(PaError err)
{
    switch (err) {
    case paNoError: return AUDIO_OK;
    case paInvalidChannelCount:
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
    case paBadIODeviceCombination:
    case paIncompatibleStreamHostApi: return AUDIO_BAD_FORMAT;
    case paDeviceUnavailable: return AUDIO_BUSY;
    case paInsufficientMemory: return AUDIO_NO_MEMORY;
    case paNotInitialized: return AUDIO_NO_BACKEND;
    case paInvalidDevice: return AUDIO_BAD_DEVICE;
    default: return AUDIO_ERROR;
    }
}

AudioStatus Fail(PaError err)
{
    AudioSetHostText(HostErrorText(err));
    return StatusFor(err);
}

PaSampleFormat SampleFormat(const WAVEFORMATEX& wfx)
{
    switch (wfx.wBitsPerSample) {
    case 8: return paUInt8;
    case 16: return paInt16;
    default: return paInt24;  // packed 3-byte little-endian
    }
}

class PaSystem {
public:
    ~PaSystem()
    {
        if (m_init)
            g_pa.Terminate();
    }
    bool Ensure()
    {
        if (!m_init && !m_tried) {
            m_tried = true;
            if (!g_pa.Load())
                return false;
            // After the load: the sound libraries are then there to be asked for their handlers.
            QuietSoundLibraries quiet;
            const PaError err = g_pa.Initialize();
            if (err != paNoError) {
                quiet.Failed();
                AudioSetHostText(HostErrorText(err));
                return false;
            }
            m_init = true;
            Build();
        }
        return m_init;
    }
    void Refresh()
    {
        if (m_init)
            g_pa.Terminate();
        m_init = false;
        m_tried = false;
        m_devices[0].clear();
        m_devices[1].clear();
        Ensure();
    }
    const std::vector<PaDeviceIndex>& Devices(AudioDir dir)
    {
        Ensure();
        return m_devices[int(dir)];
    }

private:
    void Build()
    {
        const PaDeviceIndex n = g_pa.GetDeviceCount();
        for (PaDeviceIndex i = 0; i < n; ++i) {
            const PaDeviceInfo* info = g_pa.GetDeviceInfo(i);
            if (!info)
                continue;
            if (info->maxInputChannels > 0)
                m_devices[0].push_back(i);
            if (info->maxOutputChannels > 0)
                m_devices[1].push_back(i);
        }
    }

    bool m_init = false;
    bool m_tried = false;
    std::vector<PaDeviceIndex> m_devices[2];
};

PaSystem& System()
{
    static PaSystem system;
    return system;
}

PaStreamParameters Parameters(AudioDir dir, PaDeviceIndex pa, const WAVEFORMATEX& wfx)
{
    PaStreamParameters p{};
    p.device = pa;
    p.channelCount = wfx.nChannels;
    p.sampleFormat = SampleFormat(wfx);
    const PaDeviceInfo* info = g_pa.GetDeviceInfo(pa);
    p.suggestedLatency = info ? (dir == AudioDir::Input ? info->defaultHighInputLatency
                                                        : info->defaultHighOutputLatency)
                              : 0.1;
    return p;
}

class PaAudioDevice final : public AudioDeviceBase {
public:
    PaAudioDevice(AudioDir dir, const WAVEFORMATEX& wfx, AudioListener* listener)
        : AudioDeviceBase(dir, wfx, listener)
    {
    }
    ~PaAudioDevice() override { Shutdown(); }

    AudioStatus OpenStream(PaDeviceIndex pa)
    {
        const PaStreamParameters p = Parameters(m_dir, pa, m_wfx);
        const bool in = m_dir == AudioDir::Input;
        PaError err = g_pa.OpenStream(&m_stream, in ? &p : nullptr, in ? nullptr : &p, double(m_wfx.nSamplesPerSec),
                                    0 /* the host chooses the callback size */, paClipOff | paDitherOff, &Callback, this);
        if (err != paNoError) {
            m_stream = nullptr;
            return Fail(err);
        }
        err = g_pa.SetStreamFinishedCallback(m_stream, &Finished);
        if (err != paNoError)
            return Fail(err);
        return AUDIO_OK;
    }

protected:
    AudioStatus HostStart() override
    {
        if (!m_stream)
            return AUDIO_DEVICE_LOST;
        m_stopping.store(false);
        const PaError err = g_pa.StartStream(m_stream);
        return err == paNoError ? AUDIO_OK : Fail(err);
    }
    void HostStop() override
    {
        if (!m_stream)
            return;
        m_stopping.store(true);
        if (g_pa.IsStreamStopped(m_stream) == 0)
            g_pa.AbortStream(m_stream);  // returns after the callback thread has ended
    }
    void HostClose() override
    {
        if (m_stream) {
            m_stopping.store(true);
            g_pa.CloseStream(m_stream);
            m_stream = nullptr;
        }
    }

private:
    static int Callback(const void* in, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags flags, void* user)
    {
        if (flags & paOutputUnderflow)
            g_outputUnderflows.fetch_add(1, std::memory_order_relaxed);
        AudioStreamCore& core = static_cast<PaAudioDevice*>(user)->m_core;
        if (out)
            core.ProcessOutput(static_cast<BYTE*>(out), frames);
        else
            core.ProcessInput(static_cast<const BYTE*>(in), frames);
        return paContinue;
    }
    // The stream has become inactive. Unless the layer stopped it, the host stream died.
    static void Finished(void* user)
    {
        auto* d = static_cast<PaAudioDevice*>(user);
        if (!d->m_stopping.load())
            d->m_core.ReportFailure(AUDIO_DEVICE_LOST);
    }

    PaStream* m_stream = nullptr;
    std::atomic<bool> m_stopping{false};
};

bool IsAlsaPulsePcm(PaDeviceIndex pa, std::string* target)
{
    const PaDeviceInfo* d = g_pa.GetDeviceInfo(pa);
    if (!d || !d->name)
        return false;
    const PaHostApiInfo* host = g_pa.GetHostApiInfo(d->hostApi);
    return host && host->type == paALSA && AlsaPcmIsPulse(d->name, target);
}

class PaBackend final : public AudioBackendImpl {
public:
    int Count(AudioDir dir) override { return int(System().Devices(dir).size()); }

    AudioStatus Describe(AudioDir dir, int index, AudioDeviceInfo& info) override
    {
        const PaDeviceInfo* d = g_pa.GetDeviceInfo(System().Devices(dir)[std::size_t(index)]);
        if (!d) {
            info.readable = FALSE;
            return AUDIO_OK;
        }
        info.name = d->name ? d->name : "";
        info.channels = dir == AudioDir::Input ? d->maxInputChannels : d->maxOutputChannels;
        info.readable = TRUE;
        return AUDIO_OK;
    }

    AudioStatus Check(AudioDir dir, int index, const WAVEFORMATEX& wfx) override
    {
        const PaStreamParameters p = Parameters(dir, System().Devices(dir)[std::size_t(index)], wfx);
        const bool in = dir == AudioDir::Input;
        PaError err;
        {
            // A probe: a format refused is the answer, told by the caller.
            QuietSoundLibraries quiet;
            err = g_pa.IsFormatSupported(in ? &p : nullptr, in ? nullptr : &p, double(wfx.nSamplesPerSec));
        }
        if (err == paFormatIsSupported)
            return AUDIO_OK;
        AudioSetHostText(HostErrorText(err));
        const AudioStatus s = StatusFor(err);
        return s == AUDIO_ERROR ? AUDIO_BAD_FORMAT : s;
    }

    AudioStatus Open(AudioDir dir, int index, const WAVEFORMATEX& wfx, AudioListener* listener,
                     std::unique_ptr<AudioDeviceBase>& device) override
    {
        const PaDeviceIndex pa = System().Devices(dir)[std::size_t(index)];
        // An ALSA PCM that is the pulse plugin is the sound server: spoken to natively, which
        // costs a fraction of the plugin's polling. Where that cannot connect, PortAudio opens it.
        std::string target;
        bool pulse;
        {
            QuietSoundLibraries quiet;  // a look-up: a PCM ALSA cannot resolve is simply not the server
            pulse = IsAlsaPulsePcm(pa, &target);
        }
        if (pulse)
            if (std::unique_ptr<AudioDeviceBase> native = OpenPulseDevice(dir, wfx, listener, target)) {
                device = std::move(native);
                return AUDIO_OK;
            }
        auto d = std::make_unique<PaAudioDevice>(dir, wfx, listener);
        if (AudioStatus s = d->OpenStream(pa); s != AUDIO_OK)
            return s;
        device = std::move(d);
        return AUDIO_OK;
    }

    void Refresh() override { System().Refresh(); }
};

}  // namespace

std::int64_t AudioHostOutputUnderflows()
{
    return g_outputUnderflows.load(std::memory_order_relaxed) + PulseOutputUnderflows();
}

AudioBackendImpl& PortAudioBackendImpl()
{
    static PaBackend backend;
    return backend;
}

}  // namespace platform
