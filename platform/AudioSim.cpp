// The simulated backend: devices from a configuration, sources rendered in the device format,
// a memory sink, a fault plan, and a manual or real-time clock.
#include "platform/AudioSim.h"

#include "platform/core/FileIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The whole simulated world, shared by every device and the clock. devices[0] holds the inputs and
// devices[1] the outputs, indexed by int(AudioDir). timer is null while the clock is manual. wall
// and lastNs mark where the real-time clock last brought the devices.
struct SimState {
    std::vector<AudioSimDeviceConfig> devices[2];
    std::vector<AudioSimSource> sources;  // per input index
    std::vector<AudioSimSink> sinks;      // per output index
    AudioSimFaults faults;
    QTimer* timer = nullptr;
    QElapsedTimer wall;
    qint64 lastNs = 0;
    int clockWakeUps = 0;
};

// Real-time clock: brings every running device up to the wall clock, and sets the timer for the
// moment the next buffer is due.
void RealTimeTick();
void RealTimeSchedule();

// One device with the configuration's defaults, apart from its name.
std::vector<AudioSimDeviceConfig> DefaultDevices(const char* name)
{
    AudioSimDeviceConfig s;
    s.name = name;
    return {s};
}

// Built on first use with one input and one output device; sources and sinks are sized later by
// EnsureSlots.
SimState& State()
{
    static SimState state = [] {
        SimState s;
        s.devices[0] = DefaultDevices("Simulated Input");
        s.devices[1] = DefaultDevices("Simulated Output");
        return s;
    }();
    return state;
}

// std::lround for |x| below 2^52, without the library call: the part after the point is exact.
long RoundHalfAway(double x)
{
    const double whole = std::trunc(x);
    const double part = x - whole;
    return long(whole) + (part >= 0.5 ? 1 : part <= -0.5 ? -1 : 0);
}

// The integer a sample value in [-1, 1] (clamped) becomes: rises with v.
long QuantizeSample(int bits, double v)
{
    v = std::clamp(v, -1.0, 1.0);
    if (bits == 8)
        return 128 + std::lround(v * 127.0);
    return std::lround(v * (bits == 16 ? 32767.0 : 8388607.0));
}

// The same for a finite v, without the library's rounding call.
long QuantizeFinite(int bits, double v)
{
    v = std::clamp(v, -1.0, 1.0);
    if (bits == 8)
        return 128 + RoundHalfAway(v * 127.0);
    return RoundHalfAway(v * (bits == 16 ? 32767.0 : 8388607.0));
}

// Writes the low bytes in little-endian order, so a negative value keeps its two's complement
// form: -1 at 16 bits is stored as FF FF.
void StoreSample(BYTE* p, int bits, long s)
{
    p[0] = BYTE(s & 0xFF);
    if (bits >= 16)
        p[1] = BYTE((s >> 8) & 0xFF);
    if (bits == 24)
        p[2] = BYTE((s >> 16) & 0xFF);
}

void WriteSample(BYTE* p, int bits, double v) { StoreSample(p, bits, QuantizeSample(bits, v)); }

class SimDevice;
// Every live SimDevice: the constructor adds it and the destructor removes it. The clock advances
// the devices in this list.
std::vector<SimDevice*> g_simDevices;

// A device driven by the simulated clock rather than a host. Each Advance renders the source into
// m_core for an input, or takes m_core's output into the sink for an output, with the faults
// planned in State applied on the way.
class SimDevice final : public AudioDeviceBase {
public:
    SimDevice(AudioDir dir, int index, const WAVEFORMATEX& wfx, AudioListener* listener)
        : AudioDeviceBase(dir, wfx, listener), m_index(index)
    {
        g_simDevices.push_back(this);
        if (dir == AudioDir::Input) {
            // The source is copied at open, so a later SetSource reaches only devices opened after
            // it. An xorshift state of 0 would stay 0 forever, so a zero seed starts from 1.
            m_source = State().sources[std::size_t(index)];
            m_noise = m_source.seed ? m_source.seed : 1;
        } else {
            State().sinks[std::size_t(index)] = AudioSimSink{};
        }
        const AudioSimFaults& f = State().faults;
        // holdTurns is read only here at open; SyncFaults refreshes the other two on every
        // Advance.
        DeliveryFaults().holdTurns = f.holdTurns;
        SyncFaults();
    }
    ~SimDevice() override
    {
        Shutdown();
        g_simDevices.erase(std::remove(g_simDevices.begin(), g_simDevices.end(), this), g_simDevices.end());
    }

    void SyncFaults()
    {
        const AudioSimFaults& f = State().faults;
        DeliveryFaults().oneAtATime = f.slowConsumer;
        DeliveryFaults().lateResetNotices = f.lateResetNotices;
    }

