// The device layer's common part: backend choice, the device base, the stream core and the
// delivery of notices on the user-interface thread.
#include "platform/AudioCore.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Wake-up

AudioWake::AudioWake() { m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

// Closes the eventfd only if the constructor's eventfd call succeeded; a failed create leaves m_fd
// at -1, and nothing is closed.
AudioWake::~AudioWake()
{
    if (m_fd >= 0)
        close(m_fd);
}

void AudioWake::Signal()
{
    // Orders the caller's queue push before the look at the pending flag; pairs with the same
    // step in Acknowledge so that a record pushed after the consumer's last look always wakes it.
    m_order.fetch_add(1, std::memory_order_seq_cst);
    // Only the caller that turns m_pending from false to true writes to the eventfd. A burst of
    // completions between two Acknowledge calls therefore costs one system call, and later callers
    // skip the write until Acknowledge clears the flag.
    if (!m_pending.exchange(true, std::memory_order_seq_cst)) {
        const std::uint64_t one = 1;
        // Adding 1 to the eventfd counter makes the descriptor readable, which fires the
        // dispatcher's QSocketNotifier on the user-interface thread.
        ssize_t n = write(m_fd, &one, sizeof one);
        (void)n;  // EAGAIN means the counter is already non-zero: the loop will wake anyway
    }
}

void AudioWake::Acknowledge()
{
    std::uint64_t v = 0;
    // Reading resets the counter to zero, so the notifier stops reporting the descriptor as
    // readable. On an empty counter the non-blocking read just fails, which is harmless.
    ssize_t n = read(m_fd, &v, sizeof v);
    (void)n;
    // The flag is cleared before the ordering step and before the caller looks at any queue. A
    // producer that pushes after that look then finds the flag false and writes again. If the flag
    // were cleared after the look, a push in between would find it still true and no wake-up would
    // follow.
    m_pending.store(false, std::memory_order_seq_cst);
    m_order.fetch_add(1, std::memory_order_seq_cst);
}

// A function-local static, created on first use and shared by every device and by the dispatcher,
// which watches its descriptor.
static AudioWake& TheWake()
{
    static AudioWake wake;  // outlives every device: callback threads may signal it
    return wake;
}

// ---------------------------------------------------------------------------------------------
// Stream core (real-time side)

void AudioStreamCore::Configure(int bytesPerFrame, BYTE silence, AudioWake* wake)
{
    // A non-positive block size becomes 1, so the rounding divisions in the overrun and underrun
    // counts never divide by zero.
    m_bytesPerFrame = bytesPerFrame > 0 ? bytesPerFrame : 1;
    m_silence = silence;
    m_wake = wake;
}

// Reports the buffer in progress as finished and tags it with the current session, so the
// user-interface thread can tell records made before a Reset or reallocation. Clearing curBuffer
// makes the next Process call pop a fresh buffer.
void AudioStreamCore::Complete(std::uint32_t bytes)
{
    AudioCompletion c;
    c.session = session.load(std::memory_order_relaxed);
    c.buffer = curBuffer;
    c.bytes = bytes;
    done.Push(c);  // cannot be full: at most 512 buffers are out at a time
    curBuffer = -1;
    curPos = 0;
    curLen = 0;
    if (m_wake)
        m_wake->Signal();
}

// Spreads one callback's bytes over as many queued buffers as needed, and continues a partly
// filled buffer from the previous callback. Example with 4 bytes per frame and 256 frames, so 1024
// bytes, and a 4096-byte buffer at curPos 3584: 512 bytes finish that buffer, then the next buffer
// is popped and takes the other 512.
void AudioStreamCore::ProcessInput(const BYTE* in, unsigned long frames)
{
    const std::uint64_t total = std::uint64_t(frames) * std::uint64_t(m_bytesPerFrame);
    std::uint64_t off = 0;
    while (off < total) {
        if (curBuffer < 0) {
            AudioQueuedBuffer q;
            if (!toDevice.Pop(q)) {
                // With no buffer to record into, the remaining bytes are dropped and counted as
                // frames, rounded up. For example, 6 bytes left at 4 bytes per frame counts as 2
                // frames.
                const std::uint64_t left = total - off;
                overrunFrames.fetch_add(std::int64_t((left + m_bytesPerFrame - 1) / m_bytesPerFrame),
                                        std::memory_order_relaxed);
                return;
            }
            curBuffer = q.buffer;
            curLen = q.bytes;
            curPos = 0;
        }
        const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(curLen - curPos, total - off));
        BYTE* dst = m_data[curBuffer] + curPos;
        // When the host passes no input data, silence is written instead, so the buffer still
        // advances and completes on time.
        if (in)
            std::memcpy(dst, in + off, n);
        else
            std::memset(dst, m_silence, n);
        curPos += n;
        off += n;
        // Input always fills a buffer to its end, so the record reports the whole curLen.
        if (curPos >= curLen)
            Complete(curLen);
    }
}

