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
};

using AudioWindowReader = AudioWindowState (*)(const CWaveWnd* wave);

// Installs the reader and returns the one installed before; nullptr removes it.
AudioWindowReader SetAudioWindowReader(AudioWindowReader reader);

// The state of wave, read by the installed reader; without wave or reader, the empty state with
// blockLen frames per block.
AudioWindowState ReadAudioWindow(const CWaveWnd* wave, int blockLen);
