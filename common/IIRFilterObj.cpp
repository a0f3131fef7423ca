#include "common/IIRFilterObj.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

using cplx = std::complex<double>;

// A factor of the numerator or the denominator: two roots (a conjugate pair or two real roots)
// or one real root.
struct RootUnit {
    cplx r1, r2;
    bool quad = false;
    double Radius() const { return std::max(std::abs(r1), quad ? std::abs(r2) : 0.0); }
};

// Groups conjugate pairs, then real roots two by two; an odd count of real roots leaves one
// first-order factor.
bool GroupRoots(const cplx* roots, int n, RootUnit* out, int& count)
{
    double reals[CFilterObj::kMaxCoef];
    int nr = 0, npos = 0, nneg = 0;
    count = 0;
    for (int i = 0; i < n; ++i) {
        if (roots[i].imag() > 0) {
            out[count++] = {roots[i], std::conj(roots[i]), true};
            ++npos;
        } else if (roots[i].imag() < 0) {
            ++nneg;
        } else {
            reals[nr++] = roots[i].real();
        }
    }
    if (npos != nneg)
        return false;
    std::sort(reals, reals + nr);
    for (int i = 0; i + 1 < nr; i += 2)
        out[count++] = {cplx(reals[i]), cplx(reals[i + 1]), true};
    if (nr % 2)
        out[count++] = {cplx(reals[nr - 1]), cplx(), false};
    return true;
}

void FactorCoefficients(const RootUnit& u, double& c0, double& c1, double& c2)
{
    c0 = 1.0;
    if (u.quad) {
        c1 = -(u.r1 + u.r2).real();
        c2 = (u.r1 * u.r2).real();
    } else {
        c1 = -u.r1.real();
        c2 = 0.0;
    }
}

double Distance(const RootUnit& a, const RootUnit& b)
{
    return std::min(std::abs(a.r1 - b.r1), std::abs(a.r1 - b.r2));
}

}  // namespace

CIIRFilterObj::CIIRFilterObj() = default;

CIIRFilterObj::~CIIRFilterObj() = default;

BOOL CIIRFilterObj::Off()
{
    m_nCoef = 0;
    return FALSE;
}

BOOL CIIRFilterObj::Setup(float f1, float f2, float fs)
{
    const float fN = fs / 2;
    if (f1 <= 0) {
        if (f2 > 0 && f2 < fN)
            return SetupLowPass(f2, fs);
        return Off();
    }
    if (f1 >= fN) {
        if (f2 > 0 && f2 < fN)
            return SetupHighPass(f2, fs);
        return Off();
    }
    if (f2 <= 0)
        return SetupLowPass(f1, fs);
    if (f2 >= fN)
        return SetupHighPass(f1, fs);

    // Both cut-offs inside (0, fN).
    if (std::fabs(f1 - f2) < 10)
        return Off();
    if (f1 < 10)
        f1 = 0;
    if (f2 > fN - 10)
        f2 = fN + 10;
    float stop;
    if (f2 < f1) {  // band-pass from f2 to f1, stop edge above it
        stop = 1.5f * f1;
        if (stop > fN)
            stop = 1.05f * f1;
        if (stop > fN)
            stop = fN;  // refused by the designer
    } else {  // band-stop from f1 to f2, stop edge inside it
        if (1.5f * f1 < f2)
            stop = 1.5f * f1;
        else if (1.05f * f1 < f2)
            stop = 1.05f * f1;
        else
            return Off();
    }
    m_design.SetParam(0.05, fs / 1000.0, f2 / 1000.0, f1 / 1000.0, stop / 1000.0, 40);
    return Commit(m_design.MakeFilter());
}

BOOL CIIRFilterObj::SetupLowPass(float fc, float fs)
{
    const float fN = fs / 2;
    const float factor = fc <= 300 ? 1.5f : 1.1f;
    float pass, stop;
    if (fc <= fN - 100) {
        pass = fc;
        stop = factor * fc;
        if (stop >= fN)
            stop = fN - 50;
    } else {
        stop = fN - 100;
        pass = 0.95f * stop;
    }
    m_design.SetParam(0.05, fs / 1000.0, 0, pass / 1000.0, stop / 1000.0, 40);
    return Commit(m_design.MakeFilter());
}

BOOL CIIRFilterObj::SetupHighPass(float fc, float fs)
{
    // Realised as a band-pass from fc to just below the stop edge c.
    const float c = fs / 2 - 200;
    const float upper = 0.99f * c;
    if (fc >= upper)
        return Off();  // the band would turn over
    m_design.SetParam(0.05, fs / 1000.0, fc / 1000.0, upper / 1000.0, c / 1000.0, 40);
    return Commit(m_design.MakeFilter());
}

BOOL CIIRFilterObj::Commit(BOOL designed)
{
    const int count = m_design.m_nCoef;
    if (!designed || count <= 0 || count > kMaxCoef || !BuildSections())
        return Off();
    std::fill(std::begin(m_a), std::end(m_a), 0.0);
    std::fill(std::begin(m_b), std::end(m_b), 0.0);
    std::copy(m_design.m_den, m_design.m_den + count, m_a);
    std::copy(m_design.m_num, m_design.m_num + count, m_b);
    m_nCoef = count;
    Reset();
    return TRUE;
}

