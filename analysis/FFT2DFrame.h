// CFFT2DFrame: the power-spectrum graph of one channel and the base of the transfer-function,
// 3-D and time-frequency frames.
#pragma once

#include "analysis/WaveFrame.h"

class CFFT2DFrame : public CWaveFrame {
public:
    ~CFFT2DFrame() override = default;
    // The base's start-up, then class 1, kind 1.
    void Init(CFrameSet* owner)
    {
        CWaveFrame::Init(owner);
        m_nFrameClass = FRAME_CLASS_SPECTRUM;
        m_nFrameKind = FRAME_FFT2D;
    }
    void Exit() { CWaveFrame::Exit(); }

    BOOL OnRButtonDown(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonDblClk(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    void DrawMarkers(CDC*) override {}
};
