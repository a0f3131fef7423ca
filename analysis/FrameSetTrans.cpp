// The transfer function between the two channels: gain in dB and phase in degrees of the
// averaged cross spectrum over the averaged input power.
#include "analysis/FrameSet.h"

#include "common/LevelHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void CFrameSet::UpdateTransFunc()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Flag 0: channel 1 is the input and channel 2 the output; flag 1 swaps them.
    if (TransChFlg == 1)
        CalcTransFunc(m_nBlockLen, m_pBlock[0], m_pBlock[1]);
    else
        CalcTransFunc(m_nBlockLen, m_pBlock[1], m_pBlock[0]);
}

void CFrameSet::CalcTransFunc(int n, const float* output, const float* input)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    if (n < 2)
        return;
    // Index 0 holds the spectrum of the output X, index 1 that of the input Y.
    std::memcpy(m_pTransRe[0], output, sizeof(float) * size_t(n));
    const int m = m_fft.ComplexSpectrum(m_pTransRe[0], m_pTransIm[0], n, WinFunc, Zero);
    std::memcpy(m_pTransRe[1], input, sizeof(float) * size_t(n));
    m_fft.ComplexSpectrum(m_pTransRe[1], m_pTransIm[1], n, WinFunc, Zero);

    m_nTransCount += 1;
    m_nSpecPoints = m;
    int k = m_nTransCount;
    if (!TransAveMugen)
        k = std::min(k, TransAveNo);
    const float fk = float(std::max(k, 1));

    const float* xr = m_pTransRe[0];
    const float* xi = m_pTransIm[0];
    const float* yr = m_pTransRe[1];
    const float* yi = m_pTransIm[1];
    float* gain = m_pTransResult[0];
    float* phase = m_pTransResult[1];
    for (int i = 0; i < m; ++i) {
        const float power = yr[i] * yr[i] + yi[i] * yi[i];
        const float crossRe = xr[i] * yr[i] + xi[i] * yi[i];
        const float crossIm = xi[i] * yr[i] - xr[i] * yi[i];
        m_pInputPower[i] += (power - m_pInputPower[i]) / fk;
        m_pCrossRe[i] += (crossRe - m_pCrossRe[i]) / fk;
        m_pCrossIm[i] += (crossIm - m_pCrossIm[i]) / fk;
        float hr = 0.0f;
        float hi = 0.0f;
        if (m_pInputPower[i] != 0.0f) {
            hr = m_pCrossRe[i] / m_pInputPower[i];
            hi = m_pCrossIm[i] / m_pInputPower[i];
        }
        phase[i] = float(double(std::atan2(hi, hr)) * 180.0 / 3.14159265358979);
        gain[i] = float(ToDecibel(std::sqrt(hr * hr + hi * hi), TransDBConst));
    }
}
