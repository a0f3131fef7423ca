/*
 * Builds a platform file-dialog request from a suggested path and a filter pair, runs it, and
 * normalises the chosen path by adding the default extension when the name was typed without one.
 * SelectFile always uses the Open form and, when the file need not exist, asks its own replace
 * question. PromptFileName picks the Open or Save form from its flag and lets the dialog ask
 * before replacing.
 */
#include "ui/FileChoosers.h"

#include "common/CommonFunctions.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <filesystem>
#include <system_error>

namespace {

bool Exists(const std::string& path)
{
    // Any error, such as denied access, is read as "does not exist".
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The dialog adds the default extension to a name typed without one; the same is done here so
// that every dialog implementation gives the same path.
std::string WithDefaultExtension(const std::string& chosen, const std::string& ext)
{
    // "data" with ext "csv" gives "data.csv". A name that already has an extension, has an empty
    // file-name part, or already exists is returned as it is.
    if (ext.empty() || !GetExtension(chosen).empty() || GetFileNamePart(chosen).empty() || Exists(chosen))
        return chosen;
    return chosen + "." + ext;
}

}  // namespace

BOOL SelectFile(std::string& path, int kind, int mustExist)
{
    platform::FileDialogRequest r;
    r.open = true;
    r.title = "ﾌｧｲﾙの選択";
    r.folder = GetFolderPart(path);
    // An absolute path whose folder part comes back empty, as "/a.wav" can, opens the root instead
    // of the default folder.
    if (r.folder.empty() && !path.empty() && path[0] == '/')
        r.folder = "/";
    r.fileName = GetFileNamePart(path);
    if (kind == 1) {
        r.defaultExtension = "wav";
        r.filters = {{"Wave file (*.wav)", "*.wav"}, {"All Files (*.*)", "*.*"}};
    } else {
        r.defaultExtension = "csv";
        r.filters = {{"CSV file (*.csv)", "*.csv"}, {"All Files (*.*)", "*.*"}};
    }
    r.fileMustExist = mustExist != 0;
    r.overwritePrompt = false;  // the question below is the program's own
    platform::FileDialogResult result = platform::Dialogs().ChooseFile(r);
    if (!result.ok || result.path.empty())
        return FALSE;
    // The extension is added before the existence check, so the replace question concerns the file
    // that will actually be written.
    const std::string chosen = WithDefaultExtension(result.path, r.defaultExtension);
    if (!mustExist && Exists(chosen)) {
        if (AfxMessageBox(LoadString(41512), MB_YESNO | MB_ICONEXCLAMATION) == IDNO)
            return FALSE;
    }
    path = chosen;
    return TRUE;
}

BOOL PromptFileName(std::string& path, const std::string& description, const std::string& pattern, BOOL open)
{
    platform::FileDialogRequest r;
    r.open = open != FALSE;
    r.title = LoadString(open ? 61440 : 61441);
    r.folder = GetFolderPart(path);
    r.fileName = path;
    r.filters = {{description, pattern}, {LoadString(61442), "*.*"}};
    // "*.csv" gives "csv"; a pattern of two characters or fewer gives no default extension.
    r.defaultExtension = pattern.size() > 2 ? pattern.substr(2) : std::string();
    r.fileMustExist = r.open;
    r.overwritePrompt = true;
    platform::FileDialogResult result = platform::Dialogs().ChooseFile(r);
    if (!result.ok || result.path.empty())
        return FALSE;
    path = WithDefaultExtension(result.path, r.defaultExtension);
    return TRUE;
}