    // Part frames carry over in m_msFrames. Example: at 44100 Hz, 1 ms is 44.1 frames; 44 run and
    // 0.1 is kept, so every tenth call runs 45.
    void AdvanceMs(double ms)
    {
        m_msFrames += ms * double(m_wfx.nSamplesPerSec) / 1000.0;
        const double whole = std::floor(m_msFrames);
        m_msFrames -= whole;
        Advance(std::int64_t(whole));
    }

    // Runs in steps of at most 4096 frames, so m_scratch stays small, and drains the completions
    // at the end.
    void Advance(std::int64_t frames)
    {
        SyncFaults();
        if (!IsOpen() || !HostRunning() || m_dead || frames <= 0)
            return;
        const AudioSimFaults& f = State().faults;
        bool lose = false;
        // Example: with loseAfterFrames 1000, m_frames 900 and 480 frames asked for, only 100 run
        // and then the device dies. The count never goes below 0.
        if (f.loseAfterFrames >= 0 && m_frames + frames >= f.loseAfterFrames) {
            frames = std::max<std::int64_t>(0, f.loseAfterFrames - m_frames);
            lose = true;
        }
        while (frames > 0) {
            const std::int64_t step = std::min<std::int64_t>(frames, 4096);
            if (m_dir == AudioDir::Input)
                Record(step);
            else
                Play(step);
            m_frames += step;
            frames -= step;
        }
        if (lose) {
            m_dead = true;
            m_core.ReportFailure(AUDIO_DEVICE_LOST);
        }
        Drain();
    }

    std::int64_t Frames() const { return m_frames; }
    int Index() const { return m_index; }

    // Milliseconds of wall clock until this device next completes a buffer or dies of the
    // stream-loss fault; negative when nothing of it is due (stopped, paused, dead).
    double MsUntilDue()
    {
        if (!IsOpen() || !HostRunning() || m_dead || m_core.paused.load(std::memory_order_relaxed))
            return -1.0;
        const int bpf = std::max(1, int(m_wfx.nBlockAlign));
        std::int64_t frames = -1;
        if (m_core.curBuffer >= 0)
            frames = (std::int64_t(m_core.curLen - m_core.curPos) + bpf - 1) / bpf;
        else if (BufferBytes() > 0)
            frames = (std::int64_t(BufferBytes()) + bpf - 1) / bpf;
        const AudioSimFaults& f = State().faults;
        if (f.loseAfterFrames >= 0)
            frames = frames < 0 ? std::max<std::int64_t>(0, f.loseAfterFrames - m_frames)
                                : std::min(frames, std::max<std::int64_t>(0, f.loseAfterFrames - m_frames));
        if (frames < 0)
            return -1.0;
        return std::max(0.0, double(frames) - m_msFrames) * 1000.0 / double(m_wfx.nSamplesPerSec);
    }

    // A buffer handed to a starved device starts filling now, not at the clock's last tick:
    // the time in between is brought up (as lost or silent frames) first.
    AudioStatus AddBuffer(int i) override
    {
        BringClockUp();
        const AudioStatus s = AudioDeviceBase::AddBuffer(i);
        RealTimeSchedule();
        return s;
    }
    AudioStatus WriteBuffer(int i, DWORD bytes) override
    {
        BringClockUp();
        const AudioStatus s = AudioDeviceBase::WriteBuffer(i, bytes);
        RealTimeSchedule();
        return s;
    }

protected:
    // m_dead never clears, so a device lost by the fault plan cannot be started again.
    AudioStatus HostStart() override
    {
        if (m_dead)
            return AUDIO_DEVICE_LOST;
        if (State().faults.startStatus != AUDIO_OK)
            return State().faults.startStatus;
        // The devices already running are brought up to now; this one runs from now on, and
        // the timer looks at it on the next turn.
        if (State().timer) {
            RealTimeTick();
            State().timer->start(0);
        }
        return AUDIO_OK;
    }
    void HostStop() override {}
    void HostClose() override {}
    // Maps the base class's call name to the status the fault plan sets for it; names it does not
    // know pass.
    AudioStatus InjectedFault(const char* call) override
    {
        const AudioSimFaults& f = State().faults;
        const std::string c = call;
        if (c == "add")
            return f.addStatus;
        if (c == "write")
            return f.writeStatus;
        if (c == "start")
            return f.startStatus;
        return AUDIO_OK;
    }
    // Only output buffers that completed normally are kept, in order, in the device's sink.
    void OnDrained(const AudioCompletion& c) override
    {
        if (m_dir == AudioDir::Output && c.kind == AudioCompletion::Done)
            State().sinks[std::size_t(m_index)].buffers.push_back(c);
    }

private:
    // Acts only for a starved device, with no current buffer and nothing queued; a device with
    // work keeps the clock's last tick.
    void BringClockUp()
    {
        if (State().timer && IsOpen() && HostRunning() && m_core.curBuffer < 0 && m_core.toDevice.Empty())
            RealTimeTick();
    }

