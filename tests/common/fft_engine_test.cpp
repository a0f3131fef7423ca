/*
 * Checks CFFTEngine in three ways: against a double-precision DFT for accuracy, bit for bit
 * against fftref on both the vector and the forced scalar path, and against closed forms, known
 * window weights and the padding lengths. Inputs come from RandomBlock with fixed seeds, so the
 * engine and the reference always see the same samples. One engine is reused across cases, which
 * also exercises its cached twiddle tables when the transform length changes. The tests share
 * global state only through ForceScalarPath, which ScalarPathGuard sets and then resets.
 */
#include "common/FFTEngine.h"
#include "common/FFTEngineDetail.h"
#include "tests/common/FFTReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A fixed seed gives the same block of uniform values in [-100, 100) on every run and platform
// that uses the standard mt19937.
std::vector<float> RandomBlock(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(gen);
    return v;
}

// Compares the stored bytes rather than using ==, so equal-valued floats with different bits (0
// and -0) count as different.
bool SameBits(const float* a, const float* b, int n) { return std::memcmp(a, b, sizeof(float) * n) == 0; }

// Double-precision spectrum 2/N * sum x[n] e^(-j 2 pi n k / N): a direct sum for short blocks,
// a recursive radix-2 split with exact twiddles for long ones.
void ReferenceDft(std::vector<std::complex<double>>& x)
{
    const std::size_t N = x.size();
    if (N <= 64) {
        std::vector<std::complex<double>> y(N);
        // The direct sum is O(N²), so it is used only up to 64 points. Reducing n·k modulo N keeps
        // each angle inside one turn before std::polar forms the factor.
        for (std::size_t k = 0; k < N; ++k)
            for (std::size_t n = 0; n < N; ++n)
                y[k] += x[n] * std::polar(1.0, -2.0 * M_PI * double((n * k) % N) / double(N));
        x = y;
        return;
    }
    // The even/odd split needs N to be a power of two, and every caller here passes one.
    std::vector<std::complex<double>> even(N / 2), odd(N / 2);
    for (std::size_t i = 0; i < N / 2; ++i) {
        even[i] = x[2 * i];
        odd[i] = x[2 * i + 1];
    }
    ReferenceDft(even);
    ReferenceDft(odd);
    // Each output pair combines the half-length results with the exact twiddle e^(-j2πk/N): bin k
    // takes even + t and bin k + N/2 takes even − t.
    for (std::size_t k = 0; k < N / 2; ++k) {
        const std::complex<double> t = std::polar(1.0, -2.0 * M_PI * double(k) / double(N)) * odd[k];
        x[k] = even[k] + t;
        x[k + N / 2] = even[k] - t;
    }
}

// The destructor always resets to the vector path, not to the previous setting, so the guards must
// not be nested.
class ScalarPathGuard {
public:
    explicit ScalarPathGuard(bool scalar) { fft_detail::ForceScalarPath(scalar); }
    ~ScalarPathGuard() { fft_detail::ForceScalarPath(false); }
};

}  // namespace

TEST(FFTEngineTransform, MatchesDoublePrecisionDftForEveryPowerOfTwo)
{
    CFFTEngine engine;
    for (int log2N = 1; log2N <= 16; ++log2N) {
        const int N = 1 << log2N;
        std::vector<float> re = RandomBlock(N, 100 + log2N), im = RandomBlock(N, 200 + log2N);
        std::vector<std::complex<double>> ref(N);
        for (int i = 0; i < N; ++i)
            ref[i] = {re[i], im[i]};
        ReferenceDft(ref);
        engine.Transform(re.data(), im.data(), log2N);
        double largest = 0.0, worst = 0.0;
        for (int k = 0; k < N; ++k) {
            // ReferenceDft leaves the sum unscaled. Multiplying by 2/N matches the engine's
            // scaling, which divides by N/2.
            const std::complex<double> expected = ref[k] * (2.0 / N);
            largest = std::max(largest, std::abs(expected));
            worst = std::max(worst, std::abs(std::complex<double>(re[k], im[k]) - expected));
        }
        // The error bound is relative to the largest bin of that block, so a bin that is almost
        // empty is not held to a relative bound of its own.
        EXPECT_LT(worst, 1e-5 * largest) << "N = " << N;
    }
}

