/*
 * Re-rates a customer's unbilled entries against a contract in memory and writes the result in one
 * transaction. Load fills the entry list and keeps a stamp with each row; Process clears the
 * fixed-time flags, runs the fixed pass, goes on to the band pass only after a split, and works
 * out the terms last. Commit compares the stamps with the database, then updates stored rows and
 * inserts overflow rows, and zeroes call-outs after that. The passes share the entry list, which
 * grows as SplitEntry inserts into it. Contract and date range are read again at Commit, so they
 * must stay as they were at Load.
 */
#include "desktop/billing/ContractProcess.h"
#include "desktop/billing/BillingDocuments.h"
#include "desktop/billing/RunMessages.h"

#include "desktop/core/Rating.h"
#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;

namespace {

// Rounds instead of truncating, because a product such as 0.29 * 100 comes out just below 29 in a
// double and would otherwise lose a hundredth.
qint64 hundredths(double hours) { return std::llround(hours * 100); }
double hoursOf(qint64 hundredths) { return hundredths / 100.0; }
// The range's entries; :EXCLCALLOUT 1 leaves out the activities flagged as call-outs.
QString entriesSQL(const QString& columns)
{
    // Load and checkUnchanged share this condition, so the set of rows found at commit can be
    // compared with the set loaded. B.ID closes the sort, which keeps the order definite when
    // dates and times are equal; the passes depend on that order. The joins are added only when
    // the notes are asked for, and they are left joins so that an entry without notes or a
    // description still appears.
    return QStringLiteral("SELECT %1 FROM BILLING B %2 WHERE B.BILLED <> 1 AND B.BILLTYPE = 1 AND B.ACCOUNTNR = :ACCOUNT AND "
                          "B.WORKDATE BETWEEN :DATEFROM AND :DATETO AND (:EXCLCALLOUT = 0 OR EXISTS (SELECT 1 FROM ACTIVITY X "
                          "WHERE X.ACTIVITYCODE = B.RATEID AND COALESCE(X.CALLOUT, 0) <> 1)) "
                          "ORDER BY B.WORKDATE, B.TIMESTART, B.TIMEEND, B.ID")
        .arg(columns, columns.contains(QLatin1String("N.NOTES"))
                          ? QStringLiteral("LEFT JOIN BILLINGNOTES N ON N.ID = B.ID "
                                           "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = B.RATEID "
                                           "LEFT JOIN EXPENSECODE E ON E.EXPCODE = B.RATEID "
                                           "LEFT JOIN ADMINCODE M ON M.ADMINCODE = B.RATEID")
                          : QString());
}

// The columns the list shows and the processing reads or changes; an overflow entry takes the others
// from the stored entry it comes from.
const QStringList kListedColumns{QStringLiteral("ID"), QStringLiteral("BILLNO"), QStringLiteral("ACCOUNTNR"),
                                 QStringLiteral("EMPID"), QStringLiteral("RATEID"), QStringLiteral("RATETYPE"),
                                 QStringLiteral("REFERENCE"), QStringLiteral("WORKDATE"), QStringLiteral("BRFDESCR")};
// writeEntries binds these columns from memory when it inserts an overflow entry and copies the
// other columns from the stored row. A column that processing starts to change must be added here,
// and to the UPDATE there if it changes on stored entries too.
const QStringList kProcessedColumns{QStringLiteral("TIMESTART"), QStringLiteral("TIMEEND"), QStringLiteral("HOURS"),
                                    QStringLiteral("HOURSNOCHARGE"), QStringLiteral("QTY"), QStringLiteral("RATE"),
                                    QStringLiteral("TERMSPAYMENT"), QStringLiteral("CONTRACTTIME")};

// The stamp is compared as text made by the database, so no fraction of a second is lost on the
// way through a Qt date type. A NULL UPDATEDON becomes an empty string, which compares equal to
// itself where NULL would not. The UPDATE in writeEntries repeats this expression and must stay in
// step with it.
const QString kStamp = QStringLiteral("COALESCE(CAST(B.UPDATEDON AS VARCHAR(30)), '') AS STAMP");

// Thrown by checkUnchanged and writeEntries to make Commit roll back; Commit also borrows its text
// when a row lock could not be had.
class EntriesChanged : public maker::EZYNError {
public:
    EntriesChanged()
        : maker::EZYNError(QStringLiteral("Some of these timesheets have been changed on another workstation since they were "
                                          "loaded, so nothing has been committed. Please abandon the current process and load "
                                          "the transactions again."))
    {
    }
};

// Only shows the text; the caller still has to return false itself.
void refuse(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiError, 0);
}

} // namespace

