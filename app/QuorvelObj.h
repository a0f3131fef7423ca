// CQuorvelObj: the controller, held by value in the view. It owns the frame set, the audio
// window, the level meter, the block sizes, the file names and capture settings and the current
// sound format. OnCreate starts it when the view is created; OnDestroy shuts it down before the
// view goes.
#pragma once

#include "analysis/FrameSet.h"
#include "app/core/BlockSizes.h"
#include "app/core/LevelMeter.h"
#include "app/DocumentOwner.h"
#include "app/TextObj.h"
#include "app/dialogs/DegitalFilterDlg.h"
#include "app/dialogs/PeakListDlg.h"
#include "audio/ProgressSink.h"
#include "audio/WaveOwner.h"
#include "audio/WaveWnd.h"
#include "common/WinTypes.h"

#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

class CDC;
class CQuorvelView;
class QPrinter;
struct SettingData;
struct CPrintInfo;

class CQuorvelObj : public IWaveOwner, public IFramePointerOwner, public IFrameSetOwner, public IDocumentOwner {
public:
    CQuorvelObj();
    virtual ~CQuorvelObj();
    CQuorvelObj(const CQuorvelObj&) = delete;
    CQuorvelObj& operator=(const CQuorvelObj&) = delete;

    // Start-up with the view: folders, settings, device contexts, the current format, the audio
    // window, the frame set and the block sizes. FALSE when the audio window or the frame set
    // cannot start (it has shown why); start-up ends there and OnDestroy then releases what was
    // made without writing any setting.
    BOOL OnCreate(CQuorvelView* pView);
    // Shut-down: the device contexts, the drawing thread, the settings, the window position, the
    // audio window and the frame set. Runs once; later calls, and calls without a start-up, do nothing.
    void OnDestroy();
    BOOL IsStarted() const { return m_bStarted; }

    // Writes "WinPos": "x" the left, "y" the top, "width" the right and "height" the bottom edge.
    static void SaveWindowPos(const RECT& rc);

    // The block-size rule for m_wfx, the audio window's "BufferFlag" and the frame set's "Zero";
    // writes the audio window's buffer bytes and block frames.
    BOOL ComputeBlockSizes() override;
    // Frees and allocates, zeroed, the float arrays of one path (0 m_pInBuf, 1 m_pOutBuf).
    BOOL AllocBlockBuffers(int nSet, int nFrames) override;
    float* BlockBuffer(int nSet, int nChannel) override;
    // The level meter of a block of one channel against the frame set's level reference,
    // kept in m_fLevel.
    float ComputeLevel(int nCount, const float* pSamples, int nChannel) override;
    // The main window's status line (and m_strStatusText).
    void SetStatusText(const std::string& strText) override;
    void PlayEnded() override;
    void TakeRecordStamp() override;
    // The audio window asks for a stop (size limit, vanished device): Stop with its save
    // question. A recording ended by a failed write (full disk) is finalised without the
    // question and stays unsaved, so the question comes at the next close or open.
    void StopRequested() override;
    // A range saved by the audio window becomes the current file.
    void RangeSaved(const std::string& strTarget) override;
    BOOL DisplayedRange(int64& llStart, int64& llEnd) const override
    {
        llStart = m_frames.m_llDispStart;
        llEnd = m_frames.m_llDispEnd;
        return llStart >= 0 && llEnd > llStart;
    }
    int SetCaptureTime(int nIndex);
    int TimeToBytes(double dSeconds, int nDivisor) const;
    // Resets the level meters and the frame set's spectrum and transfer averaging.
    void ResetMeters();
    // A WAV file was accepted: its format becomes the current and the frame set's format, the
    // block sizes follow it and the meters start afresh.
    void TakeFileFormat(const WAVEFORMATEX& wfx);

