/*
 * Exceptions that the scheduler component throws, with the message templates they carry. A QString
 * message is stored as UTF-8 text in std::runtime_error, and message() turns what() back into a
 * QString, so the text survives the round trip. The derived types add no behaviour and exist so
 * that a handler can catch one kind, or all of them through the base.
 */
#pragma once
#include <QString>
#include <stdexcept>

namespace components {

// The errors of the task-scheduler component; their texts are meant for the user.
class ETaskSchedulerBase : public std::runtime_error {
public:
    explicit ETaskSchedulerBase(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

class ESchedulerError : public ETaskSchedulerBase {
    using ETaskSchedulerBase::ETaskSchedulerBase;
};

class ETaskError : public ETaskSchedulerBase {
    using ETaskSchedulerBase::ETaskSchedulerBase;
};

class ETriggerError : public ETaskSchedulerBase {
    using ETaskSchedulerBase::ETaskSchedulerBase;
};

// A date or time text that does not convert.
class EConvertError : public ETaskSchedulerBase {
    using ETaskSchedulerBase::ETaskSchedulerBase;
};

namespace TaskTexts {
// A template with %1 takes a task name or an index through QString::arg before it is thrown.
inline const char* ServiceNotRunning = "Task Scheduler service is not running.";
inline const char* TaskIndexOutOfBounds = "Task index out of bounds (%1)";
inline const char* CouldNotActivate = "Could not activate \"%1\" task.";
inline const char* TaskExists = "Task with the name \"%1\" already exists.";
inline const char* NotActivated = "Task \"%1\" is not activated.";
inline const char* NeedsVersion2 =
    "Use of Task Service 2.0 API is required! (Be sure to set UseTaskScheduler1Only to False)";
inline const char* TriggerIndexOutOfBounds = "Trigger index out of bounds (%1)";
} // namespace TaskTexts

} // namespace components
