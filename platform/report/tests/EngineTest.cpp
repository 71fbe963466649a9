#include "ReportTestSupport.h"

#include "platform/report/PageRenderer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace platform::report;
using namespace platform::report::testing;

namespace {

// All texts of a prepared report, page by page, in reading order.
QStringList AllTexts(const PreparedReport& pages)
{
    QStringList texts;
    for (int p = 0; p < pages.PageCount(); ++p)
        texts << pages.PageTexts(p);
    return texts;
}

QByteArray Page(const QByteArray& body, const QByteArray& extra = {})
{
    return "<zreport name=\"T\">" + extra + "<page font=\"DejaVu Sans\" size=\"9\">" + body + "</page></zreport>";
}

} // namespace

TEST(ReportEngine, GroupsTotalsAndPageNumbers)
{
    MemoryTable sales = SalesTable(100);
    Report report;
    report.LoadFromText(SalesTemplate(), QStringLiteral("sales.fr3"));
    report.RegisterDataset(QStringLiteral("dbSales"), &sales);
    ASSERT_TRUE(report.Prepare());
    const PreparedReport& pages = report.PreparedPages();
    ASSERT_EQ(pages.PageCount(), 3);

    const QStringList first = pages.PageTexts(0);
    ASSERT_GE(first.size(), 12);
    EXPECT_EQ(first[0].toStdString(), "Sales by account for O'Brien & Co");
    EXPECT_EQ(first[1].toStdString(), "Item");
    EXPECT_EQ(first[3].toStdString(), "Account A100");
    EXPECT_EQ(first.mid(4, 3).join(QLatin1Char('|')).toStdString(), "Consulting|01/03/2024|1,500.50");
    const QStringList texts = AllTexts(pages);
    const int totalA = texts.indexOf(QStringLiteral("Total A100"));
    ASSERT_GT(totalA, 0);
    EXPECT_EQ(texts[totalA + 1].toStdString(), "1,760.75");
    const int totalB = texts.indexOf(QStringLiteral("Total B200"));
    EXPECT_EQ(texts[totalB + 1].toStdString(), "1,700.00");
    EXPECT_EQ(texts[texts.indexOf(QStringLiteral("Credit")) + 2].toStdString(), "(300.00)");
    EXPECT_EQ(texts[texts.indexOf(QStringLiteral("Total C300")) + 1].toStdString(), "100.00");
    EXPECT_EQ(texts[texts.indexOf(QStringLiteral("Grand total")) + 1].toStdString(), "3,560.75");
    EXPECT_TRUE(texts.contains(QStringLiteral("105 lines")));
    // Every page has its header and its footer with the total page count; the title only once.
    for (int p = 0; p < 3; ++p) {
        const QStringList t = pages.PageTexts(p);
        EXPECT_TRUE(t.contains(QStringLiteral("Amount"))) << p;
        EXPECT_EQ(t.last().toStdString(), QStringLiteral("Page %1 of 3").arg(p + 1).toStdString());
    }
    EXPECT_EQ(texts.count(QStringLiteral("Sales by account for O'Brien & Co")), 1);
    // Rows keep their order across the page break and no row is lost or doubled.
    QStringList lines = texts.filter(QRegularExpression(QStringLiteral("^Line \\d{3}$")));
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.first().toStdString(), "Line 001");
    EXPECT_EQ(lines.last().toStdString(), "Line 100");
    // Nothing is placed over the page footer.
    for (const PreparedPage& page : pages.Pages()) {
        for (const PreparedItem& item : page.items) {
            if (item.text.startsWith(QLatin1String("Page ")))
                continue;
            EXPECT_LE(item.rect.bottom(), 297.0 - 10.0 - 6.0 + 1e-6) << item.text.toStdString();
        }
    }
}

