#include "desktop/billing/BillRun.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SchemaUpgrade.h"

#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <QRandomGenerator>
#include <QTest>

using namespace desktop;

namespace {

constexpr int kAccounts = 12;

// Accounts K01.. with a document's worth of entries each, and a workstation's bill run (the probe
// program) that the test stops with SIGKILL while it writes the documents' PDFs.
class BillRunKillTest : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        for (int a = 1; a <= kAccounts; ++a)
            insert("ACCCUSTOMER", {{"ACCOUNTNR", account(a)}, {"NAME", customer(a)}});
    }

    static QString customer(int a) { return QString("Kill Customer %1").arg(a, 2, 10, QChar('0')); }

    // The documents' PDFs in the folder.
    QStringList documentPdfs() const { return QDir(pdfFolder()).entryList({"BI*.pdf"}, QDir::Files, QDir::Name); }

    // Whether every document's PDF in the folder is its committed document's: the document holds its
    // number, and the PDF shows that document's customer and no other.
    void expectEveryPdfIsItsCommittedDocuments()
    {
        for (const QString& name : documentPdfs()) {
            const QString number = name.chopped(4);
            const QStringList accounts = column(QString("SELECT DISTINCT B.ACCOUNTNR FROM BILLINGDOCS D JOIN BILLING B ON "
                                                        "B.ID = D.BILLID WHERE D.BILLNO = '%1'").arg(number));
            ASSERT_EQ(accounts.size(), 1) << name.toStdString() << " is the file of a committed document";
            const QString text = PdfText(pdfFolder() + name);
            for (int a = 1; a <= kAccounts; ++a)
                EXPECT_EQ(text.contains(customer(a)), account(a) == accounts[0].trimmed())
                    << name.toStdString() << " shows " << customer(a).toStdString();
        }
    }

    // A bill run of the listed accounts whose `bill(a)` holds, to the destination, confirmed; gives its
    // last document number.
    QString billConfirmed(int destination, const std::function<bool(int)>& bill)
    {
        BillRun run(*data);
        run.readyToBillOnly = false;
        run.destination = destination;
        run.Load();
        for (BillAccount& row : run.accounts)
            row.bill = bill(row.account.mid(1).toInt());
        platform::report::Report report;
        platform::report::PdfExport pdf;
        OutputRecorder ui;
        maker::ScriptedTaskMessages answers;
        answers.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
        EXPECT_TRUE(run.Create({report, pdf, ui, {}})) << (answers.asked().size() > 1 ? answers.asked()[1].content.toStdString() : "");
        return run.lastNumber();
    }

    static QString account(int a) { return QString("K%1").arg(a, 2, 10, QChar('0')); }

    // Pages of entries with notes: each document takes a while to write.
    void addEntries()
    {
        for (int a = 1; a <= kAccounts; ++a)
            for (int e = 0; e < 40; ++e) {
                const qint64 id = addEntry(account(a), {{"BRFDESCR", QString("Work item %1 of a long matter").arg(e)}});
                insert("BILLINGNOTES", {{"ID", id}, {"NOTES", QString("Notes of item %1, ").arg(e).repeated(8)}});
            }
    }

    // Documents and their files as the folder holds them.
    QStringList documentFiles() const { return QDir(pdfFolder()).entryList({"*.pdf", "*.part"}, QDir::Files, QDir::Name); }

    // Runs the probe's bill run with the options and stops it with SIGKILL once `reached` says so;
    // false when it ended by itself first. This process is detached meanwhile: the embedded engine's
    // processes share a lock table whose mutex a killed process can leave held, which would stop
    // this one.
    bool killWhen(QProcess& probe, const QStringList& options, const std::function<bool()>& reached)
    {
        data->zynDB.Disconnect();
        probe.start(QStringLiteral(BILLRUN_PROBE), QStringList{company.path(), testing_support::TempDatabase::user(),
                                                               testing_support::TempDatabase::password(), QString()}
                                                       + options);
        const bool hit = probe.waitForStarted()
                         && QTest::qWaitFor([&] { return reached() || probe.state() == QProcess::NotRunning; }, 120000)
                         && probe.state() != QProcess::NotRunning;
        probe.kill();
        probe.waitForFinished();
        data->zynDB.Connect(company.path(), testing_support::TempDatabase::user(), testing_support::TempDatabase::password());
        return hit;
    }

    // Kills the probe's bill run once the folder holds `files` files of documents (with "combined",
    // one file of all documents).
    // The run is held at its confirmation, so that it cannot commit before it is killed (its files
    // are written in bursts, the last ones just before it asks).
    void killWhileWriting(int files, const QStringList& options = {})
    {
        QProcess probe;
        ASSERT_TRUE(killWhen(probe, QStringList{"hold"} + options, [&] { return documentFiles().size() >= files; }))
            << "killed while it ran: " << probe.readAllStandardError().toStdString();
    }

    // Kills the probe's bill run while it waits for the user to confirm the bills it wrote (their
    // PDFs written, nothing committed).
    void killAtTheConfirmation(const QStringList& options)
    {
        QProcess probe;
        ASSERT_TRUE(killWhen(probe, QStringList{"hold"} + options, [&] { return probe.canReadLine(); }))
            << probe.readAllStandardError().toStdString();
        ASSERT_EQ(probe.readLine(), "confirm\n");
    }

    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
};

} // namespace