    // The whole step is rendered, so the source moves on over lost frames too. Example: with an
    // overrun at frame 1000 for 200 frames, m_frames 900 and a step of 480, the first 100 frames
    // are delivered, 200 are counted as overrun and the last 180 are delivered.
    void Record(std::int64_t frames)
    {
        const int bpf = m_wfx.nBlockAlign;
        m_scratch.resize(std::size_t(frames) * std::size_t(bpf));
        Render(m_scratch.data(), frames);
        // A planned overrun: the frames in the window are lost.
        const AudioSimFaults& f = State().faults;
        std::int64_t lostFrom = frames, lostTo = frames;
        if (f.overrunAtFrame >= 0 && f.overrunFrames > 0) {
            const std::int64_t a = std::clamp<std::int64_t>(f.overrunAtFrame - m_frames, 0, frames);
            const std::int64_t b = std::clamp<std::int64_t>(f.overrunAtFrame + f.overrunFrames - m_frames, 0, frames);
            lostFrom = a;
            lostTo = b;
        }
        if (lostFrom > 0)
            m_core.ProcessInput(m_scratch.data(), (unsigned long)lostFrom);
        if (lostTo > lostFrom)
            m_core.overrunFrames.fetch_add(lostTo - lostFrom);
        if (frames > lostTo)
            m_core.ProcessInput(m_scratch.data() + std::size_t(lostTo) * bpf, (unsigned long)(frames - lostTo));
    }

    void Play(std::int64_t frames)
    {
        // Advance still counts the frames, so a paused output falls behind the clock.
        if (m_core.paused.load())
            return;  // a paused device plays nothing
        const std::size_t n = std::size_t(frames) * m_wfx.nBlockAlign;
        m_scratch.resize(n);
        m_core.ProcessOutput(m_scratch.data(), (unsigned long)frames);
        AudioSimSink& sink = State().sinks[std::size_t(m_index)];
        sink.bytes.insert(sink.bytes.end(), m_scratch.begin(), m_scratch.end());
    }

    // The tone's samples, the same bytes as amp * sin(2 pi f n / rate) rendered one by one: the
    // sine comes from a rotation started at the stretch's first frame, and a sample is taken
    // from it when every value within its error bound becomes the same integer; the few that
    // lie that close to a rounding step are worked out with the sine itself.
    void RenderTone(BYTE* out, std::int64_t frames)
    {
        const int bits = m_wfx.wBitsPerSample;
        const int bps = bits / 8;
        const double rate = double(m_wfx.nSamplesPerSec);
        for (int c = 0; c < m_wfx.nChannels; ++c) {
            const double f = m_source.freq[c], amp = m_source.amp[c];
            const auto phase = [&](std::int64_t n) { return 2.0 * kPi * f * double(n) / rate; };
            const double step = 2.0 * kPi * f / rate;
            const double sinStep = std::sin(step), cosStep = std::cos(step);
            double s = std::sin(phase(m_sourceFrame)), co = std::cos(phase(m_sourceFrame));
            // The phases' rounding (a few units in the last place of the largest phase, and of
            // each step), the rotation's own rounding per step, and the product with amp.
            const double largest = std::max(std::fabs(phase(m_sourceFrame)), std::fabs(phase(m_sourceFrame + frames)));
            const double bound = std::fabs(amp) * ((4.0 * largest + double(frames) * std::fabs(step)) * 0x1p-52 +
                                                   double(frames + 4) * 0x1p-48 + 0x1p-50);
            BYTE* p = out + c * bps;
            for (std::int64_t i = 0; i < frames; ++i, p += m_wfx.nBlockAlign) {
                const double v = amp * s;
                // When both ends of the error interval quantize to the same integer, the exact
                // sine must give it too; otherwise the sample is computed with std::sin.
                const long low = QuantizeFinite(bits, v - bound);
                const long sample = low == QuantizeFinite(bits, v + bound)
                                        ? low
                                        : QuantizeSample(bits, amp * std::sin(phase(m_sourceFrame + i)));
                StoreSample(p, bits, sample);
                const double next = s * cosStep + co * sinStep;
                co = co * cosStep - s * sinStep;
                s = next;
            }
        }
        m_sourceFrame += frames;
    }

