// The master retrievals through the real ledger servers: a Pastel company folder made by the
// fixture builder and a Palladium company database in SQLite, both servers loaded and registered
// as the desktop meets them, copied into a real company database.
#include "desktop/core/LedgerLink.h"
#include "desktop/core/LedgerRetrieval.h"
#include "desktop/core/StoredSecret.h"
#include "desktop/core/views/ufrmpalSQLServer.h"

#include "ledger_palladium/fixture/PalladiumFixture.h"
#include "ledger_pastel/core/testing/CompanyBuilder.h"
#include "maker/ZYNCommon.h"
#include "platform/com/Interfaces.h"
#include "platform/ini/IniFile.h"
#include "testing/ui/WindowTesting.h"

#include "MasterDataFixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

using namespace desktop;
using timecapture_tests::MasterDataTest;
namespace standard = pastel::testing::standard;

namespace {

// Gives each test a home folder of its own for settings, server copies and ledger data.
// LinkPastel() and LinkPalladium() each register a server, build a ledger for it and point
// SYSTEMOPT at that ledger; a test then calls the retrievals and reads the billing tables. A test
// that calls neither has a company with no server registered.
class LedgerRetrievalTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Set before the base class starts up, so whatever looks for the user's data or
        // configuration folder from then on finds the temporary home.
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        QDir().mkpath(home.filePath("data"));
        QDir().mkpath(home.filePath("config"));
        MasterDataTest::SetUp();
    }
    void TearDown() override
    {
        // The base goes first and the libraries last: code that is still in use must not be
        // unmapped.
        MasterDataTest::TearDown();
        for (void* library : libraries)
            dlclose(library);
    }

    // Loads a fresh copy of a server library (its process-wide state its own) and registers it.
    void Register(const char* built, const QString& name)
    {
        // The loader recognises a file it already has open and hands back the same library with
        // the same globals. A copy under the test's own folder is a different file and so starts
        // with fresh ones.
        const QString copy = home.filePath(name);
        // QFile::copy does not overwrite, so a given name can be registered once per test.
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(built), copy));
        // RTLD_NOW makes a missing symbol fail here, where dlerror can name it, and not at some
        // later call. RTLD_LOCAL keeps the servers' symbols apart, as both export
        // DllRegisterServer.
        void* library = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        // Recorded before the remaining assertions, so TearDown closes the library even when
        // registering it fails.
        libraries.push_back(library);
        auto registerServer = reinterpret_cast<platform::com::DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), platform::com::S_OK);
    }

    // The company files are written in full before SYSTEMOPT names their folder. Link 1 stands for
    // this ledger, link 2 for Palladium.
    void LinkPastel()
    {
        Register(ZYN_PASTEL_SERVER, "libzyntbaccounts.so");
        const QString folder = home.filePath("pastel") + "/";
        pastel::testing::CompanyBuilder builder(folder, 20);
        builder.AddStandardRecords();
        builder.Write();
        run("UPDATE SYSTEMOPT SET ACCOUNTSLINK = 1, ACCOUNTSDB = :F", {{"F", home.filePath("pastel")}});
    }

    // The server reads its driver from an ini file under the data folder set in SetUp, and that is
    // where the SQLite driver is put in. The user name is stored in the new enciphered form and
    // the password in the old scrambled one, so every retrieval through this link has to read
    // both.
    void LinkPalladium()
    {
        Register(ZYN_PALLADIUM_SERVER, "libzyntbpalladium.so");
        palladium = std::make_unique<palladium_testing::PalladiumFixture>(home.path());
        // The member has the same name as the namespace. Before "::" only namespaces and types are
        // looked up, so the first use means the namespace and the second the member.
        const palladium::ServerSettings settings = palladium->Settings();
        platform::ini::IniFile ini(home.filePath("data/ZYN Tolvan/ZYN719/zyntbpalladium.ini"));
        ini.WriteString("Palladium", "Driver", settings.driver);
        ini.WriteString("Palladium", "TaxObjectFile", settings.taxObjectFile);
        ini.UpdateFile();
        run("UPDATE SYSTEMOPT SET ACCOUNTSLINK = 2, ACCOUNTSDB = :F, ACCOUNTSSERVER = 'localhost', "
            "ACCOUNTUSER = :U, ACCOUNTPWD = :P, ACCOUNTPORT = NULL",
            {{"F", palladium->DatabaseFile()}, {"U", StoreSecret("zyn")}, {"P", maker::ScrambleText(QStringLiteral("secret"))}});
    }

    // A NULL column comes back as an empty string too, so comparing with "" does not tell the two
    // apart.
    QString text(const QString& sql, const QVariantMap& params = {}) { return value(sql, params).toString(); }

    // Declared first and so destroyed last: the Palladium fixture is gone before the folder with
    // its database is removed.
    QTemporaryDir home;
    std::vector<void*> libraries;
    std::unique_ptr<palladium_testing::PalladiumFixture> palladium;
};

} // namespace