void AudioStreamCore::ProcessOutput(BYTE* out, unsigned long frames)
{
    const std::uint64_t total = std::uint64_t(frames) * std::uint64_t(m_bytesPerFrame);
    // While paused the whole block is silence and nothing is popped or counted as underrun.
    // curBuffer and curPos keep their place, so Restart resumes mid-buffer.
    if (paused.load(std::memory_order_acquire)) {
        std::memset(out, m_silence, total);
        return;
    }
    std::uint64_t off = 0;
    while (off < total) {
        if (curBuffer < 0) {
            AudioQueuedBuffer q;
            if (!toDevice.Pop(q)) {
                const std::uint64_t left = total - off;
                // The rest of the block is padded with silence, and those frames, rounded up, are
                // added to the underrun count.
                std::memset(out + off, m_silence, left);
                underrunFrames.fetch_add(std::int64_t((left + m_bytesPerFrame - 1) / m_bytesPerFrame),
                                         std::memory_order_relaxed);
                return;
            }
            curBuffer = q.buffer;
            curLen = q.bytes;
            curPos = 0;
        }
        const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(curLen - curPos, total - off));
        // Output plays only curLen bytes, the length given to WriteBuffer, and then reports that
        // same length as done.
        std::memcpy(out + off, m_data[curBuffer] + curPos, n);
        curPos += n;
        off += n;
        if (curPos >= curLen)
            Complete(curLen);
    }
}

// A Failed record carries no buffer (-1) and no bytes. When Drain sees it, it sets m_failed: Start
// then returns AUDIO_DEVICE_LOST, and Reset no longer restarts an output stream.
void AudioStreamCore::ReportFailure(AudioStatus status)
{
    AudioCompletion c;
    c.session = session.load(std::memory_order_relaxed);
    c.kind = AudioCompletion::Failed;
    c.status = status;
    done.Push(c);
    if (m_wake)
        m_wake->Signal();
}

// ---------------------------------------------------------------------------------------------
// Dispatcher (user-interface thread)

namespace {

// A child of the application object, so it is destroyed with it. Each activation of the wake
// descriptor's notifier runs one Turn.
class AudioDispatcher : public QObject {
public:
    AudioDispatcher() : QObject(QCoreApplication::instance())
    {
        m_notifier = new QSocketNotifier(TheWake().Fd(), QSocketNotifier::Read, this);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { Turn(); });
    }
    ~AudioDispatcher() override;

    void Add(AudioDeviceBase* d) { m_devices.push_back(d); }
    void Remove(AudioDeviceBase* d)
    {
        // The erase-remove pattern drops every occurrence of the device, so a repeated Remove does
        // no harm.
        m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), d), m_devices.end());
    }
    // Looks a device up by id rather than by pointer. A listener may destroy a device, and its
    // address may then be reused. Ids come from a counter that only grows, so a stale id finds
    // nothing.
    AudioDeviceBase* Find(std::uint64_t id) const
    {
        for (AudioDeviceBase* d : m_devices)
            if (d->Id() == id)
                return d;
        return nullptr;
    }
    int Count() const { return int(m_devices.size()); }
    bool Delivering() const { return m_delivering; }
    bool AnyNotices() const
    {
        for (AudioDeviceBase* d : m_devices)
            if (d->HasNotices())
                return true;
        return false;
    }

    void Turn();

private:
    QSocketNotifier* m_notifier = nullptr;
    std::vector<AudioDeviceBase*> m_devices;
    bool m_delivering = false;
    bool m_again = false;
};

AudioDispatcher* g_dispatcher = nullptr;
std::vector<AudioDeviceBase*> g_orphans;  // devices opened without a QCoreApplication

AudioDispatcher::~AudioDispatcher()
{
    g_dispatcher = nullptr;
}

