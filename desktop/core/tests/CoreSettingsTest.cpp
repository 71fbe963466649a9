// The core data routines against a company database: settings row, users, shared folders, the
// report registry and the connect-time decisions.
#include "desktop/core/CoreSettings.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/PaidFlagTriggers.h"
#include "desktop/core/RateColumns.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/SpecialFolders.h"
#include "platform/firebird/Query.h"
#include "testing/TestPaths.h"
#include "testing/firebird/TempDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using testing_support::TempDatabase;

namespace {

// QCoreApplication takes argc by reference and keeps using argv, so both must stay valid as long
// as the object does. Static locals outlive the returned pointer; plain locals would dangle once
// this function returns.
std::unique_ptr<QCoreApplication> makeApp()
{
    static int argc = 1;
    static char name[] = "desktop_core_tests";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

// GoogleTest builds a new object of this class for every test, so each test starts with its own
// temporary folder, company database and connection. Members are built from top to bottom and
// destroyed in reverse: the application object exists before anything that may ask for the program
// folder, and data goes before company, the database it is connected to. Keep that order when
// adding members.
class CoreSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // Moves the per-user data folder into temp, so the settings file a test writes starts out
        // absent and disappears with the folder. It has to be set before the first call that works
        // out the settings path.
        qputenv("XDG_DATA_HOME", temp.filePath("data").toUtf8());
        data.zynDB.Connect(company.path(), TempDatabase::user(), TempDatabase::password());
        // This is not a member of the fixture and one test changes it to other users, so it is set
        // again before every test.
        LoginUserID = QStringLiteral("ANNA");
    }

    // Runs a statement through a connection of its own, as another workstation would.
    void run(const QString& sql, const QVariantMap& params = {})
    {
        // The connection, transaction and query are all local to the call, so nothing done here
        // shares a transaction with the code under test, which works through data.zynDB.
        platform::firebird::Database db;
        company.connect(db);
        Transaction tr(db, TransactionKind::Write);
        Query q(db, tr, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        // Without the commit the change would stay invisible to data.zynDB, because Firebird shows
        // other transactions only committed rows.
        tr.Commit();
    }

    // Both arguments are pasted into the statement as SQL text, so string values must bring their
    // own single quotes, as in "'39.0'". The two-argument form of arg() replaces both markers in
    // one pass, so a "%1" inside a value would not be filled in by mistake.
    void settingsRow(const QString& columns, const QString& values)
    {
        run(QStringLiteral("INSERT INTO SYSTEMOPT (ID, %1) VALUES (1, %2)").arg(columns, values));
    }

    // Returns name and title, or an empty list when the id has no row. It reads in a transaction
    // of its own, so a row found here after GetReportFile has also been committed by it.
    QStringList reportRow(const QString& id)
    {
        Transaction tr(data.zynDB, TransactionKind::Read);
        Query q(data.zynDB, tr, "SELECT REPORTNAME, REPORTTITLE FROM REPORTS WHERE REPORTID = :ID");
        q.SetParam("ID", id);
        q.ExecQuery();
        if (q.Eof())
            return {};
        return {q.FieldByName("REPORTNAME").AsString(), q.FieldByName("REPORTTITLE").AsString()};
    }

    // A database with an outdated part is offered the upgrade once: left as it was, the program stops;
    // mended by the upgrade window, it connects again; a cancelled question keeps the database as it is.
    void expectUpgradeOffered(const std::function<void()>& mend)
    {
        // The unmended round must come first. mend() changes the database for good, so a check
        // after it has nothing outdated to offer and asked would stay at 0.
        for (const bool mended : {false, true}) {
            int asked = 0;
            const DBVersionCheck result = CheckDBVersion(
                [&] {
                    ++asked;
                    return kUpgradeMyData;
                },
                [&] {
                    // Both rounds answer the question alike and both report a successful window.
                    // The only difference is whether the database was really mended, so Terminate
                    // against Reconnect shows that the database is examined again after the window
                    // closes and that its return value alone does not decide.
                    if (mended)
                        mend();
                    return true;
                });
            EXPECT_EQ(result, mended ? DBVersionCheck::Reconnect : DBVersionCheck::Terminate) << mended;
            EXPECT_EQ(asked, 1);
        }
        EXPECT_EQ(CheckDBVersion([] { return kUpgradeCancel; }, [] { return false; }), DBVersionCheck::Current);
    }

    std::unique_ptr<QCoreApplication> app = makeApp(); // the program folder comes from it
    QTemporaryDir temp;
    TempDatabase company = TempDatabase::Company();
    TfbData data;
};

} // namespace

