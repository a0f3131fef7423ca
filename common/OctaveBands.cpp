#include "common/OctaveBands.h"

#include <cmath>

namespace {

// Nominal 1/1-octave centres in Hz.
constexpr double kOctaveCentres[kOctaveBandCount] = {
    0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 31500,
};

// Nominal 1/3-octave centres in Hz (the rounded R10 series).
constexpr double kThirdOctaveCentres[kThirdOctaveBandCount] = {
    0.1,  0.125, 0.16, 0.2,  0.25, 0.315, 0.4,  0.5,  0.63, 0.8,  1,     1.25,  1.6,   2,
    2.5,  3.15,  4,    5,    6.3,  8,     10,   12.5, 16,   20,   25,    31.5,  40,    50,
    63,   80,    100,  125,  160,  200,   250,  315,  400,  500,  630,   800,   1000,  1250,
    1600, 2000,  2500, 3150, 4000, 5000,  6300, 8000, 10000, 12500, 16000, 20000, 25000,
};

// The 1/12-octave table takes the 1/3-octave centres from 0.1 to 20000 Hz as anchors.
constexpr int kTwelfthAnchors = 54;

// Edges from the centres: each band ends at its centre times g, and the next band starts there.
int FillEdges(const double* centre, int count, double g, double* lower, double* upper)
{
    lower[0] = centre[0] / g;
    for (int i = 0; i < count; ++i) {
        upper[i] = centre[i] * g;
        if (i < count - 1)
            lower[i + 1] = centre[i] * g;
    }
    return count;
}

} // namespace

int MakeOctaveBands(double* centre, double* lower, double* upper)
{
    for (int i = 0; i < kOctaveBandCount; ++i)
        centre[i] = kOctaveCentres[i];
    return FillEdges(centre, kOctaveBandCount, std::pow(2.0, 0.5), lower, upper);
}

int MakeThirdOctaveBands(double* centre, double* lower, double* upper)
{
    for (int i = 0; i < kThirdOctaveBandCount; ++i)
        centre[i] = kThirdOctaveCentres[i];
    return FillEdges(centre, kThirdOctaveBandCount, std::pow(2.0, 0.16666666666666666), lower,
                     upper);
}

int MakeTwelfthOctaveBands(double* centre, double* lower, double* upper)
{
    // Each anchor is followed by three centres a semitone apart, by successive multiplication.
    const double a = std::pow(2.0, 0.08333333333333333);
    int k = 0;
    for (int i = 0; i < kTwelfthAnchors; ++i) {
        double f = kThirdOctaveCentres[i];
        centre[k++] = f;
        for (int j = 0; j < 3; ++j) {
            f *= a;
            centre[k++] = f;
        }
    }
    return FillEdges(centre, kTwelfthOctaveBandCount, std::pow(2.0, 0.041666666666666664), lower,
                     upper);
}

int MakeBandTable(int bandMode, OctaveBandTable* table)
{
    if (table == nullptr)
        return 0;
    switch (bandMode) {
    case kBandModeOctave:
        table->count = MakeOctaveBands(table->centre, table->lower, table->upper);
        break;
    case kBandModeThirdOctave:
        table->count = MakeThirdOctaveBands(table->centre, table->lower, table->upper);
        break;
    case kBandModeTwelfthOctave:
        table->count = MakeTwelfthOctaveBands(table->centre, table->lower, table->upper);
        break;
    default:
        table->count = 0;
        break;
    }
    return table->count;
}