// Created only when a QCoreApplication exists; otherwise the result is null and Activate files the
// device under g_orphans.
AudioDispatcher* Dispatcher()
{
    if (!g_dispatcher && QCoreApplication::instance())
        g_dispatcher = new AudioDispatcher;
    return g_dispatcher;
}

void AudioDispatcher::Turn()
{
    // Even a nested turn acknowledges, so the descriptor is drained and the notifier does not keep
    // firing while a listener's loop runs. m_again then records that a turn is owed.
    TheWake().Acknowledge();
    if (m_delivering) {
        // A listener runs a nested event loop: no notice until it has returned.
        m_again = true;
        return;
    }
    m_delivering = true;
    m_again = false;
    bool more = false;
    // Works from a snapshot of ids, because listeners may open or close devices and so change
    // m_devices. A device opened during this turn waits for the next one.
    std::vector<std::uint64_t> ids;
    ids.reserve(m_devices.size());
    for (AudioDeviceBase* d : m_devices)
        ids.push_back(d->Id());
    // A device that completes buffers faster than the handlers take them (a file or null
    // PCM runs as fast as it is read) must not keep this turn going for ever: each turn hands
    // over at most kMaxPerTurn notices per device and leaves the rest to the next turn, so
    // that paint, input and timer events still come in between.
    constexpr int kMaxPerTurn = 64;
    for (std::uint64_t id : ids) {
        for (int delivered = 0;; ++delivered) {
            AudioDeviceBase* d = Find(id);
            if (!d)
                break;
            if (delivered == kMaxPerTurn) {
                if (d->HasNotices())
                    more = true;
                break;
            }
            AudioCompletion c;
            // A false result while HasNotices is still true means the notice is being held back
            // (holdTurns, or reset notices not yet released), so another turn is requested.
            if (!d->NextNotice(c)) {
                if (d->HasNotices())
                    more = true;  // held back this turn
                break;
            }
            const bool oneAtATime = d->DeliveryFaults().oneAtATime;
            AudioListener* l = d->Listener();
            // A plain message box raised by the handler waits for the next event-loop turn.
            DeviceHandlerScope handlerScope;
            // Failed records go to OnAudioDeviceFailed with their status; every other record
            // becomes an AudioNotice carrying the device's direction.
            if (c.kind == AudioCompletion::Failed) {
                l->OnAudioDeviceFailed(*d, c.session, AudioStatus(c.status));
            } else {
                AudioNotice n;
                n.dir = d->Direction();
                n.session = c.session;
                n.buffer = c.buffer;
                n.bytes = c.bytes;
                n.reset = c.reset ? TRUE : FALSE;
                l->OnAudioBuffer(*d, n);
            }
            // d may have been closed or destroyed by the listener; it is looked up again.
            if (oneAtATime) {
                more = true;
                break;
            }
        }
    }
    // The flag is cleared before signalling, so the turn this wake-up causes actually delivers
    // instead of only setting m_again. Leftover notices, and a turn refused by a nested loop, are
    // handled in a later event-loop turn.
    m_delivering = false;
    if (more || m_again)
        TheWake().Signal();
}

}  // namespace

void AudioDispatcherWake() { TheWake().Signal(); }

void AudioDispatcherTurnNow()
{
    // Does nothing without a dispatcher or notices. Inside a delivery, Turn only sets m_again, as
    // a woken turn would.
    if (g_dispatcher && g_dispatcher->AnyNotices())
        g_dispatcher->Turn();
}

bool AudioDispatcherDelivering() { return g_dispatcher && g_dispatcher->Delivering(); }

