// The arithmetic of the spectrum and transfer-function analysis: the running and moving averages
// of successive spectra, the peak and average holds, the peak list with its harmonic marks, the
// spectrum sum, and the averaged cross spectrum with its gain and phase. Plain functions over the
// caller's arrays; the frame set keeps the stores, the state and the settings and passes them in.
#pragma once

// The most entries a peak list holds.
constexpr int PEAK_LIST_MAX = 50;

// One entry of a channel's peak list, which is ordered by bin.
struct PeakEntry {
    int bin = 0;
    float level = 0.0f;  // the spectrum value at the bin (magnitude, not dB)
    int order = 1;       // 1 a fundamental, 2..10 the harmonic of base
    int base = 0;        // index in the same list of the peak this one is a harmonic of
};

namespace spectrum {

// --- averaging of successive spectra ---------------------------------------------------------------
// The running average over depth blocks of spectrum[0..n): the first block (started 0) starts it
// (index 1, started 1); block k weighs 1/k up to the depth and 1/depth after it. The average is
// kept in average and written back to spectrum.
void RunningAverage(float* average, float* spectrum, int n, int depth, int& started, int& index);
// The moving average over the last min(depth, storeCount) blocks (at least 1): spectrum goes
// into the ring slot index (slot 0 when index lies beyond the ring), the slot moves on, and
// spectrum becomes the mean of the ring. The first block (started 0) clears the ring; slots not
// written yet count as zeros.
void MovingAverage(float* const* stores, int storeCount, int depth, float* spectrum, int n,
                   int& started, int& index);

// --- the peak list ---------------------------------------------------------------------------------
// values[i] = the level of spectrum[i] in dB against reference, for i in [0, n).
// Where the processor has AVX2 the levels are taken four at a time, the same floats bit for bit
// as one ToDecibel call each; values may be spectrum itself.
void LevelsInDecibels(const float* spectrum, int n, double reference, float* values);
// Tests and benchmarks: true makes LevelsInDecibels call ToDecibel for every value.
void ForceScalarLevels(bool scalar);
// The at most maxCount (clamped to [0, PEAK_LIST_MAX]) highest peaks of values[from..to] above
// threshold (FindPeaks), highest first, into list; returns their number. Each entry's level is
// the value at its bin.
int PickBestPeaks(int maxCount, PeakEntry* list, const float* values, int from, int to,
                  float threshold);
// Orders entries[0..n): mode 1 by level, highest first; otherwise by bin, lowest first.
void SortPeaks(PeakEntry* entries, int n, int mode);
// Marks each entry of a list ordered by bin as a fundamental, or as the harmonic of order j (2 to
// 10, the nearest whole multiple) of the lowest lower peak (from bin 5 up) whose j-th multiple it
// lies within max(bin / 20, 2) bins of.
void MarkHarmonics(PeakEntry* entries, int n);
// Finishes a picked list: each level becomes spectrum at the entry's bin, then the list is
// ordered by bin and its harmonics marked.
void FinishPeakList(PeakEntry* entries, int n, const float* spectrum);

// --- sums and holds --------------------------------------------------------------------------------
// The sum of spectrum[0..n) in single precision, in index order.
float SumSpectrum(const float* spectrum, int n);
// hold[i] = max(hold[i], spectrum[i]) for i in [0, n).
void HoldMax(float* hold, const float* spectrum, int n);
// Adds spectrum[0..n) to sum and sets average to sum over count blocks.
void AccumulateAverage(float* sum, float* average, const float* spectrum, int n, int count);

// --- the transfer function -------------------------------------------------------------------------
// The number of blocks the averages weigh after blocks blocks: all of them when unbounded, else
// at most depth; at least 1.
int TransferAverages(int blocks, int unbounded, int depth);
// One block of the transfer function from the output X (xr, xi) and the input Y (yr, yi), m
// bins: the input power |Y|^2 and the cross spectrum X conj(Y) move into their averages over
// averages blocks (inputPower, crossRe, crossIm); H is their quotient (0 where no input power),
// gain its level in dB against reference, phase its angle in degrees.
void AccumulateTransfer(const float* xr, const float* xi, const float* yr, const float* yi, int m,
                        int averages, float* inputPower, float* crossRe, float* crossIm, float* gain,
                        float* phase, double reference);

}  // namespace spectrum
