#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/core/ScopedSeam.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TEST(Paths, SameFileIsAFileIdentityTest)
{
    QTemporaryDir dir;
    const std::string a = dir.filePath("a.wav").toStdString();
    const std::string b = dir.filePath("b.wav").toStdString();
    std::ofstream(a) << "1";
    std::ofstream(b) << "1";
    fs::create_hard_link(a, dir.filePath("hard.wav").toStdString());
    fs::create_symlink(a, dir.filePath("soft.wav").toStdString());
    fs::create_directory(dir.filePath("sub").toStdString());
    EXPECT_TRUE(platform::IsSameFile(a, dir.filePath("sub/../a.wav").toStdString()));
    EXPECT_TRUE(platform::IsSameFile(a, dir.filePath("hard.wav").toStdString()));
    EXPECT_TRUE(platform::IsSameFile(a, dir.filePath("soft.wav").toStdString()));
    EXPECT_FALSE(platform::IsSameFile(a, b));  // same content, another file
    EXPECT_FALSE(platform::IsSameFile(a, dir.filePath("new.wav").toStdString()));
    EXPECT_TRUE(platform::IsSameFile(dir.filePath("new.wav").toStdString(), dir.filePath("./new.wav").toStdString()));
}

TEST(Paths, NearestExistingFolder)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    EXPECT_EQ(platform::NearestExistingFolder(d), d);
    EXPECT_EQ(platform::NearestExistingFolder(d + "/x/y/z.wav"), d);
    EXPECT_EQ(platform::NearestExistingFolder("/"), "/");
    EXPECT_FALSE(platform::CurrentFolder().empty());
}

TEST(Launcher, OpensOnlyWebAndMailAddresses)
{
    platform::ScriptedLauncher launcher;
    platform::ScopedSeam launcherSeam(platform::SetLauncher, &launcher);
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
        EXPECT_FALSE(platform::StartProgram("Velmotrin", {"-r"}, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(platform::StartProgram(dir.filePath("missing").toStdString(), {}, error));
        EXPECT_FALSE(platform::StartProgram(plain, {}, error));  // not executable
        EXPECT_TRUE(launcher.programs.empty());
        EXPECT_TRUE(platform::StartProgram("/bin/true", {"-r", "a b;$(x)"}, error));
        ASSERT_EQ(launcher.programs.size(), 1u);
        EXPECT_EQ(launcher.programs[0].arguments[1], "a b;$(x)");
    }

    // The real launcher starts the program without a shell.
    error.clear();
    EXPECT_TRUE(platform::StartProgram("/bin/true", {"$(false)"}, error)) << error;
}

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
    setenv("PATH", (".:" + root + "/second").c_str(), 1);
    EXPECT_EQ(platform::FindProgram("mixer"), root + "/second/mixer");
    unsetenv("PATH");
    const std::string sh = platform::FindProgram("sh");
    EXPECT_TRUE(sh == "/bin/sh" || sh == "/usr/bin/sh") << sh;
    EXPECT_EQ(platform::FindProgram("mixer"), "");
    if (saved)
        setenv("PATH", saved->c_str(), 1);
    QDir::setCurrent(QString::fromStdString(previous));
}

}  // namespace
