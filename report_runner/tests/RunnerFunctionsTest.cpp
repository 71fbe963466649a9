/*
 * Tests the functions that report templates can call, mostly through zynReportUserFunction, which
 * picks one by name and hands back its result. MakeCompany writes a small Pastel company to disk
 * in a chosen data version, Call runs a function against it, and the tests compare the result, the
 * stored customer record or the log. The last test comes from the other side, registering the
 * functions with a report and calling them from template text. The calls of a test share one log,
 * so a single check of Failed() at the end covers them.
 */
#include "report_runner/RunnerFunctions.h"
#include "report_runner/RunnerLog.h"

#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/PastelDefineu.h"
#include "ledger_pastel/core/testing/PastelTestSupport.h"
#include "platform/report/Report.h"

#include <QFile>
#include <cmath>

using namespace runner;
namespace standard = pastel::testing::standard;
using pastel::PastelFile;
using pastel::PastelRecord;

namespace {

// A company of the standard records with payment terms (entry 2: 30 days, entry 3: none), price
// list names, a product picture and the pictures in its "Images" folder.
class RunnerFunctions : public pastel::testing::PastelTest {
protected:
    // Writes the company into a folder of its own for each version, so one test can build several.
    // The path keeps its trailing slash because file names are appended to it directly.
    PastelCompany MakeCompany(int version)
    {
        const QString folder = home.filePath(QStringLiteral("company%1").arg(version)) + QLatin1Char('/');
        pastel::testing::CompanyBuilder builder(folder, version);
        builder.AddStandardRecords();
        builder.Edit(PastelFile::AccPrmDc, 0, [](PastelRecord& r) {
            // The value 30 fits in the low byte of entry 2. The remaining bytes stay zero, which
            // is what leaves entry 3 without days.
            QByteArray days(198, '\0');
            days[2] = 30; // entry 2, little-endian
            r.setBytes("PTermDays", days);
        });
        builder.Edit(PastelFile::AccPrmSt, 0, [version](PastelRecord& r) {
            // The width of one price list name depends on the data version, and a wrong width
            // would put the later names at the wrong place. Names 2 and 4 are not filled in, so
            // the look-ups can test a blank one.
            const int width = version <= 2 ? 12 : 20;
            r.setElementText("RegimeDescription", 1, width, QStringLiteral("Retail"));
            r.setElementText("RegimeDescription", 3, width, QStringLiteral("Wholesale"));
        });
        builder.Edit(PastelFile::AccPrd, 0, [](PastelRecord& r) { r.setText("Picture", QStringLiteral("widget.png")); });
        builder.Write();
        QDir(folder).mkpath(QStringLiteral("Images"));
        // Opening for writing is enough to create the files. They stay empty, since the tests
        // compare paths and not picture content.
        for (const char* name : {"Images/widget.png", "Images/WIDGETthmb.jpg"}) {
            QFile f(folder + QLatin1String(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The version is the one detected from the written files, not the one asked for;
        // PastelLookUps asserts that the two agree.
        return {folder, pastel::GetPastelDataVersion(folder).version};
    }

    // Checks that the name was recognised, apart from what the function answered. If it was not,
    // the test goes on with whatever result holds.
    QVariant Call(const PastelCompany& company, const QString& name, const QVariantList& args)
    {
        QVariant result;
        EXPECT_TRUE(zynReportUserFunction(company, log, name, args, result)) << name.toStdString();
        return result;
    }

    // The customer record as stored.
    QByteArray CustomerRecord(const PastelCompany& company, const QString& account)
    {
        // The bytes are copied out while the table is open, because the buffer belongs to it.
        // Seeking returns 0 when the account is found; otherwise the record stays empty, and the
        // table is closed either way.
        pastel::OpenAccMasd(company.path, int16_t(company.dataVersion));
        QByteArray record;
        if (pastel::SeekCustomer(account) == 0) {
            pastel::PastelTable* t = pastel::TableOf(PastelFile::AccMasd);
            record = QByteArray(t->buffer(), t->bufferSize());
        }
        pastel::CloseAccMasd();
        return record;
    }

    RunLog log{home.filePath(QStringLiteral("logs"))};
};

} // namespace

TEST_F(RunnerFunctions, RoundingTextsAndDispatch)
{
    // An empty path with version -1 stands for no company.
    const PastelCompany none{QString(), -1};
    // SimpleRound takes the place as a power of ten, so -2 means two decimals, and 0.125 goes to
    // 0.13 rather than to the even 0.12. AccountsRoundDecimal goes from 4 places down to 2 one
    // place at a time: 2.3449 becomes 2.345 and then 2.35, where rounding directly would give
    // 2.34.
    const struct {
        const char* name;
        QVariantList args;
        QVariant expected;
    } cases[] = {
        {"SimpleRound", {0.125, -2}, 0.13},
        {"simpleround", {-2.346, -2}, -2.35}, // any case reaches the function
        {"SIMPLEROUND", {2.345, -2}, 2.35},
        {"AccountsRoundDecimal", {2.3449, 4, 2}, 2.35},
        {"AccountsRoundDecimal", {-2.3449, 4, 2}, -2.35},
        {"AccountsRoundDecimal", {2.3449, 2, 4}, 2.3449}, // from below to: unchanged
        {"getPriorityTxt", {0}, QStringLiteral("Lowest")},
        {"getprioritytxt", {6}, QStringLiteral("Critical")},
        {"getPriorityTxt", {7}, QString()},
        {"getPriorityTxt", {-1}, QString()},
        {"OptionList", {QStringLiteral("a,\"b, c\",d")}, QStringLiteral("a\r\nb, c\r\nd\r\n")},
        {"OptionList", {QString()}, QString()},
        {"getAgeingTermsText", {2, 5, QStringLiteral("0")}, QStringLiteral("120+ days")},
        {"getAgeingTermsText", {2, 1, QStringLiteral("")}, QStringLiteral("Current")},
        {"getAgeingTermsText", {2, 6, QStringLiteral("")}, QString()},
        {"PastelFinder", {1, 2, 3, QStringLiteral("x")}, QString()},
        // Without a company the Pastel functions give empty results.
        {"getCustomerName", {standard::Customer}, QString()},
        {"getPriceName", {1}, QString()},
        {"SetPastelAgeing", {standard::Customer, 1, 2, 3, 4, 5}, false},
    };
    for (const auto& c : cases) {
        const QVariant result = Call(none, QString::fromLatin1(c.name), c.args);
        // Doubles are compared with a tolerance of a few units in the last place, since a rounded
        // decimal rarely has an exact binary form; other types must match as they are.
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(result.toDouble(), c.expected.toDouble()) << c.name;
        else
            EXPECT_EQ(result, c.expected) << c.name << " " << result.toString().toStdString();
    }
    // Rounding must be symmetric about zero: the result for -x is the negated result for x.
    for (double x : {0.005, 1.23456, 99.995, 12345.6789}) {
        EXPECT_DOUBLE_EQ(Call(none, QStringLiteral("AccountsRoundDecimal"), {-x, 4, 2}).toDouble(),
                         -Call(none, QStringLiteral("AccountsRoundDecimal"), {x, 4, 2}).toDouble()) << x;
    }
    QVariant unused;
    // Called directly because Call expects the name to be known. An unknown name returns false and
    // is not logged as a failure.
    EXPECT_FALSE(zynReportUserFunction(none, log, QStringLiteral("NoSuchFunction"), {}, unused));
    EXPECT_FALSE(log.Failed());
}

TEST_F(RunnerFunctions, PastelLookUps)
{
    // The two versions fall on either side of the name width chosen in MakeCompany, so both record
    // layouts are read.
    for (const int version : {2, 8}) {
        const PastelCompany company = MakeCompany(version);
        ASSERT_EQ(company.dataVersion, version);
        // With the flag "1" the periods come from the payment terms. Entry 2 has 30 days, so
        // period 4 is 4 x 30 = 120 and period 5 starts from 5 x 30 - 1 = 149; 30 days before 15
        // March 2024 is 14 February, as that February has 29 days. With the flag "0" or empty,
        // months count instead: 15 March goes back to 1 March, and 1 March itself to 1 February.
        const struct {
            const char* name;
            QVariantList args;
            QVariant expected;
        } cases[] = {
            {"getCustomerName", {standard::Customer}, standard::CustomerName},
            {"getCustomerName", {QStringLiteral("NOPE01")}, QString()},
            {"getSupplierName", {standard::Supplier}, standard::SupplierName},
            {"getSalescodeName", {standard::SalesCode}, QStringLiteral("Sales Rep One")},
            {"getUserName", {1}, QStringLiteral("Admin")},
            {"getUserName", {200}, QString()},
            {"getPriceName", {1}, QStringLiteral("Retail")},
            {"getPriceName", {3}, QStringLiteral("Wholesale")},
            {"getPriceName", {4}, version == 2 ? QStringLiteral("<unknown>") : QString()},
            {"getPriceName", {11}, QStringLiteral("<unknown>")},
            {"getAgeingTermsText", {2, 1, QStringLiteral("1")}, QStringLiteral("30 Days")},
            {"getAgeingTermsText", {2, 4, QStringLiteral("1")}, QStringLiteral("120 Days")},
            {"getAgeingTermsText", {2, 5, QStringLiteral("1")}, QStringLiteral("149+ Days")},
            {"getAgeingTermsText", {3, 2, QStringLiteral("1")}, QStringLiteral("2 Days")}, // no days: counted as 1
            {"AgeStartDate", {2, QStringLiteral("1"), QDate(2024, 3, 15)}, QDate(2024, 2, 14)},
            {"AgeStartDate", {3, QStringLiteral("1"), QDate(2024, 3, 15)}, QDate(2024, 3, 14)},
            {"AgeStartDate", {2, QStringLiteral("0"), QDate(2024, 3, 15)}, QDate(2024, 3, 1)},
            {"AgeStartDate", {2, QStringLiteral(""), QDate(2024, 3, 1)}, QDate(2024, 2, 1)},
            {"getProductImage", {standard::Item}, company.path + QStringLiteral("Images/widget.png")},
            {"getProductImage", {QStringLiteral("NOITEM")}, QString()},
            {"getProductImgthumb", {standard::Item, QStringLiteral("jpg")}, company.path + QStringLiteral("Images/WIDGETthmb.jpg")},
            {"getProductImgthumb", {standard::Item, QStringLiteral("png")}, QString()},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Call(company, QString::fromLatin1(c.name), c.args), c.expected) << c.name << " v" << version;
        // Every file the functions opened is closed again.
        for (const PastelFile f : pastel::AllPastelFiles())
            EXPECT_EQ(pastel::TableOf(f), nullptr);
    }
    // Names and items that were not found gave empty or placeholder results above without counting
    // as failures.
    EXPECT_FALSE(log.Failed());
}

TEST_F(RunnerFunctions, SetPastelAgeingWritesOnlyTheFiveBalancesAndLogsIt)
{
    const PastelCompany company = MakeCompany(8);
    const QByteArray before = CustomerRecord(company, standard::Customer);
    const QByteArray other = CustomerRecord(company, standard::BlockedCustomer);
    // CustomerRecord gives empty bytes for a missing account, and two empty records would compare
    // equal, so the later checks mean something only if this one holds.
    ASSERT_FALSE(before.isEmpty());

    // An unknown account must return false and leave the existing customer's bytes alone.
    EXPECT_EQ(Call(company, QStringLiteral("SetPastelAgeing"), {QStringLiteral("NOPE01"), 1, 2, 3, 4, 5}), false);
    EXPECT_EQ(CustomerRecord(company, standard::Customer), before);

    EXPECT_EQ(Call(company, QStringLiteral("setpastelageing"), {standard::Customer, 10.5, 20, 30, 40, 50.25}), true);
    const QByteArray after = CustomerRecord(company, standard::Customer);
    // The table stays open until the field offsets have been taken from the record's layout
    // further down.
    pastel::OpenAccMasd(company.path, 8);
    ASSERT_EQ(pastel::SeekCustomer(standard::Customer), 0);
    const PastelRecord r = pastel::TableOf(PastelFile::AccMasd)->record();
    EXPECT_EQ(r.float64("AgeingBalCurrent"), 10.5);
    EXPECT_EQ(r.float64("AgeingBal30Days"), 20);
    EXPECT_EQ(r.float64("AgeingBal60Days"), 30);
    EXPECT_EQ(r.float64("AgeingBal90Days"), 40);
    EXPECT_EQ(r.float64("AgeingBal120Days"), 50.25);
    // Nothing else of the record changed: with the five balances put back it is the record before.
    const pastel::Layout& layout = r.layout();
    QByteArray restored = after;
    for (const char* field : {"AgeingBalCurrent", "AgeingBal30Days", "AgeingBal60Days", "AgeingBal90Days", "AgeingBal120Days"}) {
        const auto* f = layout.find(field);
        ASSERT_NE(f, nullptr);
        const int offset = f->offset;
        // Each balance is an 8-byte double, so copying 8 bytes at its offset undoes exactly that
        // field. A change anywhere else in the record would survive and fail the comparison below.
        restored.replace(offset, 8, before.mid(offset, 8));
    }
    pastel::CloseAccMasd();
    EXPECT_EQ(restored, before);
    // Guards against the write landing on a neighbouring customer as well.
    EXPECT_EQ(CustomerRecord(company, standard::BlockedCustomer), other);

    QFile logFile(log.FilePath());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    // The write has to leave a trace in the log that names the account it changed.
    EXPECT_TRUE(logFile.readAll().contains("SetPastelAgeing: customer ABC001"));
}

TEST_F(RunnerFunctions, TemplatesCallThemInAnyCase)
{
    platform::report::Report report;
    RegisterRunnerFunctions(report, {}, log);
    // Stops here on a wrong count, so front() and back() are not used on an empty list. Adding a
    // function means changing this number, and the two names below pin the ends of the order.
    ASSERT_EQ(report.Functions().size(), 16u);
    EXPECT_EQ(report.Functions().front().Name(), QStringLiteral("SimpleRound"));
    EXPECT_EQ(report.Functions().back().Name(), QStringLiteral("PastelFinder"));
    report.LoadFromText(R"(<?xml version="1.0"?>
<zreport name="f"><page><reporttitle height="10">
<text left="0" top="0" width="100" height="5">[simpleround(0.125, -2)]|[GETPRIORITYTXT(3)]|[getProductImgthumb('x', 'png')]</text>
</reporttitle></page></zreport>)",
                        QStringLiteral("functions.fr3"));
    ASSERT_TRUE(report.Prepare());
    // The three results are joined by the bars in the text. No company was registered, so the
    // thumbnail path is empty and the line ends with a bar.
    EXPECT_EQ(report.PreparedPages().PageTexts(0), QStringList{QStringLiteral("0.13|High|")});
}
