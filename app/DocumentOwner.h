// The document and its owner, the controller, as each sees the other: the document holds no file
// of its own; it opens, saves and names the current WAV file through its owner, and the owner
// tells it when the file or the run state changed.
#pragma once

#include "common/WinTypes.h"

#include <string>

// What the controller tells the document (the main window): its name and title, the recent-file
// list and the commands' states follow.
class IDocument {
public:
    virtual ~IDocument() = default;
    // The document names strPath (not the current file: a name for a save to come, or none),
    // or the recording file while it records.
    virtual void SetPathName(const std::string& /*strPath*/, BOOL /*bAddToMRU*/) {}
    // A file has been opened as the current file (also a saved range): the document names it,
    // and the main window describes its format.
    virtual void FileOpened(BOOL /*bAddToMRU*/) {}
    // A device started or stopped: the commands' states follow.
    virtual void RunStateChanged() {}
};

// What the document asks of the controller that owns the current file.
class IDocumentOwner {
public:
    virtual ~IDocumentOwner() = default;
    // The document to tell (null: none).
    virtual void SetDocument(IDocument* pDocument) = 0;
    // Opens path as the current file; FALSE (nothing changed) when it is refused.
    virtual BOOL OpenDocumentFile(const std::string& strPath) = 0;
    // Whether path can be opened, asked before the save question; FALSE after the refusal.
    virtual BOOL CanOpenDocumentFile(const std::string& strPath) = 0;
    // Saves the current file as path; FALSE when nothing was saved.
    virtual BOOL SaveDocumentFile(const std::string& strPath) = 0;
    // The save question for an unsaved recording; FALSE when the caller must not go on.
    virtual BOOL QuerySaveDocument() = 0;
    // The current WAV file (empty: none) and the recording file.
    virtual const std::string& CurrentFile() const = 0;
    virtual const std::string& RecordingFile() const = 0;
};
