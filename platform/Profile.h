// The settings profile: an INI file with the sections and keys the program uses, kept verbatim.
// By default ~/.config/Marvolet Ver.4.1aaa/Marvolet.ini (without a folder of the user's for it, a
// file for this run only); tests point it at a temporary file.
#pragma once

#include "common/WinTypes.h"

#include <string>

namespace platform {

// Uses the INI file at path from now on (tests); an empty path returns to the default file.
// Returns the path it replaced (empty: the default file), for platform::ScopedSeam.
std::string SetProfileFile(const std::string& path);
// The INI file in use.
std::string ProfileFile();
// Writes pending changes to disk.
void FlushProfile();

}  // namespace platform

// The application profile calls the program code uses (the framework's names).
int GetProfileInt(const char* section, const char* key, int defaultValue);
BOOL WriteProfileInt(const char* section, const char* key, int value);
std::string GetProfileString(const char* section, const char* key, const std::string& defaultValue);
BOOL WriteProfileString(const char* section, const char* key, const std::string& value);
