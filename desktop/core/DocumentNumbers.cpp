#include "desktop/core/DocumentNumbers.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <ibase.h>

#include <QMap>
#include <algorithm>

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

// Takes the `count` numbers from the one the counter column of the first row (by key) of `from`
// holds and stores the successor of the last, in the transaction. A blank counter hands out
// firstNumber, or counts as no counter when firstNumber is empty. The successor is stored only over
// the value that was read, so a number is never handed out twice.
Draw drawNumbers(Transaction& tr, const QString& table, const QString& column, const QString& where,
                 const QVariantMap& params, const QString& firstNumber, int count, QStringList* numbers)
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
        QStringList drawn{blank ? firstNumber : stored.AsString()};
        while (drawn.size() < count)
            drawn << maker::NextCode(drawn.last());

        Query write(db, tr, QStringLiteral("UPDATE %1 SET %2 = :NEXT WHERE ID = :ID AND %2 IS NOT DISTINCT FROM :OLD")
                                .arg(table, column));
        write.SetParam(QStringLiteral("NEXT"), maker::NextCode(drawn.last()));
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
            *numbers = drawn;
            return Draw::Drawn;
        }
    }
    return Draw::NotStored;
}

Draw drawNumber(Transaction& tr, const QString& table, const QString& column, const QString& where,
                const QVariantMap& params, const QString& firstNumber, QString* number)
{
    QStringList numbers;
    const Draw draw = drawNumbers(tr, table, column, where, params, firstNumber, 1, &numbers);
    if (draw == Draw::Drawn)
        *number = numbers.first();
    return draw;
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
    return DrawBillNos({empId}, tr).first();
}

QStringList DrawBillNos(const QStringList& empIds, Transaction& tr)
{
    tr.StartIfNeeded();
    const auto refuse = [] { return maker::EZYNError(QStringLiteral("The next bill number could not be assigned")); };
    QMap<QString, QList<int>> entriesOf; // by employee: the places of the employee's entries
    for (int i = 0; i < empIds.size(); ++i)
        entriesOf[empIds[i]] << i;
    QStringList numbers(empIds.size());
    QList<int> fromSettings; // the places whose employee has no counter of its own, in order
    for (auto it = entriesOf.cbegin(); it != entriesOf.cend(); ++it) {
        QStringList own;
        const Draw draw = drawNumbers(tr, QStringLiteral("ZYNUSERS"), QStringLiteral("NEXTBILLNO"), QStringLiteral("WHERE EMPID = :EMPID"),
                                      {{QStringLiteral("EMPID"), it.key()}}, {}, int(it->size()), &own);
        if (draw == Draw::NotStored)
            throw refuse();
        if (draw == Draw::NoCounter)
            fromSettings << *it;
        for (int n = 0; n < own.size(); ++n)
            numbers[(*it)[n]] = own[n];
    }
    if (fromSettings.isEmpty())
        return numbers;
    std::sort(fromSettings.begin(), fromSettings.end());
    QStringList shared;
    if (drawNumbers(tr, QStringLiteral("SYSTEMOPT"), QStringLiteral("NEXTBILLNO"), {}, {}, QStringLiteral("TB000001"),
                    int(fromSettings.size()), &shared) != Draw::Drawn)
        throw refuse();
    for (int n = 0; n < shared.size(); ++n)
        numbers[fromSettings[n]] = shared[n];
    return numbers;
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
