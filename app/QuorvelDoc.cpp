/*
 * The document's half of opening and saving: each open, save and save question goes to the owner,
 * the controller, and a path that fails to open leaves the recent list. The recent list is read
 * from the profile when the document is made and written whole after each change. The name follows
 * the owner's current file unless SetPathName gave another, and each change is reported to the
 * listener.
 */
#include "app/QuorvelDoc.h"

#include "common/CommonFunctions.h"
#include "platform/Profile.h"
#include "platform/core/FilePaths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

void CRecentFileList::ReadList()
{
    m_files.clear();
    for (int i = 1; i <= kSize; ++i) {
        const std::string key = "File" + std::to_string(i);
        // An empty slot is skipped, so a gap among File1..File10 closes up on reading.
        const std::string path = GetProfileString(kSection, key.c_str(), "");
        if (!path.empty())
            m_files.push_back(path);
    }
}

void CRecentFileList::WriteList() const
{
    for (int i = 1; i <= kSize; ++i) {
        const std::string key = "File" + std::to_string(i);
        // Slots past the list's end are written empty: with three files, File4..File10 are
        // cleared, so a dropped entry does not come back.
        WriteProfileString(kSection, key.c_str(), i <= int(m_files.size()) ? m_files[i - 1] : "");
    }
}

void CRecentFileList::Add(const std::string& given)
{
    // A name as typed on the command line counts from the folder the program started in: the
    // list keeps it whole, so that it opens from anywhere.
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(given, error);
    // When the absolute path cannot be made, the name is kept as given.
    const std::string path = error ? given : whole.lexically_normal().string();
    // Written once, as it ends: a file already first leaves the profile as it was.
    Drop(path);
    m_files.insert(m_files.begin(), path);
    // With ten entries, the insert makes eleven and the oldest is cut off.
    if (int(m_files.size()) > kSize)
        m_files.resize(kSize);
    WriteList();
}

void CRecentFileList::Remove(const std::string& path)
{
    if (Drop(path))
        WriteList();
}

bool CRecentFileList::Drop(const std::string& path)
{
    // Every matching entry is removed, not only the first, whether it matches as text or by
    // platform::IsSameFile.
    const auto same = [&path](const std::string& f) { return f == path || platform::IsSameFile(f, path); };
    const auto end = std::remove_if(m_files.begin(), m_files.end(), same);
    if (end == m_files.end())
        return false;
    m_files.erase(end, m_files.end());
    return true;
}

CQuorvelDoc::CQuorvelDoc(IDocumentOwner& owner, IListener* pListener) : m_pOwner(&owner), m_pListener(pListener)
{
    m_recent.ReadList();
    // The owner reaches the document through this pointer; the destructor sets it back to null.
    m_pOwner->SetDocument(this);
}

CQuorvelDoc::~CQuorvelDoc() { m_pOwner->SetDocument(nullptr); }

BOOL CQuorvelDoc::OnOpenDocument(const std::string& path)
{
    if (m_pOwner->OpenDocumentFile(path))
        return TRUE;
    // The listener gets FALSE because nothing was opened: only the list and the title need to
    // change.
    m_recent.Remove(path);
    m_pListener->DocumentPathChanged(FALSE);
    return FALSE;
}

BOOL CQuorvelDoc::CanOpenDocument(const std::string& path)
{
    if (m_pOwner->CanOpenDocumentFile(path))
        return TRUE;
    m_recent.Remove(path);
    m_pListener->DocumentPathChanged(FALSE);
    return FALSE;
}

BOOL CQuorvelDoc::OnSaveDocument(const std::string& path) { return m_pOwner->SaveDocumentFile(path); }

BOOL CQuorvelDoc::SaveModified() { return m_pOwner->QuerySaveDocument(); }

void CQuorvelDoc::AddToRecent(const std::string& path)
{
    const std::string& recording = m_pOwner->RecordingFile();
    // With no recording file, no path is kept out of the list.
    const bool isRecording = !recording.empty() && (path == recording || platform::IsSameFile(path, recording));
    if (!path.empty() && !isRecording)
        m_recent.Add(path);
}

void CQuorvelDoc::SetPathName(const std::string& path, BOOL bAddToMRU)
{
    // The current file is named by asking the owner; any other name is the document's own.
    m_bOwnName = path != m_pOwner->CurrentFile();
    // A path equal to the current file stores no name of its own; an empty path with a current
    // file names nothing, so the title is "Quorvel".
    m_strOwnName = m_bOwnName ? path : std::string();
    if (bAddToMRU)
        AddToRecent(path);
    m_pListener->DocumentPathChanged(FALSE);
}

void CQuorvelDoc::FileOpened(BOOL bAddToMRU)
{
    m_bOwnName = FALSE;
    m_strOwnName.clear();
    if (bAddToMRU)
        AddToRecent(m_pOwner->CurrentFile());
    m_pListener->DocumentPathChanged(TRUE);
}

void CQuorvelDoc::RunStateChanged() { m_pListener->CommandStatesChanged(); }

std::string CQuorvelDoc::Title() const
{
    const std::string& path = GetPathName();
    if (path.empty())
        return "Quorvel";
    return GetFileNamePart(path) + " - Quorvel";
}
