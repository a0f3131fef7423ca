#include "common/FilterObj.h"

#include "filter_golden.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace {

using cplx = std::complex<double>;
const double kPi = 4.0 * std::atan(1.0);

BOOL Design(CFilterObj& f, double Ap, double fs, double f1, double f2, double fst, double As)
{
    return f.SetParam(Ap, fs, f1, f2, fst, As) && f.MakeFilter();
}

// |H| in dB at frequency f, from the z-plane roots and the root gain.
double ResponseDb(const CFilterObj& f, double freq)
{
    const cplx z = std::polar(1.0, 2.0 * kPi * freq / f.m_dFs);
    cplx h = f.m_dRootGain;
    for (int i = 0; i < f.m_nZRoots; ++i)
        h *= (1.0 - f.m_zZero[i] / z) / (1.0 - f.m_zPole[i] / z);
    return 20.0 * std::log10(std::abs(h));
}

}  // namespace

// Designs against scipy.signal.ellip(n, Ap, A(n), Wn, btype, fs=fs).
TEST(FilterObj, MatchesReferenceDesigns)
{
    for (const golden::Design& g : golden::kDesigns) {
        SCOPED_TRACE(g.name);
        CFilterObj f;
        ASSERT_TRUE(Design(f, g.Ap, g.fs, g.f1, g.f2, g.fst, g.As));
        EXPECT_EQ(f.m_nKind, g.kind);
        EXPECT_EQ(f.m_nOrder, g.order);
        EXPECT_NEAR(f.m_dAtten, g.atten, 1e-9 * g.atten);
        ASSERT_EQ(f.m_nCoef, g.count);
        double scaleB = 0, scaleA = 0;
        for (int i = 0; i < g.count; ++i) {
            scaleB = std::max(scaleB, std::fabs(g.b[i]));
            scaleA = std::max(scaleA, std::fabs(g.a[i]));
        }
        EXPECT_EQ(f.m_den[0], 1.0);
        for (int i = 0; i < g.count; ++i) {
            EXPECT_NEAR(f.m_num[i], g.b[i], 1e-9 * scaleB) << "b" << i;
            EXPECT_NEAR(f.m_den[i], g.a[i], 1e-9 * scaleA) << "a" << i;
        }
    }
}

// The elliptic response itself: ripple at the pass edges, the attained attenuation at the stop
// edge, zeros on the unit circle, poles inside, and the gain at the reference point.
TEST(FilterObj, ResponseMeetsTheEdges)
{
    for (const golden::Design& g : golden::kDesigns) {
        SCOPED_TRACE(g.name);
        CFilterObj f;
        ASSERT_TRUE(Design(f, g.Ap, g.fs, g.f1, g.f2, g.fst, g.As));
        const int kind = f.m_nKind;
        if (kind != CFilterObj::KIND_HIGHPASS) {
            EXPECT_NEAR(ResponseDb(f, f.m_dF2), -g.Ap, 1e-7);
        }
        if (kind != CFilterObj::KIND_LOWPASS) {
            EXPECT_NEAR(ResponseDb(f, f.m_dF1), -g.Ap, 1e-7);
        }
        EXPECT_NEAR(ResponseDb(f, g.fst), -f.m_dAtten, 1e-6);

        for (int i = 0; i < f.m_nZRoots; ++i) {
            EXPECT_NEAR(std::abs(f.m_zZero[i]), 1.0, 1e-9) << "zero " << i;
            EXPECT_LT(std::abs(f.m_zPole[i]), 1.0) << "pole " << i;
        }

        // Odd orders pass the reference point at 1, even ones at 1 / sqrt(1 + eps^2).
        const double want = (f.m_nOrder % 2) ? 1.0 : 1.0 / std::sqrt(1.0 + f.m_dEps2);
        double w0 = 0;
        if (kind == CFilterObj::KIND_HIGHPASS)
            w0 = kPi;
        else if (kind == CFilterObj::KIND_BANDPASS)
            w0 = std::acos(f.m_dBeta);
        EXPECT_NEAR(std::pow(10.0, ResponseDb(f, w0 * f.m_dFs / (2 * kPi)) / 20.0), want, 1e-12);
    }
}

