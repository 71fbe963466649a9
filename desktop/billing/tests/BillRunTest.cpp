#include "desktop/billing/BillRun.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/MailQueue.h"
#include "desktop/core/SettingsFile.h"
#include "testing/PartSwapper.h"
#include "testing/smtp/MailServer.h"

#include <QFile>
#include <QLocale>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace desktop;

namespace {

const QDate kBillDate(2026, 3, 31);

class BillRunTest : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        bills = std::make_unique<BillRun>(*data);
        bills->billDate = kBillDate;
        bills->destination = bdPdfIndividual;
    }

    OutputPorts ports(int pdfWriters = 0)
    {
        return {report, pdf, ui, [] { return QDateTime(kBillDate, QTime(9, 0)); }, pdfWriters};
    }

    // Loads the accounts and runs with the given answers to the two questions (and No to sending).
    bool createWith(int proceed, int confirm, const BillRunPorts& runPorts = {})
    {
        bills->Load();
        messages.answer(proceed).answer(confirm).answer(maker::mrNo);
        return bills->Create(ports(), runPorts);
    }

    QString billNoOf(qint64 entry)
    {
        return scalar(QString("SELECT BILLNO FROM BILLINGDOCS WHERE BILLID = %1").arg(entry));
    }

    // Every file of the PDF folder, hidden ones included.
    QStringList files() const { return QDir(pdfFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }

    // Instruction and content of every message, in order.
    QStringList said() const
    {
        QStringList texts;
        for (const auto& m : messages.asked())
            texts << (m.instruction.isEmpty() ? QString() : m.instruction + ": ") + m.content;
        return texts;
    }

    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    std::unique_ptr<BillRun> bills;
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
};

} // namespace

