#include "analysis/AudioWindowState.h"

#include <atomic>

namespace {

std::atomic<AudioWindowReader> g_reader{nullptr};

}  // namespace

AudioWindowReader SetAudioWindowReader(AudioWindowReader reader)
{
    return g_reader.exchange(reader);
}

AudioWindowState ReadAudioWindow(const CWaveWnd* wave, int blockLen)
{
    const AudioWindowReader reader = g_reader.load();
    if (wave && reader)
        return reader(wave);
    AudioWindowState state;
    state.nBlockFrames = blockLen;
    return state;
}
