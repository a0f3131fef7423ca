// A plain, literal single-element implementation of the spectrum operations, for comparing
// the engine against bit for bit (tests) and for timing (benchmarks). It grows the block in
// the caller's array: data must hold the full transform length.
#pragma once

#include <cmath>
#include <vector>

namespace fftref {

// Pow2 doubles k times, so any k ≤ 0 gives 1. Log2 counts halvings until zero, minus one, which is
// the floor: 1000 gives 9, 1024 gives 10 and 0 gives −1.
inline int Pow2(int k) { int v = 1; while (k-- > 0) v *= 2; return v; }
inline int Log2(int n) { int c = 0; while (n != 0) { n /= 2; ++c; } return c - 1; }

// Weights are applied outward from the centre. Step k scales data[h−k] and data[h+k−1], so the
// centre pair gets the k = 1 weight and no sample gets weight 1. Types outside 0–3 return before
// anything changes.
inline void Window(float* data, int n, int type)
{
    if (type < 0 || type > 3)
        return;
    const int h = n / 2;
    const double theta = 6.28318530717958 / n;
    for (int k = 1; k < h; ++k) {
        double w;
        if (type == 0) w = 0.5 + 0.5 * std::cos(k * theta);
        else if (type == 1) w = 0.54 + 0.46 * std::cos(k * theta);
        else if (type == 2) w = 0.42 + 0.5 * std::cos(k * theta) + 0.08 * std::cos(2 * k * theta);
        else w = 1 - k * (2.0 / n);
        data[h - k] *= static_cast<float>(w);
        data[h + k - 1] *= static_cast<float>(w);
    }
    // Both ends are zeroed even when the loop ran no steps, as with n = 2.
    data[0] = 0;
    data[n - 1] = 0;
}

// Centres data[0..n) in a block of length m starting at offset s (zeros around it).
inline void Move(float* data, int n, int s, int m)
{
    // Copying from the top down lets the shift to the right overlap without overwriting samples
    // not yet moved. data must hold m floats.
    for (int i = n - 1; i >= 0; --i) data[i + s] = data[i];
    for (int i = 0; i < s; ++i) data[i] = 0;
    for (int i = s + n; i < m; ++i) data[i] = 0;
}

// Holds cos and negated sin of i·2π/N for half the length and rebuilds them only when N changes,
// so repeated lengths reuse the tables.
struct Tables {
    int len = 0;
    std::vector<float> cosT, sinT;
    void Make(int N)
    {
        if (N == len) return;
        len = N;
        cosT.assign(N / 2, 0);
        sinT.assign(N / 2, 0);
        const double theta = 6.28318530717958 / N;
        for (int i = 0; i < N / 2; ++i) {
            cosT[i] = static_cast<float>(std::cos(i * theta));
            sinT[i] = static_cast<float>(std::sin(-i * theta));
        }
    }
};

inline void Transform(Tables& t, float* re, float* im, int log2N)
{
    const int N = Pow2(log2N);
    t.Make(N);
    // Each stage pairs elements b apart inside blocks of 2b. The twiddle index d for each block
    // advances in bit-reversed order, 0, N/4, N/8, 3N/8, …, through the reverse-carry loop below.
    for (int b = N / 2; b >= 1; b /= 2) {
        int d = 0;
        for (int s = 0; s < N; s += 2 * b) {
            const float c = t.cosT[d], sn = t.sinT[d];
            for (int j = s; j < s + b; ++j) {
                const float tr = re[j + b] * c - im[j + b] * sn;
                const float ti = re[j + b] * sn + im[j + b] * c;
                re[j + b] = re[j] - tr;
                im[j + b] = im[j] - ti;
                re[j] = re[j] + tr;
                im[j] = im[j] + ti;
            }
            int f = N / 4;
            while (d >= f) {
                d -= f;
                f /= 2;
                // After the last block of the final stage, d has every bit set and is reduced to 0
                // as f falls to 0. Without the break, the loop would repeat forever on 0 ≥ 0.
                if (f == 0) break;
            }
            d += f;
        }
    }
    // This is the bit-reversal permutation, again using a reverse-carry counter. For N = 8, i = 1
    // pairs with j = 4 and i = 3 with j = 6.
    int j = 0;
    for (int i = 0; i < N - 1; ++i) {
        if (i <= j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int k = N / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    // Dividing by N/2 makes a bin-centred cosine of amplitude A read A at its bin.
    const float half = static_cast<float>(N / 2);
    for (int i = 0; i < N; ++i) {
        re[i] /= half;
        im[i] /= half;
    }
}

// Returns K; data[0..K) and (when imOut) imOut[0..K) as the engine's operations give them.
inline int Spectrum(Tables& t, float* data, float* imOut, int n, int windowType, int zeroMode)
{
    // An odd n drops its last sample. A length that is not a power of two is then centred in the
    // next power of two: 1000 goes to 1024 at offset 12.
    if (n % 2) --n;
    Window(data, n, windowType);
    if (n != Pow2(Log2(n))) {
        const int m = Pow2(Log2(n) + 1);
        Move(data, n, m / 2 - n / 2, m);
        n = m;
    }
    int m = n;
    // Mode 1 centres the block in 2n and mode 2 in 4n, with 2n from 1152000 and no extension from
    // 2304000. The input is now a power of two, so 1048576 becomes 4194304.
    if (zeroMode == 1 && n < 2304000) {
        Move(data, n, n / 2, 2 * n);
        m = 2 * n;
    } else if (zeroMode == 2 && n < 2304000) {
        if (n >= 1152000) {
            Move(data, n, n / 2, 2 * n);
            m = 2 * n;
        } else {
            Move(data, n, 3 * n / 2, 4 * n);
            m = 4 * n;
        }
    }
    std::vector<float> re(data, data + m), im(m, 0.0f);
    Transform(t, re.data(), im.data(), Log2(m));
    const int K = m / 2;
    for (int k = 0; k < K; ++k) {
        if (imOut) {
            data[k] = re[k];
            imOut[k] = im[k];
        } else {
            // The magnitude is formed in double and then rounded to float once.
            data[k] = static_cast<float>(std::sqrt(double(re[k]) * re[k] + double(im[k]) * im[k]));
        }
    }
    return K;
}

}  // namespace fftref
