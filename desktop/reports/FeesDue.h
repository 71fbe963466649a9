#pragma once
#include "desktop/reports/RangeReports.h"
#include "platform/report/Dataset.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QString>

namespace platform::firebird {
class Database;
}

namespace desktop {

// "T&B Fees due": the posted, unpaid, unreversed fee documents dated on or after a date, per
// customer, with what is outstanding and the amount and date due under the payment terms.

inline const QString kFeesDueReportId = QStringLiteral("Fees due");
inline const QString kFeesDueTemplate = QStringLiteral("Feesdue.fr3");
inline const QString kFeesDueTitle = QStringLiteral("T&B Fees due");
inline const QString kFeesDueDataset = QStringLiteral("dbFees");

ReportQuery FeesDueQuery(const QDate& from);

// The print table's fields, in order.
const QStringList& FeesDueFields();

// Fills the print table with the documents, QPBAMOUNT and QPBDATE from the bill's payment terms
// (1 January 1900 when no line has terms), ordered by customer and then due date. Gives the rows.
int ReadFeesDue(platform::firebird::Database& database, const QDate& from, platform::report::MemoryTable& table);

// The report's run: reads the documents ("No records found, nothing to print" when there are none),
// loads the template and sends it to the destination (0 window, 1 printer, 2 PDF). Errors are
// shown; true when the report was produced.
bool GenerateFeesDue(platform::firebird::Database& database, platform::report::Report& report,
                     platform::report::PdfExport& pdf, platform::report::OutputUi& ui, const QDate& from,
                     int destination, platform::report::MemoryTable& table);

} // namespace desktop
