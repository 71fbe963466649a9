#include "desktop/core/ContractRating.h"
#include "desktop/core/BillingEntry.h"
#include "desktop/core/EntryCharges.h"
#include "desktop/core/Rating.h"
#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <cmath>
#include <vector>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::TDateTime;
using platform::firebird::Transaction;

namespace {

// Hours are kept to hundredths, as the entries store them; bands and used hours are compared so.
qint64 hundredths(double hours) { return std::llround(hours * 100.0); }
double fromHundredths(qint64 value) { return static_cast<double>(value) / 100.0; }

struct Contract {
    qint64 id = 0;
    QString empId;
    double billable = 0; // the band's lower bound
    double billHigh = 0; // the band's upper bound
    double rateDefault = 0;
    double rateOverHours = 0;
};

bool isGeneralContract(const QString& empId)
{
    const QString e = empId.trimmed();
    return e.isEmpty() || e == QLatin1String("-1");
}

double bandSize(double billable, double billHigh) { return billHigh - billable + (billable != 0 ? 1 : 0); }

// The account's contracts in force on the date, in band order.
// The contracts are master data, read with the rate tables a month at a time: once per account and
// month while a rating scope lives (no run changes a contract while it rates).
std::vector<Contract> contractsInForce(const QString& account, const QDate& date)
{
    static const RatingQuery query(QStringLiteral("SELECT ID, EMPID, BILLABLE, BILLHIGH, RATEDEFAULT, RATEOVERHRS, CONTRACTSTART, CONTRACTEND"
                                                  " FROM CUSTCONTRACT WHERE ACCOUNTNR = :ACCOUNT AND CONTRACTSTART <= :LASTDAY"
                                                  " AND CONTRACTEND >= :FIRSTDAY AND BLOCKED <> 1"
                                                  " ORDER BY BILLABLE, BILLHIGH, ID"),
                                   {QStringLiteral("ACCOUNT"), QStringLiteral("FIRSTDAY"), QStringLiteral("LASTDAY")});
    std::vector<Contract> contracts;
    if (!date.isValid())
        return contracts;
    const QDate first(date.year(), date.month(), 1);
    const platform::firebird::ReadTable rows = RatingLookup(query, {account, first, first.addMonths(1).addDays(-1)});
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.field(row, 6).AsDate() > date || rows.field(row, 7).AsDate() < date)
            continue; // in force in the month, not on the day
        Contract c;
        c.id = rows.field(row, 0).AsInt64();
        c.empId = rows.field(row, 1).AsString();
        c.billable = rows.field(row, 2).AsDouble();
        c.billHigh = rows.field(row, 3).AsDouble();
        c.rateDefault = rows.field(row, 4).AsDouble();
        c.rateOverHours = rows.field(row, 5).AsDouble();
        contracts.push_back(c);
    }
    return contracts;
}

int coverageKind(const maker::TZYNstringArray& codes, const QString& activityCode)
{
    if (codes.isEmpty())
        return 2;
    return codes.contains(activityCode) ? 1 : 0;
}

QString noteField(qint64 entryId, const QString& column, Transaction* within)
{
    if (!platform::firebird::IsPlainIdentifier(column))
        return {};
    try {
        return CoreReads(within).Value(QStringLiteral("SELECT %1 FROM BILLINGNOTES WHERE ID = :ID").arg(column), {{QStringLiteral("ID"), entryId}}).AsString();
    } catch (const std::exception&) {
        return {}; // a note that cannot be read leaves the rating text without it
    }
}

