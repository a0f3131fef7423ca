// The one transform of the program: windowing, centred power-of-two extension, zero
// interpolation and an in-place radix-2 forward FFT scaled by 2/N, handing back the first half
// of the bins as magnitudes or as real and imaginary parts.
//
// Bin k of a spectrum of K bins stands for k * rate / (2K) Hz.
// One engine must not be used by two threads at once (its tables and work arrays are shared).
#pragma once

#include "common/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

// Window types, in the order of the settings page's list ("WinFunc").
enum : int {
    FFT_WINDOW_HANNING = 0,
    FFT_WINDOW_HAMMING = 1,
    FFT_WINDOW_BLACKMAN = 2,
    FFT_WINDOW_TRIANGLE = 3,
    FFT_WINDOW_RECTANGLE = 4,
};

// Zero-interpolation modes ("Zero"): the transform is 1, 2 or 4 times the block.
enum : int {
    FFT_ZERO_NONE = 0,
    FFT_ZERO_TWICE = 1,
    FFT_ZERO_FOUR_TIMES = 2,
};

// Blocks of this many samples or more are never zero-interpolated.
constexpr int FFT_ZERO_PAD_LIMIT = 2304000;

class CFFTEngine {
public:
    CFFTEngine();
    ~CFFTEngine();
    CFFTEngine(const CFFTEngine&) = delete;
    CFFTEngine& operator=(const CFFTEngine&) = delete;

    // Weights data[0..n) in place, counted from the centre; types 0 to 3 zero both end
    // samples, any other type leaves the block untouched. Always TRUE.
    static BOOL ApplyWindow(float* data, int n, int type);
    // 2^k for k >= 0.
    static int Pow2(int k);
    // floor(log2 n) for n >= 1; -1 for n = 0.
    static int Log2(int n);
    // Moves data[0..n) to the middle of the next power of two above n and zeroes both sides.
    // data must hold the returned length M.
    static int PadToPow2(int n, float* data);
    // Centres the power-of-two block data[0..n) in one 2 (mode 1) or 4 (mode 2) times as long,
    // within FFT_ZERO_PAD_LIMIT; data must hold the returned length.
    static int ZeroPad(float* data, int n, int mode);

    // Builds the twiddle tables for length N unless they are already built for it.
    void MakeTables(int N);
    // In-place forward transform of re[0..N), im[0..N), N = 2^log2N >= 2, scaled by 2/N and
    // left in natural order.
    void Transform(float* re, float* im, int log2N);

    // Windows data[0..n) (n >= 2; an odd n loses its last sample), extends and interpolates it
    // in the engine's own work arrays, transforms it and writes the K = M/2 magnitudes to
    // data[0..K). data must hold max(n, K) floats. Returns K.
    int MagnitudeSpectrum(float* data, int n, int windowType, int zeroMode);
    // As MagnitudeSpectrum, with the real parts in data[0..K) and the imaginary parts in
    // imOut[0..K); with imOut null it writes the magnitudes (MagnitudeSpectrum is that call).
    int ComplexSpectrum(float* data, float* imOut, int n, int windowType, int zeroMode);

    // The transform length the tables were built for (0 when none) and the tables themselves:
    // entry i of N/2 is cos(i*theta) and sin(-i*theta), theta = 6.28318530717958 / N.
    int TableLength() const { return m_nTableLen; }
    const float* CosTable() const { return m_pCosTable.get(); }
    const float* SinTable() const { return m_pSinTable.get(); }

private:
    int Prepare(const float* data, int n, int windowType, int zeroMode);
    void BuildWindow(int n, int type);
    void Butterflies(float* re, float* im, int log2N, bool topsOnly, bool imZero);
    const std::int32_t* BinPositions();

    int m_nTableLen = 0;
    std::unique_ptr<float[]> m_pSinTable;
    std::unique_ptr<float[]> m_pCosTable;

    // Derived from the tables for m_nTableLen: the twiddles of the groups of a stage in the
    // order the groups use them (a stage with g groups uses the first g), and, built when a
    // read-out needs it, the position of natural-order bin k in the butterflies' output layout.
    std::vector<float> m_groupCos;
    std::vector<float> m_groupSin;
    std::vector<std::int32_t> m_binPos;
    int m_binPosLen = 0;

    // Cached window weights for the last (length, type) of a spectrum operation.
    std::vector<float> m_window;
    int m_windowLen = 0;
    int m_windowType = -1;

    // Work arrays of the spectrum operations and of Transform's reordering, kept across calls.
    std::vector<float> m_workRe;
    std::vector<float> m_workIm;
};
