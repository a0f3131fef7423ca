/*
 * Finds the nearest existing folder of a path by walking up its normalised parents, and runs the
 * statvfs free-space query on that folder. IsSameFile compares device and inode when both paths
 * exist. When neither exists, it compares their normalised absolute forms.
 */
#include "platform/core/FilePaths.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace platform {

std::string NearestExistingFolder(const std::string& path)
{
    std::error_code ec;
    fs::path p = path.empty() ? fs::current_path(ec) : fs::path(path);
    if (p.is_relative()) {
        fs::path cwd = fs::current_path(ec);
        if (ec)
            return {};
        p = cwd / p;
    }
    p = p.lexically_normal();
    for (;;) {
        if (fs::is_directory(p, ec))
            return p.string();
        // A root that is not a folder has no relative path left, so the walk ends here with an
        // empty result instead of looping.
        if (!p.has_relative_path())
            return {};
        fs::path parent = p.parent_path();
        if (parent == p)
            return {};
        p = parent;
    }
}

BOOL QueryFreeBytes(const std::string& path, int64& bytes)
{
    std::string folder = NearestExistingFolder(path);
    if (folder.empty()) {
        errno = ENOENT;
        return FALSE;
    }
    struct statvfs st {};
    if (statvfs(folder.c_str(), &st) != 0)
        return FALSE;
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 give 4,096,000 bytes.
    bytes = int64(st.f_bavail) * int64(st.f_frsize);
    return TRUE;
}

BOOL IsSameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    const bool ea = stat(a.c_str(), &sa) == 0;
    const bool eb = stat(b.c_str(), &sb) == 0;
    if (ea && eb)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? TRUE : FALSE;
    // Exactly one of the two exists, so they cannot be the same file.
    if (ea || eb)
        return FALSE;
    std::error_code ec;
    fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return pa == pb ? TRUE : FALSE;
}

}  // namespace platform