// Writes one remainder row after `parentId` for `hours` hundredths and gives back the hundredths that
// still remain (0 when the chain is done) and the new row's id.
qint64 writeRemainderRow(Transaction& tr, qint64 parentId, qint64 hours, const QString& notes, const QString& workText,
                         qint64* newId)
{
    const std::optional<BillingEntry> parent = FindBillingEntry(tr, parentId);
    if (!parent)
        return 0;
    BillingEntry row = *parent;
    *newId = tr.database().GenId(QStringLiteral("GEN_BILLING"));
    row.ID = *newId;

    const double h = fromHundredths(hours);
    const TDateTime start = DayFraction(parent->TIMEEND);
    TDateTime end = start + h / 24.0;
    row.HOURSNOCHARGE = 0.0;
    row.OTRATE = false;
    row.HOURS = h;
    row.QTY = h;

    const QString code = row.RATEID;
    const QString empId = row.EMPID;
    const QString account = row.ACCOUNTNR;
    ContractAnswer answer;
    const bool inBand = ApplyCustomerContract(*newId, account, empId, row.WORKDATE, code, h, answer, &tr);
    const qint64 fitting = hundredths(answer.fittingHours);
    qint64 remaining = 0;
    if (!inBand || fitting <= 0) {
        row.RATE = answer.overHoursRate != 0 ? answer.overHoursRate : GetActivityRate(code, empId, account, false);
    } else {
        row.RATE = answer.defaultRate;
        if (fitting < hours) {
            end = start + fromHundredths(fitting) / 24.0;
            row.HOURS = fromHundredths(fitting);
            row.QTY = fromHundredths(fitting);
            remaining = hours - fitting;
        }
    }
    row.TIMESTART = TimeOfDay(start);
    row.TIMEEND = TimeOfDay(end);
    ApplyEntryDefaults(row, empId);

    InsertBillingEntry(tr, row);
    InsertBillingNotes(tr, *newId, notes, workText);
    return remaining;
}

} // namespace

bool ApplyCustomerContract(qint64 entryId, const QString& account, const QString& empId, const QDate& workDate,
                           const QString& activityCode, double hours, ContractAnswer& answer, Transaction* within)
{
    answer.fittingHours = 0;
    answer.defaultRate = 0;
    const std::vector<Contract> inForce = contractsInForce(account, workDate);

    // The employee's own contracts; only when there are none, the general ones.
    std::vector<Contract> candidates;
    const bool own = !isGeneralContract(empId);
    if (own)
        for (const Contract& c : inForce)
            if (c.empId.trimmed() == empId.trimmed())
                candidates.push_back(c);
    const bool ownCandidates = !candidates.empty();
    if (!ownCandidates)
        for (const Contract& c : inForce)
            if (isGeneralContract(c.empId))
                candidates.push_back(c);
    if (candidates.empty())
        return false;

    answer.overHoursRate = 0;
    const qint64 h = hundredths(hours);
    for (const Contract& c : candidates) {
        const maker::TZYNstringArray codes = GetContractActivityCodes(c.id);
        const int kind = coverageKind(codes, activityCode);
        if (kind == 0)
            continue;
        const qint64 used = hundredths(GetContractHoursUsed(account, ownCandidates ? empId : QString(), entryId,
                                                            kind == 1 ? codes : maker::TZYNstringArray(), workDate, within));
        const qint64 high = hundredths(c.billHigh);
        const bool wins = high > used && h <= hundredths(bandSize(c.billable, c.billHigh)) && hundredths(c.billable) <= used;
        if (!wins) {
            if (c.rateOverHours < answer.overHoursRate || answer.overHoursRate == 0)
                answer.overHoursRate = c.rateOverHours;
            continue;
        }
        answer.defaultRate = c.rateDefault;
        if (used + h <= high) {
            answer.fittingHours = hours;
            answer.overHoursRate = 0;
        } else {
            answer.fittingHours = fromHundredths(high - used);
            answer.overHoursRate = c.rateOverHours;
        }
        return true;
    }
    return false;
}

qint64 FindContractForActivity(qint64 contractId, const QString& activityCode, int& kind)
{
    kind = coverageKind(GetContractActivityCodes(contractId), activityCode);
    return kind == 0 ? -1 : contractId;
}

maker::TZYNstringArray GetContractActivityCodes(qint64 contractId)
{
    static const RatingQuery query(QStringLiteral("SELECT ACTIVITYCODE FROM CONTRACTCODES WHERE CONTRACTID = :ID ORDER BY ID"), {QStringLiteral("ID")});
    const platform::firebird::ReadTable rows = RatingLookup(query, {contractId});
    maker::TZYNstringArray codes;
    for (int row = 0; row < rows.size(); ++row)
        codes << rows.field(row, 0).AsString();
    return codes;
}

