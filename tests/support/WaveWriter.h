// The tests' one WAV writer: the program's own 98-byte header (audio/core's writer, RIFF or RF64
// by the length, with the start stamp) and the data after it, written through CRawFile and so
// through the file seam. For the tests of every folder that links audio/core (the WAV units);
// the sound card's own tests (tests/platform) and the header parser's table of malformed chunk
// layouts (tests/audio/core/wavefile_test.cpp) build their odd bytes themselves.
#pragma once

#include "audio/core/RawFile.h"
#include "audio/core/WaveFile.h"
#include "common/WinTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct WaveFileOptions {
    int64 tStart = 0;  // the start stamp in the header
    // The data size the header gives when it is to differ from the bytes written (a file cut
    // short after its header); -1: the bytes written.
    int64 headerDataBytes = -1;
    // Only the first bytes of header and data are written (a file cut inside its header); -1:
    // all of them.
    int64 keepBytes = -1;
    // The header carries no stamp (its stamp chunk is a filler), as other programs' files.
    bool unstamped = false;
};

// Writes path as a WAV file of wfx holding data; false when the file could not be written.
inline bool WriteWaveFile(const std::string& path, const WAVEFORMATEX& wfx, const std::vector<BYTE>& data,
                          const WaveFileOptions& options = {})
{
    BYTE header[kWaveHeaderBytes];
    BuildWaveFileHeader(header, wfx, options.headerDataBytes >= 0 ? options.headerDataBytes : int64(data.size()),
                        options.tStart);
    if (options.unstamped)
        DropHeaderStamp(header);
    const std::size_t keep = options.keepBytes >= 0 ? std::size_t(options.keepBytes) : SIZE_MAX;
    const std::size_t headerBytes = std::min<std::size_t>(kWaveHeaderBytes, keep);
    const std::size_t dataBytes = std::min(data.size(), keep - headerBytes);
    CRawFile f;
    if (!f.Open(path, CRawFile::modeCreate))
        return false;
    // The header, then the data after it, as the program's writers put them.
    bool written = headerBytes == 0 || f.WriteAt(0, header, headerBytes);
    if (written && dataBytes)
        written = f.WriteAt(kWaveHeaderBytes, data.data(), dataBytes);
    f.Close();
    return written;
}

// frames of interleaved 16-bit little-endian samples, sample(frame, channel) each.
template <class Sample>
std::vector<BYTE> Pcm16(int frames, int channels, Sample sample)
{
    std::vector<BYTE> data;
    data.reserve(std::size_t(frames) * std::size_t(channels) * 2);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const auto v = std::uint16_t(std::int16_t(sample(i, c)));
            data.push_back(BYTE(v & 0xFF));
            data.push_back(BYTE(v >> 8));
        }
    return data;
}

}  // namespace testsupport
