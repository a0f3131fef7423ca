// POSIX paths and files: the folders the program starts from, and (from platform/core) file
// identity and free space.
#pragma once

#include "common/WinTypes.h"
#include "platform/core/FilePaths.h"

#include <string>

namespace platform {

// The home folder: $HOME when it names an absolute path, else empty (no home folder is known;
// Qt then takes the file system's root).
std::string HomeFolder();
// Whether the absolute path lies in a folder of this user's: its nearest existing folder is not the root,
// belongs to the user and can be written. The program writes its own files (settings, takes)
// only into such folders.
bool IsInUserFolder(const std::string& path);
// The user's documents folder (XDG), else the home folder, each only when it is a folder of the
// user's (IsInUserFolder); empty when neither is.
std::string DocumentsFolder();
// The current folder at the time of the call, empty when it cannot be read.
std::string CurrentFolder();
// The folder of the running program, empty without an application object.
std::string ProgramFolder();

}  // namespace platform
