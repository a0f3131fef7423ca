// The seam guard puts back what was installed before it, however its scope ends.
#include "platform/core/FileIO.h"
#include "platform/core/ScopedSeam.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

enum class Exit { Normal, EarlyReturn, Exception };

// Installs io for the scope and leaves it the way asked; seen is the seam in use inside.
void UseSeam(Exit how, platform::IFileIO* io, platform::IFileIO*& seen)
{
    platform::ScopedSeam guard(platform::SetFileIO, io);
    seen = &platform::FileIO();
    if (how == Exit::EarlyReturn)
        return;
    if (how == Exit::Exception)
        throw std::runtime_error("test failed inside the scope");
    seen = &platform::FileIO();
}

TEST(ScopedSeam, RestoresThePreviousSeamWhenItsScopeEndsByReturnOrException)
{
    platform::ScriptedFileIO outer, inner;
    platform::ScopedSeam outerGuard(platform::SetFileIO, &outer);
    for (Exit how : {Exit::Normal, Exit::EarlyReturn, Exit::Exception}) {
        SCOPED_TRACE(int(how));
        platform::IFileIO* seen = nullptr;
        bool thrown = false;
        try {
            UseSeam(how, &inner, seen);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, how == Exit::Exception);
        EXPECT_EQ(seen, &inner);
        EXPECT_EQ(&platform::FileIO(), &outer);  // the one before, not the production one
    }
}

TEST(ScopedSeam, InstallersReturnThePreviousValueAndNullStillResets)
{
    platform::IFileIO* production = &platform::FileIO();
    platform::ScriptedFileIO io;
    {
        platform::ScopedSeam guard(platform::SetFileIO, &io);
        EXPECT_EQ(&platform::FileIO(), &io);
    }
    EXPECT_EQ(&platform::FileIO(), production);
    EXPECT_EQ(platform::SetFileIO(&io), production);
    EXPECT_EQ(platform::SetFileIO(nullptr), &io);
    EXPECT_EQ(&platform::FileIO(), production);
}

}  // namespace
