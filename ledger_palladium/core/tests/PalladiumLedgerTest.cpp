/*
 * Runs the ledger object against a small database of its own for each test and reads the stored
 * rows back through the fixture, so both the members' answers and what reached the tables are
 * checked. Posting members need an open transaction, from palStartTransaction to a commit or an
 * abort; look-ups and lists also work outside one. Keys and document numbers come from the
 * database, which is why many expected values depend on the calls before them. Amounts and dates
 * in the posted lines follow the regional settings made in SetUp.
 */
#include "ledger_palladium/core/PalladiumLedger.h"

#include "ledger_palladium/fixture/PalladiumFixture.h"
#include "maker/RegionalSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace palladium;
using palladium_testing::PalladiumFixture;

namespace {

class PalladiumLedgerTest : public ::testing::Test {
protected:
    // The regional settings outlive a test, so they are set again each time: a test that stops
    // halfway with a decimal comma cannot disturb the next. The folder is checked first because
    // the fixture's database is created in it.
    void SetUp() override
    {
        maker::SetDecimalSeparator('.');
        maker::SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        ASSERT_TRUE(m_dir.isValid());
        m_fixture = std::make_unique<PalladiumFixture>(m_dir.path());
    }

    // Each call gives a separate object with its own copy of the settings, configured for the same
    // fixture database. Two of them in one test stand for two workstations.
    std::unique_ptr<PalladiumLedger> NewLedger(ServerSettings settings) const
    {
        auto ledger = std::make_unique<PalladiumLedger>(std::move(settings));
        m_fixture->Configure(*ledger);
        return ledger;
    }
    std::unique_ptr<PalladiumLedger> NewLedger() const { return NewLedger(m_fixture->Settings()); }

    // The count is taken through the fixture and not through the ledger under test. The table name
    // becomes part of the statement, as SQL takes no parameter in that place.
    qint64 Count(const char* table) const
    {
        return m_fixture->Value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toLongLong();
    }

