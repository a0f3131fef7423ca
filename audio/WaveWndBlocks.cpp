// The audio window hands out the blocks the live analyses read: the newest captured block of
// each ring while recording or monitoring, the block now heard while a file plays. Each reader
// keeps where its last block began, so that a turn with nothing new costs no copy.
#include "audio/WaveWnd.h"

#include "audio/core/WaveConvert.h"
#include "common/LevelHelpers.h"

#include <algorithm>
#include <cstring>

BOOL CWaveWnd::ReadNewestBlock(int nFrames, float* pCh1, float* pCh2)
{
    const int B = std::max(nFrames, 0) * int(sizeof(float));
    float* blocks[2] = {pCh1, pCh2};
    for (int ch = 0; ch < 2; ++ch) {
        CVMemFile& ring = m_rings[ch];
        BYTE* block = reinterpret_cast<BYTE*>(blocks[ch]);
        const int W = m_nRingWritePos[ch];
        if (W > B) {
            if (W - B == m_llHandedOut[ch])
                return FALSE;  // nothing new since the last block
            m_llHandedOut[ch] = W - B;
            ring.Seek(W - B, 0);
            const int got = std::max(ring.Read(block, B), 0);
            std::memset(block + got, 0, size_t(B - got));
        } else {
            // Before the ring holds a whole block there is no block to hand out: a front of
            // zeros would be analysed as a step into the signal, a broadband spectrum that the
            // peak hold would keep.
            if (!m_bRingWrapped[ch] && W < B)
                return FALSE;
            const int M = B - W;
            if (M == m_llHandedOut[ch])
                return FALSE;
            m_llHandedOut[ch] = M;
            // The block's start is the end of the previous lap.
            ring.Seek(ring.GetSize() - M, 0);
            const int tail = std::max(ring.Read(block, M), 0);
            std::memset(block + tail, 0, size_t(M - tail));
            ring.Seek(0, 0);
            const int got = std::max(ring.Read(block + M, W), 0);
            std::memset(block + M + got, 0, size_t(W - got));
        }
        RemoveDcOffset(nFrames, blocks[ch]);
    }
    return TRUE;
}

int64 CWaveWnd::HeardPosition() const
{
    // The play position less the sound still queued at the device (the buffers it was given,
    // which a settings change during the play does not alter); buffers already filled with
    // silence past the end do not count.
    const int64 H =
        m_llPosition - int64(QueuedOutBuffers() - m_nSilentBuffers) * m_nBuf[kBufBytes] + m_llDataOffset;
    return std::max(H, m_llDataOffset);
}

BOOL CWaveWnd::ReadHeardBlock(int nFrames, float* pCh1, float* pCh2, int64* pllHeard)
{
    const int64 H = HeardPosition();
    if (H == m_llHandedOut[0])
        return FALSE;
    m_llHandedOut[0] = H;
    BYTE* buf = m_pBlockBuf;
    if (!buf)
        return FALSE;
    const int L = std::min(int(m_wfx.nBlockAlign) * std::max(nFrames, 0), kBlockBufBytes);
    int got = 0;
    if (m_fileView.IsOpen() && L > 0)
        got = int(m_fileView.ReadAt(H, buf, size_t(L)));
    // A short read (a file shorter than its header says) is silence, not the last block, and so
    // is the part of the block past the data's end.
    const int64 past = H + L - m_llDataLength - m_llDataOffset;
    const int silentFrom = int(std::min<int64>(got, past > 0 ? std::max<int64>(L - past, 0) : L));
    if (silentFrom < L)
        std::memset(buf + silentFrom, m_wfx.wBitsPerSample == 8 ? 0x80 : 0, size_t(L - silentFrom));
    PcmToFloat(m_wfx, buf, L, pCh1, pCh2, FALSE);
    if (pllHeard)
        *pllHeard = H - m_llDataOffset;
    return TRUE;
}

void CWaveWnd::ForgetHandedBlocks() { m_llHandedOut[0] = m_llHandedOut[1] = -1; }
