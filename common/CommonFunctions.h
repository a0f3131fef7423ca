// Common functions used by every part of the program: the system version, the millisecond
// clocks, sample-frame alignment, ordering and comparison helpers and the path helpers.
// Plain C++; none of them keeps state or shows a message.
#pragma once

#include "common/WinTypes.h"

#include <string>

// The system's major and minor version. Always a modern system (10.0), so every branch the
// program keeps for newer systems is taken.
void GetOSVersion(int& major, int& minor);

// The coarse millisecond clock: (wall-clock seconds since 1970 modulo 10,000) x 1000 plus the
// milliseconds, 0 .. 9,999,999. It falls back to 0 every 10,000 seconds and follows the wall
// clock; elapsed times are measured with GetMonotonicMs instead.
int GetTickMs();
// The same clock for a given wall-clock time in milliseconds since 1970 (negative times too).
int GetTickMsAt(int64 wallMsSince1970);
// A monotonic millisecond counter for elapsed times: never wraps, never goes back. It reads the
// system's steady clock itself, because common/ lies below the platform layer and cannot reach
// its clock seam; code above it that tests must drive by hand (waits, time-outs, elapsed times)
// reads platform::Clock().MonotonicMs() instead, which a ManualClock can move.
int64 GetMonotonicMs();

// count rounded toward zero to whole sample frames of fmt (0 when nBlockAlign is 0).
int64 AlignToBlock(const WAVEFORMATEX& fmt, int64 count);

// Exchange the two when the second is less than the first (a NaN leaves them as they are).
void SortPair(int& first, int& second);
void SortPair(double& first, double& second);

// 0 when the first n bytes at a and b are equal, else 1 (a flag, not an order).
int CompareBytes(const void* a, const void* b, int n);

// Path helpers on POSIX paths ('/' separates folders). They work on the text alone.
// The text after the last '/'; the whole path without one; empty when it ends with '/'.
std::string GetFileNamePart(const std::string& path);
// The text before the last '/' (without it); empty without one.
std::string GetFolderPart(const std::string& path);
// The path without the extension of its file name (the last '.' of the file-name part and what
// follows). A dot in a folder name or a leading dot of the file name starts no extension.
std::string RemoveExtension(const std::string& path);
// The extension of the file name without its dot; empty when the name has none.
std::string GetExtension(const std::string& path);
// Whether the file name's extension is "wav" in any case.
BOOL HasWaveExtension(const std::string& path);
// The folder part, '/', the file name without its extension, '.', ext. A path without a folder
// gives just the name with the new extension.
std::string ReplaceExtension(const std::string& path, const std::string& ext);
