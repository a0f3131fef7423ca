#include "platform/Profile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Profile, IntegersAndStringsRoundTripAndMissingKeysGiveDefaults)
{
    QTemporaryDir dir;
    std::string file = dir.filePath("p.ini").toStdString();
    platform::SetProfileFile(file);
    EXPECT_EQ(GetProfileInt("Wave", "Rate", 44100), 44100);
    EXPECT_EQ(GetProfileString("File", "Name", "x"), "x");
    WriteProfileInt("Wave", "Rate", 96000);
    WriteProfileString("File", "Name", "録音 ﾌｧｲﾙ");
    platform::FlushProfile();
    platform::SetProfileFile(file);  // reopen from disk
    EXPECT_EQ(GetProfileInt("Wave", "Rate", 0), 96000);
    EXPECT_EQ(GetProfileString("File", "Name", ""), "録音 ﾌｧｲﾙ");
    platform::SetProfileFile("");
}