    // The fast path takes only tones with finite frequencies and levels and at most two channels;
    // every other source is rendered frame by frame.
    void Render(BYTE* out, std::int64_t frames)
    {
        if (m_source.kind == AudioSimSource::Tone && std::isfinite(m_source.freq[0]) && std::isfinite(m_source.freq[1]) &&
            std::isfinite(m_source.amp[0]) && std::isfinite(m_source.amp[1]) && m_wfx.nChannels <= 2) {
            RenderTone(out, frames);
            return;
        }
        const int ch = m_wfx.nChannels;
        const int bits = m_wfx.wBitsPerSample;
        const int bps = bits / 8;
        const double rate = double(m_wfx.nSamplesPerSec);
        const BYTE silence = m_core.Silence();
        for (std::int64_t i = 0; i < frames; ++i, ++m_sourceFrame) {
            BYTE* frame = out + std::size_t(i) * m_wfx.nBlockAlign;
            switch (m_source.kind) {
            case AudioSimSource::Silence:
                std::fill(frame, frame + m_wfx.nBlockAlign, silence);
                break;
            case AudioSimSource::Tone:
                for (int c = 0; c < ch; ++c)
                    WriteSample(frame + c * bps, bits,
                                m_source.amp[c] * std::sin(2.0 * kPi * m_source.freq[c] * double(m_sourceFrame) / rate));
                break;
            case AudioSimSource::Noise:
                for (int c = 0; c < ch; ++c) {
                    // xorshift32 with shifts 13, 17 and 5. A nonzero state stays nonzero, and each
                    // channel takes the next value, so channels differ.
                    m_noise ^= m_noise << 13;
                    m_noise ^= m_noise >> 17;
                    m_noise ^= m_noise << 5;
                    // Maps the state's range onto [-1, 1] before scaling by the level.
                    const double u = double(m_noise) / 4294967295.0 * 2.0 - 1.0;
                    WriteSample(frame + c * bps, bits, m_source.amp[c] * u);
                }
                break;
            case AudioSimSource::Sweep: {
                // A linear chirp: the phase is the integral of a frequency moving from sweepFrom
                // to sweepTo over sec seconds, and it restarts every period frames. Example: 5 s
                // at 48000 Hz is a period of 240000 frames.
                const double period = std::max(1.0, m_source.sweepSeconds * rate);
                const double t = std::fmod(double(m_sourceFrame), period) / rate;
                const double sec = period / rate;
                const double phase =
                    2.0 * kPi * (m_source.sweepFrom * t + (m_source.sweepTo - m_source.sweepFrom) * t * t / (2.0 * sec));
                for (int c = 0; c < ch; ++c)
                    WriteSample(frame + c * bps, bits, m_source.amp[c] * std::sin(phase));
                break;
            }
            case AudioSimSource::Samples: {
                const std::size_t fileFrames = m_source.samples.size() / std::size_t(std::max(1, m_source.sampleChannels));
                if (fileFrames == 0) {
                    std::fill(frame, frame + m_wfx.nBlockAlign, silence);
                    break;
                }
                // The file's own speed at any device rate: the nearest earlier file frame.
                const std::size_t at = std::size_t(double(m_sourceFrame) * m_source.sampleRate / rate) % fileFrames;
                const float* in = m_source.samples.data() + at * std::size_t(m_source.sampleChannels);
                for (int c = 0; c < ch; ++c)
                    WriteSample(frame + c * bps, bits, double(in[std::min(c, m_source.sampleChannels - 1)]));
                break;
            }
            case AudioSimSource::WavData:
            case AudioSimSource::Script:
                // Copied byte by byte; a looping source wraps to its start, and past the end of a
                // source that does not loop each byte is the silence value.
                for (int b = 0; b < m_wfx.nBlockAlign; ++b) {
                    if (m_bytePos >= m_source.bytes.size() && m_source.loop && !m_source.bytes.empty())
                        m_bytePos = 0;
                    frame[b] = m_bytePos < m_source.bytes.size() ? m_source.bytes[m_bytePos++] : silence;
                }
                break;
            }
        }
    }

    int m_index;
    AudioSimSource m_source;
    std::uint32_t m_noise = 1;
    // Frames advanced while running, overrun frames included; FramesProcessed reports it.
    std::int64_t m_frames = 0;
    std::int64_t m_sourceFrame = 0;
    std::size_t m_bytePos = 0;
    // The part frame AdvanceMs carries over, always below 1.
    double m_msFrames = 0.0;
    bool m_dead = false;
    std::vector<BYTE> m_scratch;
};

// A device takes any channel count up to its own. An empty rates or bits list accepts every value.
bool DeviceAccepts(const AudioSimDeviceConfig& s, const WAVEFORMATEX& wfx)
{
    if (wfx.nChannels > s.channels)
        return false;
    if (!s.rates.empty() && std::find(s.rates.begin(), s.rates.end(), wfx.nSamplesPerSec) == s.rates.end())
        return false;
    if (!s.bits.empty() && std::find(s.bits.begin(), s.bits.end(), wfx.wBitsPerSample) == s.bits.end())
        return false;
    return true;
}

// Each call answers from SimState and the fault plan; Open checks the open fault, then the format
// fault and the device's formats, before it makes a SimDevice.
class SimBackend final : public AudioBackendImpl {
public:
    int Count(AudioDir dir) override
    {
        EnsureSlots();
        return int(State().devices[int(dir)].size());
    }
    AudioStatus Describe(AudioDir dir, int index, AudioDeviceInfo& info) override
    {
        const AudioSimDeviceConfig& s = State().devices[int(dir)][std::size_t(index)];
        info.name = s.name;
        // A device that is not readable reports zero channels.
        info.channels = s.readable ? s.channels : 0;
        info.readable = s.readable;
        return AUDIO_OK;
    }
    AudioStatus Check(AudioDir dir, int index, const WAVEFORMATEX& wfx) override
    {
        if (State().faults.formatStatus != AUDIO_OK)
            return State().faults.formatStatus;
        return DeviceAccepts(State().devices[int(dir)][std::size_t(index)], wfx) ? AUDIO_OK : AUDIO_BAD_FORMAT;
    }
    AudioStatus Open(AudioDir dir, int index, const WAVEFORMATEX& wfx, AudioListener* listener,
                     std::unique_ptr<AudioDeviceBase>& device) override
    {
        EnsureSlots();
        if (State().faults.openStatus != AUDIO_OK)
            return State().faults.openStatus;
        if (AudioStatus s = Check(dir, index, wfx); s != AUDIO_OK)
            return s;
        device = std::make_unique<SimDevice>(dir, index, wfx, listener);
        return AUDIO_OK;
    }
    void Refresh() override { EnsureSlots(); }

