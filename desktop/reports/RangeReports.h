#pragma once
#include "desktop/reports/ParamDate.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace desktop {

// The seven range reports that share one window: what each is called, which template it prints,
// and the select statements behind its datasets for a range the user gave.

enum class RangeReportKind { DaySummary, Summary, TimeSpent, AdminDuty, ProjectHrs, NotPaid, FeesOverdue };

struct RangeReportDef {
    RangeReportKind kind;
    QString className;       // "TfrmRepDaySummary"
    QString formName;        // "frmRepDaySummary"
    QString action;          // the main window's action ("Report_DailySummary")
    QString caption;
    QString reportId;        // REPORTS.REPORTID
    QString defaultTemplate;
    QString defaultTitle;
    QStringList datasets;    // report names, in the order the settings list them
    QString noRowsMessage;   // empty: the report is produced even without rows
};

const std::vector<RangeReportDef>& RangeReportDefs();
const RangeReportDef& RangeReport(RangeReportKind kind);

// What the user set in the window. Ranges are inclusive.
struct RangeInputs {
    QDate dateStart, dateEnd;
    QString empStart, empEnd;
    QString accountStart, accountEnd;
    int orderIndex = 1;        // unpaid documents: 0 employee first, 1 customer first
    qint64 projectId = 0;
    QDate dueDate;             // fees overdue: documents dated on or before
    double overValue = 0.0;    // fees overdue: documents of at least this amount
    QStringList adminCodes;    // duties: ticked admin codes
    QStringList activityCodes; // duties: ticked activity codes
};

// A dataset of a report: its name in the template, its select text and its bound parameters.
struct ReportQuery {
    QString name;
    QString sql;
    std::vector<StatementParam> params;
};

std::vector<ReportQuery> RangeReportQueries(RangeReportKind kind, const RangeInputs& inputs);

// The report variables a window sets after loading its template (name, expression text).
std::vector<std::pair<QString, QString>> RangeReportVariables(RangeReportKind kind, const RangeInputs& inputs);

// The columns both fees reports list of a document D (of BILLINGDOCS) and its customer C: totals
// and outstanding amounts negative for credit notes, empty allocations as 0. Ends with a line break.
QString FeesDocumentColumns();

// The inputs a window opens with: the current month, today minus seven days for fees, the
// employee range from `firstEmpId` to `lastEmpId` where the window presets it, "ZZZZZZ" as the
// last customer.
RangeInputs DefaultRangeInputs(RangeReportKind kind, const QDate& today, const QString& firstEmpId,
                               const QString& lastEmpId);

// The time summary works in whole months: the first and last day of the date's month.
std::pair<QDate, QDate> WholeMonth(const QDate& date);

} // namespace desktop
