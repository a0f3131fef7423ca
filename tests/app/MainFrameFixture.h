// The one main-window fixture: the real main window on the simulated sound card, with the seams
// of tests/support/ScriptedSeams.h and a scripted launcher (the recording and
// filter files in it too), the window's actions found by command id or by caption, and verbs that
// drive the program through its own commands as a user does (Choose, OpenFile, StartMonitoring,
// StartRecording, Play, PlayTo, Stop). DemoWindowFixture.h opens the demo recording in it.
#pragma once

#include "app/MainFrm.h"
#include "app/SliderBar.h"
#include "app/QuorvelView.h"
#include "audio/core/RawFile.h"
#include "audio/core/WaveFile.h"
#include "platform/AudioSim.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ScreenSurface.h"
#include "platform/core/ScopedSeam.h"
#include "SimulatedCard.h"
#include "res/MainMenu.h"
#include "res/Strings.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/WaveWriter.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace mainframe_test {

using platform::AudioSim;

class MainFrameTest : public testsupport::ScriptedSeamsTest {
protected:
    void SetUp() override
    {
        ScriptedSeamsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(testsupport::UseSimulatedSoundCard());
        OpenWindow();
    }
    void TearDown() override { CloseWindow(); }
    // A new main window, as the program starts it: it reads the profile as it is now.
    void OpenWindow()
    {
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(Obj().IsStarted());
        Obj().m_strTempWave = Path("temp.wav");
        Obj().m_wave.m_strTempFilter = Path("tempfilter.dat");
    }
    // Closes the window once its drawing pass and the card's notices are done.
    void CloseWindow()
    {
        if (m_frame)
            Obj().m_frames.WaitDrawThread();
        AudioSim::RunUntilQuiet();
        m_frame.reset();
        AudioSim::ResetAll();
    }
    // Shown offscreen at the size the picture tests use.
    void ShowWindow()
    {
        m_frame->resize(1000, 700);
        m_frame->show();
    }
    // Queued events handled and the drawing passes they started ended.
    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            Obj().m_frames.WaitDrawThread();
        }
    }
    CMainFrame& Frame() { return *m_frame; }
    CQuorvelObj& Obj() { return m_frame->GetActiveView()->m_obj; }
    CWaveWnd& Wave() { return Obj().m_wave; }
    CQuorvelView* View() { return m_frame->GetActiveView(); }
    CFrameSet& Set() { return Obj().m_frames; }
    // The view's picture as the last drawing pass left it.
    QImage Screen()
    {
        platform::DrawLocker lock(View()->Surface()->DrawLock());
        return View()->Surface()->Image().copy();
    }

    // A stereo or mono 16-bit file at 44100 Hz holding a 1 kHz tone.
    std::string WriteTone(const char* name, int channels, double seconds)
    {
        const std::vector<BYTE> data = testsupport::Pcm16(int(44100 * seconds), channels, [](int i, int c) {
            return short(8000 * std::sin(2 * M_PI * 1000.0 * i / 44100.0) * (c ? 0.5 : 1.0));
        });
        const std::string path = Path(name);
        EXPECT_TRUE(testsupport::WriteWaveFile(path, MakePcmFormat(44100, 16, channels), data));
        return path;
    }

    // The first action of the menus or bars that gives id.
    QAction* Action(UINT id)
    {
        const std::vector<QAction*> actions = m_frame->ActionsOf(id);
        return actions.empty() ? nullptr : actions.front();
    }
    // The menu action with this caption (mnemonics included) in the pop-up with that caption.
    QAction* MenuAction(const char* popup, const char* caption)
    {
        for (QAction* top : m_frame->menuBar()->actions()) {
            if (top->text() != QString::fromUtf8(popup) || !top->menu())
                continue;
            for (QAction* item : top->menu()->actions())
                if (item->text() == QString::fromUtf8(caption))
                    return item;
        }
        return nullptr;
    }
    // Chooses a menu item as the user does: the pop-up is refreshed, then the item triggers.
    void Choose(const char* popup, const char* caption)
    {
        QAction* item = MenuAction(popup, caption);
        ASSERT_NE(item, nullptr) << popup << " " << caption;
        m_frame->UpdateCommandStates();
        ASSERT_TRUE(item->isEnabled()) << caption;
        item->trigger();
        QApplication::processEvents();
    }

    // Chooses the command as the user does: the states are refreshed, then its first action
    // (menu, tool bar or key) triggers.
    // The drawing pass the pump started last is let end first: the stop and pause commands still
    // change what a running pass reads.
    void Choose(UINT id)
    {
        Obj().m_frames.WaitDrawThread();
        QAction* item = Action(id);
        ASSERT_NE(item, nullptr) << id;
        m_frame->UpdateCommandStates();
        ASSERT_TRUE(item->isEnabled()) << id;
        item->trigger();
        QApplication::processEvents();
    }

    // --- the user's commands on the simulated card's manual time -------------------------------
    // 開く through the file chooser.
    void OpenFile(const std::string& path)
    {
        m_dialogs.AnswerFile(path);
        Choose(res::cmd::ID_FILE_OPEN);
        ASSERT_EQ(Obj().WavePath(), path);
    }
    void StartMonitoring()
    {
        Choose(res::cmd::ID_MONITOR);
        ASSERT_EQ(Wave().m_bMonitoring, 1);
    }
    void StartRecording()
    {
        Choose(res::cmd::ID_RECORD);
        ASSERT_EQ(Wave().m_bRecording, 1);
    }
    void Play()
    {
        Choose(res::cmd::ID_PLAY);
        ASSERT_EQ(Wave().m_bPlaying, 1);
    }
    // 停止; a recording's save question is answered with answer (Cancel: the recording stays the
    // current, unsaved file).
    void Stop(int answer = IDCANCEL)
    {
        if (Wave().m_bRecording)
            m_boxes.Answer(answer);
        Choose(res::cmd::ID_STOP);
        ASSERT_FALSE(Obj().DeviceRunning());
    }
    // The position slider dragged to pos (bytes after the data start) and let go.
    void PlayTo(int64 pos)
    {
        CSliderBar* bar = m_frame->SliderBar();
        ASSERT_NE(bar, nullptr);
        CSliderCtrl2& s = bar->Slider();
        s.setSliderDown(true);
        s.setSliderPosition(int(pos / s.m_nScale));
        s.setSliderDown(false);
        QApplication::processEvents();
    }

    platform::ScriptedLauncher m_launcher;
    platform::ScopedSeam m_launcherSeam{platform::SetLauncher, &m_launcher};
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace mainframe_test
