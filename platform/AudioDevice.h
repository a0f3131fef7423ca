// The sound-card devices: the one place the audio code talks to recording and playback hardware.
//
// The audio code drives the devices the way waveform-audio code drives its platform:
//
//   enumerate   AudioDeviceCount(dir), AudioDescribeDevice(dir, i, info)
//   check       AudioCheckFormat(dir, i, wfx)
//   open        AudioOpenInput(i, wfx, listener, dev) / AudioOpenOutput(i, wfx, listener, dev)
//   buffers     dev->AllocateBuffers(count <= 512, bytes); dev->Buffer(i) is buffer i's memory
//   input       AddBuffer(i), Start(), Stop(), Reset()
//   output      WriteBuffer(i, bytes), Pause(), Restart(), Reset()
//   close       Close() (fails while buffers are queued), or destroy the object
//   errors      AudioErrorText(status): one English sentence, at most 127 characters
//
// For code written in waveform-audio terms, call for call:
//   waveInGetNumDevs / waveOutGetNumDevs      AudioDeviceCount(AudioDir::Input / Output)
//   waveInGetDevCaps / waveOutGetDevCaps      AudioDescribeDevice (fails or !readable: no caps)
//   waveInOpen / waveOutOpen, CALLBACK_WINDOW AudioOpenInput / AudioOpenOutput with a listener
//   HeapAlloc of the headers and buffers      AllocateBuffers; the buffer number is the header
//   waveIn/OutPrepareHeader, UnprepareHeader  nothing (buffers are always ready)
//   waveInAddBuffer, waveInStart/Stop/Reset   AddBuffer, Start, Stop, Reset
//   waveOutWrite, Pause, Restart, Reset       WriteBuffer, Pause, Restart, Reset
//   waveInClose / waveOutClose                Close
//   MM_WIM_DATA / MM_WOM_DONE                 AudioListener::OnAudioBuffer (already on the
//                                             user-interface thread, already "posted")
//   waveInGetErrorText / waveOutGetErrorText  AudioErrorText
//
// Every call returns at once; no call ever waits for the hardware and no call ever runs a
// listener. Each buffer handed to a device comes back exactly once as a notice on the
// user-interface thread (see AudioListener).
//
// Backend, one per run: PortAudio by default; the simulated backend (platform/AudioSim.h) when
// the environment variable MARVOLET_AUDIO is "sim". Devices are numbered 0..count-1 per
// direction in a stable order for the run; AudioRefreshDevices() takes a new list.
//
// Formats: PCM (format tag 1), 1 or 2 channels, 8-bit unsigned or 16- / 24-bit signed
// little-endian packed, interleaved, at 11025, 22050, 44100, 48000, 96000 or 192000 Hz, with
// nBlockAlign = channels * bits / 8 and nAvgBytesPerSec = rate * nBlockAlign. Anything else is
// refused with AUDIO_BAD_FORMAT, and so is a format the device itself cannot run.
#pragma once

#include "common/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class AudioDir { Input = 0, Output = 1 };

enum AudioStatus : int {
    AUDIO_OK = 0,
    AUDIO_ERROR = 1,            // a host error without a closer status (the host's text follows)
    AUDIO_BAD_DEVICE = 2,       // no device with that number in this direction
    AUDIO_NOT_READABLE = 3,     // the device's description cannot be read
    AUDIO_BUSY = 4,             // the device is in use
    AUDIO_NO_MEMORY = 5,        // buffers could not be allocated
    AUDIO_BAD_FORMAT = 6,       // the format is not supported
    AUDIO_INVALID_PARAM = 7,    // a buffer number, count or byte count out of range
    AUDIO_CLOSED = 8,           // the device has been closed
    AUDIO_STILL_QUEUED = 9,     // buffers are still queued (close, allocate)
    AUDIO_BUFFER_QUEUED = 10,   // that buffer is already queued
    AUDIO_WRONG_DIRECTION = 11, // an input call on an output device or the reverse
    AUDIO_DEVICE_LOST = 12,     // the host stream has died
    AUDIO_NO_BACKEND = 13,      // the sound system could not be initialised
};

// What AudioDescribeDevice tells about a device.
struct AudioDeviceInfo {
    std::string name;        // product name (UTF-8)
    int channels = 0;        // most channels the device offers in this direction
    BOOL readable = FALSE;   // the description could be read; an unreadable device cannot open
};

// One completed buffer.
struct AudioNotice {
    AudioDir dir = AudioDir::Input;
    std::uint64_t session = 0;  // the device's session when the buffer completed
    int buffer = -1;            // the buffer's number, 0..count-1
    DWORD bytes = 0;            // input: bytes recorded; output: the bytes that were written
    BOOL reset = FALSE;         // returned by Reset (input: possibly partial; output: unplayed)
};

class AudioDevice;

