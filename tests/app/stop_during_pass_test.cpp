// Stopping whatever runs while the drawing thread is inside a pass: every running state (monitoring,
// recording, paused recording, play, repeat play, a play that reaches its end) against a pane of
// each kind. The frame set holds each pass until the user-interface thread waits for it, so a stop
// that changes what the pass reads without waiting meets a running pass every time: checked builds
// stop the program there, and ThreadSanitizer reports the race.
#include "WaveWndFixture.h"

#include <QApplication>

using namespace wavewnd_test;

namespace {

enum class Running { kMonitor, kRecord, kPausedRecord, kPlay, kRepeatPlay, kPlayToEnd };

const char* Name(Running r)
{
    switch (r) {
    case Running::kMonitor: return "monitoring";
    case Running::kRecord: return "recording";
    case Running::kPausedRecord: return "paused recording";
    case Running::kPlay: return "play";
    case Running::kRepeatPlay: return "repeat play";
    case Running::kPlayToEnd: return "play to its end";
    }
    return "?";
}

// The pane commands, one pane shown; the wavelet layout is the sixth kind of picture.
using PaneCommand = void (CQuorvelObj::*)();
struct Pane {
    const char* name;
    PaneCommand layout;
    PaneCommand kind;
};
const Pane kPanes[] = {
    {"waveform", &CQuorvelObj::SetSingleLayout, &CQuorvelObj::ShowWave},
    {"power spectrum", &CQuorvelObj::SetSingleLayout, &CQuorvelObj::ShowPowerSpectrum},
    {"transfer function", &CQuorvelObj::SetSingleLayout, &CQuorvelObj::ShowTransferFunction},
    {"3-D", &CQuorvelObj::SetSingleLayout, &CQuorvelObj::Show3D},
    {"time-frequency", &CQuorvelObj::SetSingleLayout, &CQuorvelObj::ShowTimeFreqChart},
    {"wavelet", &CQuorvelObj::SetWaveletLayout, nullptr},
};

class StopDuringPassTest : public HeldPassWaveTest {
protected:
    void Start(Running r)
    {
        switch (r) {
        case Running::kMonitor: Obj().ToggleMonitor(); break;
        case Running::kRecord: ASSERT_TRUE(Obj().StartRecord()); break;
        case Running::kPausedRecord:
            ASSERT_TRUE(Obj().StartRecord());
            Obj().TogglePause();
            break;
        case Running::kPlay:
        case Running::kPlayToEnd: Obj().Play(); break;
        case Running::kRepeatPlay: Obj().PlayRange(0, Wave().m_llDataLength); break;
        }
        ASSERT_TRUE(Obj().DeviceRunning()) << "nothing started";
    }
    // Pump turns until one finds new input: the pass it starts is held on the drawing thread.
    void StartHeldPass()
    {
        for (int i = 0; i < 200 && !Obj().m_frames.DrawThreadBusy(); ++i) {
            Buffers(1);
            Obj().OnIdle();
        }
        ASSERT_TRUE(Obj().m_frames.DrawThreadBusy()) << "no turn started a pass";
    }
    void StopWhileHeld(Running r)
    {
        if (r != Running::kPlayToEnd) {
            m_boxes.Answer(IDNO);  // a recording's save question
            Obj().Stop();
            return;
        }
        // The audio window ends the play from its notices: the last buffer, then silence.
        for (int i = 0; i < 2000 && Wave().m_bPlaying; ++i)
            Buffers(1);
        ASSERT_FALSE(Wave().m_bPlaying);
    }
};

}  // namespace

TEST_F(StopDuringPassTest, NoStopChangesWhatAHeldPassReads)
{
    const Running states[] = {Running::kMonitor, Running::kRecord,     Running::kPausedRecord,
                              Running::kPlay,    Running::kRepeatPlay, Running::kPlayToEnd};
    for (Running r : states) {
        for (const Pane& pane : kPanes) {
            SCOPED_TRACE(::testing::Message() << Name(r) << ", " << pane.name);
            ASSERT_TRUE(Obj().OpenWave(m_file));
            (Obj().*pane.layout)();
            if (pane.kind)
                (Obj().*pane.kind)();
            Obj().m_frames.HoldPassesUntilWaited(TRUE);
            Start(r);
            StartHeldPass();
            StopWhileHeld(r);
            // The stop waited for the pass: it has ended, and the panes are out of the run.
            EXPECT_FALSE(Obj().m_frames.DrawThreadBusy());
            EXPECT_FALSE(Obj().DeviceRunning());
            EXPECT_EQ(Obj().m_frames.m_nRunMode, 0);
            Obj().m_frames.HoldPassesUntilWaited(FALSE);
            if (Wave().m_bPaused)
                Obj().TogglePause();
            Obj().m_bUnsaved = 0;
            AudioSim::RunUntilQuiet();
            QApplication::processEvents();
        }
    }
}