// The range starts as the current month: on the 17th, adding 1 - 17 = -16 days gives the 1st, and
// a month later less one day gives the month's last day. The second initializer reads from, which
// works because from is declared before to.
ContractProcess::ContractProcess(TfbData& data)
    : from(QDate::currentDate().addDays(1 - QDate::currentDate().day())), to(from.addMonths(1).addDays(-1)), m_data(data)
{
}

QList<ContractChoice> ContractProcess::Contracts() const
{
    // A contract that expires today is still listed; one with a NULL expiry date is not, as the
    // comparison is then not true.
    return CoreReads().First(
        QStringLiteral("SELECT H.ID, H.ACCOUNTNO, H.CONTRACTTXT, H.EXPIREDATE, H.CALLOUTZERO, H.EXCLCALLOUT, H.FEE, H.HOURS, C.NAME "
                       "FROM CONTRACTHEADER H JOIN ACCCUSTOMER C ON C.ACCOUNTNR = H.ACCOUNTNO "
                       "WHERE H.EXPIREDATE >= CURRENT_DATE ORDER BY H.ACCOUNTNO, H.ID"),
        {}, [](Query& q) {
            QList<ContractChoice> rows;
            // The fields are read by position into ContractChoice, so the SELECT list and the
            // order of the struct's members must be changed together.
            for (; !q.Eof(); q.Next())
                rows.append({q.Fields(0).AsInt64(), q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsDate(),
                             q.Fields(4).AsInteger() == 1, q.Fields(5).AsInteger() == 1, q.Fields(6).AsDouble(),
                             q.Fields(7).AsDouble(), q.Fields(8).AsString()});
            return rows;
        });
}

QList<double> ContractProcess::RunningHours() const
{
    // Summed in whole hundredths, so rounding errors do not build up down the list: 3.3, 3.3 and
    // 3.4 give 3.3, 6.6 and 10.
    QList<double> sums;
    qint64 sum = 0;
    for (const ContractEntry& e : entries)
        sums << hoursOf(sum += hundredths(e.row.QTY));
    return sums;
}

void ContractProcess::Load()
{
    if (!contract)
        return;
    QStringList columns;
    for (const QString& name : kListedColumns + kProcessedColumns)
        columns << QStringLiteral("B.") + name;
    // The notes column also makes entriesSQL add the joins that the description CASE needs. A
    // RATETYPE other than 1, 2 or 3 gives a NULL description.
    columns << kStamp << QStringLiteral("N.NOTES")
            << QStringLiteral("CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN E.EXPDESCRIPTION "
                              "WHEN 3 THEN M.DESCRIPTION END AS RATEDETAILS");
    const QVariantMap params{{QStringLiteral("ACCOUNT"), contract->account}, {QStringLiteral("DATEFROM"), from},
                             {QStringLiteral("DATETO"), to}, {QStringLiteral("EXCLCALLOUT"), contract->exclCallOut ? 1 : 0}};
    entries = CoreReads().First(entriesSQL(columns.join(QStringLiteral(", "))), params, [](Query& q) {
        QList<ContractEntry> rows;
        for (; !q.Eof(); q.Next()) {
            ContractEntry e;
            e.row = ReadBillingEntry(q);
            // A loaded entry is its own source; SplitEntry passes this ID on, so an overflow of an
            // overflow still points to the stored row.
            e.sourceId = e.row.ID;
            e.stamp = q.FieldByName(QStringLiteral("STAMP")).AsString();
            e.notes = q.FieldByName(QStringLiteral("NOTES")).AsString();
            e.rateDetails = q.FieldByName(QStringLiteral("RATEDETAILS")).AsString();
            rows.append(e);
        }
        return rows;
    });
    // Set even when no entry was found, so an empty result also has to be committed or abandoned
    // before CanClose agrees.
    m_loaded = true;
}

// An entry changed by the processing; its terms are worked out once the passes are done.
void ContractProcess::post(ContractEntry& entry) const { entry.dirty = true; }