double GetContractHoursUsed(const QString& account, const QString& empId, qint64 entryId, const maker::TZYNstringArray& codes,
                            const QDate& workDate, Transaction* within)
{
    // Which of the account's entries of the month count.
    QString counted = QStringLiteral("B.BILLTYPE = 1 AND B.RATETYPE = 1 AND B.ID <> :ENTRYID");
    QVariantMap params{{QStringLiteral("ACCOUNT"), account},
                       {QStringLiteral("FIRSTDAY"), QDate(workDate.year(), workDate.month(), 1)},
                       {QStringLiteral("LASTDAY"), QDate(workDate.year(), workDate.month(), workDate.daysInMonth())},
                       {QStringLiteral("ENTRYID"), entryId}};
    if (!empId.isEmpty()) {
        counted += QStringLiteral(" AND B.EMPID = :EMPID");
        params.insert(QStringLiteral("EMPID"), empId);
    }
    if (!codes.isEmpty()) {
        QStringList alternatives;
        for (int i = 0; i < codes.size(); ++i) {
            alternatives << QStringLiteral(":CODE%1").arg(i);
            params.insert(QStringLiteral("CODE%1").arg(i), codes[i]);
        }
        counted += QStringLiteral(" AND B.RATEID IN (%1)").arg(alternatives.join(QStringLiteral(", ")));
    }
    // The account's month is found through the account and the work date alone, whatever indexes the
    // database has and however stale their statistics: with the account given by a one-row stream the
    // engine looks its entries up by an index on the account, the one on the account and the work
    // date (IDX_BILLING12) first, which takes the month too; the other tests sit in the sum, so that no
    // index of a common value (a bill type, a code) is scanned over every customer's entries.
    const QString sql = QStringLiteral("SELECT SUM(CASE WHEN %1 THEN B.QTY END)"
                                       " FROM (SELECT CAST(:ACCOUNT AS TYPE OF COLUMN BILLING.ACCOUNTNR) AS ACCOUNTNR"
                                       " FROM RDB$DATABASE) A"
                                       " JOIN BILLING B ON B.ACCOUNTNR = A.ACCOUNTNR"
                                       " WHERE B.WORKDATE BETWEEN :FIRSTDAY AND :LASTDAY")
                            .arg(counted);
    return CoreReads(within).Value(sql, params).AsDouble();
}

double GetContractBandSize(qint64 contractId)
{
    return CoreReads().First(QStringLiteral("SELECT BILLABLE, BILLHIGH FROM CUSTCONTRACT WHERE ID = :ID"), {{QStringLiteral("ID"), contractId}},
                             [](const Query& q) {
                                 return bandSize(q.FieldByName(QStringLiteral("BILLABLE")).AsDouble(),
                                                 q.FieldByName(QStringLiteral("BILLHIGH")).AsDouble());
                             });
}

void CreateOverflowEntry(qint64 parentId, double hours)
{
    Transaction& tr = fbData().TransWrite;
    platform::firebird::InTransaction(tr, [&] { WriteOverflowEntry(tr, parentId, hours); });
}

void WriteOverflowEntry(Transaction& tr, qint64 parentId, double hours)
{
    tr.StartIfNeeded();
    const QString notes = noteField(parentId, QStringLiteral("NOTES"), &tr);
    const QString workText = noteField(parentId, QStringLiteral("WORKTXT"), &tr);
    // Each link takes at least a hundredth, so the chain ends.
    qint64 remaining = hundredths(hours);
    qint64 parent = parentId;
    while (remaining > 0) {
        qint64 next = 0;
        remaining = writeRemainderRow(tr, parent, remaining, notes, workText, &next);
        parent = next;
    }
}

QString GetBillingNoteField(qint64 entryId, const QString& column) { return noteField(entryId, column, nullptr); }

} // namespace desktop
