/*
 * Tests the profile's reading and writing of real numbers, the number formatting and parsing
 * shared by the program, the message-handling wait and the disk-space checks. The profile tests
 * point the profile seam at a file in a temporary folder and reread it from disk between writing
 * and reading. The number tests run under a comma-decimal locale where one is installed. The wait
 * and disk tests swap in a manual clock and scripted file I/O through scoped seams.
 */
#include "common/CommonFunctions.h"
#include "ui/CommonUi.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/core/FileIO.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

class ProfileReals : public ::testing::Test {
protected:
    // The locale tests switch to a comma-decimal locale, so each test ends back in "C" for the
    // tests after it.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
    // Writes the pending entries to the file and selects the file again, so the readings after it
    // come from the file's text.
    void Reopen()
    {
        platform::FlushProfile();
        platform::SetProfileFile(file);
    }
    QTemporaryDir dir;
    std::string file = dir.filePath("p.ini").toStdString();
    platform::ScopedSeam profile{platform::SetProfileFile, file};
};

void CheckRoundTrips()
{
    // Tiny, negative and huge values. Each must come back exactly equal, so the text written must
    // keep every digit. The default 99.0 matches none of them, so a lost key fails.
    const double values[] = {1e-8, 1.234567e-5, -0.262, 1e300, 0.1, 4e-7};
    const int n = int(std::size(values));
    for (int i = 0; i < n; ++i)
        WriteProfileDouble("Reals", ("k" + std::to_string(i)).c_str(), values[i]);
    platform::FlushProfile();
    platform::SetProfileFile(platform::ProfileFile());
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(GetProfileDouble("Reals", ("k" + std::to_string(i)).c_str(), 99.0), values[i]);
}

TEST_F(ProfileReals, RoundTripAndLenientLegacyReading)
{
    CheckRoundTrips();
    WriteProfileString("Old", "a", "0.262000");
    // Leading blanks are skipped and trailing junk ignored, so this reads 12. Text with no number
    // ("abc") reads 0, not the default 1.
    WriteProfileString("Old", "b", "  12abc");
    WriteProfileString("Old", "c", "abc");
    WriteProfileString("Old", "d", "-1.5e-3x");
    Reopen();
    EXPECT_EQ(GetProfileDouble("Old", "a", 1), 0.262);
    EXPECT_EQ(GetProfileDouble("Old", "b", 1), 12.0);
    EXPECT_EQ(GetProfileDouble("Old", "c", 1), 0.0);
    EXPECT_EQ(GetProfileDouble("Old", "d", 1), -1.5e-3);
    // A missing key gives the default itself, small ones too.
    EXPECT_EQ(GetProfileDouble("Old", "missing", 0.262), 0.262);
    EXPECT_EQ(GetProfileDouble("Old", "missing", 2e-7), 2e-7);
}

TEST_F(ProfileReals, CommaDecimalLocaleChangesNothing)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed (scripts/setup.sh installs locales-all)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    // Proves the locale really writes a comma before the profile is checked under it.
    ASSERT_STREQ(probe, "0,5");
    CheckRoundTrips();
    WriteProfileString("Old", "a", "0.262000");
    Reopen();
    EXPECT_EQ(GetProfileDouble("Old", "a", 1), 0.262);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // k2 holds -0.262, and the file must store it with a point whatever the locale.
    EXPECT_NE(text.str().find("k2=-0.262"), std::string::npos) << text.str();
}

