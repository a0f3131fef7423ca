// Message boxes with the Windows button sets, icons and result codes, behind a seam: production
// shows a QMessageBox, tests install a ScriptedMessageBoxes that records and answers.
#pragma once

#include "common/WinTypes.h"

#include <deque>
#include <string>
#include <vector>

// Button sets (low four bits of the type).
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_TYPEMASK = 0xF;
// Icons.
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
// Default button (second or third instead of the first).
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;

// Result codes.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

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

// The implementation in use; Set(nullptr) returns to the Qt one. The caller keeps ownership.
IMessageBoxes& MessageBoxes();
void SetMessageBoxes(IMessageBoxes* boxes);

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

// The caption of every box: the application title.
void SetMessageBoxCaption(const std::string& caption);
std::string MessageBoxCaption();

}  // namespace platform

// The framework's message box calls: the text (UTF-8) or a string-table id, and a type.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
int AfxMessageBox(UINT stringId, UINT type = MB_OK);
