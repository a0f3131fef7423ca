#include "audio/core/WaveConvert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr float kScale8 = 1.28f;       // 128 / 100
constexpr float kScale16 = 327.68f;    // 32768 / 100
constexpr float kScale24 = 83886.08f;  // 8388608 / 100

// Bytes per sample of a convertible format, else 0.
int SampleBytes(const WAVEFORMATEX& wfx)
{
    if (wfx.nChannels != 1 && wfx.nChannels != 2)
        return 0;
    switch (wfx.wBitsPerSample) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    default: return 0;
    }
}

// x scaled, truncated toward zero and limited to lo..hi; NaN gives 0.
inline int Quantise(float x, float scale, int lo, int hi)
{
    const float p = x * scale;
    if (std::isnan(p))
        return 0;
    if (p >= float(hi))
        return hi;
    if (p <= float(lo))
        return lo;
    return int(p);  // in range: truncation toward zero
}

template <int SB>
inline float ToFloat(const BYTE* p)
{
    if constexpr (SB == 1)
        return float(int(p[0]) - 128) / kScale8;
    else if constexpr (SB == 2)
        return float(std::int16_t(WORD(p[0] | (p[1] << 8)))) / kScale16;
    else
        return float(Unpack24(p)) / kScale24;
}

template <int SB>
inline void FromFloat(float x, BYTE* p)
{
    if constexpr (SB == 1) {
        p[0] = BYTE(Quantise(x, kScale8, -128, 127) + 128);
    } else if constexpr (SB == 2) {
        const int v = Quantise(x, kScale16, -32768, 32767);
        p[0] = BYTE(v & 0xFF);
        p[1] = BYTE((v >> 8) & 0xFF);
    } else {
        Pack24(Quantise(x, kScale24, -8388608, 8388607), p);
    }
}

// 16 bit, the common case, in loops the compiler turns into vector code: the same arithmetic
// as ToFloat<2> and FromFloat<2>, with the samples read and written as whole words.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