// The number text of the whole program: a point in every locale, texts of any length, and the
// count of characters a reading used.
TEST(NumberText, CLocaleInEveryLocaleAndAnyLength)
{
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (!std::setlocale(LC_ALL, locale))
            continue;
        // 2.25 to one place gives "2.2", padded left-aligned to four characters. -0.5 to two
        // places, six wide, gives " -0.50".
        const std::string formatted = FormatC("%-4.1lfK|%6.2f|%d", 2.25, -0.5, 7);
        const std::string fixed = FormatFixed(1234.5678, 2);
        size_t used = 99;
        // The count includes the leading blank: " 1.5e3" is six characters. The comma ends the
        // number even in comma-decimal locales.
        const double read = ParseReal(" 1.5e3,5", &used);
        size_t none = 99;
        const double nothing = ParseReal("x1", &none);
        const std::string longText = FormatC("%s%.1f", std::string(600, 'a').c_str(), 0.5);
        // Each text is made under the tested locale but compared after the return to "C". Locales
        // that are not installed are skipped.
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(formatted, "2.2 K| -0.50|7") << locale;
        EXPECT_EQ(fixed, "1234.57") << locale;
        EXPECT_EQ(read, 1500.0) << locale;
        EXPECT_EQ(used, 6u) << locale;
        EXPECT_EQ(nothing, 0.0) << locale;
        EXPECT_EQ(none, 0u) << locale;
        EXPECT_EQ(longText, std::string(600, 'a') + "0.5") << locale;
    }
}

TEST(WaitWithMessages, HandlesEventsAndEndsOnTimeAcrossTheTickClockWrap)
{
    // The wall clock stands 100 ms before the tick clock falls back to 0.
    const int64 wall = 1'700'000'000'000LL - (1'700'000'000'000LL % 10'000'000) + 10'000'000 - 100;
    platform::ManualClock clock(50'000, wall);
    platform::ScopedSeam clockSeam(platform::SetClock, &clock);
    ASSERT_EQ(GetTickMsAt(clock.WallMs()), 9'999'900);
    int handled = 0;
    platform::MessageReceiver receiver([&](UINT, std::uintptr_t, std::intptr_t) {
        ++handled;
        clock.Advance(300);  // the tick clock wraps here
    });
    platform::PostMessage(&receiver, 1);
    QTimer::singleShot(10, [&] { platform::PostMessage(&receiver, 2); });
    // The first message uses 300 of the 500 ms. The second, posted 10 real ms later, takes the
    // clock to 600, past the limit. So the wait ends with both handled, monotonic 50,000 + 600,
    // and ticks past the wrap at 500.
    WaitWithMessages(500);
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(clock.MonotonicMs(), 50'600);
    EXPECT_LT(GetTickMsAt(clock.WallMs()), 1000);
}

TEST(DiskSpace, NearestExistingFolderAndFailedQueries)
{
    QTemporaryDir dir;
    const std::string here = dir.path().toStdString();
    EXPECT_TRUE(CheckDiskSpace(here, 0));
    BOOL ok = FALSE;
    const int64 free = GetDiskFreeBytes(here + "/no/such/dir/x.csv", &ok);
    EXPECT_TRUE(ok);
    // The missing path is measured at its nearest existing folder. The margin allows for other
    // writers changing free space between the calls.
    EXPECT_NEAR(double(free), double(GetDiskFreeBytes(here)), 64.0 * 1024 * 1024);
    EXPECT_TRUE(CheckDiskSpace(here + "/no/such/dir/x.csv", 1));
    EXPECT_FALSE(CheckDiskSpace(here, free + (int64(1) << 50)));

    platform::ScriptedFileIO io;
    platform::ScopedSeam fileIO(platform::SetFileIO, &io);
    platform::FileFaultPlan plan;
    plan.freeBytes = 1000;
    io.SetPlan(plan);
    // With 1000 bytes free, exactly 1000 is enough and 1001 is not.
    EXPECT_TRUE(CheckDiskSpace(here, 1000));
    EXPECT_FALSE(CheckDiskSpace(here, 1001));
    plan.freeSpaceErrno = EIO;
    io.SetPlan(plan);
    // A failing query fails the check even for zero bytes and reports -1 with ok FALSE.
    EXPECT_FALSE(CheckDiskSpace(here, 0));
    EXPECT_EQ(GetDiskFreeBytes(here, &ok), -1);
    EXPECT_FALSE(ok);
}

}  // namespace
