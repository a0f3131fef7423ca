// The power-spectrum frame (the frame set's start-up and set-up needs only); the full graph class replaces it.
#pragma once

#include "analysis/WaveFrame.h"

class CFFT2DFrame : public CWaveFrame {
public:
    void Init()
    {
        CWaveFrame::Init();
        m_nFrameClass = 1;
        m_nFrameKind = FRAME_FFT2D;
    }
    void Exit() { CWaveFrame::Exit(); }
};
