// New customers: the account code proposed for a name, the creation with the customer
// parameters' defaults per layout, what is refused, and a failed write undoing the other.
#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/NewCustomer.h"
#include "ledger_pastel/core/NewCustomerForm.h"
#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/testing/PastelTestSupport.h"
#include "ledger_pastel/core/testing/Workstation.h"

#include "maker/zynTaskDialog.h"

#include <QRegularExpression>

#include <functional>

using namespace pastel;
using namespace pastel::testing;

namespace {

// Six characters, the longest account that is accepted: "NEW0001" with its seven is refused
// further down.
const QString NewAccount = QStringLiteral("NEW001");

// Each test builds its own company on disk, opens it with Open and runs the form against it. The
// readers and the two helpers below answer from the record a table stands on, so a seek has to
// come before them.
class NewCustomers : public PastelTest {
protected:
    // A company of the version with its customer and delivery files and parameters open.
    QString Open(int version, const std::function<void(CompanyBuilder&)>& extra = {})
    {
        // One test opens six companies in a row, so the state of the previous one has to go before
        // the next is built.
        ResetPastelState();
        const QString folder = home.filePath(QString("new-v%1").arg(version)) + "/";
        CompanyBuilder company(folder, version);
        company.AddStandardRecords();
        // Runs after the standard records exist, so that record 0 of a file can be edited, and
        // before Write, so that the change reaches the disk.
        if (extra)
            extra(company);
        company.Write();
        // The version is detected from the files just written, not taken from the argument, and
        // that detected number opens them.
        const auto v = int16_t(GetPastelDataVersion(folder).version);
        Pastel().PastelDataVersion = v;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a QString.
        EXPECT_TRUE(OpenAccMasd(folder, v) && OpenAccDeliv(folder, v) && OpenAccPrmDc(folder, v));
        return folder;
    }

