// CQuorvelObj: the controller, held by value in the view. It owns the frame set, the level
// meter, the block sizes, the file names and capture settings and the current sound format.
// OnCreate starts it when the view is created; OnDestroy shuts it down before the view goes.
#pragma once

#include "analysis/FrameSet.h"
#include "app/BlockSizes.h"
#include "app/LevelMeter.h"
#include "app/TextObj.h"
#include "audio/DigitalFilterSettings.h"
#include "common/WinTypes.h"

#include <memory>
#include <string>

class CDC;
class CQuorvelView;

class CQuorvelObj {
public:
    CQuorvelObj();
    virtual ~CQuorvelObj();
    CQuorvelObj(const CQuorvelObj&) = delete;
    CQuorvelObj& operator=(const CQuorvelObj&) = delete;

    // Start-up with the view: folders, settings, device contexts, the current format, the frame
    // set and the block sizes. FALSE when the frame set cannot start (it has shown why); start-up
    // ends there and OnDestroy then releases what was made without writing any setting.
    BOOL OnCreate(CQuorvelView* pView);
    // Shut-down: the device contexts, the drawing thread, the settings, the window position and
    // the frame set. Runs once; later calls, and calls without a start-up, do nothing.
    void OnDestroy();
    BOOL IsStarted() const { return m_bStarted; }

    // Writes "WinPos": "x" the left, "y" the top, "width" the right and "height" the bottom edge.
    static void SaveWindowPos(const RECT& rc);

    // The block-size rule for m_wfx, the current "BufferFlag" and the frame set's "Zero".
    BOOL ComputeBlockSizes();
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

    // Below major version 6 of the system the capture settings are limited to 44100 Hz, 16 bit.
    static void LimitCaptureSettings(int nOSMajor, int& nSampling, int& nBit);
    // The format the capture settings describe: PCM, StereoFlg + 1 channels.
    static WAVEFORMATEX CaptureFormat(int nSampling, int nBit, int nStereo);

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

    // Values the audio window will own once it exists; until then the controller holds them:
    // the "BufferFlag" index ("Param", read here, written by the audio window), the buffer bytes
    // and block frames the block-size rule sets, and the live digital filter settings (section
    // "Filter", read at start-up and written at shut-down).
    int m_nBufferFlag = 3;
    int m_nBufferBytes = 0;
    int m_nBlockFrames = 0;
    DigitalFilterSettings m_filter;

private:
    std::string InDocuments(const char* name) const;
    using PointerEvent = BOOL (CFrameSet::*)(CDC*, UINT, POINT, QWidget*);
    void ForwardPointer(PointerEvent event, UINT flags, POINT point);
    void InstallPointerHandling();
    void RemovePointerHandling();
    void FreeFloatBuffers();

    std::unique_ptr<CDC> m_clientDC;  // handed to the frame set as its client DC
    BOOL m_bCreated = FALSE;          // OnCreate has run
    BOOL m_bStarted = FALSE;          // ... and every step succeeded
    BOOL m_bDestroyed = FALSE;
};
