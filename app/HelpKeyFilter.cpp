/*
 * Maps F1 and Shift+F1 to help pages through one filter on the application. Plain F1 shows
 * HelpIdFor's page at once. Shift+F1 enters help mode, where HelpModePress or the Return branch
 * routes the next menu item, tool button or click to ShowAndEnd. A help id is kHelpIdCommand plus
 * a command id or kHelpIdDialog plus a template id, with kHelpIdMainWindow as the fallback.
 * m_bHelpMode keeps the override cursor pushed at most once, and m_bSwallowRelease eats the
 * release of a press that was taken.
 */
#include "app/HelpKeyFilter.h"

#include "app/QuorvelObj.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>

CHelpKeyFilter::CHelpKeyFilter(CQuorvelObj* pObj, QObject* parent) : QObject(parent), m_pObj(pObj)
{
    // Filtering the application object puts every widget's events through here first; the
    // destructor removes the filter again.
    qApp->installEventFilter(this);
}

CHelpKeyFilter::~CHelpKeyFilter()
{
    EndHelpMode();
    qApp->removeEventFilter(this);
}

namespace {

// The help id of an action that carries a command id, 0 for one that does not.
UINT CommandHelpId(const QAction* action)
{
    if (!action)
        return 0;
    bool ok = false;
    const UINT id = action->property(CHelpKeyFilter::kCommandIdProperty).toUInt(&ok);
    // A missing, non-numeric or zero property gives 0, which callers read as no command page;
    // command 5 gives kHelpIdCommand + 5.
    return ok && id != 0 ? CQuorvelObj::kHelpIdCommand + id : 0;
}

void CloseMenus()
{
    // Closes the topmost popup until none is left, so a chain of open submenus is gone before the
    // help page shows.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

}  // namespace

void CHelpKeyFilter::StartHelpMode()
{
    // The guard keeps setOverrideCursor and restoreOverrideCursor paired, since Qt stacks override
    // cursors and a second push would need a second pop.
    if (m_bHelpMode)
        return;
    m_bHelpMode = true;
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
}

void CHelpKeyFilter::EndHelpMode()
{
    if (!m_bHelpMode)
        return;
    m_bHelpMode = false;
    QApplication::restoreOverrideCursor();
}

void CHelpKeyFilter::ShowAndEnd(UINT nHelpId)
{
    // The cursor is restored and the menus closed before ShowHelp, so no popup stays over the help
    // page.
    EndHelpMode();
    CloseMenus();
    m_pObj->ShowHelp(nHelpId, 0);
}

bool CHelpKeyFilter::HelpModePress(QWidget* target, const QPoint& pos)
{
    // Presses on the menu bar pass through, so in help mode a menu can be opened and the item then
    // chosen.
    if (qobject_cast<QMenuBar*>(target))
        return false;  // opening a menu to choose from it
    if (auto* menu = qobject_cast<QMenu*>(target)) {
        if (!menu->rect().contains(pos)) {
            ShowAndEnd(CQuorvelObj::kHelpIdMainWindow);
            return true;
        }
        QAction* action = menu->actionAt(pos);
        if (!action || action->menu() || action->isSeparator())
            return false;  // a submenu opens; a separator does nothing
        const UINT id = CommandHelpId(action);
        ShowAndEnd(id ? id : CQuorvelObj::kHelpIdMainWindow);
        return true;
    }
    if (auto* button = qobject_cast<QToolButton*>(target)) {
        if (const UINT id = CommandHelpId(button->defaultAction())) {
            ShowAndEnd(id);
            return true;
        }
    }
    ShowAndEnd(CQuorvelObj::kHelpIdMainWindow);
    return true;
}

UINT CHelpKeyFilter::HelpIdFor(QWidget* target)
{
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        if (QAction* action = menu->activeAction()) {
            bool ok = false;
            const UINT id = action->property(kCommandIdProperty).toUInt(&ok);
            if (ok && id != 0)
                return CQuorvelObj::kHelpIdCommand + id;
        }
        return CQuorvelObj::kHelpIdMainWindow;
    }
    // Walks outward from the focus widget; the nearest nonzero template id wins, so a settings
    // page inside a dialog gives its own page.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        bool ok = false;
        const UINT id = w->property(kTemplateIdProperty).toUInt(&ok);
        if (ok && id != 0)
            return CQuorvelObj::kHelpIdDialog + id;
    }
    return CQuorvelObj::kHelpIdMainWindow;
}

bool CHelpKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Input events reach the window first and then the widget; the widget's turn decides.
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked off so F1 matches either way; F1 with Ctrl or Alt matches
        // neither F1 branch.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
            EndHelpMode();
            m_pObj->ShowHelp(HelpIdFor(widget), 0);
            return true;
        }
        if (key->key() == Qt::Key_F1 && mods == Qt::ShiftModifier) {
            StartHelpMode();
            return true;
        }
        if (!m_bHelpMode)
            return false;
        if (key->key() == Qt::Key_Escape) {
            EndHelpMode();
            return true;
        }
        // Choosing the highlighted menu command from the keyboard.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            QAction* action = menu->activeAction();
            // Return on a submenu item goes on to the menu, which opens the submenu; help mode
            // stays on.
            if (action && action->menu())
                return false;
            const UINT id = CommandHelpId(action);
            ShowAndEnd(id ? id : CQuorvelObj::kHelpIdMainWindow);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!m_bHelpMode)
            return false;
        if (HelpModePress(widget, static_cast<QMouseEvent*>(event)->position().toPoint())) {
            // The matching release is swallowed too, so the widget never sees half of a click.
            m_bSwallowRelease = true;
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        // Cleared on the first release, which arrives after help mode has already ended.
        if (m_bSwallowRelease) {
            m_bSwallowRelease = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}