    // Members are destroyed in reverse order, so the fixture goes before the folder that holds its
    // database. Keep the folder declared first.
    QTemporaryDir m_dir;
    std::unique_ptr<PalladiumFixture> m_fixture;
};

TEST_F(PalladiumLedgerTest, ANewObjectHasNoErrorAndPostsNothingWithoutAConnection)
{
    auto ledger = NewLedger();
    EXPECT_EQ(ledger->sqlError(), "");
    // Without a transaction each member fails in its own return type: false, -1 for a key, an
    // empty text for a number. The reason is in sqlError in each case.
    EXPECT_FALSE(ledger->palInvoiceHeader("x", "BI1", true));
    EXPECT_EQ(ledger->sqlError(), "No connection made");
    EXPECT_EQ(ledger->palJournal("u|01/03/2024"), -1);
    EXPECT_FALSE(ledger->palCurrentEarnings(5));
    EXPECT_FALSE(ledger->palUpdateInvHeader("strNotes", "n"));
    EXPECT_EQ(ledger->palNextInvoiceNo(), "");
    EXPECT_FALSE(ledger->palCommitTransaction());
    EXPECT_EQ(Count("tblInvoiceDoc"), 0);
}

TEST_F(PalladiumLedgerTest, DocumentNumbersCountOnFromTblLastIDs)
{
    auto ledger = NewLedger();
    ASSERT_TRUE(ledger->palStartTransaction()) << ledger->sqlError().toStdString();
    // tblLastIDs holds the last number used: 41 gives 42, padded with zeros to nine digits. Credit
    // notes have a counter of their own, so taking one does not move the other.
    EXPECT_EQ(ledger->palNextInvoiceNo(), "IN-000000042");
    EXPECT_EQ(ledger->palNextCreditNo(), "CR-000000008");
    ASSERT_TRUE(ledger->palCommitTransaction());
    EXPECT_EQ(m_fixture->Value("SELECT lngInvNumber FROM tblLastIDs").toInt(), 42);

    m_fixture->Exec("UPDATE tblLastIDs SET lngInvNumber = 999999999");
    ASSERT_TRUE(ledger->palStartTransaction());
    // Nine digits are a minimum width, not a limit: 999999999 + 1 has ten digits and is written in
    // full.
    EXPECT_EQ(ledger->palNextInvoiceNo(), "IN-1000000000");
    ASSERT_TRUE(ledger->palAbortTransaction());

    // No row of numbers: an error, not the same number every time.
    m_fixture->Exec("DELETE FROM tblLastIDs");
    ASSERT_TRUE(ledger->palStartTransaction());
    EXPECT_EQ(ledger->palNextInvoiceNo(), "");
    EXPECT_TRUE(ledger->sqlError().contains("tblLastIDs")) << ledger->sqlError().toStdString();
    // Without a given number the header has to take one from tblLastIDs, and fails when that is
    // impossible. The transaction stays open after the failure, so the commit still succeeds, with
    // no document stored.
    EXPECT_FALSE(ledger->palInvoiceHeader("IN|1|1|01/03/2024|01/03/2024|u|ACME", QVariant(), false));
    ASSERT_TRUE(ledger->palCommitTransaction());
    EXPECT_EQ(Count("tblInvoiceDoc"), 0);
}

TEST_F(PalladiumLedgerTest, InvoiceHeaderTakesTheGivenNumberAndFormatsWithTheCurrencySymbol)
{
    auto ledger = NewLedger();
    ASSERT_TRUE(ledger->palStartTransaction());
    // All fifteen pieces are present, so none is repeated. The first piece, "BI1", is not the
    // document number; that comes from the second argument, with its outer blanks removed.
    const QString header = "BI1|3|4|02/03/2024|05/03/2024|mary|YANK|Sold|Ship|Ref|1234.5|185.18|1419.68|Notes|EOM30";
    ASSERT_TRUE(ledger->palInvoiceHeader(header, "  BI000123  ", true)) << ledger->sqlError().toStdString();
    EXPECT_EQ(ledger->palDocumentNo(), "BI000123");
    // The call names no document: it changes the header just posted, so it has to follow
    // palInvoiceHeader. The column name is part of the statement and cannot be a parameter, which
    // is why a name with anything more in it is refused. The refusal leaves the transaction
    // usable.
    EXPECT_TRUE(ledger->palUpdateInvHeader("strNotes", "changed"));
    EXPECT_FALSE(ledger->palUpdateInvHeader("strNotes = 'x' --", "y")) << "a name can only name a column";
    ASSERT_TRUE(ledger->palCommitTransaction());

    const auto rows = m_fixture->Rows(
        "SELECT strInvDocID, strCurrency, strSubFormated, strVatFormatted, strTotFormatted, strDiscFormatted, "
        "dteRequired, strNotes, lngInvTrackID, bitPrinted, strAddInfo FROM tblInvoiceDoc");
    ASSERT_EQ(rows.size(), 1u);
    // The values stand in the order of the SELECT above. The customer YANK decides the currency,
    // and with it the symbol put before each formatted amount: 1234.5 becomes "$ 1234.50".
    const auto& r = rows[0];
    EXPECT_EQ(r[0].toString(), "BI000123");
    EXPECT_EQ(r[1].toString(), "USD");
    EXPECT_EQ(r[2].toString(), "$ 1234.50");
    EXPECT_EQ(r[3].toString(), "$ 185.18");
    EXPECT_EQ(r[4].toString(), "$ 1419.68");
    EXPECT_EQ(r[5].toString(), "$ 0.00") << "the discount takes the document's currency";
    EXPECT_EQ(r[6].toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(r[7].toString(), "changed");
    EXPECT_EQ(r[8].toInt(), 3);
    EXPECT_EQ(r[9].toInt(), 1);
    EXPECT_EQ(r[10].toString(), " ");
    EXPECT_EQ(m_fixture->Value("SELECT lngInvNumber FROM tblLastIDs").toInt(), 41) << "the given number leaves tblLastIDs alone";
}

TEST_F(PalladiumLedgerTest, ACustomerWithoutCurrencyGetsABlankBeforeTheAmounts)
{
    maker::SetDecimalSeparator(',');
    auto ledger = NewLedger();
    ASSERT_TRUE(ledger->palStartTransaction());
    // The line ends at its eleventh piece, the subtotal. As the last piece it loses its outer
    // blanks before it is read, and it is repeated for the tax and the total. The stored text
    // shows an empty symbol, the blank after it and the regional comma.
    ASSERT_TRUE(ledger->palInvoiceHeader("X|0|0|01/03/2024|01/03/2024|u|NOTERMS|||| 1234,5 ", QVariant(), false));
    EXPECT_EQ(ledger->palDocumentNo(), "IN-000000042");
    ASSERT_TRUE(ledger->palCommitTransaction());
    maker::SetDecimalSeparator('.');
    EXPECT_EQ(m_fixture->Value("SELECT strSubFormated FROM tblInvoiceDoc").toString(), " 1234,50");
}

TEST_F(PalladiumLedgerTest, HeaderKeysAndLineIdentities)
{
    // This row belongs to no header of the test. It uses up an identity in tblTaxDT, so the line's
    // identity is not simply the first one, and the check below has to find the line by its header
    // key.
    m_fixture->Exec("INSERT INTO tblTaxDT (lngTaxID) VALUES (500)");
    auto ledger = NewLedger();
    ASSERT_TRUE(ledger->palStartTransaction());
    // Ten of the eighteen pieces are given, so 115 is repeated for the rest. Only the returned key
    // matters here.
    EXPECT_EQ(ledger->palTaxHeader("01/03/2024|01/03/2024|u|IN-1|1|ACME|IN-1|100|15|115"), 1) << "empty table: key 1";
    EXPECT_EQ(ledger->palTaxHeader("01/03/2024|01/03/2024|u|IN-2|1|ACME|IN-2|100|15|115"), 2);
    // The seventh piece is empty, and its layout default is 1, not the usual 0.
    const int line = ledger->palTaxHeaderDT("2|1|01|VAT|0|15||1|100|15|0|ZAR|0|0|0|0");
    ASSERT_TRUE(ledger->palCommitTransaction());
    const auto rows = m_fixture->Rows("SELECT lngID, lngTaxID, bitRefundable FROM tblTaxDT WHERE lngTaxID = 2");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(line, rows[0][0].toInt());
    EXPECT_EQ(rows[0][2].toInt(), 1) << "an empty refundable piece writes 1";
}

TEST_F(PalladiumLedgerTest, CommitAbortAndRelease)
{
    auto ledger = NewLedger();
    ASSERT_TRUE(ledger->palStartTransaction());
    // Key 1 is expected again after the abort: the key follows from the rows in the table, and the
    // aborted row is gone.
    EXPECT_EQ(ledger->palJournal("u|01/03/2024|01/03/2024|2|1|BI|c|ACME|0"), 1);
    EXPECT_TRUE(ledger->palAbortTransaction());
    EXPECT_EQ(Count("tblJournal"), 0) << "abort leaves nothing";

    ASSERT_TRUE(ledger->palStartTransaction());
    EXPECT_EQ(ledger->palJournal("u|01/03/2024|01/03/2024|2|1|BI|c|ACME|0"), 1);
    EXPECT_TRUE(ledger->palCommitTransaction());
    EXPECT_FALSE(ledger->palCommitTransaction()) << "a second commit";
    EXPECT_EQ(Count("tblJournal"), 1);

    // Released in the middle of a run: nothing stays, and the ledger is free for the next run.
    ASSERT_TRUE(ledger->palStartTransaction());
    EXPECT_EQ(ledger->palJournal("u|01/03/2024|01/03/2024|2|1|BI|c|ACME|0"), 2);
    // Destroying the object in the middle of a transaction has to roll it back. Journal 2
    // disappears, and the start of another object's run below shows that the lock went with it.
    ledger.reset();
    EXPECT_EQ(Count("tblJournal"), 1);
    auto next = NewLedger();
    EXPECT_TRUE(next->palStartTransaction()) << next->sqlError().toStdString();
    EXPECT_TRUE(next->palAbortTransaction());
}

TEST_F(PalladiumLedgerTest, ASecondWorkstationsRunWaitsForTheFirst)
{
    auto first = NewLedger();
    auto second = NewLedger();
    ASSERT_TRUE(first->palStartTransaction());
    // The lock is taken at the start of a run, before any key is worked out. If the second run
    // could start here, it would not see the uncommitted journal 1 and could choose the same key.
    // A refused start does not spoil the object: the same one succeeds once the first has
    // committed.
    EXPECT_EQ(first->palJournal("u|01/03/2024|01/03/2024|2|1|BI|c|ACME|0"), 1);
    // The second run cannot start while the first holds the ledger (it waits its time-out, then refuses).
    EXPECT_FALSE(second->palStartTransaction());
    EXPECT_TRUE(second->sqlError().contains("locked", Qt::CaseInsensitive)) << second->sqlError().toStdString();
    ASSERT_TRUE(first->palCommitTransaction());
    ASSERT_TRUE(second->palStartTransaction()) << second->sqlError().toStdString();
    EXPECT_EQ(second->palJournal("u|01/03/2024|01/03/2024|2|1|BI|c|ACME|0"), 2) << "the next key, not a duplicate";
    EXPECT_TRUE(second->palCommitTransaction());
}

// A run of documents on one object, each committed on its own, keeps its connection between them.
TEST_F(PalladiumLedgerTest, DocumentAfterDocumentOnOneObject)
{
    const char* const journal = "u|01/03/2024|01/03/2024|2|1|BI|c|ACME|0";
    auto ledger = NewLedger();
    ASSERT_TRUE(ledger->palStartTransaction());
    EXPECT_EQ(ledger->palJournal(journal), 1);
    ASSERT_TRUE(ledger->palCommitTransaction());

    // Between transactions nothing can be posted, and there is nothing to commit.
    EXPECT_EQ(ledger->palJournal(journal), -1);
    EXPECT_EQ(ledger->sqlError(), "No connection made");
    EXPECT_FALSE(ledger->palCommitTransaction());
    EXPECT_FALSE(ledger->palAbortTransaction());

    // The connection kept idle holds no lock, not even after a look-up: another workstation posts
    // in the meantime, and the object's next document and its look-ups see that workstation's rows.
    EXPECT_EQ(ledger->palHomeCurrency(), "ZAR");
    auto other = NewLedger();
    ASSERT_TRUE(other->palStartTransaction()) << other->sqlError().toStdString();
    EXPECT_EQ(other->palJournal(journal), 2);
    ASSERT_TRUE(other->palInvoiceHeader("X|0|0|01/03/2024|01/03/2024|u|ACME||||100|15|115", "BI8", true));
    ASSERT_TRUE(other->palInvoiceHeader("X|0|0|01/03/2024|01/03/2024|u|ACME||||0|0|0", "BI9", true));
    ASSERT_TRUE(other->palCommitTransaction());
    // The answer is the amount before tax: of the pieces 100, 15 and 115 it is the first, not the
    // document's total with tax.
    EXPECT_EQ(ledger->palInvDocumentTotal("BI8"), 100);
    // A document is there by its number, one of 0.00 too.
    EXPECT_TRUE(ledger->palInvDocumentExists("BI8"));
    EXPECT_TRUE(ledger->palInvDocumentExists("BI9"));
    // A total of 0 is also the answer for a document that is not there, so a caller who needs to
    // know has to ask palInvDocumentExists.
    EXPECT_EQ(ledger->palInvDocumentTotal("BI9"), 0);
    ASSERT_TRUE(ledger->palStartTransaction()) << ledger->sqlError().toStdString();
    // Keys 1 and 2 were committed by the two objects, so this is 3. The abort frees it, and the
    // next run gets 3 again.
    EXPECT_EQ(ledger->palJournal(journal), 3);
    ASSERT_TRUE(ledger->palAbortTransaction());
    ASSERT_TRUE(ledger->palStartTransaction());
    EXPECT_EQ(ledger->palJournal(journal), 3) << "the aborted document left nothing";
    ASSERT_TRUE(ledger->palCommitTransaction());
    EXPECT_EQ(Count("tblJournal"), 3);

    // Settings put between transactions take effect: look-ups and the next document go to the
    // other company database.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("second"));
    PalladiumFixture second(m_dir.filePath("second"));
    // The two bits are swapped, so the home currency of the second database is USD. The answer of
    // palHomeCurrency then tells which database was asked.
    second.Exec("UPDATE tblCurrency SET bitHome = 1 - bitHome");
    EXPECT_EQ(ledger->palHomeCurrency(), "ZAR");
    ledger->sqlCompanyDB(second.DatabaseFile());
    EXPECT_EQ(ledger->palHomeCurrency(), "USD");
    ASSERT_TRUE(ledger->palStartTransaction()) << ledger->sqlError().toStdString();
    // The second database has no journals yet, so its keys start at 1. A 4 here would mean that
    // the document went to the first database.
    EXPECT_EQ(ledger->palJournal(journal), 1);
    ASSERT_TRUE(ledger->palCommitTransaction());
    EXPECT_EQ(second.Value("SELECT COUNT(*) FROM tblJournal").toInt(), 1);
    EXPECT_EQ(Count("tblJournal"), 3);
}

// An empty piece or fixed value is an empty text in its column; only an empty location is NULL.
TEST_F(PalladiumLedgerTest, EmptyTextsAreStoredEmptyAndOnlyAnEmptyLocationIsNull)
{
    auto ledger = NewLedger();
    ASSERT_TRUE(ledger->palStartTransaction());
    // An empty line is accepted: its nine pieces are all empty, so the texts are stored empty and
    // the numbers take their layout defaults, the line number 1 among them.
    EXPECT_TRUE(ledger->palInvoiceDetail("")) << ledger->sqlError().toStdString();
    // The two bars at the end matter. Without them 115 would be the last piece and would be
    // repeated as the text of the notes and the terms.
    ASSERT_TRUE(ledger->palInvoiceHeader("X|0|0|01/03/2024|01/03/2024|u|ACME||||100|15|115||", "BI9", true))
        << ledger->sqlError().toStdString();
    EXPECT_GT(ledger->palInvTrackingDT(1, "FEES|1|BI9|-1|0|100|0|1|0|0|0|0|0|0|0|0|"), 0);
    ASSERT_TRUE(ledger->palCommitTransaction()) << ledger->sqlError().toStdString();

    // The statement itself asks IS NULL, which answers 0 or 1, so the check does not rest on how
    // the driver hands over an empty text.
    const auto line = m_fixture->Rows("SELECT strInvDocID IS NULL, strInvDocID, strPartNumber IS NULL, strTaxCode IS NULL, "
                                      "strInvField1 IS NULL, strLineField12 IS NULL FROM tblInvoiceDocDt");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0][0].toInt(), 0);
    EXPECT_EQ(line[0][1].toString(), "");
    for (int column = 2; column < 6; ++column)
        EXPECT_EQ(line[0][column].toInt(), 0) << column;
    const auto header = m_fixture->Rows("SELECT strSoldTo IS NULL, strNotes IS NULL, strField1 IS NULL, "
                                        "strField12 IS NULL, strNotes FROM tblInvoiceDoc");
    ASSERT_EQ(header.size(), 1u);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(header[0][column].toInt(), 0) << column;
    EXPECT_EQ(header[0][4].toString(), "");
    EXPECT_EQ(m_fixture->Value("SELECT COUNT(*) FROM tblInvTrackingDT WHERE strLocName IS NULL").toInt(), 1);
}

