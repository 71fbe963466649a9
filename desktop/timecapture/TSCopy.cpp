/*
 * Copies one timesheet entry in steps that share m_source and values: LoadEntry reads the source
 * and presets the values, Check validates them and may fill in a bill number, and Write merges
 * both into a new entry for the window's posting pipeline. Check has to succeed before Write,
 * which tests neither the employee nor the bill number itself. Check and Write show their failures
 * and return false, while LoadEntry lets exceptions through.
 */
#include "desktop/timecapture/TSCopy.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/DocumentNumbers.h"
#include "maker/zynTaskDialog.h"

namespace desktop {

namespace {

void inform(const QString& instruction, const QString& content = {})
{
    maker::ShowTaskMessage(QString(), instruction, content, maker::cbOK, maker::tiInformation, 0);
}

bool ask(const QString& question)
{
    return maker::ShowTaskMessage(QString(), question, QString(), maker::cbYes | maker::cbNo, maker::tiQuestion, maker::mrYes) ==
           maker::mrYes;
}

const QString kCopyFailed = QStringLiteral("ERROR: Trying to create copy of timesheet");

} // namespace

void TSCopy::LoadEntry(qint64 id)
{
    m_source = ReadEntry(id);
    values.employeeId = m_source.EMPID.trimmed();
    values.billNo = m_source.BILLNO.trimmed();
    values.workDate = m_source.WORKDATE;
    values.timeStart = m_source.TIMESTART;
    values.timeEnd = m_source.TIMEEND;
    values.notes = m_source.notes;
}

bool TSCopy::Check()
{
    try {
        return checked();
    } catch (const std::exception& error) {
        inform(QString::fromUtf8(error.what()));
        return false;
    }
}

bool TSCopy::checked()
{
    if (!found()) {
        inform(QStringLiteral("Original timesheet entry was not found. Aborting copy"));
        return false;
    }
    // Trimmed in place, so the look-up, the bill number sequence and the closing message all use
    // the same ID.
    values.employeeId = values.employeeId.trimmed();
    if (values.employeeId.isEmpty()) {
        inform(QStringLiteral("Please supply an employee ID"));
        return false;
    }
    // The employee has to be known before the bill number is dealt with, because the next number
    // is drawn for that ID.
    if (!EmployeeExists(values.employeeId)) {
        inform(QStringLiteral("Please supply a valid employee ID"));
        return false;
    }
    if (values.billNo.trimmed().isEmpty()) {
        if (!ask(QStringLiteral("Would you like to assign the next bill number")))
            return false;
        // The number comes from the sequence of the employee the copy is for.
        values.billNo = GetNextBillNo(values.employeeId);
    }
    // Still blank after the assignment: the copy stops here without a message.
    if (values.billNo.trimmed().isEmpty())
        return false;
    return ask(QStringLiteral("Do you wish to create copy of timesheet entry."));
}

EntryRecord TSCopy::MakeCopy(TSEntry& window) const
{
    EntryRecord copy = window.NewEntry();
    // ID is left out so that the copy keeps the key drawn by NewEntry and does not take the
    // original's. This loop has to run before the assignments below, which override what it
    // brought over, such as the billed mark of a source already billed.
    for (const BillingColumn& column : BillingColumns())
        if (column.written && column.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            column.set(copy, column.get(m_source));
    copy.BILLNO = values.billNo.trimmed();
    copy.EMPID = values.employeeId.trimmed();
    copy.WORKDATE = values.workDate;
    copy.TIMESTART = values.timeStart;
    copy.TIMEEND = values.timeEnd;
    copy.READYTOBILL = false;
    copy.BILLED = false;
    copy.MINCHARGE = false;
    copy.RATE = 0.0;
    copy.TERMSPAYMENT = 0.0;
    copy.OTRATE = false;
    copy.notes = values.notes;
    copy.workText.clear();
    return copy;
}

bool TSCopy::Write(TSEntry& window)
{
    // The entry and its notes are written together by the save, or neither is.
    try {
        // Inside the try because NewEntry draws a key from the database and can raise as well. A
        // result other than Saved is a failure that comes without an exception.
        EntryRecord copy = MakeCopy(window);
        if (window.posting().Save(copy) != EntryPosting::SaveResult::Saved) {
            inform(kCopyFailed);
            return false;
        }
    } catch (const EntryRefused& refused) {
        // The rules have said why; the user is told that no copy was made.
        inform(kCopyFailed, QStringLiteral("The timesheet was not copied: ") + QString::fromUtf8(refused.what()));
        return false;
    } catch (const std::exception& error) {
        inform(kCopyFailed, QString::fromUtf8(error.what()));
        return false;
    }
    inform(QStringLiteral("Operation completed\r\rTimesheet copied for user ") + values.employeeId);
    return true;
}

} // namespace desktop