BOOL CIIRFilterObj::BuildSections()
{
    const int n = m_design.m_nZRoots;
    RootUnit zeros[CFilterObj::kMaxCoef], poles[CFilterObj::kMaxCoef];
    int nz = 0, np = 0;
    if (n <= 0 || !GroupRoots(m_design.m_zZero, n, zeros, nz) ||
        !GroupRoots(m_design.m_zPole, n, poles, np) || nz != np || np > kMaxSections)
        return FALSE;

    // Most resonant poles choose their zeros first; the sections then run from the least
    // resonant to the most resonant.
    int order[CFilterObj::kMaxCoef];
    for (int i = 0; i < np; ++i)
        order[i] = i;
    std::sort(order, order + np,
              [&](int a, int b) { return poles[a].Radius() > poles[b].Radius(); });
    bool used[CFilterObj::kMaxCoef] = {};
    int zeroOf[CFilterObj::kMaxCoef];
    for (int oi = 0; oi < np; ++oi) {
        const int p = order[oi];
        int best = -1;
        for (int z = 0; z < nz; ++z) {
            if (used[z] || zeros[z].quad != poles[p].quad)
                continue;
            if (best < 0 || Distance(poles[p], zeros[z]) < Distance(poles[p], zeros[best]))
                best = z;
        }
        if (best < 0)
            return FALSE;
        used[best] = true;
        zeroOf[p] = best;
    }

    for (int si = 0; si < np; ++si) {
        const int p = order[np - 1 - si];
        CIIRSection& s = m_sec[si];
        double a0;
        FactorCoefficients(poles[p], a0, s.a1, s.a2);
        FactorCoefficients(zeros[zeroOf[p]], s.b0, s.b1, s.b2);
        s.s1 = s.s2 = 0;
    }
    m_sec[0].b0 *= m_design.m_dRootGain;
    m_sec[0].b1 *= m_design.m_dRootGain;
    m_sec[0].b2 *= m_design.m_dRootGain;
    m_nSections = np;
    return TRUE;
}

void CIIRFilterObj::SetSections(const CIIRSection* sections, int count)
{
    count = std::clamp(count, 0, kMaxSections);
    std::copy(sections, sections + count, m_sec);
    m_nSections = count;
    m_nCoef = count > 0 ? 2 * count + 1 : 0;
    Reset();
}

double CIIRFilterObj::Filter(double x)
{
    if (m_nCoef == 0)
        return x;
    double y = x;
    for (int i = 0; i < m_nSections; ++i) {
        CIIRSection& s = m_sec[i];
        const double out = s.b0 * y + s.s1;
        s.s1 = s.b1 * y - s.a1 * out + s.s2;
        s.s2 = s.b2 * y - s.a2 * out;
        y = out;
    }
    // A NaN counts as out of range too.
    if (!(y >= -kClamp)) {
        y = -kClamp;
        m_nCoef = 0;
    } else if (y > kClamp) {
        y = kClamp;
        m_nCoef = 0;
    }
    m_dLastOut = y;
    return y;
}

namespace {

// Samples of one piece of FilterBlock: the work arrays stay in the first-level cache.
constexpr int kPiece = 512;

// One section over w[0..n) in place, its state kept in registers: the operations of Filter.
inline void RunSection(CIIRSection& s, double* w, int n)
{
    const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
    double s1 = s.s1, s2 = s.s2;
    for (int i = 0; i < n; ++i) {
        const double y = w[i];
        const double out = b0 * y + s1;
        s1 = b1 * y - a1 * out + s2;
        s2 = b2 * y - a2 * out;
        w[i] = out;
    }
    s.s1 = s1;
    s.s2 = s2;
}

// The two channels of a frame side by side: each lane runs the operations of Filter.
typedef double Pair __attribute__((vector_size(16)));

// G sections of both channels over w[0..n) in place, in a wavefront: at step i section j takes
// sample i - j, so that the G recurrences run at once instead of one after the other. The later
// section reads what the earlier one gave at the step before, so they go from the last down.
template <int G>
void RunSectionGroup(CIIRSection* first, CIIRSection* second, Pair* w, int n)
{
    Pair b0[G], b1[G], b2[G], a1[G], a2[G], s1[G], s2[G], carry[G];
    for (int j = 0; j < G; ++j) {
        const CIIRSection& f = first[j];
        const CIIRSection& g = second[j];
        b0[j] = Pair{f.b0, g.b0};
        b1[j] = Pair{f.b1, g.b1};
        b2[j] = Pair{f.b2, g.b2};
        a1[j] = Pair{f.a1, g.a1};
        a2[j] = Pair{f.a2, g.a2};
        s1[j] = Pair{f.s1, g.s1};
        s2[j] = Pair{f.s2, g.s2};
        carry[j] = Pair{0.0, 0.0};
    }
    for (int i = 0; i < n + G - 1; ++i) {
#pragma GCC unroll 4
        for (int j = G - 1; j >= 0; --j) {
            const int k = i - j;
            if (k < 0 || k >= n)
                continue;
            const Pair y = j == 0 ? w[k] : carry[j - 1];
            const Pair out = b0[j] * y + s1[j];
            s1[j] = b1[j] * y - a1[j] * out + s2[j];
            s2[j] = b2[j] * y - a2[j] * out;
            carry[j] = out;
            if (j == G - 1)
                w[k] = out;
        }
    }
    for (int j = 0; j < G; ++j) {
        first[j].s1 = s1[j][0];
        first[j].s2 = s2[j][0];
        second[j].s1 = s1[j][1];
        second[j].s2 = s2[j][1];
    }
}

bool InRange(const double* w, int n, double limit)
{
    bool in = true;
    for (int i = 0; i < n; ++i)
        in &= (w[i] >= -limit) & (w[i] <= limit);  // a NaN is out of range too
    return in;
}

}  // namespace

