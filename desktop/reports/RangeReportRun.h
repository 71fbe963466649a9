#pragma once
#include "desktop/reports/RangeReports.h"
#include "platform/report/Dataset.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <memory>
#include <vector>

namespace platform::firebird {
class Database;
}

namespace desktop {

// "Generate Report" of a range report window, without the window: runs the window's queries on
// the billing database, gives their rows to the report under the datasets' names, loads the
// template registered for the report id, sets the variables and sends the report to the
// destination (0 preview, 1 printer, 2 PDF with the save dialog, 3 PDF without it).
class RangeReportRun {
public:
    RangeReportRun(RangeReportKind kind, platform::firebird::Database& database, platform::report::Report& report,
                   platform::report::PdfExport& pdf, platform::report::OutputUi& ui);
    ~RangeReportRun();

    // False when nothing was produced: no rows (the window's message shown) or a failure of the
    // template or the output (its text shown). Database errors of the queries are raised.
    bool Generate(const RangeInputs& inputs, int destination);

    // True once a report was produced; the scheduling command asks for it.
    bool ReportRun() const { return m_reportRun; }
    // The queries with the values bound by the last Generate (what a schedule stores).
    const std::vector<ReportQuery>& Queries() const { return m_queries; }
    const RangeReportDef& Definition() const { return m_def; }
    platform::report::Report& Report() { return m_report; }

private:
    int readRows();
    void releaseDatasets();
    void produce(const RangeInputs& inputs, int destination);

    const RangeReportDef& m_def;
    platform::firebird::Database& m_database;
    platform::report::Report& m_report;
    platform::report::PdfExport& m_pdf;
    platform::report::OutputUi& m_ui;
    std::vector<ReportQuery> m_queries;
    std::vector<std::pair<QString, std::unique_ptr<platform::report::MemoryTable>>> m_tables;
    bool m_reportRun = false;
};

} // namespace desktop
