/*
 * Designs an elliptic IIR digital filter (low-pass, high-pass, band-pass or band-stop) from pass
 * and stop edges, passband ripple and stop attenuation, and leaves its z-plane roots, gain and
 * coefficient polynomials in the object. SetParam clears the object and stores the specification.
 * MakeFilter then classifies the kind, turns the edges into a selectivity ratio and runs
 * FindOrder, CalcPolesZeros and BilinearTransform in that order, each reading what the previous
 * step left in members. EllipticK fills the shared mean-term tables m_ta, m_tb, m_tc and m_nTerms.
 * JacobiSnCnDn and InverseJacobi read whatever terms the latest EllipticK call left, so each must
 * follow an EllipticK call with the wanted modulus.
 */
#include "common/FilterObj.h"

#include <algorithm>
#include <cmath>

double InitFilterObjPI()
{
    return 4.0 * std::atan(1.0);
}

namespace {

const double PI = InitFilterObjPI();
// Convergence and near-zero threshold shared by the mean iteration, the nome series, ArcSin and
// ArcCos.
const double EPS = 1e-16;

// Zero divisors are taken as 1 throughout the design.
inline double Div(double x, double d)
{
    return x / (d == 0.0 ? 1.0 : d);
}

// A selectivity this close to 1 is the equality case (stop edge on the pass edge); rounding can
// put it on either side.
const double kUnitSelectivityTol = 1e-9;

}  // namespace

CFilterObj::CFilterObj()
{
    Clear();
}

CFilterObj::~CFilterObj() = default;

// m_nTerms at 0 means no mean terms are held.
void CFilterObj::Clear()
{
    m_dAp = m_dFs = m_dF1 = m_dF2 = m_dFst = m_dAs = 0;
    m_dFn = m_dW = 0;
    m_nKind = 0;
    m_nOrder = 0;
    m_dEps2 = m_dEps = m_dR = m_dA = m_dBeta = m_dV0 = m_dG = 0;
    m_dK = m_dKp = m_dk = m_dkc = m_dK1 = m_dAtten = 0;
    std::fill(std::begin(m_ta), std::end(m_ta), 0.0);
    std::fill(std::begin(m_tb), std::end(m_tb), 0.0);
    std::fill(std::begin(m_tc), std::end(m_tc), 0.0);
    m_nTerms = 0;
    std::fill(std::begin(m_zeroRe), std::end(m_zeroRe), 0.0);
    std::fill(std::begin(m_zeroIm), std::end(m_zeroIm), 0.0);
    std::fill(std::begin(m_poleRe), std::end(m_poleRe), 0.0);
    std::fill(std::begin(m_poleIm), std::end(m_poleIm), 0.0);
    m_nZeroPairs = m_nPolePairs = 0;
    std::fill(std::begin(m_zZero), std::end(m_zZero), std::complex<double>());
    std::fill(std::begin(m_zPole), std::end(m_zPole), std::complex<double>());
    m_nZRoots = 0;
    m_dRootGain = 0;
    m_nCoef = 0;
    std::fill(std::begin(m_num), std::end(m_num), 0.0);
    std::fill(std::begin(m_den), std::end(m_den), 0.0);
}

// Ap and As are in dB, fs is the sampling rate. f1 above f2 marks a band-stop request, and the
// edges are swapped so that f1 <= f2. Equal edges return FALSE, though the values stay stored.
// MakeFilter may still change the kind.
BOOL CFilterObj::SetParam(double Ap, double fs, double f1, double f2, double fst, double As)
{
    Clear();
    m_dAp = Ap;
    m_dFs = fs;
    m_dF1 = f1;
    m_dF2 = f2;
    m_dFst = fst;
    m_dAs = As;
    m_dFn = fs / 2.0;
    m_nKind = KIND_BANDPASS;
    if (f1 > f2) {
        std::swap(m_dF1, m_dF2);
        m_nKind = KIND_BANDSTOP;
    }
    return f1 == f2 ? FALSE : TRUE;
}

