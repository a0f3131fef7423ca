// Shell services: the help window, the desktop entry that makes the program a WAV file handler,
// and files dropped on a window.
#pragma once

#include "common/WinTypes.h"

#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace platform {

// ---- help
// The program's help pages are HTML files named by topic id ("50.html") in the help folder:
// $MARVOLET_HELP_DIR, else help/ beside the program, ../share/marvolet/help from it, or the
// source tree's res/help when run from the build folder.
// empty: back to the search above. Returns the folder it replaced (empty: the search).
std::string SetHelpFolder(const std::string& folder);
std::string HelpFolder();
std::string HelpPagePath(int topic);
// Shows the topic's page in the program's help window (created on first use, then raised).
// FALSE when the page does not exist; the window then says that the page is missing. Over a modal
// dialog the window becomes the dialog's child window, so that the dialog does not block it.
BOOL ShowHelpTopic(int topic);
// The help window, null before the first ShowHelpTopic.
QWidget* HelpWindow();

// ---- desktop entry
// The entry text for the program at executable: the menu entry and the WAV MIME types.
std::string DesktopEntryText(const std::string& executable);
// Writes marvolet.desktop into dataHome/applications and adds it to the WAV types under
// [Added Associations] of configHome/mimeapps.list (other lines kept, nobody's default changed).
// Empty folders mean $XDG_DATA_HOME / $XDG_CONFIG_HOME or their defaults. FALSE on a failure or an
// executable path that cannot be written into an entry (not absolute, a line break).
BOOL InstallDesktopEntry(const std::string& executable, const std::string& dataHome = {},
                         const std::string& configHome = {});
// Installs the entry when it is missing or names a program that no longer exists, and writes it
// again for its program when it does not name the icon (at start). Without a home folder (and no
// absolute $XDG_DATA_HOME and $XDG_CONFIG_HOME) it writes nothing, says so once on the standard
// error and returns FALSE.
BOOL EnsureDesktopEntry(const std::string& executable, const std::string& dataHome = {},
                        const std::string& configHome = {});
// Empty when no home folder is known.
std::string DesktopEntryPath(const std::string& dataHome = {});
// The program's icon in the user's icon theme, which the entry names ("Icon=marvolet"):
// dataHome/icons/hicolor/scalable/apps/marvolet.svg (empty: $XDG_DATA_HOME or its default);
// empty when no home folder is known.
std::string DesktopIconPath(const std::string& dataHome = {});
// Copies the picture at source (a file or a Qt resource path) there unless it is there already.
// FALSE when the source cannot be read or the copy not written.
BOOL EnsureDesktopIcon(const std::string& source, const std::string& dataHome = {});

// ---- dropped files
// The local files among the URLs of a drop, in order; other URLs (http, ...) are left out.
std::vector<std::string> DroppedLocalFiles(const QMimeData* mime);

}  // namespace platform
