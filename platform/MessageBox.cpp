/*
 * Shows Windows-style message boxes through a swappable IMessageBoxes. ButtonsOf turns the type's
 * button bits into labelled buttons with result codes in Windows order; DefaultButtonResult and
 * CloseResult give the answer for the default button and for closing the box. AfxMessageBox reads
 * the shared caption, then either shows the box at once or queues a plain OK box raised inside a
 * DeviceHandlerScope on the event loop and returns IDOK. Only the caption has a lock; the handler
 * depth and deferred flag are unguarded.
 */
#include "platform/MessageBox.h"

#include "platform/EventLoop.h"
#include "platform/StringTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QString>
#include <atomic>
#include <mutex>
#include <utility>

namespace platform {

namespace {

QtMessageBoxes g_qtBoxes;
IMessageBoxes* g_boxes = &g_qtBoxes;
// The count of DeviceHandlerScope objects alive; plain OK boxes are deferred while it is above
// zero.
int g_handlerDepth = 0;
// True only while a queued box is shown, so ScriptedMessageBoxes can mark that log entry as
// deferred.
bool g_showingDeferred = false;
std::mutex g_captionLock;
std::string g_caption = "Marvolet";

struct ButtonDef {
    int result;
    const char* label;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonDef> ButtonsOf(UINT type)
{
    // Any button set not listed here falls to the single OK button.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, "OK", QMessageBox::AcceptRole}, {IDCANCEL, "キャンセル", QMessageBox::RejectRole}};
    case MB_YESNOCANCEL:
        return {{IDYES, "はい(&Y)", QMessageBox::YesRole},
                {IDNO, "いいえ(&N)", QMessageBox::NoRole},
                {IDCANCEL, "キャンセル", QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{IDYES, "はい(&Y)", QMessageBox::YesRole}, {IDNO, "いいえ(&N)", QMessageBox::NoRole}};
    default:
        return {{IDOK, "OK", QMessageBox::AcceptRole}};
    }
}

// The answer when the box is closed without a button.
int CloseResult(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

}  // namespace

int DefaultButtonResult(UINT type)
{
    std::vector<ButtonDef> buttons = ButtonsOf(type);
    // MB_YESNO | MB_DEFBUTTON2 gives index 1, IDNO; MB_OK | MB_DEFBUTTON3 gives index 2, which is
    // past the one button, so it falls back to 0, IDOK.
    size_t index = (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
    if (index >= buttons.size())
        index = 0;
    return buttons[index].result;
}

int QtMessageBoxes::Show(const std::string& text, const std::string& caption, UINT type)
{
    if (QuitRequested())
        return CloseResult(type);  // the program is ending on a signal: nobody is asked
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    std::vector<ButtonDef> defs = ButtonsOf(type);
    std::vector<QPushButton*> buttons;
    const int def = DefaultButtonResult(type);
    for (const ButtonDef& s : defs) {
        QPushButton* b = box.addButton(QString::fromUtf8(s.label), s.role);
        buttons.push_back(b);
        if (s.result == def)
            box.setDefaultButton(b);
        // Escape maps to Cancel where the set has one; a one-button box also gives Escape to its
        // only button.
        if (s.result == IDCANCEL || (defs.size() == 1))
            box.setEscapeButton(b);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // The clicked button is matched by pointer to its ButtonDef; a box closed without a click
    // matches none and gets CloseResult.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (clicked == buttons[i])
            return defs[i].result;
    return CloseResult(type);
}

int ScriptedMessageBoxes::Show(const std::string& text, const std::string& caption, UINT type)
{
    // Scripted answers are taken in order and are returned even when the button set has no such
    // button.
    int answer = DefaultButtonResult(type);
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    // Only the button-set and icon bits are logged; the default-button bits are dropped.
    m_log.push_back({text, caption, type & MB_TYPEMASK, type & MB_ICONMASK, answer, g_showingDeferred});
    return answer;
}

IMessageBoxes& MessageBoxes()
{
    return *g_boxes;
}

IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes)
{
    return std::exchange(g_boxes, boxes ? boxes : &g_qtBoxes);
}

DeviceHandlerScope::DeviceHandlerScope()
{
    ++g_handlerDepth;
}

DeviceHandlerScope::~DeviceHandlerScope()
{
    --g_handlerDepth;
}

bool DeviceHandlerScope::Active()
{
    return g_handlerDepth > 0;
}

std::string SetMessageBoxCaption(const std::string& caption)
{
    std::lock_guard<std::mutex> lock(g_captionLock);
    return std::exchange(g_caption, caption);
}

std::string MessageBoxCaption()
{
    std::lock_guard<std::mutex> lock(g_captionLock);
    return g_caption;
}

}  // namespace platform

int AfxMessageBox(const std::string& text, UINT type)
{
    using namespace platform;
    const std::string caption = MessageBoxCaption();
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no loop to queue on, so the box is shown at once. The
    // lambda keeps its own copies of text and caption, which must outlive this call.
    if (DeviceHandlerScope::Active() && (type & MB_TYPEMASK) == MB_OK && app) {
        // Shown once the handler has returned, on the next turn of the event loop.
        QMetaObject::invokeMethod(
            app,
            [text, caption, type] {
                g_showingDeferred = true;
                MessageBoxes().Show(text, caption, type);
                g_showingDeferred = false;
            },
            Qt::QueuedConnection);
        // IDOK is the only answer a plain OK box can give, so it is returned before the box is
        // shown.
        return IDOK;
    }
    return MessageBoxes().Show(text, caption, type);
}

int AfxMessageBox(UINT stringId, UINT type)
{
    return AfxMessageBox(LoadString(stringId), type);
}
