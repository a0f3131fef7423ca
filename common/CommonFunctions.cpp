/*
 * Implements the shared helpers without any state: a fixed system version, two millisecond clocks
 * read from the standard library, sample-frame alignment, pair ordering, a byte-equality flag and
 * text-only path splitting. Every extension helper goes through ExtensionDot, which goes through
 * NameStart, so they all agree on where the file name begins.
 */
#include "common/CommonFunctions.h"

#include <cctype>
#include <chrono>
#include <cstring>

void GetOSVersion(int& major, int& minor)
{
    major = 10;
    minor = 0;
}

int GetTickMsAt(int64 wallMsSince1970)
{
    // Floor division, so that times before 1970 also give 0 .. 9,999,999.
    int64 seconds = wallMsSince1970 / 1000;
    // Worked example: -1 ms gives seconds 0 and ms -1, corrected to ms 999 and seconds -1; lap
    // then becomes 9999, so the result is 9,999,999.
    int64 ms = wallMsSince1970 % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    int64 lap = seconds % 10000;
    if (lap < 0)
        lap += 10000;
    return int(lap * 1000 + ms);
}

int GetTickMs()
{
    using namespace std::chrono;
    return GetTickMsAt(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

int64 GetMonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64 AlignToBlock(const WAVEFORMATEX& fmt, int64 count)
{
    if (fmt.nBlockAlign == 0)
        return 0;
    // Integer division truncates toward zero, e.g. nBlockAlign 6: count 20 gives 18, count -7
    // gives -6.
    return (count / int64(fmt.nBlockAlign)) * int64(fmt.nBlockAlign);
}

void SortPair(int& first, int& second)
{
    if (second < first) {
        int t = first;
        first = second;
        second = t;
    }
}

void SortPair(double& first, double& second)
{
    if (second < first) {
        double t = first;
        first = second;
        second = t;
    }
}

int CompareBytes(const void* a, const void* b, int n)
{
    if (n <= 0)
        return 0;
    // The sign of memcmp is dropped, so callers can only test for equality.
    return std::memcmp(a, b, size_t(n)) == 0 ? 0 : 1;
}

namespace {

// Index where the file-name part starts.
size_t NameStart(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Index of the dot that starts the extension of the file name, npos without one.
size_t ExtensionDot(const std::string& path)
{
    const size_t start = NameStart(path);
    size_t dot = path.find_last_of('.');
    // Examples: "/a.b/c" finds the dot at 2, before the name start 5, so there is no extension;
    // ".bashrc" has its dot at 0, the name start itself.
    if (dot == std::string::npos || dot <= start)
        return std::string::npos;  // none in the name, or the name's leading dot
    return dot;
}

}  // namespace

std::string GetFileNamePart(const std::string& path)
{
    return path.substr(NameStart(path));
}

std::string GetFolderPart(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string RemoveExtension(const std::string& path)
{
    size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string GetExtension(const std::string& path)
{
    size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

BOOL HasWaveExtension(const std::string& path)
{
    const std::string ext = GetExtension(path);
    // Exactly three characters are required, so "wave" or "wv" do not match.
    return ext.size() == 3 && std::toupper(static_cast<unsigned char>(ext[0])) == 'W' &&
                   std::toupper(static_cast<unsigned char>(ext[1])) == 'A' &&
                   std::toupper(static_cast<unsigned char>(ext[2])) == 'V'
               ? TRUE
               : FALSE;
}

std::string ReplaceExtension(const std::string& path, const std::string& ext)
{
    const std::string name = RemoveExtension(GetFileNamePart(path)) + "." + ext;
    // A path with a leading '/' such as "/x.txt" takes the next branch: its empty folder part
    // gives "/x.wav".
    if (path.find('/') == std::string::npos)
        return name;
    return GetFolderPart(path) + "/" + name;
}
