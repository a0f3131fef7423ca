// Handing work to other programs: opening a web or mail address, starting a program. Behind a
// seam; the scripted form records the requests and answers from a script.
#pragma once

#include "common/WinTypes.h"

#include <string>
#include <vector>

namespace platform {

class ILauncher {
public:
    virtual ~ILauncher() = default;
    // Opens url with the user's browser or mail program. Only http, https and mailto addresses
    // are opened (OpenUrl checks that first); FALSE when nothing could be opened.
    virtual BOOL OpenUrl(const std::string& url) = 0;
    // Starts program (an absolute path to an executable file) with arguments, without a shell and
    // without waiting for it. FALSE with a reason in error when it cannot be started.
    virtual BOOL StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                              std::string& error) = 0;
};

class QtLauncher : public ILauncher {
public:
    BOOL OpenUrl(const std::string& url) override;
    BOOL StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::string& error) override;
};

class ScriptedLauncher : public ILauncher {
public:
    struct Started {
        std::string program;
        std::vector<std::string> arguments;
    };
    BOOL OpenUrl(const std::string& url) override;
    BOOL StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::string& error) override;
    void SetResult(BOOL result) { m_result = result; }
    std::vector<std::string> urls;
    std::vector<Started> programs;

private:
    BOOL m_result = TRUE;
};

// The implementation in use; SetLauncher(nullptr) returns to the Qt one. The caller keeps
// ownership; SetLauncher returns the one it replaced (for platform::ScopedSeam).
ILauncher& Launcher();
ILauncher* SetLauncher(ILauncher* launcher);

// Whether url is an http, https or mailto address (the only kinds the program opens).
bool IsOpenableUrl(const std::string& url);

// Opens url through the launcher when it is openable; FALSE otherwise.
BOOL OpenUrl(const std::string& url);
// Starts a program through the launcher after the checks (absolute path, an executable regular
// file); FALSE with the reason in error when a check or the start fails.
BOOL StartProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& error);

// The first executable regular file called name in the absolute folders of a PATH-style list
// (folders split at ':'); empty when there is none. Empty and relative entries, which would mean
// the current folder, are skipped, and a name that is empty, "." or "..", or holds a '/' is never
// looked up.
std::string FindProgram(const std::string& name, const std::string& pathList);
// The same over $PATH (the system's default search path when PATH is not set).
std::string FindProgram(const std::string& name);

}  // namespace platform
