// The controller's exports: the spectrum as CSV (through the export dialog), the spectrum text
// file and its reading back as overlays, the waveform selection as CSV, the shown range and the
// filtered data as WAV files, and the peak list window.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "app/dialogs/AsciiSaveDlg.h"
#include "app/dialogs/SelectOverlay.h"

#include "analysis/FrameSetSupport.h"
#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"
#include "common/CommonFunctions.h"
#include "platform/MessageBox.h"
#include "platform/ScreenSurface.h"
#include "platform/core/FileIO.h"
#include "ui/CommonUi.h"
#include "ui/FileChoosers.h"
#include "ui/TextFileWriter.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The file kinds handed to SelectFile: 2 for the CSV and spectrum text files, 1 for the WAV saves
// below.
constexpr int kCsvFile = 2;
constexpr int kWaveFile = 1;
// Upper limit for SaveRangeCsv's selection; for example, 200000 frames at 44100 Hz is about 4.5 s
// and is refused with kTooLong.
constexpr double kMaxCsvSeconds = 4.0;
constexpr const char* kTooLong = "範囲が広すぎです(%.1lfsec)。範囲は 4.0 sec 以下にしてください。";
constexpr const char* kFilterQuestion = "デジタルフィルタの設定はよろしいですか？";
constexpr const char* kFilterNotDesigned =
    "このカットオフ周波数ではデジタルフィルタが作れません。\nカットオフ周波数を変えてから保存してください。";

// Writes one sample as fixed-point text with 2 as FormatFixed's digit count; WriteSamplesText
// joins the samples with commas and CRLF.
void AppendSample(CTextFileWriter& out, float value)
{
    out.Append(FormatFixed(double(value), 2));
}

}  // namespace

// ---- spectrum CSV ----------------------------------------------------------------------------

void CQuorvelObj::SaveAsciiSpectrum()
{
    m_frames.WaitDrawThread();  // a drawing pass converts the spectra in place
    BOOL has[2];
    for (int ch = 0; ch < 2; ++ch) {
        const CFFT2DFrame& f = m_frames.m_fft2DFrame[ch];
        // Channel 1 counts only for a stereo wave, and each channel also needs spectrum data with
        // points.
        has[ch] = f.m_pData && f.m_nPoints > 0 && (ch == 0 || m_frames.m_wfx.nChannels == 2) ? TRUE : FALSE;
    }
    CAsciiSaveDlg dlg(m_pView);
    dlg.m_nSampleRate = int(m_frames.m_wfx.nSamplesPerSec);
    dlg.m_strFileName = ReplaceExtension(WavePath(), "csv");
    dlg.m_nFreqLow = m_nFreqMinSave;
    dlg.m_nFreqHigh = m_nFreqMaxSave;
    dlg.m_nFreqDigits = m_nFreqPlace;
    dlg.m_nLevelDigits = m_nIntPlace;
    dlg.m_bChannel[0] = has[0];
    dlg.m_bChannel[1] = has[1];
    if (dlg.DoModal() != IDOK)
        return;
    // Graph values 1 to 3 save band levels through SaveBandCsv; any other graph saves each point
    // through SaveCsv.
    const BOOL bands = m_frames.Graph >= 1 && m_frames.Graph <= 3;
    for (int ch = 0; ch < 2; ++ch) {
        if (!has[ch])
            continue;
        CFFT2DFrame& f = m_frames.m_fft2DFrame[ch];
        // Each channel's file is tried even when the other's failed (it has shown why).
        const std::string name = CAsciiSaveDlg::ChannelFile(dlg.m_strFileName, ch);
        if (bands)
            f.SaveBandCsv(name, dlg.m_nFreqLow, dlg.m_nFreqHigh, dlg.m_nFreqDigits, dlg.m_nLevelDigits);
        else
            f.SaveCsv(name, dlg.m_nFreqLow, dlg.m_nFreqHigh, dlg.m_nFreqDigits, dlg.m_nLevelDigits);
    }
    // The dialog's range and digits are remembered only after OK, so a cancelled dialog keeps the
    // previous settings.
    m_nFreqMinSave = dlg.m_nFreqLow;
    m_nFreqMaxSave = dlg.m_nFreqHigh;
    m_nFreqPlace = dlg.m_nFreqDigits;
    m_nIntPlace = dlg.m_nLevelDigits;
}

