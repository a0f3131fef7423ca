/*
 * Tests path and launcher helpers on real temporary folders. It covers file identity across links
 * and path spellings, walking up to an existing folder, URL and program launching through a
 * scripted launcher, and a PATH search that looks only in absolute folders. It also checks where
 * settings, documents and the desktop entry go when HOME is missing or unusable. Tests that change
 * the current folder or the environment put the old values back before they end; EnvGuard does
 * this for environment variables.
 */
#include "platform/Launcher.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "platform/Paths.h"
#include "platform/core/ScopedSeam.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(Paths, SameFileIsAFileIdentityTest)
{
    QTemporaryDir dir;
    const std::string a = dir.filePath("a.wav").toStdString();
    const std::string b = dir.filePath("b.wav").toStdString();
    // Both files hold the same byte, so only their identity, not their content, can tell them
    // apart.
    std::ofstream(a) << "1";
    std::ofstream(b) << "1";
    fs::create_hard_link(a, dir.filePath("hard.wav").toStdString());
    fs::create_symlink(a, dir.filePath("soft.wav").toStdString());
    fs::create_directory(dir.filePath("sub").toStdString());
    EXPECT_TRUE(platform::IsSameFile(a, dir.filePath("sub/../a.wav").toStdString()));
    EXPECT_TRUE(platform::IsSameFile(a, dir.filePath("hard.wav").toStdString()));
    EXPECT_TRUE(platform::IsSameFile(a, dir.filePath("soft.wav").toStdString()));
    EXPECT_FALSE(platform::IsSameFile(a, b));  // same content, another file
    // A missing path does not match an existing file.
    EXPECT_FALSE(platform::IsSameFile(a, dir.filePath("new.wav").toStdString()));
    // Two spellings of the same missing path still match.
    EXPECT_TRUE(platform::IsSameFile(dir.filePath("new.wav").toStdString(), dir.filePath("./new.wav").toStdString()));
}

TEST(Paths, NearestExistingFolder)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    EXPECT_EQ(platform::NearestExistingFolder(d), d);
    // Trailing parts are dropped until a folder exists: d/x/y/z.wav falls back to d.
    EXPECT_EQ(platform::NearestExistingFolder(d + "/x/y/z.wav"), d);
    EXPECT_EQ(platform::NearestExistingFolder("/"), "/");
    EXPECT_FALSE(platform::CurrentFolder().empty());
}

TEST(Launcher, OpensOnlyWebAndMailAddresses)
{
    platform::ScriptedLauncher launcher;
    platform::ScopedSeam launcherSeam(platform::SetLauncher, &launcher);
    // Only http, https and mailto are opened, with the scheme matched regardless of case. A scheme
    // with nothing after it and an empty string are refused.
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {{"https://example.org/marvolet", true},
                 {"http://example.org", true},
                 {"mailto:info@example.org", true},
                 {"HTTPS://example.org", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"/usr/bin/xterm", false},
                 {"http://", false},
                 {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::OpenUrl(c.url) == TRUE, c.opened) << c.url;
    // Refused addresses never reach the launcher; exactly the four accepted ones were recorded.
    EXPECT_EQ(launcher.urls.size(), 4u);
}

TEST(Launcher, StartsOnlyAbsoluteExecutablesAndReportsFailures)
{
    QTemporaryDir dir;
    const std::string plain = dir.filePath("plain").toStdString();
    std::ofstream(plain) << "x";
    std::string error;
    {  // the scripted launcher
        platform::ScriptedLauncher launcher;
        platform::ScopedSeam launcherSeam(platform::SetLauncher, &launcher);
        // A bare name is refused, and the reason is written to error.
        EXPECT_FALSE(platform::StartProgram("Velmotrin", {"-r"}, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(platform::StartProgram(dir.filePath("missing").toStdString(), {}, error));
        EXPECT_FALSE(platform::StartProgram(plain, {}, error));  // not executable
        EXPECT_TRUE(launcher.programs.empty());
        // Arguments containing spaces and shell characters reach the launcher unchanged.
        EXPECT_TRUE(platform::StartProgram("/bin/true", {"-r", "a b;$(x)"}, error));
        ASSERT_EQ(launcher.programs.size(), 1u);
        EXPECT_EQ(launcher.programs[0].arguments[1], "a b;$(x)");
    }

    // The real launcher starts the program without a shell.
    error.clear();
    // /bin/true exits with success whatever its arguments. A failure would put its reason in
    // error, which is printed with the assertion.
    EXPECT_TRUE(platform::StartProgram("/bin/true", {"$(false)"}, error)) << error;
}

// Writes a shell script that exits 0, gives it the requested mode (0755 by default) and creates
// the parent folders first.
void MakeProgram(const std::string& path, mode_t mode = 0755)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    chmod(path.c_str(), mode);
}

TEST(Launcher, FindProgramTakesTheFirstExecutableInTheAbsoluteFoldersOfThePath)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    // Decoys placed ahead of the real match: a file without execute permission and a folder, both
    // named mixer, which the search must skip.
    MakeProgram(root + "/plain/mixer", 0644);  // not executable
    fs::create_directories(root + "/folder/mixer");  // a folder of that name
    MakeProgram(root + "/first/mixer");
    MakeProgram(root + "/second/mixer");
    MakeProgram(root + "/here/mixer");
    MakeProgram(root + "/mixer");
    const std::string previous = QDir::currentPath().toStdString();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));  // "." and relative entries would find these

    struct Row {
        std::string name;
        std::string path;
        std::string found;
    };
    // Each row gives a name, a PATH-style list and the expected result. First row: plain holds a
    // non-executable file and folder holds a folder, so the search goes on to first, which is
    // listed before second. Third row: the current folder holds mixer and here/mixer, yet nothing
    // is found, because ".", "here" and the empty entry are not absolute.
    const Row rows[] = {
        {"mixer", root + "/plain:" + root + "/folder:" + root + "/first:" + root + "/second", root + "/first/mixer"},
        {"mixer", root + "/second/:" + root + "/first", root + "/second/mixer"},  // trailing slash
        {"mixer", ".:here::" + root + "/plain", ""},                               // ".", relative, empty
        {"mixer", ":", ""},
        {"mixer", "", ""},
        {"here/mixer", root, ""},  // a name with a folder is not looked up
        {"..", root + "/first", ""},
        {"", root + "/first", ""},
        {"mixer", root + "/missing:" + root + "/second", root + "/second/mixer"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(platform::FindProgram(row.name, row.path), row.found) << row.name << " in " << row.path;

    // Over the environment: PATH as it is, and the system's default search path without it.
    const char* env = std::getenv("PATH");
    const std::optional<std::string> saved = env ? std::optional<std::string>(env) : std::nullopt;
    // The one-argument FindProgram reads PATH; the leading "." is skipped, so second is found.
    setenv("PATH", (".:" + root + "/second").c_str(), 1);
    EXPECT_EQ(platform::FindProgram("mixer"), root + "/second/mixer");
    unsetenv("PATH");
    // With PATH unset, a default search path is used. It holds sh but neither the test folders nor
    // the current folder.
    const std::string sh = platform::FindProgram("sh");
    EXPECT_TRUE(sh == "/bin/sh" || sh == "/usr/bin/sh") << sh;
    EXPECT_EQ(platform::FindProgram("mixer"), "");
    if (saved)
        setenv("PATH", saved->c_str(), 1);
    QDir::setCurrent(QString::fromStdString(previous));
}

}  // namespace

