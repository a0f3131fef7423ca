// F1 anywhere in the program: the help page of what is in front. One filter on the application,
// made by the main window. Over an open menu the highlighted command's page is shown (its action
// carries the command id in the property kCommandIdProperty); in a dialog or settings page that
// carries its template id in kTemplateIdProperty (the nearest one from the focus outward), that
// dialog's page; elsewhere the contents (the main window's id).
#pragma once

#include "common/WinTypes.h"

#include <QObject>

class CQuorvelObj;
class QWidget;

class CHelpKeyFilter : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kCommandIdProperty = "commandId";
    static constexpr const char* kTemplateIdProperty = "templateId";

    // Installs itself on the application; it goes with its parent.
    CHelpKeyFilter(CQuorvelObj* pObj, QObject* parent);
    ~CHelpKeyFilter() override;

    // The help id for F1 pressed while target has the keyboard.
    static UINT HelpIdFor(QWidget* target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CQuorvelObj* m_pObj;
};
