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
class QPrinter;
struct CPrintInfo;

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

    // ---- print margins ---------------------------------------------------------------------
    // The four margins in twips (1440 per inch), profile section "Margin"; 1 cm each by default.
    RECT m_rcMargin{567, 567, 567, 567};
    void LoadMargins();
    void SaveMargins();
    // ---- end of print margins ----------------------------------------------------------------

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
    // The font dialog for the scale-and-readout font: OK takes the font (at most 37 pixels
    // high) and its colour and lays the frames out again.
    void ChooseDisplayFont();
    static void LoadFont(FontRecord* pFont, const char* section, int index);
    static void SaveFont(const FontRecord& font, const char* section);
    static void ScaleFontForDC(LOGFONTW* pOut, const CDC* pDC, const LOGFONTW* pIn);
    // A recording, monitoring, play or repeat play runs (printing and the picture copy wait).
    BOOL DeviceRunning() const;

    // ---- drawing entry (QuorvelObjDraw.cpp) ----------------------------------------------------
    // The drawing rectangle for pDC: the printable page on a printer, (0, 0, 1600, 800) while
    // m_nDrawTarget is 1, else the view's client rectangle.
    RECT DrawRect(const CDC* pDC) const;
    // Draws the panes into pDC (print, preview, the picture copy).
    void DrawTo(CDC* pDC);
    // Draws the panes into the view.
    void Redraw();

private:
    std::string InDocuments(const char* name) const;
    void FreeFloatBuffers();

    std::unique_ptr<CDC> m_clientDC;  // handed to the frame set as its client DC
    std::shared_ptr<QPrinter> m_printer;  // made by Printer()
    BOOL m_bCreated = FALSE;          // OnCreate has run
    BOOL m_bStarted = FALSE;          // ... and every step succeeded
    BOOL m_bDestroyed = FALSE;
};