BOOL CFilterObj::MakeFilter()
{
    // Classification, with f1 <= f2.
    if (!(m_dF1 < m_dF2))
        return FALSE;
    m_dW = m_dF2 - m_dF1;
    // An f1 at or below zero makes a low-pass of width f2, whose stop edge must lie strictly
    // between f2 and the Nyquist frequency m_dFn.
    if (m_dF1 <= 0) {
        m_nKind = KIND_LOWPASS;
        m_dF1 = 0;
        m_dW = m_dF2;
        if (!(m_dF2 < m_dFst && m_dFst < m_dFn))
            return FALSE;
    } else if (m_dF2 >= m_dFn) {
        // An f2 at or above Nyquist makes a high-pass of width f1, whose stop edge must lie in (0,
        // f1].
        m_nKind = KIND_HIGHPASS;
        m_dF2 = m_dFn;
        m_dW = m_dF1;
        if (!(0 < m_dFst && m_dFst <= m_dF1))
            return FALSE;
    } else {
        // For bands the stop edge decides: outside [f1, f2] gives a band-pass, strictly inside
        // gives a band-stop. A stop edge exactly on f1 or f2 keeps the kind SetParam chose.
        if (m_dFst < m_dF1 || m_dFst > m_dF2)
            m_nKind = KIND_BANDPASS;
        else if (m_dF1 < m_dFst && m_dFst < m_dF2)
            m_nKind = KIND_BANDSTOP;
        if (!(0 < m_dFst && m_dFst < m_dFn))
            return FALSE;
    }

    PrewarpEdges();
    if (!FindOrder() || !CalcPolesZeros() || !BilinearTransform()) {
        // A failed step leaves no coefficients reported.
        m_nCoef = 0;
        return FALSE;
    }
    return TRUE;
}

// Prewarps through tan(pi f / fs) and gives m_dR, the ratio of stop to pass edge in the normalised
// prototype. m_dA = tan(pi W / fs) scales the prototype. Example, low-pass with fs 8000, f2 1000
// and fst 1500: m_dA = tan(pi/8) = 0.414, tan(0.589) = 0.668, so R = 1.61.
void CFilterObj::PrewarpEdges()
{
    const double fs = m_dFs == 0 ? 1.0 : m_dFs;
    const double theta = PI * m_dW / fs;
    m_dA = Div(std::sin(theta), std::cos(theta));
    m_dBeta = Div(std::cos(PI * (m_dF1 + m_dF2) / fs), std::cos(theta));
    const double phi = PI * m_dFst / fs;
    double r;
    if (m_nKind == KIND_LOWPASS || m_nKind == KIND_HIGHPASS) {
        r = Div(Div(std::sin(phi), std::cos(phi)), m_dA);
    } else {
        const double c = std::cos(phi), s = std::sin(phi);
        const double cos2 = c * c - s * s;
        const double sin2 = 2.0 * s * c;
        r = Div(m_dBeta - cos2, sin2 * m_dA);
    }
    // High-pass and band-stop are built from an inverted prototype, so their ratio is the
    // reciprocal.
    if (m_nKind == KIND_HIGHPASS || m_nKind == KIND_BANDSTOP)
        r = Div(1.0, r);
    m_dR = std::fabs(r);
}

