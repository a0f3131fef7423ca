/*
 * Sets up the frame set's memory and shared state, shuts it down, and lets tests hold drawing
 * passes. Init resets the state, allocates the stores, loads the profile and wires each frame to
 * its channel. All stores but the waveform windows are slices of one calloc block; the waveform
 * windows live in a huge-page block. Exit and WaitDrawThread open any held pass and wait for the
 * drawing thread before anything a pass reads is freed or changed. The setters assert that no
 * drawing pass runs.
 */
#include "analysis/FrameSet.h"

#include "analysis/FrameSetSupport.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

CFrameSet::CFrameSet()
{
    m_tTimeStamp = 0;
}

// A pass held by a test: armed on the user-interface thread as the pass starts, waited on by the
// drawing thread, opened by the next wait for that thread.
struct CFrameSet::PassHold {
    // Guards held; the drawing thread and the user-interface thread reach it from different
    // threads.
    std::mutex mutex;
    std::condition_variable opened;
    bool held = false;
    void Arm()
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = true;
    }
    void Open()
    {
        {
            // held is cleared under the mutex, so a waiter that checks its predicate sees the
            // change even if it wakes before the notify.
            std::lock_guard<std::mutex> lock(mutex);
            held = false;
        }
        opened.notify_all();
    }
    void WaitOpen()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate makes an Open that comes before the wait, or a spurious wakeup, return at
        // once instead of blocking.
        opened.wait(lock, [this] { return !held; });
    }
};

CFrameSet::~CFrameSet()
{
    // Opens a pass still held by a test, so a drawing thread waiting in WaitOpen can go on.
    ReleaseHeldPass();
    // Exit has freed the stores already; this only guards a start-up that ended early.
    FreeBuffers();
}

void CFrameSet::SetOwner(const WAVEFORMATEX* currentFormat, CWaveWnd* waveWnd, QWidget* view)
{
    m_pOwnerFormat = currentFormat;
    m_pOwnerWave = waveWnd;
    m_pOwnerView = view;
}

// Every spectrum, sample and hold store but the waveform window is one slice of a single zeroed
// block: one mapping and one touched page at start instead of one of each per store, and pages
// never written cost no memory. The waveform window has a block of its own (below).
BOOL CFrameSet::AllocateStores()
{
    // The push order fixes each store's slice: per channel 9 stores plus the FRAME_AVERAGE_STORES
    // average stores, after two per overlay slot and the three cross stores.
    std::vector<float**> stores;
    for (OverlaySpectrum& slot : m_overlays) {
        stores.push_back(&slot.pData[0]);
        stores.push_back(&slot.pData[1]);
    }
    stores.push_back(&m_pCrossRe);
    stores.push_back(&m_pCrossIm);
    stores.push_back(&m_pInputPower);
    for (int ch = 0; ch < 2; ++ch) {
        stores.push_back(&m_pTransRe[ch]);
        stores.push_back(&m_pTransIm[ch]);
        stores.push_back(&m_pTransResult[ch]);
        stores.push_back(&m_pBlock[ch]);
        stores.push_back(&m_pSpectrum[ch]);
        for (float*& store : m_pAverageStore[ch])
            stores.push_back(&store);
        stores.push_back(&m_pPeakHold[ch]);
        stores.push_back(&m_pAverage[ch]);
        stores.push_back(&m_pAverageSum[ch]);
        stores.push_back(&m_pSpec3D[ch]);
    }
    // A repeat call releases the earlier block and waveform pages first; FreeBuffers also nulls
    // every slice pointer.
    if (m_pStoreBlock)
        FreeBuffers();
    // calloc zeroes every float, and the count is computed in size_t so stores ×
    // FRAME_STORE_FLOATS cannot overflow int.
    m_pStoreBlock = static_cast<float*>(std::calloc(stores.size() * std::size_t(FRAME_STORE_FLOATS), sizeof(float)));
    if (!m_pStoreBlock)
        return FALSE;
    // Slice i starts i × FRAME_STORE_FLOATS floats into the block; slice 3 starts at 3 ×
    // FRAME_STORE_FLOATS.
    for (std::size_t i = 0; i < stores.size(); ++i)
        *stores[i] = m_pStoreBlock + i * std::size_t(FRAME_STORE_FLOATS);
    // The waveform window is written whole at once (megabytes when a file is opened or the zoom
    // changes): each channel's starts on a huge-page boundary of a block of its own.
    constexpr std::size_t kHuge = platform::ZeroedPages::kHugePageBytes;
    // Rounds one window up to a whole number of huge pages: with 2 MiB pages, a 3 MiB window takes
    // 4 MiB.
    const std::size_t windowBytes = (std::size_t(FRAME_STORE_FLOATS) * sizeof(float) + kHuge - 1) / kHuge * kHuge;
    if (!m_waveWindowPages.Allocate(2 * windowBytes, true)) {
        // Also frees the calloc block, so a FALSE return leaves no store allocated.
        FreeBuffers();
        return FALSE;
    }
    BYTE* windows = static_cast<BYTE*>(m_waveWindowPages.Data());
    m_pWaveWindow[0] = reinterpret_cast<float*>(windows);
    // Channel 1's window starts windowBytes in, which is a multiple of the huge page, so it also
    // starts on a boundary.
    m_pWaveWindow[1] = reinterpret_cast<float*>(windows + windowBytes);
    return TRUE;
}