namespace {

// Sets or removes environment variables, putting the old values back when the scope ends.
class EnvGuard {
public:
    // A null value unsets the variable. The old value is saved on every call, even for a name
    // already saved, so the saved values form a stack.
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores in reverse order, so a name set several times ends with the value it had before the
    // first Set. For example, HOME is set four times in the test below and ends with its value
    // from before the test.
    ~EnvGuard()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace

// Without a home folder Qt's folders lie under the file system's root: nothing of the program's
// goes there (no desktop entry, no settings file, no take), and the missing entry is said once.
// With one, they lie in it.
TEST(Paths, WithoutAHomeFolderNothingIsWrittenUnderTheRoot)
{
    QTemporaryDir home;
    const std::string h = home.path().toStdString();
    EnvGuard env;
    // The XDG variables are removed so that only HOME decides where the folders lie.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
        env.Set(v, nullptr);
    // Installs an empty profile file for the test's scope; each turn of the loop then looks the
    // default file up again.
    platform::ScopedSeam profile(platform::SetProfileFile, std::string());

    const struct {
        const char* home;  // null: unset
        bool known;
    } cases[] = {{nullptr, false}, {"", false}, {"relative/home", false}, {h.c_str(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(unset)");
        env.Set("HOME", c.home);
        platform::SetProfileFile("");  // the default file again, looked up anew
        const std::string settings = platform::ProfileFile();
        // rfind with position 0 is a prefix test: the settings file must not lie under /.config at
        // the root.
        EXPECT_NE(settings.rfind("/.config", 0), 0u) << settings;
        EXPECT_NE(platform::DocumentsFolder(), "/");
        if (c.known) {
            EXPECT_EQ(platform::HomeFolder(), h);
            EXPECT_EQ(settings, h + "/.config/Marvolet Ver.4.1aaa/Marvolet.ini");
            EXPECT_EQ(platform::DocumentsFolder(), h);
            EXPECT_EQ(platform::DesktopEntryPath(), h + "/.local/share/applications/marvolet.desktop");
            continue;
        }
        EXPECT_EQ(platform::HomeFolder(), "");
        EXPECT_EQ(platform::DocumentsFolder(), "");
        // No home folder means no desktop entry path, so creating the entry below fails.
        ASSERT_EQ(platform::DesktopEntryPath(), "");
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(platform::EnsureDesktopEntry("/bin/true"));
        // The unset case comes first in the table, so it alone prints one line; the empty and
        // relative cases that follow print nothing.
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Said on the first start without a home folder only.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.home ? 0 : 1) << err;
    }
}
