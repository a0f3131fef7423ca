// CFrameSet: the analysis and display object. It owns the twelve graph frames (one of each
// class per channel), the per-channel sample and result stores, the analysis state (spectra,
// holds, averages, peak lists, transfer function), the eight overlay slots, the display and
// analysis settings with their profile sections, the FFT engine and the wavelet filter bank.
//
// The controller, the settings record, the level meter and the calibration dialog read the
// settings and state members directly, the frames through their context (FrameContext.h), which
// the frame set implements; the settings pages' values are the groups of
// SettingGroups.h, which the frame set derives from. Everything runs on the user-interface thread
// except the drawing pass, which reads the members without a lock while the controller computes
// nothing; the controller changes what a pass reads only through the asserting setters.
//
// What a drawing pass reads (the numbered member groups below): the display settings 2 to 5, 7,
// 11, 16 to 18, 20, 22 and 26; the fonts and text metrics 3 and 27; the analysis results 8, 13, 14,
// 31 and 32 (it converts the spectra of 13 to dB and sets m_bSpecInDB); the frames 9 and 15; the
// device contexts and drawing parameters 24 and 28; the block, waveform window and sample stores
// 29 and 30; the format 33. The pointer state 1, the repaint flag 10, the positions 12 and 23, the
// engines 19, the tick 21, the capture time 25 and the hold check 6 belong to the controller.
// Every member that changes what a pass reads (the analyses, the resets, the overlay and format
// changes, the spectrum file reads, start-up and shut-down) begins with
// MARVOLET_ASSERT_NOT_DRAWING: in checked builds it stops the program when the drawing thread is
// still running, so a caller that forgot WaitDrawThread fails at once.
#pragma once

#include "analysis/AudioWindowState.h"
#include "analysis/FFT2DFrame.h"
#include "analysis/FFT3DFrame.h"
#include "analysis/FFTMapFrame.h"
#include "analysis/FontRecord.h"
#include "analysis/FrameContext.h"
#include "analysis/FramePointerOwner.h"
#include "analysis/FrameSetOwner.h"
#include "analysis/SettingGroups.h"
#include "analysis/TransFrame.h"
#include "analysis/WaveFrame.h"
#include "analysis/WaveletFrame.h"
#include "common/FFTEngine.h"
#include "common/PowerMath.h"
#include "common/WaveletFilterBank.h"
#include "common/WinTypes.h"
#include "platform/DC.h"
#include "platform/DrawThread.h"
#include "platform/ScreenSurface.h"
#include "platform/core/ZeroedPages.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <atomic>
#include <string>
#include <type_traits>
#include <vector>

class CWaveWnd;
class QWidget;
class CFrameSet;

// The store sizes, the overlay slot and the zoom stack's depth are in FrameContext.h.

// What one drawing pass is given.
struct DrawParam {
    CFrameSet* owner = nullptr;
    QWidget* view = nullptr;
    RECT rect;
    WAVEFORMATEX format;
    CDC* target = nullptr;
    int synchronous = 0;
    int selector = -1;
    // Copied when the pass is set up, because the buffer handlers change them while a device
    // runs: the channel levels of the header strips and whether a file is loaded.
    float level[2] = {0.0f, 0.0f};
    int fileLoaded = 0;
    // What the frames read of the audio window during the pass (play position and flags).
    AudioWindowState audio;
};

