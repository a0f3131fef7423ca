// The wavelet filter command: the room check, the save question, the dialog, then the filtered
// copy of the current file into the recording file under the progress dialog.
#include "app/QuorvelObj.h"

#include "app/QuorvelView.h"
#include "app/dialogs/WaveletFilterDlg.h"
#include "common/CommonFunctions.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/core/FileIO.h"
#include "platform/core/FilePaths.h"
#include "ui/CommonUi.h"

#include <cstdio>
#include <vector>

namespace {

// The bytes of a file; 0 when it cannot be opened for reading.
int64 FileBytes(const std::string& strPath)
{
    platform::File file;
    if (strPath.empty() || !file.Open(strPath, platform::File::modeRead))
        return 0;
    const int64 size = file.Size();
    return size > 0 ? size : 0;
}

// Message 41509 with the folder and the byte count.
std::string NoRoomText(const std::string& strFolder, int64 llBytes)
{
    const std::string format = LoadString(41509);
    const int n = std::snprintf(nullptr, 0, format.c_str(), strFolder.c_str(), static_cast<long long>(llBytes));
    if (n <= 0)
        return format;
    std::vector<char> text(std::size_t(n) + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), strFolder.c_str(), static_cast<long long>(llBytes));
    return std::string(text.data(), std::size_t(n));
}

}  // namespace

void CQuorvelObj::WaveletFilterFile()
{
    if (!CWaveWnd::FileExists(WavePath()))
        return;
    // Room for a whole copy of the current file beside the recording file.
    std::string folder = GetFolderPart(m_strTempWave);
    if (folder.empty())
        folder.push_back('.');  // not folder = ".": g++ 12 then warns wrongly (-Wrestrict)
    BOOL bQueried = FALSE;
    const int64 llFree = GetDiskFreeBytes(folder, &bQueried);
    const int64 llSize = FileBytes(WavePath());
    if (bQueried && llFree < llSize) {
        AfxMessageBox(NoRoomText(folder, llSize), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The target is the recording file: an unsaved recording is offered for saving first, and
    // a Yes whose Save As was cancelled goes no further (the recording would be replaced).
    BOOL bNotSaved = FALSE;
    const BOOL bAsked = m_bUnsaved && !m_bAsking;
    if (!QuerySaveRecording(&bNotSaved))
        return;
    if (bNotSaved) {
        m_bUnsaved = 1;  // still unsaved: the next command asks again
        return;
    }
    // The filtered copy goes to the recording file: made from that file itself it would replace
    // it, which only the No to the save question has allowed.
    if (!bAsked && platform::IsSameFile(WavePath(), m_strTempWave)) {
        AfxMessageBox(41511, MB_OK);
        return;
    }
    // A take the recording file still holds unsaved (the open after a kept take, a take of an
    // earlier run) is offered as at start-up before the copy replaces it.
    if (!OfferTakeBeforeWriting(m_strTempWave)) {
        KeepTakeIfNothingDone();
        return;
    }

    m_frames.WaitDrawThread();
    m_wave.m_nWavelet = m_frames.Wavelet;
    m_wave.m_wfx = m_wfx;
    CWaveletFilterDlg dlg(m_pView ? m_pView->window() : nullptr);
    dlg.SetValues(m_wave.m_nWavelet, m_wave.m_dWaveletGain, int(m_wfx.nSamplesPerSec));
    if (dlg.DoModal() != IDOK) {
        KeepTakeIfNothingDone();  // a No to the save question was for nothing
        return;
    }
    dlg.GetValues(&m_wave.m_nWavelet, m_wave.m_dWaveletGain);
    m_frames.WaitDrawThread();
    WaveletSettings wavelet = m_frames;
    wavelet.Wavelet = m_wave.m_nWavelet;
    m_frames.SetGroup(wavelet);

    const std::string source = WavePath();
    const std::string target = m_strTempWave;
    if (!RunWithProgress([&](IProgressSink& sink) { return m_wave.WaveletFilterFile(source, target, sink); })) {
        KeepTakeIfNothingDone();
        return;
    }
    // The copy has the source's header: the audio window takes it with the data offset and
    // length read from it again, at the position the source was shown at.
    const int64 llPosition = m_wave.m_llPosition;
    if (m_wave.TakeFile(target))
        m_wave.m_llPosition = llPosition;
    m_bUnsaved = 1;
    m_pDocument->SetPathName(target, FALSE);
    // The panes read the filtered file afresh.
    ReloadPanes();
}
