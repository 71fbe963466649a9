/*
 * Loads posted documents as grid rows, fills in what Pastel has allocated to each and writes the
 * result back to BILLINGDOCS. The loaders share one SELECT and differ in their conditions and
 * order. GetAllocations changes the caller's rows in memory and leaves the database alone, so
 * nothing is kept until Save is called with them. Whether a document is paid is decided by
 * AllocationPaid both on loading and after asking Pastel.
 */
#include "desktop/billing/PastelAllocations.h"
#include "desktop/billing/PastelDocuments.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

#include <cmath>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

// DISTINCT folds document rows that agree in all these columns into one grid row. The customer is
// joined from the left, so a document whose account has no customer row is still listed, with an
// empty name.
const QString kColumns = QStringLiteral(
    "SELECT DISTINCT D.BILLDATE, D.INVOICENR, D.GOODSTOTAL, D.VATAMOUNT, (D.GOODSTOTAL + D.VATAMOUNT) AS TOTAL,"
    " D.ALLOCAMOUNT, D.ALLOCWOFF, D.PAIDFLAG, D.DOCTYPE, A.ACCOUNTNR, C.NAME"
    " FROM BILLINGDOCS D JOIN BILLING A ON A.ID = D.BILLID LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = A.ACCOUNTNR");

QList<AllocationRow> load(const QString& sql, const QVariantMap& params)
{
    QList<AllocationRow> rows;
    CoreReads().Rows(sql, params, [&](const Query& q) {
        AllocationRow r;
        r.account = q.FieldByName(QStringLiteral("ACCOUNTNR")).AsString().trimmed();
        r.name = q.FieldByName(QStringLiteral("NAME")).AsString().trimmed();
        r.billDate = q.FieldByName(QStringLiteral("BILLDATE")).AsDate();
        r.invoiceNr = q.FieldByName(QStringLiteral("INVOICENR")).AsString().trimmed();
        r.goods = q.FieldByName(QStringLiteral("GOODSTOTAL")).AsDouble();
        r.vat = q.FieldByName(QStringLiteral("VATAMOUNT")).AsDouble();
        r.allocated = q.FieldByName(QStringLiteral("ALLOCAMOUNT")).AsDouble();
        r.writeOff = q.FieldByName(QStringLiteral("ALLOCWOFF")).AsDouble();
        r.docType = q.FieldByName(QStringLiteral("DOCTYPE")).AsInteger();
        // Worked out from the stored amounts instead of taken from PAIDFLAG, so a row can show as
        // paid although its stored flag says otherwise.
        r.paid = AllocationPaid(r.allocated, r.writeOff, r.total());
        rows.append(r);
    });
    return rows;
}

// Amounts are compared in cents, so that a sum of binary fractions that should reach the total
// exactly is not a hair short of it.
qint64 cents(double amount) { return qint64(std::llround(amount * 100.0)); }

} // namespace

// With a total of 100.00, an allocation of 99.60 and a write-off of 0.40 give 9960 + 40 >= 10000,
// which is paid. A total of zero counts as paid with nothing allocated.
bool AllocationPaid(double allocated, double writeOff, double total)
{
    return cents(allocated) + cents(writeOff) >= cents(total);
}

// The limit itself still qualifies. For a total of 115.00 and a small balance of 0.50, an
// allocation of 114.60 gives 0.40, one of 115.20 gives -0.20, and one of 114.00 leaves 100 cents,
// over the limit of 50, and gives 0.
double SmallBalanceWriteOff(double total, double allocated, double smallBalance)
{
    const qint64 rest = cents(total) - cents(allocated);
    return std::llabs(rest) > cents(smallBalance) ? 0.0 : double(rest) / 100.0;
}

// The small balance is read once, here; a later change of the settings does not reach this object,
// but assigning the public field affects the next GetAllocations.
PastelAllocations::PastelAllocations(TfbData& data) : SmallBalance(GetSmallBalance()), m_data(data) {}

