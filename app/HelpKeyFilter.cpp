#include "app/HelpKeyFilter.h"

#include "app/QuorvelObj.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

CHelpKeyFilter::CHelpKeyFilter(CQuorvelObj* pObj, QObject* parent) : QObject(parent), m_pObj(pObj)
{
    qApp->installEventFilter(this);
}

CHelpKeyFilter::~CHelpKeyFilter()
{
    qApp->removeEventFilter(this);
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
    // Key events reach the window first and then the widget; the widget's turn decides.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    m_pObj->ShowHelp(HelpIdFor(static_cast<QWidget*>(watched)), 0);
    return true;
}
