// The 3-D waterfall frame (the frame set's start-up and set-up needs only); the full graph class replaces it.
#pragma once

#include "analysis/FFT2DFrame.h"

class CFFT3DFrame : public CFFT2DFrame {
public:
    void Init()
    {
        CFFT2DFrame::Init();
        m_nFrameClass = 3;
        m_nFrameKind = FRAME_FFT3D;
    }
    void Exit() { CFFT2DFrame::Exit(); }
};
