/*
 * Pops up context menus through a swappable IPopupMenus and turns the chosen item into a command
 * delivered later. The Qt menu and the scripted one both end in PostCommand, which queues a call
 * on the application's event loop. That call reads the CommandSink under its lock and passes it
 * the id and origin, so the sink in place when the event runs, not when the menu was shown, gets
 * the command.
 */
#include "platform/PopupMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMetaObject>
#include <QWidget>
#include <mutex>

namespace platform {
namespace {

QtPopupMenus g_qtMenus;
// Null means the Qt menus: SetPopupMenus stores null as given and PopupMenus falls back on each
// call.
IPopupMenus* g_menus = nullptr;
std::mutex g_sinkLock;
CommandSink g_sink;

}  // namespace

void QtPopupMenus::Show(QWidget* owner, const std::vector<MenuItem>& items, QPoint global,
                        MenuOrigin origin)
{
    auto* menu = new QMenu(owner);
    // The menu deletes itself once closed, and the connections that use it as their context go
    // with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuItem& item : items) {
        // An item with id 0 becomes a separator.
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        const UINT id = item.id;
        QObject::connect(action, &QAction::triggered, menu, [id, origin] { PostCommand(id, origin); });
    }
    menu->popup(global);
}

void ScriptedPopupMenus::Show(QWidget*, const std::vector<MenuItem>& items, QPoint global,
                              MenuOrigin origin)
{
    UINT answer = 0;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    m_log.push_back(Shown{items, global, origin, answer});
    // An answer of 0 stands for a dismissed menu, so no command is posted.
    if (answer != 0)
        PostCommand(answer, origin);
}

IPopupMenus& PopupMenus()
{
    return g_menus ? *g_menus : static_cast<IPopupMenus&>(g_qtMenus);
}

IPopupMenus* SetPopupMenus(IPopupMenus* menus)
{
    IPopupMenus* previous = g_menus;
    g_menus = menus;
    return previous;
}

CommandSink SetCommandSink(CommandSink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkLock);
    CommandSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

void PostCommand(UINT id, MenuOrigin origin)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the command is dropped.
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [id, origin] {
            // The sink is copied out and run without the lock held, so it may call SetCommandSink
            // itself without deadlocking.
            CommandSink sink;
            {
                std::lock_guard<std::mutex> lock(g_sinkLock);
                sink = g_sink;
            }
            if (sink)
                sink(id, origin);
        },
        Qt::QueuedConnection);
}

}  // namespace platform
