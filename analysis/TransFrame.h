// The transfer-function frame (the frame set's start-up and set-up needs only); the full graph class replaces it.
#pragma once

#include "analysis/FFT2DFrame.h"

class CTransFrame : public CFFT2DFrame {
public:
    void Init()
    {
        CFFT2DFrame::Init();
        m_nFrameClass = 1;
        m_nFrameKind = FRAME_TRANS;
    }
    void Exit() { CFFT2DFrame::Exit(); }
};
