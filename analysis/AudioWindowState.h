// What the graph frames read of the audio window: whether a file is loaded, whether a capture
// or a repeat play runs, the play position and the frames of one block. The frames hold the
// audio window only as a pointer; whoever owns the audio window installs the reader that fills
// this record from it. Without an audio window or a reader the frames see no file, no device,
// position 0 and the frame set's block length.
#pragma once

#include "common/WinTypes.h"

class CWaveWnd;

struct AudioWindowState {
    int bFileLoaded = 0;
    int bCapturing = 0;   // recording or monitoring
    int bRepeatPlay = 0;
    int64 llPosition = 0;  // play position in bytes of sound data
    int nBlockFrames = 0;  // sample frames of one analysis block
    // Written back by the frames (WriteAudioWindow): the play line must start afresh, and the
    // position picked for an analysis with the play position it was picked at (-1 none).
    int bPlayLineReset = 0;
    int64 llPickedPos = -1;
    int64 llPickedAt = -1;
};

using AudioWindowReader = AudioWindowState (*)(const CWaveWnd* wave);

// Installs the reader and returns the one installed before; nullptr removes it.
AudioWindowReader SetAudioWindowReader(AudioWindowReader reader);

// What the frames change in the audio window: the play position, the play-line reset flag and
// the picked position (the fields of state after nBlockFrames, and llPosition).
using AudioWindowWriter = void (*)(CWaveWnd* wave, const AudioWindowState& state);
AudioWindowWriter SetAudioWindowWriter(AudioWindowWriter writer);
// Writes state's changeable fields into wave through the installed writer; nothing without one.
void WriteAudioWindow(CWaveWnd* wave, const AudioWindowState& state);
// Installs the reader and the writer of the program's own audio window (CWaveWnd).
void UseWaveWndAccess();

// The state of wave, read by the installed reader; without wave or reader, the empty state with
// blockLen frames per block. Inside a drawing pass, the copy the pass took when it started.
AudioWindowState ReadAudioWindow(const CWaveWnd* wave, int blockLen);

// For the lifetime of the object, ReadAudioWindow on this thread returns *state: a drawing pass
// reads the copy taken as it started, not the fields the buffer handlers keep changing.
class PassAudioWindowState {
public:
    explicit PassAudioWindowState(const AudioWindowState* state);
    ~PassAudioWindowState();
    PassAudioWindowState(const PassAudioWindowState&) = delete;
    PassAudioWindowState& operator=(const PassAudioWindowState&) = delete;

private:
    const AudioWindowState* m_previous;
};
