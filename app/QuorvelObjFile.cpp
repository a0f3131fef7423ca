// The WAV file commands of the controller: open, Save As, the copy or move of the current file
// under the progress dialog, and the question whether an unsaved recording is to be saved.
#include "app/QuorvelObj.h"

#include "app/QuorvelView.h"
#include "common/CommonFunctions.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "platform/core/FileIO.h"
#include "platform/core/FilePaths.h"
#include "ui/CommonUi.h"
#include "audio/core/WaveFile.h"
#include "ui/FileChoosers.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kCopyChunk = 10485760;
constexpr UINT kIdsLeftRecording = 41459;
constexpr const char* kUnsavedSection = "Parameter";
constexpr const char* kUnsavedKey = "UnsavedRecording";
constexpr const char* kSaveError = "ファイルの保存でエラーが発生しました。";
constexpr const char* kCopyNoSpace = "ディスクスペースが足りないので、ファイルが作れません。";
constexpr const char* kCopyCancelled = "ファイルの保存がキャンセルされました。";
constexpr const char* kLostTake = "録音中に録音ファイルが移動または削除されたため、録音はこのファイルにはありません。";
constexpr const char* kLostTakeQuestion = "録音したデータを保存しますか？";

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// A rename that fails for one of these still leaves the file to be copied: another file system,
// or a folder of the source that may not be changed.
bool MoveFallsBackToCopy(int error) { return error == EXDEV || error == EACCES || error == EPERM || error == EROFS; }

// A failed step of a copy: a full disk with the copy's own text, anything else with the system's.
void ShowCopyError(int error)
{
    if (IsDiskFull(error))
        AfxMessageBox(kCopyNoSpace, MB_OK);
    else
        AfxMessageBox(std::string(kSaveError) + "\n" + platform::ErrorText(error), MB_OK);
}

// Whether the name ends in ".wav" (any case); FALSE after the refusal's message.
BOOL AcceptsWaveName(const std::string& strPath)
{
    if (HasWaveExtension(strPath))
        return TRUE;
    AfxMessageBox("WAVE ファイル以外は処理できません。", MB_OK);
    return FALSE;
}

