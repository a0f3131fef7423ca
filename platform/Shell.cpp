#include "platform/Shell.h"

#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/core/FileIO.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace platform {

namespace {

std::string g_helpFolder;
QPointer<QTextBrowser> g_helpWindow;

const char* const kWavTypes[] = {"audio/x-wav", "audio/wav", "audio/vnd.wave"};
const char* const kEntryName = "marvolet.desktop";
// The entry names its icon by this name; the picture lies in the user's icon theme folder.
const char* const kIconName = "marvolet";
const char* const kIconLine = "Icon=marvolet";

bool IsFolder(const std::string& p)
{
    std::error_code ec;
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

// $variable when it names an absolute path, else fallback in the home folder; empty when no home
// folder is known.
std::string XdgHome(const char* variable, const char* fallback)
{
    const char* v = std::getenv(variable);
    if (v && v[0] == '/')
        return v;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/" + fallback;
}

// A path as one argument of an Exec line: quoted, with the characters that are special inside
// the quotes escaped, then escaped again as a desktop-entry string, '%' doubled.
std::string ExecArgument(const std::string& s)
{
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "%%";
        else
            out += c;
    }
    return out;
}

bool WriteWhole(const QString& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.data(), qint64(text.size()));
    return f.commit();
}

// mimeapps.list with marvolet.desktop added to each WAV type under [Added Associations].
std::string AddAssociations(const std::string& old)
{
    std::vector<std::string> lines;
    std::istringstream in(old);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    size_t section = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "[Added Associations]")
            section = i;
    if (section == lines.size()) {
        if (!lines.empty() && !lines.back().empty())
            lines.push_back("");
        lines.push_back("[Added Associations]");
    }
    size_t endOfSection = section + 1;
    while (endOfSection < lines.size() && !(lines[endOfSection].size() > 0 && lines[endOfSection][0] == '['))
        ++endOfSection;
    for (const char* type : kWavTypes) {
        const std::string key = std::string(type) + "=";
        bool found = false;
        for (size_t i = section + 1; i < endOfSection; ++i) {
            if (lines[i].compare(0, key.size(), key) != 0)
                continue;
            found = true;
            if (lines[i].find(kEntryName) == std::string::npos) {
                if (!lines[i].empty() && lines[i].back() != ';' && lines[i].size() > key.size())
                    lines[i] += ';';
                lines[i] += std::string(kEntryName) + ";";
            }
        }
        if (!found) {
            lines.insert(lines.begin() + long(endOfSection), key + kEntryName + ";");
            ++endOfSection;
        }
    }
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// The program named by the Exec line of an installed entry, empty when there is none.
std::string InstalledProgram(const std::string& entryPath)
{
    std::ifstream in(entryPath);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("Exec=", 0) != 0)
            continue;
        // Undo the desktop-entry string escapes and the doubled '%'.
        std::string s;
        for (size_t i = 5; i < l.size(); ++i) {
            if (l[i] == '\\' && i + 1 < l.size()) {
                char c = l[++i];
                s += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            } else if (l[i] == '%' && i + 1 < l.size() && l[i + 1] == '%') {
                s += '%';
                ++i;
            } else {
                s += l[i];
            }
        }
        if (s.empty() || s[0] != '"')
            return {};
        std::string p;
        for (size_t i = 1; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 1 < s.size())
                p += s[++i];
            else if (s[i] == '"')
                return p;
            else
                p += s[i];
        }
        return {};
    }
    return {};
}

// Whether an installed entry names the program's icon (read with a bound: an entry is small).
bool NamesIcon(const std::string& entryPath)
{
    std::ifstream in(entryPath);
    int lines = 0;
    for (std::string l; lines < 200 && std::getline(in, l); ++lines)
        if (l == kIconLine)
            return true;
    return false;
}

// The largest help page or picture the help window loads.
constexpr int64 kMaxHelpResourceBytes = int64(16) << 20;

