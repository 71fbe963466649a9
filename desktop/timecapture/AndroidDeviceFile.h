#pragma once
// The Android device's database file ("tbdata*", SQLite): its Timesheet rows as the device wrote them,
// the emptying of that table, the rewrite of its RATECODES pick lists, and the marks of the rows
// already transferred into the billing database.
//
// The file is opened for each call and closed again; every change runs in one SQLite transaction.
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace platform::sqlite {
class SqliteFile;
class SqliteStatement;
}

namespace desktop {

// One Timesheet row, every value as the device's text (NULL reads as empty).
struct DeviceTimesheetRow {
    QString id;
    QString accountnr; // blanks cut on load
    QString workDate;
    QString empId;
    QString jobNr;
    QString rateType;
    QString rateCode;
    QString billType;
    QString timeStart;
    QString timeEnd;
    QString hours;
    QString hoursNoCharge;
    QString notes;
    std::optional<bool> sent; // none when the file has no SentTs column
    bool transfer = false;    // ticked to be transferred
};

// "SELECT * FROM Timesheet" in the order SQLite gives; the columns are found by name in any case.
// Raises SqliteError for a missing file, table or column (SentTs may be missing).
std::vector<DeviceTimesheetRow> LoadDeviceTimesheets(const QString& path);

// The Timesheet rows not transferred into the billing database yet, in the file's order.
std::vector<DeviceTimesheetRow> UntransferredDeviceRows(const QString& path);

// Deletes, in one transaction (rolled back on an error, which is raised), the Timesheet rows
// transferred before and those whose DeviceRowKey is in alsoDelete; every other row stays, so that
// nothing not yet transferred goes unseen. Returns the number of rows kept.
int EmptyDeviceTimesheets(const QString& path, const QSet<QString>& alsoDelete);

// One row of the device's pick lists: list 1 employees, 101 activity, 102 expense, 103 admin codes.
struct DeviceRateCode {
    int list;
    QString code;
    QString title;
};
// Replaces every RATECODES row by these, numbered 1, 2, 3, ... in one transaction.
void WriteDeviceRateCodes(const QString& path, const std::vector<DeviceRateCode>& rows);

// What identifies a device row once transferred: its key on the device with a digest of its values.
// A copy of the same file gives the same keys; a key the device hands out again after its table was
// emptied belongs to different values and so to a new row.
QString DeviceRowKey(const DeviceTimesheetRow& row);

// The rows of the file already transferred, by DeviceRowKey (none for a file never transferred from).
QSet<QString> TransferredDeviceRows(platform::sqlite::SqliteFile& file);
// Marks rows as transferred in the file's running transaction, all with the moment the marks
// began (the transfer's); the table of marks is made when missing, and its insert prepared once.
class DeviceRowMarks {
public:
    explicit DeviceRowMarks(platform::sqlite::SqliteFile& file);
    ~DeviceRowMarks();
    // The row went into the BILLING row of that id.
    void Mark(const QString& rowKey, qint64 billingId);

private:
    QString m_transferredOn;
    std::unique_ptr<platform::sqlite::SqliteStatement> m_insert;
};

} // namespace desktop
