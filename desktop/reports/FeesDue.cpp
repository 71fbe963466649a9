/*
 * Produces the fees due report. ReadFeesDue runs the query, lets FeesListRows turn the result into
 * a list, copies that into the print table with the amount and date due worked out per document,
 * and sorts it. GenerateFeesDue does this first and touches the report only when there are rows.
 * The print table belongs to the caller and is registered with the report by address, so it must
 * stay alive as long as the report may read it.
 */
#include "desktop/reports/FeesDue.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/DocumentAmounts.h"
#include "desktop/core/DocumentTotals.h"
#include "desktop/core/frreportlib.h"
#include "maker/RegionalSettings.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <exception>

namespace desktop {

ReportQuery FeesDueQuery(const QDate& from)
{
    // A null NOTTRANSFER counts as 0, whereas a null in POSTED, REVERSED or PAIDFLAG leaves the
    // row out, since a comparison with null is not true. The 5 in ORDER BY is a position in the
    // select list, so moving columns in FeesDocumentColumns can change the order of the rows.
    return {kFeesDueDataset,
            FeesDocumentColumns() +
                QStringLiteral("FROM BILLINGDOCS D\n"
                               "  LEFT JOIN BILLING B ON B.ID = D.BILLID\n"
                               "  LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR\n"
                               // A row kept from transfer was closed without posting (the credit note of
                               // a bill never posted): nothing of it is due.
                               "WHERE D.BILLDATE >= :Date AND D.POSTED = 1 AND D.REVERSED = 0 AND D.PAIDFLAG <> 1\n"
                               "  AND COALESCE(D.NOTTRANSFER, 0) = 0\n"
                               "ORDER BY C.ACCOUNTNR, 5 DESC"),
            {{QStringLiteral("Date"), from.toString(QStringLiteral("yyyy-MM-dd")), false}}};
}

const QStringList& FeesDueFields()
{
    // QPBDATE must stay directly after QPBAMOUNT (positions 12 and 13 counted from 0), because
    // ReadFeesDue writes the date at the amount's index plus one.
    static const QStringList fields{"BILLNO",  "INVOICENR", "BILLDATE", "POSTED",    "INVOICETOTAL",
                                    "ALLOCAMOUNT", "PAIDFLAG", "OUTSTANDING", "ACCOUNTNR", "NAME",
                                    "EMAIL",   "TELEPHONE", "QPBAMOUNT", "QPBDATE",   "ALLOCWOFF"};
    return fields;
}

int ReadFeesDue(platform::firebird::Database& database, const QDate& from, platform::report::MemoryTable& table)
{
    // Old rows are cleared before reading, so the same table can serve one run after another.
    table.SetFields(FeesDueFields());
    table.Clear();
    const ReportQuery query = FeesDueQuery(from);
    platform::firebird::Transaction tr(database, platform::firebird::TransactionKind::Read);
    platform::firebird::Query q(database, tr, query.sql);
    for (const StatementParam& p : query.params)
        q.SetParam(p.name, p.value);
    q.ExecQuery();
    // The listed rows are a table of their own, so the query can be closed before the loop; the
    // transaction stays open because ReadCreditOwedBack still reads through it.
    const std::unique_ptr<platform::report::MemoryTable> listed = FeesListRows(q, tr);
    q.Close();
    const int billNo = FeesDueFields().indexOf(QStringLiteral("BILLNO"));
    const int amount = FeesDueFields().indexOf(QStringLiteral("QPBAMOUNT"));
    for (bool more = listed->First(); more; more = listed->Next()) {
        QVariantList row;
        // A field the list does not have becomes a null value instead of being left out, which
        // keeps the later values in their columns.
        for (const QString& field : FeesDueFields()) {
            const int index = listed->FieldIndex(field);
            row << (index >= 0 ? listed->Value(index) : QVariant());
        }
        const QString number = row.at(billNo).toString();
        double due = 0;
        QDate dueDate;
        GetBillDueTotal(number, due, dueDate);
        if (listed->Value(listed->FieldIndex(QStringLiteral("DOCTYPE"))).toInt() == 104) {
            // A credit note is owed to the customer, as its totals show; one of a bill credited whole
            // gives back what was paid on the bill, terms or none.
            const std::optional<CreditOwedBack> back = ReadCreditOwedBack(tr, number);
            // The sign is turned in both cases: 150 owed back gives -150, and without such an
            // amount a due total of 80 becomes -80.
            due = back ? -back->owed : -due;
        }
        row[amount] = due;
        row[amount + 1] = dueDate;
        table.AppendRow(row);
    }
    tr.Commit();
    // The due date is known only after the loop, so the order the query gave cannot serve and the
    // finished table is sorted again.
    table.Sort(QStringLiteral("ACCOUNTNR, QPBDATE"));
    return table.RowCount();
}

bool GenerateFeesDue(platform::firebird::Database& database, platform::report::Report& report,
                     platform::report::PdfExport& pdf, platform::report::OutputUi& ui, const QDate& from,
                     int destination, platform::report::MemoryTable& table)
{
    // One handler covers reading, loading and output, so a standard exception from any of these
    // steps ends as a message and false.
    try {
        if (ReadFeesDue(database, from, table) == 0) {
            maker::ShowTaskMessage(QString(), QString(), QStringLiteral("No records found, nothing to print"), maker::cbOK,
                                   maker::tiInformation, 0);
            return false;
        }
        // The defaults go in first; the steps below use whatever the two variables hold after
        // GetReportFile.
        QString file = kFeesDueTemplate;
        QString title = kFeesDueTitle;
        GetReportFile(kFeesDueReportId, file, title);
        report.Clear();
        report.LoadFromFile(file);
        report.SetName(title);
        SetReportFullName(&report, file);
        report.SetVariable(QStringLiteral("DueDate"),
                           QStringLiteral("'%1'").arg(maker::DateToText(from)));
        report.RegisterDataset(kFeesDueDataset, &table);
        OutputReport(report, pdf, destination, file, GetPDFFolder(), ui);
        return true;
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiInformation, 0);
        return false;
    }
}

} // namespace desktop
