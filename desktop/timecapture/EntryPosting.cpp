/*
 * Applies the timesheet rules to an entry and stores it, together with the after-hours parts and
 * contract remainders split off from it. Save works on a copy, runs the rules, locks the row,
 * writes everything in TransWrite and reads the entry back; Prepare runs the same rules but leaves
 * the writing and the commit to its caller. RateEntry leaves hours a contract cannot take in
 * m_remainder, and WriteRemainder stores them later. The field rules change the entry in memory,
 * and some of them save it at once.
 */
#include "desktop/timecapture/EntryPosting.h"

#include "desktop/core/ContractRating.h"
#include "desktop/core/CoreRoutines.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/DocumentNumbers.h"
#include "desktop/core/EntryCharges.h"
#include "desktop/core/OutOfHours.h"
#include "desktop/core/Rating.h"
#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <algorithm>
#include <cmath>

namespace desktop {

using platform::firebird::FbError;
using platform::firebird::Query;
using platform::firebird::ToTDateTime;
using platform::firebird::Transaction;

namespace {

// Times are fractions of a day, so an hour is 1/24 and a length in hours is divided by 24 before
// it is added to a time.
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
    // With the lock, Firebird holds the row until the transaction ends, so no other user can write
    // it between the check and the save. The first look and the re-read go without it.
    QString sql = QStringLiteral("SELECT BILLED, UPDATEDON, UPDATEDBY FROM BILLING WHERE ID = :ID");
    if (lock)
        sql += QStringLiteral(" WITH LOCK");
    return CoreReads(tr).First(sql, {{QStringLiteral("ID"), id}}, [&](const Query& q) {
        updatedBy = q.FieldByName(QStringLiteral("UPDATEDBY")).AsString().trimmed();
        billed = q.FieldByName(QStringLiteral("BILLED")).AsInteger() != 0;
        return q.Eof() ? 0 : q.FieldByName(QStringLiteral("UPDATEDON")).AsTDateTime();
    });
}

// The delete rule's refusal for an entry used on a billing document.
void refuseBilledDelete()
{
    inform(QStringLiteral("I am sorry, you can not delete this entry, as it has been used in at least one billing document (or "
                          "credit note). Please just zero the charge or make Do not charge or someother crazy type thing"));
}

// The entry has a start or an end time; hours typed without either stand alone.
bool hasTimes(const BillingEntry& e) { return !e.TIMESTART.isNull() || !e.TIMEEND.isNull(); }

void deleteRow(Transaction& tr, qint64 id)
{
    // The notes row shares the entry's ID and goes first. There is no commit here: the caller's
    // transaction decides over both deletes together.
    for (const char* table : {"BILLINGNOTES", "BILLING"}) {
        Query q(tr.database(), tr, QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(QLatin1String(table)));
        q.SetParam(QStringLiteral("ID"), id);
        q.ExecQuery();
    }
}

} // namespace

// ---------------------------------------------------------------- hours and reading

double RoundTwo(double value) { return std::trunc(value * 100 + 0.5) / 100; }

// An end before the start means work past midnight, counted in two parts. From 22:00 to 02:00
// gives 2.00 up to midnight and 2.00 after it, so 4.00; the milliseconds taken off vanish in the
// rounding. Equal times give 0, not 24.
double HoursBetween(TDateTime start, TDateTime end)
{
    if (end >= start)
        return RoundTwo((end - start) * 24);
    const TDateTime lastMoment = 1.0 - kMilli; // 23:59:59.999
    return RoundTwo((lastMoment - start) * 24) + RoundTwo((end - kMilli) * 24);
}

// Counts back from the base time but stops at midnight. A base of 12:00 and 1.5 hours gives 10:30;
// a base of 02:00 and 3 hours gives 00:00, and beforeWrite then takes the hours from the quantity,
// since the times cover only two.
TDateTime DefaultItemStart(TDateTime base, double quantity)
{
    return std::max(0.0, base - quantity / 24.0);
}

