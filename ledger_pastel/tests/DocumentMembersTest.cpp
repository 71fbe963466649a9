// The document members through the library's interface, as the billing side calls them: one
// fresh object per call.
#include "PastelServerFixture.h"

#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/PastelLayouts.h"

#include "platform/com/DispatchClient.h"

namespace doc = pastel::testing::documents;

namespace {

// Each helper makes an object, uses it for one document call and lets it go. What one step of a
// test sees of an earlier step therefore cannot come from the object, and a test that needs an
// object to remember something has to hold one itself.
class PastelDocuments : public PastelServer {
protected:
    // A fresh object on the company, as each routine of the billing side makes one.
    ComPtr<IzynTBPastel> On(const QString& folder)
    {
        // The path is all the setting up an object gets here. The document members open the files
        // they need on each call, so a wrong folder shows up only in the answer of the member.
        ComPtr<IzynTBPastel> p = Create();
        SetPath(p.get(), folder);
        return p;
    }

    static QString ErrorMsg(IzynTBPastel* p) { return Text(p, &IzynTBPastel::getErrorMsg); }

    // CreateDocumentHeader: the number, or empty when the header was refused.
    QString Header(const QString& folder, const QString& account, short type, short user, const QString& billNo = {},
                   QString* error = nullptr)
    {
        ComPtr<IzynTBPastel> p = On(folder);
        // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so a flag the call left alone cannot pass
        // for success.
        VARIANT_BOOL done = 7;
        // An empty billNo asks for the next number of the user's counter. Anything else, even
        // blanks, is handed over as the number to use, with the flag set to VARIANT_TRUE.
        EXPECT_EQ(p->CreateDocumentHeader(Variant(account).value(), pastel::ToOleDate(doc::InPeriod4), type, user,
                                          billNo.isEmpty() ? VARIANT_FALSE : VARIANT_TRUE, Variant(billNo).value(),
                                          Variant(QStringLiteral("FEE INVOICE")).value(), Variant(QStringLiteral("ADMIN")).value(), &done),
                  S_OK);
        // The message has to be read from the same object that made the call, before that object
        // goes out of scope.
        if (error)
            *error = ErrorMsg(p.get());
        const QString number = Text(p.get(), &IzynTBPastel::get_DocumentNo);
        // The flag and the number must agree: a refused header leaves DocumentNo empty, which is
        // why callers can test the returned number alone.
        EXPECT_EQ(done == VARIANT_TRUE, !number.isEmpty());
        return number;
    }

    bool Line(const QString& folder, const QString& account, const QString& number, short type, const QString& text)
    {
        // S_OK is expected even for a refused line; the refusal is in the flag, which the caller
        // judges. The 3 is the user, the same one most headers here are made for.
        ComPtr<IzynTBPastel> p = On(folder);
        VARIANT_BOOL done = 7;
        EXPECT_EQ(p->CreateDocumentLine(Variant(account).value(), pastel::ToOleDate(doc::InPeriod4), Variant(number).value(),
                                        type, 3, Variant(text).value(), Variant(QStringLiteral("ADMIN")).value(), &done),
                  S_OK);
        return done == VARIANT_TRUE;
    }

    // The flag members and the amount members share one shape, a number, a type and an out
    // pointer, so one template serves both. The caller names T to say which kind of answer it
    // expects.
    template <typename T>
    T Document(const QString& folder, HRESULT (IzynTBPastel::*member)(VARIANT, short, T*), const QString& number, short type)
    {
        ComPtr<IzynTBPastel> p = On(folder);
        T value{};
        EXPECT_EQ((p.get()->*member)(Variant(number).value(), type, &value), S_OK);
        return value;
    }