TEST(FFTEngineTransform, SpectrumOperationsGiveTheBitsOfThePlainImplementation)
{
    struct Case { int n, window, zero; };
    // The rows mix odd n (a sample is dropped), lengths that are not powers of two (centred
    // padding), window type 4 (outside 0–3, so no window is applied) and zero modes 0–2. For
    // example, 300000 pads to 524288 and mode 1 then doubles it to 1048576.
    const Case cases[] = {
        {2, 4, 0}, {2, 0, 2}, {3, 0, 0}, {4, 1, 1}, {6, 2, 0}, {8, 3, 2}, {16, 0, 0}, {16, 4, 1},
        {30, 1, 0}, {32, 2, 2}, {64, 0, 0}, {100, 3, 1}, {128, 4, 0}, {1000, 0, 0}, {1023, 1, 2},
        {1024, 0, 0}, {1024, 2, 1}, {4095, 3, 0}, {4096, 0, 2}, {8192, 4, 0}, {12000, 0, 1},
        {32768, 1, 0}, {65536, 0, 2}, {131072, 2, 0}, {262144, 0, 0}, {300000, 3, 1},
    };
    for (bool scalar : {false, true}) {
        ScalarPathGuard guard(scalar);
        CFFTEngine engine;
        fftref::Tables tables;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "n " << c.n << " window " << c.window << " zero " << c.zero
                                            << (scalar ? " plain" : " vector"));
            const std::vector<float> input = RandomBlock(c.n, c.n * 7 + c.window);
            // The reference works in place at the full length. Padding to a power of two stays
            // below 2n and zero mode at most quadruples that, so 8n + 16 always fits, e.g. n =
            // 1023 in mode 2 gives 4096.
            const int big = 8 * c.n + 16;
            std::vector<float> refMag(input), refRe(input), refIm(big);
            refMag.resize(big);
            refRe.resize(big);
            const int K = fftref::Spectrum(tables, refMag.data(), nullptr, c.n, c.window, c.zero);
            fftref::Spectrum(tables, refRe.data(), refIm.data(), c.n, c.window, c.zero);

            // The engine gets only max(n, K) floats, unlike the reference, so it must do its
            // padded transform in its own storage.
            std::vector<float> mag(input), re(input), im(K);
            mag.resize(std::max(c.n, K));
            re.resize(std::max(c.n, K));
            ASSERT_EQ(engine.MagnitudeSpectrum(mag.data(), c.n, c.window, c.zero), K);
            ASSERT_EQ(engine.ComplexSpectrum(re.data(), im.data(), c.n, c.window, c.zero), K);
            EXPECT_TRUE(SameBits(mag.data(), refMag.data(), K));
            EXPECT_TRUE(SameBits(re.data(), refRe.data(), K));
            EXPECT_TRUE(SameBits(im.data(), refIm.data(), K));
        }
        // The in-place transform, every bin of it.
        for (int log2N = 1; log2N <= 15; log2N += 2) {
            const int N = 1 << log2N;
            std::vector<float> re = RandomBlock(N, 5 * N), im = RandomBlock(N, 3 * N);
            std::vector<float> rre(re), rim(im);
            engine.Transform(re.data(), im.data(), log2N);
            fftref::Transform(tables, rre.data(), rim.data(), log2N);
            EXPECT_TRUE(SameBits(re.data(), rre.data(), N)) << "N = " << N;
            EXPECT_TRUE(SameBits(im.data(), rim.data(), N)) << "N = " << N;
        }
    }
}

