// The jobs' side of the progress display: the step after a chunk, the runner without a display
// and the scripted runner that cancels at a given chunk.
#include "audio/ProgressSink.h"
#include "platform/core/ScopedSeam.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A job of nChunks chunks that records the chunks it finished.
ProgressJob ChunkedJob(int nChunks, std::vector<int>& finished)
{
    return [nChunks, &finished](IProgressSink& sink) -> BOOL {
        sink.SetTitle("ファイルの保存中");
        for (int i = 1; i <= nChunks; ++i) {
            finished.push_back(i);
            if (!ProgressAfterChunk(sink, i, nChunks))
                return FALSE;
        }
        return TRUE;
    };
}

}  // namespace

TEST(ProgressSink, PercentTruncatesAndGivesHalfForNoTotal)
{
    struct Case {
        int done, total, percent;
    } cases[] = {{0, 0, 50}, {7, 9, 77}, {1, 3, 33}, {9, 9, 100}, {0, 5, 0},
                 {2000000000, 2000000000, 100}};  // no overflow in done * 100
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(ProgressSink, WithoutARunnerAJobRunsStraightThrough)
{
    ScriptedProgressRunner scripted;
    IProgressRunner* previous = SetProgressRunner(&scripted);
    EXPECT_EQ(SetProgressRunner(previous), &scripted);  // the installer hands back the previous one
    platform::ScopedSeam noRunner(SetProgressRunner, nullptr);
    std::vector<int> finished;
    EXPECT_TRUE(RunWithProgress(ChunkedJob(4, finished)));
    EXPECT_EQ(finished, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(scripted.Jobs(), 0);
    EXPECT_FALSE(RunWithProgress(ProgressJob()));  // no job: nothing completed
}

// The user closes the dialog during chunk K: the job stops at the check after chunk K, having
// shown the progress of the chunks before it.
TEST(ProgressSink, ScriptedRunnerCancelsAtTheGivenChunk)
{
    struct Case {
        int cancelAt;
        BOOL result;
        std::vector<int> finished;
        std::vector<int> percents;
    } cases[] = {
        {0, TRUE, {1, 2, 3, 4}, {25, 50, 75, 100}},
        {1, FALSE, {1}, {}},
        {3, FALSE, {1, 2, 3}, {25, 50}},
        {4, FALSE, {1, 2, 3, 4}, {25, 50, 75}},  // a close in the last chunk still cancels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        ScriptedProgressRunner runner;
        runner.CancelAtChunk(c.cancelAt);
        int seen = 0;
        runner.OnChunk([&seen](int chunk) { seen = chunk; });
        std::vector<int> finished;
        {
            platform::ScopedSeam installed(SetProgressRunner, &runner);
            EXPECT_EQ(RunWithProgress(ChunkedJob(4, finished)), c.result);
        }
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(runner.Percents(), c.percents);
        EXPECT_EQ(seen, int(c.finished.size()));
        EXPECT_EQ(runner.Titles(), std::vector<std::string>{"ファイルの保存中"});
        EXPECT_EQ(runner.Jobs(), 1);
    }
}
