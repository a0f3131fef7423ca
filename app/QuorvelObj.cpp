#include "app/QuorvelObj.h"

#include "app/QuorvelView.h"
#include "common/CommonFunctions.h"
#include "platform/Clock.h"
#include "platform/DC.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

namespace {

constexpr const char* kSpecName = "SpecName";
constexpr const char* kParameter = "Parameter";

}  // namespace

CQuorvelObj::CQuorvelObj()
{
    m_wfx = CaptureFormat(44100, 16, 1);
    m_frames.m_tTimeStamp = platform::Clock().WallMs() / 1000;
    m_frames.m_bHasTimeStamp = 1;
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
    WAVEFORMATEX w;
    w.wFormatTag = 1;
    w.nChannels = WORD(nStereo + 1);
    w.nSamplesPerSec = DWORD(nSampling);
    w.wBitsPerSample = WORD(nBit);
    w.nBlockAlign = WORD(int(w.wBitsPerSample) * int(w.nChannels) / 8);
    w.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
    w.cbSize = 0;
    return w;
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

    // 1-3
    m_llLastRead[0] = m_llLastRead[1] = 0;
    m_pInBuf[0] = m_pInBuf[1] = m_pOutBuf[0] = m_pOutBuf[1] = nullptr;
    m_pView = pView;
    m_bUnsaved = 0;
    m_nDrawTarget = 0;

    // 4-5: the folders
    m_strDocumentsDir = platform::DocumentsFolder();
    m_strWorkDir = platform::CurrentFolder();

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

    // 9: the filter panel follows the rate of the current format. The audio window will own
    // this record; until it exists the controller holds it and its settings.
    m_filter.LoadProfile();
    m_filter.m_pSampleRate = &m_wfx.nSamplesPerSec;

    m_bDrawn = 0;

    // 11: the current format from the capture settings
    m_nSampling = GetProfileInt(kParameter, "Sampling", 44100);
    m_nBit = GetProfileInt(kParameter, "Bit", 16);
    m_nStereo = GetProfileInt(kParameter, "StereoFlg", 1);
    m_wfx = CaptureFormat(m_nSampling, m_nBit, m_nStereo);

    // 12
    m_strTempWave = GetProfileString(kParameter, "TempFileName2", InDocuments("temp.wav"));

    // 13: older systems capture at 44100 Hz and 16 bit at most; m_wfx keeps what was read.
    int major = 0, minor = 0;
    GetOSVersion(major, minor);
    LimitCaptureSettings(major, m_nSampling, m_nBit);

    // The block-size index the audio window will keep.
    m_nBufferFlag = GetProfileInt("Param", "BufferFlag", 3);
    if (m_nBufferFlag < 0 || m_nBufferFlag > CBlockSizes::kMaxBufferFlag)
        m_nBufferFlag = 3;

    // 14-15
    m_frames.SetOwner(&m_wfx, nullptr, pView);
    m_frames.SetWaveFormat(&m_wfx);
    if (!m_frames.Init())
        return FALSE;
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

    // 1-2: the device contexts, then the drawing thread that may still use them
    m_frames.WaitDrawThread();
    m_frames.m_dcMem.DeleteDC();
    m_frames.m_pClientDC = nullptr;
    m_clientDC.reset();

    if (m_bStarted) {
        // 3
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
        WriteProfileString(kParameter, "TempFileName2", m_strTempWave);
    }
    // 4
    FreeFloatBuffers();
    if (m_bStarted) {
        // 5
        if (m_pView) {
            RECT rc;
            m_pView->GetWindowRect(&rc);
            SaveWindowPos(rc);
        }
        // 6: the filter settings for the audio window, then the frame set
        m_filter.SaveProfile();
        m_frames.Exit();
        platform::FlushProfile();
    }
    m_filter.m_pSampleRate = nullptr;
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
    return m_sizes.ComputeBlockSizes(m_wfx, m_nBufferFlag, m_frames.Zero, m_nBufferBytes, m_nBlockFrames);
}

int CQuorvelObj::SetCaptureTime(int nIndex) { return CBlockSizes::SetCaptureTime(nIndex, m_frames.m_nCaptureMs); }

int CQuorvelObj::TimeToBytes(double dSeconds, int nDivisor) const
{
    return CBlockSizes::TimeToBytes(m_frames.m_wfx, dSeconds, nDivisor);
}

void CQuorvelObj::ResetMeters()
{
    m_frames.m_bAverageStarted[0] = m_frames.m_bAverageStarted[1] = 0;
    m_frames.ResetPeakHold();
    m_frames.ResetAverageHold();
    m_frames.m_nTransCount = 0;
    m_meter.ResetMeters(m_wfx.nSamplesPerSec, m_frames.m_dTimeConst);
}

void CQuorvelObj::TakeFileFormat(const WAVEFORMATEX& wfx)
{
    m_wfx = wfx;
    m_frames.SetWaveFormat(&m_wfx);
    ComputeBlockSizes();
    if (m_bStarted)
        ResetMeters();
}
