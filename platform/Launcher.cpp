/*
 * Opens addresses and starts programs through a swappable ILauncher. The free functions OpenUrl
 * and StartProgram check their input first (scheme and host, or an absolute path to an executable
 * regular file) and forward only what passes to the launcher g_launcher points at. QtLauncher
 * hands requests to Qt's desktop services and to a detached QProcess. ScriptedLauncher records
 * each request and answers with one preset result. FindProgram searches a PATH-style list for an
 * executable and skips relative entries.
 */
#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {
QtLauncher g_qtLauncher;
// Starts at the Qt launcher, and SetLauncher never stores null, so Launcher() can dereference it
// without a check.
ILauncher* g_launcher = &g_qtLauncher;
}  // namespace

bool IsOpenableUrl(const std::string& url)
{
    // StrictMode makes malformed input invalid instead of being repaired, so a questionable
    // address is refused here.
    QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    // A web address must name a host ("http:foo" has none and is refused); a mail address needs a
    // path, the recipient after "mailto:".
    if (scheme == "http" || scheme == "https")
        return !u.host().isEmpty();
    if (scheme == "mailto")
        return !u.path().isEmpty();
    return false;
}

BOOL QtLauncher::OpenUrl(const std::string& url)
{
    // Parsed with the same strict mode as IsOpenableUrl, so the address opened is the one that was
    // checked.
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode)) ? TRUE : FALSE;
}

BOOL QtLauncher::StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                              std::string& error)
{
    QStringList args;
    for (const std::string& a : arguments)
        args << QString::fromStdString(a);
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(args);
    // The started program reads end of file at once instead of sharing this process's standard
    // input.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        error = process.errorString().toStdString();
        return FALSE;
    }
    return TRUE;
}

BOOL ScriptedLauncher::OpenUrl(const std::string& url)
{
    urls.push_back(url);
    return m_result;
}

BOOL ScriptedLauncher::StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                    std::string& error)
{
    programs.push_back({program, arguments});
    // error is written only on failure; on success it keeps whatever the caller left in it.
    if (!m_result)
        error = "scripted failure";
    return m_result;
}

ILauncher& Launcher()
{
    return *g_launcher;
}

ILauncher* SetLauncher(ILauncher* launcher)
{
    return std::exchange(g_launcher, launcher ? launcher : &g_qtLauncher);
}

BOOL OpenUrl(const std::string& url)
{
    if (!IsOpenableUrl(url))
        return FALSE;
    return Launcher().OpenUrl(url);
}

BOOL StartProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& error)
{
    // These checks run before any launcher is called, so a ScriptedLauncher only ever sees
    // programs that passed them.
    if (program.empty() || program[0] != '/') {
        error = "not an absolute path: " + program;
        return FALSE;
    }
    struct stat st {};
    if (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "no such program: " + program;
        return FALSE;
    }
    if (access(program.c_str(), X_OK) != 0) {
        error = "not executable: " + program;
        return FALSE;
    }
    return Launcher().StartProgram(program, arguments, error);
}

std::string FindProgram(const std::string& name, const std::string& pathList)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    size_t begin = 0;
    // "<=" lets an entry after a trailing ':' be reached: "/usr/bin:" yields "/usr/bin" and then
    // "", which is skipped, and begin becomes size + 1, ending the loop.
    while (begin <= pathList.size()) {
        size_t end = pathList.find(':', begin);
        if (end == std::string::npos)
            end = pathList.size();
        std::string folder = pathList.substr(begin, end - begin);
        begin = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        // "/usr/bin//" becomes "/usr/bin"; "/" stays "/", and the line below then builds "/name",
        // not "//name".
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const std::string candidate = (folder == "/" ? "" : folder) + "/" + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string FindProgram(const std::string& name)
{
    if (const char* path = std::getenv("PATH"))
        return FindProgram(name, path);
    // confstr with no buffer returns the size needed, including the terminating null, or 0 when
    // there is no value; the empty list that then results finds nothing.
    std::string fallback(confstr(_CS_PATH, nullptr, 0), '\0');
    if (!fallback.empty()) {
        confstr(_CS_PATH, fallback.data(), fallback.size());
        fallback.pop_back();  // the terminating null
    }
    return FindProgram(name, fallback);
}

}  // namespace platform
