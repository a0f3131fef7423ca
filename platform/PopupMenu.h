// Popup menus behind a seam: production opens a QMenu at a global position, tests install a
// ScriptedPopupMenus that records the items and answers with a command. Either way the chosen
// command is delivered later by the event loop, after the mouse handler that opened the menu
// has returned (so its own clean-up, such as erasing an inverted band, comes first), and it goes
// to the command sink with the kind and channel of the frame that opened the menu.
#pragma once

#include "common/WinTypes.h"

#include <QPoint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace platform {

// One item of a popup menu; id 0 is a separator.
struct MenuItem {
    UINT id = 0;
    std::string text;
};

// Where a menu came from: the frame kind and channel its command acts on.
struct MenuOrigin {
    int kind = 0;
    int channel = 0;
};

class IPopupMenus {
public:
    virtual ~IPopupMenus() = default;
    // Opens items at global (logical pixels) over owner without blocking; the chosen item's id is
    // posted to the command sink with origin. A dismissed menu posts nothing.
    virtual void Show(QWidget* owner, const std::vector<MenuItem>& items, QPoint global,
                      MenuOrigin origin) = 0;
};

class QtPopupMenus : public IPopupMenus {
public:
    void Show(QWidget* owner, const std::vector<MenuItem>& items, QPoint global,
              MenuOrigin origin) override;
};

// Records every menu and answers from a script (0 = dismissed; an empty script dismisses).
class ScriptedPopupMenus : public IPopupMenus {
public:
    struct Shown {
        std::vector<MenuItem> items;
        QPoint global;
        MenuOrigin origin;
        UINT answer;
    };
    void Show(QWidget* owner, const std::vector<MenuItem>& items, QPoint global,
              MenuOrigin origin) override;
    void Answer(UINT id) { m_answers.push_back(id); }
    const std::vector<Shown>& Log() const { return m_log; }

private:
    std::deque<UINT> m_answers;
    std::vector<Shown> m_log;
};

// The implementation in use; Set returns the previous one, nullptr returns to the Qt one. The
// caller keeps ownership.
IPopupMenus& PopupMenus();
IPopupMenus* SetPopupMenus(IPopupMenus* menus);

// Receives the commands chosen in popup menus; the controller installs it. Returns the previous
// sink; without one a chosen command is dropped.
using CommandSink = std::function<void(UINT id, MenuOrigin origin)>;
CommandSink SetCommandSink(CommandSink sink);
// Queues id for the command sink; it runs on the next turn of the event loop.
void PostCommand(UINT id, MenuOrigin origin);

}  // namespace platform
