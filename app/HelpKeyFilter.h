// F1 anywhere in the program: the help page of what is in front. One filter on the application,
// made by the main window. Over an open menu the highlighted command's page is shown (its action
// carries the command id in the property kCommandIdProperty); in a dialog or settings page that
// carries its template id in kTemplateIdProperty (the nearest one from the focus outward), that
// dialog's page; elsewhere the contents (the main window's id).
// Shift+F1 (and StartHelpMode, for the tool bar's help button) starts help mode under the
// what's-this cursor: the next menu command or tool-bar button shows its page instead of running,
// a click anywhere else shows the contents, and Escape ends the mode.
#pragma once

#include "common/WinTypes.h"

#include <QObject>

class CQuorvelObj;
class QPoint;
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

    void StartHelpMode();
    void EndHelpMode();
    bool InHelpMode() const { return m_bHelpMode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A mouse press in help mode: shows the page of what was clicked; TRUE when it is taken.
    bool HelpModePress(QWidget* target, const QPoint& pos);
    void ShowAndEnd(UINT nHelpId);

    CQuorvelObj* m_pObj;
    bool m_bHelpMode = false;
    bool m_bSwallowRelease = false;  // the release of the press that ended help mode
};
