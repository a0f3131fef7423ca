// The waterfall's blocks from the loaded WAV file: the audio window's block reader, the PCM
// conversion with the mean removed, the input filter pair reset and the live filter run over each
// block, and the controller's byte rule for time spans. The controller installs it at start-up.
#pragma once

#include "analysis/FFT3DFrame.h"
#include "audio/core/RawFile.h"

#include <functional>

class CWaveWnd;

class CWaterfallFileSource : public IWaterfallSource {
public:
    CWaterfallFileSource(CWaveWnd* wave, std::function<int(double, int)> timeToBytes);

    int64 Position() const override;
    void SetPosition(int64 pos) override;
    int64 DataLength() const override;
    int BlockBytes() const override;
    int ReadFilteredBlock(int64 pos, float* ch0, float* ch1) override;
    // With the live filter off, a stereo file's one channel is converted and its mean removed
    // alone.
    int ReadFilteredChannel(int64 pos, int channel, float* ch0, float* ch1) override;
    int TimeToBytes(double seconds, int divisor) const override;
    std::string FilterKey() const override;
    // The file's path, data offset, data length and modification time: another file, or the
    // recording file after another recording, changes it.
    int64 Generation() const override;
    // Between these the file stays open: a picture reads hundreds of blocks, and opening the
    // file for each costs a path lookup, an open and a close. Without the open file each block
    // opens it again.
    void BeginReads() override;
    void EndReads() override;

private:
    // The block at pos into the audio window's block buffer; the bytes of it that hold data.
    int ReadBytes(int64 pos);

    CWaveWnd* m_wave;
    CRawFile m_file;
    std::function<int(double, int)> m_timeToBytes;
};