    // Handed to Company as its extra step, this runs after the standard records are in place, so
    // record 0 of AccPrmSt exists to be edited, and before the files are written.
    static void PerUserNumbers(CompanyBuilder& company)
    {
        company.AddDocumentRecords();
        company.Edit(pastel::PastelFile::AccPrmSt, 0, [](pastel::PastelRecord& r) {
            // The field is spelled in two ways in the layouts, so the record is asked which
            // spelling it has. Both versions 1 and 8 pass through here.
            r.setByte(r.has("NumbersPerUser") ? "NumbersPerUser" : "NubmersPerUser", 1);
        });
        // The third entry is the counter that type 103 draws from, and it holds the next number to
        // give: the first invoice of user 3 is IN000041 itself. The two users have different
        // prefixes, so a mix-up between them shows in the number.
        company.AddNumberingUser(3, {"", "", "IN000041"});
        company.AddNumberingUser(4, {"", "", "ZZ000001"});
    }
};

} // namespace

TEST_F(PastelDocuments, AnInvoiceAsTheBillingSideMakesIt)
{
    for (const int version : {1, 8}) {
        SCOPED_TRACE(version);
        const QString folder = Company(version, QString("v%1").arg(version), PerUserNumbers);
        const QString number = Header(folder, doc::HomeCustomer, 103, 3);
        ASSERT_EQ(number, "IN000041");
        // The fourth part of a line is its amount and the fifth its tax code. The first line is
        // text only and adds 0.00 to the document.
        for (const char* text : {"'|7|1|0.00|0|For consulting services provided:-", "1000000|6|1|100.00|1|Consulting fees >>>",
                                 "1000000|6|1|50.005|1|Consulting fees >>>", "1000000|6|1|80.00|0|Exempt fees >>>"})
            EXPECT_TRUE(Line(folder, doc::HomeCustomer, number, 103, text)) << text;
        EXPECT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentLineNo, number, 103), VARIANT_TRUE);
        EXPECT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentTotal, number, 103), VARIANT_TRUE);
        // The amounts are rounded line by line before they are added: 100.00 + 50.01 (from 50.005)
        // + 80.00 = 230.01.
        EXPECT_DOUBLE_EQ(Document<double>(folder, &IzynTBPastel::DocumentHCTotal, number, 103), 230.01)
            << "the zero-rate line is goods like the others";
        // Code 1 is taxed at 15 percent and code 0 not at all: 15.00 on the first fee and 7.50 on
        // the second make 22.50, and the exempt 80.00 adds nothing.
        EXPECT_DOUBLE_EQ(Document<double>(folder, &IzynTBPastel::DocumentHCTax, number, 103), 22.5);
        EXPECT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentTotal, "NOSUCH", 103), VARIANT_FALSE);

        // The next number is the successor, for the object's own user.
        ComPtr<IzynTBPastel> user3 = On(folder);
        VARIANT_BOOL done = 0;
        // The credit note brings its own number, so this object now works for user 3 without
        // having taken anything from that user's invoice counter, which still stands at IN000042.
        ASSERT_EQ(user3->CreateDocumentHeader(Variant(doc::HomeCustomer).value(), pastel::ToOleDate(doc::InPeriod4), 104, 3,
                                              VARIANT_TRUE, Variant(QStringLiteral("CRN1")).value(), Variant(QStringLiteral("")).value(),
                                              Variant(QStringLiteral("")).value(), &done),
                  S_OK);
        ASSERT_EQ(done, VARIANT_TRUE);
        EXPECT_EQ(Header(folder, doc::HomeCustomer, 103, 4), "ZZ000001") << "another object works for user 4";
        Variant next;
        ASSERT_EQ(user3->getDocumentNo(103, VARIANT_FALSE, next.get()), S_OK);
        EXPECT_EQ(next.toText(), "IN000042") << "user 3's number, not the user the last object used";
        // The flag decides whether the number is used up. The call with VARIANT_FALSE only looked,
        // so this one gets IN000042 again; this one takes it, so the header at the end of the loop
        // gets IN000043.
        ASSERT_EQ(user3->getDocumentNo(103, VARIANT_TRUE, next.get()), S_OK);
        EXPECT_EQ(next.toText(), "IN000042");
        EXPECT_EQ(Header(folder, doc::HomeCustomer, 103, 4), "ZZ000002") << "user 4's counter was not touched";
        EXPECT_EQ(Header(folder, doc::HomeCustomer, 103, 3), "IN000043");
    }
}

