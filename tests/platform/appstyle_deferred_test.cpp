// The program's style reads the bars' extension icon only when its picture is first asked for:
// a window with a menu bar and a tool bar loads no image-format plugin before then. A file of its
// own, as what it checks is what this process has loaded.
#include "platform/AppStyle.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <cstring>
#include <link.h>
#include <gtest/gtest.h>

namespace {

// Whether a shared library whose path holds part is loaded in this process.
bool LibraryLoaded(const char* part)
{
    struct Search {
        const char* part;
        bool found;
    } search{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->part))
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

}  // namespace

TEST(AppStyle, TheBarsOfAWindowReadNoImageFileUntilTheExtensionButtonIsDrawn)
{
    const QStringList plugins =
        QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats")).entryList(QDir::Files);
    ASSERT_FALSE(LibraryLoaded("/imageformats/")) << "an image-format plugin was loaded before the test";
    platform::InstallAppStyle();
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    auto* bar = new QToolBar(&window);
    bar->addAction(QStringLiteral("One"));
    window.addToolBar(bar);
    window.resize(300, 200);
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(LibraryLoaded("/imageformats/"));

    // The extension button's icon, once drawn, is the base style's, read from its file.
    auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(extension, nullptr);
    auto* style = dynamic_cast<platform::AppStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    const QIcon base = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_EQ(extension->icon().pixmap(QSize(16, 16)).toImage(), base.pixmap(QSize(16, 16)).toImage());
    if (!plugins.isEmpty()) {
        EXPECT_TRUE(LibraryLoaded("/imageformats/")) << "reading the icon should have loaded the plugins";
    }
}
