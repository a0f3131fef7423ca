// Drives a modal dialog from a queued call while its exec runs: while the driver lives, the
// callback gets the first dialog of the wanted type that becomes the active modal widget.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace modal_test {

template <class T>
class WhenShown {
public:
    explicit WhenShown(std::function<void(T*)> fn) : m_fn(std::move(fn))
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget())) {
                m_timer.stop();
                m_bShown = true;
                m_fn(dlg);
            }
        });
        m_timer.start();
    }
    bool Shown() const { return m_bShown; }

private:
    QTimer m_timer;
    std::function<void(T*)> m_fn;
    bool m_bShown = false;
};

// Runs fn inside an event loop of its own, as a command runs under the application's loop (so
// that a dialog's exec is a nested loop).
inline void InOuterLoop(const std::function<void()>& fn)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        fn();
        loop.quit();
    });
    loop.exec();
}

}  // namespace modal_test
