/*
 * Loads Qt's Japanese translation into the application at most once while it lives, keeping the
 * installed translator in a guarded pointer so the check sees when it is gone.
 */
#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace platform {

BOOL InstallQtTranslation()
{
    static QPointer<QTranslator> installed;  // gone with its application
    if (installed)
        return TRUE;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // On a failed load or install nothing stays installed, and the next call tries again.
        delete translator;
        return FALSE;
    }
    installed = translator;
    return TRUE;
}

}  // namespace platform
