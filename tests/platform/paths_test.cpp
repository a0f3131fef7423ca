#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/core/ScopedSeam.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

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

}  // namespace
