// The recording- and playback-level programs: the first row of the table whose programs are all
// in an absolute PATH folder, with its exact arguments; never a program found only through the
// current folder; the message when none is found and the launcher's reason when the start fails.
#include "app/QuorvelObj.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kNotFound =
    "録音・再生レベルを調節するプログラムが見つかりません。pavucontrol または alsa-utils をインストールしてください。";
const char* const kNoTerminal =
    "録音・再生レベルを調節するプログラムが見つかりません。alsamixer はありますが、それを開く端末エミュレータ "
    "(x-terminal-emulator または xterm) がありません。pavucontrol または xterm をインストールしてください。";

class LevelMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path().toStdString();
        if (const char* path = std::getenv("PATH"))
            m_savedPath = path;
        m_savedCwd = QDir::currentPath();
        // Names the program holds that must never reach a command line.
        m_obj.m_wave.m_strFile = m_root + "/a;b $(touch pwned).wav";
        m_obj.m_strTempWave = m_root + "/`touch pwned`;.wav";
        m_obj.m_strWorkDir = m_root + "/$(id)";
    }
    void TearDown() override
    {
        if (m_savedPath)
            setenv("PATH", m_savedPath->c_str(), 1);
        else
            unsetenv("PATH");
        QDir::setCurrent(m_savedCwd);
        EXPECT_FALSE(fs::exists(m_root + "/pwned"));
    }
    // A stub program at folder/name under the temporary folder; returns its path.
    std::string Stub(const std::string& folder, const std::string& name)
    {
        const std::string path = m_root + "/" + folder + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    void SetPath(const std::string& path) { setenv("PATH", path.c_str(), 1); }
    std::string Folder(const std::string& folder) const { return m_root + "/" + folder; }

    QTemporaryDir m_dir;
    // The settings the program object reads and writes at its end: never the user's own.
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, m_dir.filePath("Marvolet.ini").toStdString()};
    std::string m_root;
    std::optional<std::string> m_savedPath;
    QString m_savedCwd;
    platform::ScriptedLauncher m_launcher;
    platform::ScriptedMessageBoxes m_boxes;
    CQuorvelObj m_obj;
    platform::ScopedSeam m_launcherSeam{platform::SetLauncher, &m_launcher};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
};

using Args = std::vector<std::string>;

}  // namespace

TEST_F(LevelMixerTest, TheFirstRowWhoseProgramsAreAllFoundStartsWithItsArguments)
{
    struct Row {
        std::vector<std::string> stubs;  // programs present in folder "bin"
        std::string program;             // expected, in "bin"
        Args record;                     // "@" stands for the path of alsamixer
        Args play;
    };
    const std::vector<Row> rows = {
        {{"pavucontrol", "pavucontrol-qt", "x-terminal-emulator", "xterm", "alsamixer"}, "pavucontrol",
         {"--tab=4"}, {"--tab=3"}},
        {{"pavucontrol-qt", "x-terminal-emulator", "xterm", "alsamixer"}, "pavucontrol-qt", {}, {}},
        {{"x-terminal-emulator", "xterm", "alsamixer"}, "x-terminal-emulator",
         {"-e", "@", "-V", "capture"}, {"-e", "@", "-V", "playback"}},
        {{"xterm", "alsamixer"}, "xterm", {"-e", "@", "-V", "capture"}, {"-e", "@", "-V", "playback"}},
    };
    int n = 0;
    for (const Row& row : rows) {
        const std::string folder = "row" + std::to_string(n++);
        for (const std::string& s : row.stubs)
            Stub(folder, s);
        SetPath("/nonexistent:" + Folder(folder));
        const std::string alsamixer = Folder(folder) + "/alsamixer";
        auto expand = [&](Args args) {
            for (std::string& a : args)
                if (a == "@")
                    a = alsamixer;
            return args;
        };
        m_launcher.programs.clear();
        EXPECT_TRUE(m_obj.RunRecordLevelMixer());
        EXPECT_TRUE(m_obj.RunPlayLevelMixer());
        ASSERT_EQ(m_launcher.programs.size(), 2u) << row.program;
        EXPECT_EQ(m_launcher.programs[0].program, Folder(folder) + "/" + row.program);
        EXPECT_EQ(m_launcher.programs[0].arguments, expand(row.record)) << row.program;
        EXPECT_EQ(m_launcher.programs[1].program, Folder(folder) + "/" + row.program);
        EXPECT_EQ(m_launcher.programs[1].arguments, expand(row.play)) << row.program;
    }
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(LevelMixerTest, WithoutAUsableProgramTheMessageIsShownAndNothingStarts)
{
    // Programs that only the current folder or relative PATH entries would reach.
    Stub("cwd", "pavucontrol");
    Stub("cwd/rel", "pavucontrol");
    Stub("cwd", "xterm");
    Stub("cwd", "alsamixer");
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Folder("cwd"))));
    // A terminal without alsamixer, and alsamixer in a folder whose name a terminal could split.
    Stub("term", "x-terminal-emulator");
    Stub("odd;$(touch pwned) x", "alsamixer");
    // alsamixer alone, without a terminal to open it in.
    Stub("mixer", "alsamixer");
    struct Row {
        std::string path;
        const char* message = kNotFound;
    };
    const Row rows[] = {
        {".:rel::" + Folder("term")},
        {Folder("term")},
        {Folder("odd;$(touch pwned) x") + ":" + Folder("term")},
        {""},
        {Folder("mixer"), kNoTerminal},
    };
    for (const Row& row : rows) {
        SetPath(row.path);
        m_boxes.Clear();
        EXPECT_FALSE(m_obj.RunRecordLevelMixer()) << row.path;
        EXPECT_FALSE(m_obj.RunPlayLevelMixer()) << row.path;
        ASSERT_EQ(m_boxes.Log().size(), 2u) << row.path;
        for (const auto& box : m_boxes.Log()) {
            EXPECT_EQ(box.text, row.message);
            EXPECT_EQ(box.icon, MB_ICONEXCLAMATION);
            EXPECT_EQ(box.buttons, MB_OK);
        }
    }
    EXPECT_TRUE(m_launcher.programs.empty());
}

TEST_F(LevelMixerTest, AFailedStartShowsTheLaunchersReason)
{
    const std::string pavucontrol = Stub("bin", "pavucontrol");
    SetPath(Folder("bin"));
    m_launcher.SetResult(FALSE);
    EXPECT_FALSE(m_obj.RunRecordLevelMixer());
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    const auto& box = m_boxes.Log()[0];
    EXPECT_NE(box.text.find(pavucontrol), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("scripted failure"), std::string::npos) << box.text;
    EXPECT_EQ(box.icon, MB_ICONEXCLAMATION);
    ASSERT_EQ(m_launcher.programs.size(), 1u);  // it was tried once

    // The real launcher: a program that the system cannot run (its interpreter is missing).
    platform::ScopedSeam realLauncher(platform::SetLauncher, nullptr);
    m_boxes.Clear();
    std::ofstream(pavucontrol) << "#!/nonexistent/interpreter\n";
    EXPECT_FALSE(m_obj.RunRecordLevelMixer());
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    const std::string text = m_boxes.Log()[0].text;
    const std::string head = "録音・再生レベルを調節するプログラムを起動できませんでした。\n" + pavucontrol + "\n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    EXPECT_GT(text.size(), head.size()) << "no reason given";
}
