// Octave-band tables: 1/1, 1/3 and 1/12 octave bands built from fixed lists of nominal centre
// frequencies, with contiguous band edges (upper[i] == lower[i + 1]).
#pragma once

// Band modes as the display setting numbers them (0 shows single lines, no bands).
constexpr int kBandModeLines = 0;
constexpr int kBandModeOctave = 1;
constexpr int kBandModeThirdOctave = 2;
constexpr int kBandModeTwelfthOctave = 3;

// Band counts and the array capacities the callers reserve for each table.
constexpr int kOctaveBandCount = 19;
constexpr int kThirdOctaveBandCount = 55;
constexpr int kTwelfthOctaveBandCount = 216;
constexpr int kOctaveBandCapacity = 20;
constexpr int kThirdOctaveBandCapacity = 56;
constexpr int kTwelfthOctaveBandCapacity = 220;

// The bands of one band mode; sized for the largest table.
struct OctaveBandTable {
    double centre[kTwelfthOctaveBandCapacity] = {};
    double lower[kTwelfthOctaveBandCapacity] = {};
    double upper[kTwelfthOctaveBandCapacity] = {};
    int count = 0;
};

// Each builder fills centre, lower and upper (capacity at least 20, 56 and 220) and returns the
// band count. Every edge is the centre below it times the mode's edge factor; lower[0] is
// centre[0] divided by it.
int MakeOctaveBands(double* centre, double* lower, double* upper);
int MakeThirdOctaveBands(double* centre, double* lower, double* upper);
int MakeTwelfthOctaveBands(double* centre, double* lower, double* upper);

// Fills the table of band mode 1, 2 or 3 and returns its count; any other mode gives an empty
// table (count 0).
int MakeBandTable(int bandMode, OctaveBandTable* table);