    // Pointer input from the view (device pixels, MK_* flags), passed to the frame set with the
    // view's window DC while holding the surface's drawing lock (QuorvelObjPointer.cpp).
    void OnMouseMove(UINT flags, POINT point);
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnRButtonDown(UINT flags, POINT point);
    void OnRButtonUp(UINT flags, POINT point);
    void OnLButtonDblClk(UINT flags, POINT point);
    // Command 32847 of the spectrum frames' selection menu: zoom into the selected frequencies.
    void ZoomFreq();
    // A command chosen in a frame's popup menu, with the frame's kind and channel.
    void OnFrameCommand(UINT id, int kind, int channel);
    // The panes must be drawn again (a zoom step).
    void RequestRedraw();
    // Command 32842 of the waveform's selection menu: the time zoom of the frame of channel ch
    // (only the frame whose menu was opened: the other's drag points are stale).
    void ZoomWave(int ch);
    // Command 32845: the selection's spectrum beside the waveform, as overlays.
    void AnalyzeSelection();
    // Arrow keys: the held arrows with Shift and Ctrl as the view last saw them.
    struct KeyState {
        bool left = false, up = false, right = false, down = false;
        bool shift = false, ctrl = false;
    };
    static constexpr UINT VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
    // Up and Down shorten and lengthen the waveform's time range (0.01 to 10 s), Left and Right
    // step the position by a hundredth of it; Shift and Ctrl take larger steps. Nothing during
    // a repeat play; a redraw when an arrow acted.
    void OnKeyDown(const KeyState& keys);
    // The release of an arrow key (VK_*) redraws every pane.
    void OnKeyUp(UINT key);
    // IFramePointerOwner: the spectrum at a double-clicked time.
    void AnalyzeAtTime(double seconds) override;
    // Posted: runs once the pointer event that asked for it has returned.
    void RedrawPanes(int pane) override;

    // Below major version 6 of the system the capture settings are limited to 44100 Hz, 16 bit.
    static void LimitCaptureSettings(int nOSMajor, int& nSampling, int& nBit);
    // The format the capture settings describe: PCM, StereoFlg + 1 channels.
    static WAVEFORMATEX CaptureFormat(int nSampling, int nBit, int nStereo);
    // Stored capture settings that no device can run go back to their defaults: a rate other
    // than the six to 44100, bits other than 8, 16 or 24 to 16, a stereo flag other than 0 or 1
    // to 1.
    static void CheckCaptureSettings(int& nSampling, int& nBit, int& nStereo);

    // --- the idle pump and analyse-and-draw ----------------------------------------------------
    // The pump: one block per turn while a device runs. 0 when it skipped its turn because the
    // drawing thread still runs, else 1.
    int OnIdle();
    void StartBackgroundDraw(CDC* target);
    // The pump draws a live pass at most every second screen refresh; every new block is still
    // analysed, and one it does not draw at once goes into the holds and average at once and
    // is drawn when the next pass is due (or before the device stops).
    bool LivePassDue() const;
    int LivePassIntervalMs() const;
    void StartLivePass();
    void OwePass();
    int DrawOwedPass();
    void FinishOwedPass();
    bool m_bPassOwed = false;
    // Wakes the event loop when an owed pass is due (the idle hook then draws it); one timer
    // for the whole run, stopped when a pass starts earlier.
    QTimer m_passTimer;
    int64 m_llLastPassMs = -1;  // platform::Clock() when the last live pass started, -1 none
    // Reads the block at the current position, analyses it and draws pane (-1 all) at once.
    void AnalyzeAndDraw(CDC* dc, int pane);
    // The main drawing entry (window, picture or printer); seeking 1 while a seek is held.
    void Draw(CDC* dc, int seeking);
    // Draws the view's window anew / into dc.
    void Redraw();
    void DrawTo(CDC* dc);
    // Redraw with a file's pass on the drawing thread: the caller goes on (showing the window)
    // while it draws, and the pass asks for its repaint when it ends.
    void DrawBeforeShow();
    // The view's client area (device pixels) changed.
    void OnSize(int width, int height);
    // A WAV file has just been opened: display state back to the start.
    void ResetAfterOpen();
    // The pump runs from the idle hook while a device runs (only from the outermost event loop).
    void UpdateIdleHook();
    // Analyses run so far (tests and benchmarks count them).
    int m_nAnalyses = 0;
    // Idle turns that reached the pump.
    int m_nIdleTurns = 0;
    // Live passes run on the drawing thread; text may be drawn off the user-interface thread
    // (Qt 6 always allows it). Without it the pump draws synchronously.
    bool m_bThreadedText = true;
    bool m_bPassInThread = false;  // AnalyzeAndDraw's pass goes to the drawing thread (DrawBeforeShow)

