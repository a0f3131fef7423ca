/*
 * Passes an AudioWindowState record between the analysis frames and a CWaveWnd through two
 * process-wide atomic function pointers, a reader and a writer, plus a thread-local pointer for
 * drawing passes. ReadAudioWindow tries three sources in order: the pass copy, then the installed
 * reader, then an empty state carrying blockLen. WriteAudioWindow does nothing unless both a wave
 * and a writer are present. UseWaveWndAccess installs the CWaveWnd accessors defined here.
 */
#include "analysis/AudioWindowState.h"

#include "audio/WaveWnd.h"

#include <atomic>

namespace {

std::atomic<AudioWindowReader> g_reader{nullptr};
std::atomic<AudioWindowWriter> g_writer{nullptr};

AudioWindowState ReadWaveWnd(const CWaveWnd* wave)
{
    AudioWindowState s;
    s.bFileLoaded = wave->m_bFileLoaded;
    // Recording and monitoring both count as capturing, so the record cannot tell them apart.
    s.bCapturing = (wave->m_bRecording || wave->m_bMonitoring) ? 1 : 0;
    s.bRepeatPlay = wave->m_bRepeatPlay;
    s.llPosition = wave->m_llPosition;
    s.nBlockFrames = wave->m_nBuf[CWaveWnd::kBufBlockFrames];
    s.bPlayLineReset = wave->m_bPlayLineReset;
    s.llPickedPos = wave->m_llPickedPos;
    s.llPickedAt = wave->m_llPickedAt;
    return s;
}

// Only these four fields go back to the window; the loaded, capture, repeat and block-frame fields
// are read-only from the frames' side.
void WriteWaveWnd(CWaveWnd* wave, const AudioWindowState& s)
{
    wave->m_llPosition = s.llPosition;
    wave->m_bPlayLineReset = s.bPlayLineReset;
    wave->m_llPickedPos = s.llPickedPos;
    wave->m_llPickedAt = s.llPickedAt;
}
// Thread-local, so a pass running on one thread never changes what ReadAudioWindow returns on
// another.
thread_local const AudioWindowState* t_passState = nullptr;

}  // namespace

AudioWindowReader SetAudioWindowReader(AudioWindowReader reader)
{
    return g_reader.exchange(reader);
}

// Keeps the outer pointer so nested passes each restore the one before them when destroyed in
// reverse order.
PassAudioWindowState::PassAudioWindowState(const AudioWindowState* state) : m_previous(t_passState)
{
    t_passState = state;
}

PassAudioWindowState::~PassAudioWindowState() { t_passState = m_previous; }

AudioWindowState ReadAudioWindow(const CWaveWnd* wave, int blockLen)
{
    if (t_passState)
        return *t_passState;
    const AudioWindowReader reader = g_reader.load();
    if (wave && reader)
        return reader(wave);
    AudioWindowState state;
    state.nBlockFrames = blockLen;
    return state;
}

AudioWindowWriter SetAudioWindowWriter(AudioWindowWriter writer)
{
    return g_writer.exchange(writer);
}

void WriteAudioWindow(CWaveWnd* wave, const AudioWindowState& state)
{
    const AudioWindowWriter writer = g_writer.load();
    if (wave && writer)
        writer(wave, state);
}

void UseWaveWndAccess()
{
    SetAudioWindowReader(&ReadWaveWnd);
    SetAudioWindowWriter(&WriteWaveWnd);
}