// The terms of an entry as posted: the prompt-payment value of an activity, the whole value of fixed time.
void ContractProcess::applyTerms(ContractEntry& entry) const
{
    BillingEntry& r = entry.row;
    // Needs the final QTY and RATE, and the CONTRACTTIME flag as the passes left it. For fixed
    // time the value set here is replaced below, whatever the rate type.
    r.TERMSPAYMENT = r.RATETYPE == kRateActivity ? CalcTermsPayment(r.RATEID, r.ACCOUNTNR, r.QTY * r.RATE) : 0.0;
    if (r.CONTRACTTIME.value())
        r.TERMSPAYMENT = Cents(r.QTY * r.RATE);
}

// The entry charged for the hours: it ends that many hours (and its hours not charged) after its start.
void ContractProcess::setHours(ContractEntry& entry, qint64 qtyHundredths) const
{
    BillingEntry& r = entry.row;
    // The hours not charged stay with the entry and lengthen its span: 4 hours charged and 0.5 not
    // charged give HOURS 4.5.
    const qint64 span = hundredths(r.HOURSNOCHARGE) + qtyHundredths;
    r.QTY = hoursOf(qtyHundredths);
    // QTime cannot add to an invalid time, so an entry without a start is counted from midnight.
    const QTime start = r.TIMESTART.value().isValid() ? r.TIMESTART.value() : QTime(0, 0);
    constexpr qint64 msPerDay = 24 * 3600 * 1000;
    // The remainder keeps the value within an int, and the time wraps past midnight: a start at
    // 22:00 with 3 hours ends at 01:00. HOURS keeps the full span, so it can exceed what the two
    // times show.
    r.TIMEEND = start.addMSecs(static_cast<int>(span * 36000 % msPerDay)); // 36 seconds a hundredth of an hour
    r.HOURS = hoursOf(span);
}

// The overflow of the entry at the row, as a new entry right after it; gives its row. The overflow
// follows its entry in the list whatever the times of other entries, so that every entry is rated once
// and in turn.
int ContractProcess::SplitEntry(int row, double rate, qint64 overflow)
{
    // The entry must already have been cut with setHours, since the overflow starts at its new
    // end. An entry from 09:00 to 16:00 cut to 4 hours ends at 13:00, and its overflow of 3 hours
    // runs from 13:00 to 16:00.
    const ContractEntry& parent = entries[row];
    ContractEntry split;
    split.row = parent.row;
    // ID 0 marks the entry as not stored: checkUnchanged leaves it out and writeEntries inserts
    // it.
    split.row.ID = 0;
    split.sourceId = parent.sourceId;
    split.notes = parent.notes;
    split.rateDetails = parent.rateDetails;
    BillingEntry& r = split.row;
    r.RATE = rate;
    // The hours not charged remain on the entry that was cut; copying them would count them twice.
    r.HOURSNOCHARGE = 0.0;
    r.TIMESTART = parent.row.TIMEEND.value().isValid() ? parent.row.TIMEEND.value() : QTime(0, 0);
    r.CONTRACTTIME = false;
    setHours(split, overflow);
    split.dirty = true;
    // The insertion can move the list's elements, so references into entries, the callers'
    // included, must not be used after it.
    entries.insert(row + 1, split);
    return row + 1;
}

// The first entries up to the contract hours at the fee rate, flagged as fixed time. Gives the row the
// band pass starts from; bandPass is set when the pass ended by splitting an entry.
int ContractProcess::fixedPass(double feeRate, bool& bandPass)
{
    // Process has made sure that this is above zero, and the loop ends as soon as it reaches zero,
    // so a split here leaves hours on both sides. With 10 contract hours and entries of 6 and 7,
    // the first leaves 400 hundredths, the second is cut to 4 hours and 3 hours overflow.
    qint64 remaining = hundredths(contract->hours);
    bandPass = false;
    for (int i = 0; i < entries.size(); ++i) {
        ContractEntry& e = entries[i];
        const qint64 qty = hundredths(e.row.QTY);
        if (qty > remaining) {
            // Saved before the fee rate replaces it, because the overflow keeps the entry's
            // earlier rate unless a band gives it another.
            const double oldRate = e.row.RATE;
            e.row.RATE = feeRate;
            e.row.CONTRACTTIME = true;
            setHours(e, remaining);
            post(e);
            bandPass = true;
            return SplitEntry(i, oldRate, qty - remaining); // the band pass starts with the overflow
        }
        e.row.CONTRACTTIME = true;
        e.row.RATE = feeRate;
        remaining -= qty;
        post(e);
        if (remaining == 0)
            return i + 1; // the hours were used exactly
    }
    // The entries ran out before the contract hours did; bandPass stays false, so there is nothing
    // left to rate.
    return static_cast<int>(entries.size());
}

