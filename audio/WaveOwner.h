// What the audio window needs from the program that owns it (the controller). The audio window
// calls these; it includes nothing above its own layer.
#pragma once

#include "common/WinTypes.h"

class IWaveOwner {
public:
    virtual ~IWaveOwner() = default;

    // The block-size rule for the current format: writes the buffer bytes and the block frames
    // into the audio window's m_nBuf. FALSE, with nothing changed, for a format or a setting the
    // rule refuses.
    virtual BOOL ComputeBlockSizes() = 0;

    // Frees the two per-channel float arrays of one path (0 the capture path, 1 the playback
    // path) and allocates them again, zeroed, with nFrames floats each. FALSE, with both arrays
    // freed, when the memory cannot be had.
    virtual BOOL AllocBlockBuffers(int nSet, int nFrames) = 0;
};