    // Fills the parameters with values other than zero, so that a field of the new customer left
    // at zero shows up as a default that was not carried over.
    static void Defaults(CompanyBuilder& company)
    {
        company.Edit(PastelFile::AccPrmDc, 0, [](PastelRecord& r) {
            // Low byte first: 30 becomes the bytes 1E 00. It serves the fields that are set here
            // as raw bytes, which the test reads back from the customer as int16.
            auto int16Bytes = [](int16_t v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
            r.setInt16("DefaultDiscount", 1250);
            r.setBytes("DefaultTerms", int16Bytes(3));
            // The layouts spell this field differently; has() picks the spelling that the layout
            // at hand knows. DfltDocPrntEM below is chosen the same way.
            r.setBytes(r.has("DefaultPayterms") ? "DefaultPayterms" : "DefaultPayTerms01", int16Bytes(30));
            r.setInt32("DefaultCreditLimit", 5000);
            r.setBytes("DfltMonthorDay", QByteArray(1, 1));
            // Stored as the character "0"; the customer created from it is expected to hold 1 in
            // IncExc.
            r.setBytes("DefaultIncExc", "0");
            r.setInt16("DefaultInterestAfter", 2);
            r.setInt16("DefaultPriceregime", 3);
            r.setBytes("DefaultAgedMess", int16Bytes(1));
            r.setBytes("DfltStatPrnte", int16Bytes(2));
            r.setBytes(r.has("DfltDocPrntEM") ? "DfltDocPrntEM" : "DfltDocPrntEm", int16Bytes(1));
            const char* labels[] = {"Street", "Suburb", "City", "Province", "Code"};
            // Elements count from 1 and the array from 0. The form gives a label back ten wide:
            // "Code" becomes "Code" and six blanks.
            for (int n = 1; n <= 5; ++n)
                r.setElementText("PostalAddress", n, 10, labels[n - 1]);
        });
    }

    // An entry that passes every check as it stands. The refusal cases change one field of it, so
    // the outcome can only come from that field.
    static NewCustomerEntry Entry()
    {
        NewCustomerEntry e;
        e.name = QStringLiteral("New Customer Trading");
        e.account = NewAccount;
        e.address = {QStringLiteral("1 First Street"), QStringLiteral("Gardens"), QStringLiteral("Cape Town"),
                     QStringLiteral("Western Cape"), QStringLiteral("8001")};
        e.contact = QStringLiteral("Nora New");
        e.phone = QStringLiteral("021 555 1234");
        e.cell = QStringLiteral("082 555 1234");
        e.fax = QStringLiteral("021 555 1235");
        e.email = QStringLiteral("nora@new.example.com");
        e.vatNo = QStringLiteral("4999999999");
        return e;
    }

    // Whatever record the table read last; after a failed seek it says nothing about the new
    // customer.
    static PastelRecord Customer() { return TableOf(PastelFile::AccMasd)->record(); }
    static PastelRecord Contact() { return TableOf(PastelFile::AccDeliv)->record(); }
};

} // namespace

// The code is made of the first three letters or digits of the name in capitals, then the first
// free number in three digits. Signs and blanks are skipped, and a short name is not filled up:
// "A.B." gives AB and so AB001. The Smith case finds SMI001 and SMI002 taken and gets SMI003.
TEST_F(NewCustomers, SuggestedAccountCodes)
{
    Open(8, [](CompanyBuilder& company) {
        for (const char* taken : {"SMI001", "SMI002"})
            company.Add(PastelFile::AccMasd, [&](PastelRecord& r) { r.setText("Number", taken); });
    });
    struct Case {
        QString name, code;
    } cases[] = {
        {"Smith & Sons (Pty) Ltd.", "SMI003"},
        {"A.B.", "AB001"},
        {"", "001"},
        {"  ab  ", "AB001"},
        {"a-b_c d", "ABC002"}, // ABC001 is taken
        {QString::fromUtf8("\u00A3$%x9"), "X9001"},
        {QString::fromUtf8("\u03A9mega Ltd"), ""}, // a code Pastel's files cannot hold is never free
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestAccountCode(c.name), c.code) << c.name.toStdString();
    // Without the customer file no code can be looked up as free, so the answer is empty and not a
    // guess.
    CloseAccMasd();
    EXPECT_EQ(SuggestAccountCode("Smith"), QString());
}

TEST_F(NewCustomers, CreatedWithTheParameterDefaultsInEveryLayout)
{
    // The versions lie on both sides of the points where the record gains fields: UpdatedOn from
    // 2, CreateDate from 5, AcceptMail from 7 and the document contact and statement address from
    // 8.
    for (const int version : {1, 2, 5, 7, 8, 20}) {
        SCOPED_TRACE(version);
        Open(version, Defaults);
        NewCustomerForm form;
        EXPECT_EQ(form.AddressLabel(1), "Street    ");
        EXPECT_EQ(form.AddressLabel(5), "Code      ");
        // Has to exist, with its answer queued, before Create asks its question.
        maker::ScriptedTaskMessages messages;
        messages.answer(maker::mrYes);
        ASSERT_EQ(form.Create(Entry()), NewCustomerOutcome::Created);
        // Fatal, because the lines below index the first message.
        ASSERT_EQ(messages.asked().size(), 1);
        EXPECT_EQ(messages.asked()[0].content, newcustomer::Confirm);
        EXPECT_EQ(messages.asked()[0].buttons, maker::cbYes | maker::cbNo);
        EXPECT_EQ(messages.asked()[0].icon, maker::tiQuestion);

        // Makes the new customer the current record; all the reads down to the contact's seek
        // depend on it.
        ASSERT_EQ(SeekCustomer(NewAccount), 0);
        PastelRecord c = Customer();
        EXPECT_EQ(c.text("Number"), NewAccount);
        EXPECT_EQ(c.text("Description").trimmed(), "New Customer Trading");
        EXPECT_EQ(ReadCustomerAddressLine(3), "Cape Town");
        EXPECT_EQ(ReadCustomerTaxRef(), "4999999999");
        EXPECT_EQ(c.int16("Discount"), 1250) << "1250 hundredths stay 1250";
        EXPECT_EQ(c.int16("SettlementTerms"), 3);
        EXPECT_EQ(c.int16("PaymentTerms"), 30);
        EXPECT_EQ(c.int32("CreditLimit"), 5000);
        EXPECT_EQ(c.byte("MonthOrDay"), 1);
        EXPECT_EQ(c.byte("IncExc"), 1);
        EXPECT_EQ(c.byte("OpenItem"), 1);
        EXPECT_EQ(c.int16("InterestAfter"), 2);
        EXPECT_EQ(c.int16("PriceRegime"), 3);
        EXPECT_EQ(c.int16("UseAgedmessage"), 1);
        EXPECT_EQ(c.int16("StatPrintOrEmail"), 2);
        EXPECT_EQ(c.int16("DocPrintorEmail"), 1);
        // Does not come from the parameters: Defaults sets no interest period.
        EXPECT_EQ(c.text("InterestPeriod"), "NNNNNNNNNNNNN");
        // Checks that the field is there exactly in the layouts that should have it; the if that
        // follows keeps the read away from layouts without it.
        EXPECT_EQ(c.has("UpdatedOn"), version >= 2);
        if (c.has("UpdatedOn")) {
            // Only the shape is compared, as the time of writing is not known to the test.
            EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(c.text("UpdatedOn")).hasMatch());
        }
        EXPECT_EQ(c.has("CreateDate"), version >= 5);
        if (c.has("CreateDate")) {
            EXPECT_EQ(c.date("CreateDate"), QDate::currentDate());
        }
        EXPECT_EQ(c.has("AcceptMail"), version >= 7);
        if (c.has("AcceptMail")) {
            EXPECT_EQ(c.byte("AcceptMail"), 1);
        }

        // The creation writes to a second file as well. An empty contact code in the seek stands
        // for the blank one.
        ASSERT_EQ(SeekDelivery(NewAccount, QString()), 0) << "the main contact: three blanks";
        EXPECT_EQ(ReadContactCode(), "   ");
        EXPECT_EQ(ReadContactName(), "Nora New");
        EXPECT_EQ(ReadContactPhone(), "021 555 1234");
        EXPECT_EQ(ReadContactCell(), "082 555 1234");
        EXPECT_EQ(ReadContactFax(), "021 555 1235");
        EXPECT_EQ(ReadContactEmail(), "nora@new.example.com");
        // The entry carries no sales code, so none may appear.
        EXPECT_EQ(ReadContactSalesCode(), QString());
        // From version 8 the entry's contact and e-mail are expected in two further fields, for
        // documents and for statements.
        if (version >= 8) {
            EXPECT_EQ(ReadDocContact(), "Nora New");
            EXPECT_EQ(ReadStatEmail(), "nora@new.example.com");
        }
    }
}

