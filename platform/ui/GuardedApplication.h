#pragma once
// The last resort for an error that no window handled: an exception leaving an event handler is
// caught where Qt delivers the event, its message is shown and written to the program's log, and
// the program goes on with the next event.
#include <QApplication>
#include <QString>

#include <functional>

namespace platform::ui {

// Delivers one event; an exception out of it is shown (error icon) and logged to logFile, and the
// event counts as not handled.
bool DeliverGuarded(const std::function<bool()>& deliver, const QString& logFile);

class GuardedApplication : public QApplication {
public:
    // logFile: where escaped errors are written (its folder must exist).
    GuardedApplication(int& argc, char** argv, QString logFile);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString m_logFile;
};

} // namespace platform::ui
