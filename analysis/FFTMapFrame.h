// CFFTMapFrame: the time-frequency colour chart. Its pointer handling and drawing are its own;
// until they are built its pointer slots report the event as not handled and it draws its
// background.
#pragma once

#include "analysis/FFT3DFrame.h"

class CFFTMapFrame : public CFFT3DFrame {
public:
    ~CFFTMapFrame() override = default;
    void Init(CFrameSet* owner)
    {
        CFFT3DFrame::Init(owner);
        m_nFrameClass = FRAME_CLASS_MAP;
        m_nFrameKind = FRAME_MAP;
    }
    void Exit() { CFFT3DFrame::Exit(); }

    BOOL OnRButtonDown(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonUp(CDC*, UINT, POINT, QWidget*) override { return NotYet(); }
    BOOL Track(CDC*, UINT, POINT*, int) override { return NotYet(); }
    BOOL OnLButtonDown(CDC*, UINT, POINT, QWidget*) override { return NotYet(); }
    BOOL Draw(CDC* target, CDC* memDC) override { return DrawFrameBox(target, memDC); }
    void DrawMarkers(CDC*) override {}
};
