/*
 * Finds the program's starting folders from the environment, Qt's standard locations and the file
 * system; IsInUserFolder is the test DocumentsFolder applies to each candidate.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    // A relative HOME counts as unknown, the same as an unset one.
    return home && home[0] == '/' ? std::string(home) : std::string();
}

bool IsInUserFolder(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // The path need not exist yet; its nearest existing folder is checked. A failed equivalence
    // test yields false, so an error is not taken for the root.
    const std::string folder = NearestExistingFolder(path);
    std::error_code ec;
    if (folder.empty() || fs::equivalent(folder, "/", ec))
        return false;
    struct stat st {};
    // The folder must belong to the effective user and be writable and searchable by it.
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string DocumentsFolder()
{
    std::error_code ec;
    const auto usable = [&](const QString& d) {
        // Any file system error makes is_directory return false, so that candidate is skipped.
        return !d.isEmpty() && fs::is_directory(d.toStdString(), ec) && IsInUserFolder(d.toStdString());
    };
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (usable(d))
        return d.toStdString();
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    if (usable(home))
        return home.toStdString();
    return {};
}

std::string CurrentFolder()
{
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

std::string ProgramFolder()
{
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath().toStdString();
}

}  // namespace platform