TEST_F(PastelDocuments, ShortNumbersAreFoundAsStored)
{
    const QString folder = Company(8, "short", PerUserNumbers);
    ASSERT_EQ(Header(folder, doc::HomeCustomer, 103, 3, "B12"), "B12");
    ASSERT_TRUE(Line(folder, doc::HomeCustomer, "B12", 103, "1000000|6|1|200.00|1|Fees"));
    ASSERT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentTotal, "B12", 103), VARIANT_TRUE);
    EXPECT_DOUBLE_EQ(Document<double>(folder, &IzynTBPastel::DocumentHCTotal, "B12", 103), 200.0);
    EXPECT_DOUBLE_EQ(Document<double>(folder, &IzynTBPastel::DocumentHCTax, "B12", 103), 30.0);
    EXPECT_DOUBLE_EQ(Document<double>(folder, &IzynTBPastel::DocumentHCTotal, "B12", 0), 200.0) << "any type";
    // B1 is the beginning of B12 but no document of its own. Numbers are compared whole, so it
    // finds nothing and the total is 0.
    EXPECT_DOUBLE_EQ(Document<double>(folder, &IzynTBPastel::DocumentHCTotal, "B1", 0), 0.0);
}

// A number longer than the 8 characters of the document number would be cut when stored, and then
// name another document: it is refused before anything is written, and a second bill with the same
// first 8 characters never joins the first one's lines.
TEST_F(PastelDocuments, ANumberLongerThanTheFieldIsRefused)
{
    const QString folder = Company(8, "long", PerUserNumbers);
    // This number fills the 8 characters exactly. The next one has 9, and its first 8 are this
    // number again, so a cut would land on this document.
    ASSERT_EQ(Header(folder, doc::HomeCustomer, 103, 3, "BI000001"), "BI000001");
    ASSERT_TRUE(Line(folder, doc::HomeCustomer, "BI000001", 103, "1000000|6|1|100.00|1|Fees"));
    QString error;
    EXPECT_EQ(Header(folder, doc::HomeCustomer, 103, 3, "BI0000012", &error), QString());
    EXPECT_EQ(error, "Document number BI0000012 is longer than the 8 characters Pastel keeps");
    // If the line were cut and accepted, its 250.00 would join the first document and make its
    // total 350.00 instead of 100.00.
    EXPECT_FALSE(Line(folder, doc::HomeCustomer, "BI0000012", 103, "1000000|6|1|250.00|1|Fees"));
    // The members that look a document up must not cut the number either, or they would answer for
    // BI000001.
    EXPECT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentTotal, "BI0000012", 103), VARIANT_FALSE);
    EXPECT_DOUBLE_EQ(Document<double>(folder, &IzynTBPastel::DocumentHCTotal, "BI0000012", 103), 0.0);
    EXPECT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentExists, "BI0000012", 103), VARIANT_FALSE);

    // the first document is as it was: one header, its one line, its own total
    ASSERT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentTotal, "BI000001", 103), VARIANT_TRUE);
    EXPECT_DOUBLE_EQ(Document<double>(folder, &IzynTBPastel::DocumentHCTotal, "BI000001", 103), 100.0);
    EXPECT_DOUBLE_EQ(Document<double>(folder, &IzynTBPastel::DocumentHCTax, "BI000001", 103), 15.0);
}

