// The level meter: one sound level per channel in dB, an exponential running mean square of the
// samples whose root is taken over the channel's level reference. The averaging coefficient of a
// channel is found by simulating the meter's own step response (FindMeterCoefficient). All meter
// arithmetic is single precision except the division by the level reference. A reset leaves the
// two searches pending until the meter is first used or its coefficients are asked for, so that
// opening a file (which resets the meter) does not pay for a search nothing reads yet.
//
// The controller holds one CLevelMeter; the calibration dialog reads m_fMeanSquare for its RMS.
#pragma once

#include "common/WinTypes.h"

#include <cstdint>

class CLevelMeter {
public:
    // Slot 2 of the coefficients and mean squares is the scratch slot of the coefficient search.
    static constexpr int kScratchSlot = 2;

    // Updates the mean square of channel 0 or 1 with nCount samples (each squared sample floored
    // at 9e-6) and returns the level in dB against dReference, the RMS that reads 0 dB. An empty
    // block (or a channel other than 0 and 1) returns 0 and leaves the mean square unchanged.
    float ComputeLevel(int nCount, const float* pSamples, int nChannel, double dReference);

    // One update of slot 0, 1 or 2 with the sample x; returns the new mean square. A coefficient
    // of 0 leaves the slot unchanged and returns 0.
    float UpdateMeanSquare(int nSlot, float x);

    // Sets the coefficient of slot 0 or 1: the coefficient whose step response passes 0.63 after
    // the response time, searched by simulation in the scratch slot. The search for a pair of
    // rate and response time runs once per run of the program; later calls take its result.
    void FindMeterCoefficient(float fRate, double dResponseTime, int nSlot);

    // The meter part of the controller's reset: both mean squares 0, all three coefficients 1,
    // then the coefficients of channel 1 and 2 for their response times at the current rate.
    // The two searches are left pending: ComputeLevel, UpdateMeanSquare on a channel,
    // FindMeterCoefficient and MeterCoef run them first, with the same results in the same order.
    void ResetMeters(DWORD nSamplesPerSec, const double dResponseTime[2]);

    // Runs the searches a reset left pending (nothing when none is).
    void TakePendingSearches();

    // The coefficient of slot 0, 1 or 2 after any pending searches (0 for another slot).
    float MeterCoef(int nSlot);

    // The four response-time choices of the calibration dialog: 0.125, 0.63, 1 and 10 s.
    static double ResponseTimeFromIndex(int nIndex);
    static int IndexFromResponseTime(double dSeconds);

    // Number of coefficient searches actually simulated in this run (the rest came from the cache).
    static std::int64_t SearchCount();

    // Every squared sample counts at least this much: silence settles on it.
    static constexpr float kSquareFloor = 9e-6f;
    // Whether a mean square is the floor's (to the rounding of the running mean): the meter has
    // measured nothing above it.
    static bool AtFloor(float fMeanSquare) { return !(fMeanSquare > kSquareFloor * 1.001f); }

    float m_fLevel[2] = {0.0f, 0.0f};              // last level of each channel in dB
    float m_fMeterCoef[3] = {0.0f, 0.0f, 0.0f};    // averaging coefficients (samples); see MeterCoef
    float m_fMeanSquare[3] = {0.0f, 0.0f, 0.0f};   // running mean squares

private:
    void SearchCoefficient(float fRate, float fResponseTime);

    // The searches the last reset left to do: its rate and both response times.
    bool m_bSearchPending = false;
    float m_fPendingRate = 0.0f;
    double m_dPendingTime[2] = {0.0, 0.0};
};
