// Fuzz target: the settings file. Arbitrary bytes are the INI file a frame set reads its settings
// from; it draws one pass of a 640 x 360 view with them and writes them back. A pass must end
// (libFuzzer's -timeout), whatever the file holds.
#include "FrameSetHost.h"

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
    const std::string path = host.Path("Marvolet.ini");
    // Let go of the last input (its writes go to the old bytes), then read this one afresh.
    platform::SetProfileFile(host.Path("idle.ini"));
    fuzzhost::Host::WriteFile(path, data, size);
    platform::SetProfileFile(path);
    CFrameSet& set = host.Set();
    set.LoadProfile();
    host.DrawPass();
    set.SaveProfile();
    return 0;
}
