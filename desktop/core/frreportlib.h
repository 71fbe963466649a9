#pragma once
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <QString>

namespace desktop {

// The routines every report and document window shares around the main window's report
// component: report variables as the templates read them, and the output by destination.

// A text as a report value: the quoted literal of the report's expressions ('O''Brien').
QString QuotedReportText(const QString& text);
// Sets the variable to the text as a quoted literal ('O''Brien'). Nothing when the report is
// missing; an error of the assignment is swallowed.
void SetReportVarStr(platform::report::Report* report, const QString& name, const QString& text);
// Sets the variable to the number.
void SetReportVarFloat(platform::report::Report* report, const QString& name, double value);
// Sets "ReportFullName" to the template's file name as a quoted literal.
void SetReportFullName(platform::report::Report* report, const QString& fileName);

// Output modes of OutputReport.
enum ReportOutputMode { omWindow = 0, omPrinter = 1, omPdfDialog = 2, omPdfSilent = 3 };

// Prepares the report afresh and sends it to the destination of the mode: 0 the preview (on the
// default printer), 1 the printer (dialog as the report's print options say), 2 a PDF with the
// save dialog, opened afterwards, 3 a PDF without dialog, not opened. The PDF is `folder` + the
// report file's name with ".pdf"; a missing folder is created (a failure shows when writing).
// Any other mode does nothing. Errors of preparing, printing or exporting reach the caller.
void OutputReport(platform::report::Report& report, platform::report::PdfExport& pdfExport, int mode,
                  const QString& reportFile, const QString& folder, platform::report::OutputUi& ui);

// The same rules as FixTrailingBackslash: mode 0 adds a missing separator, mode 1 removes one.
QString AdjustTrailingBackslash(const QString& path, int mode);
// The text with every occurrence of the quote character doubled.
QString DoubleQuoteChars(const QString& text, QChar quote);

} // namespace desktop
