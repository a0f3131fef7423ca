// CRawFile goes through the file seam: its reads and writes meet the fault plan.
#include "audio/core/RawFile.h"
#include "platform/core/ScopedSeam.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(RawFile, ReadsAndWritesMeetTheFaultPlanOfTheFileSeam)
{
    testsupport::TempDir dir;
    platform::ScriptedFileIO io;
    platform::ScopedSeam seam(platform::SetFileIO, &io);
    const std::string path = dir.FilePath("rec.wav");
    std::vector<char> block(100, 'x');

    platform::FileFaultPlan plan;
    plan.writeLimit = 150;
    io.SetPlan(plan);
    CRawFile f;
    ASSERT_TRUE(f.Open(path, CRawFile::modeCreate));
    EXPECT_TRUE(f.WriteAt(0, block.data(), block.size()));
    EXPECT_FALSE(f.WriteAt(100, block.data(), block.size()));  // the disk is full after 150 bytes
    EXPECT_EQ(f.LastError(), ENOSPC);
    EXPECT_EQ(f.Length(), 150);

    plan = {};
    plan.readLimit = 120;
    plan.maxReadChunk = 7;
    io.SetPlan(plan);
    std::vector<char> got(150);
    EXPECT_EQ(f.ReadAt(0, got.data(), 100), 100u);  // short reads are joined
    EXPECT_EQ(f.ReadAt(100, got.data(), 50), 20u);  // then the read error
    f.Close();

    plan = {};
    plan.openErrno = EACCES;
    io.SetPlan(plan);
    EXPECT_FALSE(f.Open(path, CRawFile::modeRead));
    EXPECT_FALSE(f.IsOpen());
    io.SetPlan({});
    EXPECT_FALSE(f.Open(dir.Path(), CRawFile::modeRead));  // a folder is refused
    EXPECT_FALSE(f.IsOpen());
}

}  // namespace