TEST_F(BillRunTest, TheAccountListAndItsBillableValue)
{
    addEntry("C1");                                       // 200
    addEntry("C1", {{"QTY", 1.5}, {"RATE", 80.0}});       // 120
    addEntry("C1", {{"READYTOBILL", 0}});                 // 200, not flagged ready
    addEntry("C1", {{"CONTRACTTIME", 1}});                // covered by the contract fee
    addEntry("C1", {{"BILLED", 1}});                      // billed already
    addEntry("C2", {{"BILLTYPE", 2}});                    // only not chargeable and do-not-bill work
    addEntry("C2", {{"BILLTYPE", 3}});
    addEntry("C3", {{"BILLABLE", 0}});
    addEntry("NOCUST");                                   // no customer row: not listed
    struct Case {
        bool readyOnly;
        QStringList rows;
    } cases[] = {
        {true, {"C1 First Customer 320", "C2 Second Customer 0", "C3 Third Customer 0"}},
        {false, {"C1 First Customer 520", "C2 Second Customer 0", "C3 Third Customer 0"}},
    };
    for (const Case& c : cases) {
        bills->readyToBillOnly = c.readyOnly;
        bills->Load();
        QStringList rows;
        for (const BillAccount& a : bills->accounts) {
            rows << QString("%1 %2 %3").arg(a.account, a.name).arg(a.value);
            EXPECT_TRUE(a.bill);
            EXPECT_EQ(a.discount, 0);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(BillRunTest, DocumentsSplitBySeparateBillFlagAndByActivityAndBillTypeTogether)
{
    const qint64 plainA1 = addEntry("C1", {{"RATEID", "A1"}});
    const qint64 plainA2 = addEntry("C1", {{"RATEID", "A2"}});
    const qint64 sepA1 = addEntry("C1", {{"BILLSEP", 1}, {"RATEID", "A1"}});
    const qint64 sepA2 = addEntry("C1", {{"BILLSEP", 1}, {"RATEID", "A2"}});        // other activity, same type: shares
    const qint64 sepA1Type2 = addEntry("C1", {{"BILLSEP", 1}, {"RATEID", "A1"}, {"BILLTYPE", 2}}); // same activity: shares
    const qint64 sepA2Type2 = addEntry("C1", {{"BILLSEP", 1}, {"RATEID", "A2"}, {"BILLTYPE", 2}}); // both differ: new
    const qint64 expense = addEntry("C1", {{"RATETYPE", 2}, {"RATEID", "X1"}, {"QTY", 1.0}, {"RATE", 4.5}});
    const qint64 doNotBill = addEntry("C1", {{"BILLTYPE", 3}});
    const qint64 other = addEntry("C3");
    ASSERT_TRUE(createWith(maker::mrYes, maker::mrYes));

    for (qint64 e : {plainA1, plainA2, expense, doNotBill})
        EXPECT_EQ(billNoOf(e), "BI000001") << e;
    for (qint64 e : {sepA1, sepA2, sepA1Type2})
        EXPECT_EQ(billNoOf(e), "BI000002") << e;
    EXPECT_EQ(billNoOf(sepA2Type2), "BI000003");
    EXPECT_EQ(billNoOf(other), "BI000004");
    EXPECT_EQ(bills->firstNumber(), "BI000001");
    EXPECT_EQ(bills->lastNumber(), "BI000004");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLING WHERE BILLED <> 1"), "0");
    EXPECT_EQ(scalar("SELECT BILLINGNO FROM SYSTEMOPT"), "BI000005");
    // A do-not-bill entry has its document row but is never printed.
    EXPECT_FALSE(PdfText(pdfFolder() + "BI000001.pdf").contains("Do Not Bill"));
}

TEST_F(BillRunTest, AConfirmedRunWritesDocumentsMarksActualsAndShowsTheSummary)
{
    const qint64 project = addEntry("C1", {{"PROJECTID", 1}, {"PROJECTSTAGE", 10}});
    addEntry("C2", {{"BILLTYPE", 2}});
    const qint64 notReady = addEntry("C3", {{"READYTOBILL", 0}});
    addEntry("C3");
    useLayoutsNamingPrinter("No Such Printer 7"); // the bill's printer is not there
    bills->destination = bdEmailPdf;
    bills->Load();
    ASSERT_EQ(bills->accounts.size(), 3);
    bills->accounts[0].discount = 10;
    bills->accounts[0].info = "Year end";
    bills->accounts[0].attachmentGroup = 3;
    messages.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
    ASSERT_TRUE(bills->Create(ports()));

    EXPECT_EQ(column("SELECT BILLNO || ',' || BILLDATE || ',' || DOCTYPE || ',' || BILLDISCOUNT || ',' || COALESCE(BILLINFO, '') "
                     "|| ',' || POSTED || NOTTRANSFER || REVERSED FROM BILLINGDOCS ORDER BY BILLNO"),
              QStringList({"BI000001,2026-03-31,103,10.00,Year end,000", "BI000002,2026-03-31,103,0.00,,000",
                           "BI000003,2026-03-31,103,0.00,,000"}));
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(notReady)), "0");
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(project)), "1");
    EXPECT_EQ(row("SELECT ACTUALHRS || '/' || ACTUALVALUE FROM PROJECTS"), "2.00/200.00");
    EXPECT_EQ(row("SELECT ACTUALHRS || '/' || ACTUALVALUE FROM PROJECTSTAGE"), "2.00/200.00");
    // C1 by its document address with its attachment group, C3 by its plain address; C2 has none.
    EXPECT_EQ(column("SELECT ATTACHFILE || ',' || ACCOUNT || ',' || RECTYPE || ',' || EMAILSENT || ',' || EMLATTACHMENT "
                     "FROM EMAILSEND ORDER BY ID"),
              QStringList({pdfFolder() + "BI000001.pdf,C1,1,0,3", pdfFolder() + "BI000003.pdf,C3,1,0,0"}));
    // C2's bill went to the printer instead, which did not take it: it is never said to be printed.
    EXPECT_EQ(bills->printedForWantOfAddress().printed, QStringList());
    ASSERT_EQ(bills->printedForWantOfAddress().notPrinted.size(), 1);
    EXPECT_EQ(bills->printedForWantOfAddress().notPrinted[0].number, "BI000002");
    EXPECT_TRUE(bills->accounts.isEmpty()) << "the list must be loaded again";

    const QString dated = QLocale().toString(kBillDate, QLocale::ShortFormat);
    EXPECT_EQ(said(), QStringList({"This will create the selected bills dated " + dated + "\r\rDo you wish to continue",
                                   "Bills have been created, are you happy to confirm bill creation",
                                   "Neither e-mailed nor printed: These documents were not e-mailed because their customer has "
                                   "no e-mail address for documents, and they were not printed:\r\rBI000002: the printer "
                                   "\"No Such Printer 7\" is not installed\r\rThey were shown in the preview, to be printed "
                                   "from there.",
                                   "Emails to send: There are invoice emails ready to send \r\rWould you like to send them now"}));
    // The summary list of BI000001 to BI000003 was shown: one preview besides the bill no printer took.
    EXPECT_EQ(ui.previews, 2);
    EXPECT_EQ(report.Name(), "Summary List");
}

