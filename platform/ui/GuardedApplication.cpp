/*
 * Catches exceptions that leave Qt event handlers, logs and shows their message, and returns to
 * the event loop. Every delivery through notify runs inside DeliverGuarded.
 */
#include "platform/ui/GuardedApplication.h"

#include "maker/ZYNCommon.h"
#include "maker/zynTaskDialog.h"

#include <QFileInfo>
#include <exception>

namespace platform::ui {

namespace {

void report(const QString& text, const QString& logFile)
{
    const QFileInfo log(logFile);
    // The log comes first, so writing it does not wait for the user to answer the message.
    maker::WriteLogLine(QStringLiteral("Unhandled error: ") + text, log.absolutePath(), log.fileName());
    maker::ShowTaskMessage(QString(), text, QString(), maker::cbOK, maker::tiError, 0);
}

} // namespace

bool DeliverGuarded(const std::function<bool()>& deliver, const QString& logFile)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()), logFile);
    } catch (...) {
        // A thrown value outside std::exception has no what() to read, hence the fixed text.
        report(QStringLiteral("An unknown error occurred"), logFile);
    }
    return false;
}

GuardedApplication::GuardedApplication(int& argc, char** argv, QString logFile)
    : QApplication(argc, argv), m_logFile(std::move(logFile))
{
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); }, m_logFile);
}

} // namespace platform::ui