    // What the graph frames read of the audio window (installed as their reader at start-up).

    // IFrameSetOwner
    BOOL FileLoaded() override { return m_wave.m_bFileLoaded ? TRUE : FALSE; }
    int ReadWaveBytes(int64 pos, int count, BYTE* buf) override;
    void FilterFromReset(float* ch1, float* ch2, int frames) override;
    float ChannelLevel(int ch) override { return m_meter.m_fLevel[ch & 1]; }
    void DrawPassEnded() override;

    CLevelMeter m_meter;  // m_fLevel, m_fMeterCoef, m_fMeanSquare
    std::string m_strStatusText;  // the status line's last text
    int m_nSavedWaveAuto = 0;
    int m_nSavedWave16Min = 0;
    int m_nSavedWave16Max = 0;
    int m_bUnsaved = 0;
    CQuorvelView* m_pView = nullptr;
    int m_nFreqMinSave = 500;
    int m_nFreqMaxSave = 3000;
    int m_nFreqPlace = 2;
    int m_nIntPlace = 2;
    std::string m_strCopyFileName;
    std::string m_strSaveCSVFile;
    std::string m_strFFTSpectrum;
    std::string m_strFFTSpectrumOpen;
    int m_nDrawTarget = 0;
    RECT m_rcDraw{0, 0, 0, 0};
    RECT m_rcPicture{0, 0, 1600, 800};  // the drawing rectangle while m_nDrawTarget is 1
    CFrameSet m_frames;
    CTextObj m_textObj;
    CBlockSizes m_sizes;  // m_nBlockSamples, the restart wait and the remembered capture values
    std::string m_strTempWave;
    // A recording target chosen in the settings while the recording file still holds a take
    // (a recording runs or is unsaved): it waits here and becomes m_strTempWave when the next
    // recording starts, after that recording's save question. Empty when nothing waits.
    std::string m_strNextTempWave;
    CWaveWnd m_wave;
    WAVEFORMATEX m_wfx;
    int m_bDrawn = 0;
    int m_nSampling = 44100;
    int m_nBit = 16;
    int m_nStereo = 1;
    std::string m_strDocumentsDir;
    std::string m_strWorkDir;
    float* m_pInBuf[2] = {nullptr, nullptr};   // allocated with new[] when buffers are sized
    float* m_pOutBuf[2] = {nullptr, nullptr};
    // The open digital filter panel (null while it is closed); destroyed before the audio
    // window that holds its settings shuts down.
    QPointer<CDegitalFilterDlg> m_pFilterDlg;

    // --- print margins ------------------------------------------------------------------------
    // The four print margins in twips, section "Margin" ("top", "bottom", "left", "right"),
    // 567 each by default. Read at start-up; written when page setup is confirmed.
    RECT m_rcMargin{567, 567, 567, 567};
    void LoadMargins();
    void SaveMargins() const;
    // -------------------------------------------------------------------------------------------

    // ---- Help and level-control programs (QuorvelObjHelp.cpp) ----
    // Help ids: kHelpIdCommand + a command id (menu, tool bar), kHelpIdDialog + a dialog or page
    // template id; 0 is the contents, as is the main window (kHelpIdMainWindow).
    static constexpr UINT kHelpIdCommand = 0x10000;
    static constexpr UINT kHelpIdDialog = 0x20000;
    static constexpr UINT kHelpIdMainWindow = kHelpIdDialog + 128;
    // The help topic (page) of a help id; 4, the contents, for 0 and every id not in the table.
    static int HelpTopicFromId(UINT nId);
    // Shows the topic of a help id in the help window, which reports a missing page itself.
    // nCmd, the caller's help command, is not used.
    void ShowHelp(UINT nId, UINT nCmd = 0);
    // The desktop's recording-level or playback-level control, from the first row of a fixed
    // table whose programs are all found in the absolute folders of PATH.
    struct LevelMixerCommand {
        std::string program;  // absolute path
        std::vector<std::string> arguments;
    };
    static BOOL FindLevelMixer(BOOL bRecord, LevelMixerCommand& command);
    // The message when FindLevelMixer finds nothing: what is missing (a terminal for alsamixer,
    // or both pavucontrol and alsa-utils).
    static std::string NoLevelMixerMessage();
    // Command 32810 and the calibration dialog's recording-level button; command 32811. Start
    // the program without a shell and without waiting; a missing program or a failed start is
    // shown in a message box. TRUE when the program was started.
    BOOL RunRecordLevelMixer();
    BOOL RunPlayLevelMixer();
    // ---- end of help and level-control programs ----

