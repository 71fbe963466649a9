#include "desktop/core/DocumentNumbers.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <ibase.h>

namespace desktop {

using platform::firebird::FbError;
using platform::firebird::Query;
using platform::firebird::Transaction;

namespace {

// How often a counter is read again after another workstation stored it between our read and our write.
constexpr int kDrawAttempts = 20;

// The update was undone because another transaction changed or holds the row.
bool isConcurrentChange(const FbError& error)
{
    const long code = error.errorCode();
    return code == isc_deadlock || code == isc_update_conflict || code == isc_lock_conflict;
}

enum class Draw { Drawn, NoCounter, NotStored };

// Takes the number that the counter column of the first row (by key) of `from` holds and stores its
// successor, in the transaction. A blank counter hands out firstNumber, or counts as no counter when
// firstNumber is empty. The successor is stored only over the value that was read, so a number is
// never handed out twice.
Draw drawNumber(Transaction& tr, const QString& table, const QString& column, const QString& where,
                const QVariantMap& params, const QString& firstNumber, QString* number)
{
    platform::firebird::Database& db = tr.database();
    for (int attempt = 0; attempt < kDrawAttempts; ++attempt) {
        Query read(db, tr, QStringLiteral("SELECT FIRST 1 ID, %1 FROM %2 %3 ORDER BY ID").arg(column, table, where));
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            read.SetParam(it.key(), it.value());
        read.ExecQuery();
        if (read.Eof())
            return Draw::NoCounter;
        const platform::firebird::Field stored = read.FieldByName(column);
        const bool blank = stored.AsString().trimmed().isEmpty();
        if (blank && firstNumber.isEmpty())
            return Draw::NoCounter;
        const QString candidate = blank ? firstNumber : stored.AsString();

        Query write(db, tr, QStringLiteral("UPDATE %1 SET %2 = :NEXT WHERE ID = :ID AND %2 IS NOT DISTINCT FROM :OLD")
                                .arg(table, column));
        write.SetParam(QStringLiteral("NEXT"), maker::NextCode(candidate));
        write.SetParam(QStringLiteral("ID"), read.FieldByName(QStringLiteral("ID")).Value());
        write.SetParam(QStringLiteral("OLD"), stored.Value());
        try {
            write.ExecQuery();
        } catch (const FbError& error) {
            if (!isConcurrentChange(error))
                return Draw::NotStored; // the callers refuse the document without a number
            continue;
        }
        if (write.RowsAffected() == 1) {
            *number = candidate;
            return Draw::Drawn;
        }
    }
    return Draw::NotStored;
}

// Bill and credit-note numbers: an empty text when the counter could not be stored.
QString drawDocumentNumber(Transaction& tr, const QString& column, const QString& firstNumber)
{
    QString number;
    return drawNumber(tr, QStringLiteral("SYSTEMOPT"), column, {}, {}, firstNumber, &number) == Draw::Drawn ? number
                                                                                                          : QString();
}

} // namespace

QString GetNextBillNo(const QString& empId)
{
    Transaction& tr = fbData().TransWrite;
    return platform::firebird::InTransaction(tr, [&] { return GetNextBillNo(empId, tr); });
}

QString GetNextBillNo(const QString& empId, Transaction& tr)
{
    tr.StartIfNeeded();
    QString number;
    Draw draw = drawNumber(tr, QStringLiteral("ZYNUSERS"), QStringLiteral("NEXTBILLNO"), QStringLiteral("WHERE EMPID = :EMPID"),
                           {{QStringLiteral("EMPID"), empId}}, {}, &number);
    if (draw == Draw::NoCounter)
        draw = drawNumber(tr, QStringLiteral("SYSTEMOPT"), QStringLiteral("NEXTBILLNO"), {}, {}, QStringLiteral("TB000001"), &number);
    if (draw != Draw::Drawn)
        throw maker::EZYNError(QStringLiteral("The next bill number could not be assigned"));
    return number;
}

QString GetNextBillingNo(Transaction& transaction)
{
    return drawDocumentNumber(transaction, QStringLiteral("BILLINGNO"), QStringLiteral("BI000001"));
}

QString GetNextCreditNo(Transaction& transaction)
{
    return drawDocumentNumber(transaction, QStringLiteral("CREDITNO"), QStringLiteral("CF000001"));
}

bool InvoiceNrExists(const QString& number, int docType)
{
    return CoreReads().Any(QStringLiteral("SELECT FIRST 1 ID FROM BILLINGDOCS WHERE DOCTYPE = :DOCTYPE AND INVOICENR = :NR"),
                           {{QStringLiteral("DOCTYPE"), docType}, {QStringLiteral("NR"), number}});
}

bool IsEntryBilled(qint64 entryId)
{
    return CoreReads().Any(QStringLiteral("SELECT FIRST 1 ID FROM BILLINGDOCS WHERE BILLID = :ID"), {{QStringLiteral("ID"), entryId}});
}

} // namespace desktop