TEST_F(LedgerRetrievalTest, WithoutALinkNothingHappensAndAMissingServerIsReported)
{
    // Neither value selects a ledger, so the retrievals return without a message.
    for (int link : {0, 3}) {
        run("UPDATE SYSTEMOPT SET ACCOUNTSLINK = :L", {{"L", link}});
        RetrieveCustomers();
        RetrieveTaxCodes();
    }
    EXPECT_TRUE(messages.asked().isEmpty());

    // linked, but no server registered in this home
    for (int link : {1, 2}) {
        run("UPDATE SYSTEMOPT SET ACCOUNTSLINK = :L", {{"L", link}});
        RetrieveProducts();
        // Messages add up over the two passes: one after link 1, two after link 2. Comparing with
        // the link number therefore asks for exactly one new message per pass.
        ASSERT_EQ(messages.asked().size(), link);
        const maker::TaskMessage shown = messages.asked().last();
        EXPECT_EQ(shown.icon, maker::tiInformation);
        EXPECT_TRUE(shown.content.contains(link == 1 ? "zyntbaccounts could not be created" : "zyntbpalladium could not be created"))
            << shown.content.toStdString();
        EXPECT_TRUE(shown.content.contains("Class not registered")) << shown.content.toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCPRODUCT"), 0);
}

TEST_F(LedgerRetrievalTest, PastelMastersAreCopiedIntoTheBillingTables)
{
    LinkPastel();
    // A customer and an item that are already there, with old names, show what a retrieval
    // overwrites and what it leaves: the rate group GOLD has to survive, the item's two flags do
    // not.
    run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES (:A, 'Old name', 'GOLD')", {{"A", standard::Customer}});
    run("INSERT INTO ACCPRODUCT (ITEMCODE, DESCRIPTION, BLOCKED, INTERNAL) VALUES (:I, 'Old', 1, 1)", {{"I", standard::Item}});

    RetrieveProducts();
    RetrieveGLCodes();
    RetrieveTaxCodes();
    RetrieveCustomers();
    // The message text is only read when the check fails, and then the list has a first entry.
    ASSERT_TRUE(messages.asked().isEmpty()) << messages.asked().first().content.toStdString();

    // an existing item is refreshed, blocked flag included
    EXPECT_EQ(text("SELECT DESCRIPTION FROM ACCPRODUCT WHERE ITEMCODE = :I", {{"I", standard::Item}}), "Blue Widget");
    // Reads both flags as one number: the seeded row gives 11, a flag left standing would give 1
    // or 10, and only both cleared gives 0.
    EXPECT_EQ(count("SELECT BLOCKED + 10 * INTERNAL FROM ACCPRODUCT WHERE ITEMCODE = :I", {{"I", standard::Item}}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCGLCODES"), 3);
    EXPECT_EQ(count("SELECT BLOCKED FROM ACCGLCODES WHERE GLCODE = '9000000'"), 1);
    EXPECT_EQ(text("SELECT GLDESCRIPTION FROM ACCGLCODES WHERE GLCODE = '1000000'"), "Sales");

    // all 99 tax codes, used or not
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCTAXCODES"), 99);
    EXPECT_EQ(text("SELECT TAXDESCR FROM ACCTAXCODES WHERE TAXCODE = 1"), "Standard Rate");
    EXPECT_DOUBLE_EQ(value("SELECT TAXRATE FROM ACCTAXCODES WHERE TAXCODE = 1").toDouble(), 15.0);
    EXPECT_EQ(value("SELECT TAXSTART FROM ACCTAXCODES WHERE TAXCODE = 1").toDate(), QDate(2018, 4, 1));
    EXPECT_EQ(text("SELECT TAXDESCR FROM ACCTAXCODES WHERE TAXCODE = 99"), "Exempt");

    // the customer takes its contact data from its blank-code contact and keeps its rate group
    const QVariantMap abc{{"A", standard::Customer}};
    EXPECT_EQ(text("SELECT NAME FROM ACCCUSTOMER WHERE ACCOUNTNR = :A", abc), standard::CustomerName);
    EXPECT_EQ(text("SELECT CONTACT FROM ACCCUSTOMER WHERE ACCOUNTNR = :A", abc), "Main Contact");
    EXPECT_EQ(text("SELECT TELEPHONE FROM ACCCUSTOMER WHERE ACCOUNTNR = :A", abc), "021 555 0100");
    EXPECT_EQ(text("SELECT EMAIL FROM ACCCUSTOMER WHERE ACCOUNTNR = :A", abc), standard::LongEmail);
    EXPECT_EQ(text("SELECT DOCSEMAIL FROM ACCCUSTOMER WHERE ACCOUNTNR = :A", abc), "docs@abacus.co.za");
    EXPECT_EQ(text("SELECT ADDRESS2 FROM ACCCUSTOMER WHERE ACCOUNTNR = :A", abc), "Sea Point");
    EXPECT_EQ(text("SELECT RATEID FROM ACCCUSTOMER WHERE ACCOUNTNR = :A", abc), "GOLD");
    // its other contact becomes a delivery address; the blank-code one does not
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCDELIVERY WHERE ACCOUNTNR = :A", abc), 1);
    EXPECT_EQ(text("SELECT CONTACT FROM ACCDELIVERY WHERE ACCOUNTNR = :A AND DELCODE = '001'", abc), "Second Contact");
    EXPECT_EQ(text("SELECT ADDRESS2 FROM ACCDELIVERY WHERE ACCOUNTNR = :A AND DELCODE = '001'", abc), "V&A Waterfront");

    // a customer without a blank-code contact: no contact data and none of its contacts
    const QVariantMap blk{{"A", standard::BlockedCustomer}};
    // In SQL a NULL joined to a text gives NULL, hence the COALESCE on each part. A missing
    // customer would also read as empty here; the BLOCKED check that follows shows that the row
    // exists.
    EXPECT_EQ(text("SELECT COALESCE(CONTACT, '') || COALESCE(TELEPHONE, '') FROM ACCCUSTOMER WHERE ACCOUNTNR = :A", blk), "");
    EXPECT_EQ(count("SELECT BLOCKED FROM ACCCUSTOMER WHERE ACCOUNTNR = :A", blk), 1);
    // A new customer gets STD, whereas the one above kept the group it already had.
    EXPECT_EQ(text("SELECT RATEID FROM ACCCUSTOMER WHERE ACCOUNTNR = :A", blk), "STD");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCDELIVERY WHERE ACCOUNTNR = :A", blk), 0);
}

TEST_F(LedgerRetrievalTest, PalladiumMastersAreCopiedIntoTheBillingTables)
{
    LinkPalladium();
    // Numbers 1 and 7 are taken beforehand. 1 belongs to a code the ledger doesn't know and 7 to
    // its '01', so '01' must be found by its external code and stay 7, while '00' gets 2, the
    // first number free.
    run("INSERT INTO ACCTAXCODES (TAXCODE, EXTCODE, TAXDESCR, TAXRATE) VALUES (1, 'X', 'Local', 1)");
    run("INSERT INTO ACCTAXCODES (TAXCODE, EXTCODE, TAXDESCR, TAXRATE, TAXSTART) VALUES (7, '01', 'Old', 14, '2010-01-01')");
    run("INSERT INTO ACCPRODUCT (ITEMCODE, DESCRIPTION, BLOCKED) VALUES ('FEES', 'Old', 1)");
    // The account has 19 characters; its first 15 are ALONGACCOUNTNUM, the key looked for at the
    // end of the test.
    palladium->Exec("INSERT INTO tblCustomers (strCustName, strCustDesc, uID, bitInactive) VALUES "
                    "('ALONGACCOUNTNUMBER1', 'Long Account', 'u-9', 0)");

    RetrieveProducts();
    RetrieveGLCodes();
    RetrieveTaxCodes();
    RetrieveCustomers();
    ASSERT_TRUE(messages.asked().isEmpty()) << messages.asked().first().content.toStdString();

    // items never change BLOCKED
    EXPECT_EQ(text("SELECT DESCRIPTION FROM ACCPRODUCT WHERE ITEMCODE = 'FEES'"), "Professional fees");
    // The opposite of the Pastel retrieval, which clears the flag: here the seeded 1 stays while
    // the description is refreshed.
    EXPECT_EQ(count("SELECT BLOCKED FROM ACCPRODUCT WHERE ITEMCODE = 'FEES'"), 1);
    // the ledger lists its service, disbursement and admin items, not its parts
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCPRODUCT"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCPRODUCT WHERE ITEMCODE = 'PART'"), 0);
    EXPECT_EQ(count("SELECT BLOCKED FROM ACCGLCODES WHERE GLCODE = '9500'"), 1);

    // a known tax code keeps its number, a new one takes the first gap
    EXPECT_EQ(count("SELECT TAXCODE FROM ACCTAXCODES WHERE EXTCODE = '01'"), 7);
    EXPECT_DOUBLE_EQ(value("SELECT TAXRATE FROM ACCTAXCODES WHERE EXTCODE = '01'").toDouble(), 15.0);
    // The seeded start of 2010 is replaced along with the rate, so the row takes its dates from
    // the ledger as well.
    EXPECT_EQ(value("SELECT TAXSTART FROM ACCTAXCODES WHERE EXTCODE = '01'").toDate(), QDate(1899, 12, 30));
    EXPECT_EQ(value("SELECT TAXEND FROM ACCTAXCODES WHERE EXTCODE = '01'").toDate(), QDate(2999, 12, 31));
    EXPECT_EQ(count("SELECT TAXCODE FROM ACCTAXCODES WHERE EXTCODE = '00'"), 2);

    EXPECT_EQ(text("SELECT NAME FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'"), "Acme Attorneys");
    EXPECT_EQ(text("SELECT ADDRESS3 FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'"), "Cape Town");
    EXPECT_EQ(text("SELECT VATNO FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'"), "4123456789");
    EXPECT_EQ(text("SELECT RATEID FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'"), "STD");
    EXPECT_EQ(count("SELECT BLOCKED FROM ACCCUSTOMER WHERE ACCOUNTNR = 'NOTERMS'"), 1);
    // an account longer than 15 characters is cut, as key and as number
    EXPECT_EQ(text("SELECT NAME FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ALONGACCOUNTNUM'"), "Long Account");
}

TEST_F(LedgerRetrievalTest, ARecordTheDatabaseRefusesIsLeftOutAndReported)
{
    LinkPalladium();
    // A name of 70 characters is more than the customer table accepts, so the database itself
    // turns this row down.
    palladium->Exec("INSERT INTO tblCustomers (strCustName, strCustDesc, uID, bitInactive) VALUES "
                    "('AAA', '" + QString(70, 'N') + "', 'u-8', 0)");
    RetrieveCustomers();
    // One warning for the whole retrieval, with a count and the table's name, and not one for each
    // row.
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].icon, maker::tiWarning);
    EXPECT_TRUE(messages.asked()[0].content.startsWith("1 record(s) from the ledger could not be written to ACCCUSTOMER"))
        << messages.asked()[0].content.toStdString();
    // the walk went on past the refused row
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCCUSTOMER WHERE ACCOUNTNR IN ('ACME', 'NOTERMS', 'YANK')"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCCUSTOMER WHERE ACCOUNTNR = 'AAA'"), 0);
}