// Gives back an empty record when the ID is not found, so callers test isEmpty before they use it.
EntryRecord ReadEntry(qint64 id, Transaction* within)
{
    EntryRecord e;
    const platform::firebird::Reader reads = CoreReads(within);
    const bool found = reads.First(QStringLiteral("SELECT %1 FROM BILLING WHERE ID = :ID").arg(BillingSelectList()),
                                   {{QStringLiteral("ID"), id}}, [&](const Query& q) {
                                       if (q.Eof())
                                           return false;
                                       static_cast<BillingEntry&>(e) = ReadBillingEntry(q);
                                       return true;
                                   });
    if (!found)
        return e;
    // The copy of the row as read. Later rules compare against it: the tax code falls back to it,
    // and contractTakesNewHours uses it to see whether the hours changed.
    e.stored = e.row();
    reads.First(QStringLiteral("SELECT NOTES, WORKTXT FROM BILLINGNOTES WHERE ID = :ID"), {{QStringLiteral("ID"), id}}, [&](const Query& n) {
        e.notes = n.FieldByName(QStringLiteral("NOTES")).AsString();
        e.workText = n.FieldByName(QStringLiteral("WORKTXT")).AsString();
    });
    return e;
}

// ---------------------------------------------------------------- the save

struct EntryPosting::SaveRun {
    // Set once the stamp was checked under the lock, so a split during the rules and the save
    // after them lock only once.
    bool locked = false;
    // Set by outOfHoursRules and acted on by runRules: the whole entry is after-hours work and
    // needs its rate worked out again.
    bool rerate = false;
    bool split = false;
    // Like the next flag, it keeps the user from being asked twice when the rules run a second
    // time.
    bool billNoAsked = false;
    bool jobNrWarned = false;
};

EntryPosting::EntryPosting(QString windowEmployee) : m_windowEmployee(std::move(windowEmployee)) {}

// The entry's own employee comes first; the window's stands in when the entry names none.
QString EntryPosting::employeeOf(const BillingEntry& e) const
{
    const QString own = e.EMPID.trimmed();
    return own.isEmpty() ? m_windowEmployee : own;
}

// Must run before the first write of a save. The first call that passes keeps the row locked until
// commit or rollback, and later calls in the same run return at once.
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
        stored = readBillingState(e.ID, &tr, true, by, billed);
    } catch (const FbError&) {
        // Another transaction changed the row while this one waited for it.
        tr.Rollback();
        // The failed read filled in neither name nor billed flag, so the row is read again,
        // outside the transaction just rolled back, to tell the user who changed it.
        stored = readBillingState(e.ID, nullptr, false, by, billed);
        throw StampChanged{by, billed};
    }
    // A stamp of 0 means the row is not stored yet, so there is nothing to clash with. An entry
    // read with stamp 10:00 passes while the row still says 10:00 and is refused once it says
    // 10:05.
    if (stored != 0 && ToTDateTime(e.UPDATEDON) < stored)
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
        // The window's entry is replaced by the stored one, so the next save starts from the
        // current stamp. If the row is gone, the entry stays as shown.
        const EntryRecord stored = ReadEntry(e.ID);
        if (!stored.isEmpty())
            e = stored;
    } catch (const std::exception&) {
        // Safe to drop: the user has been told the changes are abandoned; when the fresh row cannot
        // be read the window keeps what it shows and re-reads it when the entry is opened again.
    }
    return SaveResult::Abandoned;
}

