// The time-frequency chart frame (the frame set's start-up and set-up needs only); the full graph class replaces it.
#pragma once

#include "analysis/FFT3DFrame.h"

class CFFTMapFrame : public CFFT3DFrame {
public:
    void Init()
    {
        CFFT3DFrame::Init();
        m_nFrameClass = 4;
        m_nFrameKind = FRAME_MAP;
    }
    void Exit() { CFFT3DFrame::Exit(); }
};
