#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

TEST(Profile, IntegersAndStringsRoundTripAndMissingKeysGiveDefaults)
{
    QTemporaryDir dir;
    std::string file = dir.filePath("p.ini").toStdString();
    platform::ScopedSeam profile(platform::SetProfileFile, file);
    EXPECT_EQ(GetProfileInt("Wave", "Rate", 44100), 44100);
    EXPECT_EQ(GetProfileString("File", "Name", "x"), "x");
    WriteProfileInt("Wave", "Rate", 96000);
    WriteProfileString("File", "Name", "録音 ﾌｧｲﾙ");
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
        std::ofstream out(file, std::ios::app);
        out << "\n[Hand]\nRef=0,262\n";  // hand-edited, unquoted comma
    }
    platform::SetProfileFile(file);
    EXPECT_EQ(GetProfileInt("FileInit", "InitalDir Flag", 0), 3);
    EXPECT_EQ(GetProfileInt("FileInit", "InitalDir flag", -1), -1);  // keys are case-sensitive
    EXPECT_EQ(GetProfileInt("General", "Rate", 0), 5);
    EXPECT_EQ(GetProfileString("Param", "SaveFileName", ""), "/home/u/a,b/test.wav");
    EXPECT_EQ(GetProfileString("Hand", "Ref", ""), "0,262");
}