BOOL CFrameSet::Init()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nSelOverlay = -1;
    m_llSpecPos[0] = m_llSpecPos[1] = -1;
    m_bSelectionPending[0] = m_bSelectionPending[1] = 0;
    m_llDispStart = m_llDispEnd = -1;
    m_bRedraw = 0;
    m_bOverlayRequest[0] = m_bOverlayRequest[1] = 0;
    m_bOverlayMode = 0;
    m_bLButtonDown = m_bRButtonDown = 0;
    m_bMouseCaptured = 0;
    m_nCapturedKind = 0;
    m_bRepaintPending = 0;
    m_llBlockPos = 0;
    m_fSpectrumSum[0] = m_fSpectrumSum[1] = 0.0f;
    m_bAverageStarted[0] = m_bAverageStarted[1] = 0;
    m_nAverageIndex[0] = m_nAverageIndex[1] = 0;
    m_bSpecInDB = 0;
    m_bPeakLevelsKept[0] = m_bPeakLevelsKept[1] = 0;
    m_nWindowLen = 0;
    m_nRunMode = 0;
    m_nSliceStep = 1;
    m_bNeedWavelet = 0;
    m_llAnalysisPos = 0;

    for (OverlaySpectrum& slot : m_overlays) {
        slot.bInUse[0] = slot.bInUse[1] = 0;
        slot.name.clear();
        slot.bDB[0] = slot.bDB[1] = 0;
    }
    // FreeBuffers runs again after a failed allocation; the pointers are already null, and the
    // block pointer passed to free is null.
    if (!AllocateStores()) {
        FreeBuffers();
        frameset::ShowMessage("メモリが不足しているため、起動できません。");
        return FALSE;
    }

    m_nTransCount = 0;
    ResetPeakHold();
    ResetAverageHold();
    m_nAverageCount = 0;

    // The block and window fields below are set after the load, so they replace whatever the load
    // left there.
    LoadProfile();

    m_nBlockLen = 0;
    m_nSpecPoints = 0;
    m_nSelPoints = 0;
    // Starts with samples 10 to 2000 until ResetWaveRange sets the full lengths.
    m_nBlockFirst = m_nWindowFirst = 10;
    m_nBlockLast = m_nWindowLast = 2000;

    for (int ch = 0; ch < 2; ++ch) {
        m_pFrames[ch][FRAME_WAVE] = &m_waveFrame[ch];
        m_pFrames[ch][FRAME_FFT2D] = &m_fft2DFrame[ch];
        m_pFrames[ch][FRAME_TRANS] = &m_transFrame[ch];
        m_pFrames[ch][FRAME_FFT3D] = &m_fft3DFrame[ch];
        m_pFrames[ch][FRAME_MAP] = &m_fftMapFrame[ch];
        m_pFrames[ch][FRAME_WAVELET] = &m_waveletFrame[ch];
        m_waveFrame[ch].Init(this);
        m_fft2DFrame[ch].Init(this);
        m_fft3DFrame[ch].Init(this);
        m_fftMapFrame[ch].Init(this);
        m_waveletFrame[ch].Init(this);
        m_transFrame[ch].Init(this);
    }
    // Runs once every frame has had Init, giving each frame in the table its channel index.
    for (int ch = 0; ch < 2; ++ch)
        for (CWaveFrame* frame : m_pFrames[ch])
            frame->m_nChannel = ch;
    return TRUE;
}