// Finds the lowest order whose attenuation reaches As, starting from a closed-form estimate. With
// Ap 1, As 40 and R 1.61 the estimate is 2 ln(400/0.509) ln(8/0.613) / pi^2 = 3.47, so the loop
// tries 4 first. An R below 1 makes 8/(R-1) negative, so est is NaN and the call fails.
BOOL CFilterObj::FindOrder()
{
    // Moving R off 1 keeps R - 1 from nearly vanishing in the estimate.
    if (std::fabs(m_dR - 1.0) <= kUnitSelectivityTol)
        m_dR = 2.0;
    const int maxOrder =
        (m_nKind == KIND_LOWPASS || m_nKind == KIND_HIGHPASS) ? kMaxOrderOne : kMaxOrderBand;

    const double est = 2.0 * std::log(4.0 * std::pow(10.0, m_dAs / 20.0) /
                                      std::sqrt(std::pow(10.0, m_dAp / 10.0) - 1.0)) *
                       std::log(8.0 / (m_dR - 1.0)) / (PI * PI);
    // A transition band wide enough gives a negative estimate: the search then starts at 1.
    if (std::isnan(est) || est >= maxOrder)
        return FALSE;
    int n = est > 0 ? int(est) : 0;
    double K1c = 0;

    for (;;) {
        ++n;
        if (n > maxOrder)
            return FALSE;
        // For each order: eps^2 = 10^(Ap/10) - 1, modulus k = 1/R, the quarter periods K(k) and
        // K(k'), the nome q and from it the modulus k1. The attenuation reached is 10 log10(1 +
        // (eps/k1)^2).
        m_dEps2 = std::exp(m_dAp * std::log(10.0) / 10.0) - 1.0;
        m_dEps = std::sqrt(m_dEps2);
        m_dk = 1.0 / m_dR;
        m_dkc = std::sqrt(1.0 - m_dk * m_dk);
        m_dK = EllipticK(m_dkc, m_dk);
        if (m_dK <= 0)
            return FALSE;
        m_dKp = EllipticK(m_dk, m_dkc);
        if (m_dKp <= 0)
            return FALSE;
        const double q = std::exp(-n * PI * m_dKp / m_dK);
        m_dG = (n % 2 == 0) ? std::sqrt(1.0 + m_dEps2) : 1.0;
        m_dK1 = NomeSeries(q);
        if (m_dK1 < 0)
            return FALSE;
        const double k1c = std::sqrt(1.0 - m_dK1 * m_dK1);
        K1c = EllipticK(m_dK1, k1c);  // K(k1'), its terms kept for v0
        if (K1c <= 0)
            return FALSE;
        const double k1 = m_dK1 == 0 ? 1.0 : m_dK1;
        m_dAtten = 10.0 * std::log10(1.0 + (m_dEps / k1) * (m_dEps / k1));
        m_nOrder = n;
        if (m_dAtten >= m_dAs)
            break;
    }
    // v0 = F(arctan(1/eps), k1') K' / K(k1'), F over the terms of K(k1') still kept.
    m_dV0 = InverseJacobi(Div(1.0, m_dEps)) * m_dKp / K1c;
    return std::isfinite(m_dV0) ? TRUE : FALSE;
}

// Places one root of each conjugate pair of the prototype: n/2 zeros on the imaginary axis at 1/(k
// sn(u_i)) and (n+1)/2 poles, with u_i = (n - 2i + 1)K/n. For n = 3 that gives u = 2K/3 and 0, and
// u = 0 gives sn = 0 and the real pole -s1/c1. Each EllipticK call only loads the mean terms for
// the modulus that the next JacobiSnCnDn needs, so their order must stay.
BOOL CFilterObj::CalcPolesZeros()
{
    const int n = m_nOrder;
    if (n < 1 || (n + 1) / 2 > kMaxPairs)
        return FALSE;

    // sn, cn, dn of v0 over the mean terms of the complementary modulus.
    if (EllipticK(m_dk, m_dkc) <= 0)
        return FALSE;
    double s1, c1, d1;
    if (!JacobiSnCnDn(m_dkc, m_dV0, s1, c1, d1))
        return FALSE;

    // The prototype's own modulus for sn(u_i, k).
    if (EllipticK(m_dkc, m_dk) <= 0)
        return FALSE;

    m_nZeroPairs = n / 2;
    m_nPolePairs = (n + 1) / 2;
    for (int i = 1; i <= m_nPolePairs; ++i) {
        const double u = (n - 2 * i + 1) * m_dK / n;
        double sn, cn, dn;
        if (!JacobiSnCnDn(m_dk, u, sn, cn, dn))
            return FALSE;
        if (i <= m_nZeroPairs) {
            m_zeroRe[i - 1] = 0.0;
            m_zeroIm[i - 1] = Div(1.0, m_dk * sn);
        }
        // Pole = (-cn dn s1 c1 + i sn d1) / (c1^2 + (k sn s1)^2), with s1, c1, d1 taken at v0 and
        // the complementary modulus.
        double D = c1 * c1 + (m_dk * sn * s1) * (m_dk * sn * s1);
        if (D == 0)
            D = 1.0;
        m_poleRe[i - 1] = -(cn * dn * s1 * c1) / D;
        m_poleIm[i - 1] = (sn * d1) / D;
    }
    return TRUE;
}

