/*
 * Sends three bills to each kind of destination and checks what comes out: PDF files, queued
 * mails, previews and print jobs. The bills are written in a transaction that stays open, and
 * DocumentOutput works within it, so queue rows and files can be undone together with the run. A
 * run goes through Start, one Document call per bill and Finish, and ClaimFiles can check the file
 * names beforehand. The later tests settle which existing files a run may replace, and the last
 * one measures the layout of the prepared page.
 */
#include "desktop/billing/DocumentOutput.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"
#include "platform/report/PageRenderer.h"

#include <QDir>
#include <QFile>

#include <functional>

using namespace desktop;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

// A fixed clock makes the time in file names predictable: this one gives Bill_20260331140509.pdf.
const QDateTime kNow(QDate(2026, 3, 31), QTime(14, 5, 9));
const QString kNoSuchPrinter = "the printer \"No Such Printer 7\" is not installed";

// Three bills written in a run that the test keeps open: BI000001 for C1 (document address, 10 %
// discount), BI000002 for C2 (no address), BI000003 for C3 (plain address).
class DocumentOutputTest : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        // Kept open for the whole test. Whatever the writer and the output store stays invisible
        // to other transactions until a test commits it.
        tr = std::make_unique<Transaction>(data->zynDB, TransactionKind::Write);
        writer = std::make_unique<DocumentWriter>(*tr);
        const struct {
            const char* account;
            const char* number;
            double discount;
        } documents[] = {{"C1", "BI000001", 10.0}, {"C2", "BI000002", 0.0}, {"C3", "BI000003", 0.0}};
        for (const auto& d : documents) {
            const qint64 entry = addEntry(d.account, {{"BILLED", 1}});
            writer->InsertDocumentRow({entry, d.number, QDate(2026, 3, 31), kDocInvoice, d.discount, "March fees"});
        }
    }

    // Outputs the three documents to the destination.
    DocumentOutput& outputAll(int destination, std::optional<qint64> group = std::nullopt)
    {
        output = std::make_unique<DocumentOutput>(*writer, OutputPorts{report, pdf, ui, [] { return kNow; }}, destination);
        // Start loads the layout before the first document, and Finish completes the output once
        // the last one is in. The second character of the account is the bill's digit, so C2 leads
        // to BI000002.
        output->Start(kBillLayout);
        for (const char* account : {"C1", "C2", "C3"})
            output->Document(QString("BI00000%1").arg(account[1]), account, kRecTypeBill, group);
        output->Finish();
        return *output;
    }

    // Reads through the run's own transaction, because the queue rows are not committed yet and
    // another one would not see them. A mail without a group shows -1: joining a NULL with ||
    // would make the whole row NULL.
    QStringList queued()
    {
        platform::firebird::Query q(data->zynDB, *tr,
                                    "SELECT ATTACHFILE || ',' || ACCOUNT || ',' || RECTYPE || ',' || EMAILSENT || ',' || "
                                    "COALESCE(EMLATTACHMENT, -1) FROM EMAILSEND ORDER BY ID");
        QStringList rows;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            rows << q.Fields(0).AsString();
        return rows;
    }

    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    std::unique_ptr<Transaction> tr;
    std::unique_ptr<DocumentWriter> writer;
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
    // Declared last and therefore destroyed first, while the writer, transaction, report and ports
    // it uses still exist.
    std::unique_ptr<DocumentOutput> output;
};

} // namespace

