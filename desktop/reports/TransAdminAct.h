#pragma once
#include "desktop/reports/RangeReports.h"
#include "platform/report/Dataset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace desktop {

// "Billed Admin / Activity Transactions": the billed activity and admin entries of a work-date and
// employee range, and the rows its report prints.

inline const QString kTransReportId = QStringLiteral("Activity / Admin Transactions");
inline const QString kTransTemplate = QStringLiteral("transactivity.fr3");
inline const QString kTransDataset = QStringLiteral("dbTransaction");

// The select of the window with its range bound (DATESTART, DATEEND as "yyyy-mm-dd", EMPSTART, EMPEND).
ReportQuery TransAdminActQuery(const QDate& dateStart, const QDate& dateEnd, const QString& empStart, const QString& empEnd);

// The columns of the report's memory table, in order.
const QStringList& TransMemoryFields();

// The memory table of the rows the grid shows: for each row, in the order shown, the values of the
// fields of the same name (a field the rows lack stays empty).
void FillTransMemory(platform::report::MemoryTable& table, const QStringList& rowFields,
                     const std::vector<QVariantList>& shownRows);

} // namespace desktop