// One company serves all the cases, which works because none of them may leave a record behind.
// Lengths are measured without trailing blanks: 40 letters and three blanks pass as a name and get
// as far as the question, while 41 letters are refused.
TEST_F(NewCustomers, WhatIsRefusedWritesNothing)
{
    Open(8, Defaults);
    struct Case {
        const char* what;
        std::function<void(NewCustomerEntry&)> change;
        // What the scripted user replies; mrNo for the cases that reach the question, 0 for those
        // stopped before it.
        int answer;
        NewCustomerOutcome outcome;
        QString message; // a part of the one message shown; empty: none shown
    } cases[] = {
        {"blank account", [](NewCustomerEntry& e) { e.account = "   "; }, 0, NewCustomerOutcome::Nothing, {}},
        {"blank name", [](NewCustomerEntry& e) { e.name = "  "; }, 0, NewCustomerOutcome::Refused, newcustomer::NoName},
        {"long name", [](NewCustomerEntry& e) { e.name = QString(41, 'n'); }, 0, NewCustomerOutcome::Refused,
         "customer/company name can hold at most 40"},
        {"long e-mail", [](NewCustomerEntry& e) { e.email = QString(201, 'e'); }, 0, NewCustomerOutcome::Refused,
         "email address can hold at most 200"},
        {"long account", [](NewCustomerEntry& e) { e.account = "NEW0001"; }, 0, NewCustomerOutcome::Refused,
         "account no can hold at most 6"},
        {"foreign letter", [](NewCustomerEntry& e) { e.contact = QString::fromUtf8("\u03A9"); }, 0,
         NewCustomerOutcome::Refused, "contact name holds a character"},
        {"existing account", [](NewCustomerEntry& e) { e.account = standard::Customer; }, 0, NewCustomerOutcome::Refused,
         newcustomer::Exists + "\r" + standard::CustomerName},
        // trailing blanks are not stored: the code is the existing one, not a long one
        {"existing account typed with a trailing blank", [](NewCustomerEntry& e) { e.account = standard::Customer + "  "; }, 0,
         NewCustomerOutcome::Refused, newcustomer::Exists + "\r" + standard::CustomerName},
        {"long name ending in blanks", [](NewCustomerEntry& e) { e.name = QString(40, 'n') + "   "; }, maker::mrNo,
         NewCustomerOutcome::Declined, newcustomer::Confirm},
        {"answered No", [](NewCustomerEntry&) {}, maker::mrNo, NewCustomerOutcome::Declined, newcustomer::Confirm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewCustomerEntry e = Entry();
        c.change(e);
        maker::ScriptedTaskMessages messages;
        messages.answer(c.answer);
        EXPECT_EQ(NewCustomerForm().Create(e), c.outcome);
        // Only the blank account takes this branch: it ends with Nothing and without a word to the
        // user.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.asked().isEmpty());
        } else {
            ASSERT_EQ(messages.asked().size(), 1);
            EXPECT_TRUE(messages.asked()[0].content.contains(c.message)) << messages.asked()[0].content.toStdString();
        }
        // Status 4 is "key not found". Both files are checked, since a creation writes to both.
        EXPECT_EQ(SeekCustomer(NewAccount), 4);
        EXPECT_EQ(SeekDelivery(NewAccount, QString()), 4);
    }
}

