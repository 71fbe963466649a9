#include "desktop/timecapture/AndroidImport.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/DocumentNumbers.h"
#include "desktop/core/EntryCharges.h"
#include "desktop/core/OutOfHours.h"
#include "desktop/core/Rating.h"
#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"
#include "desktop/timecapture/EntryPosting.h"
#include "maker/EZYNError.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Transaction.h"
#include "platform/sqlite/SqliteFile.h"

#include <QLocale>
#include <algorithm>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::sqlite::SqliteError;
using platform::sqlite::SqliteFile;
using platform::sqlite::SqliteTransaction;

namespace {

// A device value that is not in the fixed form; the text names the field as the grid captions it.
struct Refusal {
    QString reason;
};

[[noreturn]] void refuse(const QString& reason) { throw Refusal{reason}; }

QString quoted(const QString& field, const QString& value)
{
    return QStringLiteral("%1 \"%2\"").arg(field, value);
}

// The number the digits of text[from, from + count) spell; -1 unless all are digits.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (const QChar c : text.mid(from, count)) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The fixed forms the device writes ("2026-01-05", "08:00", "08:00:00") are read digit by digit;
// anything else goes through the general parser.
QDate fixedDate(QStringView t)
{
    if (t.size() != 10 || t[4] != u'-' || t[7] != u'-')
        return {};
    const int y = digitsAt(t, 0, 4), m = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

QTime fixedTime(QStringView t)
{
    if ((t.size() != 5 && t.size() != 8) || t[2] != u':' || (t.size() == 8 && t[5] != u':'))
        return {};
    return QTime(digitsAt(t, 0, 2), digitsAt(t, 3, 2), t.size() == 8 ? digitsAt(t, 6, 2) : 0); // invalid when one is -1
}

QDate parseDate(const QString& field, const QString& text)
{
    QDate date = fixedDate(QStringView(text).trimmed());
    if (!date.isValid())
        date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        refuse(quoted(field, text) + QStringLiteral(" is not a date (yyyy-mm-dd)"));
    return date;
}

// Empty: no time (NULL).
Nullable<QTime> parseTime(const QString& field, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QTime time = fixedTime(t);
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("HH:mm"));
    if (!time.isValid())
        refuse(quoted(field, text) + QStringLiteral(" is not a time of day (hh:mm)"));
    return time;
}

// Empty: 0.
double parseNumber(const QString& field, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok)
        refuse(quoted(field, text) + QStringLiteral(" is not a number"));
    return value;
}

// Empty: 0; else one of 0 to 3.
int parseType(const QString& field, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int value = t.toInt(&ok);
    if (!ok || value < 0 || value > 3)
        refuse(quoted(field, text) + QStringLiteral(" must be 1, 2 or 3"));
    return value;
}

// Employee id -> ENABLED (-1: no such employee); read once per transfer.
class Employees {
public:
    void check(const QString& empId)
    {
        if (empId.isEmpty())
            refuse(QStringLiteral("Employee ID is empty"));
        auto it = m_enabled.find(empId);
        if (it == m_enabled.end())
            it = m_enabled.insert(empId, CoreReads().First(QStringLiteral("SELECT ENABLED FROM ZYNUSERS WHERE EMPID = :EMPID"),
                                                           {{QStringLiteral("EMPID"), empId}},
                                                           [](const Query& q) { return q.Eof() ? -1 : q.Fields(0).AsInteger(); }));
        if (*it == -1)
            refuse(quoted(QStringLiteral("Employee ID"), empId) + QStringLiteral(" does not exist"));
        if (*it != 1)
            refuse(quoted(QStringLiteral("Employee ID"), empId) + QStringLiteral(" is disabled"));
    }

private:
    QHash<QString, int> m_enabled;
};

// The device row as a new entry, before any rule; raises Refusal.
EntryRecord toEntry(const DeviceTimesheetRow& row, Employees& employees)
{
    EntryRecord e;
    e.EMPID = row.empId.trimmed();
    employees.check(e.EMPID);
    e.ACCOUNTNR = row.accountnr.trimmed();
    e.RATEID = row.rateCode.trimmed();
    e.REFERENCE = row.jobNr;
    e.notes = row.notes;
    e.WORKDATE = parseDate(QStringLiteral("Working Date"), row.workDate);
    e.TIMESTART = parseTime(QStringLiteral("Time start"), row.timeStart);
    e.TIMEEND = parseTime(QStringLiteral("Time end"), row.timeEnd);
    e.HOURSNOCHARGE = parseNumber(QStringLiteral("Hours No Charge"), row.hoursNoCharge);
    e.RATETYPE = std::max(1, parseType(QStringLiteral("Rate Type"), row.rateType));
    e.BILLTYPE = parseType(QStringLiteral("Billing Type"), row.billType);
    if (e.RATEID.trimmed().isEmpty())
        refuse(QStringLiteral("Rate Code is empty"));
    if (e.RATETYPE != kRateAdmin && e.ACCOUNTNR.trimmed().isEmpty())
        refuse(QStringLiteral("No Account nr assigned"));
    e.BILLED = false;
    e.OTRATE = false;
    e.MINCHARGE = false;
    e.BILLSEP = false;
    return e;
}

