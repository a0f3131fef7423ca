/*
 * Tests the desktop integration helpers against temporary folders: the desktop entry and its WAV
 * associations written under given data and config folders, the installed icon, the local files
 * taken from a drop, and the help window. EnsureDesktopEntry rewrites an existing entry only when
 * it is stale, and both install paths merge into mimeapps.list without disturbing other lines. The
 * help tests point the help folder at a temporary folder through ScopedSeam, and ShowHelpTopic
 * shows its pages in the one window HelpWindow returns, reused across calls.
 */
#include "platform/Shell.h"
#include "platform/core/ScopedSeam.h"

#include <QDialog>
#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A file that cannot be opened yields no characters, so it reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DesktopEntry, InstallsTheEntryAndAddsTheWavAssociationKeepingOtherLines)
{
    QTemporaryDir dir;
    const std::string data = dir.filePath("data").toStdString();
    const std::string config = dir.filePath("config").toStdString();
    std::filesystem::create_directories(config);
    // Another program is already the default for audio/x-wav and an added association for
    // audio/wav; both lines must survive the install.
    std::ofstream(config + "/mimeapps.list") << "[Default Applications]\naudio/x-wav=other.desktop\n\n"
                                                "[Added Associations]\naudio/wav=other.desktop;\n";
    // The path holds a blank, a dollar sign, double quotes and a percent sign, each of which the
    // desktop entry Exec rules treat specially.
    const std::string exe = "/opt/my $dir/\"mar\"volet%";
    ASSERT_TRUE(platform::InstallDesktopEntry(exe, data, config));
    const std::string entry = ReadAll(data + "/applications/marvolet.desktop");
    // The whole path is quoted, the dollar sign and quotes get a backslash that is itself doubled
    // by the string escaping of the entry file, and the percent sign is doubled so it is not read
    // as a field code; %f follows for the opened file.
    EXPECT_NE(entry.find("Exec=\"/opt/my \\\\$dir/\\\\\"mar\\\\\"volet%%\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=audio/x-wav;audio/wav;audio/vnd.wave;\n"), std::string::npos);
    ASSERT_TRUE(platform::InstallDesktopEntry(exe, data, config));  // a second install adds nothing
    // The default section is left as it was, the program is appended to the existing audio/wav
    // line, and the two other types get new lines; the exact match also shows the second install
    // added no duplicates.
    EXPECT_EQ(ReadAll(config + "/mimeapps.list"),
              "[Default Applications]\naudio/x-wav=other.desktop\n\n"
              "[Added Associations]\naudio/wav=other.desktop;marvolet.desktop;\n"
              "audio/x-wav=marvolet.desktop;\naudio/vnd.wave=marvolet.desktop;\n");
    // A bare name, not an absolute path, is refused.
    EXPECT_FALSE(platform::InstallDesktopEntry("marvolet", data, config));
    // A newline in the path would start a new key line in the entry, so the install fails.
    EXPECT_FALSE(platform::InstallDesktopEntry("/a\nExec=/bin/sh", data, config));
}

TEST(DesktopEntry, RefreshedAtStartOnlyWhenMissingOrStale)
{
    QTemporaryDir dir;
    const std::string data = dir.filePath("data").toStdString();
    const std::string config = dir.filePath("config").toStdString();
    const std::string entry = platform::DesktopEntryPath(data);
    ASSERT_TRUE(platform::EnsureDesktopEntry("/bin/true", data, config));
    ASSERT_TRUE(std::filesystem::exists(entry));
    // The marker line shows whether the next call rewrote the file.
    std::ofstream(entry, std::ios::app) << "X-Mark=kept\n";
    ASSERT_TRUE(platform::EnsureDesktopEntry("/bin/true", data, config));
    EXPECT_NE(ReadAll(entry).find("X-Mark=kept"), std::string::npos);  // left alone
    // An entry whose Exec names a program that does not exist counts as stale and is written again
    // with the program passed in.
    std::ofstream(entry) << "[Desktop Entry]\nExec=\"/no/such/marvolet\" %f\n";
    ASSERT_TRUE(platform::EnsureDesktopEntry("/bin/true", data, config));
    EXPECT_NE(ReadAll(entry).find("Exec=\"/bin/true\" %f"), std::string::npos);
}