// A document's lines as the billing side reads them back: in the order they were written, with the
// tax code each line took (a customer whose code overrides the lines' gives every line its own);
// nothing for a document without lines. Files that cannot be opened are a failure, not "no lines".
TEST_F(PastelDocuments, ADocumentsLinesAreReadBackInTheOrderTheyWereWritten)
{
    const QString folder = Company(8, "lines", PerUserNumbers);
    ASSERT_EQ(Header(folder, doc::OverrideCustomer, 103, 3, "BI7"), "BI7");
    ASSERT_EQ(Header(folder, doc::HomeCustomer, 103, 3, "BI8"), "BI8");
    // The lines go in with tax codes 0, 1 and 3, and all three come back with 2, the code of the
    // customer.
    for (const char* text : {"'|7|1|0.00|0|For consulting services provided:-", "1000000|6|1|100.00|1|Consulting fees >>>",
                             "1000000|6|1|-20.50|3|Consulting fees >>>"})
        ASSERT_TRUE(Line(folder, doc::OverrideCustomer, "BI7", 103, text)) << text;
    const auto lines = [&](const QString& number) {
        ComPtr<IzynTBPastel> p = On(folder);
        Variant texts;
        EXPECT_EQ(p->DocumentLines(Variant(number).value(), 103, texts.get()), S_OK);
        return texts.toText();
    };
    // Lines are joined by a line break with none after the last. Amounts come back without
    // trailing zeros: 100.00 as 100 and -20.50 as -20.5.
    EXPECT_EQ(lines("BI7").toStdString(), "'|7|1|0|2|For consulting services provided:-\r\n1000000|6|1|100|2|Consulting fees >>>\r\n"
                            "1000000|6|1|-20.5|2|Consulting fees >>>");
    EXPECT_EQ(lines("BI8"), QString());

    // Setting a path to a folder that does not exist still succeeds; the failure comes from
    // DocumentLines, as E_FAIL. That separates it from BI8 above, which answers S_OK with an empty
    // text.
    ComPtr<IzynTBPastel> missing = On(home.filePath("nowhere") + "/");
    Variant texts;
    EXPECT_EQ(missing->DocumentLines(Variant(QStringLiteral("BI7")).value(), 103, texts.get()), E_FAIL);
}

// Numbering gives the lines of a document 1, 2, 3 in key order, and a line added to the numbered
// document (a rounding correction) the number after its last line; numbering again changes nothing.
TEST_F(PastelDocuments, ALineAddedToANumberedDocumentIsNumberedAfterItsLastLine)
{
    const QString folder = Company(8, "numbers", PerUserNumbers);
    ASSERT_EQ(Header(folder, doc::HomeCustomer, 103, 3, "BI9"), "BI9");
    const auto numbers = [&] {
        QList<int> found;
        // The test reads the file directly, past the interface. The version has to be the one the
        // company was built with, and the file is closed again before the next member is called.
        // The walk takes every line in the file without looking at its document, which works
        // because BI9 is the only document with lines.
        EXPECT_TRUE(pastel::OpenPastelFile(folder, pastel::PastelFile::AccHistL, 8));
        pastel::PastelTable& lines = *pastel::TableOf(pastel::PastelFile::AccHistL);
        for (int16_t s = lines.GetFirst(); s == 0; s = lines.GetNext())
            found << lines.record().int32("LinkNumber");
        pastel::ClosePastelFile(pastel::PastelFile::AccHistL);
        return found;
    };
    for (const char* text : {"'|7|1|0.00|0|For consulting services provided:-", "1000000|6|1|100.00|1|Consulting fees >>>",
                             "1000000|6|1|50.00|1|Consulting fees >>>"})
        ASSERT_TRUE(Line(folder, doc::HomeCustomer, "BI9", 103, text)) << text;
    ASSERT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentLineNo, "BI9", 103), VARIANT_TRUE);
    EXPECT_EQ(numbers(), QList<int>({1, 2, 3}));
    // Numbers 1 to 3 must stay with the lines that have them while the added line gets 4. The
    // second run below then finds nothing left to number.
    ASSERT_TRUE(Line(folder, doc::HomeCustomer, "BI9", 103, "9500000|6|1|-0.04|1|Rounding correction"));
    ASSERT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentLineNo, "BI9", 103), VARIANT_TRUE);
    EXPECT_EQ(numbers(), QList<int>({1, 2, 3, 4}));
    ASSERT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentLineNo, "BI9", 103), VARIANT_TRUE);
    EXPECT_EQ(numbers(), QList<int>({1, 2, 3, 4}));
}