TEST_F(BillRunTest, ADeclinedCancelledOrFailedRunLeavesTheDatabaseAsItWas)
{
    // Ten entries that make five documents from BI999998 on: BI999998, BI999999, BJ000001 for C1,
    // BJ000002 and BJ000003 for C3.
    for (int i = 0; i < 10; ++i)
        addEntry(i % 2 ? "C1" : "C3", {{"BILLSEP", 1}, {"RATEID", i % 4 < 2 ? "A1" : "A2"}, {"BILLTYPE", 1 + i % 3},
                                       {"PROJECTID", 1}, {"PROJECTSTAGE", 10}});
    insert("BILLINGDOCS", {{"BILLID", 0}, {"BILLNO", "BJ000005"}, {"DOCTYPE", 103}}); // issued before the counter was set back
    const QString confirm = "Bills have been created, are you happy to confirm bill creation";
    struct Case {
        const char* name;
        int confirm;
        bool cancel;
        const char* counter;
        QStringList said; // after the first question
    } cases[] = {
        {"declined", maker::mrNo, false, "BI999998", {confirm, "ERROR: Operation Aborted\r\rBilling aborted by user"}},
        {"no answer", maker::mrNone, false, "BI999998", {confirm, "ERROR: Operation Aborted\r\rBilling aborted by user"}},
        {"cancelled", maker::mrYes, true, "BI999998", {"ERROR: Operation Aborted\r\rBilling cancelled by the user"}},
        {"cancelled while printing", maker::mrYes, true, "BI999998", {"ERROR: Operation Aborted\r\rBilling cancelled by the user"}},
        {"number issued before", maker::mrYes, false, "BJ000004",
         {"Failed to create billing for Account Nr. C1\r\rInvoice No - BJ000005 has already been issued",
          "ERROR: Operation Aborted\r\rFailed to Create Billing Document"}},
    };
    for (const Case& c : cases) {
        run(QString("UPDATE SYSTEMOPT SET BILLINGNO = '%1'").arg(c.counter));
        const QString before = billingState();
        maker::ScriptedTaskMessages script;
        script.answer(maker::mrYes).answer(c.confirm).answer(maker::mrNo);
        BillRunPorts runPorts;
        int calls = 0;
        // The user cancels while the second account is under way, or while the second document is
        // printed (after two accounts, the first document).
        const int cancelAt = QString(c.name).contains("printing") ? 4 : 2;
        if (c.cancel)
            runPorts.progress = [&calls, cancelAt](int, int, const QString&) { return ++calls < cancelAt; };
        bills->Load();
        bills->accounts[0].discount = 7.5;
        bills->accounts[0].info = "As typed";
        EXPECT_FALSE(bills->Create(ports(), runPorts)) << c.name;
        QStringList texts;
        for (const auto& m : script.asked())
            texts << (m.instruction.isEmpty() ? QString() : m.instruction + ": ") + m.content;
        EXPECT_EQ(texts.mid(1), c.said) << c.name;
        EXPECT_EQ(billingState(), before) << c.name;
        EXPECT_EQ(files(), QStringList()) << c.name << ": no copy of a document that was never committed";
        ASSERT_EQ(bills->accounts.size(), 2) << c.name << ": the list stays for another try";
        EXPECT_EQ(bills->accounts[0].discount, 7.5) << c.name;
        EXPECT_EQ(bills->accounts[0].info, "As typed") << c.name;
    }

    // Answered No to the first question, nothing more is asked and nothing written.
    maker::ScriptedTaskMessages script;
    script.answer(maker::mrNo).answer(maker::mrYes);
    bills->Load();
    EXPECT_FALSE(bills->Create(ports()));
    EXPECT_EQ(script.asked().size(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS"), "1");
}

TEST_F(BillRunTest, TheCounterCarriesIntoTheLetters)
{
    run("UPDATE SYSTEMOPT SET BILLINGNO = 'BI999999'");
    const qint64 first = addEntry("C1");
    const qint64 second = addEntry("C3");
    ASSERT_TRUE(createWith(maker::mrYes, maker::mrYes));
    EXPECT_EQ(billNoOf(first), "BI999999");
    EXPECT_EQ(billNoOf(second), "BJ000001");
    EXPECT_EQ(scalar("SELECT BILLINGNO FROM SYSTEMOPT"), "BJ000002");
}

TEST_F(BillRunTest, OnlyTickedAccountsAreBilled)
{
    const qint64 ticked = addEntry("C1");
    const qint64 unticked = addEntry("C3");
    bills->Load();
    bills->accounts[1].bill = false;
    messages.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
    ASSERT_TRUE(bills->Create(ports()));
    EXPECT_EQ(billNoOf(ticked), "BI000001");
    EXPECT_EQ(billNoOf(unticked), "");
    EXPECT_EQ(bills->lastNumber(), "BI000001");
}

TEST_F(BillRunTest, AFileOfAnotherDocumentStopsTheRunBeforeAnythingIsWritten)
{
    addEntry("C1");
    addEntry("C2");
    addEntry("C3");
    QFile foreign(pdfFolder() + "BI000002.pdf"); // another program's document of that name
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("%PDF-1.4\ntrailer <<>>\n%%EOF\n");
    foreign.close();
    const QString before = billingState();
    EXPECT_FALSE(createWith(maker::mrYes, maker::mrYes));
    EXPECT_EQ(billingState(), before);
    EXPECT_EQ(QDir(pdfFolder()).entryList(QDir::Files), QStringList{"BI000002.pdf"}) << "no document went out";
    ASSERT_GE(said().size(), 2);
    EXPECT_TRUE(said()[1].contains("Operation Aborted") && said()[1].contains(QDir::toNativeSeparators(pdfFolder() + "BI000002.pdf")))
        << said()[1].toStdString();
}

// One rule for every name a run writes, a document's and the combined file's: only a plain file of
// the user's own with no other name (an earlier copy) is replaced. Another account's file, a link or
// a name with other hard links stays as it is, whether the confirmation would be answered Yes or No:
// nothing of it is removed or written through, and the run stops, naming the file and why.
TEST_F(BillRunTest, AnotherAccountsFileALinkOrAHardLinkAtANameTheRunWritesIsKeptAndNamed)
{
    addEntry("C1");
    addEntry("C2");
    addEntry("C3");
    const bool administrator = ::geteuid() == 0; // who can give a file to another account
    constexpr uid_t kOther = 65533;
    QTemporaryDir elsewhere;
    const QString theirs = QDir(elsewhere.path()).filePath("theirs.txt");
    const QString mine = QDir(elsewhere.path()).filePath("mine.pdf");
    const auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    const auto giveAway = [](const QString& path) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kOther, kOther), 0) << path.toStdString();
    };
    const auto hardLink = [](const QString& from, const QString& to) {
        ASSERT_EQ(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
    };
    const struct {
        const char* name;
        bool needsAdministrator;
        std::function<void(const QString& at)> plant;
        const char* why;
    } kinds[] = {
        {"another account's text file", true, [&](const QString& at) { write(at, "the other account's notes"); giveAway(at); },
         "it belongs to another account"},
        {"another account's finished PDF", true,
         [&](const QString& at) { write(at, "%PDF-1.4\ntrailer <<>>\n%%EOF\n"); giveAway(at); }, "it belongs to another account"},
        {"a link to another account's file", false, [&](const QString& at) { ASSERT_TRUE(QFile::link(theirs, at)); },
         "it is a link"},
        {"a hard link of another account's file", true, [&](const QString& at) { hardLink(theirs, at); },
         "it belongs to another account"},
        {"a second name of a file of the user's own", false, [&](const QString& at) { hardLink(mine, at); },
         "it has other names (hard links)"},
    };
    const struct {
        int destination;
        const char* file;
        const char* refusal; // the run's message, before the file's path
    } places[] = {
        {bdPdfIndividual, "BI000002.pdf", "ERROR: Operation Aborted\r\rThese files in the PDF folder are not the run's to overwrite:\r"},
        {bdPdfCombined, "Bill_20260331090000.pdf", "ERROR: Operation Aborted\r\rThe file "},
    };
    for (const auto& kind : kinds) {
        if (kind.needsAdministrator && !administrator)
            continue; // only the administrator gives a file to another account
        for (const auto& place : places) {
            for (const int confirm : {maker::mrNo, maker::mrYes}) {
                SCOPED_TRACE(QString("%1 at %2, answered %3").arg(kind.name, place.file, confirm == maker::mrYes ? "Yes" : "No").toStdString());
                write(theirs, "the other account's own");
                if (administrator)
                    giveAway(theirs);
                write(mine, "%PDF of the user's kept under another name");
                const QString at = pdfFolder() + place.file;
                kind.plant(at);
                const maker::FileIdentity planted = maker::IdentityOf(at);
                QFile plantedFile(at);
                const QByteArray before = plantedFile.open(QIODevice::ReadOnly) ? plantedFile.readAll() : QByteArray();
                plantedFile.close();
                const QString state = billingState();

                bills->destination = place.destination;
                bills->Load();
                maker::ScriptedTaskMessages script;
                script.answer(maker::mrYes).answer(confirm).answer(maker::mrNo);
                EXPECT_FALSE(bills->Create(ports()));
                QStringList texts;
                for (const auto& m : script.asked())
                    texts << (m.instruction.isEmpty() ? QString() : m.instruction + ": ") + m.content;
                ASSERT_EQ(texts.size(), 2) << texts.join(" / ").toStdString();
                EXPECT_TRUE(texts[1].startsWith(place.refusal + QDir::toNativeSeparators(at))) << texts[1].toStdString();
                EXPECT_TRUE(texts[1].contains(kind.why)) << texts[1].toStdString();

                EXPECT_EQ(maker::IdentityOf(at), planted) << "kept as it was";
                EXPECT_EQ(plantedFile.open(QIODevice::ReadOnly) ? plantedFile.readAll() : QByteArray(), before);
                plantedFile.close();
                QFile other(theirs);
                ASSERT_TRUE(other.open(QIODevice::ReadOnly));
                EXPECT_EQ(other.readAll(), "the other account's own") << "nothing written through";
                EXPECT_EQ(files(), QStringList{place.file}) << "no document of the run stays";
                EXPECT_EQ(billingState(), state);
                QFile::remove(at);
            }
        }
    }
}

