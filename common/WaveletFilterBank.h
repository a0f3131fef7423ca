// The wavelet filter bank: 17 filter pairs chosen by index (the order of the wavelet lists) and
// the periodic multi-level discrete wavelet transform over a block of float samples.
//
// Coefficient layout after a forward transform of n = 2^m values: out[0] is the final
// approximation; level L (0 the finest) is the detail band out[n / 2^(L+1) .. n / 2^L), so
// out[n/2 .. n) is level 0 and out[1] the coarsest detail (level m - 1).
#pragma once

#include "common/WinTypes.h"

#include <functional>
#include <vector>

// One filter pair. The taps are read-only tables of 32-bit floats; the high-pass filters are
// built from the other side's low-pass filter by reversal with alternating signs.
struct WaveletFilterPair {
    const float* pAnaLow = nullptr; // analysis low-pass h
    int nAnaLow = 0;
    const float* pSynLow = nullptr; // synthesis low-pass g (the same table as h when orthogonal)
    int nSynLow = 0;
    int nAnaLowShift = 0;
    int nAnaHighShift = 0;
    int nSynLowShift = 0;
    int nSynHighShift = 0;
};

class CWaveletFilterBank {
public:
    static constexpr int kFilterCount = 17;
    static constexpr int kDefaultFilter = 14; // "Spline24"

    CWaveletFilterBank();
    CWaveletFilterBank(const CWaveletFilterBank&) = delete;
    CWaveletFilterBank& operator=(const CWaveletFilterBank&) = delete;

    // The pair of an index; any index outside 0..16 gives "Spline24".
    const WaveletFilterPair* GetFilter(int index) const;
    // The name shown in the wavelet lists ("Battle Lemarie", ...); "Spline24" outside 0..16.
    static const char* GetFilterName(int index);

    // The full forward decomposition of in[0..n) (forward != 0), or the reconstruction from the
    // coefficients in[0..n) (forward == 0), into out[0..n). in and out may be the same array.
    // n <= 1 copies the input. A length that is not a power of two is zero-extended to the next
    // one, transformed, and the first n values are kept. FALSE when the work memory cannot be
    // had; out then holds a copy of the input.
    BOOL Transform(const float* in, int n, int forward, int index, float* out);

    // Forward transform, each level m < nLevels scaled by gains[m] (ScaleLevel), inverse
    // transform: the filtering of one block. A length that is not a power of two is
    // zero-extended to the next one for the whole chain and the first n values are kept, so
    // unit gains give the block back. n <= 1 copies the input. FALSE when the work memory
    // cannot be had; out then holds a copy of the input.
    BOOL FilterBlock(const float* in, int n, int index, const double* gains, int nLevels,
                     float* out);

    // Band filtering of one block with one gain per coefficient: forward transform, scaling,
    // inverse transform. Band nFirstBand + m scales the detail of level m, [len/2^(m+1),
    // len/2^m), where that level exists; the last band (nBands - 1) takes everything from its
    // level down, [0, max(1, len/2^(nBands - 1 - nFirstBand))), the approximation included.
    // len is n, or for another length the next power of two (zero-extended as in FilterBlock).
    // Bands below nFirstBand are not used. FALSE when the work memory cannot be had; out then
    // holds a copy of the input.
    BOOL FilterBands(const float* in, int n, int index, const double* gains, int nBands, int nFirstBand,
                     float* out);

    // The multi-level transform over n values spaced stride apart. Forward: analysis levels
    // over n, n/2, n/4, ... down to the first of length 2 or 3. Inverse: synthesis levels over
    // 2, 4, 8, ... up to n. n <= 1 copies the input.
    void TransformPyramid(const float* in, int stride, int n, int forward,
                          const WaveletFilterPair* pair, float* out);
    // One analysis or synthesis level over n values spaced stride apart; in and out may be the
    // same array. Indices wrap around: the signal is taken as periodic.
    void TransformLevel(const WaveletFilterPair* pair, int forward, const float* in, int stride,
                        int n, float* out);

    // Multiplies the detail band of one level, [c, 2c) with c = n / 2^(level + 1), by the gain;
    // level 12 takes [0, 2c), the approximation and all coarser levels with it. FALSE (nothing
    // scaled) when the level does not exist for n.
    static BOOL ScaleLevel(int n, float* coeffs, double gain, int level);

private:
    class ScratchScope;

    // n <= 1 copies; a power of two runs chain(in, out, n); another length runs chain on a copy
    // zero-extended to the next power of two and keeps the first n values. On a failed
    // allocation the output is a copy of the input and the result FALSE.
    BOOL RunOnPowerOfTwo(const float* in, int n, float* out,
                         const std::function<void(const float*, float*, int)>& chain);

    void InitBattleLemarie();
    void InitBurtAdelson();
    void InitCoiflet2();
    void InitCoiflet4();
    void InitCoiflet6();
    void InitDaubechies4();
    void InitDaubechies6();
    void InitDaubechies8();
    void InitDaubechies10();
    void InitDaubechies12();
    void InitDaubechies20();
    void InitHaar();
    void InitPseudocieflet44();
    void InitSplines();

    // Work buffer of the running transform (at least m_nScratch floats); NULL otherwise.
    float* m_pScratch = nullptr;
    int m_nScratch = 0;
    // The even and odd places of a forward level's input, apart.
    std::vector<float> m_split;
    WaveletFilterPair m_filters[kFilterCount];
};