void CFrameSet::Exit()
{
    // The wait comes first: FreeBuffers asserts that no pass runs, and a pass still running would
    // read freed stores.
    WaitDrawThread();
    FreeBuffers();
    SaveProfile();
    for (int ch = 0; ch < 2; ++ch) {
        m_waveFrame[ch].Exit();
        m_transFrame[ch].Exit();
        m_fft2DFrame[ch].Exit();
        m_fft3DFrame[ch].Exit();
        m_fftMapFrame[ch].Exit();
        m_waveletFrame[ch].Exit();
    }
}

void CFrameSet::FreeBuffers()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Every slice pointer is nulled before the block is freed, so none of them point into released
    // memory.
    m_pCrossRe = m_pCrossIm = m_pInputPower = nullptr;
    for (int ch = 0; ch < 2; ++ch) {
        m_pBlock[ch] = m_pSpectrum[ch] = m_pWaveWindow[ch] = nullptr;
        m_pPeakHold[ch] = m_pAverage[ch] = m_pAverageSum[ch] = m_pSpec3D[ch] = nullptr;
        for (float*& store : m_pAverageStore[ch])
            store = nullptr;
        m_pTransRe[ch] = m_pTransIm[ch] = m_pTransResult[ch] = nullptr;
    }
    for (OverlaySpectrum& slot : m_overlays)
        slot.pData[0] = slot.pData[1] = nullptr;
    std::free(m_pStoreBlock);
    m_pStoreBlock = nullptr;
    m_waveWindowPages.Free();
    // The hold and average counts describe arrays that no longer exist, so they restart at zero.
    m_nAverageCount = 0;
    m_nAverageExtent = 0;
    m_nPeakHoldFilled = 0;
}

void CFrameSet::WaitDrawThread()
{
    // Opening a held pass first matters: a pass held for a test would otherwise never end, and the
    // wait would not return.
    ReleaseHeldPass();
    m_drawThread.Wait();
    // The owed wavelet levels are computed only once no pass can be reading the block stores.
    CalcOwedWavelet();
}

void CFrameSet::HoldPassesUntilWaited(BOOL bHold)
{
    ReleaseHeldPass();
    // Opens the previous hold before replacing it, so a pass waiting on the old hold is not left
    // blocked.
    m_pPassHold = bHold ? std::make_shared<PassHold>() : nullptr;
}

void CFrameSet::ReleaseHeldPass()
{
    if (m_pPassHold)
        m_pPassHold->Open();
}

void CFrameSet::ArmHold(PassHold& hold) { hold.Arm(); }

void CFrameSet::WaitHoldOpen(PassHold& hold) { hold.WaitOpen(); }

void CFrameSet::SetWaveFormat(const WAVEFORMATEX* wfx)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // A null format leaves m_wfx as it was.
    if (wfx)
        m_wfx = *wfx;
}

void CFrameSet::SetGraphRect(int left, int top, int right, int bottom)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_rcGraph.left = left;
    m_rcGraph.top = top;
    m_rcGraph.right = right;
    m_rcGraph.bottom = bottom;
}

void CFrameSet::ResetWaveRange()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nBlockFirst = 0;
    // With m_nBlockLen 0, the range becomes 0 to -1, which holds no samples.
    m_nBlockLast = m_nBlockLen - 1;
    m_nWindowFirst = 0;
    m_nWindowLast = m_nWindowLen - 1;
}

void CFrameSet::SetupFrames(int runMode)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Takes the controller's current format first, so every frame below gets the same copy.
    if (m_pOwnerFormat)
        m_wfx = *m_pOwnerFormat;
    for (int ch = 0; ch < 2; ++ch) {
        for (CWaveFrame* frame : m_pFrames[ch]) {
            if (!frame)
                continue;
            frame->SetWaveFormat(&m_wfx);
            // By meaning: the third trace is the average curve, the last colour the cursor and
            // the peak marks.
            frame->SetColors(AppColor, FrameColor, BaseColor, SpecColor, SpecColor2, SpecColor3,
                             PeakColor);
            frame->SetWaveWnd(m_pOwnerWave);
            frame->SetView(m_pOwnerView);
            frame->SetInactive(runMode);
            frame->SetReadoutFont(&m_memFont);
            frame->SetContext(this);
            frame->m_nSliceNo = 0;
            frame->m_bFullRedraw = 1;
            frame->m_bCrossDrawn = 0;
            frame->m_bDrawn = 0;
            frame->m_bDB = YDsp;
            // Channel 1 uses index 1 and every other channel value index 0; only that entry of
            // m_dDBRef is set.
            const int own = frame->m_nChannel == 1 ? 1 : 0;
            frame->m_dDBRef[own] = DBConst[own];
            frame->m_bHarmonicDrawn = 0;
        }
    }
}