// ---- spectrum text file ----------------------------------------------------------------------

void CQuorvelObj::SaveSpectrum()
{
    m_frames.WaitDrawThread();
    int slot = 0;
    // In overlay mode the user picks which overlay slot to save; otherwise slot 0 is saved.
    if (m_frames.m_bOverlayMode) {
        CSelectOverlaySpec dlg(m_frames.m_overlays, m_pView);
        if (dlg.DoModal() != IDOK)
            return;
        slot = dlg.m_nSel;
    }
    if (SelectFile(m_strFFTSpectrum, kCsvFile, 0))
        m_frames.SaveSpectrumFile(m_strFFTSpectrum, slot);
}

void CQuorvelObj::OpenSpectrum()
{
    std::string name = m_strFFTSpectrumOpen;
    if (!SelectFile(name, kCsvFile, 1))
        return;
    m_frames.WaitDrawThread();
    if (!m_frames.OpenSpectrumFile(name))
        return;
    CFrameSet& s = m_frames;
    s.SetOverlayMode(1);
    // The overlay goes to pane 1 when a second pane is shown and is already an FFT2D frame;
    // otherwise pane 0 is used and is switched to FFT2D if needed.
    int pane = 0;
    if (s.m_nFrameMode != 0 && s.m_nFrameKind[1] == FRAME_FFT2D)
        pane = 1;
    else if (s.m_nFrameKind[0] != FRAME_FFT2D)
        s.SetFrameKind(0, FRAME_FFT2D);
    // Visibility is marked again after the mode and kind changes, before AnalyzeAndDraw draws the
    // chosen pane.
    s.MarkVisibleFrames();
    if (m_pView) {
        std::unique_ptr<CDC> dc = m_pView->GetDC();
        AnalyzeAndDraw(dc.get(), pane);
        m_pView->update();
    }
    m_strFFTSpectrumOpen = name;
}

// ---- waveform CSV ----------------------------------------------------------------------------

BOOL CQuorvelObj::WriteSamplesText(std::string path, int frames, const WAVEFORMATEX& wfx, const float* ch1,
                                   const float* ch2)
{
    CTextFileWriter out;
    // An unopenable path returns FALSE; otherwise the result is Close's.
    if (!out.Open(path))
        return FALSE;
    // A stereo format with a null ch2 writes one column; a null ch1 writes an empty file.
    const bool stereo = wfx.nChannels == 2 && ch2;
    for (int i = 0; ch1 && i < frames; ++i) {
        AppendSample(out, ch1[i]);
        if (stereo) {
            out.Append(',');
            AppendSample(out, ch2[i]);
        }
        out.Append("\r\n");
    }
    return out.Close();
}

void CQuorvelObj::SaveRangeCsv()
{
    int64 start = 0, end = 0;
    if (!m_frames.GetWaveSelection(&start, &end))
        return;
    const WAVEFORMATEX wfx = m_wfx;
    // Both ends are clamped to 0 and aligned to whole blocks; for example, with nBlockAlign 4,
    // ends 1002 and 5003 become 1000 and 5000, giving 4000 bytes and 1000 frames.
    start = AlignToBlock(wfx, std::max<int64>(start, 0));
    end = AlignToBlock(wfx, std::max<int64>(end, 0));
    const int64 bytes = std::max<int64>(end - start, 0);
    const int64 frames = wfx.nBlockAlign ? bytes / wfx.nBlockAlign : bytes;
    // A zero sample rate skips the length check.
    if (wfx.nSamplesPerSec != 0 && double(frames) / wfx.nSamplesPerSec > kMaxCsvSeconds) {
        AfxMessageBox(frameset::FormatC(kTooLong, double(frames) / wfx.nSamplesPerSec), MB_OK);
        return;
    }
    if (!SelectFile(m_strSaveCSVFile, kCsvFile, 0))
        return;
    // The selection is relative to the data chunk, so reading starts at the offset CheckWaveFile
    // found.
    const WaveCheckResult check = CheckWaveFile(WavePath());
    platform::File in;
    if (!check.bAccepted || !in.Open(WavePath(), platform::File::modeRead))
        return;
    std::vector<BYTE> pcm(static_cast<std::size_t>(bytes));
    const std::size_t got = in.ReadAt(check.info.llDataOffset + start, pcm.data(), pcm.size());
    in.Close();
    // Only the whole frames actually read.
    const int readBytes = int(AlignToBlock(wfx, int64(got)));
    const int readFrames = wfx.nBlockAlign ? readBytes / wfx.nBlockAlign : readBytes;
    // At least one element each, so data() stays usable when nothing was read.
    std::vector<float> ch1(std::size_t(std::max(readFrames, 1))), ch2(ch1.size());
    // n is the frame count PcmToFloat filled, and it bounds the rows written.
    const int n = readBytes > 0 ? PcmToFloat(wfx, pcm.data(), readBytes, ch1.data(), ch2.data(), TRUE) : 0;
    WriteSamplesText(m_strSaveCSVFile, n, wfx, ch1.data(), ch2.data());
}

