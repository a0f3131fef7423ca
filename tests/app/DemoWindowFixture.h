// The main window of MainFrameFixture.h shown offscreen on the demo recording the build writes,
// as the program first shows it.
#pragma once

#include "MainFrameFixture.h"

#ifdef MARVOLET_DEMO_WAV

class DemoWindowTest : public mainframe_test::MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        ShowWindow();
        ASSERT_TRUE(Obj().OpenWave(MARVOLET_DEMO_WAV));
        Settle();
        // The demo's first picture: the stacked layout, both waveforms above both spectra, at
        // position 0.
        ASSERT_EQ(Set().m_nFrameMode, 2);
        ASSERT_EQ(Set().m_nFrameKind[0], FRAME_WAVE);
        ASSERT_EQ(Set().m_nFrameKind[1], FRAME_FFT2D);
        ASSERT_EQ(Wave().m_llPosition, 0);
    }
};

#endif