    // ---- printing, page setup, clipboard copies and fonts (QuorvelObjPrint.cpp) -------------
    // The print job in progress (null outside a job); the view sets it before each page.
    CPrintInfo* m_pPrintInfo = nullptr;
    void SetPrintInfo(CPrintInfo* pInfo) { m_pPrintInfo = pInfo; }
    // The printer of the run (high resolution, full-page mode): page setup edits it, print and
    // preview use it. Made when first asked for.
    QPrinter& Printer();
    // The printer query before page setup, print and preview: FALSE, after message 41510 with
    // the information icon, when there is no printer. With the PDF file printer the output goes
    // to the documents folder under the open file's name (DefaultPdfPath).
    BOOL QueryPrinter();
    std::string DefaultPdfPath() const;
    // Page setup with the margins in hundredths of a millimetre; OK stores them, Cancel changes
    // nothing.
    void PageSetup();
    // pOut := rcPage less the margins in pDC's pixels; unchanged on a DC without attribute
    // context.
    void GetPrintRect(const CDC* pDC, const RECT& rcPage, RECT* pOut) const;
    // The view as the screen shows it, to the clipboard as an image (under the drawing lock).
    void CopyBitmap();
    // The panes drawn into a 1600 x 800 picture (160 x 80 mm), to the clipboard as SVG together
    // with a raster rendering of the same picture.
    void CopyMetafile();
    // The panes drawn into pPicture (a picture DC) as the window lays them out: in the client
    // rectangle, with the window's fonts (pPicture's reference resolution := the window's), so
    // the copy shows every mark and label the window shows. Without a shown view, 1600 x 800 at
    // twice the fonts' height. Returns the rectangle drawn.
    RECT DrawPicture(CDC* pPicture);
    // The rectangle the picture copy lays the panes out in: the view's client rectangle, or
    // 1600 x 800 without one (*pFromView says which).
    RECT PictureRect(bool* pFromView = nullptr) const;
    // The font dialog for the scale-and-readout font: OK takes the font (at most 37 pixels
    // high) and its colour and lays the frames out again.
    void ChooseDisplayFont();
    static void LoadFont(FontRecord* pFont, const char* section, int index);
    static void SaveFont(const FontRecord& font, const char* section);
    static void ScaleFontForDC(LOGFONTW* pOut, const CDC* pDC, const LOGFONTW* pIn);
    // A recording, monitoring, play or repeat play runs (printing and the picture copy wait).
    BOOL DeviceRunning() const;

    // ---- sound device choice (QuorvelObjDevices.cpp) ----------------------------------------
    // The sound device command: takes a fresh device list, lists every playback and recording
    // device whose description can be read, with "SoundCard" "DevIdNo1" / "DevIdNo2" selected,
    // and after OK stores the chosen device numbers there (-1 for a list without a selection);
    // Cancel writes nothing. Until a choice is stored, device 0 of each direction is used.
    BOOL SelectSoundCard();

    // ---- drawing entry (QuorvelObjDraw.cpp) ----------------------------------------------------
    // The drawing rectangle for pDC: the printable page on a printer, m_rcPicture while
    // m_nDrawTarget is 1, else the view's client rectangle.
    RECT DrawRect(const CDC* pDC) const;