TEST(ReportEngine, RefusesWhatIsNotATemplateWithAClearError)
{
    QTemporaryDir dir;
    auto write = [&dir](const char* name, const QByteArray& content) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    };
    struct Case {
        QString file;
        const char* mentions;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.fr3")), "does not exist"},
        {write("broken.fr3", "<zreport><page>"), "is not a readable template"},
        {write("vendor.fr3", "<?xml version=\"1.0\"?><TfrxReport Version=\"6\"/>"),
         "root element \"TfrxReport\", expected \"zreport\""},
        {write("binary.fr3", QByteArray("\x00\x01\x02garbage", 10)), "is not a readable template"},
        {write("badnumber.fr3", Page("<summary height=\"ten\"/>")), "attribute \"height\" of <summary> is not a number"},
        {write("badtag.fr3", Page("<band/>")), "line 1: unknown element <band> in <page>"},
        {write("norow.fr3", Page("<data dataset=\"x\"/>")), "<data> needs a <row>"},
        {write("badformat.fr3", Page("<summary><text format=\"0.00\"/></summary>")), "format must start with"},
    };
    for (const Case& c : cases) {
        Report report;
        try {
            report.LoadFromFile(c.file);
            ADD_FAILURE() << "loaded " << c.file.toStdString();
        } catch (const ReportError& e) {
            EXPECT_NE(e.message().indexOf(QString::fromUtf8(c.mentions)), -1) << e.what();
            EXPECT_NE(e.message().indexOf(c.file), -1) << "the error names the file: " << e.what();
        }
    }
}

TEST(ReportEngine, ErrorsWhilePreparingNameTheirCauseAndKeepEarlierPages)
{
    MemoryTable sales = SalesTable(0);
    Report report;
    report.RegisterDataset(QStringLiteral("dbSales"), &sales);
    report.LoadFromText(SalesTemplate(), QStringLiteral("sales"));
    ASSERT_TRUE(report.Prepare());
    const int pagesBefore = report.PreparedPages().PageCount();
    struct Case {
        QByteArray body;
        const char* mentions;
    };
    const Case cases[] = {
        {"<data dataset=\"dbNothing\"><row/></data>", "names the dataset \"dbNothing\""},
        {"<summary><text>[dbSales.NOFIELD]</text></summary>", "has no field \"NOFIELD\""},
        {"<summary><text>[Nobody]</text></summary>", "Unknown name \"Nobody\""},
        {"<summary><text>[SUM(dbSales.AMOUNT, NoBand)]</text></summary>", "names the data band \"NoBand\""},
        {"<summary><text>[1 +]</text></summary>", "Expression error"},
    };
    for (const Case& c : cases) {
        report.LoadFromText(Page(c.body), QStringLiteral("t"));
        try {
            report.Prepare(false);
            ADD_FAILURE() << "prepared " << c.body.toStdString();
        } catch (const ReportError& e) {
            EXPECT_NE(e.message().indexOf(QString::fromUtf8(c.mentions)), -1) << e.what();
        }
        EXPECT_EQ(report.PreparedPages().PageCount(), pagesBefore);
    }
}

TEST(ReportEngine, VariablesHoldExpressionTexts)
{
    Report report;
    report.LoadFromText(Page("<summary height=\"5\"><text width=\"100\" height=\"5\">[Customer]|[Rate * 2]|[ReportFullName]</text></summary>",
                             "<variables><variable name=\"Customer\">'Default'</variable></variables>"),
                        QStringLiteral("v"));
    report.SetVariable(QStringLiteral("customer"), QStringLiteral("'O''Brien'")); // names match in any case
    report.SetVariable(QStringLiteral("Rate"), QStringLiteral("12.5"));
    report.SetVariable(QStringLiteral("ReportFullName"), QStringLiteral("'C:\\Reports\\Invoice.fr3'"));
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(report.PreparedPages().PageTexts(0).value(0).toStdString(), "O'Brien|25|C:\\Reports\\Invoice.fr3");
    EXPECT_EQ(report.VariableNames().join(QLatin1Char(',')).toStdString(), "Customer,Rate,ReportFullName");

    report.SetVariable(QStringLiteral("Customer"), QStringLiteral("Customer + 'x'"));
    EXPECT_THROW(report.Prepare(), ReportError);
}

