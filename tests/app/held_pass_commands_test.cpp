// The commands a user gives while a play or a monitoring keeps the panes live, each against a
// drawing pass that is provably still running: the frame set holds every pass until the
// user-interface thread waits for it. A handler that changed what the pass reads before waiting
// would meet the running pass in a frame-set setter, which stops checked builds there (and
// ThreadSanitizer reports the race); each handler must instead have waited.
#include "WaveWndFixture.h"

#include "app/SettingData.h"

#include <QApplication>
#include <functional>

using namespace wavewnd_test;

namespace {

struct Command {
    const char* name;
    std::function<void(CQuorvelObj&)> run;
};

const Command kCommands[] = {
    {"arrow up", [](CQuorvelObj& o) { o.OnKeyDown(CQuorvelObj::KeyState{false, true}); }},
    {"shift+arrow down", [](CQuorvelObj& o) { o.OnKeyDown(CQuorvelObj::KeyState{false, false, false, true, true}); }},
    {"arrow right", [](CQuorvelObj& o) { o.OnKeyDown(CQuorvelObj::KeyState{false, false, true}); }},
    {"channel 1 off", [](CQuorvelObj& o) { o.ToggleChannel1(); }},
    {"spectrum in the selected pane", [](CQuorvelObj& o) { o.ShowPowerSpectrum(); }},
    {"waveform in the selected pane", [](CQuorvelObj& o) { o.ShowWave(); }},
    {"side by side", [](CQuorvelObj& o) { o.SetHorizontalLayout(); }},
    {"wavelet layout", [](CQuorvelObj& o) { o.SetWaveletLayout(); }},
    {"reset spectrum", [](CQuorvelObj& o) { o.ResetSpectrum(); }},
    {"settings applied", [](CQuorvelObj& o) {
         SettingData d;
         o.GetSettings(d);
         d.XDsp = 1;
         d.SpecColor2 = 0x123456;
         d.nHoldTime2 = 7;
         d.n3DSpecTime = 300;
         d.FreqMax = 12000;
         o.SetSettings(d);
     }},
};

class HeldPassCommandsTest : public HeldPassWaveTest {
protected:
    void SetUp() override
    {
        HeldPassWaveTest::SetUp();
        Obj().m_strTempWave = RecordPath();
    }
    // A 3-D pane above a time-frequency chart, the second pane selected.
    void ShowTimeGraphs()
    {
        Obj().SetVerticalLayout();
        Obj().SelectFirstFrame();
        Obj().Show3D();
        Obj().SelectSecondFrame();
        Obj().ShowTimeFreqChart();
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
};

}  // namespace

TEST_F(HeldPassCommandsTest, EveryCommandWaitsForTheHeldPassBeforeItChangesWhatThePassReads)
{
    for (const bool monitor : {false, true}) {
        for (const Command& c : kCommands) {
            SCOPED_TRACE(::testing::Message() << (monitor ? "monitoring, " : "play, ") << c.name);
            ASSERT_TRUE(Obj().OpenWave(m_file));
            ShowTimeGraphs();
            Obj().m_frames.HoldPassesUntilWaited(TRUE);
            if (monitor)
                Obj().ToggleMonitor();
            else
                Obj().Play();
            ASSERT_TRUE(Obj().DeviceRunning());
            StartHeldPass();
            c.run(Obj());
            EXPECT_FALSE(Obj().m_frames.DrawThreadBusy()) << "the command did not wait for the pass";
            EXPECT_TRUE(Obj().DeviceRunning());
            Obj().Stop();
            Obj().m_frames.HoldPassesUntilWaited(FALSE);
            AudioSim::RunUntilQuiet();
            QApplication::processEvents();
        }
    }
}
