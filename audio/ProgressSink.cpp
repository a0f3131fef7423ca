/*
 * Implements the progress runner: the runner installed by SetProgressRunner, or else a built-in
 * one that runs jobs directly. It also holds the per-chunk step and the percent rule. The test
 * runner records each job's percents and sets the cancel flag at a chosen chunk.
 */
#include "audio/ProgressSink.h"

namespace {

// No display: the job runs straight through and is never cancelled.
class DirectRunner final : public IProgressRunner, public IProgressSink {
public:
    // An empty job function is not run and counts as not completed.
    BOOL Run(const ProgressJob& job) override { return job ? job(*this) : FALSE; }
    void KeepAlive() override {}
    BOOL IsCancelled() const override { return FALSE; }
    void SetProgress(int, int) override {}
    void SetTitle(const std::string&) override {}
};

DirectRunner g_direct;
// While this is null, RunWithProgress uses g_direct.
IProgressRunner* g_runner = nullptr;

}  // namespace

BOOL ProgressAfterChunk(IProgressSink& sink, int nDone, int nTotal)
{
    sink.KeepAlive();
    if (sink.IsCancelled())
        return FALSE;
    sink.SetProgress(nDone, nTotal);
    return TRUE;
}

int ProgressPercent(int nDone, int nTotal)
{
    // Example: 3 of 4 gives 75. A total of 0 gives 50.
    if (nTotal == 0)
        return 50;
    // In 64 bits: done * 100 must not overflow for large counts.
    return int(int64(nDone) * 100 / nTotal);
}

IProgressRunner* SetProgressRunner(IProgressRunner* runner)
{
    IProgressRunner* previous = g_runner;
    g_runner = runner;
    return previous;
}

BOOL RunWithProgress(const ProgressJob& job)
{
    return (g_runner ? g_runner : &g_direct)->Run(job);
}

BOOL ScriptedProgressRunner::Run(const ProgressJob& job)
{
    // The chunk count, the cancel flag and the percents restart with each job; the job count and
    // the titles accumulate.
    ++m_nJobs;
    m_nChunks = 0;
    m_bCancel = FALSE;
    m_percents.clear();
    return job ? job(*this) : FALSE;
}

void ScriptedProgressRunner::KeepAlive()
{
    ++m_nChunks;
    // Example: with CancelAt 3, the third KeepAlive sets the flag, so ProgressAfterChunk returns
    // FALSE for that chunk.
    if (m_nCancelAt > 0 && m_nChunks >= m_nCancelAt)
        m_bCancel = TRUE;
    if (m_onChunk)
        m_onChunk(m_nChunks);
}

void ScriptedProgressRunner::SetProgress(int nDone, int nTotal)
{
    m_percents.push_back(ProgressPercent(nDone, nTotal));
}