TEST(ReportEngine, RegisteredFunctionsAnswerInAnyLetterCase)
{
    Report report;
    report.AddFunction({QStringLiteral("function ZynRound( aValue : Double; aDecimalStart: integer; aDecimalEnd : integer ) : double"),
                        QStringLiteral("Zyn Tolvan"), QStringLiteral("Round from starting decimals to ending decimals")});
    report.AddFunction({QStringLiteral("function getDefaultTaxRate : Double"), QStringLiteral("Zyn Tolvan"), QString()});
    QStringList calls;
    report.SetUserFunctionHandler([&calls](const QString& name, const QVariantList& args, QVariant& result) {
        calls << name;
        if (name == QLatin1String("ZYNROUND")) {
            result = args[0].toDouble() + args[1].toInt() + args[2].toInt();
            return true;
        }
        return false; // getDefaultTaxRate: no answer, the result stays empty
    });
    report.LoadFromText(Page("<summary height=\"5\"><text width=\"100\" height=\"5\">[ZynRound(1, 2, 3)]/[zynround(1, 0, 0)]/[ZYNROUND(0, 1, 1)]/[getDefaultTaxRate()]</text></summary>"),
                        QStringLiteral("f"));
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(report.PreparedPages().PageTexts(0).value(0).toStdString(), "6/1/2/");
    EXPECT_EQ(calls.join(QLatin1Char(',')).toStdString(), "ZYNROUND,ZYNROUND,ZYNROUND,GETDEFAULTTAXRATE");
    EXPECT_EQ(report.Functions()[0].Name().toStdString(), "ZynRound");
}

TEST(ReportEngine, DetailRowsFollowTheirMasterWithFooters)
{
    MemoryTable docs({QStringLiteral("BILLNO"), QStringLiteral("NAME")});
    docs.AppendRow({QStringLiteral("BI000001"), QStringLiteral("Alpha")});
    docs.AppendRow({QStringLiteral("BI000002"), QStringLiteral("Beta")});
    docs.AppendRow({QStringLiteral("BI000003"), QStringLiteral("Gamma")});
    MemoryTable lines({QStringLiteral("BILLNO"), QStringLiteral("QTY"), QStringLiteral("RATE")});
    lines.AppendRow({QStringLiteral("BI000002"), 2, 100.0});
    lines.AppendRow({QStringLiteral("BI000001"), 1, 50.0});
    lines.AppendRow({QStringLiteral("BI000002"), 3, 10.0});
    Report report;
    report.RegisterDataset(QStringLiteral("dbDocs"), &docs);
    report.RegisterDataset(QStringLiteral("dbLines"), &lines);
    report.LoadFromText(Page(R"(
      <data dataset="dbDocs">
        <row height="5"><text width="50" height="5">Doc [dbDocs.BILLNO] [dbDocs.NAME]</text></row>
        <detail dataset="dbLines" link="BILLNO=BILLNO">
          <row height="5"><text left="10" width="50" height="5">[Line]: [dbLines.QTY] x [dbLines.RATE]</text></row>
          <footer height="5"><text left="10" width="50" height="5">Doc total [SUM(dbLines.QTY * dbLines.RATE)]</text></footer>
        </detail>
      </data>)"),
                        QStringLiteral("d"));
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(report.PreparedPages().PageTexts(0).join(QLatin1Char('|')).toStdString(),
              "Doc BI000001 Alpha|1: 1 x 50|Doc total 50|Doc BI000002 Beta|1: 2 x 100|2: 3 x 10|Doc total 230|"
              "Doc BI000003 Gamma");
}