// The first half runs with an empty SYSTEMOPT table: flags read false, numbers 0 and texts "". No
// getter may fail just because the row is missing.
TEST_F(CoreSettings, SettingsReadTheFirstRowAndGiveNeutralValuesWithoutOne)
{
    EXPECT_FALSE(HasAccountsLink());
    EXPECT_EQ(GetAccountsLink(), 0);
    EXPECT_EQ(GetDBVersion(), "");
    EXPECT_FALSE(GetWarnJobNr());
    EXPECT_EQ(GetSmallBalance(), 0.0);
    EXPECT_EQ(GetOAuthListenPort(), 0);
    EXPECT_EQ(GetSystemOption("DBVERSION"), "");

    // The row arrives over another connection and the same getters are then called again without
    // reconnecting. A getter that had remembered its neutral value from the first half would fail
    // below.
    settingsRow("ACCOUNTSLINK, ACCOUNTSDB, DBVERSION, APVERSION, WARNJOBNR, DEFAULTRATE, SMALLBALANCE, GLTAXADJ, "
                "TAXCODE, MSAZPORTNO",
                "2, 'PALCO', '39.0', '1.2.3.4', 1, 'STD', 12.5, '9500000', 3, 8123");
    EXPECT_TRUE(HasAccountsLink());
    EXPECT_EQ(GetAccountsLink(), 2);
    EXPECT_EQ(GetAccountsDB(), "PALCO");
    EXPECT_EQ(GetDBVersion(), "39.0");
    EXPECT_EQ(GetAppVersion(), "1.2.3.4");
    EXPECT_TRUE(GetWarnJobNr());
    EXPECT_EQ(GetDefaultRateGroup(), "STD");
    EXPECT_EQ(GetSmallBalance(), 12.5);
    EXPECT_EQ(GetTaxAdjustGLCode(), "9500000");
    EXPECT_EQ(GetDefaultTaxCode(), 3);
    EXPECT_EQ(GetOAuthListenPort(), 8123);
}

TEST_F(CoreSettings, SetAppVersionWritesEveryRowAndIsSeenByTheNextRead)
{
    settingsRow("APVERSION", "'1.0.0.0'");
    run("INSERT INTO SYSTEMOPT (ID, APVERSION) VALUES (2, '0.9')");
    EXPECT_EQ(GetAppVersion(), "1.0.0.0");
    SetAppVersion("2.0.0.7");
    EXPECT_EQ(GetAppVersion(), "2.0.0.7");

    // A new read transaction sees only committed rows, so a count of 2 proves both that the update
    // covers the two rows and that SetAppVersion commits it.
    Transaction tr(data.zynDB, TransactionKind::Read);
    Query q(data.zynDB, tr, "SELECT COUNT(*) AS N FROM SYSTEMOPT WHERE APVERSION = '2.0.0.7'");
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 2);
}

// GetSystemOption matches the name against the known columns, ignoring case and surrounding
// blanks. A name that matches none of them gives "", the same result as a missing settings row.
TEST_F(CoreSettings, SystemOptionTakesOnlyTheTablesOwnColumns)
{
    settingsRow("DBVERSION, SMTPSERVER, OLACCESSTOKEN, TAXCODE", "'39.0', 'mail.example.com', 'token text', 3");
    // This row gives the SQL-like names below something to find. Were the name pasted into a
    // select as it stands, "PASSWD FROM ZYNUSERS --" would return 'secret' instead of the expected
    // empty text.
    run("INSERT INTO ZYNUSERS (CRMID, PASSWD) VALUES ('ANNA', 'secret')");

    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"DBVERSION", "39.0"},
        {"smtpserver", "mail.example.com"}, // names are not case sensitive, as in SQL
        {" SMTPSERVER ", "mail.example.com"},
        {"OLACCESSTOKEN", "token text"}, // a memo column
        {"TAXCODE", "3"},
        {"NOSUCHCOLUMN", ""},
        {"PASSWD FROM ZYNUSERS --", ""},
        {"(SELECT FIRST 1 PASSWD FROM ZYNUSERS) AS DBVERSION", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSystemOption(c.name), c.expected) << c.name;

    // The accepted names are exactly the columns the table has.
    Transaction tr(data.zynDB, TransactionKind::Read);
    // Firebird pads the names in its system tables with blanks, so without TRIM none of them would
    // equal an entry of SystemOptionColumns().
    Query q(data.zynDB, tr, "SELECT TRIM(RDB$FIELD_NAME) AS F FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'SYSTEMOPT'");
    QSet<QString> columns;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        columns.insert(q.FieldByName("F").AsString());
    // The comparison works both ways: a column added to SYSTEMOPT but not to the list fails here,
    // and so does a listed name the table no longer has. Change the schema script and
    // SystemOptionColumns() together.
    EXPECT_EQ(columns, QSet<QString>(SystemOptionColumns().begin(), SystemOptionColumns().end()));
}

