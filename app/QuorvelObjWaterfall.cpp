// What the controller gives the graph frames at start-up besides the audio window's state
// (UseWaveWndAccess): the waterfall's block source over the loaded file.
#include "app/QuorvelObj.h"
#include "app/WaterfallFileSource.h"

void CQuorvelObj::InstallFrameSources()
{
    m_pWaterfallSource = std::make_unique<CWaterfallFileSource>(
        &m_wave, [this](double seconds, int divisor) { return TimeToBytes(seconds, divisor); });
    m_pPrevWaterfallSource = SetWaterfallSource(m_pWaterfallSource.get());
}

void CQuorvelObj::RemoveFrameSources()
{
    if (!m_pWaterfallSource)
        return;
    SetWaterfallSource(m_pPrevWaterfallSource);
    m_pWaterfallSource.reset();
}