TEST(ReportEngine, AppendingDocumentsKeepsEarlierPagesAndNumbersEachRun)
{
    MemoryTable doc({QStringLiteral("BILLNO")});
    Report report;
    report.RegisterDataset(QStringLiteral("dbDoc"), &doc);
    report.LoadFromText(Page(R"(<data dataset="dbDoc"><row height="5"><text width="50" height="5">[dbDoc.BILLNO]</text></row></data>
        <pagefooter height="5"><text width="50" height="5">Page [Page] of [TotalPages]</text></pagefooter>)"),
                        QStringLiteral("doc"));
    for (const char* number : {"BI000001", "BI000002", "BI000003"}) {
        doc.Clear();
        doc.AppendRow({QString::fromUtf8(number)});
        ASSERT_TRUE(report.Prepare(false));
    }
    const PreparedReport& pages = report.PreparedPages();
    ASSERT_EQ(pages.PageCount(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(pages.PageTexts(p).join(QLatin1Char('|')).toStdString(),
                  QStringLiteral("BI00000%1|Page 1 of 1").arg(p + 1).toStdString());
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(report.PreparedPages().PageCount(), 1);
}

TEST(ReportEngine, CrossTabFilledByTheProgramBeforeItPrints)
{
    Report report;
    report.LoadFromText(Page(R"(<reporttitle height="10"><text width="100" height="5">[Month]</text>
        <crosstab name="Calendar" top="6" rowheaderwidth="10" columnwidth="25" sort="false" html="true"/></reporttitle>)"),
                        QStringLiteral("calendar"));
    report.SetVariable(QStringLiteral("Month"), QStringLiteral("'March 2024'"));
    int calls = 0;
    report.SetBeforePrint([&calls](const ReportObject& object, CrossTab* crossTab) {
        ASSERT_NE(crossTab, nullptr);
        EXPECT_EQ(object.name.toStdString(), "Calendar");
        ++calls;
        crossTab->AddValue({1}, {QStringLiteral("Monday")}, {QStringLiteral("<b>4</b><br>")});
        crossTab->AddValue({1}, {QStringLiteral("Tuesday")}, {QStringLiteral("<b>5</b><br>")});
        crossTab->AddValue({2}, {QStringLiteral("Monday")}, {QStringLiteral("<b>11</b><br>")});
        crossTab->AddValue({2}, {QStringLiteral("Monday")}, {QStringLiteral("<FONT Color=\"#FF0000\">AB  0.00  </FONT><br>")});
    });
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(report.PreparedPages().PageTexts(0).join(QLatin1Char('|')).toStdString(),
              "March 2024||Monday|Tuesday|1|<b>4</b><br>|<b>5</b><br>|2|"
              "<b>11</b><br><FONT Color=\"#FF0000\">AB  0.00  </FONT><br>|");
    // The html cell with two lines is taller than the one-line cells of row 1.
    double row1 = 0, row2 = 0;
    for (const PreparedItem& item : report.PreparedPages().Pages()[0].items) {
        if (item.text == QLatin1String("1")) row1 = item.rect.height();
        if (item.text == QLatin1String("2")) row2 = item.rect.height();
    }
    EXPECT_GT(row2, row1);
}

TEST(ReportEngine, CrossTabFromADatasetSumsItsCells)
{
    MemoryTable hours({QStringLiteral("EMP"), QStringLiteral("DAY"), QStringLiteral("HRS")});
    hours.AppendRow({QStringLiteral("ZB"), QStringLiteral("Tue"), 2.0});
    hours.AppendRow({QStringLiteral("AA"), QStringLiteral("Mon"), 1.5});
    hours.AppendRow({QStringLiteral("ZB"), QStringLiteral("Tue"), 3.0});
    Report report;
    report.RegisterDataset(QStringLiteral("dbHours"), &hours);
    report.LoadFromText(Page(R"(<summary height="1"><crosstab dataset="dbHours" rows="dbHours.EMP" columns="dbHours.DAY"
        cells="dbHours.HRS" format="number:0.00"/></summary>)"),
                        QStringLiteral("x"));
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(report.PreparedPages().PageTexts(0).join(QLatin1Char('|')).toStdString(),
              "|Mon|Tue|AA|1.50||ZB||5.00");
}

TEST(ReportEngine, StretchedTextGrowsItsBandAndTheFramesBeside)
{
    MemoryTable notes({QStringLiteral("TXT")});
    notes.AppendRow({QStringLiteral("short")});
    notes.AppendRow({QString(QStringLiteral("long words ")).repeated(40)});
    notes.AppendRow({QStringLiteral("after")});
    Report report;
    report.RegisterDataset(QStringLiteral("dbNotes"), &notes);
    report.LoadFromText(Page(R"(<data dataset="dbNotes"><row height="5">
        <text width="60" height="5" stretch="true">[dbNotes.TXT]</text>
        <text left="60" width="20" height="5" frame="all">[Line]</text>
        <text left="80" width="60" height="5" stretch="true" frame="all">two
lines</text></row></data>)"),
                        QStringLiteral("s"));
    ASSERT_TRUE(report.Prepare());
    std::vector<QRectF> texts, numbers, shortStretched;
    for (const PreparedItem& item : report.PreparedPages().Pages()[0].items)
        (item.rect.left() < 69 ? texts : item.rect.left() < 89 ? numbers : shortStretched).push_back(item.rect);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_GT(texts[1].height(), 15.0);
    EXPECT_DOUBLE_EQ(texts[2].top(), texts[1].bottom());
    EXPECT_DOUBLE_EQ(numbers[1].height(), texts[1].height());
    EXPECT_DOUBLE_EQ(shortStretched[1].height(), texts[1].height()); // stretched less, still level
    EXPECT_GT(shortStretched[0].height(), 5.0);                         // two lines need more than 5 mm
    EXPECT_DOUBLE_EQ(texts[0].height(), shortStretched[0].height());
}

TEST(ReportEngine, DialogValuesSetByTheProgramReachTheReport)
{
    Report report;
    report.LoadFromText(Page(R"(<summary height="5"><text width="150" height="5">[edtName.Text]/[dtFrom.Date]/[chkAll.Checked]/[cbOrder.Text]</text></summary>)",
                             R"(<dialog name="DialogPage1"><edit name="edtName" text="x"/><dateedit name="dtFrom" date="2024-01-01"/>
                                <checkbox name="chkAll"/><combobox name="cbOrder" items="Employee|Customer" itemindex="0"/></dialog>)"),
                        QStringLiteral("dlg"));
    int shown = 0;
    report.SetDialogRunner([&shown](DialogPageDef& page) {
        ++shown;
        page.controls[0].text = QStringLiteral("Smith");
        return true;
    });
    DialogPageDef& dialog = report.Definition().dialogs[0];
    dialog.controls[1].date = QDate(2024, 5, 31);
    dialog.controls[2].checked = true;
    dialog.controls[3].itemIndex = 1;
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(report.PreparedPages().PageTexts(0).value(0).toStdString(), "Smith/31/05/2024/True/Customer");

    dialog.visible = false; // the runner hides dialog pages: nothing is shown
    ASSERT_TRUE(report.Prepare());
    EXPECT_EQ(shown, 1);
    dialog.visible = true;
    report.SetDialogRunner([](DialogPageDef&) { return false; });
    EXPECT_FALSE(report.Prepare(false));
    EXPECT_EQ(report.PreparedPages().PageCount(), 1);
}

TEST(MemoryTable, SortsByFieldsAndRefusesUnknownOnes)
{
    MemoryTable t({QStringLiteral("NAME"), QStringLiteral("AMOUNT")});
    t.AppendRow({QStringLiteral("b"), 2});
    t.AppendRow({QStringLiteral("a"), 1});
    t.AppendRow({QStringLiteral("b"), 5});
    t.AppendRow({QVariant(), 9});
    t.Sort(QStringLiteral("name, AMOUNT desc"));
    QStringList order;
    for (bool ok = t.First(); ok; ok = t.Next())
        order << t.Value(0).toString() + t.Value(1).toString();
    EXPECT_EQ(order.join(QLatin1Char(',')).toStdString(), "9,a1,b5,b2");
    EXPECT_EQ(t.RowCount(), 4);
    EXPECT_THROW(t.Sort(QStringLiteral("NOPE")), ReportError);
}

TEST(ReportEngine, PicturesLinesAndRectangles)
{
    QTemporaryDir dir;
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    MemoryTable items({QStringLiteral("PICTURE")});
    items.AppendRow({QStringLiteral("logo.png")});
    items.AppendRow({QStringLiteral("missing.png")});
    QFile file(dir.filePath(QStringLiteral("pictures.fr3")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Page(R"(<reporttitle height="20">
        <picture name="Logo" left="0" top="0" width="40" height="40" file="logo.png"/>
        <line left="0" top="19" width="190" height="0" linewidth="0.5"/>
        <rect left="100" top="0" width="20" height="10" fill="#00FF00"/></reporttitle>
      <data dataset="dbItems"><row height="10"><picture width="10" height="10" keepaspect="false" expression="dbItems.PICTURE"/></row></data>)"));
    file.close();
    Report report;
    report.RegisterDataset(QStringLiteral("dbItems"), &items);
    report.LoadFromFile(file.fileName());
    ASSERT_TRUE(report.Prepare());
    const PreparedReport& pages = report.PreparedPages();
    std::vector<const PreparedItem*> images, lines, rects;
    for (const PreparedItem& item : pages.Pages()[0].items) {
        if (item.kind == PreparedItem::Kind::Image) images.push_back(&item);
        if (item.kind == PreparedItem::Kind::Line) lines.push_back(&item);
        if (item.kind == PreparedItem::Kind::Rect) rects.push_back(&item);
    }
    ASSERT_EQ(images.size(), 2u); // the missing file shows nothing
    EXPECT_EQ(images[0]->rect, QRectF(10, 10, 40, 20));  // kept its 2:1 shape inside 40 x 40
    EXPECT_EQ(images[1]->rect, QRectF(10, 30, 10, 10));  // stretched to the box
    EXPECT_EQ(images[0]->image, images[1]->image);       // one copy of the file
    EXPECT_EQ(pages.Image(images[0]->image).size(), QSize(200, 100));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->rect, QRectF(10, 29, 190, 0));
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(pages.Style(rects[0]->style).fill, QColor(0, 255, 0));
    // The red logo and green box are painted where they belong.
    const QImage page = RenderPageImage(pages, 0, 25.4); // one pixel per millimetre
    EXPECT_EQ(page.pixelColor(30, 20), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(115, 15), QColor(0, 255, 0));
    EXPECT_EQ(page.pixelColor(150, 100), QColor(Qt::white));
}

TEST(ReportEngine, PageFooterTotalsCountTheRowsOfTheirPage)
{
    MemoryTable rows({QStringLiteral("N")});
    for (int i = 1; i <= 60; ++i)
        rows.AppendRow({i});
    Report report;
    report.RegisterDataset(QStringLiteral("dbRows"), &rows);
    report.LoadFromText(Page(R"(<data dataset="dbRows"><row height="10"><text width="20" height="5">[dbRows.N] [SUM(dbRows.N)]</text></row></data>
        <pagefooter height="5"><text width="100" height="5">rows [COUNT()] sum [SUM(dbRows.N)]</text></pagefooter>)"),
                        QStringLiteral("p"));
    ASSERT_TRUE(report.Prepare());
    const PreparedReport& pages = report.PreparedPages();
    ASSERT_EQ(pages.PageCount(), 3); // 27 rows of 10 mm fit above the footer
    EXPECT_EQ(pages.PageTexts(0).last().toStdString(), "rows 27 sum 378");
    EXPECT_EQ(pages.PageTexts(1).first().toStdString(), "28 406"); // a running total includes its row
    EXPECT_EQ(pages.PageTexts(1).last().toStdString(), "rows 27 sum 1107");
    EXPECT_EQ(pages.PageTexts(2).last().toStdString(), "rows 6 sum 345");
}

TEST(ReportEngine, PrintOptionsComeFromTheTemplate)
{
    Report report;
    report.LoadFromText(R"(<zreport name="p" printer="Accounts HP" printdialog="false" copies="2"><page/></zreport>)", QStringLiteral("p"));
    EXPECT_EQ(report.Print().printerName.toStdString(), "Accounts HP");
    EXPECT_FALSE(report.Print().showDialog);
    EXPECT_EQ(report.Print().copies, 2);
    report.LoadFromText(R"(<zreport name="q"><page/></zreport>)", QStringLiteral("q"));
    EXPECT_TRUE(report.Print().printerName.isEmpty());
    EXPECT_TRUE(report.Print().showDialog);
}