    // ---- the frames' view of the audio window (QuorvelObjWaterfall.cpp) ----
    // Installed after the frame set starts, removed when the controller shuts down.
    void InstallFrameSources();
    void RemoveFrameSources();
    std::unique_ptr<IWaterfallSource> m_pWaterfallSource;
    IWaterfallSource* m_pPrevWaterfallSource = nullptr;

    // ---- settings record and sheet (QuorvelObjSettings.cpp) ---------------------------------
    // Fills every field but pBufferFlag from the controller, the frame set and the audio window
    // (the time range and the frequency range of the current zoom levels).
    void GetSettings(SettingData& data) const;
    // Applies the record (after waiting for the drawing thread): the FFT size and capture time,
    // the capture settings, the waveform settings (a fitted range from the new capture time),
    // then every display and analysis setting.
    void SetSettings(const SettingData& data);
    // Runs the sheet at tab nPage; TRUE after OK (the pages stored into data). nPage becomes the
    // tab in use when the sheet closed, after OK and Cancel alike.
    BOOL RunSettingsSheet(int& nPage, SettingData& data);
    // The Settings command.
    void EditSettings();
    // Remembers the FFT size and capture settings before the sheet opens, and the restart wait.
    void PrepareCaptureTiming();
    // After OK: a changed FFT size or capture format restarts a running recording or
    // monitoring after the old capture time plus one second.
    void RestartCaptureIfChanged();
    // The recording target the settings show and shut-down stores: the waiting one, if any.
    const std::string& NextTempWave() const { return m_strNextTempWave.empty() ? m_strTempWave : m_strNextTempWave; }
    // A new recording starts: the waiting target becomes the recording file.
    void TakeNextTempWave();
    // ---- end of settings ----------------------------------------------------------------------

    // ---- device commands (QuorvelObjDevice.cpp) ---------------------------------------------
    // The position slider of the main window, once there is one; until then a no-op.
    class ISliderBar {
    public:
        virtual ~ISliderBar() = default;
        virtual void SetRange(int64 /*llMin*/, int64 /*llMax*/, BOOL /*bRepaint*/) {}
        virtual void SetPos(int64 /*llPos*/) {}
    };
    ISliderBar* m_pSlider = &m_noSlider;
    void SetSliderBar(ISliderBar* pSlider) { m_pSlider = pSlider ? pSlider : &m_noSlider; }
    // IWaveOwner: the status lines' slider calls.
    void SliderRange(int64 llMin, int64 llMax) override { m_pSlider->SetRange(llMin, llMax, TRUE); }
    void SliderPos(int64 llPos) override { m_pSlider->SetPos(llPos); }
    // Monitoring on and off (off stops only the device; Stop also resets the panes).
    void ToggleMonitor();
    // Records into m_strTempWave, which becomes the current file. With an unsaved recording
    // the save question comes first; Cancel keeps it and records nothing. FALSE when nothing
    // was started.
    BOOL StartRecord();
    void Play();
    void TogglePause();
    // Repeat play of bytes [llStart, llEnd) of the current file, both rounded to whole frames.
    void PlayRange(int64 llStart, int64 llEnd);
    void RepeatPlayDisplayed();
    // Repeat play of the waveform frame's selection (popup command 32844) and of the selected
    // times of a 3-D or time-frequency frame (32860); nothing without a selection.
    void RepeatPlayWaveSelection();
    void RepeatPlayTimeSelection();
    void Rewind();
    void FastForward();
    // Stops whatever runs; 1 when a recording or a monitoring was stopped.
    int Stop();
    // The main window closes: Stop, a short wait after a capture, and the save question unless
    // the stop of a recording has just asked it. TRUE when the close may go on (FALSE after
    // Cancel, or a save that failed).
    BOOL OnClose();
    // The program is ended by a signal: the devices stop and a recording is finalised, without
    // any question; the recording stays in m_strTempWave.
    void StopForQuit();
    // A one-channel format: no pane shows the transfer function, channel 1 is analysed.
    void FixChannelsForMono();

