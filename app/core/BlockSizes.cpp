/*
 * Holds the arithmetic behind the controller's block sizes, capture times, byte offsets and
 * silence fill. Only ComputeBlockSizes and PrepareCaptureTiming write the object's fields; the
 * other functions are static.
 */
#include "app/core/BlockSizes.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Capture time in ms of one analysis block by "BufferFlag" index.
constexpr int kCaptureMs[CBlockSizes::kMaxBufferFlag + 1] = {11, 23, 46, 93, 185, 372, 743, 1486, 2972};

}  // namespace

int CBlockSizes::BaseBlockFrames(DWORD nSamplesPerSec)
{
    switch (nSamplesPerSec) {
    case 11025: return 128;
    case 22050: return 256;
    case 44100: return 512;
    case 48000: return 512;
    case 96000: return 1024;
    case 192000: return 2048;
    default: return 512;
    }
}

BOOL CBlockSizes::IsUsableFormat(const WAVEFORMATEX& wfx)
{
    return wfx.nChannels >= 1 && wfx.nChannels <= 2 && wfx.nBlockAlign > 0;
}

BOOL CBlockSizes::ComputeBlockSizes(const WAVEFORMATEX& wfx, int nBufferFlag, int nZero,
                                    int& nBufferBytes, int& nBlockFrames)
{
    if (!IsUsableFormat(wfx) || nBufferFlag < 0 || nBufferFlag > kMaxBufferFlag || nZero < 0 || nZero > 2)
        return FALSE;
    const int base = BaseBlockFrames(wfx.nSamplesPerSec);
    nBufferBytes = int(wfx.nBlockAlign) * base;
    // Example: 44100 Hz 16-bit stereo has a block alignment of 4 and a base of 512 frames. A
    // "BufferFlag" of 3 then gives 2048 buffer bytes and 4096 block frames, and a "Zero" of 1
    // gives 8192 samples.
    nBlockFrames = base * (1 << nBufferFlag);
    m_nBlockSamples = nBlockFrames * (1 << nZero);
    return TRUE;
}

int CBlockSizes::SetCaptureTime(int nIndex, int& nCaptureMs)
{
    if (nIndex >= 0 && nIndex <= kMaxBufferFlag)
        nCaptureMs = kCaptureMs[nIndex];
    return nCaptureMs;
}

int CBlockSizes::TimeToBytes(const WAVEFORMATEX& wfx, double dSeconds, int nDivisor)
{
    // The 64-bit alignment keeps the modulo below in 64 bits. Example: 176400 bytes per second
    // times 0.0101 s is 1781.64, which truncates to 1781 and rounds down to 1780.
    const int64 align = wfx.nBlockAlign ? wfx.nBlockAlign : 2;
    const double divisor = nDivisor ? nDivisor : 1;
    const double bytes = double(wfx.nAvgBytesPerSec) * dSeconds / divisor;
    int64 n;
    if (std::isnan(bytes))
        n = 0;
    else if (bytes >= double(INT_MAX))
        n = INT_MAX;
    else if (bytes <= double(INT_MIN))
        n = INT_MIN;
    else
        n = int64(bytes);  // truncates toward zero
    // C++'s % keeps the sign of n, so a negative count rounds toward zero: -1781 becomes -1780.
    n -= n % align;
    return int(n);
}

void CBlockSizes::PrepareCaptureTiming(int nBufferFlag, int nStereo, int nSampling, int nBit, int& nCaptureMs)
{
    m_nOldBufferFlag = nBufferFlag;
    m_nOldStereo = nStereo;
    m_nOldSampling = nSampling;
    m_nOldBit = nBit;
    // Example: flag 3 gives 93 + 1000 = 1093 ms. An index outside the table leaves nCaptureMs as
    // it was and adds 1000 to it.
    m_nRestartWaitMs = SetCaptureTime(nBufferFlag, nCaptureMs) + 1000;
}

void CBlockSizes::FillSilence(const WAVEFORMATEX& wfx, BYTE* pBuffer, int64 nFirst, int64 nEnd)
{
    if (!pBuffer || nFirst < 0 || nEnd <= nFirst)
        return;
    // memset stores the low byte of its value, so 0x80 fills each byte of 8-bit data.
    std::memset(pBuffer + nFirst, wfx.wBitsPerSample == 8 ? 0x80 : 0, size_t(nEnd - nFirst));
}