// The import's own first steps, then the pipeline; the entry and its notes are written in tr.
void writeEntry(EntryPosting& posting, Transaction& tr, EntryRecord& e)
{
    const QString empId = e.EMPID;
    const QString code = e.RATEID;

    // A public holiday is after-hours work before the rate is looked up.
    e.OTRATE = IsPublicHoliday(e.WORKDATE.value());
    e.RATE = 0.0;
    e.HOURS = HoursBetween(DayFraction(e.TIMESTART), DayFraction(e.TIMEEND));
    e.QTY = RoundTwo(e.HOURS - e.HOURSNOCHARGE);
    ApplyEntryDefaults(e, empId);
    if (e.RATETYPE == kRateActivity)
        e.BILLSEP = GetBillSeparate(code, e.ACCOUNTNR.trimmed());
    if (e.RATETYPE == kRateAdmin) {
        e.RATE = 0.0;
        e.TAXCODE = -1;
        e.TERMSPAYMENT = 0.0;
        e.BILLTYPE = 3;
    }
    posting.Prepare(e);
    InsertBillingEntry(tr, e);
    InsertBillingNotes(tr, e.ID, e.notes, QString());
    posting.WriteRemainder(tr);
}

} // namespace

QString DescribeDeviceRow(const DeviceTimesheetRow& row)
{
    return QStringLiteral("Row %1 (%2 / %3)").arg(row.id.trimmed(), row.empId.trimmed(), row.workDate.trimmed());
}

TransferOutcome AndroidImport::Transfer(const QString& path, const std::vector<DeviceTimesheetRow>& rows)
{
    TransferOutcome out;
    SqliteFile file(path, SqliteFile::OpenExisting);
    const QSet<QString> done = TransferredDeviceRows(file);
    QSet<QString> taken;
    Employees employees;
    // The accepted rows with their keys and employees. A row is made an entry here to learn whether it
    // is refused, and made one again as it is written: reading a row again costs less than holding
    // thousands of entries at once.
    struct Accepted {
        const DeviceTimesheetRow& row;
        QString key;
    };
    std::vector<Accepted> accepted;
    QStringList empIds;
    const auto ticked = std::count_if(rows.begin(), rows.end(), [](const DeviceTimesheetRow& r) { return r.transfer; });
    accepted.reserve(size_t(ticked));
    empIds.reserve(ticked);
    for (const DeviceTimesheetRow& row : rows) {
        if (!row.transfer)
            continue;
        const QString key = DeviceRowKey(row);
        if (done.contains(key) || taken.contains(key)) {
            out.skipped << DescribeDeviceRow(row);
            continue;
        }
        try {
            empIds << toEntry(row, employees).EMPID;
            accepted.push_back({row, key});
            taken.insert(key);
        } catch (const Refusal& r) {
            out.refused << DescribeDeviceRow(row) + QStringLiteral(": ") + r.reason;
        }
    }
    if (accepted.empty())
        return out;

    SqliteTransaction marks(file);
    Transaction& tr = fbData().TransWrite;
    EntryPosting posting{QString()};
    posting.fromDevice = true;
    const RatingScope rating; // one transfer rates with one view of the rate tables
    try {
        tr.StartIfNeeded();
        // Each entry's bill reference as drawn one by one, each counter read and stored once.
        const QStringList numbers = DrawBillNos(empIds, tr);
        // The entries' keys, taken from the generator as one block (no other insert can take any of them).
        const qint64 count = qint64(accepted.size());
        const qint64 firstId = tr.database().GenId(QStringLiteral("GEN_BILLING"), tr, count) - count + 1;
        DeviceRowMarks transferred(file);
        for (size_t i = 0; i < accepted.size(); ++i) {
            const Accepted& a = accepted[i];
            EntryRecord entry = toEntry(a.row, employees);
            if (status)
                status(entry.EMPID.trimmed() + QStringLiteral(" / ") + entry.WORKDATE.value().toString(QStringLiteral("yyyy-MM-dd")));
            entry.ID = firstId + qint64(i);
            entry.BILLNO = numbers[qsizetype(i)];
            writeEntry(posting, tr, entry);
            transferred.Mark(a.key, entry.ID);
            ++out.transferred;
        }
        tr.Commit();
    } catch (...) {
        if (tr.InTransaction())
            tr.Rollback();
        throw;
    }
    try {
        marks.Commit();
    } catch (const SqliteError& e) {
        throw maker::EZYNError(QStringLiteral("The timesheets were transferred, but the device file could not record it (") + e.message() +
                               QStringLiteral("). Do not transfer this file again."));
    }
    return out;
}

std::vector<DeviceRateCode> DeviceDefaultLists(bool allEmployees)
{
    std::vector<DeviceRateCode> rows;
    const auto add = [&](int list, const QString& sql) {
        CoreReads().Rows(sql, {}, [&](const Query& q) { rows.push_back({list, q.Fields(0).AsString(), q.Fields(1).AsString()}); });
    };
    if (allEmployees) {
        add(1, QStringLiteral("SELECT EMPID, FULLNAME FROM ZYNUSERS WHERE ENABLED = 1"));
    } else {
        QString empId, fullName;
        if (GetLoginEmployee(empId, fullName))
            rows.push_back({1, empId, fullName});
    }
    add(101, QStringLiteral("SELECT ACTIVITYCODE, ACTDESCRIPTION FROM ACTIVITY WHERE BLOCKED <> 1"));
    add(102, QStringLiteral("SELECT EXPCODE, EXPDESCRIPTION FROM EXPENSECODE WHERE BLOCKED <> 1"));
    add(103, QStringLiteral("SELECT ADMINCODE, DESCRIPTION FROM ADMINCODE WHERE BLOCKED <> 1"));
    return rows;
}

QHash<QString, QString> ActivityTitles()
{
    QHash<QString, QString> titles;
    CoreReads().Rows(QStringLiteral("SELECT ACTIVITYCODE, ACTDESCRIPTION FROM ACTIVITY ORDER BY ACTIVITYCODE"), {},
                     [&](const Query& q) { titles.insert(q.Fields(0).AsString().trimmed(), q.Fields(1).AsString()); });
    return titles;
}

} // namespace desktop