TEST(FFTEngineTransform, TablesAreReusedAndRebuiltPerLength)
{
    CFFTEngine engine;
    // A new engine has no table; MakeTables(8) builds 8 / 2 = 4 entries, each compared exactly
    // with a float cast of the same double angle fftref uses.
    EXPECT_EQ(engine.TableLength(), 0);
    EXPECT_EQ(engine.CosTable(), nullptr);
    engine.MakeTables(8);
    ASSERT_EQ(engine.TableLength(), 8);
    const double theta = 6.28318530717958 / 8;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(engine.CosTable()[i], static_cast<float>(std::cos(i * theta)));
        EXPECT_EQ(engine.SinTable()[i], static_cast<float>(std::sin(-i * theta)));
    }
    // Alternating lengths on one engine give what a fresh engine gives each time.
    const int lengths[] = {1024, 1000, 1024, 4096, 1024, 2, 1024};
    for (int n : lengths) {
        const std::vector<float> input = RandomBlock(n, n);
        std::vector<float> reused(input), fresh(input);
        const int K = engine.MagnitudeSpectrum(reused.data(), n, FFT_WINDOW_HANNING, FFT_ZERO_NONE);
        CFFTEngine other;
        other.MagnitudeSpectrum(fresh.data(), n, FFT_WINDOW_HANNING, FFT_ZERO_NONE);
        EXPECT_TRUE(SameBits(reused.data(), fresh.data(), K)) << "n = " << n;
        EXPECT_EQ(engine.TableLength(), 2 * K);
    }
}

TEST(FFTEngineSpectrum, ClosedForms)
{
    CFFTEngine engine;
    // A bin-centred cosine of amplitude A on a rectangle window reads A at its bin.
    const int N = 1024, k0 = 37;
    const float A = 3.5f;
    std::vector<float> cosine(N);
    for (int i = 0; i < N; ++i)
        cosine[i] = A * static_cast<float>(std::cos(2.0 * M_PI * k0 * i / N));
    int K = engine.MagnitudeSpectrum(cosine.data(), N, FFT_WINDOW_RECTANGLE, FFT_ZERO_NONE);
    ASSERT_EQ(K, 512);
    EXPECT_NEAR(cosine[k0], A, 1e-5 * A);
    EXPECT_NEAR(cosine[k0 + 1], 0.0, 1e-4);

    // A constant c gives 2c in bin 0 and nothing elsewhere.
    const float c = 1.25f;
    // The DC bin sums N·c, and scaling by 2/N gives 2c. The im array needs only K = N/2 entries.
    std::vector<float> re(N, c), im(N / 2);
    K = engine.ComplexSpectrum(re.data(), im.data(), N, FFT_WINDOW_RECTANGLE, FFT_ZERO_NONE);
    EXPECT_FLOAT_EQ(re[0], 2 * c);
    EXPECT_EQ(im[0], 0.0f);
    for (int k = 1; k < K; ++k) {
        EXPECT_NEAR(re[k], 0.0, 1e-5);
        EXPECT_NEAR(im[k], 0.0, 1e-5);
    }
}

TEST(FFTEngineWindow, WeightsAreTheCentreLessSymmetricWindows)
{
    // numpy.hanning/hamming/blackman/bartlett(11) with the centre removed and both ends 0.
    const double golden[4][10] = {
        {0, 0.095491503, 0.345491503, 0.654508497, 0.904508497, 0.904508497, 0.654508497, 0.345491503, 0.095491503, 0},
        {0, 0.167852183, 0.397852183, 0.682147817, 0.912147817, 0.912147817, 0.682147817, 0.397852183, 0.167852183, 0},
        {0, 0.040212862, 0.200770143, 0.509787138, 0.849229857, 0.849229857, 0.509787138, 0.200770143, 0.040212862, 0},
        {0, 0.2, 0.4, 0.6, 0.8, 0.8, 0.6, 0.4, 0.2, 0},
    };
    for (int type = 0; type < 4; ++type) {
        std::vector<float> w(10, 1.0f);
        EXPECT_EQ(CFFTEngine::ApplyWindow(w.data(), 10, type), TRUE);
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(w[i], golden[type][i], 1e-7) << "type " << type << " i " << i;
    }
    // Rectangle and unknown types leave every sample, the ends included; n = 2 only zeroes.
    for (int type : {4, 5, -1}) {
        std::vector<float> v = RandomBlock(10, 9), before(v);
        CFFTEngine::ApplyWindow(v.data(), 10, type);
        EXPECT_EQ(v, before);
    }
    float two[2] = {3, 4};
    CFFTEngine::ApplyWindow(two, 2, FFT_WINDOW_BLACKMAN);
    EXPECT_EQ(two[0], 0.0f);
    EXPECT_EQ(two[1], 0.0f);
}