// The settings pages' groups are bases: a drawing pass and the frame set's own code read them by
// their names; the controller writes a group as a whole with SetGroup. The frames see the frame
// set only as their context (FrameContext.h).
class CFrameSet : public IFrameContext,
                  public WaveDspSettings,
                  public ColorSettings,
                  public FFTParamSettings,
                  public FFTDetailSettings,
                  public WaveletSettings,
                  public FFT3DSpecSettings,
                  public TranFuncSettings {
public:
    CFrameSet();
    ~CFrameSet();
    CFrameSet(const CFrameSet&) = delete;
    CFrameSet& operator=(const CFrameSet&) = delete;

    // --- structure, start-up and settings -----------------------------------------------------
    // The controller's current format, its audio window and the view, which SetupFrames pushes
    // into the frames. The controller sets them before Init.
    void SetOwner(const WAVEFORMATEX* currentFormat, CWaveWnd* waveWnd, QWidget* view);
    QWidget* View() const override { return m_pOwnerView; }
    CWaveWnd* WaveWnd() const { return m_pOwnerWave; }
    // Allocates the stores (zeroed), resets the state, loads the settings and starts the frames.
    // FALSE, after a message and with every store freed again, when memory runs out; the
    // controller then ends start-up.
    BOOL Init();
    // Waits for the drawing thread, frees the stores, writes the settings, shuts the frames down.
    void Exit();
    void FreeBuffers();
    void SetWaveFormat(const WAVEFORMATEX* wfx);
    void SetGraphRect(int left, int top, int right, int bottom);
    void ResetWaveRange();
    // Pushes the shared state into all twelve frames; each must be drawn again before it reacts
    // to the pointer.
    void SetupFrames(int runMode);
    void LoadProfile();
    void SaveProfile();
    // Waits without a time limit for a drawing thread that still runs and releases it.
    void WaitDrawThread();
    // For tests: while on, every pass started on the drawing thread waits, before it takes the
    // drawing lock, until the user-interface thread waits for it (WaitDrawThread). Anything
    // changed in between without that wait meets a pass that is provably still running.
    void HoldPassesUntilWaited(BOOL bHold);
    // The controller's services for drawing and for the waveform window (null: none).
    void SetDrawOwner(IFrameSetOwner* owner) { m_pDrawOwner = owner; }
    IFrameSetOwner* DrawOwner() const { return m_pDrawOwner; }
    // The drawing lock, taken only through platform::DrawLocker: every drawing pass holds it
    // throughout, and every pointer or key update that erases and redraws on the window holds it
    // for the whole update, never across a popup, a message box or a wait for the drawing
    // thread. It is the lock of the surface the window DCs draw into once the controller has
    // handed it over with SetDrawLock (null: the frame set's own lock again, for a frame set
    // without a view).
    std::recursive_mutex& DrawLock() const override { return m_pDrawLock ? *m_pDrawLock : m_ownLock; }
    void SetDrawLock(std::recursive_mutex* lock);

    // --- drawing pass, layout and drawing thread ---------------------------------------------
    BOOL DrawInThread(CDC* target, QWidget* view, const RECT& rect, const WAVEFORMATEX& format);
    BOOL DrawNow(CDC* target, QWidget* view, const RECT& rect, const WAVEFORMATEX& format,
                 int selector);
    // TRUE while a drawing thread's pass has not ended (the pump's zero wait).
    BOOL DrawThreadBusy() const { return m_drawThread.IsRunning(); }
    static int DrawThreadProc(DrawParam* param);
    void Draw(CDC* dc, CDC* memDC, int selector);
    void DrawAll(CDC* dc, CDC* memDC, int selector);
    // What a pass does with the newest analysis before it draws: the spectra to dB, the 3-D
    // copy, the peak hold and the average.
    void TakeSpectra();
    // The pump's side of it (each asserts that no pass runs): a new analysis is there to be
    // taken; an analysis the pump does not draw is taken at once, and the next pass does not
    // take the same one again.
    void NewSpectraToTake();
    void TakeSpectraWithoutPass();
    int m_bSpectraTaken = 0;
    // A shown 3-D or time-frequency pane adds a slice for every analysis while live. An
    // analysis taken without a pass leaves its levels of the 3-D copy here, both channels, with
    // the millisecond clock when it was taken; the next pass has those panes draw them in turn
    // before its own, and forgets them. At most kMaxWaitingSlices wait (more are not kept).
    static constexpr int kMaxWaitingSlices = 32;
    std::vector<float> m_waitingSlices[2];
    std::vector<int> m_waitingTicks;
    int m_nWaitingSlices = 0;
    int m_nWaitingPoints = 0;
    BOOL DrawFrame(CDC* dc, CDC* memDC, int kind, int x1, int y1, int x2, int y2, int ch);
    void DrawHeader(CDC* dc, int left, int top, int right, int bottom, int ch, BOOL withDate);
    void DrawLabel(CDC* dc, int x, int y, const std::string& text, int font);
    // The cell DrawLabel would write text in at (x, y) with the DC's alignment.
    RECT LabelBox(CDC* dc, int x, int y, const std::string& text, int font);
    // 0 none, 1 pane 0, 2 pane 1.
    int GetWaveFrame() const;
    int GetFFTFrame() const;
    int Get3DSpecFrame() const override;
    int GetTimeGraphFrame(int selector) const;
    int UpdateAnalysisFlags();
    void MarkVisibleFrames();
    void FixFrameKinds();
    int HitTestKind(POINT point);
    int HitTestChannel(POINT point);
    // Passes that drew, threaded or not (tests and benchmarks count them).
    std::atomic<int> m_nPasses{0};
    // The values the buffer handlers change while a device runs, copied into m_drawParam.
    void TakePassCopies();
    // ChMode 3 with a mono format is channel 1 alone from then on.
    void ApplyMonoChMode();

    // --- waveform window and wavelet levels ----------------------------------------------------
    void LoadWaveWindow(int force);
    // The waveform window's pages for the stretch LoadWaveWindow writes at the present format,
    // zoom and panes are laid out on a thread of their own, ahead of the first pass (after an
    // open); nothing without a waveform pane.
    void PrefaultWaveWindow();
    void CalcWavelet(int ch);
    // The wavelet levels of the channel's current block put off until something reads them: a
    // live analysis that no picture shows is then replaced unread by the next one. The block
    // is kept as it is now; the levels are computed from it by CalcOwedWavelet, which
    // WaitDrawThread (and so every pass, and every change to what a pass reads) and TakeSpectra
    // (when it would read the store) run first. A CalcWavelet of the channel cancels them.
    void PutOffWavelet(int ch);
    void CalcOwedWavelet();

    // --- spectrum analysis ---------------------------------------------------------------------
    int CalcSpectrum(int ch);
    void AverageSpectrum(int ch);
    // AverageSpectrum, unless the block is the file's block the channel analysed last.
    void AverageBlockOnce(int ch);
    void RunningAverage(int ch);
    void MovingAverage(int ch);
    void CalcPeakList(int ch);
    int PickPeaks(int ch);
    static int PickBestPeaks(int maxCount, PeakEntry* list, const float* values, int from, int to,
                             float threshold);
    static void SortPeaks(PeakEntry* entries, int n, int mode);
    static void MarkHarmonics(PeakEntry* entries, int n);
    float SumSpectrum(const float* spectrum) const;
    void UpdatePeakHold();
    void UpdateAverageHold();
    void HoldMax(int ch);
    void AccumulateAverage(int ch);
    void ResetPeakHold();
    void ResetAverageHold();

    // --- transfer function ---------------------------------------------------------------------
    void UpdateTransFunc();
    void CalcTransFunc(int n, const float* output, const float* input);

    // --- what the controller's handlers change of a pass's input (each asserts that no drawing
    // thread runs: the handler waits for it first) ---------------------------------------------
    // The time span shown at zoom depth (clamped to the stack), in seconds.
    void SetWaveRange(int depth, double seconds) override;
    // The time span shown at the current zoom depth.
    double& WaveRangeNow() { return m_dWaveRange[std::clamp(m_nZoomDepth, 0, FRAME_ZOOM_LEVELS - 1)]; }
    void SetZoomDepth(int depth) override;
    void SetWaveFit(int fit);
    // The shown data range; -1, -1 has the waveform window read again.
    void SetDispRange(int64 start, int64 end);
    // The frame a popup command or a pick acts on.
    void SetContextFrame(int kind, int channel);
    // A settings page's group as a whole (SettingGroups.h): `SetGroup<FFTParamSettings>(data)`.
    template <class G>
    void SetGroup(const G& values)
    {
        static_assert(std::is_base_of_v<G, CFrameSet>, "not a settings group of the frame set");
        MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
        GroupOf<G>(*this) = values;
    }
    // 0 a file shown, 1 a capture, 2 a play (SetupFrames pushes it into the frames).
    void SetRunMode(int mode);
    // The layout (0 single, 1 side by side, 2 one above the other, 3 wavelet), the selected
    // pane, a pane's graph kind, the channel mode (0 channel 1, 1 channel 2, 2 both, 3 both
    // as one).
    void SetFrameMode(int layout);
    void SetSelectFrame(int pane);
    void SetFrameKind(int pane, int kind);
    void SetChMode(int mode);
    // Which analyses the next pass needs besides what its panes ask for.
    void SetNeeds(int wavelet, int spectrum);
    // The time of the first sample (has FALSE: none, the clock's time is shown).
    void SetTimeStamp(BOOL has, int64 seconds);
    // The data position the analysis has reached, and the block analysed.
    void SetAnalysisPos(int64 pos);
    void SetBlock(int64 pos, int len);
    void SetWindowLen(int len);
    // Spectrum overlays shown instead of the analysis.
    void SetOverlayMode(int on);
    // The spectra belong to no position: the next pass analyses afresh.
    void ForgetSpectra();
    // The counts of the running spectrum average and of the transfer-function average.
    void SetAverageCount(int n);
    void SetTransCount(int n);
    void ClearAverageStarts();
    void SetHoldStarts(int64 peakStart, int64 averageStart);
    // The frequency range shown at zoom level (clamped to the stack), in Hz.
    void SetFreqRange(int level, int low, int high);
    // The scale-and-readout font; the channel-header font and the overlay slots' colours of the
    // colour page.
    void SetScaleFont(const FontRecord& font);
    void SetHeaderFont(const FontRecord& font);
    void SetOverlayColors(const COLORREF (&colors)[FRAME_OVERLAYS]);
    // Channel ch's calibration: response time, correction constant, reference level, dB constant.
    void SetCalibration(int ch, double timeConst, double correctConst, double signalDB, double dbConst);

    // --- zoom stacks, selections and the analysis at a picked time (FrameSetZoom.cpp) -----------
    // The controller's services for the frames' pointer handling (null: none).
    void SetPointerOwner(IFramePointerOwner* owner) { m_pPointerOwner = owner; }
    IFramePointerOwner* PointerOwner() const override { return m_pPointerOwner; }
    CBitmap& PaneBuffer() override { return m_paneBuffer; }
    // Time zoom of the 3-D and map frames' selection (also pushes its frequencies).
    BOOL ZoomTime();
    // The waveform selection's spectrum as an overlay of each channel, beside the waveform.
    BOOL AnalyseSelection();
    // Byte positions of the waveform selection / of the 3-D and map time selection.
    BOOL GetWaveSelection(int64* start, int64* end);
    BOOL GetTimeSelection(int64* start, int64* end);
    // Double click at t seconds: the spectrum goes into the other pane (pane; a negative pane,
    // 2 less, when the layout changed and both panes must be drawn).
    BOOL AnalyseAtTime(double t, int* pane);
    // The frame of channel ch (clamped to 0 or 1) and kind k; null for a kind out of range.
    CWaveFrame* FrameOf(int ch, int k) const override;

    // --- overlays and the spectrum text file ---------------------------------------------------
    void AddOverlay(int ch, const float* data, int count, const std::string& name, int sampleRate,
                    int bDB, double time);
    void ClearOverlays();
    // Writes the current spectra, or in overlay mode the overlay slot, as a spectrum text file.
    BOOL SaveSpectrumFile(const std::string& path, int slot);
    // Adds the two spectra of a spectrum text file as overlays; the overlay mode becomes the
    // result.
    BOOL OpenSpectrumFile(const std::string& path);

    // --- pointer input and the frequency zoom (FrameSetPointer.cpp) ----------------------------
    // Each forwards the event to the frame under the pointer, which stays the same from a press
    // to its release; TRUE when the event was passed on.
    BOOL OnMouseMove(CDC* dc, UINT flags, POINT point, QWidget* view);
    BOOL OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view);
    BOOL OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view);
    BOOL OnRButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view);
    BOOL OnRButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view);
    BOOL OnLButtonDblClk(CDC* dc, UINT flags, POINT point, QWidget* view);
    // Pushes the frequency selection of the frame under the pointer on the zoom stack.
    BOOL ZoomFreq();
    // The cross-hair of channel c's 3-D (o 3) or map (o 4) frame at freq and the position's time.
    void LinkTimeGraphCursor(CDC* dc, int c, int o, double freq);
    // The owner's redraw of the panes, asked for by frames (a zoom step back, a stale band).
    void SetRedrawRequest(std::function<void()> request) { m_redrawRequest = std::move(request); }
    void RequestRedraw() override
    {
        if (m_redrawRequest)
            m_redrawRequest();
    }

    // --- the frames' context (FrameContext.h): reads of the members below (the frames' own
    // writes are private: the controller has the asserting setters) ----------------------------
    const WaveDspSettings& WaveDsp() const override { return *this; }
    const FFTDetailSettings& FFTDetails() const override { return *this; }
    int ZoomDepth() const override { return m_nZoomDepth; }
    int FreqZoomDepth() const override { return m_nFreqZoomDepth; }
    int64 ZoomStack(int depth) const override { return m_llZoomStack[depth]; }
    double WaveRange(int depth) const override { return m_dWaveRange[depth]; }
    int64 DispStart() const override { return m_llDispStart; }
    int64 DispEnd() const override { return m_llDispEnd; }
    int64 AnalysisPos() const override { return m_llAnalysisPos; }
    int RunMode() const override { return m_nRunMode; }
    int StartTick() const override { return m_nStartTick; }
    int BlockLen() const override { return m_nBlockLen; }
    int HasTimeStamp() const override { return m_bHasTimeStamp; }
    int64 TimeStamp() const override { return m_tTimeStamp; }
    int CaptureMs() const override { return m_nCaptureMs; }
    int RepaintPending() const override { return m_bRepaintPending; }
    CFFTEngine& Engine() override { return m_fft; }
    const WAVEFORMATEX& WaveFormat() const override { return m_wfx; }
    int OverlayMode() const override { return m_bOverlayMode; }
    int SelOverlay() const override { return m_nSelOverlay; }
    const OverlaySlots& Overlays() const override { return m_overlays; }
    OverlaySlots& Overlays() override { return m_overlays; }
    int FrameMode() const override { return m_nFrameMode; }
    int FrameKind(int pane) const override { return m_nFrameKind[pane]; }
    CFFT3DFrame& Frame3D(int ch) override { return m_fft3DFrame[ch]; }
    CFFTMapFrame& MapFrame(int ch) override { return m_fftMapFrame[ch]; }

    // 1. pointer state
    int m_bMouseCaptured = 0;
    int m_nCapturedKind = 0;
    int m_bRedraw = 0;
    // 2. transfer-function settings: TranFuncSettings
    // 3. text metrics: index 0 the scale font, 1 the header font
    int m_nCharWidth[2] = {0, 0};
    int m_nCharHeight[2] = {0, 0};
    // 4. level calibration per channel
    double m_dTimeConst[2] = {1.0, 1.0};
    double m_dCorrectConst[2] = {0.1, 0.1};
    double m_dSignalDB[2] = {94.0, 94.0};
    // 5. time of the first sample (and AbsTimeFlg of WaveDspSettings)
    int m_bHasTimeStamp = 0;
    int64 m_tTimeStamp = 0;
    // 6. the spectrum value that tells whether the holds must be updated
    float m_fHoldCheckValue = 1.0f;
    // 7. the active channel and the channel mode
    int m_nActiveCh = 0;
    int m_nChMode = 2;
    // 8. averaging count, overlay selection and requests, mouse buttons
    int m_nAverageCount = 0;
    int m_nSelOverlay = -1;
    int64 m_llSelectionPos = 0;
    int m_bOverlayRequest[2] = {0, 0};
    int m_bOverlayMode = 0;
    int m_nContextKind = 0;
    int m_bLButtonDown = 0;
    int m_bRButtonDown = 0;
    // 9. the frame objects, index = channel
    CWaveFrame m_waveFrame[2];
    CFFT2DFrame m_fft2DFrame[2];
    CFFT3DFrame m_fft3DFrame[2];
    CFFTMapFrame m_fftMapFrame[2];
    CWaveletFrame m_waveletFrame[2];
    // PutOffWavelet's blocks, by channel.
    struct OwedWavelet {
        bool owed = false;
        int wavelet = 0;
        std::vector<float> block;
    } m_owedWavelet[2];
    CTransFrame m_transFrame[2];
    // 10. a repaint asked for and not yet done
    int m_bRepaintPending = 0;
    // 11. zoom
    int64 m_llZoomStack[FRAME_ZOOM_LEVELS] = {};
    int m_nFreqZoomDepth = 0;
    // 12. the data position of the analysed block
    int64 m_llBlockPos = 0;
    // 13. spectrum stores; m_pSpec3D[ch] is also the array the peak search takes the channel's
    // levels in dB into; the holds' and averaging settings are FFTDetailSettings; nMeasureTime
    // is kept for the profile only
    float* m_pSpec3D[2] = {nullptr, nullptr};
    // The levels in m_pSpec3D[ch] are those of m_pSpectrum[ch] as it is, in dB of
    // m_dPeakLevelsRef[ch] (m_nPeakLevelsCount[ch] points): the spectrum's own conversion to dB
    // copies them instead of taking every logarithm again. Cleared by whatever else writes the
    // spectrum store.
    int m_bPeakLevelsKept[2] = {0, 0};
    double m_dPeakLevelsRef[2] = {0.0, 0.0};
    int m_nPeakLevelsCount[2] = {0, 0};
    float m_fSpectrumSum[2] = {0.0f, 0.0f};
    int64 m_tPeakHoldStart = 0;
    int64 m_tAverageHoldStart = 0;
    int m_nAverageIndex[2] = {0, 0};
    float* m_pPeakHold[2] = {nullptr, nullptr};
    float* m_pAverage[2] = {nullptr, nullptr};
    float* m_pAverageSum[2] = {nullptr, nullptr};
    float* m_pAverageStore[2][FRAME_AVERAGE_STORES] = {};
    int m_bAverageStarted[2] = {0, 0};
    // The file's block each channel analysed last and the average it gave: a block analysed
    // again unchanged (a redraw) shows that average and is not counted again, in the moving or
    // running average nor in the average hold (m_bSpectrumRepeated).
    std::vector<float> m_averagedBlock[2];
    std::vector<float> m_averagedSpectrum[2];
    int m_bSpectrumRepeated[2] = {0, 0};
    int m_nAverageExtent = 0;  // points of the average-hold arrays written since their reset
    // Leading points of the peak-hold arrays that hold a level (the reset value or one held);
    // the rest is as allocated and is set to the reset value before a hold first reaches it.
    int m_nPeakHoldFilled = 0;
    int nMeasureTime = 10;
    int m_nPeakCount[2] = {0, 0};
    PeakEntry m_peaks[2][FRAME_MAX_PEAKS];
    // 14. m_bSpecInDB: the spectra have been converted to dB by a drawing pass.
    // m_llSpecPos: the analysis position the channel's spectrum belongs to (-1 none).
    // m_bSelectionPending: a waveform selection waits in m_pSpectrum for its transform.
    int m_bSpecInDB = 0;
    int64 m_llSpecPos[2] = {-1, -1};
    int m_bSelectionPending[2] = {0, 0};
    // 15. the frames by channel and kind
    CWaveFrame* m_pFrames[2][FRAME_KINDS] = {};
    // 16. the displayed data range, the run mode and the slice step
    int64 m_llDispStart = -1;
    int64 m_llDispEnd = -1;
    int m_nRunMode = 0;
    int m_nSliceStep = 1;
    // 17. 3-D and map settings: FFT3DSpecSettings
    // 18. wavelet display settings: WaveletSettings
    // 19. the engines of the frame set's own analyses
    CWaveletFilterBank m_wavelet;
    CFFTEngine m_fft;
    // 20. spectrum display and analysis settings (the rest: FFTParamSettings, FFTDetailSettings)
    int m_bNeedWavelet = 0;
    int FreqMax[FRAME_ZOOM_LEVELS] = {96000};
    int FreqMin[FRAME_ZOOM_LEVELS] = {0};
    int m_nSpecPoints = 0;
    int m_nSelPoints = 0;
    int m_bNeedSpectrum = 0;
    int m_bNeedTransFunc = 0;
    int m_nFrameMode = 2;
    int m_nSelectFrame = 0;
    int m_nFrameKind[2] = {0, 1};
    // 21. the tick at the start of the analysis
    int m_nStartTick = 0;
    // 22. colours: ColorSettings
    // 23. the data position the analysis has reached
    int64 m_llAnalysisPos = 0;
    // 24. the memory device context and the view's client device context (the controller
    // creates and deletes both)
    CDC m_dcMem;
    CBitmap m_paneBuffer;  // the panes' shared memory bitmap (PaneBuffer)
    CDC* m_pClientDC = nullptr;
    // 25. the capture time in milliseconds (profile key "MaxRange")
    int m_nCaptureMs = 0;
    // 26. waveform settings (the rest: WaveDspSettings)
    double m_dWaveRange[FRAME_ZOOM_LEVELS] = {10.0};
    int m_nZoomDepth = 0;
    // 27. fonts: the scale-and-readout font and the channel-header font
    FontRecord m_memFont;
    FontRecord m_dspFont;
    // 28. the drawing parameters and the drawing thread
    DrawParam m_drawParam;
    platform::DrawThread m_drawThread;
    struct PassHold;
    std::shared_ptr<PassHold> m_pPassHold;  // null unless a test holds the passes
    void ReleaseHeldPass();
    static void ArmHold(PassHold& hold);
    static void WaitHoldOpen(PassHold& hold);
    // 29. block and waveform window
    int m_nBlockLen = 0;
    int m_nBlockFirst = 0;
    int m_nBlockLast = 0;
    int m_nWindowFirst = 0;
    int m_nWindowLast = 0;
    int m_nWindowLen = 0;
    struct {
        int left = 0, right = 0, top = 0, bottom = 0;
    } m_rcGraph;
    // 30. sample stores
    float* m_pBlock[2] = {nullptr, nullptr};
    float* m_pSpectrum[2] = {nullptr, nullptr};
    float* m_pWaveWindow[2] = {nullptr, nullptr};
    // 31. transfer-function stores: the averages, the spectra of output and input, and the
    // results (index 0 gain in dB, index 1 phase in degrees)
    float* m_pCrossRe = nullptr;
    float* m_pCrossIm = nullptr;
    float* m_pInputPower = nullptr;
    float* m_pTransRe[2] = {nullptr, nullptr};
    float* m_pTransIm[2] = {nullptr, nullptr};
    float* m_pTransResult[2] = {nullptr, nullptr};
    int m_nTransCount = 0;
    // 32. the overlay slots
    OverlaySpectrum m_overlays[FRAME_OVERLAYS];
    // 33. the format of the data being analysed and drawn
    WAVEFORMATEX m_wfx;