    // ---- display commands (QuorvelObjDisplay.cpp) -------------------------------------------
    // The pane the graph-kind commands change (two-pane layouts); no redraw.
    void SelectFirstFrame();
    void SelectSecondFrame();
    // Channel choice: switching off the only channel shown shows the other one; the holds,
    // the averages and the transfer averaging start afresh.
    void ToggleChannel1();
    void ToggleChannel2();
    // The graph kind of the selected pane: waveform, power spectrum, transfer function, 3-D
    // spectrum, time-frequency chart.
    void ShowWave();
    void ShowPowerSpectrum();
    void ShowTransferFunction();
    void Show3D();
    void ShowTimeFreqChart();
    // The pane layouts: one pane, side by side, one above the other, the wavelet pane.
    void SetSingleLayout();
    void SetHorizontalLayout();
    void SetVerticalLayout();
    void SetWaveletLayout();
    // Peak holds, averages and overlays back to empty; overlay mode off.
    void ResetSpectrum();
    // Command 32849 of the 3-D and time-frequency menu: zoom into the selected times.
    void ZoomTime();
    // The pane (0 or 1) under a point in view coordinates.
    int FrameFromPoint(POINT point) const;
    // The panes' kinds made consistent before the command states are shown: in a two-pane
    // layout the two panes never show the same kind, and no pane keeps a 3-D or
    // time-frequency graph while the analysis length exceeds 131072 samples.
    void NormalizePaneKinds();

    // ---- WAV file commands (QuorvelObjFile.cpp) ------------------------------------------------
    // The document (the main window): its name and title, and the recent-file list.
    using IDocument = ::IDocument;
    IDocument* m_pDocument = &m_noDocument;
    void SetDocument(IDocument* pDocument) override { m_pDocument = pDocument ? pDocument : &m_noDocument; }
    // Opens a WAV file as the current file: refused (FALSE, nothing changed) while a device
    // runs, for an extension other than "wav" (any case) and for a file whose header fails.
    // bAddToRecent FALSE leaves the recent-file list alone (a saved range).
    BOOL OpenWave(const std::string& strPath, BOOL bAddToRecent = TRUE);
    // Whether OpenWave would take strPath (the extension and the header, read only); FALSE
    // after the refusal's message.
    BOOL CanOpenWave(const std::string& strPath);
    // The current WAV file: the one place it is kept is the audio window (the file it took last,
    // or the recording while it runs); empty before the first.
    const std::string& WavePath() const { return m_wave.CurrentFile(); }
    // IDocumentOwner: the document's open, save and save question, and the files it names.
    BOOL OpenDocumentFile(const std::string& strPath) override;
    BOOL CanOpenDocumentFile(const std::string& strPath) override { return CanOpenWave(strPath); }
    BOOL SaveDocumentFile(const std::string& strPath) override { return SaveWave(strPath); }
    BOOL QuerySaveDocument() override { return QuerySaveRecording(); }
    const std::string& CurrentFile() const override { return m_wave.CurrentFile(); }
    const std::string& RecordingFile() const override { return m_strTempWave; }
    // The File Open command: the save question, the file dialog, then OpenWave.
    void FileOpen();
    // Save As: asks for a name ("SaveFileName") and saves the current file there. FALSE when
    // cancelled or failed.
    BOOL FileSaveAs();
    // Saves the current file as strTarget: the recording file is moved, any other copied; the
    // target is replaced only by a complete copy. The saved file becomes the current file.
    BOOL SaveWave(const std::string& strTarget);
    // Copies or moves a file under the progress dialog; TRUE when it completed.
    BOOL SaveWithProgress(const std::string& strSource, const std::string& strTarget, BOOL bMove);
    // A move that cannot rename (another file system, a folder that may not be changed) copies;
    // the source then stays where removing it fails.
    BOOL CopyOrMoveFile(const std::string& strSource, const std::string& strTarget, BOOL bMove,
                        IProgressSink& sink);
    // Before the current file is dropped (close, open, new): stops the devices and asks whether
    // an unsaved recording is to be saved. FALSE when the caller must not go on (Cancel, or a
    // save that failed). *pbNotSaved, when given, tells whether the answer was Yes but the
    // Save As was cancelled, so that the recording lies only in the recording file; it then
    // stays marked unsaved, and only a No drops the mark without a save.
    BOOL QuerySaveRecording(BOOL* pbNotSaved = nullptr);
    // A take an earlier run left in a recording file without saving it (killed or ended by a
    // signal while it was unsaved; found by its mark in the settings or by a header that
    // declares less than the file holds). Offered at start-up and before a recording replaces
    // it: the header gets the sizes from the file's length, then "前回の録音が保存されていません。
    // 保存しますか？": Yes Save As (moved), No the next recording may overwrite it, Cancel (or a
    // cancelled Save As) keeps it and returns FALSE, so that no recording replaces it.
    BOOL OfferLeftRecording(const std::string& strPath);
    BOOL OfferLeftRecordingAtStart() { return m_strLeftRecording.empty() ? TRUE : OfferLeftRecording(m_strLeftRecording); }
    // Whether strPath is a take this program left unsaved, by the rule the start-up offer uses:
    // the take of an earlier run (marked in the settings, or the recording target when its
    // header declares less than the file holds and nothing valid follows the data) or this
    // run's unsaved recording in the recording target. Only such a file is ever repaired, and a
    // command that writes the recording target offers it first.
    BOOL IsLeftTake(const std::string& strPath) const;
    // Writes the sizes from the file's length into a left take's header (IsLeftTake) when it
    // declares less than the file holds; any other file is never written.
    void RepairLeftTake(const std::string& strPath);
    // A recording stopped whose target path no longer names the file recorded into: says so and
    // offers to save the take from the file still open; the saved file becomes the current one
    // (none when it was given up).
    void OfferLostTake();
    // Before a command writes the recording target (a recording, the wavelet filter): a take
    // still only there is offered as at start-up. FALSE: the command goes no further.
    BOOL OfferTakeBeforeWriting(const std::string& strTarget);
    // The command a No to the save question was asked for did nothing: the take stays unsaved
    // and marked, as before the question.
    void KeepTakeIfNothingDone();
    // The settings' mark of the file that holds an unsaved take (empty: none).
    void MarkUnsavedRecording(const std::string& strPath);
    // Whether a recording may go into the recording target: a name ending in .wav, and an
    // existing file there either a WAV file or a left take (IsLeftTake). FALSE after the message.
    BOOL CheckRecordTarget() const;
    std::string m_strLeftRecording;  // a take of an earlier run not yet saved or given up
    BOOL m_bTakeGivenUp = FALSE;      // the last save question was answered No