// Alternates event processing with a check for undelivered notices, up to maxTurns times. One more
// pass after the loop processes whatever the last turn's listeners queued.
void AudioDispatcherRunUntilQuiet(int maxTurns)
{
    if (!QCoreApplication::instance())
        return;
    // Inside a delivery, Turn would refuse, so looping here could never quiet the devices: the
    // events are processed only once.
    if (AudioDispatcherDelivering()) {
        QCoreApplication::processEvents();  // nested: nothing can be delivered here
        return;
    }
    for (int i = 0; i < maxTurns; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!g_dispatcher || !g_dispatcher->AnyNotices())
            break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int AudioOpenDevices()
{
    // Counts registered devices plus orphans. SetAudioBackend and AudioRefreshDevices refuse while
    // this is above zero.
    return (g_dispatcher ? g_dispatcher->Count() : 0) + int(g_orphans.size());
}

// ---------------------------------------------------------------------------------------------
// Device base

AudioCallCounters& AudioCounters()
{
    static AudioCallCounters counters;
    return counters;
}

// These counters are shared by all devices and start at 1, so sessions and ids are unique in the
// process, and the default session 0 of an AudioCompletion matches none of them.
static std::uint64_t g_nextSession = 1;
static std::uint64_t g_nextDeviceId = 1;

// 8-bit PCM samples are unsigned, with silence at the midpoint 0x80; 16- and 24-bit samples are
// signed, with silence at 0.
static BYTE SilenceFor(const WAVEFORMATEX& wfx) { return wfx.wBitsPerSample == 8 ? 0x80 : 0x00; }

AudioDeviceBase::AudioDeviceBase(AudioDir dir, const WAVEFORMATEX& wfx, AudioListener* listener)
    : m_dir(dir), m_wfx(wfx), m_listener(listener), m_id(g_nextDeviceId++)
{
    // The block alignment is used as bytes per frame, for example 4 for 16-bit stereo. Every
    // device shares the one wake descriptor.
    m_core.Configure(wfx.nBlockAlign, SilenceFor(wfx), &TheWake());
    NewSession();
}

AudioDeviceBase::~AudioDeviceBase()
{
    // Backends call Shutdown in their destructors; this only makes sure the dispatcher forgets
    // the device.
    if (g_dispatcher)
        g_dispatcher->Remove(this);
    g_orphans.erase(std::remove(g_orphans.begin(), g_orphans.end(), this), g_orphans.end());
}

// The device is registered for delivery before an output stream starts, so notices from the very
// first callback already have a dispatcher. An input stream waits for Start.
AudioStatus AudioDeviceBase::Activate()
{
    if (AudioDispatcher* d = Dispatcher())
        d->Add(this);
    else
        g_orphans.push_back(this);  // no event loop: nothing is ever delivered
    if (m_dir == AudioDir::Output) {
        const AudioStatus s = HostStart();
        if (s != AUDIO_OK)
            return s;
        m_hostRunning = true;
    }
    return AUDIO_OK;
}

void AudioDeviceBase::NewSession()
{
    // The session goes into the core so the callback tags its records with it. Records carrying an
    // older session belong to buffers given out before this call.
    m_session = g_nextSession++;
    m_core.session.store(m_session, std::memory_order_relaxed);
}

void AudioDeviceBase::StopHostIfRunning()
{
    // After HostStop the callback has ended, so the user-interface thread may then touch curBuffer
    // and both queues.
    if (m_hostRunning) {
        HostStop();
        m_hostRunning = false;
    }
}

// Drain clears the queued flag of each finished buffer, so the buffer may be queued again and
// Close or AllocateBuffers see it free. The range check skips the -1 of failure records.
void AudioDeviceBase::Drain()
{
    AudioCompletion c;
    while (m_core.done.Pop(c)) {
        if (c.kind == AudioCompletion::Failed) {
            m_failed = true;
        } else if (c.buffer >= 0 && c.buffer < int(m_queued.size())) {
            m_queued[c.buffer] = 0;
        }
        OnDrained(c);
        m_pending.push_back(c);
    }
}

bool AudioDeviceBase::HasNotices()
{
    // A closed device reports no notices. Held reset notices count only once a later notice has
    // released them.
    if (!m_open)
        return false;
    Drain();
    return !m_pending.empty() || (m_releaseLate && !m_late.empty());
}

// Example with late reset notices on and pending [R1 reset, R2 reset, N3]: R1 and R2 move to
// m_late and N3 is returned with m_releaseLate set. The next calls return R1, then R2; once m_late
// is empty the flag is cleared again.
bool AudioDeviceBase::NextNotice(AudioCompletion& c)
{
    if (!m_open)
        return false;
    Drain();
    // Each call made while notices wait uses up one held turn and delivers nothing.
    if (m_faults.holdTurns > 0 && !m_pending.empty()) {
        --m_faults.holdTurns;
        return false;
    }
    if (!m_late.empty() && (m_releaseLate || !m_faults.lateResetNotices)) {
        c = m_late.front();
        m_late.pop_front();
        return true;
    }
    m_releaseLate = false;
    while (!m_pending.empty()) {
        c = m_pending.front();
        m_pending.pop_front();
        if (m_faults.lateResetNotices && c.reset) {
            m_late.push_back(c);
            continue;
        }
        // The held reset notices follow the first notice of a later session.
        m_releaseLate = !m_late.empty();
        return true;
    }
    return false;
}

namespace {

// The prologue every device call shares: a closed device first, then, for a call that belongs to
// one direction, a device of the other.
AudioStatus CheckCall(bool open, AudioDir dir, std::optional<AudioDir> wanted = std::nullopt)
{
    // A closed device takes precedence, so a closed device of the wrong direction reports
    // AUDIO_CLOSED.
    if (!open)
        return AUDIO_CLOSED;
    if (wanted && dir != *wanted)
        return AUDIO_WRONG_DIRECTION;
    return AUDIO_OK;
}

}  // namespace

AudioStatus AudioDeviceBase::AllocateBuffers(int count, DWORD bytes)
{
    ++AudioCounters().allocates;
    if (const AudioStatus s = CheckCall(m_open, m_dir); s != AUDIO_OK)
        return s;
    // At most kAudioMaxBuffers (512) buffers, each at least one byte.
    if (count < 1 || count > kAudioMaxBuffers || bytes == 0)
        return AUDIO_INVALID_PARAM;
    Drain();
    // Reallocation is refused while any buffer is still out, after Drain has collected those
    // already finished, because the callback may still be reading or writing the old memory.
    if (std::find(m_queued.begin(), m_queued.end(), 1) != m_queued.end())
        return AUDIO_STILL_QUEUED;
    std::vector<std::vector<BYTE>> buffers;
    std::vector<BYTE*> pointers;
    // The new buffers are built in locals, so a bad_alloc leaves the old buffers, pointers and
    // size untouched.
    try {
        buffers.resize(std::size_t(count));
        for (auto& b : buffers)
            b.assign(bytes, 0);
        for (auto& b : buffers)
            pointers.push_back(b.data());
    } catch (const std::bad_alloc&) {
        return AUDIO_NO_MEMORY;
    }
    m_buffers.swap(buffers);
    m_pointers.swap(pointers);
    m_bufferBytes = bytes;
    m_queued.assign(std::size_t(count), 0);
    // The core keeps a raw pointer into m_pointers' storage, which stays valid until the next
    // reallocation swaps it.
    m_core.SetBuffers(m_pointers.data());
    NewSession();
    return AUDIO_OK;
}

BYTE* AudioDeviceBase::Buffer(int i)
{
    // An out-of-range number gives null rather than failing.
    if (i < 0 || i >= int(m_buffers.size()))
        return nullptr;
    return m_buffers[std::size_t(i)].data();
}

int AudioDeviceBase::QueuedCount()
{
    Drain();
    return int(std::count(m_queued.begin(), m_queued.end(), 1));
}

// Input only. The whole buffer (m_bufferBytes) is queued. Each index can be flagged only once
// until it is drained, so at most 512 entries are ever in the 1023-slot toDevice queue.
AudioStatus AudioDeviceBase::AddBuffer(int i)
{
    ++AudioCounters().adds;
    if (const AudioStatus s = CheckCall(m_open, m_dir, AudioDir::Input); s != AUDIO_OK)
        return s;
    if (i < 0 || i >= int(m_buffers.size()))
        return AUDIO_INVALID_PARAM;
    // The injected fault comes after the range check and before the queued flag, so a failed add
    // leaves the buffer free.
    if (const AudioStatus f = InjectedFault("add"); f != AUDIO_OK)
        return f;
    if (m_queued[std::size_t(i)])
        return AUDIO_BUFFER_QUEUED;
    m_queued[std::size_t(i)] = 1;
    m_core.toDevice.Push({i, m_bufferBytes});
    return AUDIO_OK;
}

AudioStatus AudioDeviceBase::Start()
{
    ++AudioCounters().starts;
    if (const AudioStatus s = CheckCall(m_open, m_dir, AudioDir::Input); s != AUDIO_OK)
        return s;
    if (m_failed)
        return AUDIO_DEVICE_LOST;
    if (const AudioStatus f = InjectedFault("start"); f != AUDIO_OK)
        return f;
    // The host stream starts only once; further Start calls only set m_started again.
    if (!m_hostRunning) {
        const AudioStatus s = HostStart();
        if (s != AUDIO_OK)
            return s;
        m_hostRunning = true;
    }
    m_started = true;
    return AUDIO_OK;
}

// Stops the host first so the callback has ended. A partly recorded buffer then comes back with
// the bytes written so far; for example, curPos 1000 of 4096 gives a 1000-byte notice. Buffers
// still waiting in toDevice stay queued for the next Start.
AudioStatus AudioDeviceBase::Stop()
{
    ++AudioCounters().stops;
    if (const AudioStatus s = CheckCall(m_open, m_dir, AudioDir::Input); s != AUDIO_OK)
        return s;
    StopHostIfRunning();
    m_started = false;
    Drain();
    if (m_core.curBuffer >= 0 && m_core.curPos > 0) {
        AudioCompletion c;
        c.session = m_session;
        c.buffer = m_core.curBuffer;
        c.bytes = m_core.curPos;
        m_queued[std::size_t(c.buffer)] = 0;
        OnDrained(c);
        m_pending.push_back(c);
        m_core.curBuffer = -1;
        m_core.curPos = 0;
        m_core.curLen = 0;
        // This record went straight to m_pending rather than through the callback's queue, so no
        // Signal has been sent for it; the dispatcher is woken here.
        AudioDispatcherWake();
    }
    return AUDIO_OK;
}

AudioStatus AudioDeviceBase::WriteBuffer(int i, DWORD bytes)
{
    ++AudioCounters().writes;
    if (const AudioStatus s = CheckCall(m_open, m_dir, AudioDir::Output); s != AUDIO_OK)
        return s;
    // An output buffer may be partly filled: bytes must lie between 1 and the allocated buffer
    // size.
    if (i < 0 || i >= int(m_buffers.size()) || bytes == 0 || bytes > m_bufferBytes)
        return AUDIO_INVALID_PARAM;
    if (const AudioStatus f = InjectedFault("write"); f != AUDIO_OK)
        return f;
    if (m_queued[std::size_t(i)])
        return AUDIO_BUFFER_QUEUED;
    m_queued[std::size_t(i)] = 1;
    m_core.toDevice.Push({i, bytes});
    return AUDIO_OK;
}

AudioStatus AudioDeviceBase::Pause()
{
    ++AudioCounters().pauses;
    return SetPaused(true);
}

AudioStatus AudioDeviceBase::Restart()
{
    ++AudioCounters().restarts;
    return SetPaused(false);
}

AudioStatus AudioDeviceBase::SetPaused(bool paused)
{
    if (const AudioStatus s = CheckCall(m_open, m_dir, AudioDir::Output); s != AUDIO_OK)
        return s;
    // Sets the flag only; the callback acts on it from its next block.
    m_core.paused.store(paused, std::memory_order_release);
    return AUDIO_OK;
}

// Stops the stream and hands every outstanding buffer back with the reset flag set, all tagged
// with the old session. Input buffers report the bytes recorded so far (0 for unstarted ones);
// output buffers report the length given to WriteBuffer. An output stream then restarts unless the
// device has failed, while input stays stopped until Start.
AudioStatus AudioDeviceBase::Reset()
{
    ++AudioCounters().resets;
    if (const AudioStatus s = CheckCall(m_open, m_dir); s != AUDIO_OK)
        return s;
    StopHostIfRunning();
    m_started = false;
    Drain();
    const bool input = m_dir == AudioDir::Input;
    auto give = [&](std::int32_t buffer, std::uint32_t bytes) {
        AudioCompletion c;
        c.session = m_session;
        c.buffer = buffer;
        c.bytes = bytes;
        c.reset = 1;
        if (buffer >= 0 && buffer < int(m_queued.size()))
            m_queued[std::size_t(buffer)] = 0;
        OnDrained(c);
        m_pending.push_back(c);
    };
    bool any = false;
    if (m_core.curBuffer >= 0) {
        give(m_core.curBuffer, input ? m_core.curPos : m_core.curLen);
        any = true;
    }
    m_core.curBuffer = -1;
    m_core.curPos = 0;
    m_core.curLen = 0;
    AudioQueuedBuffer q;
    while (m_core.toDevice.Pop(q)) {
        give(q.buffer, input ? 0 : q.bytes);
        any = true;
    }
    // The session changes only after the notices are built, so they carry the old session and
    // records from the restarted stream carry the new one.
    NewSession();
    if (any)
        AudioDispatcherWake();
    if (!input && !m_failed) {
        const AudioStatus s = HostStart();
        if (s != AUDIO_OK)
            return s;
        m_hostRunning = true;
    }
    return AUDIO_OK;
}

AudioStatus AudioDeviceBase::Close()
{
    ++AudioCounters().closes;
    if (const AudioStatus s = CheckCall(m_open, m_dir); s != AUDIO_OK)
        return s;
    Drain();
    // Close is refused while any buffer is still out.
    if (std::find(m_queued.begin(), m_queued.end(), 1) != m_queued.end())
        return AUDIO_STILL_QUEUED;
    Shutdown();
    return AUDIO_OK;
}

// Runs once, guarded by m_open. Afterwards the device receives no delivery: notices not yet
// delivered and records still in either queue are discarded, and the device leaves the
// dispatcher's list.
void AudioDeviceBase::Shutdown()
{
    if (!m_open)
        return;
    StopHostIfRunning();
    HostClose();
    m_open = false;
    m_pending.clear();
    m_late.clear();
    m_releaseLate = false;
    AudioQueuedBuffer q;
    while (m_core.toDevice.Pop(q)) {
    }
    AudioCompletion c;
    while (m_core.done.Pop(c)) {
    }
    std::fill(m_queued.begin(), m_queued.end(), 0);
    if (g_dispatcher)
        g_dispatcher->Remove(this);
    g_orphans.erase(std::remove(g_orphans.begin(), g_orphans.end(), this), g_orphans.end());
}

// ---------------------------------------------------------------------------------------------
// Backend choice and the device list

static bool g_kindChosen = false;
static AudioBackendKind g_kind = AudioBackendKind::PortAudio;
static std::string g_hostText;

AudioBackendKind AudioBackend()
{
    // Chosen once, on the first call: only the environment value sim selects the simulated
    // backend; anything else, or no value, gives PortAudio.
    if (!g_kindChosen) {
        const char* e = std::getenv("MARVOLET_AUDIO");
        g_kind = (e && std::strcmp(e, "sim") == 0) ? AudioBackendKind::Simulated : AudioBackendKind::PortAudio;
        g_kindChosen = true;
    }
    return g_kind;
}

BOOL SetAudioBackend(AudioBackendKind kind)
{
    // The backend cannot change while devices from the current one are open.
    if (AudioOpenDevices() > 0)
        return FALSE;
    g_kind = kind;
    g_kindChosen = true;
    return TRUE;
}

static AudioBackendImpl& Impl()
{
    return AudioBackend() == AudioBackendKind::Simulated ? SimAudioBackendImpl() : PortAudioBackendImpl();
}

void AudioSetHostText(const std::string& text) { g_hostText = text; }

// Example: 16-bit stereo at 44100 needs nBlockAlign 4 and nAvgBytesPerSec 176400; 24-bit mono
// needs nBlockAlign 3.
bool AudioFormatValid(const WAVEFORMATEX& w)
{
    static const DWORD rates[] = {11025, 22050, 44100, 48000, 96000, 192000};
    if (w.wFormatTag != WAVE_FORMAT_PCM)
        return false;
    if (w.nChannels != 1 && w.nChannels != 2)
        return false;
    if (w.wBitsPerSample != 8 && w.wBitsPerSample != 16 && w.wBitsPerSample != 24)
        return false;
    if (std::find(std::begin(rates), std::end(rates), w.nSamplesPerSec) == std::end(rates))
        return false;
    if (w.nBlockAlign != w.nChannels * w.wBitsPerSample / 8)
        return false;
    return w.nAvgBytesPerSec == w.nSamplesPerSec * w.nBlockAlign;
}

int AudioDeviceCount(AudioDir dir)
{
    ++AudioCounters().deviceCounts;
    return Impl().Count(dir);
}

AudioStatus AudioDescribeDevice(AudioDir dir, int index, AudioDeviceInfo& info)
{
    ++AudioCounters().describes;
    // info is cleared first, so a bad index leaves it at its defaults.
    info = AudioDeviceInfo{};
    if (index < 0 || index >= Impl().Count(dir))
        return AUDIO_BAD_DEVICE;
    return Impl().Describe(dir, index, info);
}

AudioStatus AudioCheckFormat(AudioDir dir, int index, const WAVEFORMATEX& wfx)
{
    ++AudioCounters().checks;
    if (index < 0 || index >= Impl().Count(dir))
        return AUDIO_BAD_DEVICE;
    if (!AudioFormatValid(wfx))
        return AUDIO_BAD_FORMAT;
    return Impl().Check(dir, index, wfx);
}

static AudioStatus Open(AudioDir dir, int index, const WAVEFORMATEX& wfx, AudioListener* listener,
                        std::unique_ptr<AudioDevice>& device)
{
    ++AudioCounters().opens;
    // device is emptied first, so every failure leaves it null.
    device.reset();
    if (!listener)
        return AUDIO_INVALID_PARAM;
    if (index < 0 || index >= Impl().Count(dir))
        return AUDIO_BAD_DEVICE;
    if (!AudioFormatValid(wfx))
        return AUDIO_BAD_FORMAT;
    AudioDeviceInfo info;
    if (AudioStatus s = Impl().Describe(dir, index, info); s != AUDIO_OK)
        return s;
    if (!info.readable)
        return AUDIO_NOT_READABLE;
    // A device with fewer channels than the format asks for is refused before any stream is
    // opened.
    if (info.channels < wfx.nChannels)
        return AUDIO_BAD_FORMAT;
    std::unique_ptr<AudioDeviceBase> d;
    if (AudioStatus s = Impl().Open(dir, index, wfx, listener, d); s != AUDIO_OK)
        return s;
    if (AudioStatus s = d->Activate(); s != AUDIO_OK)
        return s;  // d's destructor closes the stream
    // The host text is cleared only on success, so after a failure AudioErrorText can still append
    // it.
    g_hostText.clear();
    device = std::move(d);
    return AUDIO_OK;
}

AudioStatus AudioOpenInput(int index, const WAVEFORMATEX& wfx, AudioListener* listener,
                           std::unique_ptr<AudioDevice>& device)
{
    return Open(AudioDir::Input, index, wfx, listener, device);
}

AudioStatus AudioOpenOutput(int index, const WAVEFORMATEX& wfx, AudioListener* listener,
                            std::unique_ptr<AudioDevice>& device)
{
    return Open(AudioDir::Output, index, wfx, listener, device);
}

BOOL AudioRefreshDevices()
{
    // Refreshing the device list is refused while devices are open.
    if (AudioOpenDevices() > 0)
        return FALSE;
    Impl().Refresh();
    return TRUE;
}

std::string AudioErrorText(AudioStatus status)
{
    const char* s = "An unknown sound device error occurred.";
    bool host = false;
    // Statuses marked host get the text of the last failed host call appended in parentheses, when
    // there is one.
    switch (status) {
    case AUDIO_OK: s = "The operation completed successfully."; break;
    case AUDIO_ERROR: s = "The sound device reported an error."; host = true; break;
    case AUDIO_BAD_DEVICE: s = "There is no sound device with this number."; break;
    case AUDIO_NOT_READABLE: s = "The sound device's capabilities cannot be read."; host = true; break;
    case AUDIO_BUSY: s = "The sound device is already in use."; host = true; break;
    case AUDIO_NO_MEMORY: s = "There is not enough memory for the sound buffers."; break;
    case AUDIO_BAD_FORMAT: s = "The sound device does not support this sound format."; host = true; break;
    case AUDIO_INVALID_PARAM: s = "A buffer number, count or size is out of range."; break;
    case AUDIO_CLOSED: s = "The sound device has been closed."; break;
    case AUDIO_STILL_QUEUED: s = "Buffers are still queued at the sound device."; break;
    case AUDIO_BUFFER_QUEUED: s = "The buffer is already queued at the sound device."; break;
    case AUDIO_WRONG_DIRECTION: s = "The call does not apply to this kind of sound device."; break;
    case AUDIO_DEVICE_LOST: s = "サウンドデバイスが動作しなくなりました。"; host = true; break;
    case AUDIO_NO_BACKEND: s = "The sound system could not be started."; host = true; break;
    }
    std::string text = s;
    if (host && !g_hostText.empty())
        text += " (" + g_hostText + ")";
    constexpr std::size_t kMax = 127;
    if (text.size() > kMax) {
        std::size_t cut = kMax;
        // Continuation bytes have the form 10xxxxxx. Stepping back to the lead byte makes resize
        // drop the whole partial character. For example, with byte 127 a continuation byte and
        // byte 126 its lead byte, the cut falls at 126 and the text keeps 126 bytes.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;  // do not split a UTF-8 sequence
        text.resize(cut);
    }
    return text;
}

}  // namespace platform
