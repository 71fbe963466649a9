/*
 * Reads the device's Timesheet rows, empties that table, rewrites the pick lists and remembers in
 * the same file which rows were transferred. ReadRows fills the rows for loading, filtering and
 * emptying alike, and DeviceRowKey turns a row into its identity. DeviceRowMarks stores those
 * keys, and TransferredDeviceRows reads them back to be compared with keys computed afresh. A
 * change to how ReadRows fills a keyed field, or to DeviceRowKey, therefore makes rows already
 * marked look new.
 */
#include "desktop/timecapture/AndroidDeviceFile.h"

#include "platform/sqlite/SqliteFile.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <charconv>

namespace desktop {

using platform::sqlite::SqliteError;
using platform::sqlite::SqliteFile;
using platform::sqlite::SqliteStatement;
using platform::sqlite::SqliteTransaction;

namespace {

// The program's own table in the device file; the device application does not read it.
const QString kMarksTable = QStringLiteral("ZYNTRANSFERRED");

// The column's index by name in any case; -1 when the select has none.
int columnOf(const SqliteStatement& q, const QString& name)
{
    for (int i = 0; i < q.ColumnCount(); ++i)
        if (q.ColumnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Used before the first row is read, so a missing column raises even when the table is empty.
int requiredColumn(const SqliteStatement& q, const QString& name)
{
    const int i = columnOf(q, name);
    if (i < 0)
        throw SqliteError(QStringLiteral("no such column: ") + name);
    return i;
}

} // namespace

namespace {

// The rows of a select over the Timesheet table; with rowIds, the select's first column is the
// row's rowid, kept in step with the rows.
std::vector<DeviceTimesheetRow> ReadRows(SqliteStatement& q, std::vector<qint64>* rowIds)
{
    struct Column {
        const char* name;
        QString DeviceTimesheetRow::*member;
    };
    static const Column columns[] = {
        {"ID", &DeviceTimesheetRow::id},           {"Accountnr", &DeviceTimesheetRow::accountnr},
        {"WorkDate", &DeviceTimesheetRow::workDate}, {"EmpID", &DeviceTimesheetRow::empId},
        {"JobNr", &DeviceTimesheetRow::jobNr},     {"ratetype", &DeviceTimesheetRow::rateType},
        {"rateCode", &DeviceTimesheetRow::rateCode}, {"BillType", &DeviceTimesheetRow::billType},
        {"TimeStart", &DeviceTimesheetRow::timeStart}, {"TimeEnd", &DeviceTimesheetRow::timeEnd},
        {"Hours", &DeviceTimesheetRow::hours},     {"HoursNoCharge", &DeviceTimesheetRow::hoursNoCharge},
        {"worknotes", &DeviceTimesheetRow::notes},
    };
    // Looked up once for the whole select; index[i] belongs to columns[i], so the two must keep
    // the same order.
    std::vector<int> index;
    for (const Column& c : columns)
        index.push_back(requiredColumn(q, QLatin1String(c.name)));
    // Optional: at -1 row.sent stays unset, which differs from false.
    const int sent = columnOf(q, QStringLiteral("SentTs"));

    std::vector<DeviceTimesheetRow> rows;
    while (q.Next()) {
        DeviceTimesheetRow row;
        for (size_t i = 0; i < index.size(); ++i)
            row.*columns[i].member = q.Text(index[i]);
        // The trimmed number is also what DeviceRowKey digests, so blanks around it do not change
        // the key.
        row.accountnr = row.accountnr.trimmed();
        if (sent >= 0)
            row.sent = q.Text(sent) == QLatin1String("1");
        // Column 0 is the rowid only if the caller's select puts it first.
        if (rowIds)
            rowIds->push_back(q.Text(0).toLongLong());
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::vector<DeviceTimesheetRow> LoadDeviceTimesheets(const QString& path)
{
    SqliteFile file(path, SqliteFile::ReadOnly);
    SqliteStatement q(file, QStringLiteral("SELECT * FROM Timesheet"));
    return ReadRows(q, nullptr);
}

std::vector<DeviceTimesheetRow> UntransferredDeviceRows(const QString& path)
{
    SqliteFile file(path, SqliteFile::ReadOnly);
    const QSet<QString> transferred = TransferredDeviceRows(file);
    SqliteStatement q(file, QStringLiteral("SELECT * FROM Timesheet"));
    std::vector<DeviceTimesheetRow> rows = ReadRows(q, nullptr);
    // Rows alike in id and in every digested value share one key, so a single mark hides them all.
    std::erase_if(rows, [&](const DeviceTimesheetRow& row) { return transferred.contains(DeviceRowKey(row)); });
    return rows;
}

int EmptyDeviceTimesheets(const QString& path, const QSet<QString>& alsoDelete)
{
    SqliteFile file(path, SqliteFile::OpenExisting);
    // Begun before the marks are read, so that marks, rows and deletions belong to one
    // transaction.
    SqliteTransaction tr(file);
    const QSet<QString> transferred = TransferredDeviceRows(file);
    std::vector<qint64> rowIds;
    std::vector<DeviceTimesheetRow> rows;
    {
        // The alias keeps the rowid column from being taken for ID, which is looked up by name.
        // The enclosing block ends this select before the deletes on the same table begin.
        SqliteStatement q(file, QStringLiteral("SELECT rowid AS ZYNROWID, * FROM Timesheet"));
        rows = ReadRows(q, &rowIds);
    }
    SqliteStatement remove(file, QStringLiteral("DELETE FROM Timesheet WHERE rowid = ?"));
    int kept = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString key = DeviceRowKey(rows[i]);
        // Either reason is enough to delete. Of five rows with two marked and another one in
        // alsoDelete, three go and 2 is returned.
        if (!transferred.contains(key) && !alsoDelete.contains(key)) {
            ++kept;
            continue;
        }
        remove.Bind({rowIds[i]});
        remove.Run();
    }
    tr.Commit();
    return kept;
}

void WriteDeviceRateCodes(const QString& path, const std::vector<DeviceRateCode>& rows)
{
    SqliteFile file(path, SqliteFile::OpenExisting);
    SqliteTransaction tr(file);
    file.Exec(QStringLiteral("DELETE FROM RATECODES"));
    SqliteStatement insert(file, QStringLiteral("INSERT INTO RATECODES (ID, RateID, RateCode, RateTitle) VALUES (?, ?, ?, ?)"));
    // One count runs through all lists: two employees followed by one activity code get 1, 2 and
    // 3. With no rows the table is left empty.
    int n = 1;
    for (const DeviceRateCode& row : rows) {
        insert.Bind({n++, row.list, row.code, row.title});
        insert.Run();
    }
    tr.Commit();
}

// The trimmed id, '/' and 64 hex digits. The fields sent and transfer stay out, so ticking a row
// or a changed SentTs leaves its key alone.
QString DeviceRowKey(const DeviceTimesheetRow& row)
{
    // Each value as its length in UTF-8 bytes, ':' and those bytes, digested in one piece.
    QByteArray values;
    // The length prefix keeps neighbouring values apart: "ab", "c" becomes 2:ab1:c, while "a",
    // "bc" becomes 1:a2:bc. The order of the fields is part of the digest and must stay as it is
    // for stored marks to match.
    values.reserve(256);
    for (const QString* value : {&row.accountnr, &row.workDate, &row.empId, &row.jobNr, &row.rateType, &row.rateCode,
                                 &row.billType, &row.timeStart, &row.timeEnd, &row.hours, &row.hoursNoCharge, &row.notes}) {
        const QByteArray bytes = value->toUtf8();
        // Room for any 64-bit number, so to_chars cannot run out of space here.
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, bytes.size()).ptr;
        values.append(digits, end - digits).append(':').append(bytes);
    }
    return row.id.trimmed() + QLatin1Char('/') +
           QLatin1StringView(QCryptographicHash::hash(values, QCryptographicHash::Sha256).toHex());
}

QSet<QString> TransferredDeviceRows(SqliteFile& file)
{
    QSet<QString> keys;
    // Without this test the select would fail on a file that has no marks yet; callers may have
    // opened it read-only, so the table is not made here.
    if (!file.HasTable(kMarksTable))
        return keys;
    SqliteStatement q(file, QStringLiteral("SELECT ROWKEY FROM ") + kMarksTable);
    while (q.Next())
        keys.insert(q.Text(0));
    return keys;
}

DeviceRowMarks::DeviceRowMarks(SqliteFile& file) : m_transferredOn(QDateTime::currentDateTime().toString(Qt::ISODate))
{
    // Has to come before the insert is prepared, since SQLite cannot prepare a statement on a
    // missing table.
    file.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ROWKEY TEXT PRIMARY KEY, BILLINGID INTEGER, TRANSFERREDON TEXT)")
                  .arg(kMarksTable));
    m_insert = std::make_unique<SqliteStatement>(
        file, QStringLiteral("INSERT INTO %1 (ROWKEY, BILLINGID, TRANSFERREDON) VALUES (?, ?, ?)").arg(kMarksTable));
}

// Defined here because the header only forward-declares SqliteStatement, and unique_ptr needs the
// complete type to delete it.
DeviceRowMarks::~DeviceRowMarks() = default;

// A key can be marked only once: ROWKEY is the primary key and SQLite refuses a second plain
// INSERT of it.
void DeviceRowMarks::Mark(const QString& rowKey, qint64 billingId)
{
    m_insert->Bind({rowKey, billingId, m_transferredOn});
    m_insert->Run();
}

} // namespace desktop