TEST_F(PastelDocuments, FailuresAndTheirMessages)
{
    const QString folder = Company(8, "messages", PerUserNumbers);
    const QString nowhere = home.filePath("nowhere") + "/";
    QString error;
    EXPECT_EQ(Header(nowhere, doc::HomeCustomer, 103, 3, {}, &error), QString());
    EXPECT_EQ(error, "Failed to open required Pastel tables");
    // User 3 has a number only in the entry that type 103 uses, so a header of type 101 finds none
    // to take.
    EXPECT_EQ(Header(folder, doc::HomeCustomer, 101, 3, {}, &error), QString());
    EXPECT_EQ(error, "Failed to retrieve required document number");
    // Blanks are not empty for the helper, so they are passed as a number to use. The library
    // refuses them with the same message as a missing counter.
    EXPECT_EQ(Header(folder, doc::HomeCustomer, 103, 3, "   ", &error), QString());
    EXPECT_EQ(error, "Failed to retrieve required document number");

    ComPtr<IzynTBPastel> p = On(nowhere);
    // The flag starts as VARIANT_TRUE, so the failing call has to write VARIANT_FALSE itself. One
    // object is kept through the next three calls to show what happens to its message.
    VARIANT_BOOL done = VARIANT_TRUE;
    EXPECT_EQ(p->CreateDocumentLine(Variant(QStringLiteral("HOME01")).value(), pastel::ToOleDate(doc::InPeriod4), Variant(QStringLiteral("X")).value(), 103, 3,
                                    Variant(QStringLiteral("A|6|1|1|1|A")).value(), Variant(QStringLiteral("")).value(), &done),
              S_OK);
    EXPECT_EQ(done, VARIANT_FALSE);
    EXPECT_EQ(ErrorMsg(p.get()), "Failed to open required Pastel tables");
    SetPath(p.get(), folder);
    // No header X has been made, yet the line is accepted: CreateDocumentLine does not ask for the
    // header first.
    EXPECT_EQ(p->CreateDocumentLine(Variant(QStringLiteral("HOME01")).value(), pastel::ToOleDate(doc::InPeriod4), Variant(QStringLiteral("X")).value(), 103, 3,
                                    Variant(QStringLiteral("A|6|1|1|1|A")).value(), Variant(QStringLiteral("")).value(), &done),
              S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
    EXPECT_EQ(ErrorMsg(p.get()), "Failed to open required Pastel tables") << "a success leaves the message";
    // Here the call itself fails, unlike the refusals above that return S_OK. The flag still holds
    // VARIANT_TRUE from the line before, so the check after this shows that it is reset.
    EXPECT_EQ(p->CreateDocumentLine(Variant(QStringLiteral("HOME01")).value(), -1e9, Variant(QStringLiteral("X")).value(), 103, 3,
                                    Variant(QStringLiteral("A|6|1|1|1|A")).value(), Variant(QStringLiteral("")).value(), &done),
              E_FAIL)
        << "a date outside the calendar is refused";
    EXPECT_EQ(done, VARIANT_FALSE);

    // Whether a document is posted is not known without the header file: no answer, not "posted".
    ComPtr<IzynTBPastel> missing = On(nowhere);
    VARIANT_BOOL posted = VARIANT_TRUE;
    EXPECT_EQ(missing->PostedDocumentExists(Variant(QStringLiteral("INV00001")).value(), 3, &posted), E_FAIL);
    EXPECT_EQ(posted, VARIANT_FALSE);
    VARIANT_BOOL exists = VARIANT_TRUE;
    // DocumentExists treats the same missing files differently: it returns S_OK and says there is
    // no such document. A caller cannot tell the two cases apart from its flag.
    EXPECT_EQ(missing->DocumentExists(Variant(QStringLiteral("INV00001")).value(), 3, &exists), S_OK);
    EXPECT_EQ(exists, VARIANT_FALSE);
}

TEST_F(PastelDocuments, ExistenceOfDocuments)
{
    const QString folder = Company(6, "exists");
    // Whether a document is posted depends on the type asked with: INV00002 is posted under 103
    // but not under 3, and INV00001 the other way round. Both exist under either type.
    struct Case {
        const char* number;
        short type;
        bool posted, exists;
    } cases[] = {
        {"INV00002", 3, false, true},  {"INV00002", 103, true, true}, {"INV00002", 303, true, true},
        {"INV00001", 103, false, true}, {"INV00001", 3, true, true},  {"NOSUCH", 103, false, false},
        {"CRN00001", 104, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " " + std::to_string(c.type));
        EXPECT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::PostedDocumentExists, c.number, c.type),
                  c.posted ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(Document<VARIANT_BOOL>(folder, &IzynTBPastel::DocumentExists, c.number, c.type),
                  c.exists ? VARIANT_TRUE : VARIANT_FALSE);
    }
}