// Copies the whole of an open file to target through a file that replaces it only when
// complete, chunk by chunk under the progress sink; TRUE when it completed (one message else).
BOOL CopyOpenFile(const platform::File& source, const std::string& target, IProgressSink& sink)
{
    const int64 length = source.Size();
    if (length <= 0) {
        AfxMessageBox(std::string(kSaveError) + "ソースファイルの大きさが０です。", MB_OK);
        return FALSE;
    }
    if (!CheckDiskSpace(target, length)) {
        AfxMessageBox(kCopyNoSpace, MB_OK);
        return FALSE;
    }
    platform::CommitFile out;
    if (!out.Create(target)) {
        AfxMessageBox("ファイルの保存でエラーが発生しました。\nコピー先ファイルがオープンできません。\n"
                      "別のファイル名を指定してください。",
                      MB_OK);
        return FALSE;
    }
    sink.SetTitle("ファイルの保存中");
    std::vector<BYTE> buffer(kCopyChunk);
    int64 done = 0;
    for (;;) {
        int error = 0;
        const std::size_t n = source.ReadAt(done, buffer.data(), buffer.size(), &error);
        if (n < buffer.size() && error != 0) {
            ShowCopyError(error);
            return FALSE;
        }
        if (n > 0 && !out.Out().Write(buffer.data(), n)) {
            ShowCopyError(out.Out().LastError());
            return FALSE;
        }
        done += int64(n);
        if (n < buffer.size())
            break;
        if (!ProgressAfterChunk(sink, int(done * 100 / length), 100)) {
            AfxMessageBox(kCopyCancelled, MB_OK);
            return FALSE;
        }
    }
    if (done != length) {
        AfxMessageBox(std::string(kSaveError) + "\n" + platform::ErrorText(EIO), MB_OK);
        return FALSE;
    }
    // A close of the dialog during the last chunk still cancels.
    sink.KeepAlive();
    if (sink.IsCancelled()) {
        AfxMessageBox(kCopyCancelled, MB_OK);
        return FALSE;
    }
    if (!out.Commit()) {
        ShowCopyError(out.LastError());
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// ---- drawing after an open -------------------------------------------------------------------
// Until the drawing pass with its reset after an open lands, the panes are only drawn again.
void CQuorvelObj::ResetAndDrawAfterOpen()
{
    // The display starts afresh: the first pass lays the frames out again.
    m_frames.WaitDrawThread();
    FixChannelsForMono();
    m_bDrawn = 0;
    ResetAfterOpen();
    if (m_pView)
        m_pView->Invalidate();
}
// ------------------------------------------------------------------------------------------------

BOOL CQuorvelObj::OpenWave(const std::string& strPath, BOOL bAddToRecent)
{
    const CWaveWnd& w = m_wave;
    if (w.m_bPlayRequested || w.m_bRecording || w.m_bMonitoring || w.m_bRepeatPlay || w.m_bPlaying)
        return FALSE;
    if (!AcceptsWaveName(strPath))
        return FALSE;
    // Opening only reads: a take left without its final header is repaired where it is offered
    // or saved, never by an open.
    WAVEFORMATEX wfx{};
    if (!m_wave.TakeFile(strPath, &wfx))
        return FALSE;
    // What a pass reads changes from here on: a pass a paint started ends first.
    m_frames.WaitDrawThread();
    if (wfx.nChannels == 1)
        m_frames.SetChMode(0);
    m_bDrawn = 0;
    m_frames.SetTimeStamp(m_wave.m_bHasTimeStamp, m_wave.m_tStart);
    TakeFileFormat(wfx);
    m_pDocument->FileOpened(bAddToRecent);
    if (!m_wave.PrepareBuffers(CWaveWnd::kIn) || !m_wave.PrepareBuffers(CWaveWnd::kOut))
        AfxMessageBox("メモリが不足しています。", MB_OK | MB_ICONEXCLAMATION);
    ResetAndDrawAfterOpen();
    return TRUE;
}

BOOL CQuorvelObj::CanOpenWave(const std::string& strPath)
{
    return AcceptsWaveName(strPath) && m_wave.CanTakeFile(strPath);
}

BOOL CQuorvelObj::OpenDocumentFile(const std::string& strPath)
{
    if (OpenWave(strPath))
        return TRUE;
    KeepTakeIfNothingDone();
    return FALSE;
}

void CQuorvelObj::FileOpen()
{
    // An unsaved recording is offered for saving first, as before every other open.
    if (!QuerySaveRecording())
        return;
    platform::FileDialogRequest r;
    r.open = true;
    r.title = LoadString(61440);
    r.folder = GetProfileString("FileInit", "InitalDir", m_strDocumentsDir);
    r.filters = {{LoadString(41461), "*.wav"}, {LoadString(61442), "*.*"}};
    r.filterIndex = std::max(0, GetProfileInt("FileInit", "FilterIndex", 0));
    r.fileMustExist = true;
    r.overwritePrompt = true;
    const platform::FileDialogResult result = platform::Dialogs().ChooseFile(r);
    // The question's No counts only when a file is opened.
    if (!result.ok || result.path.empty()) {
        KeepTakeIfNothingDone();
        return;
    }
    WriteProfileInt("FileInit", "FilterIndex", result.filterIndex);
    WriteProfileString("FileInit", "InitalDir", GetFolderPart(result.path));
    if (!OpenWave(result.path))
        KeepTakeIfNothingDone();
}

BOOL CQuorvelObj::PromptSaveName(std::string& strPath)
{
    strPath = GetProfileString("Param", "SaveFileName", InDocuments("test.wav"));
    if (!PromptFileName(strPath, "WAVﾌｧｲﾙ(*.wav)", "*.wav", FALSE))
        return FALSE;
    WriteProfileString("Param", "SaveFileName", strPath);
    return TRUE;
}

BOOL CQuorvelObj::FileSaveAs()
{
    std::string target;
    if (!PromptSaveName(target))
        return FALSE;
    return SaveWave(target);
}

BOOL CQuorvelObj::SaveWave(const std::string& strTarget)
{
    // A copy: the save makes the target the current file.
    const std::string source = WavePath();
    if (source.empty())
        return FALSE;
    const BOOL bRecording = source == m_strTempWave;
    return SaveFileAs(source, strTarget, bRecording);
}

BOOL CQuorvelObj::SaveFileAs(const std::string& strSource, const std::string& strTarget, BOOL bMove)
{
    // Nothing is saved while a device runs: the recording file is still being written.
    if (DeviceRunning())
        return FALSE;
    // A take this program left without its final header is saved with the sizes its length gives.
    RepairLeftTake(strSource);
    const BOOL bCurrent = platform::IsSameFile(strSource, WavePath());
    const BOOL bRecordingFile = platform::IsSameFile(strSource, m_strTempWave);
    if (platform::IsSameFile(strSource, strTarget)) {
        // The file itself: nothing is copied; the recording file stays where it would be
        // overwritten by the next recording, so it stays unsaved.
        if (!bRecordingFile)
            m_bUnsaved = 0;
        if (bCurrent)
            OpenWave(strTarget);
        return TRUE;
    }
    if (!SaveWithProgress(strSource, strTarget, bMove))
        return FALSE;
    if (bRecordingFile) {
        m_bUnsaved = 0;
        MarkUnsavedRecording(m_strLeftRecording);
    }
    if (bCurrent)
        OpenWave(strTarget);
    return TRUE;
}

BOOL CQuorvelObj::SaveWithProgress(const std::string& strSource, const std::string& strTarget, BOOL bMove)
{
    return RunWithProgress(
        [&](IProgressSink& sink) { return CopyOrMoveFile(strSource, strTarget, bMove, sink); });
}

BOOL CQuorvelObj::CopyOrMoveFile(const std::string& strSource, const std::string& strTarget, BOOL bMove,
                                 IProgressSink& sink)
{
    if (platform::IsSameFile(strSource, strTarget))
        return TRUE;
    const std::string target = platform::ResolveLink(strTarget);
    if (bMove) {
        // On one file system the rename is the whole move, and atomic. A source folder that
        // may not be changed (read-only, another owner's) still lets the file be copied.
        if (platform::FileIO().Rename(strSource, target) == 0)
            return TRUE;
        const int error = errno;
        if (!MoveFallsBackToCopy(error)) {
            AfxMessageBox(std::string(kSaveError) + "ファイルが移動できません。\n" + platform::ErrorText(error), MB_OK);
            return FALSE;
        }
    }
    platform::File source;
    if (!source.Open(strSource, platform::File::modeRead)) {
        AfxMessageBox("ファイルの保存でエラーが発生しました。\nコピー元ファイルがオープンできません。\n"
                      "他のアプリで使用されている可能性があります",
                      MB_OK);
        return FALSE;
    }
    if (!CopyOpenFile(source, target, sink))
        return FALSE;
    source.Close();
    // Where the source cannot be removed (its folder is read-only) it stays: the copy is saved.
    if (bMove)
        platform::FileIO().Remove(strSource);
    return TRUE;
}

BOOL CQuorvelObj::QuerySaveRecording(BOOL* pbNotSaved)
{
    if (pbNotSaved)
        *pbNotSaved = FALSE;
    const CWaveWnd& w = m_wave;
    if (w.m_bPlayRequested || w.m_bRecording || w.m_bMonitoring || w.m_bRepeatPlay || w.m_bPlaying) {
        // The stop does not ask itself: the question follows here, once.
        const BOOL bWasAsking = m_bAsking;
        m_bAsking = TRUE;
        Stop();
        m_bAsking = bWasAsking;
        WaitWithMessages(500);
    }
    if (m_bAsking)
        return TRUE;
    m_bTakeGivenUp = FALSE;
    if (!m_bUnsaved)
        return TRUE;
    m_bAsking = TRUE;
    const int answer = AfxMessageBox(41458, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    BOOL bGoOn = TRUE;
    if (answer == IDCANCEL) {
        bGoOn = FALSE;
    } else if (answer == IDNO) {
        // Given up: the recording file may be written over without another question.
        m_bUnsaved = 0;
        m_bTakeGivenUp = TRUE;
        MarkUnsavedRecording(m_strLeftRecording);
    } else {
        std::string folder = GetProfileString("FileInit", "InitalDir", m_strDocumentsDir);
        const std::string suggested = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + "temp.wav";
        m_pDocument->SetPathName(suggested, FALSE);
        // The recording file is what is saved, whatever file is current.
        std::string target;
        if (!PromptSaveName(target)) {
            // Save As cancelled: the recording stays in the recording file, still unsaved, so
            // that nothing records over it without another question.
            if (pbNotSaved)
                *pbNotSaved = TRUE;
        } else {
            WriteProfileString("FileInit", "InitalDir", GetFolderPart(target));
            bGoOn = SaveFileAs(m_strTempWave, target, TRUE);
        }
    }
    m_bAsking = FALSE;
    m_nSaveOutcome = bGoOn ? 1 : -1;
    return bGoOn;
}

BOOL CQuorvelObj::OfferLeftRecording(const std::string& strPath)
{
    if (!CWaveWnd::FileExists(strPath)) {
        m_strLeftRecording.clear();
        return TRUE;
    }
    RepairLeftTake(strPath);
    const BOOL bWasAsking = m_bAsking;
    m_bAsking = TRUE;
    const int answer = AfxMessageBox(kIdsLeftRecording, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    BOOL bGoOn = answer != IDCANCEL;
    if (answer == IDYES) {
        std::string target;
        if (!PromptSaveName(target)) {
            bGoOn = FALSE;
        } else {
            WriteProfileString("FileInit", "InitalDir", GetFolderPart(target));
            bGoOn = SaveFileAs(strPath, target, TRUE);
        }
    }
    m_bAsking = bWasAsking;
    if (bGoOn) {
        m_strLeftRecording.clear();
        MarkUnsavedRecording(m_bUnsaved ? m_strTempWave : std::string());
    } else {
        m_strLeftRecording = strPath;
    }
    return bGoOn;
}

BOOL CQuorvelObj::OfferTakeBeforeWriting(const std::string& strTarget)
{
    return IsLeftTake(strTarget) ? OfferLeftRecording(strTarget) : TRUE;
}

void CQuorvelObj::KeepTakeIfNothingDone()
{
    if (!m_bTakeGivenUp)
        return;
    m_bTakeGivenUp = FALSE;
    m_bUnsaved = 1;
    MarkUnsavedRecording(m_strTempWave);
}

BOOL CQuorvelObj::IsLeftTake(const std::string& strPath) const
{
    if (!CWaveWnd::FileExists(strPath))
        return FALSE;
    if (!m_strLeftRecording.empty() && platform::IsSameFile(strPath, m_strLeftRecording))
        return TRUE;
    const std::string mark = GetProfileString(kUnsavedSection, kUnsavedKey, "");
    if (!mark.empty() && platform::IsSameFile(strPath, mark))
        return TRUE;
    if (!platform::IsSameFile(strPath, m_strTempWave))
        return FALSE;
    return m_bUnsaved || RecordHeaderBehind(strPath);
}

void CQuorvelObj::RepairLeftTake(const std::string& strPath)
{
    if (IsLeftTake(strPath) && RecordHeaderBehind(strPath))
        RepairRecordHeader(strPath);
}

void CQuorvelObj::OfferLostTake()
{
    const std::string lost = m_strTempWave;
    // The recording target no longer holds the take (another file may be there now): nothing
    // marks it unsaved, and the current file is the take saved from here, or none.
    m_bUnsaved = 0;
    MarkUnsavedRecording(std::string());
    m_wave.ForgetCurrentFile();
    std::string saved;
    const BOOL bWasAsking = m_bAsking;
    m_bAsking = TRUE;
    while (!m_bQuitting) {
        if (AfxMessageBox(std::string(kLostTake) + "\n" + lost + "\n" + kLostTakeQuestion,
                          MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            break;
        std::string target;
        if (!PromptSaveName(target))
            continue;
        WriteProfileString("FileInit", "InitalDir", GetFolderPart(target));
        const std::string resolved = platform::ResolveLink(target);
        if (RunWithProgress([&](IProgressSink& sink) { return CopyOpenFile(m_wave.m_fileRec, resolved, sink); })) {
            saved = target;
            break;
        }
    }
    m_bAsking = bWasAsking;
    m_wave.CloseLostRecordFile();
    if (!saved.empty())
        OpenWave(saved);
}

void CQuorvelObj::MarkUnsavedRecording(const std::string& strPath)
{
    WriteProfileString(kUnsavedSection, kUnsavedKey, strPath);
    // A crash must still find the mark.
    platform::FlushProfile();
}

void CQuorvelObj::RangeSaved(const std::string& strTarget)
{
    // The saved range has its own data offset: the file is opened afresh, without entering it
    // in the recent-file list. An unsaved recording stays marked.
    OpenWave(strTarget, FALSE);
}
