/*
 * Tests platform::File, CommitFile and the FileIO free-space query against a ScriptedFileIO that
 * the fixture installs through a ScopedSeam. Each test fills a FileFaultPlan (limits, chunk sizes,
 * errnos, path filters), hands it to io with SetPlan, then drives the real classes. It checks
 * return values, LastWritten and LastError, and what is left on disk in the temporary folder. A
 * plan stays in force until the next SetPlan, so tests reset it before reading back results they
 * want unfaulted.
 */
#include "platform/core/FileIO.h"
#include "platform/core/FilePaths.h"
#include "platform/core/ScopedSeam.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Members are built in declaration order and destroyed in reverse, so the seam that points at io
// is removed before io itself goes away.
class FileIOTest : public ::testing::Test {
protected:
    // Every test file lives inside the per-test temporary folder.
    std::string Path(const char* name) const { return dir.FilePath(name); }
    testsupport::TempDir dir;
    platform::ScriptedFileIO io;
    platform::ScopedSeam fileIO{platform::SetFileIO, &io};
};

TEST_F(FileIOTest, DiskFillsAfterNBytesWithAPartialWrite)
{
    // Each errno runs the same scenario; modeCreate starts the file over, so the size check of 150
    // holds on every pass.
    for (int err : {ENOSPC, EDQUOT, EFBIG, EIO}) {
        platform::FileFaultPlan plan;
        // Trace: the first write of 100 fits below 150 even when taken 7 bytes at a time, the
        // second gets 50 in before the limit, and the third gets none.
        plan.writeLimit = 150;
        plan.maxWriteChunk = 7;  // the system takes each write in small parts
        plan.writeErrno = err;
        io.SetPlan(plan);
        platform::File f;
        ASSERT_TRUE(f.Open(Path("rec.wav"), platform::File::modeCreate | platform::File::modeWrite));
        std::vector<char> block(100, 'x');
        EXPECT_TRUE(f.Write(block.data(), block.size()));
        EXPECT_EQ(f.LastWritten(), 100u);
        EXPECT_FALSE(f.Write(block.data(), block.size()));
        EXPECT_EQ(f.LastWritten(), 50u);  // the part that still fitted
        EXPECT_EQ(f.LastError(), err);
        EXPECT_FALSE(f.Write(block.data(), 1));
        EXPECT_EQ(f.LastWritten(), 0u);
        EXPECT_TRUE(f.Close());
        EXPECT_EQ(std::filesystem::file_size(Path("rec.wav")), 150u);
    }
}

// The writing File lives in its own block, so its handle is gone before the file is reopened for
// reading.
TEST_F(FileIOTest, ShortReadsAreJoinedAndReadErrorsReported)
{
    {
        platform::File f;
        ASSERT_TRUE(f.Open(Path("d.bin"), platform::File::modeCreate | platform::File::modeWrite));
        std::vector<unsigned char> data(1000);
        // Values wrap in unsigned char, so byte 599 is (599*7) mod 256, which the later check
        // compares the same way.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (unsigned char)(i * 7);
        ASSERT_TRUE(f.Write(data.data(), data.size()));
    }
    platform::FileFaultPlan plan;
    plan.maxReadChunk = 3;
    // With reads of at most 3 bytes, 600 bytes need 200 underlying reads that Read joins, while
    // the 700-byte limit cuts the second request of 600 to 100 and then reports EIO.
    plan.readLimit = 700;
    io.SetPlan(plan);
    platform::File f;
    ASSERT_TRUE(f.Open(Path("d.bin"), platform::File::modeRead));
    // GetLength reports the real 1000 bytes; the read limit does not change the length.
    EXPECT_EQ(f.GetLength(), 1000);
    std::vector<unsigned char> got(600);
    EXPECT_EQ(f.Read(got.data(), got.size()), 600u);
    EXPECT_EQ(f.LastError(), 0);
    EXPECT_EQ(got[599], (unsigned char)(599 * 7));
    EXPECT_EQ(f.Read(got.data(), got.size()), 100u);
    EXPECT_EQ(f.LastError(), EIO);
}

TEST_F(FileIOTest, OpensFailAsPlannedAndForMissingFiles)
{
    platform::FileFaultPlan plan;
    plan.openErrno = EACCES;
    // Only paths containing this text fail, so free.wav opens normally.
    plan.openPathContains = "locked";
    io.SetPlan(plan);
    platform::File f;
    EXPECT_FALSE(f.Open(Path("locked.wav"), platform::File::modeCreate | platform::File::modeWrite));
    EXPECT_EQ(f.LastError(), EACCES);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.Open(Path("free.wav"), platform::File::modeCreate | platform::File::modeWrite));
    EXPECT_FALSE(f.Open(Path("missing.wav"), platform::File::modeRead));
    EXPECT_EQ(f.LastError(), ENOENT);
    // The count covers all three opens, the refused, the successful and the one that fails for
    // real with ENOENT.
    EXPECT_EQ(io.OpenCalls(), 3);
}

