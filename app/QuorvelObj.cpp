#include "app/QuorvelObj.h"

#include "app/QuorvelView.h"
#include "app/dialogs/ProgressDlg.h"
#include "common/CommonFunctions.h"
#include "platform/Clock.h"
#include "platform/DC.h"
#include "platform/EventLoop.h"
#include "platform/Paths.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

#include <QMainWindow>
#include <QStatusBar>

#include <new>

namespace {

constexpr const char* kSpecName = "SpecName";
constexpr const char* kParameter = "Parameter";

}  // namespace

CQuorvelObj::CQuorvelObj()
{
    m_wfx = CaptureFormat(44100, 16, 1);
    m_frames.SetTimeStamp(TRUE, platform::Clock().WallMs() / 1000);
    m_wave.m_tStart = m_frames.m_tTimeStamp;
    m_meter.m_fLevel[0] = m_meter.m_fLevel[1] = 0.0f;
}

CQuorvelObj::~CQuorvelObj()
{
    // The view calls OnDestroy first; this only guards a controller whose view never did.
    OnDestroy();
}

std::string CQuorvelObj::InDocuments(const char* name) const
{
    // Without a documents folder the default is the bare file name.
    return m_strDocumentsDir.empty() ? std::string(name) : m_strDocumentsDir + "/" + name;
}

WAVEFORMATEX CQuorvelObj::CaptureFormat(int nSampling, int nBit, int nStereo)
{
    return MakePcmFormat(DWORD(nSampling), WORD(nBit), WORD(nStereo + 1));
}

void CQuorvelObj::CheckCaptureSettings(int& nSampling, int& nBit, int& nStereo)
{
    switch (nSampling) {
    case 11025: case 22050: case 44100: case 48000: case 96000: case 192000: break;
    default: nSampling = 44100;
    }
    if (nBit != 8 && nBit != 16 && nBit != 24)
        nBit = 16;
    if (nStereo != 0 && nStereo != 1)
        nStereo = 1;
}

void CQuorvelObj::LimitCaptureSettings(int nOSMajor, int& nSampling, int& nBit)
{
    if (nOSMajor < 6) {
        if (nSampling > 44100)
            nSampling = 44100;
        if (nBit > 16)
            nBit = 16;
    }
}

BOOL CQuorvelObj::OnCreate(CQuorvelView* pView)
{
    if (m_bCreated)
        return m_bStarted;
    m_bCreated = TRUE;

    // No sample buffers or data read yet, nothing unsaved, the view as the drawing target
    m_pInBuf[0] = m_pInBuf[1] = m_pOutBuf[0] = m_pOutBuf[1] = nullptr;
    m_pView = pView;
    // Passes and cursor updates hold the lock of the surface the view's window DCs draw into.
    m_frames.SetDrawLock(pView ? &pView->Surface()->DrawLock() : nullptr);
    m_bUnsaved = 0;
    m_nDrawTarget = 0;
    InstallProgressDialog();  // the long file jobs run under the progress dialog

    // 4-5: the folders
    m_strDocumentsDir = platform::DocumentsFolder();
    m_strWorkDir = platform::CurrentFolder();

    // The print margins
    LoadMargins();

    // 7: the export and save names and the spectrum export values
    m_strFFTSpectrum = GetProfileString(kSpecName, "FFTSpectrum", InDocuments("test.csv"));
    m_strFFTSpectrumOpen = GetProfileString(kSpecName, "FFTSpectrumOpen", InDocuments("test.csv"));
    m_strSaveCSVFile = GetProfileString(kParameter, "SaveCSVFile", InDocuments("test.csv"));
    m_strCopyFileName = GetProfileString(kParameter, "CopyFileName", InDocuments("copy.wav"));
    m_nFreqMinSave = GetProfileInt(kParameter, "FreqMinSave", 500);
    m_nFreqMaxSave = GetProfileInt(kParameter, "FreqMaxSave", 3000);
    m_nFreqPlace = GetProfileInt(kParameter, "FreqPlace", 2);
    m_nIntPlace = GetProfileInt(kParameter, "IntPlace", 2);

    // 8: the client DC of the view and the memory DC compatible with it
    m_clientDC = std::make_unique<CDC>();
    if (pView)
        m_clientDC->CreateWindowDC(pView->Surface());
    m_frames.m_pClientDC = m_clientDC.get();
    m_frames.m_dcMem.CreateCompatibleDC(m_clientDC.get());

    // 9: the filter panel follows the rate of the audio window's current format.
    m_wave.m_dlgFilter.m_pSampleRate = &m_wave.m_wfx.nSamplesPerSec;

    m_bDrawn = 0;

    // 11: the current format from the capture settings
    m_nSampling = GetProfileInt(kParameter, "Sampling", 44100);
    m_nBit = GetProfileInt(kParameter, "Bit", 16);
    m_nStereo = GetProfileInt(kParameter, "StereoFlg", 1);
    CheckCaptureSettings(m_nSampling, m_nBit, m_nStereo);
    m_wfx = CaptureFormat(m_nSampling, m_nBit, m_nStereo);

    // The temporary recording file
    m_strTempWave = GetProfileString(kParameter, "TempFileName2", InDocuments("temp.wav"));
    // A take of an earlier run that was never saved: marked in the settings, or a recording
    // whose header was never finished (the program was killed).
    m_strLeftRecording = GetProfileString(kParameter, "UnsavedRecording", "");
    if (!CWaveWnd::FileExists(m_strLeftRecording))
        m_strLeftRecording.clear();
    if (m_strLeftRecording.empty() && IsLeftTake(m_strTempWave))
        m_strLeftRecording = m_strTempWave;

    // 13: older systems capture at 44100 Hz and 16 bit at most; m_wfx keeps what was read.
    int major = 0, minor = 0;
    GetOSVersion(major, minor);
    LimitCaptureSettings(major, m_nSampling, m_nBit);

    // The current format is the audio window's and the frame set's
    m_wave.m_wfx = m_wfx;
    m_frames.SetOwner(&m_wfx, &m_wave, pView);
    m_frames.SetDrawOwner(this);
    m_frames.SetWaveFormat(&m_wfx);
    // The frames read and move the audio window's position and play line through this.
    UseWaveWndAccess();

    // The audio window, then the frame set, then both buffer sets
    m_wave.SetOwner(this);
    if (!m_wave.Init())
        return FALSE;
    if (!m_frames.Init())
        return FALSE;
    InstallFrameSources();
    if (!m_wave.PrepareBuffers(CWaveWnd::kIn) || !m_wave.PrepareBuffers(CWaveWnd::kOut)) {
        AfxMessageBox("メモリが不足しているため、起動できません。", MB_OK);
        return FALSE;
    }
    ComputeBlockSizes();
    InstallPointerHandling();
    m_bStarted = TRUE;
    return TRUE;
}

