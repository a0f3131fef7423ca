// CWaveletFrame: the wavelet levels of one channel as strips under the original wave. It takes
// no pointer input of its own; its drawing comes with the wavelet display, until then it draws
// its background.
#pragma once

#include "analysis/WaveFrame.h"

class CWaveletFrame : public CWaveFrame {
public:
    ~CWaveletFrame() override = default;
    void Init(CFrameSet* owner)
    {
        CWaveFrame::Init(owner);
        m_nFrameClass = FRAME_CLASS_WAVELET;
        m_nFrameKind = FRAME_WAVELET;
    }
    // The same body as the spectrum frame's.
    void Exit() { CWaveFrame::Exit(); }

    BOOL OnRButtonUp(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnRButtonDown(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonUp(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonDblClk(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonDown(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL Draw(CDC* target, CDC* memDC) override { return DrawFrameBox(target, memDC); }
    void DrawMarkers(CDC*) override {}
};