EntryPosting::SaveResult EntryPosting::Save(EntryRecord& entry)
{
    const RatingScope rating; // the rate and master facts of this save are read once
    Transaction& tr = fbData().TransWrite;
    // The rules change the copy only. After an unexpected error the caller still has the entry as
    // it was before the save.
    EntryRecord work = entry;
    SaveRun run;
    // Entries from a device count as already asked and warned, so neither question appears for
    // them.
    run.billNoAsked = run.jobNrWarned = fromDevice;
    // A remainder pending here comes from the rate code editor's rating just before this save; every
    // save ends with none pending.
    try {
        // The first look needs no lock: it only spares the user the questions of a lost save.
        QString by;
        bool billed = false;
        const TDateTime stored = readBillingState(work.ID, nullptr, false, by, billed);
        if (stored != 0 && ToTDateTime(work.UPDATEDON) < stored)
            throw StampChanged{by, billed};

        // The rules may put questions to the user, so they run before the row is locked; only a
        // split has to lock earlier, because it writes a row of its own.
        runRules(work, run);
        lockAndCheckStamp(work, run);
        const qint64 id = work.ID;
        // An entry without an employee is deleted again, unless the delete rule refuses it.
        if (work.EMPID.trimmed().isEmpty()) {
            if (!IsEntryBilled(id)) {
                deleteRow(tr, id);
                tr.Commit();
                skipOutOfHours = false;
                m_remainder = {};
                entry = EntryRecord{};
                return SaveResult::Removed;
            }
            // The refused delete does not end the save: after the message the entry is written
            // below like any other, still without an employee.
            refuseBilledDelete();
        }
        SaveBillingEntry(tr, work);
        SaveBillingNotes(tr, id, work.notes, work.workText);
        skipOutOfHours = false;
        // Written before the commit, so the shortened entry and the entry for its remaining hours
        // are stored together or not at all.
        WriteRemainder(tr);
        tr.Commit();
    } catch (const StampChanged& changed) {
        // Every failure path drops the remainder; otherwise the next save would write hours that
        // belong to this one.
        m_remainder = {};
        if (tr.InTransaction())
            tr.Rollback();
        return abandon(entry, changed.storedBy, changed.billed);
    } catch (const EntryRefused&) {
        m_remainder = {};
        if (tr.InTransaction())
            tr.Rollback();
        // A refusal hands the changed copy back, so what the rules already settled, such as an
        // assigned bill number or a corrected rate type, is there when the user tries again.
        entry = work;
        throw;
    } catch (...) {
        m_remainder = {};
        if (tr.InTransaction())
            tr.Rollback();
        throw;
    }
    // From here on the entry is committed, so a failure must no longer look like a failed save.
    try {
        EntryRecord stored = ReadEntry(work.ID);
        if (!stored.isEmpty())
            entry = stored;
        else
            entry = work;
    } catch (const std::exception&) {
        entry = work; // the entry is saved; only its read-back failed, so the window shows what was written
    }
    try {
        m_adminExceeded = AdminTimeExceeded(m_windowEmployee, entry.WORKDATE.value());
    } catch (const std::exception&) {
        m_adminExceeded = false; // the entry is saved; the admin-time warning is only advice
    }
    return SaveResult::Saved;
}

