/*
 * Runs one range report from inputs to output. Generate builds the queries, readRows copies their
 * rows into memory tables, and produce loads the template, sets its variables, registers the
 * tables and sends the result to the destination. m_tables owns the tables while the report holds
 * only plain pointers to them, so they stay alive after the output, until the next run or the
 * destructor withdraws them.
 */
#include "desktop/reports/RangeReportRun.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/DocumentTotals.h"
#include "desktop/core/frreportlib.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <exception>

namespace desktop {

RangeReportRun::RangeReportRun(RangeReportKind kind, platform::firebird::Database& database,
                               platform::report::Report& report, platform::report::PdfExport& pdf,
                               platform::report::OutputUi& ui)
    : m_def(RangeReport(kind)), m_database(database), m_report(report), m_pdf(pdf), m_ui(ui)
{
}

// The report must outlive this object, because its datasets are withdrawn from it here.
RangeReportRun::~RangeReportRun() { releaseDatasets(); }

void RangeReportRun::releaseDatasets()
{
    // Another window may have given the report a dataset of the same name since.
    for (const auto& [name, table] : m_tables)
        if (m_report.FindHostDataset(name) == table.get())
            m_report.UnregisterDataset(name);
    m_tables.clear();
}

int RangeReportRun::readRows()
{
    // The previous run's tables leave the report before they are destroyed, so it keeps no pointer
    // to freed rows.
    releaseDatasets();
    platform::firebird::Transaction tr(m_database, platform::firebird::TransactionKind::Read);
    int rows = 0;
    for (const ReportQuery& query : m_queries) {
        platform::firebird::Query q(m_database, tr, query.sql);
        for (const StatementParam& p : query.params)
            q.SetParam(p.name, p.value);
        q.ExecQuery();
        std::unique_ptr<platform::report::MemoryTable> table = ReadReportRows(query.name, q, tr);
        q.Close();
        // The count is summed over all datasets: 0 rows in one and 5 in another still make a
        // report.
        rows += table->RowCount();
        m_tables.emplace_back(query.name, std::move(table));
    }
    tr.Commit();
    return rows;
}

void RangeReportRun::produce(const RangeInputs& inputs, int destination)
{
    QString file = m_def.defaultTemplate;
    QString title = m_def.defaultTitle;
    GetReportFile(m_def.reportId, file, title);
    m_report.Clear();
    m_report.LoadFromFile(file);
    m_report.SetName(title);
    SetReportFullName(&m_report, file);
    for (const auto& [name, value] : RangeReportVariables(m_def.kind, inputs))
        m_report.SetVariable(name, value);
    for (const auto& [name, table] : m_tables)
        m_report.RegisterDataset(name, table.get());
    OutputReport(m_report, m_pdf, destination, file, GetPDFFolder(), m_ui);
}

bool RangeReportRun::Generate(const RangeInputs& inputs, int destination)
{
    m_queries = RangeReportQueries(m_def.kind, inputs);
    // The read stands outside the try block, so database errors reach the caller while template
    // and output errors become a message.
    if (readRows() == 0 && !m_def.noRowsMessage.isEmpty()) {
        maker::ShowTaskMessage(QString(), QString(), m_def.noRowsMessage, maker::cbOK, maker::tiInformation, 0);
        return false;
    }
    try {
        produce(inputs, destination);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiInformation, 0);
        return false;
    }
    m_reportRun = true;
    return true;
}

} // namespace desktop