inline std::int16_t Load16(const BYTE* p)
{
    std::int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store16(int v, BYTE* p)
{
    const std::int16_t w = std::int16_t(v);
    std::memcpy(p, &w, sizeof w);
}

// Quantise(x, kScale16, -32768, 32767) without branches.
inline int Quantise16(float x)
{
    const float p = x * kScale16;
    const float c = p != p ? 0.0f : std::min(std::max(p, -32768.0f), 32767.0f);
    return int(c);
}

// Four lanes of the same arithmetic: the compiler does not turn the stereo loops into vector
// code by itself (the channels interleave), and a lane gives exactly what one sample's scalar
// operations give.
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef std::uint32_t Word4 __attribute__((vector_size(16)));
typedef float Float4 __attribute__((vector_size(16)));

void ToFloat16(const BYTE* pPcm, int frames, int channels, float* pCh1, float* pCh2)
{
    if (channels == 1) {
        for (int i = 0; i < frames; ++i)
            pCh1[i] = float(Load16(pPcm + std::size_t(i) * 2)) / kScale16;
    } else {
        int i = 0;
        for (; i + 4 <= frames; i += 4) {
            Int4 both;  // four frames, the first channel in each lane's low half
            std::memcpy(&both, pPcm + std::size_t(i) * 4, sizeof both);
            const Int4 low = Int4(Word4(both) << 16) >> 16;
            const Float4 first = __builtin_convertvector(low, Float4) / kScale16;
            const Float4 second = __builtin_convertvector(both >> 16, Float4) / kScale16;
            std::memcpy(pCh1 + i, &first, sizeof first);
            std::memcpy(pCh2 + i, &second, sizeof second);
        }
        for (; i < frames; ++i) {
            pCh1[i] = float(Load16(pPcm + std::size_t(i) * 4)) / kScale16;
            pCh2[i] = float(Load16(pPcm + std::size_t(i) * 4 + 2)) / kScale16;
        }
    }
}

// Quantise16 of four samples.
inline Int4 Quantise16(Float4 x)
{
    const Float4 p = x * kScale16;
    const Float4 lo = p < -32768.0f ? Float4{} - 32768.0f : p;
    const Float4 c = 32767.0f < lo ? Float4{} + 32767.0f : lo;
    return __builtin_convertvector(p != p ? Float4{} : c, Int4);
}

void FromFloat16(int frames, int channels, const float* pCh1, const float* pCh2, BYTE* pPcm)
{
    if (channels == 1) {
        for (int i = 0; i < frames; ++i)
            Store16(Quantise16(pCh1[i]), pPcm + std::size_t(i) * 2);
    } else {
        int i = 0;
        for (; i + 4 <= frames; i += 4) {
            Float4 first, second;
            std::memcpy(&first, pCh1 + i, sizeof first);
            std::memcpy(&second, pCh2 + i, sizeof second);
            const Word4 both = (Word4(Quantise16(first)) & 0xFFFFu) | (Word4(Quantise16(second)) << 16);
            std::memcpy(pPcm + std::size_t(i) * 4, &both, sizeof both);
        }
        for (; i < frames; ++i) {
            Store16(Quantise16(pCh1[i]), pPcm + std::size_t(i) * 4);
            Store16(Quantise16(pCh2[i]), pPcm + std::size_t(i) * 4 + 2);
        }
    }
}

template <int SB>
void ToFloatLoop(const BYTE* pPcm, int frames, int channels, float* pCh1, float* pCh2)
{
    if constexpr (SB == 2 && kLittleEndian) {
        ToFloat16(pPcm, frames, channels, pCh1, pCh2);
        return;
    }
    if (channels == 1) {
        for (int i = 0; i < frames; ++i)
            pCh1[i] = ToFloat<SB>(pPcm + std::size_t(i) * SB);
    } else {
        for (int i = 0; i < frames; ++i) {
            const BYTE* f = pPcm + std::size_t(i) * (2 * SB);
            pCh1[i] = ToFloat<SB>(f);
            pCh2[i] = ToFloat<SB>(f + SB);
        }
    }
}

template <int SB>
void FromFloatLoop(int frames, int channels, const float* pCh1, const float* pCh2, BYTE* pPcm)
{
    if constexpr (SB == 2 && kLittleEndian) {
        FromFloat16(frames, channels, pCh1, pCh2, pPcm);
        return;
    }
    if (channels == 1) {
        for (int i = 0; i < frames; ++i)
            FromFloat<SB>(pCh1[i], pPcm + std::size_t(i) * SB);
    } else {
        for (int i = 0; i < frames; ++i) {
            BYTE* f = pPcm + std::size_t(i) * (2 * SB);
            FromFloat<SB>(pCh1[i], f);
            FromFloat<SB>(pCh2[i], f + SB);
        }
    }
}

// One channel (0 or 1) of stereo frames, as ToFloatLoop writes its array. With Sum, also the
// sum RemoveMean takes of them, in its order (one sample after the other): its additions wait
// each for the one before, and the conversion runs in their shadow instead of in a pass of its
// own.
template <int SB, bool Sum>
float ChannelToFloatLoop(const BYTE* pPcm, int frames, int channel, float* pOut)
{
    float sum = 0.0f;
    int i = 0;
    if constexpr (SB == 2 && kLittleEndian) {
        for (; i + 4 <= frames; i += 4) {
            Int4 both;  // four frames, the first channel in each lane's low half
            std::memcpy(&both, pPcm + std::size_t(i) * 4, sizeof both);
            const Int4 samples = channel == 0 ? Int4(Word4(both) << 16) >> 16 : both >> 16;
            const Float4 out = __builtin_convertvector(samples, Float4) / kScale16;
            std::memcpy(pOut + i, &out, sizeof out);
            if constexpr (Sum) {
                sum += out[0];
                sum += out[1];
                sum += out[2];
                sum += out[3];
            }
        }
    }
    for (; i < frames; ++i) {
        pOut[i] = ToFloat<SB>(pPcm + std::size_t(i) * (2 * SB) + std::size_t(channel) * SB);
        if constexpr (Sum)
            sum += pOut[i];
    }
    return sum;
}

// ChannelToFloatLoop for a sample size of sb bytes (1, 2 or 3).
template <bool Sum>
float ChannelToFloat(int sb, const BYTE* pPcm, int frames, int channel, float* pOut)
{
    switch (sb) {
    case 1: return ChannelToFloatLoop<1, Sum>(pPcm, frames, channel, pOut);
    case 2: return ChannelToFloatLoop<2, Sum>(pPcm, frames, channel, pOut);
    default: return ChannelToFloatLoop<3, Sum>(pPcm, frames, channel, pOut);
    }
}

// Takes the mean of a[0..n - 1], whose sum (one value after the other) is sum, from each.
void SubtractMean(float* a, int n, float sum)
{
    const float mean = sum / float(n);
    for (int i = 0; i < n; ++i)
        a[i] -= mean;
}

void RemoveMean(float* a, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += a[i];
    SubtractMean(a, n, sum);
}

}  // namespace

