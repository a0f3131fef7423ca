// The document: the name the window's title shows, the list of recent files, and the document's
// opening, saving and save question, which its owner, the controller, carries out. The document
// keeps no path of the current file: it names the owner's current file, unless New (no name) or
// the save question (a name for the save to come) gave it another.
#pragma once

#include "app/DocumentOwner.h"
#include "common/WinTypes.h"

#include <string>
#include <vector>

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
    bool Drop(const std::string& path);  // from the list only; FALSE when it was not there
    std::vector<std::string> m_files;
};

class CQuorvelDoc : public IDocument {
public:
    // What the main window does when the path or the run state changed.
    class IListener {
    public:
        virtual ~IListener() = default;
        virtual void DocumentPathChanged(BOOL bOpened) = 0;
        virtual void CommandStatesChanged() = 0;
    };

    // The owner (the controller) keeps the file; the document is its IDocument while it lives.
    CQuorvelDoc(IDocumentOwner& owner, IListener* pListener);
    ~CQuorvelDoc() override;

    // Opens path through the controller; one that fails leaves the recent list.
    BOOL OnOpenDocument(const std::string& path);
    // Whether path can be opened (asked before the save question); one that cannot leaves the
    // recent list.
    BOOL CanOpenDocument(const std::string& path);
    BOOL OnSaveDocument(const std::string& path);
    // The save question for an unsaved recording; FALSE when the caller must not go on.
    BOOL SaveModified();

    void SetPathName(const std::string& path, BOOL bAddToMRU) override;
    void FileOpened(BOOL bAddToMRU) override;
    void RunStateChanged() override;
    // The name the document carries: the owner's current file, or the name given apart from it.
    const std::string& GetPathName() const { return m_bOwnName ? m_strOwnName : m_pOwner->CurrentFile(); }
    // The window title: "<file name> - Quorvel", "Quorvel" without a file.
    std::string Title() const;

    CRecentFileList m_recent;

private:
    // The path enters the recent list unless it is the recording file.
    void AddToRecent(const std::string& path);

    IDocumentOwner* m_pOwner;   // the controller
    IListener* m_pListener;
    BOOL m_bOwnName = FALSE;    // the document names m_strOwnName, not the current file
    std::string m_strOwnName;
};