TEST_F(LedgerRetrievalTest, NextFreeTaxCodeIsTheFirstGap)
{
    // Counting starts at 1, so {2, 3} gives 1 although nothing is missing between the two. With
    // {1, 2, 4} the gap at 3 wins over 5, and {1, 2, 3} has no gap and gives 4.
    const struct {
        QList<int> codes;
        int next;
    } cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{2, 3}, 1}, {{1, 3}, 2}};
    for (const auto& c : cases) {
        // Each case needs the table to hold its own codes and nothing else; rows left from the
        // case before would fill the gaps.
        run("DELETE FROM ACCTAXCODES");
        for (int code : c.codes)
            run("INSERT INTO ACCTAXCODES (TAXCODE) VALUES (:C)", {{"C", code}});
        EXPECT_EQ(NextFreeTaxCode(), c.next);
    }
}

TEST(StoredSecret, NewValuesAreEncipheredAndTheOldScrambledFormIsStillRead)
{
    const QString stored = StoreSecret(QStringLiteral("s3cret pass"));
    // The leading '~' marks a value in the new form. A value made by ScrambleText goes through the
    // same RevealSecret, so settings stored earlier keep working.
    EXPECT_TRUE(stored.startsWith('~'));
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_EQ(RevealSecret(stored), "s3cret pass");
    EXPECT_EQ(RevealSecret(maker::ScrambleText(QStringLiteral("old pass"))), "old pass");
    EXPECT_EQ(StoreSecret(QString()), QString());
    EXPECT_EQ(RevealSecret(QString()), QString());
}