void CQuorvelObj::OnDestroy()
{
    if (!m_bCreated || m_bDestroyed)
        return;
    m_bDestroyed = TRUE;
    RemovePointerHandling();
    ClosePeakList();

    // 1-2: the device contexts, then the drawing thread that may still use them
    platform::SetIdleEnabled(false);
    platform::SetIdleHandler(nullptr);
    m_frames.WaitDrawThread();
    RemoveFrameSources();
    SetAudioWindowReader(nullptr);
    SetAudioWindowWriter(nullptr);
    m_frames.m_dcMem.DeleteDC();
    m_frames.m_pClientDC = nullptr;
    m_clientDC.reset();

    if (m_bStarted) {
        // The file names, export values and the capture format
        WriteProfileString(kSpecName, "FFTSpectrum", m_strFFTSpectrum);
        WriteProfileString(kParameter, "SaveCSVFile", m_strSaveCSVFile);
        WriteProfileString(kSpecName, "FFTSpectrumOpen", m_strFFTSpectrumOpen);
        WriteProfileString(kParameter, "CopyFileName", m_strCopyFileName);
        WriteProfileInt(kParameter, "FreqMinSave", m_nFreqMinSave);
        WriteProfileInt(kParameter, "FreqMaxSave", m_nFreqMaxSave);
        WriteProfileInt(kParameter, "FreqPlace", m_nFreqPlace);
        WriteProfileInt(kParameter, "IntPlace", m_nIntPlace);
        WriteProfileInt(kParameter, "Sampling", m_nSampling);
        WriteProfileInt(kParameter, "Bit", m_nBit);
        WriteProfileInt(kParameter, "StereoFlg", m_nStereo);
        WriteProfileString(kParameter, "TempFileName2", NextTempWave());
        // A take still unsaved (a quit by signal does not ask) is offered at the next start.
        WriteProfileString(kParameter, "UnsavedRecording", m_bUnsaved ? m_strTempWave : m_strLeftRecording);
    }
    // The sample buffers
    FreeFloatBuffers();
    if (m_bStarted) {
        // The window position
        if (m_pView) {
            RECT rc;
            m_pView->GetWindowRect(&rc);
            SaveWindowPos(rc);
        }
        // 6: the audio window, then the frame set. An open filter panel goes first: it edits
        // the settings the audio window writes.
        delete m_pFilterDlg.data();
        m_wave.Exit();
        m_frames.Exit();
        platform::FlushProfile();
    } else {
        delete m_pFilterDlg.data();
        m_wave.FreeBuffers();
    }
    m_wave.m_dlgFilter.m_pSampleRate = nullptr;
    m_frames.WaitDrawThread();
    m_frames.SetDrawLock(nullptr);
    m_pView = nullptr;
}