// The z where the gain is fixed: -1 for high-pass, e^{i w0} at the band centre w0 = arccos(beta)
// for band-pass, and 1 for low-pass and band-stop.
std::complex<double> CFilterObj::ReferencePoint() const
{
    switch (m_nKind) {
    case KIND_HIGHPASS:
        return {-1.0, 0.0};
    case KIND_BANDPASS: {
        const double w0 = ArcCos(m_dBeta);
        return {std::cos(w0), std::sin(w0)};
    }
    default:
        return {1.0, 0.0};
    }
}

// Evaluates the polynomial sum c[m] z^-m at the reference point. For band-pass it sums the pairs
// around the middle coefficient c[M], which gives the value with e^{-iMw0} removed when the
// coefficients are symmetric (even M) or antisymmetric (odd M).
double CFilterObj::EvalAtReference(const double* c, int count) const
{
    const int N = count - 1;
    double v = 0;
    switch (m_nKind) {
    case KIND_HIGHPASS:
        for (int m = 0; m <= N; ++m)
            v += (m % 2 == 0) ? c[m] : -c[m];
        return v;
    case KIND_BANDPASS: {
        const double w0 = ArcCos(m_dBeta);
        const int M = N / 2;
        if (M % 2 == 0) {
            v = c[M];
            for (int k = 1; k <= M; ++k)
                v += (c[M + k] + c[M - k]) * std::cos(k * w0);
        } else {
            for (int k = 1; k <= M; ++k)
                v += (c[M + k] - c[M - k]) * std::sin(k * w0);
        }
        return v;
    }
    default:
        for (int m = 0; m <= N; ++m)
            v += c[m];
        return v;
    }
}

