// What the audio window needs from the program that owns it (the controller). The audio window
// calls these; it includes nothing above its own layer.
#pragma once

#include "common/WinTypes.h"

#include <string>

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
    // Array nChannel (0 or 1) of a path; null before the path was sized.
    virtual float* BlockBuffer(int nSet, int nChannel) = 0;

    // The level meter: updates channel nChannel's mean square with nCount samples and keeps the
    // level in dB for the panes (m_fLevel); returns it.
    virtual float ComputeLevel(int nCount, const float* pSamples, int nChannel) = 0;

    // The status line of the main window (recording and play status).
    virtual void SetStatusText(const std::string& strText) = 0;
    // The position slider: its range and position (bytes while playing, seconds while
    // recording).
    virtual void SliderRange(int64 /*llMin*/, int64 /*llMax*/) {}
    virtual void SliderPos(int64 /*llPos*/) {}
    // A play that does not repeat has reached its end: the run mode goes back to 0 and the
    // view is drawn again.
    virtual void PlayEnded() = 0;
    // A recording has been finalised: its stamp (the audio window's m_tStart) is the frame
    // set's, with the stamp flag set.
    virtual void TakeRecordStamp() = 0;
    // The running activity is to be stopped (size limit, a write that failed, a vanished
    // device). Called on a later event-loop turn than the buffer that asked for it, never from
    // inside a device notice.
    virtual void StopRequested() = 0;
    // A saved range has become the current file (the owner opens it).
    virtual void RangeSaved(const std::string& /*strTarget*/) {}
    // The byte range [llStart, llEnd) of the waveform window the panes show; FALSE when none
    // is shown.
    virtual BOOL DisplayedRange(int64& /*llStart*/, int64& /*llEnd*/) const { return FALSE; }
};
