// The saving jobs of the audio window: a byte range of the current file into a new WAV file
// (through the playback filter), and a whole file through the wavelet band filter. Both run in
// chunks under the progress dialog and write through a temporary file that replaces the target
// only when the job completed.
#include "audio/WaveWnd.h"

#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"
#include "common/CommonFunctions.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/core/FilePaths.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSaveTitle = "ファイルの保存中";
constexpr const char* kSaveError = "ファイルの保存でエラーが発生しました。";

// A failed read or write in the middle of a job: a full disk with the job's own text.
void ShowJobError(int error)
{
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        AfxMessageBox(41515, MB_OK);
    else
        AfxMessageBox(std::string(kSaveError) + "\n" + platform::ErrorText(error ? error : EIO), MB_OK);
}

// The last look at the cancel flag before the target is replaced: a close of the dialog during
// the last chunk commits nothing.
BOOL CancelledAtEnd(IProgressSink& sink)
{
    sink.KeepAlive();
    return sink.IsCancelled();
}

// The saved range's header: the source's stamp moved on to the range's start, or none when the
// source has none.
BOOL WriteHeader(platform::File& out, const WAVEFORMATEX& wfx, int64 llDataBytes, const int64* ptStart)
{
    BYTE header[kWaveHeaderBytes];
    const int64 tStart = ptStart ? *ptStart : 0;
    if (NeedsRf64(llDataBytes))
        BuildRf64Header(header, wfx, llDataBytes, tStart);
    else
        BuildWaveHeader(header, wfx, DWORD(llDataBytes), tStart);
    if (!ptStart)
        DropHeaderStamp(header);
    return out.WriteAt(0, header, sizeof header);
}

// Reads count bytes at the file position; FALSE (after the message) on a read error.
BOOL ReadChunk(platform::File& in, BYTE* buf, std::size_t count, std::size_t& got)
{
    got = in.Read(buf, count);
    if (got < count && in.LastError() != 0) {
        ShowJobError(in.LastError());
        return FALSE;
    }
    return TRUE;
}

BOOL WriteChunk(platform::CommitFile& out, const BYTE* buf, std::size_t count)
{
    if (count > 0 && !out.Out().Write(buf, count)) {
        ShowJobError(out.Out().LastError());
        return FALSE;
    }
    return TRUE;
}

// The end of a job: the last look at the cancel flag, then the commit.
BOOL Finish(IProgressSink& sink, platform::File& in, platform::CommitFile& out)
{
    if (CancelledAtEnd(sink))
        return FALSE;
    in.Close();
    if (!out.Commit()) {
        ShowJobError(out.LastError());
        return FALSE;
    }
    return TRUE;
}

// Opens the source and a temporary file beside the target; FALSE after the message.
BOOL OpenJobFiles(const std::string& strSource, const std::string& strTarget, platform::File& in,
                  platform::CommitFile& out)
{
    if (!in.Open(strSource, platform::File::modeRead) || !out.Create(strTarget)) {
        ShowJobError(in.IsOpen() ? out.LastError() : in.LastError());
        return FALSE;
    }
    return TRUE;
}

// The window's format replaced for the length of a job.
class FormatScope {
public:
    FormatScope(WAVEFORMATEX& wfx, const WAVEFORMATEX& use) : m_wfx(wfx), m_saved(wfx) { m_wfx = use; }
    ~FormatScope() { m_wfx = m_saved; }
    FormatScope(const FormatScope&) = delete;
    FormatScope& operator=(const FormatScope&) = delete;

private:
    WAVEFORMATEX& m_wfx;
    WAVEFORMATEX m_saved;
};

}  // namespace

