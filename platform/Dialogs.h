// The common dialogs (file, colour, font, print, page setup) and the printer query, behind a
// seam: production shows the Qt dialogs, tests install ScriptedDialogs.
#pragma once

#include "common/WinTypes.h"
#include "platform/Font.h"

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QPrinter;

namespace platform {

struct FileDialogRequest {
    bool open = true;            // Open form (confirm button "open") or Save form
    std::string title;
    std::string folder;          // the folder it opens in
    std::string fileName;        // the name first shown
    std::vector<std::pair<std::string, std::string>> filters;  // (description, pattern "*.wav")
    int filterIndex = 0;         // 0-based index into filters
    std::string defaultExtension;  // without dot, added to a name typed without one
    bool fileMustExist = false;
    bool overwritePrompt = false;  // Save form: the dialog asks before an existing file is replaced
};

struct FileDialogResult {
    bool ok = false;
    std::string path;   // full path chosen
    int filterIndex = 0;
};

struct PrinterInfo {
    bool available = false;  // a printer (or, without one, the PDF file printer) can be used
    bool pdfFile = false;    // it is the PDF file printer
    std::string name;
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual FileDialogResult ChooseFile(const FileDialogRequest& request) = 0;
    // color in and out; custom holds the 16 custom colours in and out. FALSE on Cancel.
    virtual BOOL ChooseColor(COLORREF& color, std::array<COLORREF, 16>& custom) = 0;
    // The font record and its text colour, in and out (height, weight, italic, underline,
    // strike-out and face change; the other fields are kept). FALSE on Cancel.
    virtual BOOL ChooseFont(LOGFONTW& font, COLORREF& color) = 0;
    // The print dialog on printer (printer, copies and, for the PDF file printer, the output
    // file; no selection or page ranges, and no print to file on a real printer). FALSE on
    // Cancel.
    virtual BOOL Print(QPrinter& printer) = 0;
    // The print preview of printer's pages, drawn by paint on the printer it is given (which
    // may be called again whenever the preview needs the pages).
    using PaintPages = std::function<void(QPrinter&)>;
    virtual void PrintPreview(QPrinter& printer, const PaintPages& paint) = 0;
    // Page setup on printer with the margins in hundredths of a millimetre (in and out).
    virtual BOOL PageSetup(QPrinter& printer, RECT& marginsHundredthsMm) = 0;
    virtual PrinterInfo DefaultPrinter() = 0;
};

class QtDialogs : public IDialogs {
public:
    FileDialogResult ChooseFile(const FileDialogRequest& request) override;
    BOOL ChooseColor(COLORREF& color, std::array<COLORREF, 16>& custom) override;
    BOOL ChooseFont(LOGFONTW& font, COLORREF& color) override;
    BOOL Print(QPrinter& printer) override;
    void PrintPreview(QPrinter& printer, const PaintPages& paint) override;
    BOOL PageSetup(QPrinter& printer, RECT& marginsHundredthsMm) override;
    PrinterInfo DefaultPrinter() override;
};

// Records every request and answers from queues; an empty queue answers Cancel.
class ScriptedDialogs : public IDialogs {
public:
    FileDialogResult ChooseFile(const FileDialogRequest& request) override;
    BOOL ChooseColor(COLORREF& color, std::array<COLORREF, 16>& custom) override;
    BOOL ChooseFont(LOGFONTW& font, COLORREF& color) override;
    BOOL Print(QPrinter& printer) override;
    // Runs paint once on printer, as a preview that shows the pages once.
    void PrintPreview(QPrinter& printer, const PaintPages& paint) override;
    BOOL PageSetup(QPrinter& printer, RECT& marginsHundredthsMm) override;
    PrinterInfo DefaultPrinter() override { return printer; }

    // Answers: a chosen path (ok) or a cancel.
    void AnswerFile(const std::string& path) { m_files.push_back({true, path, 0}); }
    void CancelFile() { m_files.push_back({}); }
    void AnswerColor(COLORREF c) { m_colors.push_back({true, c}); }
    void CancelColor() { m_colors.push_back({false, 0}); }
    void AnswerFont(const LOGFONTW& f, COLORREF c) { m_fonts.push_back({true, f, c}); }
    void AnswerPrint(bool ok) { m_prints.push_back(ok); }
    void AnswerPageSetup(const RECT& margins) { m_pages.push_back({true, margins}); }
    void CancelPageSetup() { m_pages.push_back({false, {}}); }

    std::vector<FileDialogRequest> fileRequests;
    int colorRequests = 0;
    int fontRequests = 0;
    int printRequests = 0;
    int pageSetupRequests = 0;
    int previewRequests = 0;
    std::vector<RECT> pageSetupShown;  // the margins each page setup was shown with
    PrinterInfo printer{true, true, "PDF"};

private:
    struct ColorAnswer { bool ok; COLORREF color; };
    struct FontAnswer { bool ok; LOGFONTW font; COLORREF color; };
    struct PageAnswer { bool ok; RECT margins; };
    std::deque<FileDialogResult> m_files;
    std::deque<ColorAnswer> m_colors;
    std::deque<FontAnswer> m_fonts;
    std::deque<bool> m_prints;
    std::deque<PageAnswer> m_pages;
};

// The implementation in use; SetDialogs(nullptr) returns to the Qt one. The caller keeps
// ownership; SetDialogs returns the one it replaced (for platform::ScopedSeam).
IDialogs& Dialogs();
IDialogs* SetDialogs(IDialogs* dialogs);

}  // namespace platform