// Maps the prototype roots to N z-plane roots (the order, or twice it for bands), expands them and
// scales the numerator. Members are written only once every coefficient is finite.
BOOL CFilterObj::BilinearTransform()
{
    using cplx = std::complex<double>;
    const bool inverted = (m_nKind == KIND_HIGHPASS || m_nKind == KIND_BANDSTOP);
    const bool band = (m_nKind == KIND_BANDPASS || m_nKind == KIND_BANDSTOP);

    // Prototype roots (one of each conjugate pair), after the kind transform.
    cplx zeros[kMaxPairs], poles[kMaxPairs];
    int nz = m_nZeroPairs, np = m_nPolePairs;
    for (int i = 0; i < nz; ++i)
        zeros[i] = cplx(m_zeroRe[i], m_zeroIm[i]);
    for (int i = 0; i < np; ++i)
        poles[i] = cplx(m_poleRe[i], m_poleIm[i]);
    // Inversion applies s -> 1/s. Zeros at s = 0 are added up to the pole count; for high-pass
    // they map to z = 1.
    if (inverted) {
        auto invert = [](cplx s) {
            const double m2 = std::norm(s);
            return m2 == 0 ? s : s / m2;  // the reciprocal, conjugated
        };
        for (int i = 0; i < nz; ++i)
            zeros[i] = invert(zeros[i]);
        for (int i = 0; i < np; ++i)
            poles[i] = invert(poles[i]);
        while (nz < np)
            zeros[nz++] = cplx(0.0, 0.0);
    }

    const int N = band ? 2 * m_nOrder : m_nOrder;
    if (N < 1 || N + 1 > kMaxCoef)
        return FALSE;

    cplx zz[kMaxCoef], zp[kMaxCoef];
    // Applies z = (1 + As)/(1 - As) with t + iu = A s. For low-pass and high-pass, a complex root
    // adds its conjugate. For bands, each mapped root z_lp gives both roots of z^2 - 2pz + z_lp,
    // with p = beta/(1 - t - iu), plus their conjugates when u > 0. Returning false keeps out
    // within N entries.
    auto mapRoots = [&](const cplx* roots, int count, cplx* out, int& nout) {
        for (int i = 0; i < count; ++i) {
            const double t = m_dA * roots[i].real();
            const double u = m_dA * roots[i].imag();
            const double D = (1.0 - t) * (1.0 - t) + u * u;
            const cplx zlp((1.0 - t * t - u * u) / D, 2.0 * u / D);
            if (!band) {
                if (nout + (u != 0 ? 2 : 1) > N)
                    return false;
                out[nout++] = zlp;
                if (u != 0)
                    out[nout++] = std::conj(zlp);
            } else {
                if (nout + (u > 0 ? 4 : 2) > N)
                    return false;
                const cplx p(m_dBeta * (1.0 - t) / D, m_dBeta * u / D);
                const cplx root = std::sqrt(p * p - zlp);
                out[nout++] = p + root;
                out[nout++] = p - root;
                if (u > 0) {
                    out[nout++] = std::conj(p + root);
                    out[nout++] = std::conj(p - root);
                }
            }
        }
        return true;
    };
    int nzz = 0, nzp = 0;
    if (!mapRoots(poles, np, zp, nzp) || !mapRoots(zeros, nz, zz, nzz))
        return FALSE;
    // Poles must fill exactly N. Missing zeros become -1, or -1 and +1 pairs for bands. Example, a
    // 3rd-order low-pass: 3 poles, 2 zeros, one -1 added.
    if (nzp != N)
        return FALSE;
    while (nzz < N) {
        if (!band) {
            zz[nzz++] = cplx(-1.0, 0.0);
        } else {
            if (nzz + 2 > N)
                return FALSE;
            zz[nzz++] = cplx(-1.0, 0.0);
            zz[nzz++] = cplx(1.0, 0.0);
        }
    }

    // Expansion into real polynomials in z^-1.
    auto expand = [N](const cplx* roots, double* coef) {
        cplx c[kMaxCoef];
        c[0] = 1.0;
        for (int i = 0; i < N; ++i) {
            for (int m = i + 1; m >= 1; --m)
                c[m] -= roots[i] * c[m - 1];
        }
        for (int m = 0; m <= N; ++m)
            coef[m] = c[m].real();
    };
    double num[kMaxCoef] = {}, den[kMaxCoef] = {};
    expand(zz, num);
    expand(zp, den);

    // Gain: 1 at the reference point for odd orders, 1 / sqrt(1 + eps^2) for even ones. The
    // value at the reference point is taken from the products of the root factors: evaluating
    // the expanded polynomials there loses most digits for narrow or low bands, where the
    // denominator nearly vanishes.
    const double g = m_dG == 0 ? 1.0 : m_dG;
    // h is the unscaled response at zr, taken as a product of root factors. With a real h, the
    // scaled response there is +1/g. For an even order with Ap 1: g = sqrt(1.259) = 1.122, giving
    // 0.891, that is -1 dB.
    const cplx zr = ReferencePoint();
    cplx h(1.0, 0.0);
    for (int i = 0; i < N; ++i)
        h *= (1.0 - zz[i] / zr) / (1.0 - zp[i] / zr);
    double rootGain;
    if (std::abs(h) != 0 && std::isfinite(std::abs(h))) {
        rootGain = (h.real() < 0 ? -1.0 : 1.0) / (std::abs(h) * g);
    } else {
        // Fall back on the polynomials (zero values taken as 1).
        double vn = EvalAtReference(num, N + 1);
        double vd = EvalAtReference(den, N + 1);
        rootGain = (vd == 0 ? 1.0 : vd) / ((vn == 0 ? 1.0 : vn) * g);
    }
    for (int m = 0; m <= N; ++m)
        num[m] *= rootGain;

    // A non-finite coefficient fails the design and leaves the members untouched.
    for (int m = 0; m <= N; ++m) {
        if (!std::isfinite(num[m]) || !std::isfinite(den[m]))
            return FALSE;
    }
    std::copy(zz, zz + N, m_zZero);
    std::copy(zp, zp + N, m_zPole);
    m_nZRoots = N;
    m_dRootGain = rootGain;
    std::copy(num, num + N + 1, m_num);
    std::copy(den, den + N + 1, m_den);
    m_nCoef = N + 1;
    return TRUE;
}