// The help window. It loads only regular files inside the help folder, each of at most
// kMaxHelpResourceBytes: a page naming a device (file:///dev/zero), a FIFO or a file elsewhere
// could otherwise block the window or fill the memory.
class CHelpBrowser : public QTextBrowser {
public:
    QVariant loadResource(int type, const QUrl& name) override
    {
        (void)type;
        // A refusal is an empty text, not an invalid value: the document would then read the
        // file itself.
        const QVariant refused = QByteArray("");
        const QUrl url = source().resolved(name);
        if (!url.isLocalFile())
            return refused;
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::weakly_canonical(HelpFolder(), ec);
        if (ec)
            return refused;
        const std::filesystem::path file = std::filesystem::weakly_canonical(url.toLocalFile().toStdString(), ec);
        if (ec)
            return refused;
        const auto rel = file.lexically_relative(folder);
        if (rel.empty() || *rel.begin() == "..")
            return refused;
        File in;
        if (!in.Open(file.string(), File::modeRead))
            return refused;
        const int64 size = in.Size();
        if (size < 0 || size > kMaxHelpResourceBytes)
            return refused;
        QByteArray data(qsizetype(size), Qt::Uninitialized);
        if (size > 0 && in.Read(data.data(), std::size_t(size)) != std::size_t(size))
            return refused;
        return data;
    }
};

}  // namespace

// ---- help

std::string SetHelpFolder(const std::string& folder)
{
    return std::exchange(g_helpFolder, folder);
}

std::string HelpFolder()
{
    if (!g_helpFolder.empty())
        return g_helpFolder;
    if (const char* env = std::getenv("MARVOLET_HELP_DIR"); env && IsFolder(env))
        return env;
    const std::string program = ProgramFolder();
    for (const char* rel : {"/help", "/../share/marvolet/help", "/../res/help"}) {
        std::string candidate = program + rel;
        if (!program.empty() && IsFolder(candidate))
            return std::filesystem::path(candidate).lexically_normal().string();
    }
    return "/usr/share/marvolet/help";
}

std::string HelpPagePath(int topic)
{
    return HelpFolder() + "/" + std::to_string(topic) + ".html";
}

BOOL ShowHelpTopic(int topic)
{
    if (!g_helpWindow) {
        g_helpWindow = new CHelpBrowser;
        g_helpWindow->setAttribute(Qt::WA_DeleteOnClose);
        // Links between the pages stay in the window; web and mail links go to the browser.
        g_helpWindow->setOpenLinks(false);
        QObject::connect(g_helpWindow, &QTextBrowser::anchorClicked, g_helpWindow, [](const QUrl& url) {
            QUrl target = g_helpWindow->source().resolved(url);
            if (target.isLocalFile())
                g_helpWindow->setSource(target);
            else
                OpenUrl(url.toString().toStdString());
        });
        g_helpWindow->setWindowTitle(QString::fromUtf8("Marvolet ヘルプ"));
        g_helpWindow->resize(720, 560);
    }
    // Over a modal dialog the help window must be the dialog's own window, or the dialog would
    // block it; otherwise it stands on its own.
    QWidget* modal = QApplication::activeModalWidget();
    if (g_helpWindow->parentWidget() != modal)
        g_helpWindow->setParent(modal, Qt::Window);
    const QString page = QString::fromStdString(HelpPagePath(topic));
    const bool exists = QFileInfo(page).isFile();
    g_helpWindow->setSearchPaths({QString::fromStdString(HelpFolder())});
    if (exists)
        g_helpWindow->setSource(QUrl::fromLocalFile(page));
    else
        g_helpWindow->setPlainText(QString::fromUtf8("ヘルプのページが見つかりません。(%1)").arg(page));
    g_helpWindow->show();
    g_helpWindow->raise();
    g_helpWindow->activateWindow();
    return exists ? TRUE : FALSE;
}

QWidget* HelpWindow()
{
    return g_helpWindow;
}

// ---- desktop entry

