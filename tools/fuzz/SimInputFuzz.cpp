// Fuzz target: the forms of the simulated sound card's input (MARVOLET_SIM_INPUT). An input whose
// first byte is below 0x80 is the text of the variable (texts with a '/' are left out: they would
// name files of the machine; relative names find nothing in the empty folder the target runs in);
// any other is the bytes of a WAV file given as the input. What is taken must be a source the card
// can play: a tone of a frequency above 0 and at most 384 kHz and a level of at most 0 dBFS (a
// level far below any sample rounds to silence), or
// 1 to 16 channels of finite samples at a rate of 1 to 768 kHz.
#include "platform/AudioSim.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

using platform::AudioSim;
using platform::AudioSimSource;

namespace {

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir empty;
    Check(empty.isValid() && ::chdir(empty.path().toLocal8Bit().constData()) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    AudioSimSource s;
    std::string error;
    bool taken;
    if (data[0] < 0x80) {
        const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        if (text.find('/') != std::string::npos || text.size() > 256)
            return 0;
        taken = AudioSim::Parse(text, s, error);
    } else {
        const std::vector<BYTE> bytes(data + 1, data + size);
        taken = AudioSimSource::WavSamplesFromBytes(bytes, "input.wav", s, error);
        Check(taken || s.kind == AudioSimSource::Silence);
    }
    if (!taken) {
        Check(!error.empty() && error.find('\n') == std::string::npos);
        return 0;
    }
    switch (s.kind) {
    case AudioSimSource::Tone:
        for (int ch = 0; ch < 2; ++ch)
            Check(s.freq[ch] > 0.0 && s.freq[ch] <= 384000.0 && s.amp[ch] >= 0.0 && s.amp[ch] <= 1.0);
        break;
    case AudioSimSource::Samples:
        Check(s.sampleChannels >= 1 && s.sampleChannels <= 16 && s.sampleRate >= 1000.0 && s.sampleRate <= 768000.0);
        Check(!s.samples.empty() && s.samples.size() % std::size_t(s.sampleChannels) == 0);
        for (float v : s.samples)  // floats may lie beyond full scale (the card clips them)
            Check(std::isfinite(v));
        break;
    default:
        break;
    }
    return 0;
}
