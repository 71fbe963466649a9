/*
 * Runs the select in a read transaction, copies its rows into memory and commits before the report
 * is loaded, so the transaction does not stay open during layout and PDF writing.
 */
#include "DesktopReport.h"

#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/report/Dataset.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

namespace bench {

void DesktopReport(platform::firebird::Database& db, const QString& templateFile, const QString& dataset,
                   const QString& sql, const QVariantMap& params, const QString& pdfFile)
{
    platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Read);
    platform::firebird::Query q(db, tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.SetParam(it.key(), it.value());
    q.ExecQuery();
    platform::report::MemoryTable rows(q.FieldNames());
    // Eof is tested before the first row, so an empty result gives a table with field names and no
    // rows.
    for (; !q.Eof(); q.Next())
        rows.AppendRow(QVariantList(q.Row().begin(), q.Row().end()));
    tr.Commit();
    platform::report::Report report;
    report.LoadFromFile(templateFile);
    // The report gets the table's address, so rows must live until the export ends.
    report.RegisterDataset(dataset, &rows);
    report.Prepare();
    platform::report::PdfExport pdf;
    pdf.Options() = {pdfFile, false, false, false};
    platform::report::OutputUi headless;
    pdf.Export(report.PreparedPages(), headless);
}

} // namespace bench
