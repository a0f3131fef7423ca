// Installs the desktop entry of marvolet and adds it to the WAV file types of the user
// (~/.local/share/applications/marvolet.desktop, ~/.config/mimeapps.list).
// Usage: marvolet-install-desktop [absolute path of the marvolet program]
#include "platform/Shell.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    std::string exe = argc > 1 ? argv[1] : MARVOLET_EXECUTABLE;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(exe, ec);
    if (ec || !std::filesystem::exists(p, ec)) {
        std::fprintf(stderr, "marvolet-install-desktop: no program at %s\n", exe.c_str());
        return 1;
    }
    if (!platform::InstallDesktopEntry(p.lexically_normal().string())) {
        std::fprintf(stderr, "marvolet-install-desktop: could not write the desktop entry\n");
        return 1;
    }
    std::printf("installed %s\n", platform::DesktopEntryPath().c_str());
    return 0;
}
