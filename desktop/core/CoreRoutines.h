#pragma once
// The remaining small routines of the core: customer and project readers, the dashboard's day and
// commitment figures, project deletion, the presence datagram split, the alert sound and the
// week-number report function. Readers work on the data module (fbData()) in its read transaction,
// give neutral values for a missing row and let database errors rise.
// (The presence port store is SaveBroadcastPort in SettingsFile.h; the range-editor routine
// CopyRangeStart works on editors and is in views/RangeEditors.h.)
#include <QDate>
#include <QString>

namespace platform::firebird {
class Database;
}

namespace desktop {

QString GetCustomerName(const QString& account);
bool CustomerExists(const QString& account);
bool IsCustomerBlocked(const QString& account);
bool IsGroupAccount(const QString& account);
double GetCustomerFixedFee(const QString& account);
// NAME and ADDRESS1 .. ADDRESS5, six lines joined by CR LF (blank lines kept).
QString GetCustomerAddress(const QString& account);
QString GetProjectAccount(qint64 projectId);
// The characters a customer account holds (ACCCUSTOMER.ACCOUNTNR as the database describes it), so
// that a box for an account takes any account whole; 0 when the database does not know the table.
int CustomerAccountLength(platform::firebird::Database& database);

// The employee's billed activity value of the day: QTY * RATE + RATEWOFF over the billable
// activity entries (BILLTYPE 1, RATETYPE 1) that were not undone, nulls counted as 0.
double GetDailyBilledValue(const QString& employeeId, const QDate& workDate);
// The billable commitment of the user key for the month (EMPBILLCOMMIT.COMMITBILLABLE).
double GetCommitBillable(qint64 userKey, int year, int month);

// Deletes the project with its stages, stage memos and memo in one run of fbData().UpdateTrans;
// any failure rolls the whole deletion back without a message, its reason given in failure when
// asked for. True when it was committed.
bool DeleteProject(qint64 projectId, QString* failure = nullptr);

// One presence datagram: code, text and the sender's address.
struct TBroadcastMsg {
    QString code;
    QString text;
    QString address;
};
// The code stands before the first "|", the text before the next, the address is the rest. A missing
// "|" leaves that field empty and the text whole for the next: "abc" gives only the address "abc".
TBroadcastMsg SplitBroadcastMessage(const QString& datagram);

// Plays AppFolder + "siren_noise.wav" without waiting, when the file is there.
void PlayAlertSound();

// The ISO 8601 week number of the date (report function "WEEKOFTHEYEAR").
int ReportWeekOfTheYear(const QDate& date);

} // namespace desktop
