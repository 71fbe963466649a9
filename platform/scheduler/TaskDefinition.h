#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace platform::scheduler {

// Trigger types, numbered as the scheduler's task definitions number them.
enum TriggerKind : int {
    TriggerEvent = 0,
    TriggerTime = 1,
    TriggerDaily = 2,
    TriggerWeekly = 3,
    TriggerMonthly = 4,
    TriggerMonthlyDow = 5,
    TriggerIdle = 6,
    TriggerRegistration = 7,
    TriggerBoot = 8,
    TriggerLogon = 9,
    TriggerSessionStateChange = 11,
};

// Action types of a task definition.
enum ActionKind : int { ActionExec = 0, ActionComHandler = 5, ActionEmail = 6, ActionShowMessage = 7 };

// Logon types of a task's principal.
enum LogonKind : int { LogonNone = 0, LogonPassword = 1, LogonS4U = 2, LogonInteractiveToken = 3,
                       LogonGroup = 4, LogonServiceAccount = 5 };

// One trigger. Boundaries are "yyyy-mm-ddThh:mm:ss" texts, local time unless they carry
// "Z" or an offset; durations are ISO 8601 texts ("" = none).
struct TriggerDef {
    int type = TriggerTime;
    QString startBoundary;
    QString endBoundary;
    bool enabled = true;
    QString repetitionInterval;
    QString repetitionDuration;
    bool stopAtDurationEnd = false;
    QString randomDelay;
    int daysInterval = 1;
    int weeksInterval = 1;
    int daysOfWeek = 0;      // bit 0 Sunday .. bit 6 Saturday
    quint32 daysOfMonth = 0; // bit 0 day 1 .. bit 30 day 31
    int monthsOfYear = 0;    // bit 0 January .. bit 11 December
    int weeksOfMonth = 0;    // bit 0 first .. bit 4 last
    bool runOnLastDayOfMonth = false;
    bool runOnLastWeekOfMonth = false;
    QString userId;
    int stateChange = 0;
};

struct ActionDef {
    int type = ActionExec;
    QString path;
    QString arguments;
    QString workingDirectory;
    QString classId;
    QString mailTo, mailFrom, mailSubject, mailBody, mailServer;
    QString messageTitle, messageBody;
};

// The settings of a task; new tasks get the scheduler's usual defaults.
struct TaskSettings {
    bool enabled = true;
    bool hidden = false;
    bool allowDemandStart = true;
    bool allowHardTerminate = true;
    bool disallowStartIfOnBatteries = true;
    bool stopIfGoingOnBatteries = true;
    bool runOnlyIfIdle = false;
    bool stopOnIdleEnd = true;
    bool restartOnIdle = false;
    bool runOnlyIfNetworkAvailable = false;
    bool startWhenAvailable = false;
    bool wakeToRun = false;
    int compatibility = 2;
    int multipleInstances = 2; // 0 parallel, 1 queue, 2 ignore new, 3 stop existing
    int priorityClass = 32;    // process priority class of the started program
    QString executionTimeLimit = QStringLiteral("PT72H");
    QString restartInterval;
    int restartCount = 0;
    QString deleteExpiredTaskAfter;
    QString idleWaitTimeout = QStringLiteral("PT1H");
    QString idleDuration = QStringLiteral("PT10M");
    quint32 legacyFlags = 0; // flags of the older interface with no setting of their own
};

// Everything a task is made of, without its run state. Triggers and actions are shared
// so that an open trigger or action keeps pointing at its own entry.
struct TaskDefinition {
    QString name; // case kept; "" until registered
    QString author;
    QString description;
    QString userId;
    int logonType = LogonInteractiveToken;
    TaskSettings settings;
    std::vector<std::shared_ptr<ActionDef>> actions;
    std::vector<std::shared_ptr<TriggerDef>> triggers;
    QByteArray data;

    TaskDefinition clone() const;
};

// What the service records about a task's runs.
struct RunState {
    QDateTime lastRunTime;      // invalid: never ran
    quint32 lastResult = 0x41303; // "has not run" until the first run ends
    bool running = false;
    qint64 pid = 0;
    bool terminated = false;    // the last run was stopped by the scheduler
    bool runRequested = false;  // a run asked for by a program, started by the service
    bool terminateRequested = false;
};

struct StoredTask {
    TaskDefinition definition;
    RunState run;
    QString folder; // "\" or "\A\B"
};

} // namespace platform::scheduler