TEST(FilterObj, LowPassWithSixtyDecibels)
{
    CFilterObj f;
    ASSERT_TRUE(Design(f, 0.5, 44.1, 0, 11.025, 12.1275, 60));
    EXPECT_EQ(f.m_nKind, CFilterObj::KIND_LOWPASS);
    EXPECT_EQ(f.m_nCoef, f.m_nOrder + 1);
    double sum = 0;
    for (int i = 0; i < f.m_nCoef; ++i)
        sum += f.m_num[i];
    double den = 0;
    for (int i = 0; i < f.m_nCoef; ++i)
        den += f.m_den[i];
    const double want = (f.m_nOrder % 2) ? 1.0 : 1.0 / std::sqrt(1.0 + f.m_dEps2);
    EXPECT_NEAR(sum / den, want, 1e-12);
    for (int i = 0; i < f.m_nZRoots; ++i) {
        EXPECT_NEAR(std::abs(f.m_zZero[i]), 1.0, 1e-12);
        EXPECT_GT(std::fabs(std::arg(f.m_zZero[i])), 2 * kPi * 11.025 / 44.1);
    }
}

TEST(FilterObj, ClassifiesTheEdges)
{
    struct Row {
        double f1, f2, fst;
        BOOL ok;
        int kind;
    };
    const Row rows[] = {
        {1, 2, 3, TRUE, CFilterObj::KIND_BANDPASS},
        {1, 2, 0.5, TRUE, CFilterObj::KIND_BANDPASS},
        {1, 2, 1.5, TRUE, CFilterObj::KIND_BANDSTOP},
        {2, 1, 1.5, TRUE, CFilterObj::KIND_BANDSTOP},
        {1, 2, 0, FALSE, 0},
        {1, 2, 22.05, FALSE, 0},
        {0, 2, 3, TRUE, CFilterObj::KIND_LOWPASS},
        {0, 2, 2, FALSE, 0},     // low-pass stop edge not above the pass edge
        {0, 2, 22.05, FALSE, 0}, // nor at fN
        {2, 22.05, 1.5, TRUE, CFilterObj::KIND_HIGHPASS},
        {2, 30, 2, TRUE, CFilterObj::KIND_HIGHPASS},  // stop edge on the pass edge
        {2, 22.05, 2.5, FALSE, 0},
        {2, 22.05, 0, FALSE, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.f1 << " " << r.f2 << " " << r.fst);
        CFilterObj f;
        ASSERT_TRUE(f.SetParam(0.05, 44.1, r.f1, r.f2, r.fst, 40));
        EXPECT_EQ(f.MakeFilter(), r.ok);
        if (r.ok) {
            EXPECT_EQ(f.m_nKind, r.kind);
            const bool band = r.kind == CFilterObj::KIND_BANDPASS || r.kind == CFilterObj::KIND_BANDSTOP;
            EXPECT_EQ(f.m_nCoef, (band ? 2 : 1) * f.m_nOrder + 1);
        } else {
            EXPECT_EQ(f.m_nCoef, 0);
        }
    }
    CFilterObj f;
    EXPECT_FALSE(f.SetParam(0.05, 44.1, 1, 1, 3, 40));
}