// The routines look up LoginUserID at the time of each call, so assigning it is enough to switch
// users within one test. Employee lookups go by EMPID instead and do not depend on who is logged
// in.
TEST_F(CoreSettings, UserRoutinesFindTheLoggedInUserAndEmployees)
{
    run("INSERT INTO ZYNUSERS (CRMID, EMPID, FULLNAME, EMAIL, VWBILLING, ENABLED) "
        "VALUES ('ANNA', 'E01', 'Anna Smit', 'anna@example.com', 1, 1)");
    run("INSERT INTO ZYNUSERS (CRMID, EMPID, FULLNAME, VWBILLING, ENABLED) VALUES ('BEN', 'E02', 'Ben Dlamini', NULL, 1)");

    QString empId, fullName;
    EXPECT_TRUE(GetLoginEmployee(empId, fullName));
    EXPECT_EQ(empId, "E01");
    EXPECT_EQ(fullName, "Anna Smit");
    EXPECT_EQ(GetLoginUserEmail(), "anna@example.com");
    EXPECT_TRUE(CanViewBilling());
    EXPECT_EQ(GetEmployeeName("E02"), "Ben Dlamini");
    EXPECT_TRUE(EmployeeExists("E02"));
    EXPECT_FALSE(EmployeeExists("E99"));
    EXPECT_EQ(GetEmployeeName("E99"), "");

    LoginUserID = QStringLiteral("BEN");
    EXPECT_FALSE(CanViewBilling()); // null flag

    LoginUserID = QStringLiteral("NOBODY");
    // empId still holds "E01" from the first call. A failed lookup must return false and also
    // clear the output, or a caller that ignores the result would go on with the previous
    // employee.
    EXPECT_FALSE(GetLoginEmployee(empId, fullName));
    EXPECT_EQ(empId, "");
    EXPECT_EQ(GetLoginUserEmail(), "");
    EXPECT_FALSE(CanViewBilling());
}

TEST_F(CoreSettings, SharedFoldersGetATrailingSeparatorAndAreCreated)
{
    const QString reports = temp.filePath("share/reports");
    const QString pdf = temp.filePath("share/pdf/");
    const QString dict = temp.filePath("share/dict");
    // The three values differ on purpose: the report folder has no trailing separator, the PDF
    // folder already has one, and the dictionary folder ends in a blank. Expected are one added
    // "/", an unchanged path, and the blank trimmed before the "/" is added.
    settingsRow("SHAREDREPORT, PDFFOLDER, SHAREDDICT", QStringLiteral("'%1', '%2', '%3 '").arg(reports, pdf, dict));

    // This call tells what the settings row says, while GetSharedReportFolder gives the folder
    // accepted on this workstation. That is why the accept comes between the two; without it the
    // second would give the program's own folder.
    EXPECT_EQ(SharedReportFolderInDatabase(), reports + "/");
    AcceptSharedReportFolder(reports);
    EXPECT_EQ(GetSharedReportFolder(), reports + "/");
    EXPECT_EQ(GetPDFFolder(), pdf);
    EXPECT_EQ(GetSharedDictFolder(), dict + "/");
    // The test itself creates none of these folders, nor their parent "share", so the calls above
    // must have made the whole path.
    for (const QString& folder : {reports, pdf, dict})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();

    const QString settingsFile = GetDesktopSettingsFile();
    EXPECT_EQ(settingsFile, maker::SettingsFolder() + "RURuduviv/TSSettings.ini");
    // Confirms that the redirection in SetUp took effect; otherwise the tests would write into the
    // real settings of whoever runs them.
    EXPECT_TRUE(settingsFile.startsWith(temp.path()));
    EXPECT_TRUE(QFileInfo(QFileInfo(settingsFile).path()).isDir());
}

