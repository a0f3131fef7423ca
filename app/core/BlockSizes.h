// The controller's block-size rule, the capture-time table of one analysis block, the conversion
// of a time into a byte offset, the capture settings remembered before the settings sheet opens,
// and the filling of a byte range with silence. The controller holds one CBlockSizes and passes
// in the values that the audio window and the frame set own.
#pragma once

#include "common/WinTypes.h"

class CBlockSizes {
public:
    // Highest "BufferFlag" index: an analysis block is the device buffer times 2 to that power.
    static constexpr int kMaxBufferFlag = 8;

    // Frames per device buffer for a sample rate: 128, 256, 512, 512, 1024 or 2048 at 11025,
    // 22050, 44100, 48000, 96000 or 192000 Hz, 512 at any other rate.
    static int BaseBlockFrames(DWORD nSamplesPerSec);

    // A format the device buffers can be sized for: one or two channels and a block alignment
    // of at least one byte.
    static BOOL IsUsableFormat(const WAVEFORMATEX& wfx);

    // Sets the buffer bytes (block alignment x base frames), the block frames (base frames x
    // 2^nBufferFlag) and m_nBlockSamples (block frames x 2^nZero). Returns FALSE and changes
    // nothing for an unusable format, a "BufferFlag" outside 0..8 or a "Zero" outside 0..2, so
    // that no caller divides by a zero buffer size.
    BOOL ComputeBlockSizes(const WAVEFORMATEX& wfx, int nBufferFlag, int nZero, int& nBufferBytes,
                           int& nBlockFrames);

    // Capture time of one analysis block in ms for a "BufferFlag" index (a fixed table, the same
    // for every rate). An index 0..8 stores the table's value in nCaptureMs (the frame set's
    // capture time) and returns it; any other index changes nothing and returns nCaptureMs.
    static int SetCaptureTime(int nIndex, int& nCaptureMs);

    // Byte offset of dSeconds / nDivisor in the sound data of wfx: average bytes per second x
    // seconds / divisor, truncated toward zero, then rounded down to whole frames. A divisor of
    // 0 counts as 1 and a block alignment of 0 as 2. Computed in 64 bits and clamped to the int
    // range, so long ranges at high byte rates do not wrap.
    static int TimeToBytes(const WAVEFORMATEX& wfx, double dSeconds, int nDivisor);

    // Remembers the capture settings before the settings sheet opens, and the wait before a
    // capture is started again (the block's capture time plus one second).
    void PrepareCaptureTiming(int nBufferFlag, int nStereo, int nSampling, int nBit, int& nCaptureMs);

    // Fills bytes [nFirst, nEnd) of pBuffer with silence: 0x80 for 8-bit (unsigned) samples,
    // else 0. Nothing is written when nEnd is not greater than nFirst, nFirst is negative or
    // there is no buffer.
    static void FillSilence(const WAVEFORMATEX& wfx, BYTE* pBuffer, int64 nFirst, int64 nEnd);

    int m_nBlockSamples = 0;   // analysis length in samples
    int m_nRestartWaitMs = 0;  // wait before a changed capture starts again
    int m_nOldBufferFlag = 0;
    int m_nOldStereo = 0;
    int m_nOldSampling = 0;
    int m_nOldBit = 0;
};