BOOL CWaveWnd::SaveRange(const std::string& strTarget, int64 llStart, int64 llEnd, IProgressSink& sink)
{
    const std::string source = m_strFile;
    if (platform::IsSameFile(strTarget, source)) {
        AfxMessageBox(41511, MB_OK);
        return FALSE;
    }
    const WaveCheckResult check = ::CheckWaveFile(source);
    if (!check.bAccepted) {
        AfxMessageBox(check.strMessage.empty() ? std::string(kSaveError) : check.strMessage, MB_OK);
        return FALSE;
    }
    const WaveFileInfo& info = check.info;
    const WAVEFORMATEX wfx = info.wfx;
    llStart = AlignToBlock(wfx, std::max<int64>(0, llStart));
    const int64 llCount = AlignToBlock(wfx, std::max<int64>(0, std::min(llEnd, info.llDataLength) - llStart));
    if (!HasDiskSpace(llCount + kWaveHeaderBytes, strTarget)) {
        AfxMessageBox(41515, MB_OK);
        return FALSE;
    }
    platform::File in;
    platform::CommitFile out;
    if (!OpenJobFiles(source, strTarget, in, out))
        return FALSE;
    const int64 tStamp = info.tStart + (wfx.nAvgBytesPerSec ? llStart / int64(wfx.nAvgBytesPerSec) : 0);
    const int64* const ptStamp = info.bHasTime ? &tStamp : nullptr;
    if (!WriteHeader(out.Out(), wfx, llCount, ptStamp) || out.Out().Seek(kWaveHeaderBytes, platform::File::begin) < 0 ||
        in.Seek(info.llDataOffset + llStart, platform::File::begin) < 0) {
        ShowJobError(out.Out().LastError() ? out.Out().LastError() : in.LastError());
        return FALSE;
    }
    sink.SetTitle(kSaveTitle);
    const FormatScope format(m_wfx, wfx);  // the filter converts in the file's format
    std::vector<BYTE> buf(kRangeChunkBytes);
    const int64 nChunks = llCount / kRangeChunkBytes;
    int64 llDone = 0;
    for (int64 i = 0; i < nChunks; ++i) {
        std::size_t got = 0;
        if (!ReadChunk(in, buf.data(), buf.size(), got))
            return FALSE;
        got = std::size_t(AlignToBlock(wfx, int64(got)));
        if (got > 0) {
            FilterSaveBlock(int(got), buf.data(), i == 0 ? 1 : 0);
            if (!WriteChunk(out, buf.data(), got))
                return FALSE;
        }
        llDone += int64(got);
        if (!ProgressAfterChunk(sink, int(i), int(nChunks)))
            return FALSE;
    }
    sink.SetProgress(int(nChunks), int(nChunks));
    const int64 llRest = AlignToBlock(wfx, llCount % kRangeChunkBytes);
    if (llRest > 0) {
        std::size_t got = 0;
        if (!ReadChunk(in, buf.data(), std::size_t(llRest), got))
            return FALSE;
        got = std::size_t(AlignToBlock(wfx, int64(got)));
        if (got > 0) {
            FilterSaveBlock(int(got), buf.data(), nChunks == 0 ? 3 : 2);
            if (!WriteChunk(out, buf.data(), got))
                return FALSE;
        }
        llDone += int64(got);
    }
    // Fewer bytes than the header announced (the source shrank): the header tells the truth.
    if (llDone != llCount && !WriteHeader(out.Out(), wfx, llDone, ptStamp)) {
        ShowJobError(out.Out().LastError());
        return FALSE;
    }
    return Finish(sink, in, out);
}

BOOL CWaveWnd::SaveRangeWithProgress(const std::string& strTarget, int64 llStart, int64 llEnd)
{
    const BOOL bSaved =
        RunWithProgress([&](IProgressSink& sink) { return SaveRange(strTarget, llStart, llEnd, sink); });
    if (bSaved && m_pOwner)
        m_pOwner->RangeSaved(strTarget);
    return TRUE;
}

BOOL CWaveWnd::SaveRangeNoFilter(const std::string& strTarget)
{
    int64 llStart = -1, llEnd = -1;
    if (!m_pOwner || !m_pOwner->DisplayedRange(llStart, llEnd))
        return FALSE;
    const int bWasOn = m_dlgFilter.m_bEnable;
    m_dlgFilter.m_bEnable = 0;
    const BOOL bResult = SaveRangeWithProgress(strTarget, llStart, llEnd);
    if (bWasOn == 1)
        m_dlgFilter.m_bEnable = 1;
    return bResult;
}

int CWaveWnd::FirstWaveletBand(DWORD nSamplesPerSec)
{
    switch (nSamplesPerSec) {
    case 11025: return 4;
    case 22050: return 3;
    case 44100:
    case 48000: return 2;
    case 96000: return 1;
    default: return 0;
    }
}

void CWaveWnd::WaveletFilterBlock(BYTE* pPcm, int nBytes) { WaveletFilterBlockAs(m_wfx, pPcm, nBytes); }