// Orders that would overflow the coefficient arrays are refused; nothing is written past them
// (the sanitizer build checks the writes).
TEST(FilterObj, RefusesOrdersBeyondTheArrays)
{
    struct Row {
        double f1, f2, fst, As;
    };
    const Row rows[] = {
        {1, 2, 2.000001, 40},     // band-pass with a hair-thin transition
        {1.5, 1, 1.0000001, 40},  // band-stop likewise
        {0, 10, 10.00001, 200},   // low-pass needing more than 41 poles
        {5, 22.05, 4.999999, 200},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.f1 << " " << r.f2 << " " << r.fst);
        CFilterObj f;
        ASSERT_TRUE(f.SetParam(0.05, 44.1, r.f1, r.f2, r.fst, r.As));
        EXPECT_FALSE(f.MakeFilter());
        EXPECT_EQ(f.m_nCoef, 0);
    }
    // NaN and infinite inputs never reach the integer conversion of the estimate.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CFilterObj f;
    f.SetParam(0.05, 44.1, 0, 1, 2, nan);
    EXPECT_FALSE(f.MakeFilter());
    f.SetParam(nan, 44.1, 0, 1, 2, 40);
    EXPECT_FALSE(f.MakeFilter());
    f.SetParam(0.05, 44.1, 0, 1, 2, inf);
    EXPECT_FALSE(f.MakeFilter());
}

// A stop edge on a pass edge gives a selectivity of 1 up to rounding, designed as the r = 1 case.
TEST(FilterObj, StopEdgeOnThePassEdge)
{
    CFilterObj bs;
    ASSERT_TRUE(Design(bs, 0.05, 44.1, 1.5, 1.0, 1.5, 40));  // the 1000/1500 Hz band-stop
    EXPECT_EQ(bs.m_nKind, CFilterObj::KIND_BANDSTOP);
    EXPECT_EQ(bs.m_dR, 2.0);
    EXPECT_LE(bs.m_nOrder, CFilterObj::kMaxOrderBand);

    CFilterObj hp;
    ASSERT_TRUE(Design(hp, 0.05, 44.1, 2, 22.05, 2, 40));
    EXPECT_EQ(hp.m_dR, 2.0);
}

// A transition band wide enough gives a negative order estimate; the search starts at order 1.
TEST(FilterObj, WideTransitionStartsAtOrderOne)
{
    CFilterObj f;
    ASSERT_TRUE(Design(f, 0.05, 44.1, 0, 20, 22, 40));
    EXPECT_GE(f.m_nOrder, 1);
    EXPECT_LE(f.m_nOrder, 3);
    EXPECT_GE(f.m_dAtten, 40);
}

TEST(FilterObj, EllipticFunctionsOverTheirOwnModulus)
{
    CFilterObj f;
    for (double k : {0.3, 0.8, 0.99, 0.999999}) {
        SCOPED_TRACE(k);
        const double kc = std::sqrt(1 - k * k);
        const double K = f.EllipticK(kc, k);
        ASSERT_GT(K, 0);
        double sn, cn, dn;
        // sn(K/2) = 1 / sqrt(1 + k'), sn(K) = 1.
        ASSERT_TRUE(f.JacobiSnCnDn(k, K / 2, sn, cn, dn));
        EXPECT_NEAR(sn, 1.0 / std::sqrt(1.0 + kc), 1e-12);
        EXPECT_NEAR(dn, std::sqrt(kc), 1e-12);
        ASSERT_TRUE(f.JacobiSnCnDn(k, K, sn, cn, dn));
        EXPECT_NEAR(sn, 1.0, 1e-12);
        // F(arctan(sc u)) = u.
        const double u = 0.37 * K;
        ASSERT_TRUE(f.JacobiSnCnDn(k, u, sn, cn, dn));
        EXPECT_NEAR(f.InverseJacobi(sn / cn), u, 1e-12);
    }
    // K(0.5) and K(0.99) from scipy.special.ellipk(m = k^2).
    EXPECT_NEAR(f.EllipticK(std::sqrt(0.75), 0.5), 1.6857503548125961, 1e-14);
    EXPECT_NEAR(f.EllipticK(std::sqrt(1 - 0.99 * 0.99), 0.99), 3.3566005233611915, 1e-13);
    EXPECT_EQ(f.NomeSeries(1.0), CFilterObj::kFailNome);
}
