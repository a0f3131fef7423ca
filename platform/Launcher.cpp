#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {
QtLauncher g_qtLauncher;
ILauncher* g_launcher = &g_qtLauncher;
}  // namespace

bool IsOpenableUrl(const std::string& url)
{
    QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == "http" || scheme == "https")
        return !u.host().isEmpty();
    if (scheme == "mailto")
        return !u.path().isEmpty();
    return false;
}

BOOL QtLauncher::OpenUrl(const std::string& url)
{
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

}  // namespace platform