// A run answered No at the confirmation leaves no file of its own, in one PDF or one per document;
// the next run bills the same numbers and its files stay.
TEST_F(BillRunTest, ADeclinedRunLeavesNoFileAndAConfirmedOneKeepsItsFiles)
{
    // Answers the run's questions in turn (with OK where the combined file's place is told).
    const auto runWith = [&](int destination, int confirm) {
        bills->destination = destination;
        bills->Load();
        maker::ScriptedTaskMessages script;
        script.answer(maker::mrYes);
        if (destination == bdPdfCombined)
            script.answer(maker::mrOK);
        script.answer(confirm).answer(maker::mrNo);
        return bills->Create(ports());
    };
    addEntry("C1");
    addEntry("C3");
    for (const int destination : {bdPdfCombined, bdPdfIndividual}) {
        SCOPED_TRACE(destination);
        ui.opened.clear();
        EXPECT_FALSE(runWith(destination, maker::mrNo));
        if (destination == bdPdfCombined) {
            EXPECT_EQ(ui.opened, QStringList{pdfFolder() + "Bill_20260331090000.pdf"}) << "it was shown before the question";
        }
        EXPECT_EQ(files(), QStringList());
    }
    ASSERT_TRUE(runWith(bdPdfIndividual, maker::mrYes));
    EXPECT_EQ(files(), QStringList({"BI000001.pdf", "BI000002.pdf"}));
    addEntry("C1");
    ASSERT_TRUE(runWith(bdPdfCombined, maker::mrYes));
    EXPECT_EQ(files(), QStringList({"BI000001.pdf", "BI000002.pdf", "Bill_20260331090000.pdf"}));
    for (const QString& name : files()) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(pdfFolder() + name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name.toStdString() << ": a document is the user's own";
    }
}

