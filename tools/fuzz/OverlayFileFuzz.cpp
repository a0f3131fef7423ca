// Fuzz target: the overlay spectrum file (a spectrum saved as text and read back as an overlay).
// Arbitrary bytes are read as such a file; a file that is taken becomes the overlay of the first
// pane, a spectrum, which is then drawn.
#include "FrameSetHost.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzhost::TheHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzhost::Host& host = fuzzhost::TheHost();
    const std::string path = host.Path("spectrum.txt");
    fuzzhost::Host::WriteFile(path, data, size);
    CFrameSet& set = host.Set();
    set.ClearOverlays();
    if (!set.OpenSpectrumFile(path))
        return 0;
    // A file that is taken fills one slot on each channel.
    int used = 0;
    for (const OverlaySpectrum& slot : set.Overlays())
        used += slot.bInUse[0] + slot.bInUse[1];
    if (used != 2)
        __builtin_trap();
    set.m_nFrameKind[0] = FRAME_FFT2D;
    host.DrawPass();
    return 0;
}