TEST_F(DocumentOutputTest, CombinedPdfHoldsEveryDocumentAndOpens)
{
    const DocumentOutput& out = outputAll(bdPdfCombined);
    const QString file = pdfFolder() + "Bill_20260331140509.pdf";
    ASSERT_EQ(out.Files(), QStringList{file});
    EXPECT_EQ(ui.opened, QStringList{file});
    ASSERT_FALSE(messages.asked().isEmpty()) << "written without a dialog: the user is told where";
    EXPECT_EQ(messages.asked().last().instruction, "The documents were written to one PDF file");
    EXPECT_EQ(messages.asked().last().content, QDir::toNativeSeparators(file));
    // The extracted text separates pages by form feeds. Skipping empty parts drops what follows
    // the last one, so the count is the number of pages.
    const QStringList pages = PdfText(file).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pages[i].contains(QString("Invoice BI00000%1").arg(i + 1))) << pages[i].toStdString();
        EXPECT_TRUE(pages[i].contains(QString("Work for C%1").arg(i + 1)));
    }
    // 2 h at 100, 10 % discount, 15 % VAT on the rest.
    for (const char* amount : {"First Customer", "1 Main Road", "Sub total", "200.00", "Discount 10%", "(20.00)", "27.00", "207.00"})
        EXPECT_TRUE(pages[0].contains(amount)) << amount;
    // C2 has no discount: 200.00 plus 15 % VAT of 30.00 makes 230.00.
    EXPECT_TRUE(pages[1].contains("230.00")) << pages[1].toStdString();
    EXPECT_TRUE(queued().isEmpty());
    // Destroying the output is what restores the dialog switch. The reference out points to this
    // object and must not be used from here on.
    output.reset();
    EXPECT_TRUE(pdf.Options().showDialog) << "the export dialog is back on once the output ends";
}

TEST_F(DocumentOutputTest, IndividualPdfsOnePerDocumentByTrimmedNumber)
{
    const DocumentOutput& out = outputAll(bdPdfIndividual);
    ASSERT_EQ(out.Files(), QStringList({pdfFolder() + "BI000001.pdf", pdfFolder() + "BI000002.pdf", pdfFolder() + "BI000003.pdf"}));
    for (int i = 1; i <= 3; ++i) {
        const QString text = PdfText(out.Files()[i - 1]);
        EXPECT_TRUE(text.contains(QString("Invoice BI00000%1").arg(i)));
        // Each file is searched for the work of all three customers, and only its own may be
        // found. This catches pages of an earlier document carried over into the next file.
        for (int other = 1; other <= 3; ++other)
            EXPECT_EQ(text.contains(QString("Work for C%1").arg(other)), other == i) << i << other;
    }
    EXPECT_TRUE(ui.opened.isEmpty());
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_EQ(ui.previews, 0);
}

