// The program's main window on the simulated sound card in real time, driven through its menus
// as a user drives it: the card records a known stereo tone and plays at its rate while the event
// loop runs, so the idle pump, the drawing thread and the device notices all take their own
// course. The verbs (MainFrameFixture.h's, and Record, PlayFor, RunFor, ...) wait on the wall clock
// with generous guards; nothing here asserts a duration.
#pragma once

#include "MainFrameFixture.h"

#include <QEventLoop>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace live_test {

using mainframe_test::MainFrameTest;
using platform::AudioSim;

class LiveProgramTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        AudioSim::SetSource(0, AudioSim::ProgramDefault());
        ShowWindow();
        Settle();
        AudioSim::SetRealTime(true);
    }
    void TearDown() override
    {
        if (m_frame && (Wave().m_bMonitoring || Wave().m_bRecording || Wave().m_bPlaying || Wave().m_bRepeatPlay)) {
            m_boxes.Answer(IDNO);  // a recording is not kept
            Obj().m_frames.WaitDrawThread();
            Obj().Stop();
        }
        if (m_frame)
            Obj().m_frames.WaitDrawThread();
        AudioSim::SetRealTime(false);
        MainFrameTest::TearDown();
    }

    // Runs the event loop for about this many seconds of wall time.
    void RunFor(double seconds)
    {
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000.0), &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Runs the event loop until done() holds (checked every 10 ms) or the guard runs out;
    // returns done().
    bool RunUntil(const std::function<bool()>& done, double guardSeconds = 30.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(guardSeconds * 1000));
        while (!done() && std::chrono::steady_clock::now() < end)
            RunFor(0.01);
        return done();
    }
    // --- the user's commands ----------------------------------------------------------------------
    // A menu command while a device may run. The drawing pass the pump started last is let end
    // first: the stop and pause commands still change what a running pass reads.
    void Command(const char* popup, const char* caption)
    {
        Obj().m_frames.WaitDrawThread();
        Choose(popup, caption);
    }
    // 停止 of the 測定 menu; a recording's question is answered with answer.
    void StopDevice(int answer = IDCANCEL)
    {
        m_boxes.Answer(answer);
        Command("測定(&M)", "停止(&S)");
        Settle();
    }
    // 録音, about seconds of wall time, 停止 (the question whether to save answered Cancel: the
    // recording stays the current, unsaved file).
    void Record(double seconds)
    {
        Command("測定(&M)", "録音(&R)");
        ASSERT_EQ(Wave().m_bRecording, 1);
        RunFor(seconds);
        StopDevice(IDCANCEL);
        ASSERT_EQ(Wave().m_bRecording, 0);
    }
    // 名前をつけて保存 of the current file to path.
    void SaveAs(const std::string& path)
    {
        m_dialogs.AnswerFile(path);
        Choose("ﾌｧｲﾙ(&F)", "名前をつけて保存(&A)...");
        Settle();
    }
    // 開く of a file through the file chooser.
    void Open(const std::string& path)
    {
        OpenFile(path);
        Settle();
    }
    // 再生 of the current file from its position; the play runs on when this returns.
    void StartPlay()
    {
        Command("再生(&P)", "再生(&P)");
        ASSERT_EQ(Wave().m_bPlaying, 1);
    }
    // 再生, about seconds of wall time; the play runs on when this returns.
    void PlayFor(double seconds)
    {
        StartPlay();
        RunFor(seconds);
    }

    // --- what the user sees ---------------------------------------------------------------------
    QString StatusLine() { return Frame().statusBar()->currentMessage(); }
    // The number after the last label in the status line, as the C locale reads it; -1 when
    // missing.
    double StatusNumber(const char* label)
    {
        const std::string text = StatusLine().toStdString();
        const std::size_t at = text.rfind(label);
        double v = -1.0;
        if (at == std::string::npos || std::sscanf(text.c_str() + at + std::strlen(label), " %lf", &v) != 1)
            return -1.0;
        return v;
    }
    // The position where the sound now heard was read from the file, in bytes after the data
    // start: what the pump analyses during a play.
    int64 HeardBytes() const { return m_frame->GetActiveView()->m_obj.m_frames.m_llAnalysisPos; }
};

// The worst 10 ms window of x after the least-squares fit of a sine of freq Hz (and a constant),
// in dB against full scale (1.0).
inline double WorstResidualDb(const std::vector<double>& x, double rate, double freq)
{
    // Normal equations of a sin + b cos + c.
    double m[3][3] = {}, r[3] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = 2.0 * 3.14159265358979323846 * freq * double(i) / rate;
        const double b[3] = {std::sin(w), std::cos(w), 1.0};
        for (int p = 0; p < 3; ++p) {
            r[p] += b[p] * x[i];
            for (int q = 0; q < 3; ++q)
                m[p][q] += b[p] * b[q];
        }
    }
    // Gauss-Jordan on the 3 x 3 system.
    for (int p = 0; p < 3; ++p) {
        const double d = m[p][p];
        for (int q = 0; q < 3; ++q)
            m[p][q] /= d;
        r[p] /= d;
        for (int o = 0; o < 3; ++o) {
            if (o == p)
                continue;
            const double f = m[o][p];
            for (int q = 0; q < 3; ++q)
                m[o][q] -= f * m[p][q];
            r[o] -= f * r[p];
        }
    }
    const std::size_t window = std::size_t(rate / 100.0);
    double worst = 0.0;
    for (std::size_t at = 0; at + window <= x.size(); at += window) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + window; ++i) {
            const double w = 2.0 * 3.14159265358979323846 * freq * double(i) / rate;
            const double e = x[i] - (r[0] * std::sin(w) + r[1] * std::cos(w) + r[2]);
            sum += e * e;
        }
        worst = std::max(worst, std::sqrt(sum / double(window)));
    }
    return 20.0 * std::log10(std::max(worst, 1e-12));
}

}  // namespace live_test