TEST_F(CoreSettings, BlankOrMissingFoldersFallBackToTheProgramFolder)
{
    const QString appReports = maker::AppFolder() + "Reports/";
    const QString appPdf = maker::AppFolder() + "PDF/";
    // The fallback folders lie under the program folder, outside temp, so nothing removes them
    // automatically. Whether they were there beforehand is noted so that the end of the test takes
    // away only what the test caused to be made.
    const bool hadReports = QDir(appReports).exists();
    const bool hadPdf = QDir(appPdf).exists();

    // No settings row, then a row with blank settings.
    for (int round = 0; round < 2; ++round) {
        // The row covers three kinds of blank: spaces only, an empty text and NULL. Each must
        // behave like the missing row of the first round.
        if (round == 1)
            settingsRow("SHAREDREPORT, PDFFOLDER, SHAREDDICT", "'  ', '', NULL");
        EXPECT_EQ(GetSharedReportFolder(), appReports);
        EXPECT_EQ(GetPDFFolder(), appPdf);
        // The dictionary folder has no fallback: unset stays "", and callers have to expect that.
        EXPECT_EQ(GetSharedDictFolder(), "");
        EXPECT_TRUE(QDir(appReports).exists());
        EXPECT_TRUE(QDir(appPdf).exists());
    }
    // rmdir removes only an empty directory, so a folder that has files in it stays.
    if (!hadReports)
        QDir().rmdir(appReports);
    if (!hadPdf)
        QDir().rmdir(appPdf);
}

// GetReportFile uses file and title in both directions. They go in as the caller's defaults, a
// bare template name and a title, and come out as the full path and the title to use. The row
// keeps the bare name, so the stored value does not depend on where the report folder is.
TEST_F(CoreSettings, ReportRegistryInsertsRepairsAndHonoursItsRows)
{
    const QString folder = temp.filePath("reports") + "/";
    AcceptSharedReportFolder(folder);

    // No row: made from the caller's defaults.
    QString file = "DailyTS.fr3", title = "Daily Timesheet Entries";
    GetReportFile("Daily Time", file, title);
    EXPECT_EQ(file, folder + "DailyTS.fr3");
    EXPECT_EQ(title, "Daily Timesheet Entries");
    EXPECT_EQ(reportRow("Daily Time"), QStringList({"DailyTS.fr3", "Daily Timesheet Entries"}));

    // An administrator pointed the id at another template and title.
    run("UPDATE REPORTS SET REPORTNAME = 'DailyTS-branch.fr3', REPORTTITLE = 'Branch day' WHERE REPORTID = 'Daily Time'");
    // The previous call replaced file with a full path, so both defaults are set afresh before the
    // next call. The stored row must win over them.
    file = "DailyTS.fr3";
    title = "Daily Timesheet Entries";
    GetReportFile("Daily Time", file, title);
    EXPECT_EQ(file, folder + "DailyTS-branch.fr3");
    EXPECT_EQ(title, "Branch day");

    // Blank name and title are repaired with the defaults.
    run("INSERT INTO REPORTS (REPORTID, REPORTNAME, REPORTTITLE) VALUES ('Holidays', ' ', 'Public holidays')");
    run("INSERT INTO REPORTS (REPORTID, REPORTNAME, REPORTTITLE) VALUES ('GL Codes', 'gl2.fr3', NULL)");
    // Name and title are repaired separately. The Holidays row has a blank name and keeps its
    // title "Public holidays"; the GL Codes row below has a NULL title and keeps its name
    // "gl2.fr3".
    file = "holidays.fr3";
    title = "Holidays";
    GetReportFile("Holidays", file, title);
    EXPECT_EQ(file, folder + "holidays.fr3");
    EXPECT_EQ(title, "Public holidays");
    EXPECT_EQ(reportRow("Holidays"), QStringList({"holidays.fr3", "Public holidays"}));
    file = "glcodes.fr3";
    title = "GL Codes";
    GetReportFile("GL Codes", file, title);
    EXPECT_EQ(file, folder + "gl2.fr3");
    EXPECT_EQ(title, "GL Codes");
    EXPECT_EQ(reportRow("GL Codes"), QStringList({"gl2.fr3", "GL Codes"}));

    // Blank defaults come from the registered table.
    file.clear();
    title.clear();
    GetReportFile("Credit Free Txt", file, title);
    EXPECT_EQ(file, folder + "creditfreetxt.fr3");
    EXPECT_EQ(title, "Credit Fixed Bill");
}