// The entry names the icon installed under the user's icon theme, an entry of an earlier version
// without it is written again for its program, and the entry with its WAV types passes
// desktop-file-validate where desktop-file-utils is installed.
TEST(DesktopEntry, NamesTheInstalledIconAndPassesTheValidator)
{
    QTemporaryDir dir;
    const std::string data = dir.filePath("data").toStdString();
    const std::string config = dir.filePath("config").toStdString();
    const std::string picture = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"/>\n";
    const std::string source = dir.filePath("source.svg").toStdString();
    std::ofstream(source) << picture;
    ASSERT_TRUE(platform::EnsureDesktopIcon(source, data));
    EXPECT_EQ(platform::DesktopIconPath(data), data + "/icons/hicolor/scalable/apps/marvolet.svg");
    EXPECT_EQ(ReadAll(platform::DesktopIconPath(data)), picture);
    // A missing source gives false.
    EXPECT_FALSE(platform::EnsureDesktopIcon(dir.filePath("missing.svg").toStdString(), data));

    const std::string entry = platform::DesktopEntryPath(data);
    std::filesystem::create_directories(std::filesystem::path(entry).parent_path());
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Marvolet\nExec=\"/bin/true\" %f\n";
    // The entry lacks an Icon line, so it is rewritten; its Exec keeps /bin/true, which exists,
    // rather than the /bin/false passed in, unlike the stale entry at 814.
    ASSERT_TRUE(platform::EnsureDesktopEntry("/bin/false", data, config));
    const std::string text = ReadAll(entry);
    EXPECT_NE(text.find("\nIcon=marvolet\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec=\"/bin/true\" %f"), std::string::npos) << text;

    // The validator is optional, so the test is skipped rather than failed when it is absent.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(validator, {QString::fromStdString(entry)});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0);
    // Standard error is merged into the output, so any message, a warning included, fails the
    // check.
    EXPECT_EQ(run.readAll().toStdString(), "");
}

TEST(Drop, OnlyLocalFilesAreTaken)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/home/u/録音 1.wav"), QUrl("https://example.org/a.wav"),
                  QUrl("file://otherhost/share/b.wav"), QUrl::fromLocalFile("/tmp/c.wav")});
    // Only file URLs without a host are kept, in the order dropped, decoded to paths with their
    // blanks and non-ASCII letters; the web URL and the file URL naming another host are dropped.
    EXPECT_EQ(platform::DroppedLocalFiles(&mime), (std::vector<std::string>{"/home/u/録音 1.wav", "/tmp/c.wav"}));
    QMimeData text;
    text.setText("/tmp/c.wav");
    // Plain text that looks like a path is not a file drop, and a null drop gives an empty list.
    EXPECT_TRUE(platform::DroppedLocalFiles(&text).empty());
    EXPECT_TRUE(platform::DroppedLocalFiles(nullptr).empty());
}

TEST(Help, ShowsThePageOfATopicInTheHelpWindow)
{
    QTemporaryDir dir;
    // A topic's page is its number followed by .html in the help folder.
    std::ofstream(dir.filePath("50.html").toStdString()) << "<html><body><h1>設定</h1></body></html>";
    platform::ScopedSeam helpFolder(platform::SetHelpFolder, dir.path().toStdString());
    EXPECT_TRUE(platform::ShowHelpTopic(50));
    auto* browser = qobject_cast<QTextBrowser*>(platform::HelpWindow());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8("設定")));
    // A topic without a page gives false, yet the same window stays up and its text names the page
    // that was not found.
    EXPECT_FALSE(platform::ShowHelpTopic(4));
    EXPECT_EQ(platform::HelpWindow(), browser);  // the same window
    EXPECT_TRUE(browser->toPlainText().contains("4.html"));
    platform::HelpWindow()->close();
}

