// The position slider bar along the bottom of the main window: Play, Stop and a 600-pixel slider
// whose 64-bit range and position are scaled into the control's 32-bit range.
#pragma once

#include "app/QuorvelObj.h"
#include "common/WinTypes.h"

#include <QSlider>
#include <QToolBar>
#include <functional>

class CSliderCtrl2 : public QSlider {
    Q_OBJECT
public:
    explicit CSliderCtrl2(QWidget* parent = nullptr);
    // scale := |max| / 2147483647 + 1; the control holds min / scale .. max / scale.
    void SetRange64(int64 llMin, int64 llMax, BOOL bRedraw);
    // The control's position (as the user moves it) times the scale.
    int64 GetPos64() const;
    // pos / scale, clamped into the range.
    void SetPos64(int64 llPos);

    int m_nMax32 = 0;
    int m_nMin32 = 0;
    int64 m_nScale = 1;
};

// Scroll codes of the slider's notifications.
enum : int {
    SB_LINELEFT = 0,
    SB_LINERIGHT = 1,
    SB_PAGELEFT = 2,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_LEFT = 6,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

class CSliderBar : public QToolBar, public CQuorvelObj::ISliderBar {
    Q_OBJECT
public:
    static constexpr int kSliderId = 102;
    static constexpr int kBarId = 103;
    static constexpr int kSliderWidth = 600;
    static constexpr int kBarHeight = 30;

    CSliderBar(CQuorvelObj* pObj, QWidget* parent);

    // The controller's calls (ranges and positions in bytes, or in seconds while recording).
    void SetRange(int64 llMin, int64 llMax, BOOL bRepaint) override { m_slider->SetRange64(llMin, llMax, bRepaint); }
    void SetPos(int64 llPos) override { m_slider->SetPos64(llPos); }

    // A scroll notification of the slider: the new position to the audio window, its time to
    // the status bar, and a redraw by scroll code. Nothing during a repeat play or a recording
    // (the range then counts seconds).
    void OnHScroll(int nSBCode);

    CSliderCtrl2& Slider() { return *m_slider; }
    // The redraw with a seeking flag (tests replace it to watch it).
    std::function<void(int seeking)> m_draw;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnAction(int action);
    CSliderCtrl2* m_slider;  // owned by the bar's widget action
    CQuorvelObj* m_pObj = nullptr;
    bool m_bStepPending = false;  // a page or line step waits for its end of scrolling
};
