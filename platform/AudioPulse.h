// Devices of a PulseAudio (or PipeWire) sound server opened through the server's own client
// library, for the PortAudio backend's ALSA PCMs that are ALSA's pulse plugin.
#pragma once

#include "platform/AudioCore.h"

#include <memory>
#include <string>

namespace platform {

// TRUE when the ALSA PCM of that name is defined as ALSA's pulse plugin; then *target is the
// server's device it names ("" for the server's default).
bool AlsaPcmIsPulse(const std::string& pcm, std::string* target);

// A device on the sound server's target ("" the default source or sink), connected; null when
// the client library or the server cannot be reached (the caller opens the device another way).
std::unique_ptr<AudioDeviceBase> OpenPulseDevice(AudioDir dir, const WAVEFORMATEX& wfx, AudioListener* listener,
                                                 const std::string& target);

// How often a server's playback stream of ours ran dry.
std::int64_t PulseOutputUnderflows();

}  // namespace platform
