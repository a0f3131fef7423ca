/*
 * Checks the profile store against a temporary file. ScopedSeam points the store at that file
 * through SetProfileFile, FlushProfile puts pending writes on disk, and calling SetProfileFile
 * again reads the file anew, so each check sees what was stored. The cases cover defaults for
 * missing keys, section and key names and values kept exactly as given, text edited by hand, and
 * whether a write touches the file at all.
 */
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <gtest/gtest.h>

TEST(Profile, IntegersAndStringsRoundTripAndMissingKeysGiveDefaults)
{
    QTemporaryDir dir;
    std::string file = dir.filePath("p.ini").toStdString();
    platform::ScopedSeam profile(platform::SetProfileFile, file);
    // Nothing has been written yet, so each read returns the default passed in.
    EXPECT_EQ(GetProfileInt("Wave", "Rate", 44100), 44100);
    EXPECT_EQ(GetProfileString("File", "Name", "x"), "x");
    WriteProfileInt("Wave", "Rate", 96000);
    WriteProfileString("File", "Name", "録音 ﾌｧｲﾙ");
    // The flush comes before the reopen so the values checked next are the ones read back from the
    // file.
    platform::FlushProfile();
    platform::SetProfileFile(file);  // reopen from disk
    EXPECT_EQ(GetProfileInt("Wave", "Rate", 0), 96000);
    EXPECT_EQ(GetProfileString("File", "Name", ""), "録音 ﾌｧｲﾙ");
}

TEST(Profile, SectionsAndKeysAreKeptVerbatimAndListLikeTextIsOneString)
{
    QTemporaryDir dir;
    std::string file = dir.filePath("p.ini").toStdString();
    platform::ScopedSeam profile(platform::SetProfileFile, file);
    WriteProfileInt("FileInit", "InitalDir Flag", 3);        // odd spelling and a blank
    WriteProfileInt("General", "Rate", 5);                   // the name QSettings uses itself
    WriteProfileString("Param", "SaveFileName", "/home/u/a,b/test.wav");
    platform::FlushProfile();
    {
        // Appending after the flush adds a section the store did not write itself; the reopen must
        // still read it.
        std::ofstream out(file, std::ios::app);
        out << "\n[Hand]\nRef=0,262\n";  // hand-edited, unquoted comma
    }
    platform::SetProfileFile(file);
    EXPECT_EQ(GetProfileInt("FileInit", "InitalDir Flag", 0), 3);
    EXPECT_EQ(GetProfileInt("FileInit", "InitalDir flag", -1), -1);  // keys are case-sensitive
    EXPECT_EQ(GetProfileInt("General", "Rate", 0), 5);
    EXPECT_EQ(GetProfileString("Param", "SaveFileName", ""), "/home/u/a,b/test.wav");
    // The unquoted comma comes back as the one string 0,262 and is not split into a list.
    EXPECT_EQ(GetProfileString("Hand", "Ref", ""), "0,262");
}

// A value written again as it stands leaves the file alone (QSettings would write it anew,
// through a new file renamed over the old); a changed or new value is written.
TEST(Profile, OnlyAChangedValueRewritesTheFile)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("p.ini").toStdString();
    platform::ScopedSeam profile(platform::SetProfileFile, file);
    WriteProfileInt("Wave", "Rate", 44100);
    WriteProfileString("File", "Name", "a,b/録音.wav");
    platform::FlushProfile();
    platform::SetProfileFile(file);  // what is on disk
    // A rewrite through a new file renamed over the old gives the path a new inode, so comparing
    // inodes before and after a flush tells whether the file was written again.
    const auto identity = [&file] {
        struct stat st{};
        EXPECT_EQ(stat(file.c_str(), &st), 0);
        return st.st_ino;
    };
    struct Case {
        const char* name;
        std::function<void()> write;
        bool rewrites;
    };
    // The cases run in order on one store, each from the values the earlier ones left, and the
    // final values are checked after the loop. Writing 44100 as text matches the stored number, so
    // it is no change.
    const Case cases[] = {
        {"the same number", [] { WriteProfileInt("Wave", "Rate", 44100); }, false},
        {"the same text", [] { WriteProfileString("File", "Name", "a,b/録音.wav"); }, false},
        {"the number as text", [] { WriteProfileString("Wave", "Rate", "44100"); }, false},
        {"another number", [] { WriteProfileInt("Wave", "Rate", 48000); }, true},
        {"another text", [] { WriteProfileString("File", "Name", "a,b/c.wav"); }, true},
        {"an empty text where there was none", [] { WriteProfileString("File", "Other", ""); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = identity();
        c.write();
        platform::FlushProfile();
        EXPECT_EQ(identity() != before, c.rewrites);
    }
    platform::SetProfileFile(file);
    EXPECT_EQ(GetProfileInt("Wave", "Rate", 0), 48000);
    EXPECT_EQ(GetProfileString("File", "Name", ""), "a,b/c.wav");
    // The empty value was stored as a key of its own, so the read gives the empty text and not the
    // default x.
    EXPECT_EQ(GetProfileString("File", "Other", "x"), "");
}