TEST_F(PastelDocuments, AllocationsOfInvoicesAndCreditNotes)
{
    for (const int version : {5, 6}) {
        SCOPED_TRACE(version);
        const QString folder = Company(version, QString("alloc%1").arg(version), [](CompanyBuilder& company) {
            auto item = [&](const QString& account, const char* kind, const QString& reference, const QString& allocated,
                            double amount) {
                company.Add(pastel::PastelFile::AccOI, [&](pastel::PastelRecord& r) {
                    // References are stored right-justified to the full field, so "ZZZ5" has
                    // blanks in front. The width is read from the record's layout, so the same
                    // code serves both versions.
                    const int width = r.layout().field("OiReference").width;
                    r.setText("OiDC", "D");
                    r.setText("OiEntryType", kind);
                    r.setText("OiAccount", account);
                    r.setText("OiReference", reference.rightJustified(width));
                    r.setText("OiAllocRef", allocated.rightJustified(width));
                    r.setFloat64("OiAmount", amount);
                });
            };
            // Invoice ZZZ5 of ABC001 and an invoice of the same number of the next account.
            item(standard::Customer, "1", "ZZZ5", "ZZZ5", 1150);
            // Only the two entries of kind 5 count for the invoice: -100 - 50 = -150. The
            // invoice's own entry of 1150 stays out, and the -999 of the other account would make
            // it -1149.
            item(standard::Customer, "5", "ZZZ5", "RCT10", -100);
            item(standard::Customer, "5", "ZZZ5", "RCT11", -50);
            item(standard::BlockedCustomer, "5", "ZZZ5", "RCT12", -999);
            // Credit note CRN5: 80.00 of it allocated to an invoice.
            item(standard::Customer, "5", "INV00002", "CRN5", 80);
            item(standard::Customer, "5", "", "CRN5", 33);
        });
        auto allocated = [&](const QString& number, int type) {
            ComPtr<IzynTBPastel> p = On(folder);
            // The value starts at 7, so an expected 0 shows that the member wrote it.
            double value = 7;
            EXPECT_EQ(p->get_getOpenItemAlloc(Variant(QStringLiteral("D")).value(), Variant(standard::Customer).value(),
                                              Variant(number).value(), type, &value),
                      S_OK);
            return value;
        };
        EXPECT_DOUBLE_EQ(allocated("ZZZ5", 103), -150.0) << "the other account's allocation is not summed";
        EXPECT_DOUBLE_EQ(allocated("INV00001", 103), -550.5);
        EXPECT_DOUBLE_EQ(allocated("CRN5", 104), 80.0) << "an item without a reference is not counted";
        EXPECT_DOUBLE_EQ(allocated("ZZZ5", 102), 0.0);
        EXPECT_DOUBLE_EQ(allocated("NOSUCH", 103), 0.0);

        // Without its open-item file the answer is still 0; the error text tells it from an answer.
        ComPtr<IzynTBPastel> p = On(folder);
        EXPECT_TRUE(ErrorMsg(p.get()).isEmpty());
        // The object already has its path, but the file is opened only when the member is called,
        // so moving it away now is enough to make the call fail.
        ASSERT_TRUE(QFile::rename(folder + "accoi.dat", folder + "accoi.away"));
        double value = 7;
        EXPECT_EQ(p->get_getOpenItemAlloc(Variant(QStringLiteral("D")).value(), Variant(standard::Customer).value(),
                                          Variant(QStringLiteral("ZZZ5")).value(), 103, &value),
                  S_OK);
        EXPECT_DOUBLE_EQ(value, 0.0);
        EXPECT_EQ(ErrorMsg(p.get()), "Failed to open required Pastel tables");
    }
}
