// POSIX paths and files: the folders the program starts from, and (from platform/core) file
// identity and free space.
#pragma once

#include "common/WinTypes.h"
#include "platform/core/FilePaths.h"

#include <string>

namespace platform {

// The user's documents folder (XDG), else the home folder; empty when neither exists.
std::string DocumentsFolder();
// The current folder at the time of the call, empty when it cannot be read.
std::string CurrentFolder();
// The folder of the running program, empty without an application object.
std::string ProgramFolder();

}  // namespace platform
