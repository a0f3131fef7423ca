// What the frame set needs from the controller and its audio window while it draws and loads
// the waveform window. The controller implements it; analysis/ does not see app/.
#pragma once

#include "common/WinTypes.h"

class IFrameSetOwner {
public:
    virtual ~IFrameSetOwner() = default;
    // A WAV file is loaded in the audio window.
    virtual BOOL FileLoaded() = 0;
    // Reads count bytes of sample data from data position pos of the current WAV file into buf;
    // the part beyond the data reads as zeros. Returns the bytes actually read.
    virtual int ReadWaveBytes(int64 pos, int count, BYTE* buf) = 0;
    // Resets the input filter pair and runs the live filter over both channels (it changes them
    // only while the filter is on).
    virtual void FilterFromReset(float* ch1, float* ch2, int frames) = 0;
    // The level of a channel in dB as the level meter last computed it.
    virtual float ChannelLevel(int ch) = 0;
    // Called on the drawing thread when a threaded pass has ended: the user-interface loop is
    // woken so that a pump turn skipped for the running pass is tried again. Must not block.
    virtual void DrawPassEnded() = 0;
};