TEST(FFTEngineSpectrum, PlacementAndLengths)
{
    EXPECT_EQ(CFFTEngine::Pow2(0), 1);
    EXPECT_EQ(CFFTEngine::Pow2(10), 1024);
    // Log2 is the floor of the base-2 logarithm, and 0 gives −1.
    const int logs[][2] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {1023, 9}, {1024, 10}, {1025, 10}};
    for (const auto& l : logs)
        EXPECT_EQ(CFFTEngine::Log2(l[0]), l[1]) << l[0];

    // Centred extension: n samples land at [first, first + n) of M with zeros around.
    struct Pad { int n, M, first; };
    // The first sample lands at M/2 − n/2: 1000 gives 512 − 500 = 12, 1022 gives 1 and 5 gives 4 −
    // 2 = 2.
    for (const Pad& p : {Pad{1000, 1024, 12}, Pad{1022, 1024, 1}, Pad{6, 8, 1}, Pad{5, 8, 2}}) {
        std::vector<float> data(p.M, -1.0f);
        for (int i = 0; i < p.n; ++i)
            data[i] = float(i + 1);
        ASSERT_EQ(CFFTEngine::PadToPow2(p.n, data.data()), p.M);
        for (int i = 0; i < p.M; ++i) {
            const bool inside = i >= p.first && i < p.first + p.n;
            EXPECT_EQ(data[i], inside ? float(i - p.first + 1) : 0.0f) << "n " << p.n << " i " << i;
        }
    }

    // Zero-interpolation lengths, the limits included.
    struct Zero { int n, mode, length; };
    // Mode 2 quadruples lengths below 1152000 and doubles lengths from there up. Lengths of
    // 2304000 or more stay unchanged, e.g. 4194304 in either mode.
    const Zero zeros[] = {
        {1024, 0, 1024}, {1024, 1, 2048}, {1024, 2, 4096}, {1048576, 2, 4194304},
        {2097152, 2, 4194304}, {4194304, 2, 4194304}, {4194304, 1, 4194304}, {2097152, 1, 4194304},
    };
    for (const Zero& z : zeros) {
        std::vector<float> data(std::max(z.length, z.n), 0.0f);
        data[0] = 1.0f;
        data[z.n - 1] = 2.0f;
        ASSERT_EQ(CFFTEngine::ZeroPad(data.data(), z.n, z.mode), z.length) << z.n << " mode " << z.mode;
        // (length − n)/2 equals the offsets n/2 in 2n and 3n/2 in 4n, so this one formula covers
        // both modes.
        const int first = (z.length - z.n) / 2;
        EXPECT_EQ(data[first], 1.0f);
        EXPECT_EQ(data[first + z.n - 1], 2.0f);
        if (first > 0) {
            EXPECT_EQ(data[first - 1], 0.0f);
            EXPECT_EQ(data[z.length - 1], 0.0f);
        }
    }

    // The spectrum operations need only max(n, K) floats of the caller (the vectors are exact,
    // so the address sanitizer sees any write past them) and return K = M / 2.
    struct Bins { int n, zero, K; };
    // 2304000 is not a power of two, so it pads to 4194304. That is already at or above the limit,
    // so no zero extension follows and K = 2097152. With n = 3, one sample is dropped, leaving 2
    // and K = 1.
    const Bins bins[] = {{1000, 0, 512}, {1023, 0, 512}, {1024, 0, 512}, {1024, 2, 2048},
                         {1000, 2, 2048}, {3, 0, 1}, {2304000, 2, 2097152}};
    CFFTEngine engine;
    for (const Bins& b : bins) {
        std::vector<float> data(std::max(b.n, b.K), 1.0f), im(b.K);
        EXPECT_EQ(engine.MagnitudeSpectrum(data.data(), b.n, FFT_WINDOW_HANNING, b.zero), b.K) << b.n;
        EXPECT_EQ(engine.ComplexSpectrum(data.data(), im.data(), b.n, FFT_WINDOW_HANNING, b.zero), b.K) << b.n;
    }
}
