/*
 * Helpers shared by the report tests: running outside tools, reading PDF files back, a folder for
 * pictures, and a sales table with its template. The PDF helpers go through RunTool, which records
 * a failure and returns an empty string when a tool fails, so the caller carries on with no text.
 * The table and the template belong together: the template reads dbSales, the name a test must
 * register the table under, and its groups rely on rows in account order.
 */
#pragma once
#include "platform/report/Dataset.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform::report::testing {

// Runs a tool and gives its standard output; fails the test when it does not end well.
inline QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait also ends in false when the program could not be started, and after 60 seconds.
    // ADD_FAILURE marks the test as failed without leaving the function, so a value can still be
    // returned.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of a PDF in reading order (poppler's pdftotext, layout kept).
inline QString PdfText(const QString& pdf)
{
    // The last argument "-" sends the text to standard output, where RunTool picks it up.
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

inline int PdfPageCount(const QString& pdf)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    // Finds the line "Pages:" and reads the number after those six characters. Without such a
    // line, as after a failed tool, the result is -1, which matches no real page count.
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// Where tests leave files for people to look at (screenshots, rendered pages).
inline QString TestOutputFolder()
{
    // The folder lies beside the binary directory, or beside the current directory when the
    // variable is not set, and is created on first use.
    const QString bin = qEnvironmentVariable("ZYN_BIN_DIR", QDir::currentPath());
    const QString folder = QDir(bin).absoluteFilePath(QStringLiteral("../test-output/platform_report"));
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

// Sales rows: ACCOUNT, ITEM, AMOUNT, SOLD (date), in account order.
inline MemoryTable SalesTable(int extraRowsForC)
{
    MemoryTable t({QStringLiteral("ACCOUNT"), QStringLiteral("ITEM"), QStringLiteral("AMOUNT"), QStringLiteral("SOLD")});
    // Values go by position, in the order of the field names above. The negative credit is there
    // to bring out the bracket format.
    t.AppendRow({QStringLiteral("A100"), QStringLiteral("Consulting"), 1500.50, QDate(2024, 3, 1)});
    t.AppendRow({QStringLiteral("A100"), QStringLiteral("Travel"), 250.25, QDate(2024, 3, 2)});
    t.AppendRow({QStringLiteral("A100"), QStringLiteral("Printing"), 10.0, QDate(2024, 3, 3)});
    t.AppendRow({QStringLiteral("B200"), QStringLiteral("Audit"), 2000.0, QDate(2024, 3, 4)});
    t.AppendRow({QStringLiteral("B200"), QStringLiteral("Credit"), -300.0, QDate(2024, 3, 5)});
    // Each row is worth 1, so the total of C300 equals the number of extra rows. With 0 the group
    // does not appear at all.
    for (int i = 1; i <= extraRowsForC; ++i)
        t.AppendRow({QStringLiteral("C300"), QStringLiteral("Line %1").arg(i, 3, 10, QLatin1Char('0')), 1.0, QDate(2024, 3, 6)});
    return t;
}

// A listing with account groups, group totals, a summary and page numbers.
inline QByteArray SalesTemplate()
{
    // The variable holds an expression, so its text is quoted and the inner quote doubled; it
    // prints as O'Brien & Co. The number format gives negative amounts in brackets. The left edges
    // 0, 5, 70 and 120 become the columns A to D in the spreadsheet test, so moving one changes
    // what that test finds.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<zreport name="Sales by account">
  <variables>
    <variable name="Company">'O''Brien &amp; Co'</variable>
  </variables>
  <page paper="A4" font="DejaVu Sans" size="9">
    <reporttitle height="12">
      <text left="0" top="0" width="190" height="8" size="14" bold="true">[ReportTitle] for [Company]</text>
    </reporttitle>
    <pageheader height="6">
      <text left="0" top="0" width="60" height="5">Item</text>
      <text left="120" top="0" width="40" height="5" align="right">Amount</text>
      <line left="0" top="5.5" width="190" height="0"/>
    </pageheader>
    <data name="MasterData" dataset="dbSales">
      <group condition="dbSales.ACCOUNT">
        <header height="7"><text left="0" top="1" width="100" height="5" bold="true">Account [dbSales.ACCOUNT]</text></header>
        <footer height="7">
          <text left="0" top="0" width="100" height="5">Total [dbSales.ACCOUNT]</text>
          <text left="120" top="0" width="40" height="5" align="right" format="number:#,##0.00;(#,##0.00);-">[SUM(dbSales.AMOUNT)]</text>
        </footer>
      </group>
      <row height="5">
        <text left="5" top="0" width="60" height="5">[dbSales.ITEM]</text>
        <text left="70" top="0" width="30" height="5" format="date:dd/mm/yyyy">[dbSales.SOLD]</text>
        <text left="120" top="0" width="40" height="5" align="right" format="number:#,##0.00;(#,##0.00);-">[dbSales.AMOUNT]</text>
      </row>
    </data>
    <summary height="8">
      <text left="0" top="1" width="100" height="5" bold="true">Grand total</text>
      <text left="120" top="1" width="40" height="5" align="right" bold="true" format="number:#,##0.00;(#,##0.00);-">[SUM(dbSales.AMOUNT)]</text>
      <text left="0" top="6" width="100" height="5">[COUNT()] lines</text>
    </summary>
    <pagefooter height="6">
      <text left="0" top="0" width="190" height="5" align="center">Page [Page] of [TotalPages]</text>
    </pagefooter>
  </page>
</zreport>
)";
}

} // namespace platform::report::testing
