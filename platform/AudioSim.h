// The simulated sound card (MARVOLET_AUDIO=sim, or SetAudioBackend(AudioBackendKind::Simulated)):
// configured devices behind the interface of platform/AudioDevice.h, with a manual clock for
// tests or a real-time clock for demonstrations, input sources, output into a memory sink, a
// fault plan and call counters. Everything runs on the user-interface thread; the devices go
// through the same stream core, queues and delivery as the PortAudio backend.
#pragma once

#include "platform/AudioCore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One simulated device. Empty rate or bit lists accept every rate or bit depth of the layer.
struct AudioSimDeviceConfig {
    std::string name;
    int channels = 2;
    BOOL readable = TRUE;
    std::vector<DWORD> rates;
    std::vector<WORD> bits;
};

// What an input device records.
struct AudioSimSource {
    enum Kind { Silence, Tone, Noise, Sweep, WavData, Script, Samples };
    Kind kind = Silence;
    // Tone: a sine of freq[ch] Hz at amplitude amp[ch] (1.0 is full scale) per channel.
    double freq[2] = {1000.0, 1000.0};
    double amp[2] = {0.5, 0.5};
    // Noise: uniform noise of amplitude amp[ch] from a 32-bit seed.
    std::uint32_t seed = 1;
    // Sweep: a linear sweep from sweepFrom to sweepTo Hz over sweepSeconds, then again.
    double sweepFrom = 20.0, sweepTo = 20000.0, sweepSeconds = 1.0;
    // WavData / Script: these bytes unchanged (device format), then silence, or again if loop.
    std::vector<BYTE> bytes;
    bool loop = false;
    // Samples: interleaved floats (full scale 1.0) of sampleChannels channels at sampleRate,
    // played at their own speed in any device format and repeated; a device channel beyond the
    // file's takes the file's last channel.
    std::vector<float> samples;
    int sampleChannels = 1;
    double sampleRate = 44100.0;

    static AudioSimSource MakeTone(double f1, double a1, double f2, double a2);
    static AudioSimSource MakeNoise(std::uint32_t seed, double amp);
    static AudioSimSource MakeSweep(double from, double to, double seconds, double amp);
    static AudioSimSource MakeScript(std::vector<BYTE> bytes, bool loop);
    // The data chunk's bytes of a RIFF WAV file; false when the file cannot be read.
    static bool MakeWavData(const std::string& path, AudioSimSource& source, bool loop = false);
    // The samples of a PCM WAV file (8, 16, 24 or 32-bit integers, or 32-bit floats), looped;
    // false with the reason in error when the file cannot be read or holds no samples.
    // Files are read only when regular and at most 256 MB long.
    static bool MakeWavSamples(const std::string& path, AudioSimSource& source, std::string& error);
    // The same for the bytes of such a file; path names it in the messages.
    static bool WavSamplesFromBytes(const std::vector<BYTE>& bytes, const std::string& path, AudioSimSource& source,
                                    std::string& error);
};

// The forms Parse accepts, as one line for a message.
extern const char* const kSimInputForms;

// What an output device has played.
struct AudioSimSink {
    std::vector<BYTE> bytes;              // every byte played, silence included
    std::vector<AudioCompletion> buffers; // every completed buffer, in completion order
};

// Faults. Statuses other than AUDIO_OK make that call fail while they are set.
struct AudioSimFaults {
    AudioStatus openStatus = AUDIO_OK;    // AudioOpenInput / AudioOpenOutput
    AudioStatus formatStatus = AUDIO_OK;  // AudioCheckFormat and the format check at open
    AudioStatus addStatus = AUDIO_OK;     // AddBuffer
    AudioStatus writeStatus = AUDIO_OK;   // WriteBuffer
    AudioStatus startStatus = AUDIO_OK;   // Start, and the start of an output stream at open
    std::int64_t loseAfterFrames = -1;    // the host stream dies after this many frames
    std::int64_t overrunAtFrame = -1;     // input: from this frame on ...
    std::int64_t overrunFrames = 0;       // ... this many frames are lost (counted as overrun)
    bool slowConsumer = false;            // one notice per event-loop turn
    bool lateResetNotices = false;        // notices of a reset arrive after a later session's
    int holdTurns = 0;                    // notices are held for this many turns after open
};

class AudioSim {
public:
    // Replaces the device lists (only while no device is open). The default is one stereo
    // input "Simulated Input" and one stereo output "Simulated Output".
    static BOOL Configure(const std::vector<AudioSimDeviceConfig>& inputs,
                          const std::vector<AudioSimDeviceConfig>& outputs);
    // Back to the default devices, sources, faults, manual clock; empties sinks and counters.
    static void ResetAll();

    static void SetSource(int inputIndex, const AudioSimSource& source);
    // Sink of output device index (the device's last opening).
    static const AudioSimSink& Sink(int outputIndex);
    static void ClearSink(int outputIndex);
    static AudioSimFaults& Faults();
    static AudioCallCounters& Counters() { return AudioCounters(); }

    // Manual clock: every running device moves on by frames of its own rate, or by ms.
    static void AdvanceFrames(std::int64_t frames);
    static void AdvanceMs(double ms);
    // Runs the event loop until no notice is left to deliver.
    static void RunUntilQuiet();
    // Real-time clock: the devices move with the wall clock (a timer on the user-interface
    // thread that fires when the next buffer is due); false returns to the manual clock.
    static void SetRealTime(bool on);
    // How often the real-time clock's timer has woken the user-interface thread (it wakes only
    // when a buffer is due).
    static int ClockWakeUps();

    // What the program's simulated card records unless told otherwise: channel 1 a 1 kHz sine at
    // -6 dBFS, channel 2 440 Hz at -12 dBFS (0 dBFS is a full-scale sine).
    static AudioSimSource ProgramDefault();
    // Reads a choice of input: "tone:F1,A1,F2,A2" (Hz, dBFS), "noise", "sweep", "silence", or the
    // path of a WAV file, which is looped. False with the reason in error for anything else.
    static bool Parse(const std::string& text, AudioSimSource& source, std::string& error);

    // The program's start-up on the simulated card, before any device opens: the devices keep
    // real time, and every input records the source named by MARVOLET_SIM_INPUT (the default
    // tone when unset). A malformed value is refused with one line on stderr naming the accepted
    // forms, and the default is used. Returns the source installed.
    static AudioSimSource StartForProgram();

    // Frames the device has processed since it was opened (running time only).
    static std::int64_t FramesProcessed(AudioDir dir, int index);
};

}  // namespace platform
