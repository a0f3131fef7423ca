// CTransFrame: the transfer-function graph (gain on the frame of channel index 0, phase on that
// of channel index 1); it draws and follows the pointer as the spectrum frame does.
#pragma once

#include "analysis/FFT2DFrame.h"

class CTransFrame : public CFFT2DFrame {
public:
    ~CTransFrame() override = default;
    void Init(IFrameContext* context)
    {
        CFFT2DFrame::Init(context);
        m_nFrameKind = FRAME_TRANS;
    }
    void Exit() { CFFT2DFrame::Exit(); }
};
