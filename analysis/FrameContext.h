// IFrameContext: what a graph frame reads of the frame set's display and analysis state, and the
// few writes it makes back. The frame set implements it and hands itself to every frame at Init
// and again at SetupFrames; a frame sees no more of the frame set than this.
//
// An interface rather than a copy of the values: a frame reads it inside a drawing pass (on the
// drawing thread, under the drawing lock) and in its pointer and cursor handlers on the
// user-interface thread between passes. Every call reads the frame set's current member, so a
// zoom, a run-mode change or an analysis position set after SetupFrames is what the next read
// sees, on either thread, under the same rule as before: a pass reads while the controller
// changes nothing, and the controller changes a pass's input only through the frame set's
// asserting setters.
#pragma once

#include "analysis/FramePointerOwner.h"
#include "analysis/SettingGroups.h"
#include "common/WinTypes.h"
#include "platform/ScreenSurface.h"

#include <mutex>
#include <string>

class CBitmap;
class CFFTEngine;
class CFFT3DFrame;
class CFFTMapFrame;
class CWaveFrame;
class QWidget;

// Every store holds this many floats: 12 s at 192,000 samples per second, the largest block,
// spectrum, selection, waveform window and overlay the frame set holds per channel.
constexpr int FRAME_STORE_FLOATS = 2304000;
constexpr int FRAME_AVERAGE_STORES = 16;
constexpr int FRAME_OVERLAYS = 8;
constexpr int FRAME_ZOOM_LEVELS = 10;

// One overlay slot. Name, count, rate and time belong to the slot; both channels of one
// spectrum are stored under one name in the same slot.
struct OverlaySpectrum {
    int bInUse[2] = {0, 0};
    std::string name;
    float* pData[2] = {nullptr, nullptr};
    int bDB[2] = {0, 0};
    COLORREF color = 0;
    int nCount = 0;
    int nSampleRate = 0;
    double dTime = 0.0;  // seconds from the start of the data; 0 for a spectrum from a file
};

using OverlaySlots = OverlaySpectrum[FRAME_OVERLAYS];

class IFrameContext {
public:
    virtual ~IFrameContext() = default;

    // --- settings (the settings pages' groups) --------------------------------------------------
    // AbsTimeFlg.
    virtual const WaveDspSettings& WaveDsp() const = 0;
    // WinFunc, Zero, HarmonicCursor, HarmonicTime.
    virtual const FFTDetailSettings& FFTDetails() const = 0;

    // --- zoom and shown range ---------------------------------------------------------------------
    virtual int ZoomDepth() const = 0;
    virtual int FreqZoomDepth() const = 0;
    // The play position saved when the time zoom went below depth (0 .. FRAME_ZOOM_LEVELS - 1).
    virtual int64 ZoomStack(int depth) const = 0;
    // The time span shown at depth (0 .. FRAME_ZOOM_LEVELS - 1), in seconds.
    virtual double WaveRange(int depth) const = 0;
    // The shown data range; -1, -1 while the waveform window is to be read again.
    virtual int64 DispStart() const = 0;
    virtual int64 DispEnd() const = 0;

    // --- analysis and run state -------------------------------------------------------------------
    // The data position the analysis has reached.
    virtual int64 AnalysisPos() const = 0;
    // 0 a file shown, 1 a capture, 2 a play.
    virtual int RunMode() const = 0;
    // The tick at the start of the analysis.
    virtual int StartTick() const = 0;
    // The analysed block's length in bytes.
    virtual int BlockLen() const = 0;
    // The time of the first sample (HasTimeStamp FALSE: none) and the capture time in ms.
    virtual int HasTimeStamp() const = 0;
    virtual int64 TimeStamp() const = 0;
    virtual int CaptureMs() const = 0;
    // A repaint asked for and not yet done.
    virtual int RepaintPending() const = 0;
    // The frame set's FFT engine, which the 3-D picture analyses its slices with.
    virtual CFFTEngine& Engine() = 0;
    // The format of the data being analysed and drawn.
    virtual const WAVEFORMATEX& WaveFormat() const = 0;

    // --- overlays ---------------------------------------------------------------------------------
    virtual int OverlayMode() const = 0;
    // The selected overlay slot, -1 none.
    virtual int SelOverlay() const = 0;
    virtual const OverlaySlots& Overlays() const = 0;
    // The spectrum pane's pass converts a slot's data to or from dB in place.
    virtual OverlaySlots& Overlays() = 0;

    // --- layout and the other frames --------------------------------------------------------------
    // 0 single, 1 side by side, 2 one above the other, 3 wavelet.
    virtual int FrameMode() const = 0;
    // The graph kind of pane 0 or 1.
    virtual int FrameKind(int pane) const = 0;
    // The pane showing the 3-D frame: 0 none, 1 pane 0, 2 pane 1.
    virtual int Get3DSpecFrame() const = 0;
    // The frame of channel ch (clamped to 0 or 1) and kind k in the panes' table; null for a kind
    // out of range or a frame not set up.
    virtual CWaveFrame* FrameOf(int ch, int k) const = 0;
    // Channel ch's 3-D and map frame objects (ch 0 or 1).
    virtual CFFT3DFrame& Frame3D(int ch) = 0;
    virtual CFFTMapFrame& MapFrame(int ch) = 0;

    // --- services -----------------------------------------------------------------------------------
    virtual QWidget* View() const = 0;
    // The drawing lock (the frame set's DrawLock), taken only through platform::DrawLocker
    // (platform/ScreenSurface.h).
    virtual std::recursive_mutex& DrawLock() const = 0;
    // The controller's services for the pointer (null: none).
    virtual IFramePointerOwner* PointerOwner() const = 0;
    // The memory bitmap every buffered pane of the frame set draws into under the drawing lock:
    // a pane draws its whole rectangle before copying it out and keeps nothing in it, so one
    // bitmap as large as the largest pane's reach serves them all.
    virtual CBitmap& PaneBuffer() = 0;
    // The owner's redraw of the panes (a zoom step back, a stale band).
    virtual void RequestRedraw() = 0;

    // --- writes back ------------------------------------------------------------------------------
    // The frame set's asserting setters (no drawing thread may run).
    virtual void SetZoomDepth(int depth) = 0;
    virtual void SetWaveRange(int depth, double seconds) = 0;
    // The frames' own writes, without that assert: the pointer handlers' zoom steps on the
    // user-interface thread, and the 3-D picture's pass, which moves the analysis position
    // through its slices, puts it back and leaves its span and slice step behind.
    virtual void SetZoomDepthFromFrame(int depth) = 0;
    virtual void SetFreqZoomDepthFromFrame(int depth) = 0;
    virtual void SetZoomStackFromFrame(int depth, int64 position) = 0;
    virtual void SetDispRangeFromFrame(int64 start, int64 end) = 0;
    virtual void SetAnalysisPosFromFrame(int64 position) = 0;
    virtual void SetSliceStepFromFrame(int step) = 0;
};
