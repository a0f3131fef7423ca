// File-system path helpers in plain C++: the nearest existing folder, free space and file identity.
#pragma once

#include "common/WinTypes.h"

#include <string>

namespace platform {

// The path itself when it is an existing folder, else its nearest existing parent folder
// (relative paths count from the current folder). Empty only when nothing exists (never "/").
std::string NearestExistingFolder(const std::string& path);

// Bytes available to this user (not the root-reserved total) on the file system of the nearest
// existing folder of path. FALSE, with errno set, when the query fails. Not through the seam:
// program code asks FileIO().FreeBytes.
BOOL QueryFreeBytes(const std::string& path, int64& bytes);

// Whether a and b name the same file: the same device and inode when both exist (links and
// different spellings included); when neither exists, the same normalised absolute path.
BOOL IsSameFile(const std::string& a, const std::string& b);

}  // namespace platform
