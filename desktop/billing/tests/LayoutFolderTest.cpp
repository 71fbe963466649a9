// Which layout files a bill run loads: those of the shared report folder this workstation accepted,
// whatever another database user writes into the settings row or the report registry.
#include "desktop/billing/BillRun.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/SystemSettings.h"
#include "desktop/core/ufbData.h"

#include <QFile>
#include <QProcess>

using namespace desktop;

namespace {

class LayoutFolderTest : public BillingFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8()); // this workstation's settings file
        BillingFixture::SetUp();
        layout(ours, "ours");
        layout(ours + "branch/", "of the branch");
        layout(theirs, "Acme");
    }

    // A bill layout that says whose it is, beside the shipped summary list.
    static void layout(const QString& folder, const QString& whose)
    {
        QDir().mkpath(folder);
        ASSERT_TRUE(QFile::copy(testing_support::SourceDir() + "/templates/SummaryList.fr3", folder + "SummaryList.fr3"));
        QFile file(folder + "billdocument.fr3");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"(<zreport name="Billing Document"><page><data dataset="dbBillings">
            <row height="6"><text width="180" height="6">Layout %1 [dbBillings.BILLNO]</text></row></data></page></zreport>)")
                       .arg(whose)
                       .toUtf8());
    }

    // Chooses the folder in this workstation's System Settings window.
    void chooseInSystemSettings(const QString& folder)
    {
        SystemSettings settings;
        settings.Open();
        settings.StoreFolder("SHAREDREPORT", folder);
        ASSERT_TRUE(settings.Close());
    }

    // Bills a new entry of C1 into a PDF of its own; the text of that document, or what was said
    // when the run did not go through.
    QString billOnce()
    {
        addEntry("C1");
        BillRun run(*data);
        run.billDate = QDate(2026, 3, 31);
        run.destination = bdPdfIndividual;
        run.Load();
        const qsizetype before = messages.asked().size();
        messages.answer(maker::mrYes).answer(maker::mrYes); // create, confirm
        if (!run.Create({report, pdf, ui, [] { return QDateTime(QDate(2026, 3, 31), QTime(9, 0)); }, 0})) {
            QStringList said;
            for (qsizetype i = before; i < messages.asked().size(); ++i)
                said << messages.asked()[i].content;
            return said.join('\n');
        }
        const QString bill = scalar("SELECT MAX(BILLNO) FROM BILLINGDOCS");
        QProcess text;
        text.start("pdftotext", {pdfFolder() + bill + ".pdf", "-"});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput()).simplified();
    }

    QTemporaryDir home;
    const QString ours = home.filePath("ours") + "/";
    const QString theirs = home.filePath("acme") + "/";
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
};

} // namespace

// Another user points the settings row's shared report folder at a folder of her own: the bill run
// goes on with the layout of the folder this workstation accepted, and the next log-in says so; once
// her folder is chosen in System Settings on this workstation, its layout is the one loaded.
TEST_F(LayoutFolderTest, AFolderSetBySqlIsLoadedOnlyOnceAcceptedOnThisWorkstation)
{
    run(QStringLiteral("UPDATE SYSTEMOPT SET SHAREDREPORT = '%1'").arg(ours));
    const QString shipped = billOnce();
    EXPECT_TRUE(shipped.contains("TAX INVOICE") && !shipped.contains("Layout"))
        << "a workstation that accepted no folder loads the program's own layouts, whatever the row names: " << shipped.toStdString();
    chooseInSystemSettings(ours);
    EXPECT_EQ(billOnce(), "Layout ours BI000002");

    run(QStringLiteral("UPDATE SYSTEMOPT SET SHAREDREPORT = '%1'").arg(theirs));
    EXPECT_EQ(billOnce(), "Layout ours BI000003");

    insert("ZYNUSERS", {{"CRMID", "SYSDBA"}, {"FULLNAME", "Administrator"}, {"ENABLED", 1}});
    DatabaseName = company.path();
    LoginUserID = testing_support::TempDatabase::user();
    LoginPassword = testing_support::TempDatabase::password();
    data->Disconnect();
    const qsizetype before = messages.asked().size();
    ASSERT_TRUE(data->Connect());
    ASSERT_EQ(messages.asked().size(), before + 1);
    EXPECT_EQ(messages.asked().last().instruction, "The shared report folder is not this workstation's");
    EXPECT_TRUE(messages.asked().last().content.contains(theirs) && messages.asked().last().content.contains(ours))
        << messages.asked().last().content.toStdString();

    chooseInSystemSettings(theirs);
    EXPECT_EQ(billOnce(), "Layout Acme BI000004");
    LoginUserID.clear();
    LoginPassword.clear();
}

// A registry name in a subfolder of the report folder loads; one that leaves the folder, through
// ".." or a link, stops the run before anything is billed, naming the report and the name.
TEST_F(LayoutFolderTest, ARegistryNameLoadsOnlyFromInsideTheReportFolder)
{
    chooseInSystemSettings(ours);
    ASSERT_TRUE(QFile::link(theirs, ours + "linked"));
    ASSERT_TRUE(QFile::link(theirs + "billdocument.fr3", ours + "linked.fr3"));
    run("INSERT INTO REPORTS (REPORTID, REPORTNAME, REPORTTITLE) VALUES ('Billing Document', 'branch/billdocument.fr3', "
        "'Billing Document')");
    EXPECT_EQ(billOnce(), "Layout of the branch BI000001");

    for (const QString name : {"../acme/billdocument.fr3", "linked/billdocument.fr3", "linked.fr3"}) {
        SCOPED_TRACE(name.toStdString());
        run(QStringLiteral("UPDATE REPORTS SET REPORTNAME = '%1' WHERE REPORTID = 'Billing Document'").arg(name));
        const QString said = billOnce();
        EXPECT_TRUE(said.contains(QStringLiteral("The report \"Billing Document\" names the template \"%1\", which is not a file "
                                                 "of the report folder; the report is not run.")
                                      .arg(name)))
            << said.toStdString();
        EXPECT_FALSE(said.contains("Layout Acme"));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS"), "1") << "nothing billed";
        run("DELETE FROM BILLING WHERE BILLED <> 1");
    }
}
