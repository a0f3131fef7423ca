// The wavelet frame (the frame set's start-up and set-up needs only); the full graph class replaces it.
#pragma once

#include "analysis/WaveFrame.h"

class CWaveletFrame : public CWaveFrame {
public:
    void Init()
    {
        CWaveFrame::Init();
        m_nFrameClass = 2;
        m_nFrameKind = FRAME_WAVELET;
    }
    void Exit() { CWaveFrame::Exit(); }
};
