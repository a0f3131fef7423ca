// CFFT3DFrame: the 3-D waterfall of successive spectra, and the base of the time-frequency chart.
// Its pointer handling and drawing are its own; until they are built its pointer slots report
// the event as not handled and it draws its background.
#pragma once

#include "analysis/FFT2DFrame.h"

class CFFT3DFrame : public CFFT2DFrame {
public:
    ~CFFT3DFrame() override = default;
    void Init(CFrameSet* owner)
    {
        CFFT2DFrame::Init(owner);
        m_nFrameClass = FRAME_CLASS_3D;
        m_nFrameKind = FRAME_FFT3D;
    }
    void Exit() { CFFT2DFrame::Exit(); }

    BOOL OnRButtonUp(CDC*, UINT, POINT, QWidget*) override { return NotYet(); }
    BOOL OnRButtonDown(CDC*, UINT, POINT, QWidget*) override { return NotYet(); }
    BOOL OnLButtonUp(CDC*, UINT, POINT, QWidget*) override { return NotYet(); }
    BOOL Track(CDC*, UINT, POINT*, int) override { return NotYet(); }
    BOOL OnLButtonDblClk(CDC*, UINT, POINT, QWidget*) override { return NotYet(); }
    BOOL OnLButtonDown(CDC*, UINT, POINT, QWidget*) override { return NotYet(); }
    BOOL Draw(CDC* target, CDC* memDC) override { return DrawFrameBox(target, memDC); }
    void DrawMarkers(CDC*) override {}
};
