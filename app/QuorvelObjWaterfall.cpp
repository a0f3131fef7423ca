// What the controller gives the graph frames at start-up: the reader of the audio window's state
// and the waterfall's block source over the loaded file.
#include "app/QuorvelObj.h"
#include "app/WaterfallFileSource.h"

namespace {

AudioWindowState ReadWaveWnd(const CWaveWnd* wave)
{
    AudioWindowState s;
    s.bFileLoaded = wave->m_bFileLoaded;
    s.bCapturing = wave->m_bRecording || wave->m_bMonitoring;
    s.bRepeatPlay = wave->m_bRepeatPlay;
    s.llPosition = wave->m_llPosition;
    s.nBlockFrames = wave->m_nBuf[CWaveWnd::kBufBlockFrames];
    return s;
}

}  // namespace

void CQuorvelObj::InstallFrameSources()
{
    m_pPrevAudioReader = SetAudioWindowReader(&ReadWaveWnd);
    m_pWaterfallSource = std::make_unique<CWaterfallFileSource>(
        &m_wave, [this](double seconds, int divisor) { return TimeToBytes(seconds, divisor); });
    m_pPrevWaterfallSource = SetWaterfallSource(m_pWaterfallSource.get());
}

void CQuorvelObj::RemoveFrameSources()
{
    if (!m_pWaterfallSource)
        return;
    SetWaterfallSource(m_pPrevWaterfallSource);
    SetAudioWindowReader(m_pPrevAudioReader);
    m_pWaterfallSource.reset();
}