TEST_F(FileIOTest, FreeSpaceOfTheNearestExistingFolderAndInjectedFailures)
{
    int64 real = 0, deep = 0;
    ASSERT_TRUE(io.FreeBytes(dir.Path(), real));
    // A path under folders that do not exist is measured at its nearest existing folder, so it
    // should match the folder itself.
    ASSERT_TRUE(io.FreeBytes(Path("no/such/folder/rec.wav"), deep));
    EXPECT_GT(real, 0);
    // The two readings are taken at different moments, so they need only agree within 64 MiB.
    EXPECT_NEAR(double(deep), double(real), 64.0 * 1024 * 1024);  // same file system
    EXPECT_EQ(platform::NearestExistingFolder(Path("no/such/folder/rec.wav")), dir.Path());

    platform::FileFaultPlan plan;
    plan.freeSpaceErrno = EIO;
    io.SetPlan(plan);
    int64 bytes = 12345;
    EXPECT_FALSE(platform::FileIO().FreeBytes(dir.Path(), bytes));
    // A failed query leaves the caller's value untouched.
    EXPECT_EQ(bytes, 12345);
    plan = {};
    plan.freeBytes = 4096;
    io.SetPlan(plan);
    // A scripted freeBytes answer is returned for any path, even the root.
    EXPECT_TRUE(platform::FileIO().FreeBytes("/", bytes));
    EXPECT_EQ(bytes, 4096);
}

}  // namespace

namespace {

// Returns the marker "<missing>" when the file cannot be opened; otherwise reads Size() bytes
// without checking how many arrived.
std::string Contents(const std::string& path)
{
    platform::File f;
    if (!f.Open(path, platform::File::modeRead))
        return "<missing>";
    std::string s(std::size_t(f.Size()), '\0');
    f.Read(s.data(), s.size());
    return s;
}

// A failed ASSERT here only leaves this helper; the calling test goes on.
void Put(const std::string& path, const std::string& text)
{
    platform::File f;
    ASSERT_TRUE(f.Open(path, platform::File::modeCreate | platform::File::modeWrite));
    ASSERT_TRUE(f.Write(text.data(), text.size()));
}

}  // namespace

