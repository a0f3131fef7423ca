#include "app/QuorvelDoc.h"

#include "app/QuorvelView.h"
#include "common/CommonFunctions.h"
#include "platform/Profile.h"
#include "platform/core/FilePaths.h"

#include <algorithm>

void CRecentFileList::ReadList()
{
    m_files.clear();
    for (int i = 1; i <= kSize; ++i) {
        const std::string key = "File" + std::to_string(i);
        const std::string path = GetProfileString(kSection, key.c_str(), "");
        if (!path.empty())
            m_files.push_back(path);
    }
}

void CRecentFileList::WriteList() const
{
    for (int i = 1; i <= kSize; ++i) {
        const std::string key = "File" + std::to_string(i);
        WriteProfileString(kSection, key.c_str(), i <= int(m_files.size()) ? m_files[i - 1] : "");
    }
}

void CRecentFileList::Add(const std::string& path)
{
    Remove(path);
    m_files.insert(m_files.begin(), path);
    if (int(m_files.size()) > kSize)
        m_files.resize(kSize);
    WriteList();
}

void CRecentFileList::Remove(const std::string& path)
{
    const auto same = [&path](const std::string& f) { return f == path || platform::IsSameFile(f, path); };
    const auto end = std::remove_if(m_files.begin(), m_files.end(), same);
    if (end == m_files.end())
        return;
    m_files.erase(end, m_files.end());
    WriteList();
}

CQuorvelDoc::CQuorvelDoc(CQuorvelView* pView, IListener* pListener) : m_pView(pView), m_pListener(pListener)
{
    m_recent.ReadList();
    m_pView->m_obj.SetDocument(this);
}

CQuorvelDoc::~CQuorvelDoc() { m_pView->m_obj.SetDocument(nullptr); }

BOOL CQuorvelDoc::OnOpenDocument(const std::string& path)
{
    if (m_pView->m_obj.OpenWave(path))
        return TRUE;
    m_recent.Remove(path);
    m_pListener->DocumentPathChanged(FALSE);
    return FALSE;
}

BOOL CQuorvelDoc::OnSaveDocument(const std::string& path) { return m_pView->m_obj.SaveWave(path); }

BOOL CQuorvelDoc::SaveModified() { return m_pView->m_obj.QuerySaveRecording(); }

void CQuorvelDoc::SetPathName(const std::string& path, BOOL bAddToMRU)
{
    m_strPathName = path;
    const std::string& recording = m_pView->m_obj.m_strTempWave;
    const bool isRecording = !recording.empty() && (path == recording || platform::IsSameFile(path, recording));
    if (bAddToMRU && !path.empty() && !isRecording)
        m_recent.Add(path);
    m_pListener->DocumentPathChanged(bAddToMRU);
}

void CQuorvelDoc::RunStateChanged() { m_pListener->CommandStatesChanged(); }

std::string CQuorvelDoc::Title() const
{
    if (m_strPathName.empty())
        return "Quorvel";
    return GetFileNamePart(m_strPathName) + " - Quorvel";
}
