#pragma once
// Helpers for tests that drive windows as a user would.
#include <QApplication>
#include <QTimer>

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

// Acts on a modal window of type W as soon as it is the active modal window: answers the dialogs
// that a step under test opens and waits on. It looks every intervalMs milliseconds.
template <class W>
void WhenModal(QObject* owner, std::function<void(W*)> act, int intervalMs = 20)
{
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, act] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start(intervalMs);
}

} // namespace testing_support