    // ---- calibration (QuorvelObjCalib.cpp) and the wavelet filter (QuorvelObjWavelet.cpp) ----
    // Command 32873: waveform above, power spectrum below, both channels; monitoring under the
    // calibration dialog; OK stores the response times, the level references, the reference
    // levels and the spectrum's dB references. Monitoring stops and the waveform's vertical
    // range comes back either way; the layout stays.
    void Calibrate();
    // Command 32792: the current file filtered through the wavelet bank, with the wavelet and
    // band gains chosen in the dialog, into the recording file, which becomes the current,
    // unsaved file. Nothing changes when there is not room for it, the save question is
    // cancelled (or its Save As), the dialog is cancelled or the job does not complete.
    void WaveletFilterFile();

    // ---- spectrum and waveform exports, peak list (QuorvelObjExport.cpp) ----------------------
    // Every file is written through a temporary file that replaces the target only when complete;
    // a failed write shows one message and leaves an existing file as it was.
    // The spectrum of each channel that has one as CSV, through the export dialog.
    void SaveAsciiSpectrum();
    // The live spectra, or in overlay mode the overlay chosen, as a spectrum text file.
    void SaveSpectrum();
    // A spectrum text file read back as overlays of both channels, shown over the spectrum.
    void OpenSpectrum();
    // The waveform selection (at most 4.0 s) as CSV text.
    void SaveRangeCsv();
    // The shown waveform range as a WAV file, without the digital filter.
    void SaveDisplayedRange();
    // The whole data through the digital filter as a WAV file.
    void SaveFilteredData();
    // frames sample frames of ch1 (and ch2 for a stereo wfx) as CSV lines with two decimals.
    // FALSE after one message when the file cannot be written.
    static BOOL WriteSamplesText(std::string path, int frames, const WAVEFORMATEX& wfx, const float* ch1,
                                 const float* ch2);
    // Opens the peak list over the main window, or closes it.
    void TogglePeakList();
    BOOL PeakListOpen() const { return m_pPeakList && m_pPeakList->m_bOpen ? TRUE : FALSE; }
    void ClosePeakList();
    // A chosen peak: the channel's spectrum cursor on bin when that spectrum is shown.
    void MovePeakCursor(int ch, int bin);
    PeakListCopies m_peakCopies;
    QPointer<CPeakListDlg> m_pPeakList;
    // ---- end of exports ------------------------------------------------------------------------

private:
    // The graph kind of the selected pane and the pane layout, with their resets and redraw.
    void ShowPaneKind(int kind);
    void ToggleChannel(int toggled);  // 0 channel 1, 1 channel 2
    void SetPaneLayout(int layout);
    // Draws the view's window at once (seeking 1 while an arrow key is held).
    void DrawView(int seeking);
    // Resets the display state for a newly opened file and has the view draw it anew.
    void ResetAndDrawAfterOpen();
    // The capture start common to monitoring and recording; FALSE (nothing changed) when the
    // device cannot be opened.
    BOOL StartCapture();
    // Opens the playback device on the current file and plays it once (mode 0) or repeats
    // [llStart, llEnd) (mode 1); a failed start leaves the run mode at 0.
    void StartPlayback(int nMode, int64 llStart, int64 llEnd);
    // Saves strSource (moved when bMove) as strTarget; the current file follows when it was
    // the source. 1 saved, 0 failed.
    BOOL SaveFileAs(const std::string& strSource, const std::string& strTarget, BOOL bMove);
    // The Save As dialog; FALSE when cancelled, else the chosen name in strPath.
    BOOL PromptSaveName(std::string& strPath);
    ISliderBar m_noSlider;
    IDocument m_noDocument;
    BOOL m_bAsking = FALSE;   // the save question is open (Stop does not ask again)
    int m_nSaveOutcome = 0;   // the last save question asked: 1 went on, -1 stopped the caller
    // What a capture start replaces and its end gives back (monitoring, or a recording that
    // failed to start): the loaded file's format and the audio window's loaded flag. The
    // current file itself stays the audio window's: a capture only opens a recording target.
    struct FileBeforeCapture {
        BOOL bSaved = FALSE;
        WAVEFORMATEX wfx{};
        WAVEFORMATEX waveWfx{};
        int bFileLoaded = 0;
        int bHasTimeStamp = 0;  // the frame set's stamp of the file
        int64 tTimeStamp = 0;
        int64 tWaveStart = 0;   // the audio window's start time of the file
    };
    FileBeforeCapture m_fileBeforeCapture;
    void RestoreFileAfterCapture();
    // A recording has ended (and its save question been answered): the audio window takes the
    // take, or the file the question saved it as, at its start.
    void TakeRecording();
    // The panes read the current file afresh: the waveform window is loaded again at the next
    // pass, and the view is drawn anew.
    void ReloadPanes();
    BOOL m_bQuitting = FALSE; // a quit by signal: no question

    std::string InDocuments(const char* name) const;
    using PointerEvent = BOOL (CFrameSet::*)(CDC*, UINT, POINT, QWidget*);
    void ForwardPointer(PointerEvent event, UINT flags, POINT point);
    void InstallPointerHandling();
    void RemovePointerHandling();
    // The analyses the panes need, on the current blocks (pump and analyse-and-draw); with live
    // (the pump) the wavelet levels are put off until a pass reads them.
    void RunAnalyses(bool live = false);
    // The live filter over both blocks (it changes them only while it is on).
    void LiveFilter(float* ch1, float* ch2, int frames);
    void FreeFloatBuffers();

    std::unique_ptr<CDC> m_clientDC;  // handed to the frame set as its client DC
    std::shared_ptr<QPrinter> m_printer;  // made by Printer()
    BOOL m_bCreated = FALSE;          // OnCreate has run
    BOOL m_bStarted = FALSE;          // ... and every step succeeded
    BOOL m_bDestroyed = FALSE;
};