// The entries beyond the contract hours, from the row on, rated by the bands of cumulative hours. A
// band whose end the hours have reached already is passed by; an entry crossing a band's end is cut
// there and its overflow goes on to the next band.
void ContractProcess::bandPass(int row)
{
    // HRSSTART only sorts the bands. What a band covers runs from the cumulative hours reached so
    // far up to its HRSEND, so the order of the rows decides which rate applies.
    const QList<std::pair<double, double>> bands = CoreReads().First(
        QStringLiteral("SELECT HRSEND, RATETOUSE FROM CONTRACTLINES WHERE HEADERID = :ID ORDER BY HRSSTART, HRSEND"),
        {{QStringLiteral("ID"), contract->id}}, [](Query& q) {
            QList<std::pair<double, double>> rows;
            for (; !q.Eof(); q.Next())
                rows.append({q.Fields(0).AsDouble(), q.Fields(1).AsDouble()});
            return rows;
        });
    // Starts at the contract hours, which the fixed pass has used up. With 10 contract hours, a
    // band ending at 10 is skipped; if the next ends at 12, an overflow of 3 hours is cut to 2 at
    // that band's rate and the last hour goes to the band after it.
    qint64 cumulative = hundredths(contract->hours);
    for (const auto& [end, rate] : bands) {
        const qint64 bandEnd = hundredths(end);
        while (row < entries.size() && cumulative < bandEnd) {
            ContractEntry& e = entries[row];
            const qint64 qty = hundredths(e.row.QTY);
            e.row.CONTRACTTIME = false;
            // An entry that ends exactly at the band's end is not split; it takes the rate whole
            // below, and the loop condition then moves on to the next band.
            if (cumulative + qty > bandEnd) {
                const double oldRate = e.row.RATE;
                const qint64 inBand = bandEnd - cumulative;
                e.row.RATE = rate;
                setHours(e, inBand);
                post(e);
                cumulative += inBand;
                // The old rate goes along, so hours beyond the last band keep the rate they had
                // before.
                row = SplitEntry(row, oldRate, qty - inBand); // the overflow goes on to the next band
                break;
            }
            e.row.RATE = rate;
            cumulative += qty;
            post(e);
            ++row;
        }
        if (row >= entries.size())
            return;
    }
}

bool ContractProcess::Process()
{
    if (!m_loaded || !contract)
        return false;
    if (!AskYes(QString(),
                QStringLiteral("This process will pass through the current transactions and set the rates based on the fixed fee, "
                               "and banded contract rates. Initial hours rates will be set based on the high average of the fixed "
                               "fee and hours, but also flagged as Fixed time. Additional entries will be set based on the "
                               "cummulative hours and split entries if across hour bands")
                    + kTwoLines + QStringLiteral("Do you wish to continue.") + kTwoLines
                    + QStringLiteral("You will still have to commit changes to make them permanent"),
                maker::mrNo))
        return false;
    try {
        // Checked before the division below. The test is on hundredths, so hours such as 0.004 are
        // refused as well, and fixedPass can rely on having at least one hundredth to hand out.
        if (hundredths(contract->hours) <= 0)
            throw maker::EZYNError(QStringLiteral("The contract has no hours, so no fee rate can be worked out for it."));
        RatingScope scope;
        // The rate is rounded to the cent before use: a fee of 1000 over 30 hours gives 33.33.
        const double feeRate = Cents(contract->fee / contract->hours);
        // Marks the whole list as changed, so entries that keep their rate are also written back,
        // with their flag cleared and their terms worked out anew.
        for (ContractEntry& e : entries) {
            e.row.CONTRACTTIME = false;
            post(e);
        }
        bool bands = false;
        const int next = fixedPass(feeRate, bands);
        // Only a pass that ended by splitting an entry goes on to the bands; when the hours were used
        // exactly, or the entries ran out first, the later entries keep their rates.
        if (bands)
            bandPass(next);
        // Runs after both passes because a split changes QTY and RATE; overflow entries come
        // marked as changed and are covered too.
        for (ContractEntry& e : entries)
            if (e.dirty)
                applyTerms(e);
        return true;
    } catch (const std::exception& e) {
        refuse(FailureText(e));
        return false;
    }
}