// Runs the rules once, and a second time when the after-hours check changed the entry. The flag is
// cleared before the second pass, and there is no third.
void EntryPosting::runRules(EntryRecord& work, SaveRun& run)
{
    beforeWrite(work, run);
    if (run.rerate) {
        // The whole entry became after-hours work: rate it again at that rate.
        run.rerate = false;
        // The old rate is dropped and worked out anew with OTRATE set. The after-hours check is
        // switched off for the second pass and then put back to what the caller had.
        work.RATE = 0.0;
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
}

void EntryPosting::Prepare(EntryRecord& entry)
{
    const RatingScope rating;
    fbData().TransWrite.StartIfNeeded();
    SaveRun run;
    run.billNoAsked = run.jobNrWarned = fromDevice;
    // Unlike Save, which keeps a remainder left by the rate code editor, this starts with none.
    // One that arises here stays pending until WriteRemainder is called.
    m_remainder = {};
    runRules(entry, run);
}

void EntryPosting::WriteRemainder(Transaction& tr)
{
    // The pending remainder is taken out before it is written, so a failing write cannot leave it
    // behind for another save. An entry ID of -1 means there is none.
    const Remainder remainder = std::exchange(m_remainder, Remainder{});
    if (remainder.entryId != -1)
        WriteOverflowEntry(tr, remainder.entryId, remainder.hours);
}

void EntryPosting::refuseWhatDoesNotFit(const EntryRecord& e)
{
    // The column rules are read from the database once and kept for the life of this object.
    if (!m_billingRules)
        m_billingRules = platform::firebird::TableRules::Read(fbData().zynDB, fbData().TransRead, QStringLiteral("BILLING"));
    // The fields by their captions in the timesheet window.
    static const platform::firebird::ColumnLabels labels{
        {"BILLNO", "Bill Nr"},         {"EXTREF", "External Ref"}, {"ACCOUNTNR", "Bill to"},
        {"REFERENCE", "Job No"},       {"BRFDESCR", "Brief details"}, {"RATE", "Rate"},
        {"TERMSPAYMENT", "Quick Pay Value"}, {"HOURS", "Hours"},   {"HOURSNOCHARGE", "Hours no Charge"},
        {"QTY", "Quantity"},           {"RATEID", "Rate code"},    {"EMPID", "Employee"}};
    QVariantMap written;
    for (const BillingColumn& c : BillingColumns())
        if (c.written)
            written.insert(c.name, c.get(e));
    const QString refusal = m_billingRules->Check(written, platform::firebird::TableRules::CheckKind::Update, labels);
    if (refusal.isEmpty())
        return;
    maker::ShowTaskMessage(QString(), refusal, QString(), maker::cbOK, maker::tiWarning, maker::mrOK);
    // The text was shown just before. SaveShown relies on that and stays silent for this
    // exception, so a new refusal has to show its message before it throws.
    throw EntryRefused(refusal);
}

// The order counts: account, rate type and code are settled first, then hours and quantity, then
// the rate that depends on them, and the after-hours check last. It can run twice in a save, so
// each step has to bear being repeated.
void EntryPosting::beforeWrite(EntryRecord& e, SaveRun& run)
{
    if (!fromDevice)
        refuseWhatDoesNotFit(e); // before anything of the save is written

    // The project's account is filled in before the checks below, so an entry with just a project
    // is not refused for a missing account.
    if (e.ACCOUNTNR.trimmed().isEmpty() && e.PROJECTID > 0)
        e.ACCOUNTNR = GetProjectAccount(e.PROJECTID);

    int rateType = e.RATETYPE;
    if ((rateType == kRateActivity || rateType == kRateExpense) && e.ACCOUNTNR.trimmed().isEmpty()) {
        inform(QStringLiteral("Please enter a valid account number before saving"));
        throw EntryRefused(QStringLiteral("Please enter a valid account number before saving"));
    }
    // An account that names no customer is never saved, however the window's editor was left (Enter
    // moves on from a refused account, and a click on Save or a rule's save comes after it).
    if (!fromDevice && !e.ACCOUNTNR.trimmed().isEmpty() && !CustomerExists(e.ACCOUNTNR.trimmed())) {
        inform(QStringLiteral("Account number entered is not valid"));
        throw EntryRefused(QStringLiteral("Account number entered is not valid"));
    }
    if (rateType == kRateAdmin && !e.ACCOUNTNR.trimmed().isEmpty() && !fromDevice) {
        inform(QStringLiteral("You have an account number assigned, so this entry \ris unlikely to be for Admin-non billable duties\r\r"
                              "Please correct either the rate type or clear the account code"));
        // The entry becomes an activity and loses its code, so the next check refuses this save.
        // The user then has to choose an activity code or go back and clear the account.
        rateType = kRateActivity;
        e.RATETYPE = rateType;
        e.RATEID = QString();
        e.BILLTYPE = 1;
    }
    if (e.RATEID.trimmed().isEmpty()) {
        inform(QStringLiteral("Please enter a valid Rate code"));
        throw EntryRefused(QStringLiteral("Please enter a valid Rate code"));
    }
    const QString code = e.RATEID.trimmed();

    if (rateType < kRateAdmin && e.TAXCODE < 1) {
        // A missing tax code comes first from the stored row and then from the rate code. This
        // also replaces the -1 that LeaveRateType sets for admin work when the entry is later
        // turned into a billable type.
        e.TAXCODE = e.stored ? e.stored->TAXCODE : Nullable<int>();
        if (e.TAXCODE < 1)
            e.TAXCODE = GetCodeTaxCode(rateType, code);
    }
    if (e.BILLNO.trimmed().isEmpty() && !run.billNoAsked) {
        // Set before the question, so that an answer of No also holds for the second pass.
        run.billNoAsked = true;
        if (maker::ShowTaskMessage(QString(), QStringLiteral("No Bill number has been assigned\rWould you like to assign now"), QString(),
                                   maker::cbYes | maker::cbNo, maker::tiQuestion, maker::mrYes) == maker::mrYes) {
            if (assignBillNo)
                assignBillNo(e);
            else
                e.BILLNO = GetNextBillNo(m_windowEmployee);
        }
    }
    if (!run.jobNrWarned && GetWarnJobNr() && e.REFERENCE.trimmed().isEmpty() && rateType == kRateActivity && e.QTY != 0) {
        run.jobNrWarned = true;
        maker::ShowTaskMessage(QString(), QStringLiteral("No Job Nr captured"),
                               QStringLiteral("This is entry is an activity type and you have not entered a Job Nr., if that is OK then "
                                              "just carry on. Otherwise edit the entry and enter your job Nr. Thanks"),
                               maker::cbOK, maker::tiWarning, 0);
    }
    // An end at midnight would count as the start of the day. As 23:59:59 it closes the day: 22:00
    // to 00:00 gives 2.00 after rounding, and 00:00 to 00:00 gives 24.00 instead of 0.
    if (!e.TIMEEND.isNull() && DayFraction(e.TIMEEND) == 0 && !fromDevice)
        e.TIMEEND = QTime(23, 59, 59);
    // The hours follow the times. An entry without either keeps the hours typed: there is nothing to
    // work them out from, and the typed hours are not dropped.
    if (hasTimes(e))
        e.HOURS = HoursBetween(DayFraction(e.TIMESTART), DayFraction(e.TIMEEND));
    // A default entry whose start is held at midnight keeps the hours of its quantity.
    if (defaultItemsMode && rateType != kRateExpense && e.QTY > 0 && baseTime < e.QTY / 24.0)
        e.HOURS = RoundTwo(e.QTY);
    // The charged quantity is what is left after the free hours: 3.50 hours with 0.50 free give
    // 3.00. An expense keeps the quantity typed.
    if (rateType != kRateExpense)
        e.QTY = RoundTwo(e.HOURS - e.HOURSNOCHARGE);
    if (e.BILLTYPE < 1)
        e.BILLTYPE = 1;
    // A rate other than zero, typed or found earlier, stays as it is unless a contract has to be
    // asked again because the hours changed.
    if (e.RATE == 0 || contractTakesNewHours(e)) {
        e.RATE = 0.0;
        RateEntry(e, e);
    }

    ApplyChargeRules(e, !defaultItemsMode);
    // The default times are set once, after rating. Clearing the mode makes a second pass, and
    // every later save, follow the entry's times like any other.
    if (defaultItemsMode) {
        e.TIMEEND = TimeOfDay(baseTime);
        e.TIMESTART = TimeOfDay(DefaultItemStart(baseTime, e.QTY));
        defaultItemsMode = false;
    }
    // An entry already at the after-hours rate is not checked again, which also ends the cycle
    // after a re-rating. Call-out activities are left out unless they come from a device.
    if (!e.OTRATE && (fromDevice || !IsCallOutActivity(code)) && !skipOutOfHours)
        outOfHoursRules(e, run);
    // An expense that gets here with quantity 4 and no hours is stored with 4 hours.
    if (e.HOURS == 0 && e.HOURSNOCHARGE == 0 && e.QTY != 0)
        e.HOURS = e.QTY;
}

// Has three main outcomes: nothing to do, the whole entry marked as after-hours work, or pieces
// cut from its start and end and stored as entries of their own. The lengths in spans are
// fractions of a day.
void EntryPosting::outOfHoursRules(EntryRecord& e, SaveRun& run)
{
    const QString empId = employeeOf(e);
    const QDate workDate = e.WORKDATE.value();
    OutOfHoursSpans spans;
    if (!CheckOutOfHours(empId, e.ACCOUNTNR.trimmed(), workDate, DayFraction(e.TIMESTART), DayFraction(e.TIMEEND), spans))
        return;
    // Hours without times lie in no band: only a day that is no working day makes them after-hours work.
    if (spans.wholeDay ||
        (hasTimes(e) && IsWithinOutOfHoursBand(empId, workDate, DayFraction(e.TIMESTART), DayFraction(e.TIMEEND)))) {
        e.OTRATE = true;
        run.rerate = true;
        return;
    }
    auto recut = [&] {
        e.HOURS = HoursBetween(DayFraction(e.TIMESTART), DayFraction(e.TIMEEND));
        e.QTY = e.HOURS;
        run.split = true;
    };
    if (DayFraction(e.TIMESTART) > 0 && spans.head != 0) {
        // The piece is stored before the start moves, because it is worked out from the entry's
        // old times. If 07:00 to 18:00 has a head of one hour, 07:00 to 08:00 becomes its own
        // entry and this one keeps 08:00 to 18:00, 10.00 hours.
        splitOutOfHours(e, true, DayFraction(e.TIMESTART), spans.head, run);
        e.TIMESTART = TimeOfDay(DayFraction(e.TIMESTART) + spans.head);
        recut();
    }
    if (DayFraction(e.TIMEEND) > 0 && spans.tail != 0) {
        // Works on the entry as the head cut left it. A tail of one hour on 08:00 to 18:00 splits
        // off 17:00 to 18:00 and leaves 9.00 hours.
        splitOutOfHours(e, false, DayFraction(e.TIMEEND), spans.tail, run);
        e.TIMEEND = TimeOfDay(DayFraction(e.TIMEEND) - spans.tail);
        recut();
    }
    if (!run.split && DayFraction(e.TIMESTART) > spans.dayEnd)
        e.OTRATE = true;
}

void EntryPosting::splitOutOfHours(EntryRecord& e, bool head, TDateTime boundary, TDateTime length, SaveRun& run)
{
    // The part is written while the rules still run, so the stamp has to be checked here already.
    // Being in the same transaction, the part disappears again if the save fails later.
    lockAndCheckStamp(e, run);
    if (splitNotice)
        splitNotice(true);
    Transaction& tr = fbData().TransWrite;
    BillingEntry part = e.row();
    part.ID = fbData().zynDB.GenId(QStringLiteral("GEN_BILLING"));
    // For a head the boundary is where the part starts, for a tail where it ends.
    part.TIMESTART = TimeOfDay(head ? boundary : boundary - length);
    part.TIMEEND = TimeOfDay(head ? boundary + length : boundary);
    // A part that starts earlier in the day than the entry lies past midnight. With 20:00 to 02:00
    // and a tail of one hour, 01:00 to 02:00 is dated the next day.
    if (DayFraction(part.TIMESTART) < DayFraction(e.TIMESTART))
        part.WORKDATE = e.WORKDATE.value().addDays(1);
    part.HOURS = HoursBetween(DayFraction(part.TIMESTART), DayFraction(part.TIMEEND));
    part.HOURSNOCHARGE = 0.0;
    part.OTRATE = true;
    part.QTY = RoundTwo(part.HOURS);
    part.RATE = 0.0;
    // The part is rated with its own after-hours flag but with the code, account, employee and
    // date of the entry it was cut from.
    RateEntry(part, e);

    ApplyEntryDefaults(part, employeeOf(e));
    SaveBillingEntry(tr, part);
    try {
        SaveBillingNotes(tr, part.ID, (fromDevice ? QString() : QStringLiteral("[Out of hours] ")) + e.notes, e.workText);
    } catch (const std::exception& error) {
        // Failing notes are reported only; the part itself stays and the save goes on.
        inform(QStringLiteral("ERROR: ") + QString::fromUtf8(error.what()));
    }
    if (splitNotice)
        splitNotice(false);
}

bool EntryPosting::contractTakesNewHours(const EntryRecord& e)
{
    if (fromDevice || e.RATETYPE != kRateActivity || e.WORKDATE.isNull())
        return false;
    const double hours = RoundTwo(e.HOURS - e.HOURSNOCHARGE);
    // Compared at two decimals, as hours are stored. Without this test, saving an entry again
    // unchanged could replace a rate the user typed.
    if (e.stored && RoundTwo(e.stored->HOURS - e.stored->HOURSNOCHARGE) == hours)
        return false; // rated for these hours already
    ContractAnswer answer;
    // Only whether a contract applies matters here. RateEntry asks again and uses the answer.
    return ApplyCustomerContract(e.ID, e.ACCOUNTNR.trimmed(), employeeOf(e), e.WORKDATE.value(), e.RATEID.trimmed(), hours, answer,
                                 &fbData().TransWrite);
}

// Row receives the rate and may be shortened; shown supplies code, account, employee, date and
// hours. They are the same entry except when a split part is rated. For an activity a contract
// goes before the normal rate, and expenses never ask one.
void EntryPosting::RateEntry(BillingEntry& row, const BillingEntry& shown)
{
    const QString code = shown.RATEID.trimmed();
    const QString account = shown.ACCOUNTNR.trimmed();
    const QString empId = employeeOf(shown);
    const bool outOfHours = row.OTRATE;
    switch (row.RATETYPE) {
    case kRateActivity: {
        const double h = RoundTwo(shown.HOURS - shown.HOURSNOCHARGE);
        ContractAnswer answer;
        if (!ApplyCustomerContract(row.ID, account, empId, shown.WORKDATE.value(), code, h, answer, &fbData().TransWrite)) {
            row.RATE = GetActivityRate(code, empId, account, outOfHours);
        } else if (answer.fittingHours != 0) {
            const double qty = row.QTY;
            // The contract has room for part of the quantity only. With 3 fitting hours and a
            // quantity of 5 from 09:00, the row ends at 12:00 with 3 hours, and the other 2 wait
            // in m_remainder under this row's ID.
            if (qty > answer.fittingHours) {
                row.TIMEEND = TimeOfDay(DayFraction(row.TIMESTART) + answer.fittingHours / 24.0);
                row.HOURS = answer.fittingHours;
                row.QTY = answer.fittingHours;
                row.HOURSNOCHARGE = 0.0;
                m_remainder = {row.ID, qty - answer.fittingHours};
            }
            row.RATE = answer.defaultRate;
        } else if (answer.overHoursRate != 0) {
            // No hours fit the contract any more but it names a rate for the excess, so the row
            // keeps its full length at that rate.
            row.RATE = answer.overHoursRate;
        } else {
            row.RATE = GetActivityRate(code, empId, account, outOfHours);
        }
        break;
    }
    case kRateExpense:
        row.RATE = GetExpenseRate(code, empId, account);
        break;
    default:
        row.RATE = 0.0;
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
    // A start at midnight becomes 00:01, because outOfHoursRules cuts off a head only when the
    // start is above zero.
    if (DayFraction(e.TIMESTART) == 0)
        e.TIMESTART = TimeOfDay(1.0 / 1440);
    ChangeTimeStart(e);
    // The hours are worked out again only if the start really changed, so that just passing
    // through the field keeps hours typed by hand.
    if (DayFraction(e.TIMESTART) != startOnEntering)
        e.HOURS = HoursBetween(DayFraction(e.TIMESTART), DayFraction(e.TIMEEND));
}

void EntryPosting::ChangeTimeStart(EntryRecord& e)
{
    // A start of 14:00 with an end of 09:00 moves the end to 15:00. An entry past midnight
    // therefore needs its end typed after its start.
    if (DayFraction(e.TIMESTART) > DayFraction(e.TIMEEND))
        e.TIMEEND = TimeOfDay(DayFraction(e.TIMESTART) + kOneHour);
}

void EntryPosting::LeaveTimeEnd(EntryRecord& e, TDateTime endOnEntering)
{
    // An end at midnight becomes 23:59 of the same day, 1439 minutes after its start.
    if (DayFraction(e.TIMEEND) == 0)
        e.TIMEEND = TimeOfDay((23 * 60 + 59) / 1440.0);
    if (DayFraction(e.TIMEEND) != endOnEntering)
        e.HOURS = HoursBetween(DayFraction(e.TIMESTART), DayFraction(e.TIMEEND));
}

void EntryPosting::LeaveHours(EntryRecord& e) { e.QTY = RoundTwo(e.HOURS - e.HOURSNOCHARGE); }

// Sets the flag both ways: moving the date from a holiday to a working day also takes the
// after-hours rate off.
void EntryPosting::LeaveWorkDate(EntryRecord& e) { e.OTRATE = IsPublicHoliday(e.WORKDATE.value()); }

bool EntryPosting::ChangeRateType(EntryRecord& e, int previousRateType)
{
    const int rateType = e.RATETYPE;
    const int billType = e.BILLTYPE;
    // Bill type 3 is what LeaveRateType gives admin work, so an entry that becomes an activity
    // again goes back to 1. Other bill types stay.
    if (rateType != previousRateType && rateType == kRateActivity && (billType < 1 || billType == 3))
        e.BILLTYPE = 1;
    return rateType == kRateExpense;
}

bool EntryPosting::LeaveRateType(EntryRecord& e)
{
    if (e.RATETYPE != kRateAdmin)
        return true;
    // Admin work carries no charge, so rate, tax code and quick pay value are reset before the
    // entry is saved at once. False is returned however that save ends.
    e.RATE = 0.0;
    e.TAXCODE = -1;
    e.TERMSPAYMENT = 0.0;
    e.BILLTYPE = 3;
    saveSkippingOutOfHours(e);
    return false;
}

bool EntryPosting::RateEditable(const EntryRecord& e)
{
    const int rateType = e.RATETYPE;
    if (rateType == kRateExpense)
        return true;
    if (rateType == kRateAdmin)
        return false;
    return GetRateOverride(e.RATEID.trimmed(), e.ACCOUNTNR.trimmed());
}

void EntryPosting::rateCodeRule(EntryRecord& e)
{
    const QString code = e.RATEID.trimmed();
    const QString account = e.ACCOUNTNR.trimmed();
    const int rateType = e.RATETYPE;
    e.RATE = 0.0;
    RateEntry(e, e);
    const double d = GetDefaultQty(code, employeeOf(e), account, rateType);
    // A default quantity fills an empty one only, and does so after rating, so it has no part in
    // the contract's answer above.
    if (d != 0 && e.QTY == 0)
        e.QTY = d;
    // Tax code and bill type are filled only while null, which keeps the user's choice; BILLSEP
    // follows the code every time.
    if (e.TAXCODE.isNull() && rateType < kRateAdmin)
        e.TAXCODE = GetCodeTaxCode(rateType, code);
    if (rateType == kRateActivity)
        e.BILLSEP = GetBillSeparate(code, account);
    if (e.BILLTYPE.isNull())
        e.BILLTYPE = GetDefaultBillType(account, code, rateType);
}

void EntryPosting::LeaveRateCode(EntryRecord& e, const QString& codeOnEntering)
{
    // Leaving the field with the same code, a rate and a tax code does nothing, so a rate typed by
    // hand is not replaced.
    if (e.RATEID.trimmed() == codeOnEntering.trimmed() && e.RATE != 0 && !e.TAXCODE.isNull())
        return;
    rateCodeRule(e);
    saveSkippingOutOfHours(e);
}

// True means no error was raised. That includes a save given up because another user changed the
// entry, and an entry removed for lack of an employee.
bool EntryPosting::SaveShown(EntryRecord& entry)
{
    try {
        Save(entry);
        return true;
    } catch (const EntryRefused&) {
        return false; // its message was shown by the rule that refused it
    } catch (const std::exception& error) {
        inform(QStringLiteral("The entry could not be saved"), QString::fromUtf8(error.what()));
        return false;
    }
}

void EntryPosting::saveSkippingOutOfHours(EntryRecord& e)
{
    // The entry is still being edited, so this save must not split it. SaveShown catches refusals
    // and errors, so the flag is reset afterwards and the final save checks the hours again.
    skipOutOfHours = true;
    SaveShown(e);
    skipOutOfHours = false;
}

} // namespace desktop