    // resize keeps the existing sources and sinks and adds default ones for new devices.
    static void EnsureSlots()
    {
        SimState& st = State();
        st.sources.resize(st.devices[0].size());
        st.sinks.resize(st.devices[1].size());
    }
};

}  // namespace

AudioBackendImpl& SimAudioBackendImpl()
{
    static SimBackend backend;
    return backend;
}

AudioSimSource AudioSimSource::MakeTone(double f1, double a1, double f2, double a2)
{
    AudioSimSource s;
    s.kind = Tone;
    s.freq[0] = f1;
    s.amp[0] = a1;
    s.freq[1] = f2;
    s.amp[1] = a2;
    return s;
}

AudioSimSource AudioSimSource::MakeNoise(std::uint32_t seed, double amp)
{
    AudioSimSource s;
    s.kind = Noise;
    s.seed = seed;
    s.amp[0] = s.amp[1] = amp;
    return s;
}

AudioSimSource AudioSimSource::MakeSweep(double from, double to, double seconds, double amp)
{
    AudioSimSource s;
    s.kind = Sweep;
    s.sweepFrom = from;
    s.sweepTo = to;
    s.sweepSeconds = seconds;
    s.amp[0] = s.amp[1] = amp;
    return s;
}

AudioSimSource AudioSimSource::MakeScript(std::vector<BYTE> bytes, bool loop)
{
    AudioSimSource s;
    s.kind = Script;
    s.bytes = std::move(bytes);
    s.loop = loop;
    return s;
}

namespace {

// The largest file the simulated card takes as its input (a 256 MB WAV file is some 25 minutes of
// 48 kHz stereo 32-bit samples).
constexpr int64 kMaxSourceFileBytes = int64(256) << 20;

// The whole of a regular file of at most kMaxSourceFileBytes; false with the reason in error for
// anything else (a folder, a FIFO or device, which could block or never end, a larger file, a
// failed read).
bool ReadSourceFile(const std::string& path, std::vector<BYTE>& all, std::string& error)
{
    // A file that is not a regular file fails at open with its own message. The size is checked
    // against the limit before any memory is taken; an empty file reads as an empty vector and
    // succeeds.
    platform::File f;
    if (!f.Open(path, platform::File::modeRead)) {
        error = f.LastError() == platform::kErrorNotRegularFile
                    ? path + " is not a regular file (a FIFO, a device or a socket)"
                    : "cannot open the file " + path + " (" + platform::ErrorText(f.LastError()) + ")";
        return false;
    }
    const int64 size = f.Size();
    if (size < 0) {
        error = "cannot read the file " + path + " (" + platform::ErrorText(f.LastError()) + ")";
        return false;
    }
    if (size > kMaxSourceFileBytes) {
        error = path + " is larger than 256 MB";
        return false;
    }
    all.resize(std::size_t(size));
    const std::size_t got = all.empty() ? 0 : f.Read(all.data(), all.size());
    // A short count with no error recorded means the file shrank after its size was read.
    if (got != all.size()) {
        error = "cannot read the file " + path +
                (f.LastError() ? " (" + platform::ErrorText(f.LastError()) + ")" : std::string(" (it got shorter)"));
        return false;
    }
    return true;
}

}  // namespace

// Keeps the data chunk's bytes as they are; the format chunk is not read, and any failure returns
// false without a reason. Sizes are held in 64 bits so body plus size cannot wrap, and a data size
// past the file's end is cut at the end.
bool AudioSimSource::MakeWavData(const std::string& path, AudioSimSource& source, bool loop)
{
    std::vector<BYTE> all;
    std::string error;
    if (!ReadSourceFile(path, all, error))
        return false;
    auto u32 = [&](std::size_t at) {
        return DWORD(all[at]) | (DWORD(all[at + 1]) << 8) | (DWORD(all[at + 2]) << 16) | (DWORD(all[at + 3]) << 24);
    };
    if (all.size() < 12 || std::string(all.begin(), all.begin() + 4) != "RIFF" ||
        std::string(all.begin() + 8, all.begin() + 12) != "WAVE")
        return false;
    std::size_t at = 12;
    while (at + 8 <= all.size()) {
        const std::string id(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + 4));
        const std::uint64_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (id == "data") {
            const std::size_t end = std::size_t(std::min<std::uint64_t>(all.size(), body + size));
            source = AudioSimSource{};
            source.kind = WavData;
            source.bytes.assign(all.begin() + std::ptrdiff_t(body), all.begin() + std::ptrdiff_t(end));
            source.loop = loop;
            return true;
        }
        // Chunks are padded to even length. Example: a 17-byte chunk whose header starts at 12
        // puts the next header at 12 + 8 + 17 + 1 = 38.
        at = std::size_t(body + size + (size & 1));
    }
    return false;
}