void ContractProcess::checkUnchanged(Transaction& tr)
{
    // Maps stored IDs to their stamps. Overflow entries have no row in the database yet and would
    // spoil the count.
    QHash<qint64, QString> loaded;
    for (const ContractEntry& e : entries)
        if (e.row.ID != 0)
            loaded.insert(e.row.ID, e.stamp);
    const QVariantMap params{{QStringLiteral("ACCOUNT"), contract->account}, {QStringLiteral("DATEFROM"), from},
                             {QStringLiteral("DATETO"), to}, {QStringLiteral("EXCLCALLOUT"), contract->exclCallOut ? 1 : 0}};
    const bool same = CoreReads(&tr).First(entriesSQL(QStringLiteral("B.ID, ") + kStamp), params, [&](Query& q) {
        int count = 0;
        for (; !q.Eof(); q.Next(), ++count) {
            // An unknown ID means an entry has joined the range since loading, and a different
            // stamp means one was edited.
            const auto it = loaded.constFind(q.Fields(0).AsInt64());
            if (it == loaded.cend() || *it != q.Fields(1).AsString())
                return false;
        }
        // Catches entries that have left the range, been billed or been deleted: with two loaded
        // and one found, the loop finds no fault but the counts differ.
        return count == loaded.size();
    });
    if (!same)
        throw EntriesChanged();
}

void ContractProcess::writeEntries(Transaction& tr)
{
    // TIMESTART and HOURSNOCHARGE are not written here, because processing sets them only on
    // overflow entries, which are inserted instead. The stamp in the condition repeats the check
    // for each row at the moment it is written.
    Query update(tr.database(), tr,
                 QStringLiteral("UPDATE BILLING B SET QTY = :QTY, RATE = :RATE, HOURS = :HOURS, TIMEEND = :TIMEEND, "
                                "CONTRACTTIME = :CONTRACTTIME, TERMSPAYMENT = :TERMSPAYMENT WHERE B.ID = :ID AND "
                                "COALESCE(CAST(B.UPDATEDON AS VARCHAR(30)), '') = :STAMP"));
    // An overflow entry: the stored entry it comes from, with the processed columns as they stand.
    static const QString copySQL = [] {
        QStringList names, values;
        for (const BillingColumn& c : BillingColumns()) {
            if (!c.written || c.name == QLatin1String("ID"))
                continue;
            names << c.name;
            // A processed column becomes a parameter, another column its own name, so the SELECT
            // takes that value from the stored row. ID is left out of the insert, and the
            // database's own value comes back through RETURNING.
            values << (kProcessedColumns.contains(c.name) ? QLatin1Char(':') + c.name : c.name);
        }
        return QStringLiteral("INSERT INTO BILLING (%1) SELECT %2 FROM BILLING WHERE ID = :FROMID RETURNING ID")
            .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }();
    Query copy(tr.database(), tr, copySQL);
    Query notes(tr.database(), tr,
                QStringLiteral("INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) SELECT :NEWID, NOTES, WORKTXT FROM BILLINGNOTES "
                               "WHERE ID = :FROMID"));
    for (ContractEntry& e : entries) {
        if (!e.dirty)
            continue;
        if (e.row.ID == 0) { // keeps no key should the commit fail
            for (const QString& name : kProcessedColumns)
                copy.SetParam(name, FindBillingColumn(name)->get(e.row));
            copy.SetParam(QStringLiteral("FROMID"), e.sourceId);
            copy.ExecQuery();
            // No row comes back when the source entry no longer exists, so there was nothing to
            // copy.
            if (copy.Eof() || copy.Fields(0).IsNull())
                throw EntriesChanged();
            // The notes need the key just returned, so they follow the copy. A source without a
            // notes row inserts nothing, which is not an error.
            notes.SetParam(QStringLiteral("NEWID"), copy.Fields(0).AsInt64());
            notes.SetParam(QStringLiteral("FROMID"), e.sourceId);
            notes.ExecQuery();
            continue;
        }
        update.SetParam(QStringLiteral("QTY"), e.row.QTY.toVariant());
        update.SetParam(QStringLiteral("RATE"), e.row.RATE.toVariant());
        update.SetParam(QStringLiteral("HOURS"), e.row.HOURS.toVariant());
        update.SetParam(QStringLiteral("TIMEEND"), e.row.TIMEEND.toVariant());
        update.SetParam(QStringLiteral("CONTRACTTIME"), e.row.CONTRACTTIME.toVariant());
        update.SetParam(QStringLiteral("TERMSPAYMENT"), e.row.TERMSPAYMENT.toVariant());
        update.SetParam(QStringLiteral("ID"), e.row.ID);
        update.SetParam(QStringLiteral("STAMP"), e.stamp);
        update.ExecQuery();
        // No row matched: the entry is gone or its stamp differs from the one loaded.
        if (update.RowsAffected() == 0)
            throw EntriesChanged();
    }
}

