// Writes the demo recording: 10 s, 44100 Hz, 16-bit stereo.
// Channel 1: a 440 Hz tone with a few harmonics for 4 s, then a logarithmic sweep from 20 Hz to
// 20 kHz. Channel 2: channel 1 through a gentle low-pass (2nd order, 3 kHz) and 0.5 ms later,
// so that the transfer function shows a roll-off and a phase slope. Low noise on both.
// Usage: marvolet_demo_wave <output.wav>
#include "audio/core/RawFile.h"
#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 10 * kRate;
constexpr int kToneFrames = 4 * kRate;
constexpr int kDelayFrames = 22;          // 0.5 ms
constexpr double kLowPassHz = 3000.0;
constexpr int64 kStamp = 1767225600;      // 2026-01-01 00:00:00 UTC
const double kPi = 4.0 * std::atan(1.0);

// Deterministic noise, uniform in -1..1.
struct Noise {
    std::uint32_t state;
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

// Rises over the first and falls over the last 10 ms of a segment of n frames.
double Fade(int i, int n)
{
    const int ramp = kRate / 100;
    if (i < ramp)
        return double(i) / ramp;
    if (i > n - ramp)
        return double(n - i) / ramp;
    return 1.0;
}

std::vector<double> Channel1()
{
    std::vector<double> x(kFrames);
    const double harmonics[] = {30.0, 12.0, 6.0, 3.0, 1.5};
    for (int i = 0; i < kToneFrames; ++i) {
        const double t = double(i) / kRate;
        double v = 0.0;
        for (int h = 0; h < 5; ++h)
            v += harmonics[h] * std::sin(2.0 * kPi * 440.0 * (h + 1) * t);
        x[std::size_t(i)] = v * Fade(i, kToneFrames);
    }
    const int n = kFrames - kToneFrames;
    const double f0 = 20.0, f1 = 20000.0, T = double(n) / kRate, k = std::log(f1 / f0);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double phase = 2.0 * kPi * f0 * T / k * (std::exp(t * k / T) - 1.0);
        x[std::size_t(kToneFrames + i)] = 40.0 * std::sin(phase) * Fade(i, n);
    }
    return x;
}

// 2nd-order Butterworth low-pass (bilinear transform), then the delay.
std::vector<double> Channel2(const std::vector<double>& x)
{
    const double w = std::tan(kPi * kLowPassHz / kRate), q = std::sqrt(0.5);
    const double norm = 1.0 / (1.0 + w / q + w * w);
    const double b0 = w * w * norm, b1 = 2.0 * b0, b2 = b0;
    const double a1 = 2.0 * (w * w - 1.0) * norm, a2 = (1.0 - w / q + w * w) * norm;
    std::vector<double> y(x.size(), 0.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i + kDelayFrames < x.size(); ++i) {
        const double v = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = v;
        y[i + kDelayFrames] = v;
    }
    return y;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1], tmp = out + ".part";

    const std::vector<double> c1 = Channel1();
    const std::vector<double> c2 = Channel2(c1);
    Noise n1{12345u}, n2{67890u};
    std::vector<float> f1(kFrames), f2(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        f1[std::size_t(i)] = float(c1[std::size_t(i)] + 0.02 * n1.Next());
        f2[std::size_t(i)] = float(c2[std::size_t(i)] + 0.02 * n2.Next());
    }

    WAVEFORMATEX wfx;
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = kRate;
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = 4;
    wfx.nAvgBytesPerSec = kRate * 4;
    std::vector<BYTE> pcm(std::size_t(kFrames) * 4);
    const int bytes = FloatToPcm(wfx, kFrames, f1.data(), f2.data(), pcm.data());

    CRawFile file;
    if (!file.Open(tmp, CRawFile::modeCreate) || !WriteWaveFileHeader(file, wfx, bytes, kStamp) ||
        !file.WriteAt(kWaveHeaderBytes, pcm.data(), std::size_t(bytes))) {
        std::perror(tmp.c_str());
        std::remove(tmp.c_str());
        return 1;
    }
    file.Close();
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::perror(out.c_str());
        return 1;
    }
    return 0;
}