// A run killed after it wrote its documents' PDFs, before the user confirmed them, committed nothing:
// the next run into the folder removes every file the killed one wrote, though it bills fewer
// documents and reuses only some of the numbers. Only the files of committed documents stay.
TEST_F(BillRunKillTest, ARunKilledBeforeItsCommitLeavesNoFileOfItsDocuments)
{
    for (int a = 1; a <= kAccounts; ++a)
        addEntry(account(a));
    QStringList committed;
    for (const QStringList& options : {QStringList(), QStringList{"combined"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const QString before = billingState();
        killAtTheConfirmation(options);
        EXPECT_EQ(billingState(), before) << "the killed run left nothing in the database";
        ASSERT_FALSE(QDir(pdfFolder()).entryList({"*.pdf"}, QDir::Files).isEmpty()) << "it had written its files";

        const int next = committed.size() + 1;
        committed << billConfirmed(bdPdfIndividual, [next](int a) { return a == next; }) + ".pdf";
        EXPECT_EQ(QDir(pdfFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), committed)
            << "no file of a document that was never committed";
    }
}

// A run killed while it writes its documents' PDFs leaves files that stay its own whatever numbers are
// committed later. The next run goes to the window with the first accounts left out, so that it
// commits numbers the killed run's files carry for other customers: those files go as it starts. A
// run to PDF then writes its own. Every document's PDF in the folder is its committed document's.
TEST_F(BillRunKillTest, AKilledRunsFilesGoAtTheNextRunWhateverItsDestinationAndWhateverNumbersItCommits)
{
    addEntries();
    const int files = 2 + int(QRandomGenerator::global()->bounded(kAccounts - 3));
    killWhileWriting(files);
    ASSERT_FALSE(documentPdfs().isEmpty()) << "the killed run had written files";

    billConfirmed(bdWindow, [](int a) { return a > 3; });
    EXPECT_EQ(scalar("SELECT MIN(BILLNO) FROM BILLINGDOCS"), "BI000001") << "the window run reused the killed run's numbers";
    EXPECT_EQ(documentPdfs(), QStringList()) << "no file of the killed run stays under a number committed since";
    EXPECT_EQ(QDir(pdfFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList()) << "nor its journal";

    billConfirmed(bdPdfIndividual, [](int) { return true; });
    EXPECT_EQ(documentPdfs(), QStringList({"BI000010.pdf", "BI000011.pdf", "BI000012.pdf"}));
    expectEveryPdfIsItsCommittedDocuments();
}

// A run killed while it writes its PDFs, when no other run comes first: the program's next log-in
// removes its files.
TEST_F(BillRunKillTest, AKilledRunsFilesGoAtTheNextLogIn)
{
    QTemporaryDir settings;
    qputenv("XDG_DATA_HOME", settings.path().toUtf8());
    insert("ZYNUSERS", {{"EMPID", "ADM"}, {"CRMID", testing_support::TempDatabase::user()}, {"FULLNAME", "Administrator"},
                        {"ENABLED", 1}});
    addEntries();
    killWhileWriting(1 + int(QRandomGenerator::global()->bounded(kAccounts - 1)));
    ASSERT_FALSE(documentPdfs().isEmpty()) << "the killed run had written files";

    data->Disconnect();
    DatabaseName = company.path();
    LoginUserID = testing_support::TempDatabase::user();
    LoginPassword = testing_support::TempDatabase::password();
    ASSERT_TRUE(data->Connect());
    EXPECT_EQ(QDir(pdfFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS"), "0");
}

// A bill run killed while it writes PDFs leaves no cut-off document behind: nothing it wrote stays
// in the database, and the next run bills the same entries under the same numbers, writing every
// file whole.
TEST_F(BillRunKillTest, TheRunAfterOneKilledWhileWritingPdfsBillsEverythingWhole)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        addEntries();
        const QString before = billingState();
        const int files = documentFiles().size() + 1 + int(QRandomGenerator::global()->bounded(kAccounts - 1));
        killWhileWriting(files);
        EXPECT_EQ(billingState(), before) << "the killed run left nothing in the database";

        billConfirmed(bdPdfIndividual, [](int) { return true; });
        EXPECT_EQ(scalar("SELECT COUNT(DISTINCT BILLNO) FROM BILLINGDOCS"), QString::number(kAccounts * (round + 1)));
        for (const QString& number : column("SELECT DISTINCT BILLNO FROM BILLINGDOCS")) {
            QFile file(pdfFolder() + number.trimmed() + ".pdf");
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << number.toStdString();
            EXPECT_TRUE(file.readAll().right(64).contains("%%EOF")) << number.toStdString() << " is whole";
        }
        EXPECT_EQ(QDir(pdfFolder()).entryList({"*.part"}, QDir::Files), QStringList())
            << "the run cleared what the killed one left unfinished of its numbers";
    }
}

// A run that writes all its documents to one PDF and is killed while it writes it leaves no cut-off
// file that looks like the documents.
TEST_F(BillRunKillTest, ARunKilledWhileWritingTheCombinedPdfLeavesNoCutOffFile)
{
    addEntries();
    addEntries();
    killWhileWriting(1, {"combined"});
    const QStringList pdfs = QDir(pdfFolder()).entryList({"*.pdf"}, QDir::Files);
    for (const QString& name : pdfs) {
        QFile file(pdfFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().right(64).contains("%%EOF")) << name.toStdString() << " is cut off";
    }
}

// Two workstations, each with an ordinary user who holds only the program's role, start their bill
// runs at the same moment on the embedded default: the one that gets the counters first bills, the
// other waits for it and then bills what is left, or is told that another workstation is billing or
// that it created no bills (never asked to confirm bills it did not create).
// Every entry is billed once, the numbers follow each other and every document's PDF is whole.
TEST_F(BillRunKillTest, TwoWorkstationsBillAtOnceAsOrdinaryUsers)
{
    for (const char* user : {"ANNA", "BEN"}) {
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        GrantProgramRole(data->zynDB, tr, user);
        tr.Commit();
    }
    for (int a = 1; a <= kAccounts; ++a)
        for (int e = 0; e < 3; ++e)
            addEntry(account(a), {{"BRFDESCR", QString("Item %1").arg(e)}});

    QProcess workstations[2];
    const char* users[2] = {"ANNA", "BEN"};
    for (int w = 0; w < 2; ++w) {
        workstations[w].start(QStringLiteral(BILLRUN_PROBE),
                              {company.path(), users[w], "secret", kProgramRole, "wait"});
        ASSERT_TRUE(workstations[w].waitForStarted());
    }
    // Both have their account list before either bills; then both start.
    for (QProcess& w : workstations) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.canReadLine() || w.state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(w.readLine(), "loaded\n") << w.readAllStandardError().toStdString();
    }
    for (QProcess& w : workstations)
        w.write("go\n");
    int confirmed = 0;
    for (QProcess& w : workstations) {
        ASSERT_TRUE(w.waitForFinished(180000));
        const QString said = QString::fromLocal8Bit(w.readAllStandardError());
        ASSERT_EQ(w.exitStatus(), QProcess::NormalExit) << said.toStdString();
        if (w.exitCode() == 0)
            ++confirmed;
        else
            EXPECT_TRUE(said.contains("Another workstation is billing") || said.contains("No bills were created"))
                << said.toStdString();
        if (said.contains("No bills were created")) {
            EXPECT_FALSE(said.contains("Bills have been created")) << said.toStdString();
        }
    }
    EXPECT_GE(confirmed, 1);

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLING WHERE BILLED <> 1"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS"), QString::number(kAccounts * 3)) << "every entry billed once";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT D.BILLNO FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID "
                     "GROUP BY D.BILLNO HAVING COUNT(DISTINCT B.ACCOUNTNR) > 1)"),
              "0")
        << "no document mixes accounts";
    QStringList numbers;
    for (int n = 1; n <= kAccounts; ++n)
        numbers << QString("BI%1").arg(n, 6, 10, QChar('0'));
    EXPECT_EQ(column("SELECT DISTINCT TRIM(BILLNO) FROM BILLINGDOCS ORDER BY 1"), numbers) << "the numbers follow each other";
    for (const QString& number : numbers) {
        QFile file(pdfFolder() + number + ".pdf");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << number.toStdString();
        EXPECT_TRUE(file.readAll().right(64).contains("%%EOF")) << number.toStdString() << " is whole";
    }
    EXPECT_EQ(QDir(pdfFolder()).entryList({"*.part"}, QDir::Files), QStringList()) << "nothing half-written is left";
}
