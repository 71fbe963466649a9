/*
 * Tries the shipped templates and the README example on the report engine, so a mistake in one of
 * them fails a test. The first test works out from each template which datasets and fields it
 * reads and registers a table with one empty row for each. The second gives the bill template
 * worked-out amounts and reads the totals back from the exported PDF, and the third only loads the
 * example. Tables are registered by address after loading and must live until Prepare is done.
 */
#include "ReportTestSupport.h"

#include "platform/firebird/Database.h"
#include "platform/report/FirebirdQueries.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "testing/firebird/TempDatabase.h"

#include <cmath>
#include <QDirIterator>
#include <QRegularExpression>
#include <QMap>
#include <QSet>

using namespace platform::report;
using namespace platform::report::testing;

namespace {

QString TemplatesFolder()
{
    // The environment variable wins over the source folder compiled into the test.
    return QDir(qEnvironmentVariable("ZYN_SOURCE_DIR", QStringLiteral(ZYN_REPORT_SOURCE_DIR))).filePath(QStringLiteral("templates"));
}

// The fields a template reads of a dataset ("ds.FIELD" in its text).
QStringList FieldsUsed(const QString& xml, const QString& dataset)
{
    // Names are put in capitals before they enter the set, so two spellings of a field count once.
    // They are sorted because a QSet has no fixed order.
    QSet<QString> fields;
    // The word boundary keeps a longer name that merely ends in the dataset's name from matching.
    // For dbCustomer, the text "dbCustomer.Name" gives NAME.
    const QRegularExpression use(QStringLiteral("\\b%1\\.(\\w+)").arg(dataset), QRegularExpression::CaseInsensitiveOption);
    for (auto it = use.globalMatch(xml); it.hasNext();)
        fields.insert(it.next().captured(1).toUpper());
    QStringList sorted(fields.begin(), fields.end());
    sorted.sort();
    return sorted;
}

// Datasets of the data bands, with the fields their links name.
void CollectDatasets(const std::vector<DataBandDef>& bands, const QString& master, QMap<QString, QStringList>& names)
{
    for (const DataBandDef& d : bands) {
        if (d.dataset.isEmpty())
            continue;
        // Looking the name up creates its entry, so a dataset without links is still listed and
        // gets a table.
        QStringList& fields = names[d.dataset];
        // A link is a list of pairs, the field of this dataset on the left and that of its master
        // on the right. "ID=BILLID;NO=NR" adds ID and NO here, and BILLID and NR to the master.
        for (const QString& pair : d.link.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            fields << pair.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
            names[master] << pair.section(QLatin1Char('='), 1, 1).trimmed().toUpper();
        }
        // For the nested bands this dataset is the master.
        CollectDatasets(d.details, d.dataset, names);
    }
}

} // namespace