// A PDF folder the program makes is the user's own, as the documents in it are; a folder that exists
// (a practice's shared one) keeps its mode.
TEST_F(BillRunTest, APdfFolderTheProgramMakesIsTheUsersOwn)
{
    const auto mode = [](const QString& path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    ASSERT_TRUE(QFile::setPermissions(pdfFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                       | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    run("UPDATE SYSTEMOPT SET PDFFOLDER = '" + pdfFolder() + "made/here/'");
    addEntry("C1");
    ASSERT_TRUE(createWith(maker::mrYes, maker::mrYes));
    EXPECT_EQ(mode(pdfFolder()), 0755u);
    EXPECT_EQ(mode(pdfFolder() + "made"), 0700u);
    EXPECT_EQ(mode(pdfFolder() + "made/here"), 0700u);
    EXPECT_EQ(mode(pdfFolder() + "made/here/BI000001.pdf"), 0600u);
}

// Files of other programs in the PDF folder stay, whatever their names, also while they are open.
TEST_F(BillRunTest, AFileTheRunDidNotWriteIsNeverRemoved)
{
    addEntry("C1");
    addEntry("C3");
    QFile other(pdfFolder() + "BI000001.pdf.abc123.part"); // another program's, open while the runs go
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("being written");
    other.flush();
    EXPECT_FALSE(createWith(maker::mrYes, maker::mrNo));
    ASSERT_TRUE(createWith(maker::mrYes, maker::mrYes));
    EXPECT_EQ(files(), QStringList({"BI000001.pdf", "BI000001.pdf.abc123.part", "BI000002.pdf"}));
}

// Another local user who may write the PDF folder swaps every file being written there for a link to
// a file of the user's: no document is written through it, and every document is a file of its own.
TEST_F(BillRunTest, APartFileSwappedForALinkWritesNothingThroughIt)
{
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath("important.txt");
    QFile important(victim);
    ASSERT_TRUE(important.open(QIODevice::WriteOnly));
    important.write("the user's own");
    important.close();
    ASSERT_TRUE(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner));
    for (int a = 0; a < 3; ++a)
        for (const char* account : {"C1", "C2", "C3"})
            addEntry(account);
    {
        testing_support::PartSwapper swapper(pdfFolder(), victim);
        ASSERT_TRUE(swapper.started());
        ASSERT_TRUE(createWith(maker::mrYes, maker::mrYes)) << said().join(" / ").toStdString();
    }
    QFile after(victim);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "the user's own");
    for (const char* number : {"BI000001", "BI000002", "BI000003"}) {
        const QFileInfo file(pdfFolder() + number + ".pdf");
        EXPECT_FALSE(file.isSymLink()) << number;
        EXPECT_TRUE(PdfText(file.filePath()).contains(number)) << number;
    }
}

// A second workstation whose list was loaded before the first billed the same accounts creates
// nothing, and says so instead of asking to confirm bills that do not exist.
TEST_F(BillRunTest, AListBilledMeanwhileOnAnotherWorkstationCreatesNothingAndSaysSo)
{
    addEntry("C1");
    BillRun second(*data);
    second.billDate = kBillDate;
    second.destination = bdPdfIndividual;
    second.Load();
    ASSERT_TRUE(createWith(maker::mrYes, maker::mrYes));
    const QString before = billingState();
    maker::ScriptedTaskMessages script;
    script.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
    EXPECT_FALSE(second.Create(ports()));
    ASSERT_GE(script.asked().size(), 2);
    EXPECT_EQ(script.asked()[1].content,
              "Operation Aborted\r\rNo bills were created: the selected accounts have no unbilled entries left. They may have "
              "been billed on another workstation; load the customer bills again.");
    EXPECT_EQ(billingState(), before);
}

// The mail text of a document the run queued, sent at once as the run offers: its total is the
// document's, before any ledger has it.
TEST_F(BillRunTest, TheBillTotalOfAMailSentRightAfterTheRunIsTheDocumentsTotal)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QDir().mkpath(home.filePath("ZYN Tolvan/ZYN719"));
    AddMailFolder(SettingsFileName(), GetPDFFolder()); // as the workstation's system settings window saved it
    testsupport::MailServer server({});
    run(QString("UPDATE SYSTEMOPT SET TBEMAILADDR = 'billing@practice.test', SMTPSERVER = '127.0.0.1', SMTPPORTNO = %1, "
                "SMTPAUTH = 1, SMTPSSL = 1").arg(server.port()));
    insert("EMAILMSG", {{"RECTYPE", 1}, {"MSGSUBJECT", "Invoice %BILLNO%"}, {"MSGTEXT", "Amount due: %BILLTOTAL%"}});
    addEntry("C1", {{"QTY", 1.25}, {"RATE", 123.45}}); // 154.31 less 12.5 % is 135.02, with 20.25 tax 155.27
    bills->destination = bdEmailPdf;
    bills->Load();
    bills->accounts[0].discount = 12.5;
    messages.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrYes);
    ASSERT_TRUE(bills->Create(ports())) << said().join(" / ").toStdString();
    ASSERT_EQ(server.messages().size(), 1) << said().join(" / ").toStdString();
    const QString mail = QString::fromLatin1(server.messages()[0].content);
    EXPECT_TRUE(mail.contains("Subject: Invoice BI000001")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("Amount due: 155.27")) << mail.toStdString();
}

