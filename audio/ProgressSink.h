// What a long file job (saving a range, a filtered copy, copying or moving a file) sees of the
// progress dialog it runs under, and how it is started. The job works in chunks; after each one it
// calls ProgressAfterChunk, which lets the rest of the program run (paints, the close button,
// device notices), stops the job when the user has closed the dialog and otherwise shows the
// progress. The controller installs a runner that shows the dialog; without one a job runs
// straight through, unseen and never cancelled. Tests install a ScriptedProgressRunner.
#pragma once

#include "common/WinTypes.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class IProgressSink {
public:
    // Handles the events that are waiting, then returns (never blocks).
    virtual void KeepAlive() = 0;
    // The cancel flag: TRUE once the user has closed the dialog.
    virtual BOOL IsCancelled() const = 0;
    // Shows done out of total as a percent (50 % when total is 0).
    virtual void SetProgress(int nDone, int nTotal) = 0;
    // Replaces the dialog's title while the job runs.
    virtual void SetTitle(const std::string& title) = 0;

protected:
    ~IProgressSink() = default;
};

// The job's step after a chunk: keeps the program alive, then FALSE when cancelled (the job then
// cleans up and returns FALSE), else shows nDone of nTotal and returns TRUE.
BOOL ProgressAfterChunk(IProgressSink& sink, int nDone, int nTotal);

// The percent SetProgress shows: nDone * 100 / nTotal truncated, 50 when nTotal is 0.
int ProgressPercent(int nDone, int nTotal);

// A job returns TRUE when it completed.
using ProgressJob = std::function<BOOL(IProgressSink& sink)>;

class IProgressRunner {
public:
    // Runs the job under a progress display; returns the job's result.
    virtual BOOL Run(const ProgressJob& job) = 0;

protected:
    ~IProgressRunner() = default;
};

// Installs the runner that RunWithProgress uses and returns the previous one; nullptr goes back
// to running jobs straight through. The caller keeps ownership.
IProgressRunner* SetProgressRunner(IProgressRunner* runner);
// Runs the job under the installed runner.
BOOL RunWithProgress(const ProgressJob& job);

// For tests: runs each job at once with a sink that records what the job shows and plays the
// user, who closes the dialog during chunk K (the K-th KeepAlive sets the cancel flag).
class ScriptedProgressRunner : public IProgressRunner, public IProgressSink {
public:
    // 0: never cancels. Counted from the start of each job.
    void CancelAtChunk(int nChunk) { m_nCancelAt = nChunk; }
    // Called at every KeepAlive with the chunk count so far (after the cancel flag is updated).
    void OnChunk(std::function<void(int nChunk)> fn) { m_onChunk = std::move(fn); }

    BOOL Run(const ProgressJob& job) override;
    void KeepAlive() override;
    BOOL IsCancelled() const override { return m_bCancel; }
    void SetProgress(int nDone, int nTotal) override;
    void SetTitle(const std::string& title) override { m_titles.push_back(title); }

    int Chunks() const { return m_nChunks; }
    int Jobs() const { return m_nJobs; }
    // The percents shown by the last job, in order, and every title set.
    const std::vector<int>& Percents() const { return m_percents; }
    const std::vector<std::string>& Titles() const { return m_titles; }

private:
    int m_nCancelAt = 0;
    int m_nChunks = 0;
    int m_nJobs = 0;
    BOOL m_bCancel = FALSE;
    std::function<void(int)> m_onChunk;
    std::vector<int> m_percents;
    std::vector<std::string> m_titles;
};
