// Message boxes with the Windows button sets, icons and result codes, behind a seam: production
// shows a QMessageBox, tests install a ScriptedMessageBoxes that records and answers.
#pragma once

#include "common/WinTypes.h"
#include "platform/core/MessageBoxTypes.h"

#include <deque>
#include <string>
#include <vector>

namespace platform {

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // Shows text with a caption; type holds the button set, icon and default button. Returns the
    // result code of the button chosen (closing the box counts as Cancel, or OK / No where the set
    // has no Cancel).
    virtual int Show(const std::string& text, const std::string& caption, UINT type) = 0;
};

// QMessageBox, modal over the active window, buttons in the Windows order.
class QtMessageBoxes : public IMessageBoxes {
public:
    int Show(const std::string& text, const std::string& caption, UINT type) override;
};

// Records every box shown and answers from a script; with the script empty it answers the
// default button.
class ScriptedMessageBoxes : public IMessageBoxes {
public:
    struct Shown {
        std::string text;
        std::string caption;
        UINT buttons;  // MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL
        UINT icon;     // 0 or one of the MB_ICON values
        int answer;
        bool deferred;  // raised inside a device-buffer handler and shown afterwards
    };
    int Show(const std::string& text, const std::string& caption, UINT type) override;
    void Answer(int result) { m_answers.push_back(result); }
    const std::vector<Shown>& Log() const { return m_log; }
    void Clear() { m_log.clear(); m_answers.clear(); }

private:
    std::deque<int> m_answers;
    std::vector<Shown> m_log;
};

// The implementation in use; SetMessageBoxes(nullptr) returns to the Qt one. The caller keeps
// ownership; SetMessageBoxes returns the one it replaced (for platform::ScopedSeam).
IMessageBoxes& MessageBoxes();
IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes);

// The result code of the default button of a type (the first button unless MB_DEFBUTTON2/3).
int DefaultButtonResult(UINT type);

// Marks the extent of a device-buffer handler: a plain OK box raised inside it is not shown there
// but on the next turn of the event loop, and the call returns IDOK at once. A box that asks a
// question (any other button set) is shown at once, because the caller needs the answer; the
// audio layer holds further device notices while a handler runs a nested event loop.
class DeviceHandlerScope {
public:
    DeviceHandlerScope();
    ~DeviceHandlerScope();
    DeviceHandlerScope(const DeviceHandlerScope&) = delete;
    DeviceHandlerScope& operator=(const DeviceHandlerScope&) = delete;
    static bool Active();
};

// The caption of every box: the application title. Returns the caption it replaced.
std::string SetMessageBoxCaption(const std::string& caption);
std::string MessageBoxCaption();

}  // namespace platform

// The framework's message box calls: the text (UTF-8) or a string-table id, and a type.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
int AfxMessageBox(UINT stringId, UINT type = MB_OK);
