#include "desktop/timecapture/EntryPosting.h"

#include "desktop/core/ContractRating.h"
#include "desktop/core/CoreRoutines.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/DocumentNumbers.h"
#include "desktop/core/OutOfHours.h"
#include "desktop/core/Rating.h"
#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QTime>
#include <cmath>

namespace desktop {

using platform::firebird::Field;
using platform::firebird::FbError;
using platform::firebird::Query;
using platform::firebird::Transaction;

namespace {

const TDateTime kOneHour = 1.0 / 24.0;
const TDateTime kMilli = 1.0 / 86400000.0;

void inform(const QString& instruction, const QString& content = {})
{
    maker::ShowTaskMessage(QString(), instruction, content, maker::cbOK, maker::tiInformation, 0);
}

// The row was written by another user since it was read.
struct StampChanged {
    QString storedBy;
    bool billed = false;
};

// Stamp, author and billed flag of the stored row; stamp 0 when there is none.
TDateTime readBillingState(qint64 id, Transaction* tr, bool lock, QString& updatedBy, bool& billed)
{
    QString sql = QStringLiteral("SELECT BILLED, UPDATEDON, UPDATEDBY FROM BILLING WHERE ID = :ID");
    if (lock)
        sql += QStringLiteral(" WITH LOCK");
    return CoreReads(tr).First(sql, {{QStringLiteral("ID"), id}}, [&](const Query& q) {
        updatedBy = q.FieldByName(QStringLiteral("UPDATEDBY")).AsString().trimmed();
        billed = q.FieldByName(QStringLiteral("BILLED")).AsInteger() != 0;
        return q.Eof() ? 0 : q.FieldByName(QStringLiteral("UPDATEDON")).AsTDateTime();
    });
}

void writeRow(Transaction& tr, const EntryRecord& e)
{
    const QStringList& names = EntryColumns();
    QStringList params;
    for (const QString& n : names)
        params << QLatin1Char(':') + n;
    Query q(tr.database(), tr,
            QStringLiteral("UPDATE OR INSERT INTO BILLING (%1) VALUES (%2) MATCHING (ID)").arg(names.join(", "), params.join(", ")));
    for (const QString& n : names)
        q.SetParam(n, e.columns.value(n));
    q.ExecQuery();
}

void writeNotes(Transaction& tr, qint64 id, const QString& notes, const QString& workText)
{
    Query q(tr.database(), tr,
            QStringLiteral("UPDATE OR INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) VALUES (:ID, :NOTES, :WORKTXT) MATCHING (ID)"));
    q.SetParam(QStringLiteral("ID"), id);
    q.SetParam(QStringLiteral("NOTES"), notes);
    q.SetParam(QStringLiteral("WORKTXT"), workText);
    q.ExecQuery();
}

// The delete rule's refusal for an entry used on a billing document.
void refuseBilledDelete()
{
    inform(QStringLiteral("I am sorry, you can not delete this entry, as it has been used in at least one billing document (or "
                          "credit note). Please just zero the charge or make Do not charge or someother crazy type thing"));
}

void deleteRow(Transaction& tr, qint64 id)
{
    for (const char* table : {"BILLINGNOTES", "BILLING"}) {
        Query q(tr.database(), tr, QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(QLatin1String(table)));
        q.SetParam(QStringLiteral("ID"), id);
        q.ExecQuery();
    }
}

} // namespace

// ---------------------------------------------------------------- record and hours

TDateTime EntryRecord::time(const QString& column) const { return Field(column, columns.value(column)).AsTDateTime(); }

void EntryRecord::setTime(const QString& column, TDateTime value)
{
    const double fraction = value - std::floor(value);
    const int ms = std::clamp(static_cast<int>(std::llround(fraction * 86400000.0)), 0, 86399999);
    columns.insert(column, QTime::fromMSecsSinceStartOfDay(ms));
}

double RoundTwo(double value) { return std::trunc(value * 100 + 0.5) / 100; }

double HoursBetween(TDateTime start, TDateTime end)
{
    if (end >= start)
        return RoundTwo((end - start) * 24);
    const TDateTime lastMoment = 1.0 - kMilli; // 23:59:59.999
    return RoundTwo((lastMoment - start) * 24) + RoundTwo((end - kMilli) * 24);
}

const QStringList& EntryColumns()
{
    static const QStringList names{
        "ID",           "BILLNO",   "EXTREF",    "ACCOUNTNR", "EMPID",       "RATEID",        "WORKDATE",   "SHOWBILL",
        "BILLTYPE",     "BILLCODE", "BILLABLE",  "BILLED",    "REFERENCE",   "PROJECTID",     "PROJECTSTAGE", "TIMESTART",
        "TIMEEND",      "MINCHARGE", "HOURS",    "HOURSNOCHARGE", "QTY",     "RATE",          "TAXCODE",    "TERMSPAYMENT",
        "BRFDESCR",     "IMGSIGN",  "RATETYPE",  "READYTOBILL", "OTRATE",    "BILLSEP",       "BILLUNDONE", "CONTRACTTIME",
        "QTYWOFF",      "RATEWOFF", "COMPAID"};
    return names;
}

EntryRecord ReadEntry(qint64 id, Transaction* within)
{
    EntryRecord e;
    const platform::firebird::Reader reads = CoreReads(within);
    const bool found = reads.First(QStringLiteral("SELECT * FROM BILLING WHERE ID = :ID"), {{QStringLiteral("ID"), id}}, [&](const Query& q) {
        if (q.Eof())
            return false;
        const QStringList names = q.FieldNames();
        for (int i = 0; i < names.size(); ++i)
            e.columns.insert(names[i], q.Fields(i).Value());
        return true;
    });
    if (!found)
        return e;
    e.stored = e.columns;
    reads.First(QStringLiteral("SELECT NOTES, WORKTXT FROM BILLINGNOTES WHERE ID = :ID"), {{QStringLiteral("ID"), id}}, [&](const Query& n) {
        e.notes = n.FieldByName(QStringLiteral("NOTES")).AsString();
        e.workText = n.FieldByName(QStringLiteral("WORKTXT")).AsString();
    });
    return e;
}

// ---------------------------------------------------------------- the save

struct EntryPosting::SaveRun {
    bool locked = false;
    bool rerate = false;
    bool split = false;
    bool billNoAsked = false;
    bool jobNrWarned = false;
};

EntryPosting::EntryPosting(QString windowEmployee) : m_windowEmployee(std::move(windowEmployee)) {}

QString EntryPosting::employeeOf(const EntryRecord& e) const
{
    const QString own = e.text(QStringLiteral("EMPID"));
    return own.isEmpty() ? m_windowEmployee : own;
}

bool EntryPosting::lockAndCheckStamp(EntryRecord& e, SaveRun& run)
{
    if (run.locked)
        return true;
    Transaction& tr = fbData().TransWrite;
    tr.StartIfNeeded();
    QString by;
    bool billed = false;
    TDateTime stored = 0;
    try {
        stored = readBillingState(e.id(), &tr, true, by, billed);
    } catch (const FbError&) {
        // Another transaction changed the row while this one waited for it.
        tr.Rollback();
        stored = readBillingState(e.id(), nullptr, false, by, billed);
        throw StampChanged{by, billed};
    }
    if (stored != 0 && e.time(QStringLiteral("UPDATEDON")) < stored)
        throw StampChanged{by, billed};
    run.locked = true;
    return true;
}

EntryPosting::SaveResult EntryPosting::abandon(EntryRecord& e, const QString& storedBy, bool billed)
{
    const QString changed = QStringLiteral("User: ") + storedBy + QStringLiteral(" has made changes to this Timesheet.") + "\r";
    if (billed)
        inform(QStringLiteral("Timesheet has been billed"),
               changed + "Your current changes will be abandonded." + "\r\r" +
                   "As this timesheet has now been billed, you will need to speak to the billing department to get this reversed " +
                   "if you feel that it was billed too early");
    else
        inform(changed + "Your current changes will be abandonded. Please re-open to view any recent changes");
    try {
        const EntryRecord stored = ReadEntry(e.id());
        if (!stored.columns.isEmpty())
            e = stored;
    } catch (const std::exception&) {
    }
    return SaveResult::Abandoned;
}

EntryPosting::SaveResult EntryPosting::Save(EntryRecord& entry)
{
    const RatingScope rating; // the rate and master facts of this save are read once
    Transaction& tr = fbData().TransWrite;
    EntryRecord work = entry;
    SaveRun run;
    // A remainder pending here comes from the rate code editor's rating just before this save; every
    // save ends with none pending.
    try {
        // The first look needs no lock: it only spares the user the questions of a lost save.
        QString by;
        bool billed = false;
        const TDateTime stored = readBillingState(work.id(), nullptr, false, by, billed);
        if (stored != 0 && work.time(QStringLiteral("UPDATEDON")) < stored)
            throw StampChanged{by, billed};

        beforeWrite(work, run);
        if (run.rerate) {
            // The whole entry became after-hours work: rate it again at that rate.
            run.rerate = false;
            work.set(QStringLiteral("RATE"), 0.0);
            rateCodeRule(work);
            const bool skip = skipOutOfHours;
            skipOutOfHours = true;
            beforeWrite(work, run);
            skipOutOfHours = skip;
        } else if (run.split) {
            // What is left after the cut is saved once more through the same rules.
            run.split = false;
            beforeWrite(work, run);
        }
        lockAndCheckStamp(work, run);
        const qint64 id = work.id();
        // An entry without an employee is deleted again, unless the delete rule refuses it.
        if (work.text(QStringLiteral("EMPID")).isEmpty()) {
            if (!IsEntryBilled(id)) {
                deleteRow(tr, id);
                tr.Commit();
                skipOutOfHours = false;
                m_remainder = {};
                entry = EntryRecord{};
                return SaveResult::Removed;
            }
            refuseBilledDelete();
        }
        writeRow(tr, work);
        writeNotes(tr, id, work.notes, work.workText);
        skipOutOfHours = false;
        const Remainder remainder = std::exchange(m_remainder, Remainder{});
        if (remainder.entryId != -1)
            CreateOverflowEntry(remainder.entryId, remainder.hours); // commits the whole save
        else
            tr.Commit();
    } catch (const StampChanged& changed) {
        m_remainder = {};
        if (tr.InTransaction())
            tr.Rollback();
        return abandon(entry, changed.storedBy, changed.billed);
    } catch (const EntryRefused&) {
        m_remainder = {};
        if (tr.InTransaction())
            tr.Rollback();
        entry = work;
        throw;
    } catch (...) {
        m_remainder = {};
        if (tr.InTransaction())
            tr.Rollback();
        throw;
    }
    try {
        EntryRecord stored = ReadEntry(work.id());
        if (!stored.columns.isEmpty())
            entry = stored;
        else
            entry = work;
    } catch (const std::exception&) {
        entry = work;
    }
    try {
        m_adminExceeded = AdminTimeExceeded(m_windowEmployee, entry.date(QStringLiteral("WORKDATE")));
    } catch (const std::exception&) {
        m_adminExceeded = false;
    }
    return SaveResult::Saved;
}

void EntryPosting::beforeWrite(EntryRecord& e, SaveRun& run)
{
    const QString account = QStringLiteral("ACCOUNTNR");
    if (e.text(account).isEmpty() && e.columns.value(QStringLiteral("PROJECTID")).toLongLong() > 0)
        e.set(account, GetProjectAccount(e.columns.value(QStringLiteral("PROJECTID")).toLongLong()));

    int rateType = e.integer(QStringLiteral("RATETYPE"));
    if ((rateType == kRateActivity || rateType == kRateExpense) && e.text(account).isEmpty()) {
        inform(QStringLiteral("Please enter a valid account number before saving"));
        throw EntryRefused(QStringLiteral("Please enter a valid account number before saving"));
    }
    if (rateType == kRateAdmin && !e.text(account).isEmpty()) {
        inform(QStringLiteral("You have an account number assigned, so this entry \ris unlikely to be for Admin-non billable duties\r\r"
                              "Please correct either the rate type or clear the account code"));
        rateType = kRateActivity;
        e.set(QStringLiteral("RATETYPE"), rateType);
        e.set(QStringLiteral("RATEID"), QString());
        e.set(QStringLiteral("BILLTYPE"), 1);
    }
    if (e.text(QStringLiteral("RATEID")).isEmpty()) {
        inform(QStringLiteral("Please enter a valid Rate code"));
        throw EntryRefused(QStringLiteral("Please enter a valid Rate code"));
    }
    const QString code = e.text(QStringLiteral("RATEID"));
    const QString accountNr = e.text(account);

    if (rateType < kRateAdmin && e.integer(QStringLiteral("TAXCODE")) < 1) {
        e.set(QStringLiteral("TAXCODE"), e.stored.value(QStringLiteral("TAXCODE")));
        if (e.integer(QStringLiteral("TAXCODE")) < 1)
            e.set(QStringLiteral("TAXCODE"), GetCodeTaxCode(rateType, code));
    }
    if (e.text(QStringLiteral("BILLNO")).isEmpty() && !run.billNoAsked) {
        run.billNoAsked = true;
        if (maker::ShowTaskMessage(QString(), QStringLiteral("No Bill number has been assigned\rWould you like to assign now"), QString(),
                                   maker::cbYes | maker::cbNo, maker::tiQuestion, maker::mrYes) == maker::mrYes) {
            if (assignBillNo)
                assignBillNo(e);
            else
                e.set(QStringLiteral("BILLNO"), GetNextBillNo(m_windowEmployee));
        }
    }
    if (!run.jobNrWarned && GetWarnJobNr() && e.text(QStringLiteral("REFERENCE")).isEmpty() && rateType == kRateActivity &&
        e.number(QStringLiteral("QTY")) != 0) {
        run.jobNrWarned = true;
        maker::ShowTaskMessage(QString(), QStringLiteral("No Job Nr captured"),
                               QStringLiteral("This is entry is an activity type and you have not entered a Job Nr., if that is OK then "
                                              "just carry on. Otherwise edit the entry and enter your job Nr. Thanks"),
                               maker::cbOK, maker::tiWarning, 0);
    }
    if (e.columns.value(QStringLiteral("TIMEEND")).isValid() && e.time(QStringLiteral("TIMEEND")) == 0)
        e.setTime(QStringLiteral("TIMEEND"), (23 * 3600 + 59 * 60 + 59) / 86400.0);
    e.set(QStringLiteral("HOURS"), HoursBetween(e.time(QStringLiteral("TIMESTART")), e.time(QStringLiteral("TIMEEND"))));
    if (rateType != kRateExpense)
        e.set(QStringLiteral("QTY"), RoundTwo(e.number(QStringLiteral("HOURS")) - e.number(QStringLiteral("HOURSNOCHARGE"))));
    if (e.integer(QStringLiteral("BILLTYPE")) < 1)
        e.set(QStringLiteral("BILLTYPE"), 1);
    if (e.number(QStringLiteral("RATE")) == 0)
        RateEntry(e, e);

    const double units = RoundToChargeUnit(code, accountNr, e.number(QStringLiteral("QTY")));
    if (units != 0 && !defaultItemsMode)
        e.set(QStringLiteral("QTY"), units);
    const double minimum = GetMinCharge(code, accountNr);
    if (minimum != 0 && e.number(QStringLiteral("QTY")) < minimum) {
        e.set(QStringLiteral("QTY"), minimum);
        e.set(QStringLiteral("MINCHARGE"), 1);
    }
    e.set(QStringLiteral("TERMSPAYMENT"),
          rateType == kRateActivity ? CalcTermsPayment(code, accountNr, e.number(QStringLiteral("QTY")) * e.number(QStringLiteral("RATE")))
                                    : 0.0);
    if (defaultItemsMode) {
        e.setTime(QStringLiteral("TIMEEND"), baseTime);
        e.setTime(QStringLiteral("TIMESTART"), baseTime - e.number(QStringLiteral("QTY")) / 24.0);
        defaultItemsMode = false;
    }
    if (!e.flag(QStringLiteral("OTRATE")) && !IsCallOutActivity(code) && !skipOutOfHours)
        outOfHoursRules(e, run);
    if (e.number(QStringLiteral("HOURS")) == 0 && e.number(QStringLiteral("HOURSNOCHARGE")) == 0 && e.number(QStringLiteral("QTY")) != 0)
        e.set(QStringLiteral("HOURS"), e.number(QStringLiteral("QTY")));
}

void EntryPosting::outOfHoursRules(EntryRecord& e, SaveRun& run)
{
    const QString empId = employeeOf(e);
    const QDate workDate = e.date(QStringLiteral("WORKDATE"));
    OutOfHoursSpans spans;
    if (!CheckOutOfHours(empId, e.text(QStringLiteral("ACCOUNTNR")), workDate, e.time(QStringLiteral("TIMESTART")),
                         e.time(QStringLiteral("TIMEEND")), spans))
        return;
    if (spans.wholeDay || IsWithinOutOfHoursBand(empId, workDate, e.time(QStringLiteral("TIMESTART")), e.time(QStringLiteral("TIMEEND")))) {
        e.set(QStringLiteral("OTRATE"), 1);
        run.rerate = true;
        return;
    }
    auto recut = [&] {
        e.set(QStringLiteral("HOURS"), HoursBetween(e.time(QStringLiteral("TIMESTART")), e.time(QStringLiteral("TIMEEND"))));
        e.set(QStringLiteral("QTY"), e.number(QStringLiteral("HOURS")));
        run.split = true;
    };
    if (e.time(QStringLiteral("TIMESTART")) > 0 && spans.head != 0) {
        splitOutOfHours(e, true, e.time(QStringLiteral("TIMESTART")), spans.head, run);
        e.setTime(QStringLiteral("TIMESTART"), e.time(QStringLiteral("TIMESTART")) + spans.head);
        recut();
    }
    if (e.time(QStringLiteral("TIMEEND")) > 0 && spans.tail != 0) {
        splitOutOfHours(e, false, e.time(QStringLiteral("TIMEEND")), spans.tail, run);
        e.setTime(QStringLiteral("TIMEEND"), e.time(QStringLiteral("TIMEEND")) - spans.tail);
        recut();
    }
    if (!run.split && e.time(QStringLiteral("TIMESTART")) > spans.dayEnd)
        e.set(QStringLiteral("OTRATE"), 1);
}

void EntryPosting::chargeRules(EntryRecord& row)
{
    const QString code = row.text(QStringLiteral("RATEID"));
    const QString account = row.text(QStringLiteral("ACCOUNTNR"));
    const double units = RoundToChargeUnit(code, account, row.number(QStringLiteral("QTY")));
    if (units != 0)
        row.set(QStringLiteral("QTY"), units);
    const double minimum = GetMinCharge(code, account);
    if (minimum != 0 && row.number(QStringLiteral("QTY")) < minimum) {
        row.set(QStringLiteral("QTY"), minimum);
        row.set(QStringLiteral("MINCHARGE"), 1);
    }
    row.set(QStringLiteral("TERMSPAYMENT"), row.integer(QStringLiteral("RATETYPE")) == kRateActivity
                                                ? CalcTermsPayment(code, account, row.number(QStringLiteral("QTY")) * row.number(QStringLiteral("RATE")))
                                                : 0.0);
}

void EntryPosting::splitOutOfHours(EntryRecord& e, bool head, TDateTime boundary, TDateTime length, SaveRun& run)
{
    lockAndCheckStamp(e, run);
    if (splitNotice)
        splitNotice(true);
    Transaction& tr = fbData().TransWrite;
    EntryRecord part;
    part.columns = e.columns;
    part.set(QStringLiteral("ID"), fbData().zynDB.GenId(QStringLiteral("GEN_BILLING")));
    part.setTime(QStringLiteral("TIMESTART"), head ? boundary : boundary - length);
    part.setTime(QStringLiteral("TIMEEND"), head ? boundary + length : boundary);
    if (part.time(QStringLiteral("TIMESTART")) < e.time(QStringLiteral("TIMESTART")))
        part.set(QStringLiteral("WORKDATE"), e.date(QStringLiteral("WORKDATE")).addDays(1));
    part.set(QStringLiteral("HOURS"), HoursBetween(part.time(QStringLiteral("TIMESTART")), part.time(QStringLiteral("TIMEEND"))));
    part.set(QStringLiteral("HOURSNOCHARGE"), 0.0);
    part.set(QStringLiteral("OTRATE"), 1);
    part.set(QStringLiteral("QTY"), RoundTwo(part.number(QStringLiteral("HOURS"))));
    part.set(QStringLiteral("RATE"), 0.0);
    RateEntry(part, e);

    const QString code = part.text(QStringLiteral("RATEID"));
    const QString account = part.text(QStringLiteral("ACCOUNTNR"));
    const int rateType = part.integer(QStringLiteral("RATETYPE"));
    const double d = GetDefaultQty(code, employeeOf(e), account, rateType);
    if (d != 0 && part.number(QStringLiteral("QTY")) == 0)
        part.set(QStringLiteral("QTY"), d);
    if (part.integer(QStringLiteral("TAXCODE")) < 1 && rateType < kRateAdmin)
        part.set(QStringLiteral("TAXCODE"), GetCodeTaxCode(rateType, code));
    if (part.integer(QStringLiteral("BILLTYPE")) < 1)
        part.set(QStringLiteral("BILLTYPE"), std::max(1, GetDefaultBillType(account, code, rateType)));
    chargeRules(part);
    writeRow(tr, part);
    try {
        writeNotes(tr, part.id(), QStringLiteral("[Out of hours] ") + e.notes, e.workText);
    } catch (const std::exception& error) {
        inform(QStringLiteral("ERROR: ") + QString::fromUtf8(error.what()));
    }
    if (splitNotice)
        splitNotice(false);
}

void EntryPosting::RateEntry(EntryRecord& row, const EntryRecord& shown)
{
    const QString code = shown.text(QStringLiteral("RATEID"));
    const QString account = shown.text(QStringLiteral("ACCOUNTNR"));
    const QString empId = employeeOf(shown);
    const bool outOfHours = row.flag(QStringLiteral("OTRATE"));
    switch (row.integer(QStringLiteral("RATETYPE"))) {
    case kRateActivity: {
        const double h = RoundTwo(shown.number(QStringLiteral("HOURS")) - shown.number(QStringLiteral("HOURSNOCHARGE")));
        ContractAnswer answer;
        if (!ApplyCustomerContract(row.id(), account, empId, shown.date(QStringLiteral("WORKDATE")), code, h, answer,
                                   &fbData().TransWrite)) {
            row.set(QStringLiteral("RATE"), GetActivityRate(code, empId, account, outOfHours));
        } else if (answer.fittingHours != 0) {
            const double qty = row.number(QStringLiteral("QTY"));
            if (qty > answer.fittingHours) {
                row.setTime(QStringLiteral("TIMEEND"), row.time(QStringLiteral("TIMESTART")) + answer.fittingHours / 24.0);
                row.set(QStringLiteral("HOURS"), answer.fittingHours);
                row.set(QStringLiteral("QTY"), answer.fittingHours);
                row.set(QStringLiteral("HOURSNOCHARGE"), 0.0);
                m_remainder = {row.id(), qty - answer.fittingHours};
            }
            row.set(QStringLiteral("RATE"), answer.defaultRate);
        } else if (answer.overHoursRate != 0) {
            row.set(QStringLiteral("RATE"), answer.overHoursRate);
        } else {
            row.set(QStringLiteral("RATE"), GetActivityRate(code, empId, account, outOfHours));
        }
        break;
    }
    case kRateExpense:
        row.set(QStringLiteral("RATE"), GetExpenseRate(code, empId, account));
        break;
    default:
        row.set(QStringLiteral("RATE"), 0.0);
    }
}

// ---------------------------------------------------------------- delete

bool EntryPosting::Delete(qint64 id)
{
    if (IsEntryBilled(id)) {
        refuseBilledDelete();
        return false;
    }
    platform::firebird::InTransaction(fbData().TransWrite, [&] { deleteRow(fbData().TransWrite, id); });
    return true;
}

// ---------------------------------------------------------------- field rules

void EntryPosting::LeaveTimeStart(EntryRecord& e, TDateTime startOnEntering)
{
    if (e.time(QStringLiteral("TIMESTART")) == 0)
        e.setTime(QStringLiteral("TIMESTART"), 1.0 / 1440);
    ChangeTimeStart(e);
    if (e.time(QStringLiteral("TIMESTART")) != startOnEntering)
        e.set(QStringLiteral("HOURS"), HoursBetween(e.time(QStringLiteral("TIMESTART")), e.time(QStringLiteral("TIMEEND"))));
}

void EntryPosting::ChangeTimeStart(EntryRecord& e)
{
    if (e.time(QStringLiteral("TIMESTART")) > e.time(QStringLiteral("TIMEEND")))
        e.setTime(QStringLiteral("TIMEEND"), e.time(QStringLiteral("TIMESTART")) + kOneHour);
}

void EntryPosting::LeaveTimeEnd(EntryRecord& e, TDateTime endOnEntering)
{
    if (e.time(QStringLiteral("TIMEEND")) == 0)
        e.setTime(QStringLiteral("TIMEEND"), (23 * 60 + 59) / 1440.0);
    if (e.time(QStringLiteral("TIMEEND")) != endOnEntering)
        e.set(QStringLiteral("HOURS"), HoursBetween(e.time(QStringLiteral("TIMESTART")), e.time(QStringLiteral("TIMEEND"))));
}

void EntryPosting::LeaveHours(EntryRecord& e)
{
    e.set(QStringLiteral("QTY"), RoundTwo(e.number(QStringLiteral("HOURS")) - e.number(QStringLiteral("HOURSNOCHARGE"))));
}

void EntryPosting::LeaveWorkDate(EntryRecord& e) { e.set(QStringLiteral("OTRATE"), IsPublicHoliday(e.date(QStringLiteral("WORKDATE"))) ? 1 : 0); }

bool EntryPosting::ChangeRateType(EntryRecord& e, int previousRateType)
{
    const int rateType = e.integer(QStringLiteral("RATETYPE"));
    const int billType = e.integer(QStringLiteral("BILLTYPE"));
    if (rateType != previousRateType && rateType == kRateActivity && (billType < 1 || billType == 3))
        e.set(QStringLiteral("BILLTYPE"), 1);
    return rateType == kRateExpense;
}

bool EntryPosting::LeaveRateType(EntryRecord& e)
{
    if (e.integer(QStringLiteral("RATETYPE")) != kRateAdmin)
        return true;
    e.set(QStringLiteral("RATE"), 0.0);
    e.set(QStringLiteral("TAXCODE"), -1);
    e.set(QStringLiteral("TERMSPAYMENT"), 0.0);
    e.set(QStringLiteral("BILLTYPE"), 3);
    saveSkippingOutOfHours(e);
    return false;
}

bool EntryPosting::RateEditable(const EntryRecord& e)
{
    const int rateType = e.integer(QStringLiteral("RATETYPE"));
    if (rateType == kRateExpense)
        return true;
    if (rateType == kRateAdmin)
        return false;
    return GetRateOverride(e.text(QStringLiteral("RATEID")), e.text(QStringLiteral("ACCOUNTNR")));
}

void EntryPosting::rateCodeRule(EntryRecord& e)
{
    const QString code = e.text(QStringLiteral("RATEID"));
    const QString account = e.text(QStringLiteral("ACCOUNTNR"));
    const int rateType = e.integer(QStringLiteral("RATETYPE"));
    e.set(QStringLiteral("RATE"), 0.0);
    RateEntry(e, e);
    const double d = GetDefaultQty(code, employeeOf(e), account, rateType);
    if (d != 0 && e.number(QStringLiteral("QTY")) == 0)
        e.set(QStringLiteral("QTY"), d);
    if (e.columns.value(QStringLiteral("TAXCODE")).isNull() && rateType < kRateAdmin)
        e.set(QStringLiteral("TAXCODE"), GetCodeTaxCode(rateType, code));
    if (rateType == kRateActivity)
        e.set(QStringLiteral("BILLSEP"), GetBillSeparate(code, account) ? 1 : 0);
    if (e.columns.value(QStringLiteral("BILLTYPE")).isNull())
        e.set(QStringLiteral("BILLTYPE"), GetDefaultBillType(account, code, rateType));
}

void EntryPosting::LeaveRateCode(EntryRecord& e, const QString& codeOnEntering)
{
    if (e.text(QStringLiteral("RATEID")) == codeOnEntering.trimmed() && e.number(QStringLiteral("RATE")) != 0 &&
        !e.columns.value(QStringLiteral("TAXCODE")).isNull())
        return;
    rateCodeRule(e);
    saveSkippingOutOfHours(e);
}

void EntryPosting::saveSkippingOutOfHours(EntryRecord& e)
{
    skipOutOfHours = true;
    try {
        Save(e);
    } catch (const std::exception&) {
        // refused or failed: the entry stays in edit with its message shown
    }
    skipOutOfHours = false;
}

} // namespace desktop
