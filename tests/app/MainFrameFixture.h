// The real main window on the simulated sound card, with scripted message boxes, file choosers
// and launcher, a temporary profile and folder, and the window's actions found by command id or
// by caption.
#pragma once

#include "app/MainFrm.h"
#include "app/QuorvelView.h"
#include "audio/core/RawFile.h"
#include "audio/core/WaveFile.h"
#include "platform/AudioSim.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"
#include "SimulatedCard.h"
#include "res/Strings.h"

#include <QAction>
#include <QApplication>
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

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(testsupport::UseSimulatedSoundCard());
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(Obj().IsStarted());
        Obj().m_strTempWave = Path("temp.wav");
        Obj().m_wave.m_strTempFilter = Path("tempfilter.dat");
    }
    void TearDown() override
    {
        AudioSim::RunUntilQuiet();
        m_frame.reset();
        AudioSim::ResetAll();
    }
    CMainFrame& Frame() { return *m_frame; }
    CQuorvelObj& Obj() { return m_frame->GetActiveView()->m_obj; }
    CWaveWnd& Wave() { return Obj().m_wave; }
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    // A stereo or mono 16-bit file at 44100 Hz holding a 1 kHz tone.
    std::string WriteTone(const char* name, int channels, double seconds)
    {
        const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, channels);
        const int frames = int(44100 * seconds);
        std::vector<BYTE> data(std::size_t(frames) * wfx.nBlockAlign);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) {
                const auto v = short(8000 * std::sin(2 * M_PI * 1000.0 * i / 44100.0) * (c ? 0.5 : 1.0));
                data[std::size_t(i) * wfx.nBlockAlign + 2 * c] = BYTE(v & 0xFF);
                data[std::size_t(i) * wfx.nBlockAlign + 2 * c + 1] = BYTE((v >> 8) & 0xFF);
            }
        const std::string path = Path(name);
        CRawFile f;
        EXPECT_TRUE(f.Open(path, CRawFile::modeCreate));
        EXPECT_TRUE(WriteWaveFileHeader(f, wfx, int64(data.size()), 0));
        EXPECT_TRUE(f.WriteAt(kWaveHeaderBytes, data.data(), data.size()));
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

    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScriptedDialogs m_dialogs;
    platform::ScriptedLauncher m_launcher;
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, Path("Marvolet.ini")};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
    platform::ScopedSeam m_dialogsSeam{platform::SetDialogs, &m_dialogs};
    platform::ScopedSeam m_launcherSeam{platform::SetLauncher, &m_launcher};
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace mainframe_test
