// The real main window, offscreen, on the demo recording the build writes: the profile in a
// temporary folder and message boxes answered by script. Tests add the seams they need.
#pragma once

#include "app/MainFrm.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#ifdef MARVOLET_DEMO_WAV

class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_frame = std::make_unique<CMainFrame>();
        m_frame->resize(1000, 700);
        m_frame->show();
        ASSERT_TRUE(Obj().OpenWave(MARVOLET_DEMO_WAV));
        Settle();
    }
    void TearDown() override
    {
        if (m_frame)
            Obj().m_frames.WaitDrawThread();
        m_frame.reset();
    }
    // Runs the queued redraws and waits for the pass they started.
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Obj().m_frames.WaitDrawThread();
    }
    CQuorvelView* View() { return m_frame->GetActiveView(); }
    CQuorvelObj& Obj() { return View()->m_obj; }

    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, m_dir.filePath("Marvolet.ini").toStdString()};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
    std::unique_ptr<CMainFrame> m_frame;
};

#endif