// ---- WAV ranges ------------------------------------------------------------------------------

void CQuorvelObj::SaveDisplayedRange()
{
    if (!SelectFile(m_strCopyFileName, kWaveFile, 0))
        return;
    // The shown range as it is in the file: the live filter is off for the save. Nothing is
    // written before a range has been drawn.
    m_wave.SaveRangeNoFilter(m_strCopyFileName);
}

void CQuorvelObj::SaveFilteredData()
{
    // With the filter dialog closed, it is opened and the user confirms the settings; Cancel stops
    // the save.
    if (!m_wave.m_dlgFilter.m_bOpen) {
        ToggleDigitalFilterDlg(m_wave.m_dlgFilter, m_pFilterDlg, m_pView);
        if (AfxMessageBox(kFilterQuestion, MB_OKCANCEL) == IDCANCEL)
            return;
    }
    // A filter that cannot be designed would save a plain copy under the filtered save's name.
    if (m_wave.FilterNotDesigned()) {
        AfxMessageBox(kFilterNotDesigned, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!SelectFile(m_strCopyFileName, kWaveFile, 0))
        return;
    // The end is exclusive: the whole data, its last frame included.
    m_wave.SaveRangeWithProgress(m_strCopyFileName, 0, m_wave.m_llDataLength);
}

// ---- peak list -------------------------------------------------------------------------------

void CQuorvelObj::TogglePeakList()
{
    // An open window is closed, which makes this a toggle.
    if (PeakListOpen()) {
        ClosePeakList();
        return;
    }
    ClosePeakList();  // a window closed but not yet deleted
    QWidget* parent = m_pView ? m_pView->window() : nullptr;
    // Clicking a peak in the list moves the spectrum cursor through MovePeakCursor; the dialog is
    // given m_peakCopies and the frames.
    m_pPeakList = new CPeakListDlg(m_peakCopies, m_frames, [this](int ch, int bin) { MovePeakCursor(ch, bin); },
                                   parent);
    m_pPeakList->show();
}

void CQuorvelObj::ClosePeakList()
{
    // The pointer is cleared explicitly after the delete, so later checks see no window.
    if (m_pPeakList)
        delete m_pPeakList.data();
    m_pPeakList = nullptr;
}

void CQuorvelObj::MovePeakCursor(int ch, int bin)
{
    // The channel is masked to 0 or 1; for example, 2 selects channel 0.
    CFFT2DFrame& f = m_frames.m_fft2DFrame[ch & 1];
    // The drawing lock is held over both the visibility update and the cursor move, so no drawing
    // pass runs between them.
    platform::DrawLocker lock(m_frames.DrawLock());
    m_frames.MarkVisibleFrames();
    if (!f.m_pData || f.m_nPoints <= 0 || !f.m_bVisible)
        return;
    // Without a view the DC is null, and SetCursorIndex still receives the bin.
    std::unique_ptr<CDC> dc = m_pView ? m_pView->GetDC() : nullptr;
    f.SetCursorIndex(dc.get(), bin);
}