// Any database user may write the registry: a stored name that would reach outside the report
// folder (through "..", an absolute path, or a link) is refused naming the report, and nothing is
// loaded from there; a name in a subfolder that stays inside is taken.
TEST_F(CoreSettings, ARegistryNameMustStayInsideTheReportFolder)
{
    const QString folder = temp.filePath("reports");
    AcceptSharedReportFolder(folder);
    QDir().mkpath(folder + "/sub");
    QDir().mkpath(temp.filePath("outside"));
    const QString planted = temp.filePath("outside/planted.fr3");
    // Opening for writing is enough to create each file empty. Only the location of a template
    // matters here, never its content.
    for (const QString& file : {planted, folder + "/sub/billdocument.fr3", folder + "/sub/inner.fr3"})
        QFile(file).open(QIODevice::WriteOnly);
    // Four links cover the ways a harmless-looking name can lead elsewhere: a folder outside, a
    // file outside, a file that stays inside, and a target that does not exist. Only the third may
    // be accepted. The last shows that a link must not pass as "not there yet" merely because its
    // target cannot be found.
    ASSERT_TRUE(QFile::link(temp.filePath("outside"), folder + "/away"));
    ASSERT_TRUE(QFile::link(planted, folder + "/planted.fr3"));
    ASSERT_TRUE(QFile::link(folder + "/sub/inner.fr3", folder + "/inner.fr3"));
    ASSERT_TRUE(QFile::link(temp.filePath("outside/gone.fr3"), folder + "/dangling.fr3"));
    // A name is judged by where it ends up, not by how it looks. "sub/./other/../billdocument.fr3"
    // reduces to "sub/billdocument.fr3" although "other" does not exist, and "..fr3" is an
    // ordinary file name despite its two dots. Backslashes count as separators on every platform.
    // "sub/.." is refused because it comes down to the report folder itself, which is not a file
    // in it.
    const struct {
        QString name;
        QString taken; // empty: refused
    } cases[] = {
        {"sub/billdocument.fr3", folder + "/sub/billdocument.fr3"},
        {"sub\\billdocument.fr3", folder + "/sub/billdocument.fr3"},
        {"sub/./other/../billdocument.fr3", folder + "/sub/billdocument.fr3"},
        {"new/billdocument.fr3", folder + "/new/billdocument.fr3"}, // not there (yet): an empty report
        {"inner.fr3", folder + "/inner.fr3"},                       // a link that stays inside
        {"..fr3", folder + "/..fr3"},
        {"../../../../../../../.." + planted, {}},
        {planted, {}},
        {"../outside/planted.fr3", {}},
        {"sub/../../outside/planted.fr3", {}},
        {"..\\outside\\planted.fr3", {}},
        {"C:\\outside\\planted.fr3", {}},
        {"away/planted.fr3", {}},    // through a linked folder
        {"away/missing.fr3", {}},
        {"planted.fr3", {}},         // a linked file
        {"dangling.fr3", {}},
        {"..", {}},
        {".", {}},
        {"sub/..", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The rule is tested on its own first and then through GetReportFile with the same name
        // stored in the registry, so a failure shows whether the rule or its use is at fault.
        EXPECT_EQ(ReportFileInFolder(folder + "/", c.name), c.taken);
        // Every round stores the same report id, so the row of the round before has to go first.
        run("DELETE FROM REPORTS WHERE REPORTID = 'Billing Document'");
        // The name is passed as a parameter, so the database holds it exactly as listed,
        // backslashes included.
        run("INSERT INTO REPORTS (REPORTID, REPORTNAME, REPORTTITLE) VALUES ('Billing Document', :N, 'Bill')", {{"N", c.name}});
        QString file = "billdocument.fr3", title = "Billing Document";
        try {
            GetReportFile("Billing Document", file, title);
            // This also covers a refusal that does not happen: for a refused name taken is empty,
            // so a call that returned a path instead of throwing fails on this line.
            EXPECT_EQ(file, c.taken);
            EXPECT_EQ(title, "Bill");
        } catch (const maker::EZYNError& e) {
            EXPECT_TRUE(c.taken.isEmpty()) << e.what();
            // The message quotes the name as it was stored, not its reduced form, so that an
            // administrator can find it in the registry.
            EXPECT_EQ(e.message(), QStringLiteral("The report \"Billing Document\" names the template \"%1\", which is not a file "
                                                  "of the report folder; the report is not run.")
                                       .arg(c.name));
            EXPECT_EQ(file, "billdocument.fr3") << "the caller's values are left as they were";
            EXPECT_EQ(title, "Billing Document");
        }
    }
}

// The settings row's shared report folder is any database user's to change: a workstation loads
// templates only from the folder its own user accepted for the company (its settings file), else
// from the program's own "Reports/"; the row's other folder is told, not followed.
TEST_F(CoreSettings, TheSharedReportFolderIsTheOneThisWorkstationAccepted)
{
    const QString appReports = maker::AppFolder() + "Reports/";
    const QString ours = temp.filePath("ours") + "/";
    const QString theirs = temp.filePath("theirs") + "/";
    // The row names a folder, but nobody has accepted it here yet. The program's own folder stays
    // in use, and the notice must mention the one that was passed over.
    settingsRow("SHAREDREPORT", QStringLiteral("'%1'").arg(ours));
    EXPECT_EQ(GetSharedReportFolder(), appReports) << "nothing accepted on this workstation yet";
    EXPECT_TRUE(UnacceptedReportFolderNotice().contains(ours));

    AcceptSharedReportFolder(ours);
    EXPECT_EQ(GetSharedReportFolder(), ours);
    EXPECT_EQ(UnacceptedReportFolderNotice(), "");

    // Three later changes to the row: another folder, a blank, and the program's own folder
    // written out. None of them may move this workstation away from the folder it accepted.
    for (const QString& changed : {theirs, QString(" "), appReports}) {
        SCOPED_TRACE(changed.toStdString());
        run("UPDATE SYSTEMOPT SET SHAREDREPORT = :F", {{"F", changed}});
        EXPECT_EQ(GetSharedReportFolder(), ours);
        // A blank setting stands for the program's own "Reports/" folder, so the notice names that
        // path instead of an empty one. For the value " " it therefore reads the same as for the
        // third value.
        EXPECT_EQ(UnacceptedReportFolderNotice(),
                  QStringLiteral("The company's settings name \"%1\" as the shared report folder, which this workstation has not "
                                 "accepted. Its reports and documents keep using the templates in \"%2\" until the folder is "
                                 "chosen in System Settings on this workstation.")
                      .arg(changed.trimmed().isEmpty() ? appReports : changed, ours));
    }

    // Another company database on the same workstation has a folder of its own.
    const TempDatabase other = TempDatabase::Company();
    // Acceptance belongs to a company database and not to the workstation as a whole. The new
    // database starts with nothing accepted although the first one has its folder.
    data.zynDB.Disconnect();
    data.zynDB.Connect(other.path(), TempDatabase::user(), TempDatabase::password());
    EXPECT_EQ(GetSharedReportFolder(), appReports);
    AcceptSharedReportFolder(theirs);
    EXPECT_EQ(GetSharedReportFolder(), theirs);
    // Back on the first company, its own choice must still be there: accepting a folder for the
    // other database may not overwrite it. It also leaves data disconnected from other before that
    // local goes out of scope.
    data.zynDB.Disconnect();
    data.zynDB.Connect(company.path(), TempDatabase::user(), TempDatabase::password());
    EXPECT_EQ(GetSharedReportFolder(), ours);
}

// GetReportFile has to insert its missing row in a transaction of its own. Had it used TransWrite
// and committed, the unconfirmed bill 77 would have been saved with it; had it rolled back, the
// caller's work would be gone.
TEST_F(CoreSettings, RegistryWritesLeaveTheCallersOpenWorkAlone)
{
    AcceptSharedReportFolder(temp.filePath("reports"));
    // A bill run keeps its rows in the shared write transaction until the user confirms.
    Query pending(data.zynDB, data.TransWrite, "INSERT INTO BILLINGDOCS (BILLID) VALUES (77)");
    pending.ExecQuery();
    QString file, title;
    GetReportFile("Billing Document", file, title);
    EXPECT_EQ(reportRow("Billing Document"), QStringList({"billdocument.fr3", "Billing Document"}));
    // The caller's transaction must still be open after the registry write. It is then rolled back
    // as if the user had declined, and the count of 0 below proves that the bill was never
    // committed along the way.
    ASSERT_TRUE(data.TransWrite.InTransaction());
    data.TransWrite.Rollback();

    Transaction tr(data.zynDB, TransactionKind::Read);
    Query q(data.zynDB, tr, "SELECT COUNT(*) AS N FROM BILLINGDOCS");
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
}

// Needs no database, since the registry table is compiled in. Each registered file name must exist
// in the source tree's templates folder, so a new entry and its template have to be added
// together.
TEST(ReportRegistry, EveryIdIsUniqueAndItsTemplateShips)
{
    QSet<QString> ids;
    const QDir templates(testing_support::SourceDir() + "/templates");
    for (const ReportDefault& r : RegisteredReports()) {
        EXPECT_FALSE(ids.contains(r.reportId)) << r.reportId;
        ids.insert(r.reportId);
        EXPECT_TRUE(templates.exists(r.file)) << r.file;
    }
    // The number is fixed on purpose, so adding or dropping a report means changing it here as
    // well. Duplicates collapse in the set, which makes this the number of distinct ids.
    EXPECT_EQ(ids.size(), 40);
}

// The boundary is 39.0 itself, which is not older, and a trailing blank does no harm. Text that is
// not wholly a number, such as "", "abc" or "39.0x", counts as older, so a database with an
// unreadable version is never taken for a current one.
TEST(DBVersion, OlderIsDecidedByNumberNotByText)
{
    struct Case {
        const char* version;
        bool older;
    } cases[] = {
        {"39.0", false}, {"39.0 ", false}, {"40.0", false}, {"39.1", false},
        {"4.0", true},   // sorts after "39.0" as text
        {"38.0", true},  {"1.0", true},    {"", true},      {"abc", true}, {"39.0x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOlderDBVersion(c.version), c.older) << c.version;
}

// CheckDBVersion gets the question and the upgrade window as callbacks, so the test can play the
// user. A cancelled question ends in Terminate without a window. After the window the stored
// version is read again: "38.0" raised to "39.0" gives Reconnect, while "4.0" left as it was gives
// Terminate. A newer "40.0" also leads to the question, but passes afterwards because it is not
// older.
TEST_F(CoreSettings, CheckDBVersionDecidesFromTheStoredVersion)
{
    settingsRow("DBVERSION", "'39.0'");
    struct Case {
        const char* stored;
        int answer;          // to the upgrade question
        const char* after;   // what the upgrade window leaves (nullptr: the window must not open)
        bool windowFailed;
        DBVersionCheck expected;
    } cases[] = {
        {"39.0", 0, nullptr, false, DBVersionCheck::Current},
        {"39.0 ", 0, nullptr, false, DBVersionCheck::Current},
        {"38.0", kUpgradeCancel, nullptr, false, DBVersionCheck::Terminate},
        {"38.0", kUpgradeMyData, "39.0", false, DBVersionCheck::Reconnect},
        {"4.0", kUpgradeMyData, "4.0", false, DBVersionCheck::Terminate}, // cancelled window: still older
        {"21.0", kUpgradeMyData, "21.0", true, DBVersionCheck::Terminate},
        {"40.0", kUpgradeMyData, "40.0", false, DBVersionCheck::Reconnect}, // newer than the program
    };
    for (const Case& c : cases) {
        // The window callback of an earlier round may have rewritten the version, so each case
        // stores its own starting value first.
        run("UPDATE SYSTEMOPT SET DBVERSION = :V", {{"V", c.stored}});
        int asked = 0;
        bool windowShown = false;
        const DBVersionCheck result = CheckDBVersion(
            [&] {
                ++asked;
                return c.answer;
            },
            [&] {
                windowShown = true;
                if (c.after)
                    run("UPDATE SYSTEMOPT SET DBVERSION = :V", {{"V", c.after}});
                return !c.windowFailed;
            });
        EXPECT_EQ(result, c.expected) << c.stored << " / " << c.answer;
        // Where Current is expected the question must not appear at all, which also means that the
        // answer 0 in those rows is never used. In the other cases it appears exactly once.
        EXPECT_EQ(asked, c.expected == DBVersionCheck::Current ? 0 : 1) << c.stored;
        EXPECT_EQ(windowShown, c.after != nullptr) << c.stored;
    }
}

TEST_F(CoreSettings, ACurrentDatabaseWithTwoDecimalRatesIsOfferedTheUpgrade)
{
    // The version already says 39.0, which on its own would give Current. The offer can therefore
    // only come from the column recreated below; the next test does the same with a trigger.
    settingsRow("DBVERSION", "'39.0'");
    // as a database made before rates had three decimals keeps them
    for (const char* sql : {"ALTER TABLE ACCTAXCODES DROP TAXRATE", "ALTER TABLE ACCTAXCODES ADD TAXRATE MONEYVALUE"})
        run(sql);
    // The mending step runs on data.zynDB, the same connection the check uses, and must leave the
    // database in a state the check accepts.
    expectUpgradeOffered([&] { WidenRateColumns(data.zynDB); });
}

TEST_F(CoreSettings, ACurrentDatabaseWhosePaidFlagIgnoresTheWriteOffIsOfferedTheUpgrade)
{
    settingsRow("DBVERSION", "'39.0'");
    // Establishes that an untouched company database is Current before the trigger is replaced.
    // Without this, an offer caused by something else in the database would look like success.
    ASSERT_EQ(CheckDBVersion([] { return kUpgradeCancel; }, [] { return false; }), DBVersionCheck::Current);
    // as a database upgraded before the write-off counted keeps its insert trigger
    run("ALTER TRIGGER BILLINGDOCS_BIOI AS BEGIN "
        "IF (NEW.ALLOCAMOUNT >= NEW.GOODSTOTAL + NEW.VATAMOUNT) THEN NEW.PAIDFLAG = 1; ELSE NEW.PAIDFLAG = 0; END");
    expectUpgradeOffered([&] { RepairPaidFlagTriggers(data.zynDB); });
}

// The counterpart of the two tests above: a missing index does not count as an outdated part, so
// the user is not bothered with a question. The window callback returns false, so an upgrade
// attempt would not pass for success either.
TEST_F(CoreSettings, ACurrentDatabaseWithoutTheEntriesIndexesNeedsNoUpgrade)
{
    settingsRow("DBVERSION", "'39.0'");
    run("DROP INDEX IDX_BILLING12"); // as a database made before the index had it
    int asked = 0;
    EXPECT_EQ(CheckDBVersion(
                  [&] {
                      ++asked;
                      return kUpgradeCancel;
                  },
                  [] { return false; }),
              DBVersionCheck::Current);
    EXPECT_EQ(asked, 0);
}

// ShowAccountsLinkActions lists the same number of actions for every link and changes only their
// visible flags, so a caller can apply the whole list and also hide what an earlier link had
// shown. The comparison of names depends on order, so the expected lists follow the order of the
// returned one.
TEST_F(CoreSettings, LedgerActionsFollowTheConfiguredLink)
{
    settingsRow("ACCOUNTSLINK", "0");
    struct Case {
        const char* link;
        QStringList visible;
    } cases[] = {
        {"0", {"Process_SummaryList"}},
        {"1", {"Process_pastelInvoice", "Process_PastelAllocate", "Report_NotPaid"}},
        {"2", {"Process_palInvoice"}},
        {"3", {}},
        {"NULL", {"Process_SummaryList"}}, // unset reads as no link
    };
    for (const Case& c : cases) {
        // The value is pasted in as SQL text, so that "NULL" arrives as the keyword and clears the
        // column; as a bound parameter it would be a piece of text.
        run(QStringLiteral("UPDATE SYSTEMOPT SET ACCOUNTSLINK = %1").arg(c.link));
        const QList<ActionVisibility> actions = ShowAccountsLinkActions();
        EXPECT_EQ(actions.size(), 5);
        QStringList visible;
        for (const ActionVisibility& a : actions)
            if (a.visible)
                visible << a.action;
        EXPECT_EQ(visible, c.visible) << c.link;
    }
}
