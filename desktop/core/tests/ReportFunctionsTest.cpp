// The desktop's report functions as templates call them: registered by name, matched in any
// letter case, answered with the core's rounding, week number and default tax rate.
#include "desktop/core/ReportFunctions.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/Query.h"
#include "platform/report/Dataset.h"
#include "platform/report/ReportError.h"
#include "testing/firebird/TempDatabase.h"
#include "desktop/core/tests/WidgetTestApp.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace desktop;
using platform::report::MemoryTable;
using platform::report::Report;
using testing_support::TempDatabase;

namespace {

// Each test starts from a new company database with two tax codes, a connection to it and a report
// that knows the functions. The company is declared before the connection and the days table
// before the report, so the connection and the report, which use them, are destroyed first.
class ReportFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.zynDB.Connect(company.path(), TempDatabase::user(), TempDatabase::password());
        platform::firebird::Transaction tr(data.zynDB, platform::firebird::TransactionKind::Write);
        platform::firebird::Query q(data.zynDB, tr,
                                    "INSERT INTO ACCTAXCODES (TAXCODE, TAXDESCR, TAXRATE, DEFAULTTAX) VALUES (:CODE, :DESCR, :RATE, :DEF)");
        // Code 2 alone carries the default flag, with 15 against 0 for code 1, so a lookup that
        // picked the wrong row would answer 0 and not 15.
        for (const auto& [code, rate, isDefault] : {std::tuple{1, 0.0, 0}, std::tuple{2, 15.0, 1}}) {
            q.SetParam("CODE", code);
            q.SetParam("DESCR", QStringLiteral("Code %1").arg(code));
            q.SetParam("RATE", rate);
            q.SetParam("DEF", isDefault);
            q.ExecQuery();
        }
        tr.Commit();
        RegisterReportFunctions(report);
    }

    // The text of one expression as the report prints it.
    QString print(const QString& expression)
    {
        // The template is XML, so the expression is escaped before it goes between the square
        // brackets. The text sits on a band over dbDays and prints once per row: the caller has to
        // register that table with a row first.
        report.LoadFromText(QStringLiteral("<zreport><page><data dataset=\"dbDays\"><row height=\"5\"><text width=\"100\" height=\"5\">[%1]</text></row></data></page></zreport>")
                                .arg(expression.toHtmlEscaped())
                                .toUtf8(),
                            QStringLiteral("functions"));
        report.Prepare();
        return report.PreparedPages().PageTexts(0).value(0);
    }

    std::unique_ptr<QApplication> app = desktop_tests::EnsureWidgetApp(); // text layout needs fonts
    TempDatabase company = TempDatabase::Company();
    TfbData data;
    MemoryTable days{{QStringLiteral("WORKDATE")}};
    Report report;
};

TEST_F(ReportFunctions, AnswersEachFunctionInAnyLetterCase)
{
    days.AppendRow({QDate(2021, 1, 3)});
    report.RegisterDataset(QStringLiteral("dbDays"), &days);
    // SimpleRound takes a power of ten, so -2 means hundredths, while ZynRound takes a first and a
    // last number of decimals. ZynRound(2.3449, 4, 2) goes 2.3449, 2.345, 2.35, where one rounding
    // to two places would give 2.34. 30 December 2024 is the Monday of the week that holds 1
    // January 2025, hence week 1.
    const struct {
        const char* expression;
        const char* printed;
    } cases[] = {
        {"WeekoftheYear(dbDays.WORKDATE)", "53"},               // ISO week: 3 January 2021 is in week 53
        {"WEEKOFTHEYEAR(EncodeDate(2024, 12, 30))", "1"},
        {"weekoftheyear(EncodeDate(2024, 6, 14))", "24"},
        {"SimpleRound(2.5, 0)", "3"},
        {"simpleround(0.125, -2)", "0.12"},                     // half up on the stored double
        {"SIMPLEROUND(-2.345, -2)", "-2.35"},                   // halves away from zero
        {"ZynRound(2.3449, 4, 2)", "2.35"},                     // carried up one place at a time
        {"zynround(0.125, 4, 2)", "0.13"},
        {"ZYNROUND(2.3449, 2, 4)", "2.3449"},                   // end above start: unchanged
        {"getDefaultTaxRate()", "15"},
        {"GETDEFAULTTAXRATE() * 2", "30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(print(QString::fromLatin1(c.expression)), QString::fromLatin1(c.printed)) << c.expression;
}

TEST_F(ReportFunctions, RegistersTheFourDeclarations)
{
    QStringList names;
    for (const auto& f : report.Functions()) {
        names << f.Name();
        EXPECT_EQ(f.category, QStringLiteral("Zyn Tolvan"));
    }
    // The lists are compared in order and by exact spelling: names keep the case they were
    // registered in, although calls match in any case.
    EXPECT_EQ(names, (QStringList{"WeekoftheYear", "SimpleRound", "ZynRound", "getDefaultTaxRate"}));
}

TEST_F(ReportFunctions, LeavesOtherNamesAndRefusesWrongArgumentCounts)
{
    // A preset text shows up a write to the result even if the value written were empty.
    QVariant result = QStringLiteral("untouched");
    EXPECT_FALSE(zynReportUserFunction(QStringLiteral("WEEKNUMBER"), {1.0}, result));
    EXPECT_EQ(result.toString(), QStringLiteral("untouched"));

    days.AppendRow({QDate(2021, 1, 3)});
    report.RegisterDataset(QStringLiteral("dbDays"), &days);
    try {
        print(QStringLiteral("ZynRound(2.5, 4)"));
        FAIL() << "a missing argument must be refused";
    } catch (const platform::report::ReportError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("ZYNROUND"), Qt::CaseInsensitive)) << e.what();
    }
}

TEST_F(ReportFunctions, DefaultTaxRateIsZeroWithoutADefaultCode)
{
    platform::firebird::Transaction tr(data.zynDB, platform::firebird::TransactionKind::Write);
    // Code 2 keeps its rate of 15, but no row is marked as default any more.
    platform::firebird::Query(data.zynDB, tr, "UPDATE ACCTAXCODES SET DEFAULTTAX = 0").ExecQuery();
    tr.Commit();
    QVariant result;
    // A missing default still counts as answered: true with 0, not false as for an unknown name.
    ASSERT_TRUE(zynReportUserFunction(QStringLiteral("GETDEFAULTTAXRATE"), {}, result));
    EXPECT_DOUBLE_EQ(result.toDouble(), 0.0);
}

} // namespace
