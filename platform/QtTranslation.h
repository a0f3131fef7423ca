// Qt's own texts in Japanese: the buttons and labels of the standard dialogs (file, colour, font,
// print, page set-up, print preview) and of the standard buttons come from Qt's Japanese
// translation, qtbase_ja in Qt's translations folder, as the program's own texts are Japanese.
#pragma once

#include "common/WinTypes.h"

namespace platform {

// Loads qtbase_ja into the application (once; the application owns it). FALSE when Qt's
// translation is not installed: Qt's texts then stay English and the program runs on.
BOOL InstallQtTranslation();

}  // namespace platform
