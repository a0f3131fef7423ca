// The waveform window (the stretch of the file that the waveform pane shows while a file is
// loaded) and the wavelet levels of the wavelet pane.
#include "analysis/FrameSet.h"
#include "audio/core/WaveConvert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The frames of the waveform window's stretch: the time range on whole frames, at most what the
// window store holds.
int64 WindowFrames(const WAVEFORMATEX& wfx, double seconds, int align)
{
    const double bytes = double(wfx.nAvgBytesPerSec) * seconds;
    const int64 frames = bytes > 0.0 ? int64(bytes) / align : 0;
    return std::min<int64>(frames, FRAME_STORE_FLOATS);
}

}  // namespace

void CFrameSet::PrefaultWaveWindow()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Without a waveform pane LoadWaveWindow writes nothing.
    if (!m_pWaveWindow[0] || GetWaveFrame() == 0)
        return;
    const int align = m_wfx.nBlockAlign ? m_wfx.nBlockAlign : 4;
    const std::size_t bytes = std::size_t(WindowFrames(m_wfx, m_dWaveRange[m_nZoomDepth], align)) * sizeof(float);
    const auto* base = reinterpret_cast<const BYTE*>(m_waveWindowPages.Data());
    const auto offset = [base](const float* window) {
        return std::size_t(reinterpret_cast<const BYTE*>(window) - base);
    };
    m_waveWindowPages.Prefault({{offset(m_pWaveWindow[0]), bytes}, {offset(m_pWaveWindow[1]), bytes}});
}

void CFrameSet::LoadWaveWindow(int force)
{
    const int align = m_wfx.nBlockAlign ? m_wfx.nBlockAlign : 4;
    const int len = int(WindowFrames(m_wfx, m_dWaveRange[m_nZoomDepth], align) * align);

    if (GetWaveFrame() == 0) {
        m_llDispStart = m_llAnalysisPos;
        m_llDispEnd = m_llAnalysisPos + len;
        m_bRedraw = 0;
        return;
    }
    if (!force && m_llDispStart < m_llAnalysisPos && m_llAnalysisPos < m_llDispEnd)
        return;

    // The stretch is read and converted a piece of whole frames at a time through one small
    // buffer: a buffer of the whole stretch is megabytes of fresh memory on every load. What the
    // file does not hold reads as silence, from the first short read on.
    constexpr int kPieceBytes = 65536;
    const int frameBytes = m_wfx.nChannels * (m_wfx.wBitsPerSample / 8);
    const int piece = frameBytes == align && align <= kPieceBytes
                          ? std::min(len, kPieceBytes - kPieceBytes % align)
                          : len;
    std::unique_ptr<BYTE[]> buffer(piece > 0 ? new (std::nothrow) BYTE[size_t(piece)] : nullptr);
    if (buffer && m_pDrawOwner) {
        int frames = 0;
        bool ended = false;
        for (int done = 0; done < len; done += piece) {
            const int want = std::min(piece, len - done);
            const int got =
                ended ? 0 : m_pDrawOwner->ReadWaveBytes(m_llAnalysisPos + done, want, buffer.get());
            if (got < want) {
                std::memset(buffer.get() + std::max(got, 0), m_wfx.wBitsPerSample == 8 ? 0x80 : 0,
                            size_t(want - std::max(got, 0)));
                ended = true;
            }
            const int fromFrame = frames;
            frames += PcmToFloat(m_wfx, buffer.get(), want, m_pWaveWindow[0] + fromFrame,
                                 m_pWaveWindow[1] ? m_pWaveWindow[1] + fromFrame : nullptr, TRUE);
        }
        m_nWindowLen = frames;
        m_pDrawOwner->FilterFromReset(m_pWaveWindow[0], m_pWaveWindow[1], m_nWindowLen);
    } else {
        // No memory for the file's stretch: the window shows the current block.
        const int n = std::clamp(m_nBlockLen, 0, FRAME_STORE_FLOATS);
        for (int ch = 0; ch < 2; ++ch)
            if (m_pWaveWindow[ch] && m_pBlock[ch] && n > 0)
                std::memcpy(m_pWaveWindow[ch], m_pBlock[ch], size_t(n) * sizeof(float));
        m_nWindowLen = n;
    }
    m_bRedraw = 0;
    m_llDispStart = m_llAnalysisPos;
    m_llDispEnd = m_llAnalysisPos + len;
}

void CFrameSet::CalcWavelet(int ch)
{
    if (ch < 0 || ch > 1 || !m_pBlock[ch] || !m_pSpectrum[ch] || m_nBlockLen <= 0)
        return;
    m_owedWavelet[ch].owed = false;  // these levels replace them
    m_wavelet.Transform(m_pBlock[ch], m_nBlockLen, 1, Wavelet, m_pSpectrum[ch]);
    m_bPeakLevelsKept[ch] = 0;
}

void CFrameSet::PutOffWavelet(int ch)
{
    if (ch < 0 || ch > 1 || !m_pBlock[ch] || !m_pSpectrum[ch] || m_nBlockLen <= 0)
        return;
    OwedWavelet& owed = m_owedWavelet[ch];
    owed.block.assign(m_pBlock[ch], m_pBlock[ch] + m_nBlockLen);
    owed.wavelet = Wavelet;
    owed.owed = true;
    m_bPeakLevelsKept[ch] = 0;
}

void CFrameSet::CalcOwedWavelet()
{
    for (int ch = 0; ch < 2; ++ch) {
        OwedWavelet& owed = m_owedWavelet[ch];
        if (!owed.owed)
            continue;
        owed.owed = false;
        if (m_pSpectrum[ch])
            m_wavelet.Transform(owed.block.data(), int(owed.block.size()), 1, owed.wavelet, m_pSpectrum[ch]);
    }
}