void CQuorvelObj::FreeFloatBuffers()
{
    for (float*& p : m_pInBuf) {
        delete[] p;
        p = nullptr;
    }
    for (float*& p : m_pOutBuf) {
        delete[] p;
        p = nullptr;
    }
}

void CQuorvelObj::SaveWindowPos(const RECT& rc)
{
    WriteProfileInt("WinPos", "x", rc.left);
    WriteProfileInt("WinPos", "y", rc.top);
    WriteProfileInt("WinPos", "width", rc.right);
    WriteProfileInt("WinPos", "height", rc.bottom);
}

BOOL CQuorvelObj::ComputeBlockSizes()
{
    int* buf = m_wave.m_nBuf;
    return m_sizes.ComputeBlockSizes(m_wfx, buf[CWaveWnd::kBufFlag], m_frames.Zero, buf[CWaveWnd::kBufBytes],
                                     buf[CWaveWnd::kBufBlockFrames]);
}

BOOL CQuorvelObj::AllocBlockBuffers(int nSet, int nFrames)
{
    float** pair = nSet == CWaveWnd::kIn ? m_pInBuf : m_pOutBuf;
    for (int ch = 0; ch < 2; ++ch) {
        delete[] pair[ch];
        pair[ch] = nFrames > 0 ? new (std::nothrow) float[std::size_t(nFrames)]() : nullptr;
    }
    if (pair[0] && pair[1])
        return TRUE;
    for (int ch = 0; ch < 2; ++ch) {
        delete[] pair[ch];
        pair[ch] = nullptr;
    }
    return FALSE;
}

float* CQuorvelObj::BlockBuffer(int nSet, int nChannel)
{
    if (nChannel < 0 || nChannel > 1)
        return nullptr;
    return nSet == CWaveWnd::kIn ? m_pInBuf[nChannel] : m_pOutBuf[nChannel];
}

float CQuorvelObj::ComputeLevel(int nCount, const float* pSamples, int nChannel)
{
    if (nChannel < 0 || nChannel > 1)
        return 0.0f;
    const float level = m_meter.ComputeLevel(nCount, pSamples, nChannel, m_frames.m_dCorrectConst[nChannel]);
    m_meter.m_fLevel[nChannel] = level;
    return level;
}

void CQuorvelObj::SetStatusText(const std::string& strText)
{
    m_strStatusText = strText;
    if (!m_pView)
        return;
    if (auto* frame = qobject_cast<QMainWindow*>(m_pView->window()))
        frame->statusBar()->showMessage(QString::fromStdString(strText));
}

void CQuorvelObj::PlayEnded()
{
    // From the audio window's notice, while the last pass of the play may still draw.
    m_frames.WaitDrawThread();
    m_frames.SetRunMode(0);
    m_frames.SetupFrames(0);
    // Drawn anew at the start, where the audio window has put the position.
    if (m_pView)
        m_pView->Invalidate();
    UpdateIdleHook();
}

void CQuorvelObj::TakeRecordStamp()
{
    // From the audio window while the recording starts: a pass may still draw the old time.
    m_frames.WaitDrawThread();
    m_frames.SetTimeStamp(TRUE, m_wave.m_tStart);
}

void CQuorvelObj::LoadMargins()
{
    m_rcMargin.top = GetProfileInt("Margin", "top", 567);
    m_rcMargin.bottom = GetProfileInt("Margin", "bottom", 567);
    m_rcMargin.left = GetProfileInt("Margin", "left", 567);
    m_rcMargin.right = GetProfileInt("Margin", "right", 567);
}

void CQuorvelObj::SaveMargins() const
{
    WriteProfileInt("Margin", "top", m_rcMargin.top);
    WriteProfileInt("Margin", "bottom", m_rcMargin.bottom);
    WriteProfileInt("Margin", "left", m_rcMargin.left);
    WriteProfileInt("Margin", "right", m_rcMargin.right);
}

int CQuorvelObj::SetCaptureTime(int nIndex) { return CBlockSizes::SetCaptureTime(nIndex, m_frames.m_nCaptureMs); }

int CQuorvelObj::TimeToBytes(double dSeconds, int nDivisor) const
{
    return CBlockSizes::TimeToBytes(m_frames.m_wfx, dSeconds, nDivisor);
}

void CQuorvelObj::ResetMeters()
{
    m_frames.ClearAverageStarts();
    m_frames.ResetPeakHold();
    m_frames.ResetAverageHold();
    m_frames.SetTransCount(0);
    m_meter.ResetMeters(m_wfx.nSamplesPerSec, m_frames.m_dTimeConst);
}

void CQuorvelObj::TakeFileFormat(const WAVEFORMATEX& wfx)
{
    m_wfx = wfx;
    m_wave.m_wfx = wfx;
    m_frames.SetWaveFormat(&m_wfx);
    ComputeBlockSizes();
    if (m_bStarted)
        ResetMeters();
}