// Returns K(k) = pi / (2 a) from the arithmetic-geometric mean of a0 = 1 and b0 = kc, with c the
// half-difference, stopping once c <= EPS. All terms are kept for the Jacobi routines. A k at or
// below EPS gives pi/2 with one term; no convergence within kMaxTerms returns kFailK.
double CFilterObj::EllipticK(double kc, double k)
{
    m_ta[0] = 1.0;
    m_tb[0] = kc;
    m_tc[0] = k;
    m_nTerms = 1;
    if (m_tc[0] <= EPS)
        return PI / 2.0;
    for (int m = 0; m + 1 < kMaxTerms; ++m) {
        m_ta[m + 1] = (m_ta[m] + m_tb[m]) / 2.0;
        m_tb[m + 1] = std::sqrt(m_ta[m] * m_tb[m]);
        m_tc[m + 1] = (m_ta[m] - m_tb[m]) / 2.0;
        m_nTerms = m + 2;
        if (m_tc[m + 1] <= EPS) {
            const double a = m_ta[m + 1] == 0 ? 1.0 : m_ta[m + 1];
            return PI / (2.0 * a);
        }
    }
    return kFailK;
}

// Computes the modulus from nome q as 4 sqrt(q) (sum of q^(m(m+1)))^2 / (1 + 2 sum of q^(m^2))^2,
// summing until q^(m^2) falls to EPS. A q of 0 returns 0 at once.
double CFilterObj::NomeSeries(double q) const
{
    double s1 = 1.0, s2 = 1.0;
    for (int m = 1; m <= 100; ++m) {
        const double t2 = std::pow(q, double(m) * m);
        s1 += std::pow(q, double(m) * (m + 1));
        s2 += 2.0 * t2;
        if (t2 <= EPS)
            return 4.0 * std::sqrt(q) * (s1 / s2) * (s1 / s2);
    }
    return kFailNome;
}

// Starts at phi = 2^(L-1) a_(L-1) u from the latest mean terms and descends with phi = (phi +
// asin(c_m/a_m sin phi)) / 2. The argument k enters only dn, so it must match the terms loaded. A
// single term (modulus 0) gives sn = sin u; zero terms or more than 10 fail.
BOOL CFilterObj::JacobiSnCnDn(double k, double u, double& sn, double& cn, double& dn) const
{
    const int L = m_nTerms - 1;
    if (m_nTerms > 10 || m_nTerms < 1)
        return FALSE;
    double phi;
    if (L < 1) {
        phi = u;  // modulus 0: sn = sin u
    } else {
        phi = std::ldexp(m_ta[L - 1] * u, L - 1);
        for (int m = L - 1; m >= 1; --m) {
            const double a = m_ta[m] == 0 ? 1.0 : m_ta[m];
            phi = (phi + ArcSin(m_tc[m] / a * std::sin(phi))) / 2.0;
        }
    }
    sn = std::sin(phi);
    cn = std::cos(phi);
    dn = std::sqrt(1.0 - (k * sn) * (k * sn));
    return TRUE;
}

// Computes the incomplete integral at arctan x for the modulus of the current terms. Each step
// adds arctan(b tan phi / a) plus a multiple of pi counted in h, which keeps phi continuous across
// arctangent branches. The result is phi_L / (2^L a_L).
double CFilterObj::InverseJacobi(double x) const
{
    const int L = m_nTerms - 1;
    double phi = std::atan(x);
    long long h = 1;
    for (int m = 0; m < L; ++m) {
        h = 2 * h - 1;
        const double psi = std::atan(Div(m_tb[m] * std::sin(phi), m_ta[m] * std::cos(phi)));
        if (psi < 0)
            ++h;
        phi = phi + psi + double(h / 2) * PI;
    }
    const double aL = m_ta[L < 0 ? 0 : L] == 0 ? 1.0 : m_ta[L < 0 ? 0 : L];
    return phi / std::ldexp(aL, L < 0 ? 0 : L);
}

double CFilterObj::ArcSin(double x)
{
    // Values below EPS return 0.
    if (std::fabs(x) < EPS)
        return 0.0;
    double root = std::sqrt(1.0 - x * x);
    if (root == 0)
        root = 1.0;
    return std::atan(x / root);
}

// Computes atan(sqrt(1 - x^2) / x), adding pi for negative x so the result lies in [0, pi).
// Example: x = -0.5 gives -pi/3 + pi = 2pi/3. Values near zero return pi/2.
double CFilterObj::ArcCos(double x)
{
    if (std::fabs(x) < EPS || x == 0)
        return PI / 2.0;
    const double v = std::atan(std::sqrt(1.0 - x * x) / x);
    return x < 0 ? v + PI : v;
}