void CWaveWnd::WaveletFilterBlockAs(const WAVEFORMATEX& wfx, BYTE* pPcm, int nBytes)
{
    if (!pPcm || nBytes <= 0 || wfx.nBlockAlign == 0 || (wfx.nChannels != 1 && wfx.nChannels != 2))
        return;
    const int frames = nBytes / wfx.nBlockAlign;
    if (frames <= 0)
        return;
    // The per-call scratch: the two channels and their coefficients.
    std::vector<float> store(std::size_t(frames) * 4);
    for (int i = 0; i < 4; ++i)
        m_pWaveletBuf[i] = store.data() + std::size_t(frames) * std::size_t(i);
    PcmToFloat(wfx, pPcm, nBytes, m_pWaveletBuf[0], m_pWaveletBuf[1], TRUE);
    const int band = FirstWaveletBand(wfx.nSamplesPerSec);
    for (int ch = 0; ch < wfx.nChannels; ++ch) {
        m_waveletBank.FilterBands(m_pWaveletBuf[ch], frames, m_nWavelet, m_dWaveletGain, kWaveletBands, band,
                                  m_pWaveletBuf[2 + ch]);
        std::copy(m_pWaveletBuf[2 + ch], m_pWaveletBuf[2 + ch] + frames, m_pWaveletBuf[ch]);
    }
    FloatToPcm(wfx, frames, m_pWaveletBuf[0], m_pWaveletBuf[1], pPcm);
    for (float*& p : m_pWaveletBuf)
        p = nullptr;
}

BOOL CWaveWnd::WaveletFilterFile(const std::string& strSource, const std::string& strTarget, IProgressSink& sink)
{
    const WaveCheckResult check = ::CheckWaveFile(strSource);
    if (!check.bAccepted) {
        AfxMessageBox(check.strMessage.empty() ? "ファイルを開けませんでした。\n" + strSource : check.strMessage,
                      check.nBoxType);
        return FALSE;
    }
    const WaveFileInfo& info = check.info;
    const WAVEFORMATEX wfx = info.wfx;
    platform::File in;
    platform::CommitFile out;
    if (!OpenJobFiles(strSource, strTarget, in, out))
        return FALSE;
    const int64 llFileBytes = in.Size();
    if (!HasDiskSpace(llFileBytes, out.TempPath())) {
        AfxMessageBox(41515, MB_OK);
        return FALSE;
    }
    sink.SetTitle(kSaveTitle);
    const std::size_t block = std::size_t(wfx.nBlockAlign ? wfx.nBlockAlign : 1) * kWaveletBlockFrames;
    std::vector<BYTE> buf(std::max<std::size_t>(block, std::size_t(std::min<int64>(info.llDataOffset, 1 << 20))));
    // The header bytes unchanged.
    for (int64 left = info.llDataOffset; left > 0;) {
        std::size_t got = 0;
        const std::size_t want = std::size_t(std::min<int64>(left, int64(buf.size())));
        if (!ReadChunk(in, buf.data(), want, got))
            return FALSE;
        if (got < want) {
            ShowJobError(EIO);
            return FALSE;
        }
        if (!WriteChunk(out, buf.data(), got))
            return FALSE;
        left -= int64(got);
    }
    const int64 nBlocks = info.llDataLength / int64(block);
    int64 llDone = 0;
    for (int64 i = 0; i < nBlocks; ++i) {
        std::size_t got = 0;
        if (!ReadChunk(in, buf.data(), block, got))
            return FALSE;
        WaveletFilterBlockAs(wfx, buf.data(), int(got));
        if (!WriteChunk(out, buf.data(), got))
            return FALSE;
        llDone += int64(got);
        if (!ProgressAfterChunk(sink, int(i), int(nBlocks)))
            return FALSE;
    }
    sink.SetProgress(int(nBlocks), int(nBlocks));
    const int64 llRest = AlignToBlock(wfx, info.llDataLength - nBlocks * int64(block));
    if (llRest > 0) {
        std::size_t got = 0;
        if (!ReadChunk(in, buf.data(), std::size_t(llRest), got))
            return FALSE;
        WaveletFilterBlockAs(wfx, buf.data(), int(got));
        if (!WriteChunk(out, buf.data(), got))
            return FALSE;
        llDone += int64(got);
    }
    // Whatever follows the data (a partial frame, later chunks) is copied unchanged.
    if (in.Seek(info.llDataOffset + llDone, platform::File::begin) < 0) {
        ShowJobError(in.LastError());
        return FALSE;
    }
    for (;;) {
        std::size_t got = 0;
        if (!ReadChunk(in, buf.data(), buf.size(), got))
            return FALSE;
        if (got == 0)
            break;
        if (!WriteChunk(out, buf.data(), got))
            return FALSE;
    }
    return Finish(sink, in, out);
}
