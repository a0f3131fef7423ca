/*
 * Turns the position slider's notifications into moves of the audio window's position and redraws.
 * CSliderCtrl2 fits a 64-bit byte range into the QSlider's int range by dividing by a scale and
 * multiplies back on reading. CSliderBar links the slider's action and release signals to
 * OnHScroll with a scroll code. Its event filter ends page, line and end-jump steps when the mouse
 * button or a non-repeating key is released. OnHScroll writes the scaled position to the audio
 * window, shows its time in the main window's status bar, and calls m_draw with a seeking flag.
 */
#include "app/SliderBar.h"

#include "app/QuorvelView.h"
#include "platform/DC.h"
#include "ui/CommonUi.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QStatusBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

CSliderCtrl2::CSliderCtrl2(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTickPosition(QSlider::NoTicks);
    setRange(0, 0);
}

void CSliderCtrl2::SetRange64(int64 llMin, int64 llMax, BOOL bRedraw)
{
    // The scale comes from llMax alone, and its magnitude is taken in unsigned arithmetic so that
    // negating the lowest int64 cannot overflow. Example: llMax 5,000,000,000 gives 5,000,000,000
    // / 2147483647 = 2, so the scale is 3 and m_nMax32 is 1,666,666,666; any llMax of at most
    // 2147483647 keeps the scale at 1.
    const uint64_t magnitude = llMax < 0 ? uint64_t(0) - uint64_t(llMax) : uint64_t(llMax);
    m_nScale = int64(magnitude / 2147483647u) + 1;
    m_nMax32 = int(llMax / m_nScale);
    m_nMin32 = int(llMin / m_nScale);
    setRange(m_nMin32, m_nMax32);
    // A page step is a tenth of the span and at least 1: a span of 0..1000 steps by 100, and a
    // span of 0..5 by 1.
    setPageStep(std::max(1, (m_nMax32 - m_nMin32) / 10));
    if (bRedraw)
        update();
}

// The result is a multiple of the scale, so a position set through SetPos64 can come back as much
// as scale - 1 bytes lower.
int64 CSliderCtrl2::GetPos64() const { return int64(sliderPosition()) * m_nScale; }

void CSliderCtrl2::SetPos64(int64 llPos)
{
    // Divides first and then clamps to the stored int range. Example: with a scale of 3, 10
    // becomes 3.
    const int64 pos = std::clamp<int64>(llPos / m_nScale, m_nMin32, m_nMax32);
    // Signals are blocked so that a position set by the controller is not sent back to the
    // slider's listeners as a change.
    blockSignals(true);
    setValue(int(pos));
    // GetPos64 reads sliderPosition, which can differ from value while the thumb is tracking, so
    // both are set.
    setSliderPosition(int(pos));
    blockSignals(false);
    update();
}

CSliderBar::CSliderBar(CQuorvelObj* pObj, QWidget* parent) : QToolBar(parent), m_slider(new CSliderCtrl2(this)), m_pObj(pObj)
{
    setObjectName(QStringLiteral("sliderBar"));
    setMovable(false);
    setFloatable(false);
    setFixedHeight(kBarHeight);
    m_slider->setObjectName(QStringLiteral("positionSlider"));
    m_slider->setFixedWidth(kSliderWidth);
    m_slider->installEventFilter(this);
    connect(m_slider, &QAbstractSlider::actionTriggered, this, &CSliderBar::OnAction);
    connect(m_slider, &QAbstractSlider::sliderReleased, this, [this] { OnHScroll(SB_ENDSCROLL); });
    // The default redraw asks the controller to draw on the view's DC and then schedules a repaint
    // of the view. It does nothing while the controller has no view.
    m_draw = [this](int seeking) {
        CQuorvelView* view = m_pObj->m_pView;
        if (!view)
            return;
        std::unique_ptr<CDC> dc = view->GetDC();
        m_pObj->Draw(dc.get(), seeking);
        view->update();
    };
}

void CSliderBar::OnAction(int action)
{
    switch (action) {
    // A thumb drag is ended by the sliderReleased connection. Steps and end jumps set
    // m_bStepPending, so the event filter sends the end of scrolling on release.
    case QAbstractSlider::SliderMove: OnHScroll(SB_THUMBTRACK); break;
    case QAbstractSlider::SliderPageStepAdd: OnHScroll(SB_PAGERIGHT); m_bStepPending = true; break;
    case QAbstractSlider::SliderPageStepSub: OnHScroll(SB_PAGELEFT); m_bStepPending = true; break;
    case QAbstractSlider::SliderSingleStepAdd: OnHScroll(SB_LINERIGHT); m_bStepPending = true; break;
    case QAbstractSlider::SliderSingleStepSub: OnHScroll(SB_LINELEFT); m_bStepPending = true; break;
    case QAbstractSlider::SliderToMinimum: OnHScroll(SB_LEFT); m_bStepPending = true; break;
    case QAbstractSlider::SliderToMaximum: OnHScroll(SB_RIGHT); m_bStepPending = true; break;
    default: break;
    }
}

bool CSliderBar::eventFilter(QObject* watched, QEvent* event)
{
    // A page or line step ends when its mouse button or key is released.
    if (watched == m_slider && m_bStepPending &&
        (event->type() == QEvent::MouseButtonRelease ||
         (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()))) {
        m_bStepPending = false;
        // While the thumb is still held, the end of scrolling comes from sliderReleased instead,
        // so it is not sent twice.
        if (!m_slider->isSliderDown())
            OnHScroll(SB_ENDSCROLL);
    }
    // The event is passed on unchanged, so the slider still gets every mouse and key event.
    return QToolBar::eventFilter(watched, event);
}

void CSliderBar::OnHScroll(int nSBCode)
{
    CWaveWnd& wave = m_pObj->m_wave;
    if (wave.m_bRepeatPlay || wave.m_bRecording)
        return;
    wave.SetPosition(m_slider->GetPos64());
    const std::string text = FormatC("Position : %.2lf sec", wave.GetPositionSec());
    if (auto* frame = qobject_cast<QMainWindow*>(window()))
        frame->statusBar()->showMessage(QString::fromStdString(text));
    // Line steps and end jumps only move the position here; their drawing comes from the
    // SB_ENDSCROLL sent on release, with seeking 0. Page steps draw at once with seeking 1, and
    // then again at their end.
    switch (nSBCode) {
    case SB_PAGELEFT:
    case SB_PAGERIGHT:
    case SB_THUMBTRACK: m_draw(1); break;
    case SB_ENDSCROLL: m_draw(0); break;
    default: break;
    }
}
