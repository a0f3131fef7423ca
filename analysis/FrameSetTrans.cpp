// The transfer function between the two channels: gain in dB and phase in degrees of the
// averaged cross spectrum over the averaged input power.
#include "analysis/FrameSet.h"

#include "common/PowerMath.h"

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
    const int averages = spectrum::TransferAverages(m_nTransCount, TransAveMugen, TransAveNo);
    // Result 0 is the gain, result 1 the phase.
    spectrum::AccumulateTransfer(m_pTransRe[0], m_pTransIm[0], m_pTransRe[1], m_pTransIm[1], m,
                                 averages, m_pInputPower, m_pCrossRe, m_pCrossIm,
                                 m_pTransResult[0], m_pTransResult[1], TransDBConst);
}
