#include "platform/Profile.h"

#include "platform/Paths.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace {

std::recursive_mutex g_profileLock;
// The folder of settings kept for one run only; declared before the settings, so that they are
// written (and gone) before it is removed.
std::unique_ptr<QTemporaryDir> g_runFolder;
std::unique_ptr<QSettings> g_settings;
QString g_file;

QString DefaultFile()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (platform::IsInUserFolder(base.toStdString()))
        return base + "/Marvolet Ver.4.1aaa/Marvolet.ini";
    // No folder of the user's to keep them in (without a home folder Qt's is under the root):
    // the settings hold for this run only.
    if (!g_runFolder) {
        g_runFolder = std::make_unique<QTemporaryDir>();
        std::fprintf(stderr, "Marvolet: no folder of this user's for the settings (%s): they are kept for this run only.\n",
                     base.isEmpty() ? "none" : QDir::cleanPath(base).toLocal8Bit().constData());
    }
    return g_runFolder->filePath(QStringLiteral("Marvolet.ini"));
}

QSettings& Settings()
{
    if (!g_settings) {
        QString file = g_file.isEmpty() ? DefaultFile() : g_file;
        g_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    return *g_settings;
}

// The stored text of a value. An INI value with unquoted commas (hand-edited, or written by
// another program) is read by QSettings as a list; it is one text here.
QString Text(const QVariant& v)
{
    if (v.userType() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

QString Key(const char* section, const char* key)
{
    return QString::fromUtf8(section) + "/" + QString::fromUtf8(key);
}

// Whether key holds text already. Writing it again would change nothing, yet QSettings would
// write the whole file anew (through a lock file, each synced to disk) on the next event-loop
// turn.
bool Holds(const QString& key, const QString& text)
{
    const QVariant v = Settings().value(key);
    return v.isValid() && Text(v) == text;
}

}  // namespace

namespace platform {

std::string SetProfileFile(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileLock);
    if (g_settings)
        g_settings->sync();
    g_settings.reset();
    return std::exchange(g_file, QString::fromStdString(path)).toStdString();
}

std::string ProfileFile()
{
    std::lock_guard<std::recursive_mutex> lock(g_profileLock);
    return Settings().fileName().toStdString();
}

void FlushProfile()
{
    std::lock_guard<std::recursive_mutex> lock(g_profileLock);
    Settings().sync();
}

}  // namespace platform

int GetProfileInt(const char* section, const char* key, int defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileLock);
    QVariant v = Settings().value(Key(section, key));
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    int n = Text(v).trimmed().toInt(&ok);
    return ok ? n : defaultValue;
}

BOOL WriteProfileInt(const char* section, const char* key, int value)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileLock);
    const QString k = Key(section, key);
    if (!Holds(k, QString::number(value)))
        Settings().setValue(k, value);
    return Settings().status() == QSettings::NoError ? TRUE : FALSE;
}

std::string GetProfileString(const char* section, const char* key, const std::string& defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileLock);
    QVariant v = Settings().value(Key(section, key));
    if (!v.isValid())
        return defaultValue;
    return Text(v).toStdString();
}

BOOL WriteProfileString(const char* section, const char* key, const std::string& value)
{
    std::lock_guard<std::recursive_mutex> lock(g_profileLock);
    const QString k = Key(section, key);
    const QString text = QString::fromStdString(value);
    if (!Holds(k, text))
        Settings().setValue(k, text);
    return Settings().status() == QSettings::NoError ? TRUE : FALSE;
}
