// Fuzz target: the WAV/RF64 header check over arbitrary bytes. An accepted file must describe
// a data range inside the input, on whole frames of a supported format, and its first block
// must convert.
#include "audio/core/RawFile.h"
#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CMemorySource src(data, size);
    const WaveCheckResult r = CheckWaveSource(src);
    if (!r.bAccepted)
        return 0;
    const WaveFileInfo& info = r.info;
    const int align = info.wfx.nBlockAlign;
    if (align < 1 || align > 6 || align != info.wfx.nChannels * info.wfx.wBitsPerSample / 8)
        __builtin_trap();
    if (info.llDataOffset < 8 || info.llDataLength < 0 || info.llDataLength % align != 0 ||
        info.llDataOffset + info.llDataLength > int64(size))
        __builtin_trap();

    const std::size_t n = std::size_t(info.llDataLength < 4096 ? info.llDataLength : 4096);
    std::vector<float> c1(n + 1), c2(n + 1);
    const int frames = PcmToFloat(info.wfx, data + info.llDataOffset, int(n), c1.data(), c2.data(), FALSE);
    if (frames != int(n) / align)
        __builtin_trap();
    return 0;
}