void ContractProcess::zeroCallOuts(Transaction& tr)
{
    // Must run after writeEntries, which would otherwise put the processed rates back. It selects
    // by the range and not by the list, so it also reaches the overflow rows just inserted and the
    // call-outs that EXCLCALLOUT kept out of the list.
    Query zero(tr.database(), tr,
               QStringLiteral("UPDATE BILLING B SET RATE = 0, TERMSPAYMENT = 0 WHERE B.BILLED <> 1 AND B.BILLTYPE = 1 AND "
                              "B.ACCOUNTNR = :ACCOUNT AND B.WORKDATE BETWEEN :DATEFROM AND :DATETO AND EXISTS (SELECT 1 FROM "
                              "ACTIVITY X WHERE X.ACTIVITYCODE = B.RATEID AND X.CALLOUT = 1)"));
    zero.SetParam(QStringLiteral("ACCOUNT"), contract->account);
    zero.SetParam(QStringLiteral("DATEFROM"), from);
    zero.SetParam(QStringLiteral("DATETO"), to);
    zero.ExecQuery();
}

bool ContractProcess::Commit()
{
    if (!m_loaded || !contract)
        return false;
    if (!AskYes(QString(),
                QStringLiteral("This will commit the changes to the database") + QStringLiteral("\r")
                    + QStringLiteral("Updating all records as shown. It would be best not to edit any of the timesheetsas they will "
                                     "revert back to the defaultactivity rates")
                    + kTwoLines + QStringLiteral("Do you still wish to commit all changes to the database"),
                maker::mrNo))
        return false;
    Transaction TransContract(m_data.zynDB, platform::firebird::TransactionKind::Write);
    try {
        // Started inside the try block, so a failure to start is reported in the same way as a
        // failed write.
        TransContract.StartWithLockTimeout(kBillingLockTimeout);
        checkUnchanged(TransContract);
        writeEntries(TransContract);
        if (contract->callOutZero)
            zeroCallOuts(TransContract);
        TransContract.Commit();
    } catch (const std::exception& e) {
        // The start itself may have failed, in which case there is nothing to roll back.
        if (TransContract.InTransaction())
            TransContract.Rollback();
        const auto* fb = dynamic_cast<const platform::firebird::FbError*>(&e);
        // A row held or changed by another transaction is reported as changed entries, which tells
        // the user to load again, and not as a database error.
        refuse(fb && IsLockWait(*fb) ? EntriesChanged().message() : FailureText(e));
        return false;
    }
    // Reached only after a successful commit; on a failure the list stays as processed, with
    // overflow entries still at ID 0.
    clear();
    return true;
}

bool ContractProcess::Abort()
{
    if (!AskYes(QString(),
                QStringLiteral("This will abandon all updates made on the selected data") + kTwoLines
                    + QStringLiteral("Would you still like to continue"),
                maker::mrNo))
        return false;
    // Dropping the list is enough, since processing has written nothing to the database.
    clear();
    return true;
}

bool ContractProcess::CanClose() const
{
    if (!m_loaded)
        return true;
    maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Please complete or abandon the current process before continuing"),
                           maker::cbOK, maker::tiInformation, 0);
    return false;
}

void ContractProcess::clear()
{
    // Contract and date range are kept, so Load can be called again for the same selection.
    entries.clear();
    m_loaded = false;
}

} // namespace desktop