private:
    // The frames' own writes through their context, which assert nothing (a pointer handler's zoom
    // step, the 3-D picture's pass).
    void SetZoomDepthFromFrame(int depth) override { m_nZoomDepth = depth; }
    void SetFreqZoomDepthFromFrame(int depth) override { m_nFreqZoomDepth = depth; }
    void SetZoomStackFromFrame(int depth, int64 position) override { m_llZoomStack[depth] = position; }
    void SetDispRangeFromFrame(int64 start, int64 end) override
    {
        m_llDispStart = start;
        m_llDispEnd = end;
    }
    void SetAnalysisPosFromFrame(int64 position) override { m_llAnalysisPos = position; }
    void SetSliceStepFromFrame(int step) override { m_nSliceStep = step; }
    BOOL AllocateStores();
    // The array the peak search takes channel ch's levels in dB into: its copy for the 3-D
    // frames, or channel 0's where it has none.
    float* PeakLevels(int ch) const { return m_pSpec3D[ch] ? m_pSpec3D[ch] : m_pSpec3D[0]; }
    float* m_pStoreBlock = nullptr;  // the block every store above but the waveform window is a slice of
    platform::ZeroedPages m_waveWindowPages;  // both channels' waveform windows, on huge pages
    // The frame under point by the hit tests (which keep kind and channel while captured).
    CWaveFrame* FrameUnder(POINT point);
    // A button's release: to the captured frame, then the capture ends.
    BOOL Release(int& buttonDown, BOOL (CWaveFrame::*event)(CDC*, UINT, POINT, QWidget*), CDC* dc,
                 UINT flags, POINT point, QWidget* view);
    BOOL ReadSpectrumFile(const std::string& path);
    void CaptureOverlay(int ch, double seconds);
    int TransformInPlace(float* data, int n);
    IFramePointerOwner* m_pPointerOwner = nullptr;

    const WAVEFORMATEX* m_pOwnerFormat = nullptr;
    CWaveWnd* m_pOwnerWave = nullptr;
    QWidget* m_pOwnerView = nullptr;
    std::function<void()> m_redrawRequest;
    IFrameSetOwner* m_pDrawOwner = nullptr;
    std::recursive_mutex* m_pDrawLock = nullptr;  // the view surface's lock
    mutable std::recursive_mutex m_ownLock;        // the drawing lock without a view (tests)
    // A header strip drawn in place as the surface still holds it while nothing else wrote
    // there since: its fill, and the parts its texts wrote (everything else is the fill). The
    // next strip at the same place clears only those parts and repaints only what its texts
    // and those parts cover.
    // When the strip is kept and what it would draw is what it drew (the same texts at the same
    // places in the same fonts), nothing is drawn or repainted: only the state the drawing leaves
    // on the DC is set.
    struct HeaderStrip {
        QRect rc;
        std::uint64_t mark = 0;  // the surface's write mark of rc after the strip was drawn
        COLORREF fill = 0;
        std::vector<QRect> cells;
        std::string drawn;  // HeaderKey of what the strip drew (empty: nothing known)
        COLORREF bkColor = 0, textColor = 0;  // the state its drawing left
        int bkMode = 0;
    };
    // What DrawHeader would draw into the strip of ch on dc, as a string that is the same exactly
    // when the pixels are.
    std::string HeaderKey(const CDC* dc, int left, int top, int right, int bottom, int ch, BOOL withDate) const;
    std::string HeaderLevelText(int ch) const;
    HeaderStrip m_headerStrips[2];
    // While a strip is drawn in place: the parts its texts write are gathered here, and the
    // strip is cleared only over the kept strip's parts when there is one.
    std::vector<QRect>* m_pHeaderCells = nullptr;
    const std::vector<QRect>* m_pHeaderClear = nullptr;
};