QList<AllocationRow> PastelAllocations::LoadNotPaid() const
{
    // A PAIDFLAG of NULL counts as not paid, while a NULL in REVERSED or NOTTRANSFER makes its
    // comparison unknown and drops the document.
    return load(kColumns + QStringLiteral(" WHERE COALESCE(D.PAIDFLAG, 0) = 0 AND COALESCE(TRIM(D.INVOICENR), '') <> ''"
                                          " AND D.REVERSED <> 1 AND D.NOTTRANSFER <> 1 ORDER BY D.INVOICENR"),
                {});
}

// Both ends belong to the range, so the same value as start and end picks a single account or
// number; a start beyond the end lists nothing.
QList<AllocationRow> PastelAllocations::LoadRange(AllocationRange range, const QString& start, const QString& end) const
{
    // A document without a reversed or transfer mark (NULL) is not listed, as the marks' "<> 1" has it.
    const QString open = QStringLiteral(" AND D.REVERSED <> 1 AND D.NOTTRANSFER <> 1");
    if (range == AllocationRange::Account)
        return load(kColumns + QStringLiteral(" WHERE A.ACCOUNTNR >= :ACCOUNTSTART AND A.ACCOUNTNR <= :ACCOUNTEND") + open
                        + QStringLiteral(" ORDER BY A.ACCOUNTNR, D.INVOICENR"),
                    {{QStringLiteral("ACCOUNTSTART"), start}, {QStringLiteral("ACCOUNTEND"), end}});
    return load(kColumns + QStringLiteral(" WHERE D.INVOICENR >= :INVOICESTART AND D.INVOICENR <= :INVOICEEND") + open
                    + QStringLiteral(" ORDER BY D.INVOICENR"),
                {{QStringLiteral("INVOICESTART"), start}, {QStringLiteral("INVOICEEND"), end}});
}

void PastelAllocations::GetAllocations(QList<AllocationRow>& rows, const std::function<void(int)>& progress) const
{
    for (int i = 0; i < rows.size(); ++i) {
        AllocationRow& r = rows[i];
        const std::optional<double> allocated = PastelOpenItemAlloc(r.invoiceNr, r.account, r.docType);
        if (!allocated)
            throw maker::EZYNError(QStringLiteral("The allocations could not be read from Pastel."));
        // Pastel's sign is dropped, so the amount is compared as a positive one with the row's
        // total.
        r.allocated = std::abs(*allocated);
        // The order matters: the write-off is taken from the new allocation, and the paid state
        // from both.
        r.writeOff = SmallBalanceWriteOff(r.total(), r.allocated, SmallBalance);
        r.paid = AllocationPaid(r.allocated, r.writeOff, r.total());
        // Called after the row is filled, with its index counted from 0.
        if (progress)
            progress(i);
    }
}

void PastelAllocations::Save(const QList<AllocationRow>& rows) const
{
    Transaction tr(m_data.zynDB, TransactionKind::Write);
    platform::firebird::InTransaction(tr, [&] {
        Query update(m_data.zynDB, tr,
                     QStringLiteral("UPDATE BILLINGDOCS SET ALLOCAMOUNT = :AMOUNT, ALLOCWOFF = :WOFF, PAIDFLAG = :PAIDFLAG"
                                    " WHERE INVOICENR = :INVOICENR"));
        // One statement is run again for each row, so all four parameters must be set on every
        // pass or the previous row's value would be written. The number is the sole condition:
        // every BILLINGDOCS row bearing it is updated, and of two grid rows with the same number
        // the later one wins.
        for (const AllocationRow& r : rows) {
            update.SetParam(QStringLiteral("AMOUNT"), r.allocated);
            update.SetParam(QStringLiteral("WOFF"), r.writeOff);
            update.SetParam(QStringLiteral("PAIDFLAG"), r.paid ? 1 : 0);
            update.SetParam(QStringLiteral("INVOICENR"), r.invoiceNr);
            update.ExecQuery();
        }
    });
}

} // namespace desktop
