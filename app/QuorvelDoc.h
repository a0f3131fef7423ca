// The document: the path of the file the window shows (the title names it), the list of recent
// files, and the document's opening, saving and save question, which the controller carries out.
#pragma once

#include "app/QuorvelObj.h"
#include "common/WinTypes.h"

#include <string>
#include <vector>

class CQuorvelView;

// Up to ten recent files, newest first, kept in section "Recent File List" as "File1".."File10".
class CRecentFileList {
public:
    static constexpr int kSize = 10;
    static constexpr const char* kSection = "Recent File List";
    void ReadList();
    void WriteList() const;
    // Puts path first (an entry for the same file goes).
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& Files() const { return m_files; }

private:
    std::vector<std::string> m_files;
};

class CQuorvelDoc : public CQuorvelObj::IDocument {
public:
    // What the main window does when the path or the run state changed.
    class IListener {
    public:
        virtual ~IListener() = default;
        virtual void DocumentPathChanged(BOOL bOpened) = 0;
        virtual void CommandStatesChanged() = 0;
    };

    CQuorvelDoc(CQuorvelView* pView, IListener* pListener);
    ~CQuorvelDoc() override;

    // Opens path through the controller; one that fails leaves the recent list.
    BOOL OnOpenDocument(const std::string& path);
    BOOL OnSaveDocument(const std::string& path);
    // The save question for an unsaved recording; FALSE when the caller must not go on.
    BOOL SaveModified();

    void SetPathName(const std::string& path, BOOL bAddToMRU) override;
    void RunStateChanged() override;
    const std::string& GetPathName() const { return m_strPathName; }
    // The window title: "<file name> - Quorvel", "Quorvel" without a file.
    std::string Title() const;

    CRecentFileList m_recent;
    CQuorvelView* m_pView = nullptr;

private:
    IListener* m_pListener;
    std::string m_strPathName;
};