// Every shipped template loads and prepares over one row of empty values in each dataset the
// program hands it, so a typing error in any expression shows here; a query of its own runs on an
// empty company database as the programs run them (only a select that reads).
TEST(ShippedTemplates, LoadAndPrepareOverEmptyRows)
{
    const testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    platform::firebird::Database db;
    company.connect(db);
    FirebirdQueryProvider queries(db);
    QDirIterator it(TemplatesFolder(), {QStringLiteral("*.fr3")});
    int count = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        ++count;
        // Adds the file name to each failure message in this pass, as the checks themselves do not
        // name the template.
        SCOPED_TRACE(file.toStdString());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(f.readAll());
        Report report;
        report.SetQueryProvider(QStringLiteral("firebird"), &queries);
        ASSERT_NO_THROW(report.LoadFromFile(file));
        QMap<QString, QStringList> datasets;
        for (const PageDef& page : report.Definition().pages)
            CollectDatasets(page.data, QString(), datasets);
        // Templates may read these datasets in texts without any data band naming them, so the
        // band search misses them and the template text is searched instead. The bare lookup below
        // only creates an entry; the fields are gathered later.
        for (const QString& other : {QStringLiteral("dbCustomer"), QStringLiteral("dbSummary"), QStringLiteral("dbTSNotes"),
                                     QStringLiteral("tblSystemOpt")}) {
            if (xml.contains(other + QLatin1Char('.')))
                datasets[other];
        }
        // A dataset that comes from the template's own query gets no empty table, so the query
        // really runs.
        for (const QueryDef& q : report.Definition().queries)
            datasets.remove(q.name);
        // The tables are held by pointer so that the addresses given to the report stay the same
        // when the vector grows.
        std::vector<std::unique_ptr<MemoryTable>> tables;
        for (auto d = datasets.cbegin(); d != datasets.cend(); ++d) {
            const QString& name = d.key();
            QStringList fields = FieldsUsed(xml, name) + d.value();
            fields.removeDuplicates();
            tables.push_back(std::make_unique<MemoryTable>(fields));
            tables.back()->AppendRow({});
            report.RegisterDataset(name, tables.back().get());
        }
        // Catching the error here lets the loop go on, so one run shows the problems of several
        // templates.
        try {
            EXPECT_TRUE(report.Prepare());
            EXPECT_GE(report.PreparedPages().PageCount(), 1);
        } catch (const ReportError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // With a wrong or empty folder the loop would check nothing and pass; the minimum count
    // prevents that.
    EXPECT_GE(count, 39);
}

TEST(ShippedTemplates, BillDocumentPrintsEachDocumentWithItsTotals)
{
    const QStringList fields{QStringLiteral("ID"), QStringLiteral("BILLNO"), QStringLiteral("ACCOUNTNR"), QStringLiteral("WORKDATE"),
                             QStringLiteral("EMPNAME"), QStringLiteral("BRFDESCR"), QStringLiteral("QTY"), QStringLiteral("RATE"),
                             QStringLiteral("ACTUALVALUE"), QStringLiteral("TAXRATE"), QStringLiteral("BILLTYPE"),
                             QStringLiteral("BILLDATE"), QStringLiteral("BILLDISCOUNT"), QStringLiteral("BILLTOTAL"),
                             QStringLiteral("CLIENTDAYS"), QStringLiteral("BILLINFO"), QStringLiteral("LINEVALUE"),
                             QStringLiteral("LINEDISCOUNT"), QStringLiteral("LINEGOODS"), QStringLiteral("LINETAX")};
    MemoryTable billings(fields);
    // The line amounts as the program works them out: no discount, tax at 15 % to cents.
    auto entry = [&](int id, const char* bill, const char* text, double qty, double rate, int billType, double total) {
        // Only type 1 has a value. Tax is rounded per line: 212.50 at 15 % is 31.875, which
        // becomes 31.88, and with 255.00 on the first line the bill has 286.88 tax and a total of
        // 2,199.38.
        const double value = billType == 1 ? qty * rate : 0.0;
        const double tax = std::round(value * 15) / 100;
        billings.AppendRow({id, QString::fromUtf8(bill), QStringLiteral("ACC001"), QDate(2024, 3, id), QStringLiteral("Ann Smith"),
                            QString::fromUtf8(text), qty, rate, value, 15.0, billType, QDate(2024, 3, 31), 0.0, total, 30,
                            QString(), value, 0.0, value, tax});
    };
    // The id also serves as the day in March. The total belongs to the whole bill and is repeated
    // on each of its rows; the type 3 row must not show up in print.
    entry(1, "BI000010", "Drafting the agreement", 2, 850, 1, 2199.38);
    entry(2, "BI000010", "Telephone call", 0.25, 850, 1, 2199.38);
    entry(3, "BI000010", "Not to be printed", 1, 850, 3, 2199.38);
    entry(4, "BI000011", "Court appearance", 3, 1000, 1, 3450.00);
    MemoryTable notes({QStringLiteral("ID"), QStringLiteral("NOTES")});
    notes.AppendRow({1, QStringLiteral("Second draft after the client's comments")});
    MemoryTable customer({QStringLiteral("NAME"), QStringLiteral("VATNO"), QStringLiteral("ADDRESS1"), QStringLiteral("ADDRESS2"),
                          QStringLiteral("ADDRESS3"), QStringLiteral("ADDRESS4"), QStringLiteral("ADDRESS5")});
    // Only the first four of the seven fields are given, so the template also has to cope with
    // missing address lines.
    customer.AppendRow({QStringLiteral("O'Brien Holdings"), QStringLiteral("4123456789"), QStringLiteral("12 Long Street"),
                        QStringLiteral("Cape Town")});

    Report report;
    report.LoadFromFile(TemplatesFolder() + QStringLiteral("/billdocument.fr3"));
    report.RegisterDataset(QStringLiteral("dbBillings"), &billings);
    report.RegisterDataset(QStringLiteral("dbBillNotes"), &notes);
    report.RegisterDataset(QStringLiteral("dbCustomer"), &customer);
    ASSERT_TRUE(report.Prepare());
    // One page for each of the two bill numbers.
    ASSERT_EQ(report.PreparedPages().PageCount(), 2);

    QTemporaryDir dir;
    PdfExport pdf;
    pdf.Options().fileName = dir.filePath(QStringLiteral("bills.pdf"));
    pdf.Options().showDialog = false;
    OutputUi headless;
    ASSERT_TRUE(pdf.Export(report.PreparedPages(), headless));
    const QString text = PdfText(pdf.Options().fileName);
    // pdftotext ends each page with a form feed, so two pages split into three pieces, the last
    // one empty. Hence the check for at least two.
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 2);
    for (const char* expected : {"TAX INVOICE", "Invoice BI000010", "O'Brien Holdings", "12 Long Street", "VAT no. 4123456789",
                                 "Drafting the agreement", "1,700.00", "Second draft after the client's comments",
                                 "Telephone call", "212.50", "Sub total", "1,912.50", "286.88", "2,199.38", "Payment due within 30 days",
                                 "Page 1 of 2"})
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(text.contains(QLatin1String("Not to be printed")));
    EXPECT_TRUE(pages[1].contains(QLatin1String("Invoice BI000011")));
    EXPECT_TRUE(pages[1].contains(QLatin1String("3,450.00")));
    EXPECT_FALSE(pages[1].contains(QLatin1String("Drafting")));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-singlefile"),
                                         pdf.Options().fileName, TestOutputFolder() + QStringLiteral("/billdocument-page1")});
}