// A contact for NEW001 exists without its customer, so Create inserts the customer but has to
// update the contact. The other workstation's lock makes that update fail, and the insert must not
// survive it.
TEST_F(NewCustomers, AContactHeldByAnotherWorkstationUndoesTheCustomer)
{
    const QString folder = Open(8, [](CompanyBuilder& company) {
        company.Add(PastelFile::AccDeliv, [](PastelRecord& r) {
            r.setText("Account", NewAccount);
            r.setText("ContactCode", "   ");
            r.setText("ContactName", "Left from before");
        });
    });
    Workstation other(QStringLiteral(PASTEL_WRITER));
    // The answer comes only once the lock is held, so Create below is sure to meet it.
    ASSERT_EQ(other.send("lock-contact " + folder + " " + NewAccount), "locked");
    {
        // The block ends this script before the one for the second attempt is made.
        maker::ScriptedTaskMessages messages;
        messages.answer(maker::mrYes);
        EXPECT_EQ(NewCustomerForm().Create(Entry()), NewCustomerOutcome::Failed);
        // The question first, then the notice of the failure.
        ASSERT_EQ(messages.asked().size(), 2);
        EXPECT_EQ(messages.asked()[1].content, newcustomer::Failed);
        EXPECT_EQ(messages.asked()[1].icon, maker::tiInformation);
    }
    EXPECT_EQ(SeekCustomer(NewAccount), 4) << "the customer's insert was undone with the contact's update";
    ASSERT_EQ(SeekDelivery(NewAccount, QString()), 0);
    EXPECT_EQ(ReadContactName(), "Left from before");

    // Ends the lock. The same entry now goes through, and the leftover contact is overwritten, not
    // taken as an obstacle.
    ASSERT_EQ(other.send("release"), "released");
    maker::ScriptedTaskMessages messages;
    messages.answer(maker::mrYes);
    EXPECT_EQ(NewCustomerForm().Create(Entry()), NewCustomerOutcome::Created);
    ASSERT_EQ(SeekDelivery(NewAccount, QString()), 0);
    EXPECT_EQ(ReadContactName(), "Nora New");
}

// 0.29 times 100 is 28.999999999999996 in a double, which a plain cast cuts to 28. The 1250 of the
// other test would not show this, as 12.5 is held exactly.
TEST_F(NewCustomers, TheDefaultDiscountKeepsItsHundredths)
{
    Open(8, [](CompanyBuilder& company) {
        company.Edit(PastelFile::AccPrmDc, 0, [](PastelRecord& r) { r.setInt16("DefaultDiscount", 29); });
    });
    maker::ScriptedTaskMessages messages;
    messages.answer(maker::mrYes);
    ASSERT_EQ(NewCustomerForm().Create(Entry()), NewCustomerOutcome::Created);
    ASSERT_EQ(SeekCustomer(NewAccount), 0);
    EXPECT_EQ(Customer().int16("Discount"), 29) << "0.29 % is not cut to 0.28 %";
}