TEST_F(PalladiumLedgerTest, WithoutTheTaxObjectNothingIsPosted)
{
    ServerSettings settings = m_fixture->Settings();
    // The tax object is needed at the start of a run, not only at the first invoice line. The
    // failed start leaves no transaction, so even a journal, which does not carry the object, is
    // refused with -1.
    settings.taxObjectFile.clear();
    auto ledger = NewLedger(settings);
    EXPECT_FALSE(ledger->palStartTransaction());
    EXPECT_TRUE(ledger->sqlError().contains("TaxObjectFile")) << ledger->sqlError().toStdString();
    EXPECT_EQ(ledger->palJournal("u|01/03/2024"), -1);

    // A path that is set but leads nowhere gets another message than a path that is not set. The
    // first ledger keeps its own copy of the settings and is not changed by this.
    settings.taxObjectFile = m_dir.filePath("missing.bin");
    auto missing = NewLedger(settings);
    EXPECT_FALSE(missing->palStartTransaction());
    EXPECT_TRUE(missing->sqlError().contains("does not exist")) << missing->sqlError().toStdString();
}

TEST_F(PalladiumLedgerTest, JournalDetailUpdatesTheAccountWhenItExists)
{
    auto ledger = NewLedger();
    ASSERT_TRUE(ledger->palStartTransaction());
    // The fourth piece, -100, goes to decBalance of account 1000 and the eighth, -5, to
    // decBalanceF.
    EXPECT_TRUE(ledger->palJournalDetail("1|1|1000|-100|0|100|Fees|-5|0|5|ZAR|1|0"));
    // An unknown account number does not fail the member: the journal row is stored, no balance
    // changes, and no account is created for 4242. A caller who wants to prevent this asks
    // palValidGL first.
    EXPECT_TRUE(ledger->palJournalDetail("1|2|4242|50|50|0|No such account|0|0|0|ZAR|1|0")) << "inserted, no balance";
    EXPECT_TRUE(ledger->palCurrentEarnings(12.5));
    ASSERT_TRUE(ledger->palCommitTransaction());
    EXPECT_EQ(Count("tblJournalEnt"), 2);
    EXPECT_EQ(m_fixture->Value("SELECT decBalance FROM tblAccounts WHERE intGLNumber = 1000").toDouble(), -100);
    EXPECT_EQ(m_fixture->Value("SELECT decBalanceF FROM tblAccounts WHERE intGLNumber = 1000").toDouble(), -5);
    EXPECT_EQ(m_fixture->Value("SELECT decBalance FROM tblAccounts WHERE intGLNumber = 5200").toDouble(), 12.5);
    EXPECT_EQ(m_fixture->Value("SELECT COUNT(*) FROM tblAccounts WHERE intGLNumber = 4242").toInt(), 0);
}