std::string DesktopEntryText(const std::string& executable)
{
    std::string mime;
    for (const char* t : kWavTypes)
        mime += std::string(t) + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Marvolet\n"
           "GenericName=Acoustic analyser\n"
           "GenericName[ja]=音声解析ソフト\n"
           "Comment=Records, plays and analyses one or two audio channels\n"
           "Exec=" + ExecArgument(executable) + " %f\n"
           "Icon=" + std::string(kIconName) + "\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;\n"
           "MimeType=" + mime + "\n";
}

std::string DesktopEntryPath(const std::string& dataHome)
{
    std::string data = dataHome.empty() ? XdgHome("XDG_DATA_HOME", ".local/share") : dataHome;
    return data.empty() ? std::string() : data + "/applications/" + kEntryName;
}

BOOL InstallDesktopEntry(const std::string& executable, const std::string& dataHome, const std::string& configHome)
{
    if (executable.empty() || executable[0] != '/' || executable.find_first_of("\r\n") != std::string::npos)
        return FALSE;
    const std::string entry = DesktopEntryPath(dataHome);
    std::string config = configHome.empty() ? XdgHome("XDG_CONFIG_HOME", ".config") : configHome;
    if (entry.empty() || config.empty())
        return FALSE;
    if (!WriteWhole(QString::fromStdString(entry), DesktopEntryText(executable)))
        return FALSE;
    const QString list = QString::fromStdString(config + "/mimeapps.list");
    std::string old;
    QFile f(list);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return FALSE;
        old = f.readAll().toStdString();
        f.close();
    }
    return WriteWhole(list, AddAssociations(old)) ? TRUE : FALSE;
}

BOOL EnsureDesktopEntry(const std::string& executable, const std::string& dataHome, const std::string& configHome)
{
    const std::string entry = DesktopEntryPath(dataHome);
    if (entry.empty() || (configHome.empty() && XdgHome("XDG_CONFIG_HOME", ".config").empty())) {
        // Without a home folder there is no place of the user's for it (Qt's fallback is the root).
        static bool told = false;
        if (!std::exchange(told, true))
            std::fprintf(stderr, "Marvolet: no home folder is known (HOME is not set): no desktop entry is written.\n");
        return FALSE;
    }
    std::error_code ec;
    if (std::filesystem::exists(entry, ec)) {
        std::string program = InstalledProgram(entry);
        if (!program.empty() && std::filesystem::exists(program, ec)) {
            if (NamesIcon(entry))
                return TRUE;
            // An entry of an earlier version, without the icon: written again for its program.
            return InstallDesktopEntry(program, dataHome, configHome);
        }
    }
    return InstallDesktopEntry(executable, dataHome, configHome);
}

std::string DesktopIconPath(const std::string& dataHome)
{
    std::string data = dataHome.empty() ? XdgHome("XDG_DATA_HOME", ".local/share") : dataHome;
    return data.empty() ? std::string() : data + "/icons/hicolor/scalable/apps/" + kIconName + ".svg";
}

BOOL EnsureDesktopIcon(const std::string& source, const std::string& dataHome)
{
    // The program's own picture (a resource of a few kilobytes); anything larger is no icon.
    constexpr qint64 kMaxIcon = 1 << 20;
    QFile in(QString::fromStdString(source));
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxIcon)
        return FALSE;
    const QByteArray picture = in.read(kMaxIcon + 1);
    if (picture.isEmpty() || picture.size() > kMaxIcon)
        return FALSE;
    const std::string path = DesktopIconPath(dataHome);
    if (path.empty())
        return FALSE;  // no home folder: nothing is written (the entry says so)
    const QString target = QString::fromStdString(path);
    QFile old(target);
    if (old.open(QIODevice::ReadOnly) && old.size() == picture.size() && old.read(kMaxIcon + 1) == picture)
        return TRUE;
    old.close();
    return WriteWhole(target, picture.toStdString()) ? TRUE : FALSE;
}

// ---- dropped files

std::vector<std::string> DroppedLocalFiles(const QMimeData* mime)
{
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && url.host().isEmpty())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

}  // namespace platform
