#pragma once

#include "desktop/reports/FeesDue.h"
#include "desktop/reports/RangeReportRun.h"
#include "desktop/reports/RangeReports.h"
#include "platform/report/Dataset.h"

#include <QDate>
#include <QString>
#include <gtest/gtest.h>
#include <map>

// What the lists a practice chases money with say each document owes, in cents, by document
// number: the fees due (its total, outstanding and due amount, as "total|outstanding|due"), the
// fees overdue (its total and outstanding amount, "total|outstanding") and the unpaid documents (the
// document's rows added up, signed).
struct OwedLists {
    std::map<QString, QString> feesDue;
    std::map<QString, QString> feesOverdue;
    std::map<QString, QString> unpaid;
};

namespace desktop {

inline QString CentsText(double amount) { return QString::number(amount, 'f', 2); }

// The unpaid documents' rows of the report `report` holds prepared, added up per document.
inline std::map<QString, QString> UnpaidByDocument(platform::report::Report& report)
{
    std::map<QString, double> sums;
    platform::report::Dataset* rows = report.FindHostDataset("dbNotPaid");
    EXPECT_NE(rows, nullptr);
    if (rows == nullptr)
        return {};
    for (bool more = rows->First(); more; more = rows->Next())
        sums[rows->Value(rows->FieldIndex("DOCUMENTNO")).toString().trimmed()] +=
            (rows->Value(rows->FieldIndex("LINETOTAL")).toDouble() + rows->Value(rows->FieldIndex("LINEVAT")).toDouble())
            * rows->Value(rows->FieldIndex("DOCFACTOR")).toInt();
    std::map<QString, QString> owed;
    for (const auto& [number, sum] : sums)
        owed[number] = CentsText(sum);
    return owed;
}

// Reads the three lists for employee E1 as on `billDate`; the unpaid documents' report is left
// prepared in `report` (and shown to `ui`).
inline void ReadOwedLists(platform::firebird::Database& db, const QDate& billDate, platform::report::Report& report,
                          platform::report::PdfExport& pdf, platform::report::OutputUi& ui, OwedLists& lists)
{
    platform::report::MemoryTable due;
    ReadFeesDue(db, billDate, due);
    for (bool more = due.First(); more; more = due.Next()) {
        QStringList amounts;
        for (const char* field : {"INVOICETOTAL", "OUTSTANDING", "QPBAMOUNT"})
            amounts << CentsText(due.Value(due.FieldIndex(field)).toDouble());
        lists.feesDue[due.Value(due.FieldIndex("BILLNO")).toString().trimmed()] = amounts.join('|');
    }
    RangeInputs in;
    in.dueDate = billDate;
    in.empStart = in.empEnd = "E1";
    in.accountEnd = "ZZZZZZ";
    RangeReportRun overdue(RangeReportKind::FeesOverdue, db, report, pdf, ui);
    ASSERT_TRUE(overdue.Generate(in, 0));
    platform::report::Dataset* fees = report.FindHostDataset("dbFees");
    ASSERT_NE(fees, nullptr);
    for (bool more = fees->First(); more; more = fees->Next())
        lists.feesOverdue[fees->Value(fees->FieldIndex("BILLNO")).toString().trimmed()] =
            CentsText(fees->Value(fees->FieldIndex("INVOICETOTAL")).toDouble()) + '|'
            + CentsText(fees->Value(fees->FieldIndex("OUTSTANDING")).toDouble());
    RangeReportRun notPaid(RangeReportKind::NotPaid, db, report, pdf, ui);
    ASSERT_TRUE(notPaid.Generate(in, 0));
    lists.unpaid = UnpaidByDocument(report);
}

} // namespace desktop