TEST_F(DocumentOutputTest, EmailPdfQueuesForTheDocumentAddressAndPrintsTheRest)
{
    // The layouts name a printer that does not exist, so the test prints nothing and can check how
    // a failed print is reported.
    useLayoutsNamingPrinter("No Such Printer 7");
    const DocumentOutput& out = outputAll(bdEmailPdf, 7);
    // The columns are file, account, record type, sent flag and group. C1 and C3 are queued in
    // group 7, and C3's plain address serves where it has no document address.
    EXPECT_EQ(queued(), QStringList({pdfFolder() + "BI000001.pdf,C1,1,0,7", pdfFolder() + "BI000003.pdf,C3,1,0,7"}));
    // Sent to the layout's printer, which is not there: not printed, and shown in the preview.
    EXPECT_EQ(out.PrintedForWantOfAddress().printed, QStringList());
    ASSERT_EQ(out.PrintedForWantOfAddress().notPrinted.size(), 1);
    EXPECT_EQ(out.PrintedForWantOfAddress().notPrinted[0].number, "BI000002");
    EXPECT_EQ(out.PrintedForWantOfAddress().notPrinted[0].why, kNoSuchPrinter);
    EXPECT_EQ(ui.previews, 1);
    EXPECT_EQ(ui.printDialogs, 0) << "sent to the printer without asking for one";
    EXPECT_TRUE(report.Print().showDialog) << "the print dialog switch is back on";
    EXPECT_EQ(out.Files().size(), 3);

    // The queue and the files commit or roll back with the run: no copy of a document that was
    // never committed stays.
    tr->Rollback();
    // The rollback comes first, then the output is destroyed. After both, neither a queue row nor
    // a file of the run may be left, and the Hidden filter makes sure that names starting with a
    // dot are found too.
    output.reset();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILSEND"), "0");
    EXPECT_EQ(QDir(pdfFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(DocumentOutputTest, ACreditNoteForACustomerWithoutAddressIsPrintedNotQueued)
{
    useLayoutsNamingPrinter("No Such Printer 7");
    const qint64 entry = addEntry("C2", {{"BILLED", 1}});
    writer->InsertDocumentRow({entry, "CF000001", QDate(2026, 3, 31), kDocCreditNote, 0, ""});
    DocumentOutput out(*writer, {report, pdf, ui, [] { return kNow; }}, bdEmailPdf);
    out.Start(kCreditLayout);
    out.Document("CF000001", "C2", kRecTypeCredit, std::nullopt);
    out.Finish("Credit_");
    EXPECT_TRUE(queued().isEmpty()) << "a queued mail without address would wait forever";
    ASSERT_EQ(out.PrintedForWantOfAddress().notPrinted.size(), 1);
    EXPECT_EQ(out.PrintedForWantOfAddress().notPrinted[0].number, "CF000001");
    // The PDF is written although the note was not mailed. It is named after the document number
    // and not after the prefix passed to Finish.
    EXPECT_TRUE(PdfText(pdfFolder() + "CF000001.pdf").contains("Work for C2"));
}

TEST_F(DocumentOutputTest, WindowAndPrinterCollectThePages)
{
    outputAll(bdWindow);
    EXPECT_EQ(ui.previews, 1);
    EXPECT_EQ(ui.previewPages, 3);

    // The printer with its dialog; a cancelled dialog shows the preview instead.
    ui.previews = ui.previewPages = 0;
    // A file name here makes the recorder act as an accepted print dialog that prints into that
    // file. The empty name set further down acts as a cancelled one.
    ui.printToPdf = QDir(pdfFolder()).filePath("printed.pdf");
    outputAll(bdPrinter);
    EXPECT_EQ(ui.printDialogs, 1);
    EXPECT_EQ(ui.previews, 0);
    // The heading occurs once per bill, so three of them mean that the bills went out as one print
    // job.
    EXPECT_EQ(PdfText(ui.printToPdf).count("TAX INVOICE"), 3);
    ui.printToPdf.clear();
    outputAll(bdPrinter);
    EXPECT_EQ(ui.previews, 1);
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(DocumentOutputTest, APdfOfAnotherDocumentIsNotOverwritten)
{
    // A reprint of the same documents replaces this company's own files.
    outputAll(bdPdfIndividual);
    const QString own = pdfFolder() + "BI000002.pdf";
    // The second run finds the files of the first and replaces them without an error, because they
    // are this company's own.
    outputAll(bdPdfIndividual);
    EXPECT_TRUE(PdfText(own).contains("Invoice BI000002"));
    EXPECT_TRUE(QDir(pdfFolder()).entryList({"*.part"}, QDir::Files).isEmpty()) << "written under a name of its own, then put in place";

    // Files of that name this company did not write for its documents.
    const auto otherCompanys = [&] {
        // Builds a PDF with the right document number as its title but another company's mark as
        // its author. It shows that a matching title alone does not permit overwriting. The
        // dialogs are off so that the export runs unattended into the given name.
        platform::report::PdfExport other;
        other.title = "BI000002";
        other.author = "ZYN719 0123456789abcdef";
        other.Options().showDialog = false;
        other.Options().openAfterExport = false;
        other.Options().fileName = own;
        other.Export(report.PreparedPages(), ui);
    };
    const auto write = [&](const QByteArray& content) {
        // The returned function runs later, when the parameter content no longer exists, so it
        // takes a copy of it. The name own lives as long as the test and can be referred to.
        return [&, content] {
            QFile file(own);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
    };
    // A file that is empty or breaks off before its end marker counts as left by a stopped run and
    // may be replaced. That no longer holds once a committed document has the number, as the last
    // case shows: the file might then be that document's copy.
    const struct {
        const char* name;
        std::function<void()> make;
        bool numberCommitted;
        bool overwritten;
    } cases[] = {
        {"another company's document", otherCompanys, false, false},
        {"a finished PDF of another program", write("%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n"), false, false},
        {"a file a stopped run left unfinished", write("%PDF-1.4\n1 0 obj <<"), false, true},
        {"an empty file a stopped run left", write(""), false, true},
        {"an unfinished file of a number a document has", write("%PDF-1.4\n1 0 obj <<"), true, false},
    };
    for (const auto& c : cases) {
        QFile::remove(own);
        // The row is committed, unlike the run's own BI000002 in the open transaction. It is
        // removed before each case so that it counts only where numberCommitted is set. The BILLID
        // of -1 keeps it apart from the entries.
        run("DELETE FROM BILLINGDOCS WHERE BILLID = -1");
        if (c.numberCommitted)
            insert("BILLINGDOCS", {{"BILLID", -1}, {"BILLNO", "BI000002"}, {"DOCTYPE", 103}});
        c.make();
        QFile before(own);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray content = before.readAll();
        // Both outcomes are checked: a run that returns must have been allowed to overwrite, and
        // one that throws must have been meant to refuse and must leave the file byte for byte as
        // it was.
        try {
            outputAll(bdPdfIndividual);
            EXPECT_TRUE(c.overwritten) << c.name << ": overwritten";
            EXPECT_TRUE(PdfText(own).contains("Invoice BI000002")) << c.name;
        } catch (const maker::EZYNError& e) {
            EXPECT_FALSE(c.overwritten) << c.name << ": " << e.message().toStdString();
            EXPECT_EQ(e.message(), "The file " + QDir::toNativeSeparators(own) + " was not overwritten: it is not this company's "
                                   "document BI000002. Move or rename it, then run again.");
            QFile after(own);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), content) << c.name;
        }
    }
}

TEST_F(DocumentOutputTest, ARunClaimsItsFilesBeforeItWritesAny)
{
    // The first run makes files of the company's own. Then the first and third are removed and the
    // second is replaced by a finished PDF of foreign origin, so that the obstacle sits in the
    // middle of the list.
    outputAll(bdPdfIndividual);
    QFile::remove(pdfFolder() + "BI000001.pdf");
    QFile::remove(pdfFolder() + "BI000003.pdf");
    QFile foreign(pdfFolder() + "BI000002.pdf");
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("%PDF-1.4\ntrailer <<>>\n%%EOF\n");
    foreign.close();
    DocumentOutput out(*writer, {report, pdf, ui, [] { return kNow; }}, bdPdfIndividual);
    out.Start(kBillLayout);
    try {
        out.ClaimFiles({"BI000001", "BI000002", "BI000003"});
        // Reached only if ClaimFiles did not throw, which would mean that it accepted the foreign
        // file.
        ADD_FAILURE() << "claimed";
    } catch (const maker::EZYNError& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(pdfFolder() + "BI000002.pdf"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Nothing was written")) << e.message().toStdString();
    }
    // BI000001 comes before the refused name in the list, yet no file of it exists. The claim as a
    // whole leaves the folder as it found it.
    EXPECT_EQ(QDir(pdfFolder()).entryList(QDir::Files), QStringList{"BI000002.pdf"});
    out.ClaimFiles({"BI000001", "BI000003"}); // its own and free names are claimed without a word
}

// A claim removes no file the program did not write, whatever its name: not even one that looks like
// a file left half-written, of a number the run is about to write.
TEST_F(DocumentOutputTest, AClaimRemovesNoFileItDidNotWrite)
{
    // Two of the names contain numbers that are claimed below, and the third starts with a dot.
    // All three hold an unfinished PDF, so they look just like remains of an earlier run.
    const QStringList left{"BI000001.pdf.aB3dE9.part", "BI000005.pdf.Qw12eR.part", ".zyn719-run-x1-y2.part"};
    for (const QString& name : left) {
        QFile file(pdfFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n1 0 obj <<");
    }
    DocumentOutput out(*writer, {report, pdf, ui, [] { return kNow; }}, bdPdfIndividual);
    out.Start(kBillLayout);
    out.ClaimFiles({"BI000001", "BI000005"});
    // The dot file is listed only because of the Hidden filter, and it sorts first. The list is
    // complete, so the claim has not left a .part file of its own either.
    EXPECT_EQ(QDir(pdfFolder()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList({left[2], left[0], left[1]}));
}

TEST_F(DocumentOutputTest, ACompanyMovedOrRenamedStillOverwritesItsOwnFiles)
{
    outputAll(bdPdfIndividual);
    // The bills have to be committed to be in the copied database. After that the writer goes
    // before the transaction it works in.
    tr->Commit();
    writer.reset();
    tr.reset();
    // The company's database as another file: its copy under a new name.
    const QString moved = QFileInfo(company.path()).dir().filePath("renamed.fdb");
    // The connection is closed before copying, so that the file is complete and not in use.
    data->zynDB.Disconnect();
    ASSERT_TRUE(QFile::copy(company.path(), moved));
    data->zynDB.Connect(moved, testing_support::TempDatabase::user(), testing_support::TempDatabase::password());
    tr = std::make_unique<Transaction>(data->zynDB, TransactionKind::Write);
    writer = std::make_unique<DocumentWriter>(*tr);
    // The bills are not written again, since they came along in the copy. That this run succeeds
    // shows that ownership of a file does not hang on the path or name of the database.
    outputAll(bdPdfIndividual);
    EXPECT_TRUE(PdfText(pdfFolder() + "BI000002.pdf").contains("Invoice BI000002"));
    // The transaction has to end before its connection is closed, and the connection before the
    // file can be removed.
    tr->Rollback();
    data->zynDB.Disconnect();
    QFile::remove(moved);
}

// A row of the bill grows with its texts: a name that wraps pushes the next row down, and a work text
// of one long unbroken word is broken inside the word instead of being cut at the column's edge.
TEST_F(DocumentOutputTest, BillRowsGrowWithAWrappingNameAndAnUnbrokenWorkText)
{
    {
        Transaction rename(data->zynDB, TransactionKind::Write);
        platform::firebird::Query q(data->zynDB, rename, "UPDATE ZYNUSERS SET FULLNAME = 'Evangeline Maximiliana Employee-Smythe'");
        q.ExecQuery();
        rename.Commit();
    }
    // The word has 9 + 130 + 3 = 142 characters and no spaces, far more than one line of the
    // column holds.
    const QString token = "Reference" + QString(130, 'x') + "End"; // no place to break between words
    const qint64 first = addEntry("C1", {{"BILLED", 1}});
    insert("BILLINGNOTES", {{"ID", first}, {"NOTES", token}});
    // The second entry has a date of its own, which makes its row easy to find as "03/03/2026" on
    // the page.
    const qint64 second = addEntry("C1", {{"BILLED", 1}, {"WORKDATE", QDate(2026, 3, 3)}});
    for (const qint64 entry : {first, second})
        writer->InsertDocumentRow({entry, "BI000004", QDate(2026, 3, 31), kDocInvoice, 0.0, ""});

    output = std::make_unique<DocumentOutput>(*writer, OutputPorts{report, pdf, ui, [] { return kNow; }}, bdWindow);
    output->Start(kBillLayout);
    output->Document("BI000004", "C1", kRecTypeBill, std::nullopt);
    output->Finish();
    const auto& items = report.PreparedPages().Pages().at(0).items;
    // Returns the first item with exactly this text, or a null pointer. The work text can be found
    // this way because an item keeps its whole text even when it is drawn on several lines. The
    // pointers lead into the prepared pages and hold only until these are built again.
    const auto find = [&items](const QString& text) -> const platform::report::PreparedItem* {
        for (const auto& item : items)
            if (item.text == text)
                return &item;
        return nullptr;
    };
    const auto* name = find("Evangeline Maximiliana Employee-Smythe");
    const auto* notes = find(token);
    const auto* nextDate = find("03/03/2026");
    // The heights and positions below are read through these pointers, so a missing item has to
    // end the test here.
    ASSERT_TRUE(name && notes && nextDate);
    EXPECT_GT(name->rect.height(), 6.0) << "the wrapping name makes its row taller";
    EXPECT_GT(notes->rect.height(), 2 * 4.0) << "the unbroken work text takes as many lines as it needs";
    // The tolerance of 0.01 allows for rounding when the positions are added up; rows that just
    // touch are fine.
    EXPECT_GE(nextDate->rect.top(), name->rect.bottom() - 0.01) << "the next row starts below the name";
    EXPECT_GE(nextDate->rect.top(), notes->rect.bottom() - 0.01) << "and below the work text";
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(platform::report::RenderPageImage(report.PreparedPages(), 0, 100).save(QDir::currentPath() + "/screenshots/bill-rows-grow.png"));
}
