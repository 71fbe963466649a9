#pragma once
// Helpers for tests that drive windows as a user would.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace testing_support {

// The application object of one test; it lives as long as the test that needs it (a static one
// would outlive the engines it uses and crash at exit).
inline std::unique_ptr<QApplication> MakeTestApplication()
{
    static int argc = 1;
    static char name[] = "zyn719_tests";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// How long a helper that answers a window lets that window, or another one in its way, stay open
// unanswered before it gives up.
inline constexpr int kGiveUpMs = 30000;

// A helper gives up: the test fails with the reason, and the window is hidden, which ends the event
// loop it runs (a dialog's exec, a menu's), so that the test goes on instead of hanging.
inline void GiveUpOn(QWidget* window, const QString& why)
{
    ADD_FAILURE() << why.toStdString() << " (" << window->metaObject()->className() << " \""
                  << window->windowTitle().toStdString() << "\" closed by the test)";
    window->hide();
}

// Watches one window over the ticks of a helper: true once the same window has been seen on every
// tick for longer than the bound.
class StuckWindow {
public:
    explicit StuckWindow(int boundMs) : m_boundMs(boundMs) {}
    bool Stuck(QWidget* seen)
    {
        if (seen != m_window || !seen) {
            m_window = seen;
            m_since.start();
            return false;
        }
        return m_since.elapsed() > m_boundMs;
    }

private:
    int m_boundMs;
    QPointer<QWidget> m_window;
    QElapsedTimer m_since;
};

// The windows a helper has taken to answer and that are still open: no other helper answers them or
// gives up on them.
inline QList<QPointer<QWidget>>& AnsweredWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}
inline bool IsAnswered(QWidget* window)
{
    AnsweredWindows().removeAll(nullptr);
    return window && AnsweredWindows().contains(window);
}

// Gives up on the active modal window once it has stayed, unanswered by any helper, for the bound.
inline void GiveUpOnStuckModal(StuckWindow& stuck, const QString& why)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (IsAnswered(modal))
        modal = nullptr;
    if (stuck.Stuck(modal)) {
        stuck.Stuck(nullptr);
        GiveUpOn(modal, why);
    }
}

// Acts on a modal window of type W as soon as it is the active modal window and has the keyboard
// (the window system activates a window a little after it is shown; keys and focus changes sent
// before that go astray): answers the dialogs that a step under test opens and waits on. It looks
// every intervalMs milliseconds. It gives up with a failure, hiding the window, when a modal window
// that no helper answers stays open for giveUpMs while it waits or acts, or when the window it
// acted on is still open giveUpMs after the act.
template <class W>
void WhenModal(QObject* owner, std::function<void(W*)> act, int intervalMs = 20, int giveUpMs = kGiveUpMs)
{
    struct State {
        explicit State(int boundMs) : stuck(boundMs) {}
        StuckWindow stuck;
        bool acted = false;
        QPointer<QWidget> answered;
    };
    const auto state = std::make_shared<State>(giveUpMs);
    QPointer<QTimer> timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, act, state, intervalMs, giveUpMs] {
        if (state->acted) {
            if (!state->answered || !state->answered->isVisible()) {
                AnsweredWindows().removeAll(state->answered);
                timer->deleteLater();
                timer->stop();
            } else if (state->stuck.Stuck(state->answered)) {
                timer->deleteLater();
                timer->stop();
                GiveUpOn(state->answered, QStringLiteral("The window was answered but still open %1 ms later").arg(giveUpMs));
            }
            return;
        }
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || !w->isActiveWindow() || IsAnswered(w)) {
            GiveUpOnStuckModal(state->stuck,
                               QStringLiteral("No %1 was ready to be answered: this modal window stayed in the way for %2 ms")
                                   .arg(QLatin1String(W::staticMetaObject.className()))
                                   .arg(giveUpMs));
            return;
        }
        state->acted = true;
        state->answered = w;
        AnsweredWindows().append(w);
        // A timer does not fire again while its own slot runs: another one watches the windows the
        // act opens and waits on.
        QTimer guard;
        StuckWindow inTheWay(giveUpMs);
        QObject::connect(&guard, &QTimer::timeout, [&inTheWay, giveUpMs] {
            GiveUpOnStuckModal(inTheWay, QStringLiteral("A modal window the answer opened stayed open %1 ms unanswered").arg(giveUpMs));
        });
        guard.start(std::max(intervalMs, 10));
        act(w);
        state->stuck.Stuck(nullptr); // the answered window's time starts now
    });
    timer->start(intervalMs);
}

} // namespace testing_support