TEST_F(PalladiumLedgerTest, MasterListsAreWalkedRowByRow)
{
    auto ledger = NewLedger();
    EXPECT_FALSE(ledger->palFirstRecord());
    EXPECT_TRUE(ledger->palCloseList()) << "closing with no list open";
    ASSERT_TRUE(ledger->palOpenCustomerList()) << ledger->sqlError().toStdString();
    ASSERT_TRUE(ledger->palFirstRecord());
    QStringList walked;
    // The walk reads before it moves: palFirstRecord stands on the first row, and palnextRecord
    // answers false after the last. NOTERMS has no country, which gives the two slashes in a row.
    do {
        walked << ledger->ListText("strCustName") + "/" + ledger->palCustomerName() + "/" + ledger->palCustomerCountry() +
                      "/" + (ledger->ListFlag("bitInactive") ? "inactive" : "active");
    } while (ledger->palnextRecord());
    EXPECT_EQ(walked, QStringList({"ACME/Acme Attorneys/South Africa/active", "NOTERMS/No Terms (Pty) Ltd//inactive",
                                   "YANK/Yankee Inc/USA/active"}));
    EXPECT_TRUE(ledger->palCloseList());

    // An older data version has neither description nor country: the name is the account.
    m_fixture->Exec("UPDATE tblVersion SET intDBVersion = 2");
    ASSERT_TRUE(ledger->palOpenCustomerList());
    // The row is read without palFirstRecord, as opening a list already stands on its first row.
    EXPECT_EQ(ledger->palCustomerName(), "ACME");
    EXPECT_EQ(ledger->palCustomerCountry(), "");
    EXPECT_TRUE(ledger->palCloseList());

    ASSERT_TRUE(ledger->palOpenGL());
    EXPECT_EQ(ledger->ListText("intGLNumber"), "1000");
    // A column that the open list does not have reads as an empty text and not as an error, so a
    // misspelt name goes unnoticed.
    EXPECT_EQ(ledger->ListText("strVAT"), "") << "a column of another list";
    EXPECT_TRUE(ledger->palCloseList());

    ASSERT_TRUE(ledger->palOpenStock());
    QStringList items;
    do
        items << ledger->ListText("strPartNumber");
    while (ledger->palnextRecord());
    EXPECT_EQ(items, QStringList({"ADMIN", "DISB", "FEES"}));
    EXPECT_TRUE(ledger->palCloseList());

    m_fixture->Exec("DELETE FROM tblTaxCodeExt");
    ASSERT_TRUE(ledger->palOpenTax());
    // An empty list still answers true here, so this is no test for rows. A loop in the do-while
    // form above would run once, with empty texts.
    EXPECT_TRUE(ledger->palFirstRecord()) << "an empty list opens";
    EXPECT_EQ(ledger->ListText("strTaxCode"), "");
    EXPECT_FALSE(ledger->palnextRecord());
    EXPECT_TRUE(ledger->palCloseList());

    // The folder does not exist, so no database can be opened. The change of the company database
    // takes effect at the next open, which fails and leaves its reason in sqlError.
    ledger->sqlCompanyDB(m_dir.filePath("no/such/folder/x.db"));
    EXPECT_FALSE(ledger->palOpenGL());
    EXPECT_NE(ledger->sqlError(), "");
}

