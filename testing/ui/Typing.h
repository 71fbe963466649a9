#pragma once
// A keyboard at a user's pace, for tests of editors that open something while the user types.
#include <QList>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <QPointer>

#include <functional>
#include <memory>

namespace testing_support {

// One key as a keyboard sends it: a character, or a key with modifiers (Ctrl+A).
struct Keystroke {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    char character = 0; // set for a typed character
};

inline QList<Keystroke> Characters(const char* text)
{
    QList<Keystroke> keys;
    for (const char* c = text; *c; ++c)
        keys.append({Qt::Key_unknown, Qt::NoModifier, *c});
    return keys;
}

// Types the keys `msPerKey` milliseconds apart, each through the window system into `window`: the
// window that held the keyboard when typing began. A window that a key opens does not get the
// keyboard until the window manager has activated it, and a user types on meanwhile; so every key
// is delivered where the first one went. The keys come from timers, each set before its key is
// sent, so typing goes on while a key's handler waits in a loop of its own (a modal dialog), as a
// keyboard does; `afterLastKey` runs from the same timers `msPerKey` after the last key (the user
// looks at what was typed and closes what is open). Returns once it has run: false when it did not
// in time.
[[nodiscard]] inline bool TypeAtPace(QWindow* window, const QList<Keystroke>& keys, int msPerKey,
                       const std::function<void()>& afterLastKey = {})
{
    // shared with the timers, which may outlive a wait that timed out
    struct State {
        QPointer<QWindow> window;
        QList<Keystroke> keys;
        int msPerKey;
        std::function<void()> afterLastKey;
        qsizetype next = 0;
        bool done = false;
    };
    const auto state = std::make_shared<State>(State{window, keys, msPerKey, afterLastKey});
    const auto send = std::make_shared<std::function<void()>>();
    *send = [state, weak = std::weak_ptr<std::function<void()>>(send)] {
        if (state->done || !state->window)
            return;
        if (state->next >= state->keys.size()) {
            if (state->afterLastKey)
                state->afterLastKey();
            state->done = true;
            return;
        }
        const Keystroke k = state->keys[state->next++];
        if (const auto again = weak.lock())
            QTimer::singleShot(state->msPerKey, *again);
        if (k.character)
            QTest::keyClick(state->window.data(), k.character);
        else
            QTest::keyClick(state->window.data(), k.key, k.modifiers);
    };
    QTimer::singleShot(msPerKey, *send);
    const bool typed = QTest::qWaitFor([&] { return state->done; }, 10000 + msPerKey * int(keys.size()));
    state->done = true; // a wait that timed out stops the typing
    return typed;
}

} // namespace testing_support
