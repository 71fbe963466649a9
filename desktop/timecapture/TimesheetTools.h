#pragma once
// The timesheet window's tools without their widgets: the stop-watch, the customer's default items
// added as entries of one date, and the rows of the window's two reports ("Employee Timesheets" and
// "Employee Breakdown").
#include "desktop/timecapture/TSEntry.h"

#include <QDateTime>
#include <functional>
#include <utility>

namespace platform::report {
class MemoryTable;
}

namespace desktop {

// ---- stop-watch

class StopWatch {
public:
    using Clock = std::function<QDateTime()>;
    // The clock gives the time now; the system's unless one is given (tests set their own).
    explicit StopWatch(Clock clock = {});
    void setClock(Clock clock);

    bool running() const { return m_running; }
    // Starts the watch; the start to the second, for the entry's start time.
    QTime Start();
    // The time since the start as "hh:mm:ss"; "00:00:00" while stopped.
    QString Caption() const;

    struct Result {
        QTime start;  // the start without its seconds
        QTime end;    // the stop rounded up to a whole minute
        double hours = 0;
        bool cutAtMidnight = false; // the run went past 23:59 and ends at 23:59 of the start's day
    };
    // Stops the watch. The entry is not saved by it.
    Result Stop();

private:
    Clock m_clock;
    bool m_running = false;
    QDateTime m_start;
};

// Told when a stop-watch run ended at 23:59 of its start's day.
extern const QString kStopWatchCutAtMidnight;

// ---- default entries

// One default bill item of a customer: a CUSTOMERRATE row with DEFAULTBILL = 1 with what its code
// and the customer's rate group give it.
struct DefaultItem {
    int rateType = 0;
    QString rateId;
    double quantity = 0; // the default quantity, or an activity's group minimum charge when it has none
    double rate = 0;
    Nullable<int> taxCode;
    QString description;
    bool callOut = false;
};
// In the order the database returns them.
QList<DefaultItem> ReadDefaultItems(const QString& account);

// The entry a default item makes beside the current entry: its bill number, external reference,
// account, job number, work date, project and stage, ending at the current entry's start time.
EntryRecord DefaultEntry(EntryRecord entry, const EntryRecord& current, const DefaultItem& item);

// "Add Default entries for this date...", in three steps: the question (false for No); the
// customer's default items, made by setUpDefaults when it has no customer rate at all (false, after
// its message, when there are still none); then one entry per default item, saved through the posting
// pipeline (a refused entry is left out and the next follows). Returns the entries written.
bool ConfirmDefaultEntries(const EntryRecord& current);
bool EnsureDefaultItems(const QString& account, const std::function<void(const QString& account)>& setUpDefaults);
int WriteDefaultEntries(const EntryRecord& current, TSEntry& rules);

// ---- reports

// "dbTSEntry": the employee's unbilled entries as the window lists them, with the customer, code,
// employee, project, stage, tax code and type texts; "dbTSNotes": their notes.
void ReadTimesheetEntries(const QString& employeeId, platform::report::MemoryTable& entries, platform::report::MemoryTable& notes);

// The hours breakdown covers the month before the work date's and the work date's own.
std::pair<QDate, QDate> BreakdownRange(const QDate& workDate);
// "dbHrsBreakDown": the employee's quantities per day, rate type and bill type in the range (rows
// of undone bills left out).
void ReadHoursBreakdown(const QString& employeeId, const QDate& from, const QDate& to, platform::report::MemoryTable& rows);
// The breakdown's "Employee" line: the name and, in brackets, the id.
QString BreakdownEmployee(const QString& employeeId);

} // namespace desktop