TEST_F(FileIOTest, ACommitFileReplacesItsTargetOnlyWhenCommittedAndFollowsALink)
{
    Put(Path("target.wav"), "old");
    std::filesystem::create_symlink(Path("target.wav"), Path("link.wav"));
    auto folder = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.FilePath("")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Taken once so every case can prove that no temporary file is left behind.
    const std::vector<std::string> before = folder();
    // Cases run in order on one target: only the last one commits, so the first two must still
    // find "old".
    struct Case {
        const char* name;
        int renameErrno;
        bool discard;
        bool replaced;
    } cases[] = {
        {"discarded", 0, true, false},
        {"rename fails", EXDEV, false, false},
        {"committed through the link", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FileFaultPlan plan;
        plan.renameErrno = c.renameErrno;
        io.SetPlan(plan);
        {
            platform::CommitFile out;
            ASSERT_TRUE(out.Create(Path("link.wav")));
            // The target is the link's resolved file, not the link, so committing replaces
            // target.wav and keeps link.wav a link.
            EXPECT_EQ(out.Target(), std::filesystem::canonical(Path("target.wav")).string());
            // The temporary file is new: an existing name is never taken over.
            platform::File again;
            EXPECT_FALSE(again.Open(out.TempPath(), platform::File::modeCreateNew | platform::File::modeWrite));
            EXPECT_EQ(again.LastError(), EEXIST);
            ASSERT_TRUE(out.Out().Write("new", 3));
            // Until Commit the new bytes live only in the temporary file.
            EXPECT_EQ(Contents(Path("target.wav")), "old");
            if (c.discard)
                out.Discard();
            else
                EXPECT_EQ(out.Commit(), c.replaced ? TRUE : FALSE);
            if (c.renameErrno) {
                EXPECT_EQ(out.LastError(), c.renameErrno);
            }
        }
        // The plan is cleared before reading back so the checks below do not run under the case's
        // rename fault.
        io.SetPlan(platform::FileFaultPlan{});
        EXPECT_EQ(Contents(Path("target.wav")), c.replaced ? "new" : "old");
        EXPECT_TRUE(std::filesystem::is_symlink(Path("link.wav")));
        EXPECT_EQ(folder(), before);
    }
}

// Only a taken name is worth another: a temporary file that the folder refuses for any other
// reason is tried once, and the reason is kept.
TEST_F(FileIOTest, ACommitFileTriesARefusedTemporaryFileOnce)
{
    Put(Path("target.wav"), "old");
    for (int err : {EACCES, EROFS, ENOSPC}) {
        SCOPED_TRACE(err);
        platform::FileFaultPlan plan;
        plan.openErrno = err;
        // The filter hits the temporary file's name, so the test expects CommitFile to build it
        // with this text.
        plan.openPathContains = ".part";
        io.SetPlan(plan);
        platform::CommitFile out;
        EXPECT_FALSE(out.Create(Path("target.wav")));
        EXPECT_EQ(out.LastError(), err);
        // The count starts over with each SetPlan, so 1 means the refused name was not retried.
        EXPECT_EQ(io.OpenCalls(), 1);
    }
    io.SetPlan(platform::FileFaultPlan{});
    EXPECT_EQ(Contents(Path("target.wav")), "old");
}

namespace {

// Runs job on a thread of its own and waits for it; when it has not ended after a generous
// time, a writer comes and goes on the FIFO so that a blocked open or read returns, and the
// job counts as blocked.
template <class Job>
bool EndsWithoutAWriter(const std::string& fifo, Job job)
{
    // Atomic because the waiting thread reads it while the worker sets it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        job();
        done = true;
    });
    // Waits up to 3000 × 10 ms, about 30 s.
    for (int i = 0; i < 3000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Captured before any unblocking, so a job freed by the loop below still counts as blocked.
    const bool ended = done;
    // Repeats until the job ends, so join never waits forever.
    while (!done) {
        // A reader lets a blocked writer go on, a writer that closes ends a blocked reader.
        for (int mode : {O_RDONLY, O_WRONLY}) {
            const int fd = ::open(fifo.c_str(), mode | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    return ended;
}

}  // namespace

TEST_F(FileIOTest, OnlyRegularFilesOpenAndNeitherAFifoNorADeviceCanBlock)
{
    const std::string fifo = Path("x.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    std::filesystem::create_directory(Path("folder.wav"));
    // Each case is tried with three open modes, including a write mode that would create or
    // truncate.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {fifo, platform::kErrorNotRegularFile},
        {Path("folder.wav"), EISDIR},
        {"/dev/zero", platform::kErrorNotRegularFile},
    };
    for (const auto& c : cases) {
        for (UINT flags : {UINT(platform::File::modeRead),
                           UINT(platform::File::modeReadWrite | platform::File::modeNoTruncate),
                           UINT(platform::File::modeCreate | platform::File::modeWrite)}) {
            SCOPED_TRACE(c.path + " flags " + std::to_string(flags));
            platform::File f;
            // Starts TRUE so the check below fails unless Open actually ran and returned FALSE.
            BOOL opened = TRUE;
            EXPECT_TRUE(EndsWithoutAWriter(fifo, [&] { opened = f.Open(c.path, flags); }));
            EXPECT_FALSE(opened);
            EXPECT_FALSE(f.IsOpen());
            EXPECT_EQ(f.LastError(), c.error);
        }
    }
    // The new error code has its own fixed message text.
    EXPECT_EQ(platform::ErrorText(platform::kErrorNotRegularFile), "通常のファイルではありません (FIFO やデバイスなど)。");
    // The refused paths are left as they were.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder.wav")));
}

TEST_F(FileIOTest, ASmallDiskGivesBackTheRoomOfAFileThatIsCutOrReplaced)
{
    platform::FileFaultPlan plan;
    // 40 << 20 is 41,943,040 bytes of simulated disk.
    plan.diskBytes = 40 << 20;
    io.SetPlan(plan);
    int64 free = 0;
    ASSERT_TRUE(platform::FileIO().FreeBytes(Path("rec.wav"), free));
    EXPECT_EQ(free, 40 << 20);
    {
        platform::File f;
        ASSERT_TRUE(f.Open(Path("rec.wav"), platform::File::modeCreate | platform::File::modeWrite));
        ASSERT_TRUE(f.SetLength(30000000));
        ASSERT_TRUE(platform::FileIO().FreeBytes(Path("rec.wav"), free));
        // The file's length is charged to the disk: 41,943,040 − 30,000,000 leaves 11,943,040.
        EXPECT_EQ(free, (40 << 20) - 30000000);
        ASSERT_TRUE(f.SetLength(98));
    }
    ASSERT_TRUE(platform::FileIO().FreeBytes(Path("no/such/rec.wav"), free));
    // After the cut to 98 bytes only 98 stay charged, 41,942,942 free, read through a missing
    // folder that resolves to the same disk.
    EXPECT_EQ(free, (40 << 20) - 98);
}