namespace {

// Little-endian fields of a byte vector; the caller has checked the bounds.
DWORD LeU32(const std::vector<BYTE>& b, std::size_t at)
{
    return DWORD(b[at]) | (DWORD(b[at + 1]) << 8) | (DWORD(b[at + 2]) << 16) | (DWORD(b[at + 3]) << 24);
}
WORD LeU16(const std::vector<BYTE>& b, std::size_t at) { return WORD(b[at] | (b[at + 1] << 8)); }

// The most samples a WAV source keeps (all channels together): 32 M floats, 128 MB.
constexpr std::size_t kMaxSourceSamples = std::size_t(1) << 25;

// Only spaces and tabs are trimmed; a value that is all blanks gives an empty string.
std::string Trimmed(const std::string& s)
{
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    const auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// A decimal number in the C locale, the whole text.
bool ParseNumber(const std::string& text, double& value)
{
    const std::string t = Trimmed(text);
    if (t.empty())
        return false;
    const char* first = t.data();
    // from_chars takes no leading '+', so one is skipped. Text after the number, infinities and
    // NaN are all refused.
    if (*first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() && std::isfinite(value);
}

}  // namespace

const char* const kSimInputForms =
    "tone:F1,A1,F2,A2 (Hz, dBFS), noise, sweep, silence, or the path of a WAV file";

bool AudioSimSource::MakeWavSamples(const std::string& path, AudioSimSource& source, std::string& error)
{
    std::vector<BYTE> all;
    return ReadSourceFile(path, all, error) && WavSamplesFromBytes(all, path, source, error);
}

// The last "fmt " chunk before the data chunk sets the format. For an extensible format (0xFFFE),
// the sub-format's leading code stands in as the tag.
bool AudioSimSource::WavSamplesFromBytes(const std::vector<BYTE>& all, const std::string& path, AudioSimSource& source,
                                         std::string& error)
{
    if (all.size() < 12 || std::string(all.begin(), all.begin() + 4) != "RIFF" ||
        std::string(all.begin() + 8, all.begin() + 12) != "WAVE") {
        error = path + " is not a WAV file";
        return false;
    }
    int tag = -1, channels = 0, bits = 0;
    DWORD rate = 0;
    std::size_t at = 12;
    while (at + 8 <= all.size()) {
        const std::string id(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + 4));
        const std::uint64_t size = LeU32(all, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= all.size()) {
            tag = LeU16(all, body);
            channels = LeU16(all, body + 2);
            rate = LeU32(all, body + 4);
            bits = LeU16(all, body + 14);
            if (tag == 0xFFFE && size >= 26 && body + 26 <= all.size())
                tag = LeU16(all, body + 24);  // the sub-format's leading code
        } else if (id == "data") {
            const bool isFloat = tag == 3;
            if (tag < 0) {
                error = path + " has no format before its data";
                return false;
            }
            if (!((tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) || (isFloat && bits == 32)) ||
                channels < 1 || channels > 16 || rate < 1000 || rate > 768000) {
                error = path + " is not PCM of 8, 16, 24 or 32 bits (or 32-bit floats), 1 to 16 channels";
                return false;
            }
            const std::size_t end = std::size_t(std::min<std::uint64_t>(all.size(), body + size));
            const std::size_t bps = std::size_t(bits / 8);
            const std::size_t frameBytes = bps * std::size_t(channels);
            // A part frame at the end is dropped, and the count is capped by kMaxSourceSamples.
            // Example: stereo keeps at most 2^24 frames.
            std::size_t frames = (end - body) / frameBytes;
            frames = std::min(frames, kMaxSourceSamples / std::size_t(channels));
            if (frames == 0) {
                error = path + " holds no samples";
                return false;
            }
            source = AudioSimSource{};
            source.kind = Samples;
            source.loop = true;
            source.sampleChannels = channels;
            source.sampleRate = double(rate);
            source.samples.resize(frames * std::size_t(channels));
            for (std::size_t i = 0; i < source.samples.size(); ++i) {
                const std::size_t p = body + i * bps;
                double v = 0.0;
                if (isFloat) {
                    const DWORD u = LeU32(all, p);
                    float x;
                    std::memcpy(&x, &u, sizeof x);
                    v = std::isfinite(x) ? double(x) : 0.0;
                } else if (bits == 8) {
                    // 8-bit data is unsigned, centred on 128. 16-bit divides by 32768, so -32768
                    // gives exactly -1.0.
                    v = (double(all[p]) - 128.0) / 128.0;
                } else if (bits == 16) {
                    v = double(std::int16_t(LeU16(all, p))) / 32768.0;
                } else if (bits == 24) {
                    std::int32_t x = std::int32_t(DWORD(all[p]) | (DWORD(all[p + 1]) << 8) | (DWORD(all[p + 2]) << 16));
                    // Sign-extends 24 bits: 0xFFFFFF becomes -1, giving -1/8388608.
                    if (x & 0x800000)
                        x -= 0x1000000;
                    v = double(x) / 8388608.0;
                } else {
                    v = double(std::int32_t(LeU32(all, p))) / 2147483648.0;
                }
                source.samples[i] = float(v);
            }
            return true;
        }
        at = std::size_t(body + size + (size & 1));
    }
    error = path + " has no data chunk";
    return false;
}

AudioSimSource AudioSim::ProgramDefault()
{
    // Linear levels from dBFS: -6 dB is about 0.501 at 1 kHz, and -12 dB is about 0.251 at 440 Hz.
    return AudioSimSource::MakeTone(1000.0, std::pow(10.0, -6.0 / 20.0), 440.0, std::pow(10.0, -12.0 / 20.0));
}

namespace {

// The keywords must match exactly after trimming. Any text that begins with "tone" is read as a
// tone and never as a path. Everything else is taken as a WAV file path.
bool ParseInput(const std::string& text, AudioSimSource& source, std::string& error)
{
    const std::string t = Trimmed(text);
    if (t == "silence") {
        source = AudioSimSource{};
        return true;
    }
    if (t == "noise") {
        source = AudioSimSource::MakeNoise(1, 0.5);
        return true;
    }
    if (t == "sweep") {
        source = AudioSimSource::MakeSweep(20.0, 20000.0, 5.0, 0.5);
        return true;
    }
    if (t.rfind("tone", 0) == 0) {
        std::vector<std::string> parts;
        // Example: "tone:1000,-6,440,-12" splits into four parts at the commas, while "tone:1,2,3"
        // gives three and is refused. Levels are in dBFS, so -6 becomes about 0.501.
        if (t.size() > 5 && t[4] == ':') {
            std::size_t from = 5;
            for (;;) {
                const std::size_t comma = t.find(',', from);
                parts.push_back(t.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
        }
        double v[4] = {};
        bool ok = parts.size() == 4;
        for (std::size_t i = 0; ok && i < 4; ++i)
            ok = ParseNumber(parts[i], v[i]);
        if (!ok) {
            error = "\"" + t + "\" is not tone:F1,A1,F2,A2 with four numbers";
            return false;
        }
        if (v[0] <= 0.0 || v[2] <= 0.0 || v[0] > 384000.0 || v[2] > 384000.0) {
            error = "\"" + t + "\": a tone's frequency must lie above 0 and at most 384000 Hz";
            return false;
        }
        if (v[1] > 0.0 || v[3] > 0.0) {
            error = "\"" + t + "\": a tone's level must be at most 0 dBFS";
            return false;
        }
        source = AudioSimSource::MakeTone(v[0], std::pow(10.0, v[1] / 20.0), v[2], std::pow(10.0, v[3] / 20.0));
        return true;
    }
    if (t.empty()) {
        error = "the value is empty";
        return false;
    }
    return AudioSimSource::MakeWavSamples(t, source, error);
}

}  // namespace

// Control characters and DEL in the reason become '?'.
bool AudioSim::Parse(const std::string& text, AudioSimSource& source, std::string& error)
{
    if (ParseInput(text, source, error))
        return true;
    // The reason quotes the value, which may hold line breaks: it stays one line.
    for (char& c : error)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return false;
}

// A bad environment value prints the reason and the accepted forms, and the default tone is kept.
// Every input device gets the same source, and the real-time clock is started.
AudioSimSource AudioSim::StartForProgram()
{
    AudioSimSource source = ProgramDefault();
    const char* e = std::getenv("MARVOLET_SIM_INPUT");
    if (e && *e) {
        std::string error;
        AudioSimSource chosen;
        if (Parse(e, chosen, error))
            source = std::move(chosen);
        else
            std::fprintf(stderr, "MARVOLET_SIM_INPUT: %s; accepted: %s. Using the default tone.\n", error.c_str(),
                         kSimInputForms);
    }
    SimBackend::EnsureSlots();
    for (std::size_t i = 0; i < State().sources.size(); ++i)
        State().sources[i] = source;
    SetRealTime(true);
    return source;
}

// Refused while any SimDevice exists, since each device holds its index into these lists. The
// sources are reset to the default silence and the sinks are emptied.
BOOL AudioSim::Configure(const std::vector<AudioSimDeviceConfig>& inputs, const std::vector<AudioSimDeviceConfig>& outputs)
{
    if (!g_simDevices.empty())
        return FALSE;
    State().devices[0] = inputs;
    State().devices[1] = outputs;
    State().sources.assign(inputs.size(), AudioSimSource{});
    State().sinks.assign(outputs.size(), AudioSimSink{});
    return TRUE;
}

// With devices still open, Configure refuses and the device lists stay as they were; the faults
// and counters are reset either way.
void AudioSim::ResetAll()
{
    SetRealTime(false);
    State().faults = AudioSimFaults{};
    Configure(DefaultDevices("Simulated Input"), DefaultDevices("Simulated Output"));
    AudioCounters() = AudioCallCounters{};
}

void AudioSim::SetSource(int inputIndex, const AudioSimSource& source)
{
    SimBackend::EnsureSlots();
    if (inputIndex >= 0 && inputIndex < int(State().sources.size()))
        State().sources[std::size_t(inputIndex)] = source;
}

// An index out of range gets a shared sink that is always empty.
const AudioSimSink& AudioSim::Sink(int outputIndex)
{
    SimBackend::EnsureSlots();
    static const AudioSimSink empty;
    if (outputIndex < 0 || outputIndex >= int(State().sinks.size()))
        return empty;
    return State().sinks[std::size_t(outputIndex)];
}

void AudioSim::ClearSink(int outputIndex)
{
    SimBackend::EnsureSlots();
    if (outputIndex >= 0 && outputIndex < int(State().sinks.size()))
        State().sinks[std::size_t(outputIndex)] = AudioSimSink{};
}

AudioSimFaults& AudioSim::Faults() { return State().faults; }

void AudioSim::AdvanceFrames(std::int64_t frames)
{
    // The list is copied and each device is looked up again before its turn. A device destroyed
    // during an earlier device's Advance is skipped, and one created then waits for the next call.
    const std::vector<SimDevice*> devices = g_simDevices;
    for (SimDevice* d : devices)
        if (std::find(g_simDevices.begin(), g_simDevices.end(), d) != g_simDevices.end())
            d->Advance(frames);
}

void AudioSim::AdvanceMs(double ms)
{
    const std::vector<SimDevice*> devices = g_simDevices;
    for (SimDevice* d : devices)
        if (std::find(g_simDevices.begin(), g_simDevices.end(), d) != g_simDevices.end())
            d->AdvanceMs(ms);
}

void AudioSim::RunUntilQuiet() { AudioDispatcherRunUntilQuiet(); }

namespace {

// Example: 10500000 ns since the last tick advances every device by 10.5 ms.
void RealTimeTick()
{
    SimState& s = State();
    const qint64 now = s.wall.nsecsElapsed();
    const qint64 dt = now - s.lastNs;
    s.lastNs = now;
    if (dt > 0)
        AudioSim::AdvanceMs(double(dt) / 1e6);
}

// The timer wakes the user-interface thread only when a buffer is due (at most a quarter of a
// second apart while nothing is, so a device started by other means is picked up).
void RealTimeSchedule()
{
    SimState& s = State();
    if (!s.timer)
        return;
    double wait = 250.0;
    for (SimDevice* d : g_simDevices) {
        const double due = d->MsUntilDue();
        if (due >= 0.0)
            wait = std::min(wait, due);
    }
    // The devices stand where the last tick left them.
    wait -= double(s.wall.nsecsElapsed() - s.lastNs) / 1e6;
    s.timer->start(int(std::ceil(std::max(0.0, wait))));
}

}  // namespace

void AudioSim::SetRealTime(bool on)
{
    SimState& st = State();
    // Turning the clock off deletes the timer, which leaves the clock manual.
    if (!on) {
        if (st.timer) {
            st.timer->stop();
            delete st.timer;
            st.timer = nullptr;
        }
        return;
    }
    // Needs a running QCoreApplication, which becomes the timer's parent; a second call while a
    // timer exists does nothing.
    if (st.timer || !QCoreApplication::instance())
        return;
    st.timer = new QTimer(QCoreApplication::instance());
    st.timer->setSingleShot(true);
    st.timer->setTimerType(Qt::PreciseTimer);
    st.wall.start();
    st.lastNs = 0;
    QObject::connect(st.timer, &QTimer::timeout, [] {
        ++State().clockWakeUps;
        RealTimeTick();
        // The buffers the tick completed reach their listeners on this wake-up.
        AudioDispatcherTurnNow();
        RealTimeSchedule();
    });
    // If the application deletes the timer first, State stops pointing at it.
    QObject::connect(st.timer, &QObject::destroyed, [] { State().timer = nullptr; });
    RealTimeSchedule();
}

int AudioSim::ClockWakeUps() { return State().clockWakeUps; }

std::int64_t AudioSim::FramesProcessed(AudioDir dir, int index)
{
    // Gives the count of the first open device of that direction and index, or 0 when none is
    // open.
    for (SimDevice* d : g_simDevices)
        if (d->Direction() == dir && d->Index() == index && d->IsOpen())
            return d->Frames();
    return 0;
}

}  // namespace platform