void CIIRFilterObj::FilterPieces(CIIRFilterObj* const* filters, float* const* data, int count, int n)
{
    CIIRSection saved[2][kMaxSections];
    bool in[2] = {true, true};
    for (int c = 0; c < count; ++c)
        std::copy(filters[c]->m_sec, filters[c]->m_sec + filters[c]->m_nSections, saved[c]);
    if (count == 2 && filters[0]->m_nSections == filters[1]->m_nSections) {
        // Both channels go into the pair and come out of it straight, the range looked at on
        // the way out.
        Pair both[kPiece];
        for (int i = 0; i < n; ++i)
            both[i] = Pair{double(data[0][i]), double(data[1][i])};
        CIIRSection* a = filters[0]->m_sec;
        CIIRSection* b = filters[1]->m_sec;
        int k = 0;
        const int sections = filters[0]->m_nSections;
        for (; k + 4 <= sections; k += 4)
            RunSectionGroup<4>(a + k, b + k, both, n);
        switch (sections - k) {
        case 3: RunSectionGroup<3>(a + k, b + k, both, n); break;
        case 2: RunSectionGroup<2>(a + k, b + k, both, n); break;
        case 1: RunSectionGroup<1>(a + k, b + k, both, n); break;
        default: break;
        }
        // Into floats beside the data, which a piece out of range runs again from.
        float out[2][kPiece];
        bool inside0 = true, inside1 = true;
        for (int i = 0; i < n; ++i) {
            const double v0 = both[i][0], v1 = both[i][1];
            inside0 &= (v0 >= -kClamp) & (v0 <= kClamp);  // a NaN is out of range too
            inside1 &= (v1 >= -kClamp) & (v1 <= kClamp);
            out[0][i] = float(v0);
            out[1][i] = float(v1);
        }
        in[0] = inside0;
        in[1] = inside1;
        for (int c = 0; c < 2; ++c) {
            if (!in[c])
                continue;
            std::copy(out[c], out[c] + n, data[c]);
            filters[c]->m_dLastOut = both[n - 1][c];
        }
    } else {
        double work[2][kPiece];
        for (int c = 0; c < count; ++c) {
            CIIRFilterObj& f = *filters[c];
            for (int i = 0; i < n; ++i)
                work[c][i] = double(data[c][i]);
            for (int k = 0; k < f.m_nSections; ++k)
                RunSection(f.m_sec[k], work[c], n);
            in[c] = InRange(work[c], n, kClamp);
            if (!in[c])
                continue;
            float* x = data[c];
            for (int i = 0; i < n; ++i)
                x[i] = float(work[c][i]);
            f.m_dLastOut = work[c][n - 1];
        }
    }
    for (int c = 0; c < count; ++c) {
        if (in[c])
            continue;
        // The clamp switches the filter off at its sample: the piece again, one by one.
        CIIRFilterObj& f = *filters[c];
        float* x = data[c];
        std::copy(saved[c], saved[c] + f.m_nSections, f.m_sec);
        for (int i = 0; i < n; ++i)
            x[i] = float(f.Filter(double(x[i])));
    }
}

void CIIRFilterObj::FilterBlock(float* data, int n)
{
    for (int at = 0; at < n && m_nCoef != 0; at += kPiece) {
        CIIRFilterObj* self = this;
        float* piece = data + at;
        FilterPieces(&self, &piece, 1, std::min(kPiece, n - at));
    }
}

void CIIRFilterObj::FilterBlockPair(CIIRFilterObj& f0, float* data0, CIIRFilterObj& f1,
                                    float* data1, int n)
{
    for (int at = 0; at < n; at += kPiece) {
        CIIRFilterObj* filters[2];
        float* pieces[2];
        int count = 0;
        if (f0.m_nCoef != 0) {
            filters[count] = &f0;
            pieces[count++] = data0 + at;
        }
        if (f1.m_nCoef != 0 && &f1 != &f0) {
            filters[count] = &f1;
            pieces[count++] = data1 + at;
        }
        if (count == 0)
            return;
        FilterPieces(filters, pieces, count, std::min(kPiece, n - at));
    }
}

void CIIRFilterObj::Reset()
{
    for (CIIRSection& s : m_sec)
        s.s1 = s.s2 = 0;
}