TEST_F(LedgerRetrievalTest, ThePalladiumDatabasePickerListsWhatTheServerGivesAndKeepsTheStoredName)
{
    // The picker is a real window and needs an application; made first, it outlives both pickers
    // below.
    const auto app = testing_support::MakeTestApplication();
    LinkPalladium();
    // The test's SQLite driver, asked for a server's databases with no database named, makes a
    // file named after the connection text in the current folder: let it make it in one of its own.
    const QString screenshots = QDir::currentPath() + "/screenshots";
    // Both paths are worked out before the current folder changes, as they would otherwise point
    // into the scratch folder.
    const QString folderBefore = QDir::currentPath();
    QTemporaryDir scratch;
    ASSERT_TRUE(QDir::setCurrent(scratch.path()));
    // Declared after the scratch folder, so it runs first: the old folder is current again before
    // the scratch one is deleted, also when an assertion ends the test early.
    const auto backAgain = qScopeGuard([&] { QDir::setCurrent(folderBefore); });
    // SQLite has no database list: the list stays empty, the stored name still shows
    PalladiumConnection connection = StoredPalladiumConnection();
    for (const bool ok : {true, false}) {
        TfrmpalSQLServer picker(connection);
        picker.SetDatabaseName("Practice");
        picker.show();
        auto* names = picker.findChild<QComboBox*>("edtSQLServer");
        ASSERT_NE(names, nullptr);
        // The names arrive some time after the window is shown, so the test waits, up to five
        // seconds, for the first entry.
        ASSERT_TRUE(QTest::qWaitFor([&] { return names->count() > 0; }, 5000));
        EXPECT_EQ(names->currentText(), "Practice");
        QDir().mkpath(screenshots);
        picker.grab().save(screenshots + "/frmpalSQLServer.png");
        QTest::keyClick(names, Qt::Key_Return); // moves on to the buttons
        EXPECT_FALSE(names->hasFocus());
        auto* box = picker.findChild<QDialogButtonBox*>();
        box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        // Cancel gives an empty name, even though "Practice" was set beforehand, so a caller can
        // tell that nothing was chosen.
        EXPECT_EQ(picker.DatabaseName(), ok ? "Practice" : "");
    }
    EXPECT_TRUE(messages.asked().isEmpty());

    // a server that cannot be created is told and the list stays empty
    run("UPDATE SYSTEMOPT SET ACCOUNTSLINK = 0");
    // Taking the server away needs both steps: deleting the file alone would leave the loaded code
    // usable, and unloading alone would let it be loaded again from its registered place.
    for (void* library : libraries)
        dlclose(library);
    // The handles are closed now; left in the list, TearDown would close them a second time.
    libraries.clear();
    QFile::remove(home.filePath("libzyntbpalladium.so"));
    TfrmpalSQLServer picker(connection);
    picker.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.asked().isEmpty(); }, 5000));
    EXPECT_EQ(messages.asked()[0].icon, maker::tiInformation);
    EXPECT_FALSE(messages.asked()[0].content.isEmpty());
    // No stored name was given to this picker, so nothing fills the list when the server fails.
    EXPECT_EQ(picker.findChild<QComboBox*>("edtSQLServer")->count(), 0);
}
