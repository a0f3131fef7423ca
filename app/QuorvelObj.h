// CQuorvelObj: the controller, held by value in the view. It owns the frame set, the audio
// window, the level meter, the block sizes, the file names and capture settings and the current
// sound format. OnCreate starts it when the view is created; OnDestroy shuts it down before the
// view goes.
#pragma once

#include "analysis/FrameSet.h"
#include "app/core/BlockSizes.h"
#include "app/core/LevelMeter.h"
#include "app/TextObj.h"
#include "app/dialogs/DegitalFilterDlg.h"
#include "audio/WaveOwner.h"
#include "audio/WaveWnd.h"
#include "common/WinTypes.h"

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class CDC;
class CQuorvelView;

class CQuorvelObj : public IWaveOwner {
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
    int SetCaptureTime(int nIndex);
    int TimeToBytes(double dSeconds, int nDivisor) const;
    // Resets the level meters and the frame set's spectrum and transfer averaging.
    void ResetMeters();
    // Opens a WAV file the program was given (command line, drop): the audio window checks it;
    // a refused file shows its message and leaves the current file as it was. On success the
    // audio window holds the file at position 0 with both buffer sets sized, and its format and
    // stamp are the controller's and the frame set's.
    BOOL OpenWaveFile(const std::string& strPath);
    // A WAV file was accepted: its format becomes the current and the frame set's format, the
    // block sizes follow it and the meters start afresh.
    void TakeFileFormat(const WAVEFORMATEX& wfx);

    // Below major version 6 of the system the capture settings are limited to 44100 Hz, 16 bit.
    static void LimitCaptureSettings(int nOSMajor, int& nSampling, int& nBit);
    // The format the capture settings describe: PCM, StereoFlg + 1 channels.
    static WAVEFORMATEX CaptureFormat(int nSampling, int nBit, int nStereo);
    // Stored capture settings that no device can run go back to their defaults: a rate other
    // than the six to 44100, bits other than 8, 16 or 24 to 16, a stereo flag other than 0 or 1
    // to 1.
    static void CheckCaptureSettings(int& nSampling, int& nBit, int& nStereo);

    CLevelMeter m_meter;  // m_fLevel, m_fMeterCoef, m_fMeanSquare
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
    CFrameSet m_frames;
    CTextObj m_textObj;
    CBlockSizes m_sizes;  // m_nBlockSamples, the restart wait and the remembered capture values
    std::string m_strTempWave;
    CWaveWnd m_wave;
    WAVEFORMATEX m_wfx;
    int m_bDrawn = 0;
    int m_nSampling = 44100;
    int m_nBit = 16;
    int m_nStereo = 1;
    std::string m_strWavePath;
    std::string m_strDocumentsDir;
    std::string m_strWorkDir;
    int64 m_llLastRead[2] = {0, 0};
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
    // Command 32810 and the calibration dialog's recording-level button; command 32811. Start
    // the program without a shell and without waiting; a missing program or a failed start is
    // shown in a message box. TRUE when the program was started.
    BOOL RunRecordLevelMixer();
    BOOL RunPlayLevelMixer();
    // ---- end of help and level-control programs ----

private:
    std::string InDocuments(const char* name) const;
    void FreeFloatBuffers();

    std::unique_ptr<CDC> m_clientDC;  // handed to the frame set as its client DC
    BOOL m_bCreated = FALSE;          // OnCreate has run
    BOOL m_bStarted = FALSE;          // ... and every step succeeded
    BOOL m_bDestroyed = FALSE;
};