TEST_F(PalladiumLedgerTest, LookUps)
{
    auto ledger = NewLedger();
    EXPECT_EQ(ledger->palDataversion(), 3);
    EXPECT_EQ(ledger->palHomeCurrency(), "ZAR");
    // The starting value is none of the expected answers, so a member that returned true without
    // writing its result would be noticed.
    int value = -7;
    EXPECT_TRUE(ledger->palDebtorControl(value));
    EXPECT_EQ(value, 8400);
    EXPECT_TRUE(ledger->palTaxControl("01", value));
    EXPECT_EQ(value, 9500);
    EXPECT_TRUE(ledger->palTaxRefundable("01", value));
    EXPECT_EQ(value, 1);
    double rate = 0;
    EXPECT_TRUE(ledger->palTaxCodeRate("01", rate));
    EXPECT_EQ(rate, 15);
    EXPECT_EQ(ledger->palTaxName("00").toString(), "ZERO");
    EXPECT_EQ(ledger->palCustomerTerms("ACME").toString(), "30 Days");
    EXPECT_TRUE(ledger->palValidGL(1000));
    EXPECT_FALSE(ledger->palValidGL(4242));
    // An item is valid only together with the right second argument: FEES is found with 5 and not
    // with 4.
    EXPECT_TRUE(ledger->palValidInventory("FEES", 5));
    EXPECT_FALSE(ledger->palValidInventory("FEES", 4));
    EXPECT_EQ(ledger->palInvDocumentTotal("NOPE"), 0);
    EXPECT_EQ(ledger->sqlError(), "");
    EXPECT_FALSE(ledger->palInvDocumentExists("NOPE"));
    EXPECT_EQ(ledger->sqlError(), "");

    // The document date has a time of day, which shows the difference between the terms: counted
    // days keep 10:30, while an end of month moves to the last millisecond of the day.
    const QDateTime docDate(QDate(2024, 3, 15), QTime(10, 30));
    const struct {
        const char* account;
        bool set;
        QDateTime due;
        QDateTime disc;
    } terms[] = {
        {"ACME", true, QDateTime(QDate(2024, 4, 14), QTime(10, 30)), QDateTime(QDate(2024, 3, 25), QTime(10, 30))},
        {"YANK", true, QDateTime(QDate(2024, 4, 30), QTime(23, 59, 59, 999)), docDate},
        {"NOTERMS", true, docDate, docDate},
    };
    for (const auto& t : terms) {
        QDateTime due, disc;
        EXPECT_EQ(ledger->palCustomerDueDate(t.account, docDate, due), t.set) << t.account;
        EXPECT_EQ(due, t.due) << t.account;
        EXPECT_TRUE(ledger->palCustomerDiscDate(t.account, docDate, disc));
        EXPECT_EQ(disc, t.disc) << t.account;
    }
    // A plain "EOM" ends with the month of the document itself, 31 March, where YANK's terms reach
    // the end of the next.
    m_fixture->Exec("UPDATE tblCustomers SET strTerm = 'EOM' WHERE strCustName = 'ACME'");
    QDateTime due;
    ASSERT_TRUE(ledger->palCustomerDueDate("ACME", docDate, due));
    EXPECT_EQ(due, QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 999)));
    m_fixture->Exec("UPDATE tblCustomers SET strTerm = 'Odd' WHERE strCustName = 'ACME'");
    // Terms that cannot be read leave the caller's variable as it was. The document date passed
    // here is another one, so a result that merely copied it would differ from docDate.
    QDateTime untouched = docDate;
    EXPECT_FALSE(ledger->palCustomerDueDate("ACME", QDateTime(QDate(2020, 1, 1), QTime(0, 0)), untouched));
    EXPECT_EQ(untouched, docDate);

    // The database of the tests has no sp_databases, so the list is empty and the error names the
    // call.
    EXPECT_EQ(ledger->palDBList(), "");
    EXPECT_TRUE(ledger->sqlError().contains("sp_databases")) << ledger->sqlError().toStdString();

    m_fixture->Exec("DROP TABLE tblVersion");
    // A failed read gives -1, which cannot be mistaken for a data version such as 2 or 3.
    EXPECT_EQ(ledger->palDataversion(), -1);
    EXPECT_TRUE(ledger->sqlError().contains("tblVersion")) << ledger->sqlError().toStdString();
}