// The receiver of a device's notices. The audio window implements it.
//
// Delivery contract (both backends):
// - Every notice is delivered on the user-interface thread (the thread of the QApplication),
//   from the event loop, never from inside a layer call: a call such as Reset() or Stop() only
//   queues the notices it causes; they arrive on a later event-loop turn.
// - Each buffer handed to the device (AddBuffer / WriteBuffer) comes back exactly once, and the
//   notices of one device arrive in completion order.
// - Never nested: while a listener function runs, no other notice of any device is delivered,
//   even when the listener runs a nested event loop (a message box, a wait that keeps handling
//   events); the next notice follows after the listener has returned.
// - Never after close: once Close() has succeeded, or the device object has been destroyed, no
//   notice of that device is delivered, not even one that had completed before.
// - Sessions: a device starts a new session at open, at AllocateBuffers and at Reset; every
//   notice carries the session in which its buffer completed (the buffers returned by Reset
//   carry the session that Reset ended). Compare notice.session with device.Session() to
//   recognise and drop a buffer of a previous session.
// - Inside a listener function the listener may call any layer function on the device,
//   including Close() and destroying the device object.
class AudioListener {
public:
    virtual ~AudioListener() = default;
    // A buffer has completed (recorded full, stopped partially, played, or returned by Reset).
    // The buffer is the audio code's again: it may read it, refill it and queue it again.
    virtual void OnAudioBuffer(AudioDevice& device, const AudioNotice& notice) = 0;
    // The host stream has died (device unplugged, host error). The device runs no more; the
    // buffers still queued stay queued until Reset(). Close it (after Reset) and report status.
    virtual void OnAudioDeviceFailed(AudioDevice& device, std::uint64_t session, AudioStatus status) = 0;
};

// An open recording or playback device. Created by AudioOpenInput / AudioOpenOutput; all calls
// on the user-interface thread. Destroying it closes it at once (queued buffers are dropped).
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    virtual AudioDir Direction() const = 0;
    virtual const WAVEFORMATEX& Format() const = 0;
    virtual std::uint64_t Session() const = 0;

    // Replaces the device's buffers by count zeroed buffers of bytes each (1..512 buffers);
    // AUDIO_STILL_QUEUED while any buffer is queued. Starts a new session.
    virtual AudioStatus AllocateBuffers(int count, DWORD bytes) = 0;
    virtual int BufferCount() const = 0;
    virtual DWORD BufferBytes() const = 0;
    // Buffer i's memory (BufferBytes() bytes), nullptr for a bad number. Valid until the next
    // AllocateBuffers or the device's destruction. Do not touch a queued buffer.
    virtual BYTE* Buffer(int i) = 0;
    // Buffers queued at the device and not yet completed.
    virtual int QueuedCount() = 0;

    // Input. The device opens stopped. AddBuffer queues buffer i for recording; Start starts
    // recording into the queued buffers, each completing when full with BufferBytes() bytes.
    // Frames that arrive while no buffer is queued are dropped and counted (OverrunFrames).
    // Stop stops recording and completes the partly filled buffer with the bytes it holds; the
    // other queued buffers stay queued for the next Start.
    virtual AudioStatus AddBuffer(int i) = 0;
    virtual AudioStatus Start() = 0;
    virtual AudioStatus Stop() = 0;

    // Output. The device opens running. WriteBuffer queues the first bytes of buffer i; queued
    // buffers play back to back, each completing when consumed. With nothing queued the device
    // plays silence and keeps running (counted in UnderrunFrames). Pause holds playback (and
    // the queue) where it is; Restart continues.
    virtual AudioStatus WriteBuffer(int i, DWORD bytes) = 0;
    virtual AudioStatus Pause() = 0;
    virtual AudioStatus Restart() = 0;

    // Both directions: stops the device and completes every queued buffer in order, flagged
    // reset, in the session that ends here. An input device is then stopped; an output device
    // runs on (paused if it was paused) with an empty queue.
    virtual AudioStatus Reset() = 0;
    // Closes the device: AUDIO_STILL_QUEUED (and nothing happens) while buffers are queued.
    // Afterwards every call returns AUDIO_CLOSED and no notice of the device is delivered.
    virtual AudioStatus Close() = 0;

    // Frames dropped because no input buffer was queued, and silent frames played because no
    // output buffer was queued, since open.
    virtual std::int64_t OverrunFrames() const = 0;
    virtual std::int64_t UnderrunFrames() const = 0;

protected:
    AudioDevice() = default;
};

enum class AudioBackendKind { PortAudio, Simulated };

// The backend of this run (chosen on first use from MARVOLET_AUDIO).
AudioBackendKind AudioBackend();
// Chooses the backend (tests, tools). Only while no device is open; returns FALSE otherwise.
BOOL SetAudioBackend(AudioBackendKind kind);

int AudioDeviceCount(AudioDir dir);
AudioStatus AudioDescribeDevice(AudioDir dir, int index, AudioDeviceInfo& info);
// Whether device index can run format wfx (AUDIO_OK, AUDIO_BAD_FORMAT, AUDIO_BAD_DEVICE, ...).
AudioStatus AudioCheckFormat(AudioDir dir, int index, const WAVEFORMATEX& wfx);
// Opens a device. listener receives its notices and must outlive the device object.
// On failure device stays empty.
AudioStatus AudioOpenInput(int index, const WAVEFORMATEX& wfx, AudioListener* listener,
                           std::unique_ptr<AudioDevice>& device);
AudioStatus AudioOpenOutput(int index, const WAVEFORMATEX& wfx, AudioListener* listener,
                            std::unique_ptr<AudioDevice>& device);
// Takes a fresh device list (a device plugged in or removed). Only while no device is open;
// returns FALSE otherwise. The numbering is stable between refreshes.
BOOL AudioRefreshDevices();
// Host callbacks, over all devices since start-up, in which the host reported that its output had
// run dry (PortAudio's output underflow; on ALSA an xrun, whose recovery drops what the device
// still held, so some sound already handed over is never heard; a sound server's underflow of a
// stream of ours).
std::int64_t AudioHostOutputUnderflows();
// The sentence for status, followed by the host's text of the last failed host call when
// there is one; at most 127 bytes of UTF-8, cut on a character boundary.
std::string AudioErrorText(AudioStatus status);

}  // namespace platform