// The example of README.md is a template the engine reads.
TEST(ShippedTemplates, ReadmeExampleLoads)
{
    QFile readme(QDir(qEnvironmentVariable("ZYN_SOURCE_DIR", QStringLiteral(ZYN_REPORT_SOURCE_DIR)))
                     .filePath(QStringLiteral("platform/report/README.md")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // Cuts the example out of the surrounding text, from the XML declaration to the first closing
    // tag after it. The 10 added below is the length of that closing tag, which must be part of
    // the text.
    const int start = text.indexOf(QLatin1String("<?xml"));
    const int end = text.indexOf(QLatin1String("</zreport>"), start);
    ASSERT_GT(start, 0);
    ASSERT_GT(end, start);
    Report report;
    ASSERT_NO_THROW(report.LoadFromText(text.mid(start, end - start + 10).toUtf8(), QStringLiteral("README.md")));
    const ReportTemplate& t = report.Definition();
    // These counts describe the README example, so a change to the example has to be followed
    // here.
    EXPECT_EQ(t.queries.size(), 2u);
    EXPECT_EQ(t.virtualQueries.size(), 1u);
    EXPECT_EQ(t.dialogs.size(), 1u);
    ASSERT_EQ(t.pages.size(), 1u);
    EXPECT_EQ(t.pages[0].data[0].groups.size(), 1u);
    // Variable gives back the expression as written, with its quotes still doubled; only the XML
    // escape of the ampersand is resolved.
    EXPECT_EQ(report.Variable(QStringLiteral("Company")).toStdString(), "'O''Brien & Co'");
}
