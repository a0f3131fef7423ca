#include "platform/Paths.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <filesystem>

namespace fs = std::filesystem;

namespace platform {

std::string DocumentsFolder()
{
    QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    std::error_code ec;
    if (!d.isEmpty() && fs::is_directory(d.toStdString(), ec))
        return d.toStdString();
    QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    if (!home.isEmpty() && fs::is_directory(home.toStdString(), ec))
        return home.toStdString();
    return {};
}

std::string CurrentFolder()
{
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

std::string ProgramFolder()
{
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath().toStdString();
}

}  // namespace platform