// A page's pictures and links are loaded only from regular files of the help folder, each of at
// most 16 MB: a device would fill the memory for ever, a FIFO block the window. Each is asked for
// as a page's picture is, through the window's document.
TEST(Help, TheWindowLoadsOnlyBoundedRegularFilesOfTheHelpFolder)
{
    QTemporaryDir outside;
    const QString folder = outside.filePath("help");
    std::filesystem::create_directories(folder.toStdString());
    const auto file = [&](const QString& path, std::uintmax_t size) {
        std::ofstream(path.toStdString()) << "GIF89a";
        std::filesystem::resize_file(path.toStdString(), size);
    };
    file(folder + "/small.gif", 64);
    // One byte over the 16 MB bound, so this picture must be refused.
    file(folder + "/large.gif", (std::uintmax_t(16) << 20) + 1);
    file(outside.filePath("elsewhere.gif"), 64);
    // The link lies in the help folder by name but points outside it; the link.gif case expects it
    // to be refused.
    std::filesystem::create_symlink(outside.filePath("elsewhere.gif").toStdString(),
                                    (folder + "/link.gif").toStdString());
    std::ofstream((folder + "/50.html").toStdString())
        << "<html><body><p>設定</p><img src=\"small.gif\"><img src=\"../elsewhere.gif\"></body></html>";
    platform::ScopedSeam helpFolder(platform::SetHelpFolder, folder.toStdString());
    EXPECT_TRUE(platform::ShowHelpTopic(50));
    auto* browser = qobject_cast<QTextBrowser*>(platform::HelpWindow());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8("設定")));
    const struct {
        QUrl url;
        bool loaded;
    } cases[] = {
        {QUrl("small.gif"), true},
        {QUrl::fromLocalFile(folder + "/small.gif"), true},
        {QUrl("large.gif"), false},
        {QUrl("../elsewhere.gif"), false},
        {QUrl::fromLocalFile(outside.filePath("elsewhere.gif")), false},
        {QUrl("link.gif"), false},
        {QUrl("file:///dev/null"), false},
        {QUrl("missing.gif"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        // Asking the document for the resource goes the same way as an img element of the page, so
        // a refused file comes back empty and a loaded one as its 64 bytes.
        const QByteArray got = browser->document()->resource(QTextDocument::ImageResource, c.url).toByteArray();
        EXPECT_EQ(got.size(), c.loaded ? 64 : 0);
    }
    browser->close();
}

TEST(Help, OverAModalDialogTheHelpWindowIsTheDialogsOwnWindow)
{
    QTemporaryDir dir;
    std::ofstream(dir.filePath("52.html").toStdString()) << "<html><head><title>FFT</title></head></html>";
    platform::ScopedSeam helpFolder(platform::SetHelpFolder, dir.path().toStdString());
    // With no dialog open the window has no parent.
    platform::ShowHelpTopic(52);  // made with no dialog open: a window of its own
    ASSERT_NE(platform::HelpWindow(), nullptr);
    EXPECT_EQ(platform::HelpWindow()->parentWidget(), nullptr);

    QDialog dialog;
    QWidget* parentWhileModal = nullptr;
    // The zero-delay timer fires once exec has started its event loop, so the dialog is already
    // modal when the help is shown; reject then ends exec.
    QTimer::singleShot(0, &dialog, [&] {
        platform::ShowHelpTopic(52);
        parentWhileModal = platform::HelpWindow()->parentWidget();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(parentWhileModal, &dialog);  // Qt blocks no window of the modal dialog's own
    // Though parented to the dialog, the help stays a window of its own and is not embedded in the
    // dialog.
    EXPECT_TRUE(platform::HelpWindow()->isWindow());

    // Without a dialog it stands on its own again.
    platform::ShowHelpTopic(52);
    EXPECT_EQ(platform::HelpWindow()->parentWidget(), nullptr);
    EXPECT_TRUE(platform::HelpWindow()->isVisible());
    platform::HelpWindow()->close();
}

}  // namespace