TEST_F(PalladiumLedgerTest, LookUpsInsideARunSeeItsRows)
{
    auto ledger = NewLedger();
    ASSERT_TRUE(ledger->palStartTransaction());
    ASSERT_TRUE(ledger->palInvoiceHeader("X|0|0|01/03/2024|01/03/2024|u|ACME||||100|15|115", "BI7", true));
    // The header is not committed yet, so only the connection of the run itself can see it. A
    // look-up on a second connection would find no document and answer 0.
    EXPECT_EQ(ledger->palInvDocumentTotal("BI7"), 100);
    EXPECT_EQ(ledger->palInvDocumentVat("BI7"), 15);
    EXPECT_TRUE(ledger->palAbortTransaction());
}

// A bill and a credit note as the ledger link posts them, checked row by row.
TEST_F(PalladiumLedgerTest, AWholePostingRun)
{
    auto ledger = NewLedger();
    ASSERT_TRUE(ledger->palStartTransaction());
    // Each key returned here goes into the detail lines that follow, so every header has to be
    // posted before its details.
    const int journal = ledger->palJournal("mary|15/03/2024|15/03/2024|2|1|BI|Bill|ACME|0");
    ASSERT_EQ(journal, 1);
    // The fourth pieces of the three lines add up to nothing: 115 - 100 - 15 = 0.
    EXPECT_TRUE(ledger->palJournalDetail("1|1|8400|115|115|0|Debtors|0|0|0|ZAR|1|0"));
    EXPECT_TRUE(ledger->palJournalDetail("1|2|1000|-100|0|100|Fees|0|0|0|ZAR|1|0"));
    EXPECT_TRUE(ledger->palJournalDetail("1|3|9500|-15|0|15|VAT|0|0|0|ZAR|1|0"));
    const int tracking = ledger->palInvTracking("BI|15/03/2024|15/03/2024|mary|Bill|1");
    ASSERT_EQ(tracking, 1);
    // The quantity -3 has a sign for its direction: it is stored as 3 in decQtyOut, with 0 in
    // decQtyIn.
    EXPECT_GT(ledger->palInvTrackingDT(tracking, "FEES|1|BI|-3|0|100|0|1|0|0|0|0|0|0|0|0|"), 0);
    // An empty second argument lets the header take the next invoice number. palDocumentNo gives
    // it back, and the lines, the tax row and the customer transaction below refer to it.
    ASSERT_TRUE(ledger->palInvoiceHeader("x|1|1|15/03/2024|15/03/2024|mary|ACME|Acme|Acme|Ref|100|15|115|n|30 Days",
                                         QVariant(), false));
    const QString doc = ledger->palDocumentNo();
    // The last piece decides the sign of the line. With 1 the amounts 60 and 9 stay positive; with
    // 0, in the next line, 40 and 6 are stored as -40 and -6.
    EXPECT_TRUE(ledger->palInvoiceDetail(doc + "|1|FEES|Fees|60|9|01|ZAR|1"));
    EXPECT_TRUE(ledger->palInvoiceDetail(doc + "|2|FEES|Fees|40|6|01|ZAR|0"));
    const int tax = ledger->palTaxHeader("15/03/2024|15/03/2024|mary|" + doc + "|1|ACME|" + doc + "|100|15|115|2|1|ZAR|0|0|0|0|1");
    EXPECT_GT(ledger->palTaxHeaderDT(QString::number(tax) + "|1|01|VAT|0|15|1|1|100|15|0|ZAR|0|0|0|0"), 0);
    const int trans = ledger->palCustTrans("ACME|15/03/2024|15/03/2024|mary|" + doc + "|||1|115|0|ZAR|0|1|0|0|0|0|0|25/03/2024|14/04/2024");
    EXPECT_GT(ledger->palCustTransDT("15/03/2024|" + QString::number(trans) + "|115|1|115|0|0|0|0"), 0);
    // The credit note: numbers of its own, amounts negated.
    const QString credit = ledger->palNextCreditNo();
    EXPECT_EQ(credit, "CR-000000008");
    // The header's amounts are given with their minus signs, but the credit line below has a
    // positive 50 and gets its sign from the quantity -1.
    ASSERT_TRUE(ledger->palInvoiceHeader("x|0|1|16/03/2024|16/03/2024|mary|ACME|||Ref|-50|-7.5|-57.5||", credit, true));
    EXPECT_TRUE(ledger->palInvoiceDetail(credit + "|1|FEES|Credit|50|7.5|01|ZAR|-1"));
    // The line ends in two empty dates. The key is the next after the bill's, as both transactions
    // are in one table.
    EXPECT_EQ(ledger->palCustTrans("ACME|16/03/2024|16/03/2024|mary|" + credit + "|||3|-57.5|0|ZAR|0|1|0|0|0|0|0||"), trans + 1);
    ASSERT_TRUE(ledger->palCommitTransaction()) << ledger->sqlError().toStdString();

    EXPECT_EQ(doc, "IN-000000042");
    const auto docs = m_fixture->Rows("SELECT strInvDocID, decSubTotal, strTotFormatted FROM tblInvoiceDoc ORDER BY strInvDocID");
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0][0].toString(), "CR-000000008");
    EXPECT_EQ(docs[0][2].toString(), "R -57.50");
    EXPECT_EQ(docs[1][1].toDouble(), 100);
    // Descending document numbers put the two lines of the bill first and the credit line last,
    // while the documents above are sorted the other way round, credit note first.
    const auto lines = m_fixture->Rows("SELECT strInvDocID, decPriceEaExc, decLineTotExc, decLineTaxAmt, LENGTH(imgTaxObj), "
                                       "strLocation, intType FROM tblInvoiceDocDt ORDER BY strInvDocID DESC, intLineNo");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0][2].toDouble(), 60);
    EXPECT_EQ(lines[1][1].toDouble(), 40);
    EXPECT_EQ(lines[1][2].toDouble(), -40) << "quantity 0 negates the line total";
    EXPECT_EQ(lines[1][3].toDouble(), -6);
    EXPECT_EQ(lines[2][2].toDouble(), -50);
    for (const auto& l : lines) {
        EXPECT_EQ(l[4].toInt(), 1968) << "every line carries the tax-line object";
        EXPECT_EQ(l[5].toString(), "DEFAULT");
        EXPECT_EQ(l[6].toInt(), 5);
    }
    QFile taxObject(m_fixture->TaxObjectFile());
    ASSERT_TRUE(taxObject.open(QIODevice::ReadOnly));
    // Line number 2 occurs only in the bill, so this picks one row. The stored object has to match
    // the file byte for byte, not only in length.
    EXPECT_EQ(m_fixture->Value("SELECT imgTaxObj FROM tblInvoiceDocDt WHERE intLineNo = 2").toByteArray(), taxObject.readAll());
    const auto stock = m_fixture->Rows("SELECT decQtyIn, decQtyOut, decValueIn, decValueOut, strLocName FROM tblInvTrackingDT");
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_EQ(stock[0][0].toDouble(), 0);
    EXPECT_EQ(stock[0][1].toDouble(), 3);
    EXPECT_EQ(stock[0][2].toDouble(), 0);
    EXPECT_EQ(stock[0][3].toDouble(), 0);
    EXPECT_TRUE(stock[0][4].isNull()) << "no location: no value";
    // Both documents count: 115 - 57.5 = 57.5. Account 8400 below stays at 115, as no journal was
    // posted for the credit note.
    EXPECT_EQ(m_fixture->Value("SELECT decBalDue FROM tblCustomers WHERE strCustName = 'ACME'").toDouble(), 57.5);
    EXPECT_EQ(m_fixture->Value("SELECT decBalance FROM tblAccounts WHERE intGLNumber = 8400").toDouble(), 115);
    EXPECT_EQ(m_fixture->Value("SELECT dteDueDate FROM tblCustTrans WHERE lngCustTrID = 1").toDateTime(),
              QDateTime(QDate(2024, 4, 14), QTime(0, 0)));
    EXPECT_EQ(m_fixture->Value("SELECT dteDueDate FROM tblCustTrans WHERE lngCustTrID = 2").toDateTime(),
              QDateTime(QDate(2024, 3, 1), QTime(0, 0))) << "an empty date is the earliest transaction date";
    // One number was used from each counter, although the credit note's was fetched first and then
    // passed to the header: the given number is not counted a second time.
    EXPECT_EQ(m_fixture->Value("SELECT lngInvNumber FROM tblLastIDs").toInt(), 42);
    EXPECT_EQ(m_fixture->Value("SELECT lngCNNumber FROM tblLastIDs").toInt(), 8);
}

} // namespace