int Unpack24(const BYTE* p)
{
    const std::uint32_t u = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    return (u & 0x800000u) ? int(u | 0xFF000000u) : int(u);
}

void Pack24(int value, BYTE* p)
{
    const std::uint32_t u = std::uint32_t(value);
    p[0] = BYTE(u & 0xFF);
    p[1] = BYTE((u >> 8) & 0xFF);
    p[2] = BYTE((u >> 16) & 0xFF);
}

int PcmToFloat(const WAVEFORMATEX& wfx, const BYTE* pPcm, int nBytes, float* pCh1, float* pCh2,
               BOOL bKeepMean)
{
    const int sb = SampleBytes(wfx);
    if (sb == 0 || nBytes <= 0 || !pPcm || !pCh1)
        return 0;
    const int frameBytes = sb * wfx.nChannels;
    const int frames = nBytes / frameBytes;
    if (frames == 0)
        return 0;
    if (wfx.nChannels == 2 && !pCh2)
        return 0;
    switch (sb) {
    case 1: ToFloatLoop<1>(pPcm, frames, wfx.nChannels, pCh1, pCh2); break;
    case 2: ToFloatLoop<2>(pPcm, frames, wfx.nChannels, pCh1, pCh2); break;
    default: ToFloatLoop<3>(pPcm, frames, wfx.nChannels, pCh1, pCh2); break;
    }
    if (!bKeepMean) {
        RemoveMean(pCh1, frames);
        if (pCh2)
            RemoveMean(pCh2, frames);
    }
    return frames;
}

int PcmChannelToFloat(const WAVEFORMATEX& wfx, const BYTE* pPcm, int nBytes, int channel,
                      float* pOut, BOOL bKeepMean)
{
    const int sb = SampleBytes(wfx);
    if (sb == 0 || wfx.nChannels != 2 || (channel != 0 && channel != 1) || nBytes <= 0 || !pPcm ||
        !pOut)
        return 0;
    const int frames = nBytes / (2 * sb);
    if (frames == 0)
        return 0;
    if (bKeepMean)
        ChannelToFloat<false>(sb, pPcm, frames, channel, pOut);
    else  // RemoveMean's arithmetic, its sum taken while converting
        SubtractMean(pOut, frames, ChannelToFloat<true>(sb, pPcm, frames, channel, pOut));
    return frames;
}

int FloatToPcm(const WAVEFORMATEX& wfx, int nFrames, const float* pCh1, const float* pCh2,
               BYTE* pPcm)
{
    const int sb = SampleBytes(wfx);
    if (sb == 0 || nFrames <= 0 || !pPcm || !pCh1 || (wfx.nChannels == 2 && !pCh2))
        return 0;
    const int frameBytes = sb * wfx.nChannels;
    switch (sb) {
    case 1: FromFloatLoop<1>(nFrames, wfx.nChannels, pCh1, pCh2, pPcm); break;
    case 2: FromFloatLoop<2>(nFrames, wfx.nChannels, pCh1, pCh2, pPcm); break;
    default: FromFloatLoop<3>(nFrames, wfx.nChannels, pCh1, pCh2, pPcm); break;
    }
    return nFrames * frameBytes;
}
