// Elliptic (Cauer) IIR filter designer: low-pass, high-pass, band-pass and band-stop.
//
// The edges are pre-warped, the smallest order that reaches the requested attenuation is
// searched, the analog prototype is built from Jacobi elliptic functions (through the
// arithmetic-geometric mean), transformed to the wanted kind and mapped to the z-plane by the
// bilinear transform. The result is kept twice: as z-plane poles and zeros with a gain (what the
// run-time filter realises as second-order sections) and as the expanded numerator and
// denominator polynomials.
//
// All frequencies may be given in any one unit (the callers use kHz), the sampling rate included.
#pragma once

#include "common/WinTypes.h"

#include <complex>

double InitFilterObjPI();

class CFilterObj {
public:
    enum { KIND_LOWPASS = 1, KIND_BANDPASS = 2, KIND_HIGHPASS = 3, KIND_BANDSTOP = 4 };
    static constexpr int kMaxCoef = 42;     // N + 1 <= 42
    static constexpr int kMaxTerms = 20;    // arithmetic-geometric-mean terms
    static constexpr int kMaxPairs = 21;    // (41 + 1) / 2 prototype root pairs
    static constexpr int kMaxOrderOne = 41; // low-pass and high-pass: N = n
    static constexpr int kMaxOrderBand = 20;  // band-pass and band-stop: N = 2n
    static constexpr double kFailK = -9.99e99;
    static constexpr double kFailNome = -999.0;

    CFilterObj();
    virtual ~CFilterObj();

    void Clear();
    // Stores the inputs; f1 > f2 exchanges them and makes the kind band-stop. Equal edges: FALSE.
    BOOL SetParam(double Ap, double fs, double f1, double f2, double fst, double As);
    // Classifies and designs; FALSE (nothing stored) when the edges are inconsistent, a numeric
    // step fails or the order would not fit the coefficient arrays.
    BOOL MakeFilter();

    // Numeric helpers. EllipticK keeps its mean terms for JacobiSnCnDn and InverseJacobi.
    double EllipticK(double kc, double k);
    double NomeSeries(double q) const;
    BOOL JacobiSnCnDn(double k, double u, double& sn, double& cn, double& dn) const;
    double InverseJacobi(double x) const;
    static double ArcSin(double x);
    static double ArcCos(double x);

    // Design steps.
    void PrewarpEdges();
    BOOL FindOrder();
    BOOL CalcPolesZeros();
    BOOL BilinearTransform();

    // Inputs and derived values.
    double m_dAp = 0, m_dFs = 0, m_dF1 = 0, m_dF2 = 0, m_dFst = 0, m_dAs = 0;
    double m_dFn = 0;
    double m_dW = 0;
    int m_nKind = 0;

    // Design values.
    int m_nOrder = 0;
    double m_dEps2 = 0, m_dEps = 0;
    double m_dR = 0;          // selectivity, stop edge over pass edge after pre-warping
    double m_dA = 0;          // warped bandwidth
    double m_dBeta = 0;       // band-transform constant
    double m_dV0 = 0;         // pole parameter
    double m_dG = 0;          // even-order gain factor (1 for odd orders)
    double m_dK = 0, m_dKp = 0;       // K(k), K(k') for the modulus k = 1 / r
    double m_dk = 0, m_dkc = 0;       // k, k'
    double m_dK1 = 0;         // modulus of the nome
    double m_dAtten = 0;      // attenuation the design attains, dB

    // Mean terms of the last complete elliptic integral.
    double m_ta[kMaxTerms] = {}, m_tb[kMaxTerms] = {}, m_tc[kMaxTerms] = {};
    int m_nTerms = 0;

    // Analog prototype: zero pairs 0 +/- j y, pole pairs x +/- j y (the last one real for odd n).
    double m_zeroRe[kMaxPairs] = {}, m_zeroIm[kMaxPairs] = {};
    double m_poleRe[kMaxPairs] = {}, m_poleIm[kMaxPairs] = {};
    int m_nZeroPairs = 0, m_nPolePairs = 0;

    // z-plane roots (N of each, conjugates listed explicitly) and the gain that scales
    // prod(1 - z_i z^-1) / prod(1 - p_i z^-1) to the reference gain.
    std::complex<double> m_zZero[kMaxCoef] = {}, m_zPole[kMaxCoef] = {};
    int m_nZRoots = 0;
    double m_dRootGain = 0;

    // H(z) = (b0 + ... + bN z^-N) / (1 + a1 z^-1 + ... + aN z^-N); m_nCoef = N + 1.
    int m_nCoef = 0;
    double m_num[kMaxCoef] = {}, m_den[kMaxCoef] = {};

private:
    double EvalAtReference(const double* c, int count) const;
    std::complex<double> ReferencePoint() const;
};
