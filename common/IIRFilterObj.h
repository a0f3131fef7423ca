// The run-time IIR filter: designs an elliptic filter from the two cut-off frequencies of the
// digital filter panel and runs it one sample at a time as a cascade of second-order sections
// (transposed direct form II), built from the design's z-plane poles and zeros.
#pragma once

#include "common/FilterObj.h"
#include "common/WinTypes.h"

// One second-order section: (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2), with its state.
struct CIIRSection {
    double b0 = 1, b1 = 0, b2 = 0;
    double a1 = 0, a2 = 0;
    double s1 = 0, s2 = 0;
};

class CIIRFilterObj {
public:
    static constexpr int kMaxCoef = 100;
    static constexpr int kMaxSections = (CFilterObj::kMaxCoef + 1) / 2;
    static constexpr double kClamp = 100000.0;

    CIIRFilterObj();
    virtual ~CIIRFilterObj();

    // Cut-offs and rate in Hz: a low-pass, high-pass, band-pass or band-stop with 0.05 dB ripple
    // and 40 dB attenuation, or off (FALSE) for an impossible combination.
    BOOL Setup(float f1, float f2, float fs);
    BOOL SetupLowPass(float fc, float fs);
    BOOL SetupHighPass(float fc, float fs);

    // One sample. Off: x unchanged. An output beyond +-100000 is clamped and switches the
    // filter off until the next successful Setup.
    double Filter(double x);
    // Filter over data[0..n), in place, in single precision between the samples: the same
    // results, clamp and switch-off as Filter called for each sample in turn, faster.
    void FilterBlock(float* data, int n);
    // FilterBlock of two filters (the two channels of a block), run side by side.
    static void FilterBlockPair(CIIRFilterObj& f0, float* data0, CIIRFilterObj& f1, float* data1,
                                int n);
    // Zeroes the state of every section.
    void Reset();

    // The designer, under this class's name.
    BOOL SetParam(double Ap, double fs, double f1, double f2, double fst, double As)
    {
        return m_design.SetParam(Ap, fs, f1, f2, fst, As);
    }
    BOOL MakeFilter() { return m_design.MakeFilter(); }

    BOOL IsOn() const { return m_nCoef > 0 ? TRUE : FALSE; }
    int GetCoefCount() const { return m_nCoef; }

    // Runs a hand-built cascade (count sections) instead of a design.
    void SetSections(const CIIRSection* sections, int count);

    // Number of coefficients in use (N + 1 of the design), 0 when off.
    int m_nCoef = 0;
    double m_dLastOut = 0;
    // The design's expanded polynomials (a[0] = 1); the filter runs the sections below.
    double m_a[kMaxCoef] = {};
    double m_b[kMaxCoef] = {};
    CIIRSection m_sec[kMaxSections];
    int m_nSections = 0;
    CFilterObj m_design;

private:
    BOOL Commit(BOOL designed);
    // FilterBlock of one piece no longer than the work arrays: the sections run one after the
    // other over the whole piece; a piece that leaves the range runs again sample by sample.
    static void FilterPieces(CIIRFilterObj* const* filters, float* const* data, int count, int n);
    BOOL BuildSections();
    BOOL Off();
};