// The documents' PDFs are written on several threads while the next documents are prepared: each
// file reads exactly as the same run writes it one file at a time, under the same name.
TEST_F(BillRunTest, DocumentsWrittenAtOnceReadAsWrittenOneAtATime)
{
    for (int a = 0; a < 12; ++a) {
        const QString account = QString("K%1").arg(a, 2, 10, QLatin1Char('0'));
        insert("ACCCUSTOMER", {{"ACCOUNTNR", account}, {"NAME", QString("Customer %1 – Ærø & Söhne").arg(a)},
                               {"ADDRESS1", QString("%1 Long Street").arg(a)}, {"VATNO", a % 2 ? QString("VAT%1").arg(a) : ""}});
        for (int e = 0; e < 3 + a % 4; ++e) {
            const qint64 id = addEntry(account, {{"BILLSEP", e % 3 == 0 ? 1 : 0}, {"RATEID", e % 3 == 0 ? "A2" : "A1"},
                                                 {"QTY", 0.25 * (1 + e + a)}, {"WORKDATE", QDate(2026, 3, 1 + e)},
                                                 {"BRFDESCR", QString("Drafting, meetings: matter %1 part %2").arg(a).arg(e)}});
            if (e % 2)
                insert("BILLINGNOTES", {{"ID", id}, {"NOTES", QString("Note %1 on entry %2: naïve café, the agreement's "
                                                                      "schedules and the other side's advisers").arg(a).arg(e)}});
        }
    }
    const QString counter = scalar("SELECT COALESCE(BILLINGNO, '') FROM SYSTEMOPT");
    const auto documentTexts = [this](const QString& folder) {
        QMap<QString, QString> texts;
        for (const QString& name : QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name))
            texts.insert(name, PdfText(folder + name));
        return texts;
    };

    const auto create = [this](int pdfWriters) {
        maker::ScriptedTaskMessages script;
        script.answer(maker::mrYes).answer(maker::mrYes);
        bills->Load();
        return bills->Create(ports(pdfWriters));
    };
    ASSERT_TRUE(create(1));
    QTemporaryDir firstRun;
    const QString oneAtATime = firstRun.path() + "/";
    for (const QString& name : QDir(pdfFolder()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::rename(pdfFolder() + name, oneAtATime + name));
    const QMap<QString, QString> expected = documentTexts(oneAtATime);
    ASSERT_EQ(expected.size(), 24);
    EXPECT_TRUE(expected.value("BI000001.pdf").contains("Customer 0 – Ærø & Söhne"));

    // The same run again, from the same state.
    run("DELETE FROM BILLINGDOCS");
    run("UPDATE BILLING SET BILLED = 0");
    run(QString("UPDATE SYSTEMOPT SET BILLINGNO = '%1'").arg(counter));
    ASSERT_TRUE(create(4));
    const QMap<QString, QString> atOnce = documentTexts(pdfFolder());
    EXPECT_EQ(atOnce.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(atOnce.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(QDir(pdfFolder()).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}
