// Periods, exchange rates, due dates, document numbers, and the header and line records as
// written into the company's files, over the layouts of the data versions.
#include "DocumentTestSupport.h"

#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/DocumentLineRecord.h"
#include "ledger_pastel/core/DocumentPeriods.h"
#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/PastelDocuments.h"

#include "maker/ZYNCommon.h"

using namespace pastel;
using namespace pastel::testing;
namespace doc = pastel::testing::documents;

namespace {

// Supplies requests with usual values, so that a test sets only the fields it is about. The tests
// build a company in a temporary folder, write headers and lines through the public routines, and
// read the stored records back as raw bytes at fixed offsets, which catches a field that has moved
// even when writer and reader agree on it.
class DocumentRecords : public DocumentTest {
protected:
    // The request carries its own document number. A test that wants the number from a user's
    // counter has to set useBillNo to false; leaving billNo empty is not enough and is refused.
    static HeaderRequest Header(const QString& account, const QString& billNo, int16_t type = 103, int16_t user = 5)
    {
        HeaderRequest r;
        r.account = account;
        r.date = doc::InPeriod4;
        r.documentType = type;
        r.userId = user;
        r.useBillNo = true;
        r.billNo = billNo;
        r.customerRef = QStringLiteral("Order 77");
        return r;
    }
    // Account, number and type must repeat those of the header, since lines are looked up by
    // number and type. The text is in the "|" form, with the amount written with a point.
    static LineRequest Line(const QString& account, const QString& number, const QString& text, int16_t type = 103)
    {
        LineRequest r;
        r.account = account;
        r.date = doc::InPeriod4;
        r.documentNo = number;
        r.documentType = type;
        r.userId = 5;
        r.lineText = text;
        return r;
    }
    // The layouts spell this field in two ways, so the one the record has is looked up first; both
    // spellings must stay as they are.
    static void NumbersPerUser(CompanyBuilder& company, uint8_t value)
    {
        company.Edit(PastelFile::AccPrmSt, 0, [&](PastelRecord& r) {
            r.setByte(r.has("NumbersPerUser") ? "NumbersPerUser" : "NubmersPerUser", value);
        });
    }
};

} // namespace

TEST_F(DocumentRecords, FinancialPeriodsOfDates)
{
    const QString folder = Build(8);
    // The financial year runs from 1 March 2021 to 28 February 2022. A date before or after it
    // gives the last period counted, so January 2023 is period 12 in a year of twelve periods and
    // 10 in a year of ten.
    struct Case {
        QDate date;
        int16_t periods;
        int16_t expected;
    } cases[] = {
        {QDate(2021, 3, 1), 12, 1},   {QDate(2021, 5, 31), 12, 3}, {QDate(2021, 6, 15), 12, 4},
        {QDate(2022, 2, 28), 12, 12}, {QDate(2021, 1, 10), 12, 12}, {QDate(2023, 1, 1), 12, 12},
        {QDate(2023, 1, 1), 10, 10},  {QDate(2021, 4, 2), 10, 2},
    };
    WithFiles(folder, OpenAccPrmGl, CloseAccPrmGl, [&] {
        PastelTable& gl = *TableOf(PastelFile::AccPrmGl);
        for (const Case& c : cases) {
            // The number of periods is written back to the file before the period is asked for,
            // and the record is read again in each round so that Update has a current record.
            gl.GetFirst();
            gl.record().setInt16("NumberPeriodsThis", c.periods);
            ASSERT_EQ(gl.Update(), 0);
            EXPECT_EQ(FinancialPeriodOfDate(c.date), c.expected) << c.date.toString(Qt::ISODate).toStdString();
        }
        // A 13th period that a 12-period year does not count.
        gl.GetFirst();
        // Period 13 covers the date exactly, so an answer of 12 shows that the search stops at the
        // number of periods and then falls back to the last one.
        gl.record().setInt16("NumberPeriodsThis", 12);
        gl.record().setDate("PeriodStartThis", QDate(2022, 3, 1), 13);
        gl.record().setDate("PeriodEndThis", QDate(2022, 3, 31), 13);
        ASSERT_EQ(gl.Update(), 0);
        EXPECT_EQ(FinancialPeriodOfDate(QDate(2022, 3, 10)), 12);
    });
    WithFiles(Build(1), OpenAccPrmGl, CloseAccPrmGl, [] { EXPECT_EQ(FinancialPeriodOfDate(doc::InPeriod4), 4); });
}

TEST_F(DocumentRecords, ExchangeRatesAndTheDivideFlag)
{
    for (const int version : {1, 2, 4}) {
        SCOPED_TRACE(version);
        // Currency 3 is added with nothing but its code, so its rates are 0. That differs from
        // currency 7, which has no record at all and gets the neutral rate 1.
        const QString folder = Build(version, [](CompanyBuilder& company) {
            company.Add(PastelFile::AccFCurr, [](PastelRecord& r) { r.setInt16("Code", 3); });
        });
        // The ledger parameters stay open around the currency file because the rate depends on the
        // period of the date, and the periods are kept there.
        WithFiles(folder, OpenAccPrmGl, CloseAccPrmGl, [&] {
            WithFiles(folder, OpenAccFCurr, CloseAccFCurr, [&] {
                EXPECT_EQ(ReadExchangeRate(0, doc::InPeriod4), 1.0);
                EXPECT_EQ(ReadExchangeRate(1, doc::InPeriod4), 14.5);
                EXPECT_EQ(ReadExchangeRate(2, doc::InPeriod4), 8.0);
                EXPECT_EQ(ReadExchangeRate(3, doc::InPeriod4), 0.0) << "a rate of 0 is read as it stands";
                EXPECT_EQ(ReadExchangeRate(7, doc::InPeriod4), 1.0) << "an unknown currency";
                EXPECT_FALSE(ReadCurrencyDivides(1));
                EXPECT_TRUE(ReadCurrencyDivides(2));
                EXPECT_FALSE(ReadCurrencyDivides(7));
            });
        });
    }
    EXPECT_EQ(ReadExchangeRate(1, doc::InPeriod4), 1.0) << "without the currency file";
}

TEST_F(DocumentRecords, DueDatesFromTheTerms)
{
    // Terms are numbered from 1: the first gets the letter P and 60 days, the second X and 14
    // days.
    const QString folder = Build(8, [](CompanyBuilder& company) {
        company.Edit(PastelFile::AccPrmDc, 0, [](PastelRecord& r) {
            r.setBytes("PTermInvoicePer", QByteArray("PX"));
            r.setInt16("PTermDays", 60, 1);
            r.setInt16("PTermDays", 14, 2);
        });
    });
    // With 0 in the third column the terms are days counted from the end of the document's month.
    // Multiples of 30 count as whole months and end on a month's last day: 15 January with 30
    // gives 29 February. With 45 the days run on from 31 January to 16 March. With 1 the terms
    // pick an entry of the company's list: entry 2 adds 14 days to the document date, entry 1
    // works from the month's end and reaches 31 March, and 0 or 150 picks none and leaves the date
    // as it is.
    struct Case {
        QDate date;
        int16_t terms;
        uint8_t monthOrDay;
        QDate due;
    } cases[] = {
        {QDate(2024, 1, 15), 30, 0, QDate(2024, 2, 29)},  {QDate(2024, 1, 15), 45, 0, QDate(2024, 3, 16)},
        {QDate(2024, 11, 10), 120, 0, QDate(2025, 3, 31)}, {QDate(2024, 11, 10), 90, 0, QDate(2025, 2, 28)},
        {QDate(2024, 1, 15), 0, 0, QDate(2024, 1, 31)},   {QDate(2024, 1, 15), 2, 1, QDate(2024, 1, 29)},
        {QDate(2024, 1, 15), 1, 1, QDate(2024, 3, 31)},   {QDate(2024, 1, 15), 0, 1, QDate(2024, 1, 15)},
        {QDate(2024, 1, 15), 150, 1, QDate(2024, 1, 15)},
    };
    WithFiles(folder, OpenAccPrmDc, CloseAccPrmDc, [&] {
        for (const Case& c : cases)
            EXPECT_EQ(DueDateOfTerms(c.date, c.terms, c.monthOrDay), c.due) << c.terms << " " << int(c.monthOrDay);
    });
}

TEST_F(DocumentRecords, PerUserNumbersAdvanceInTheUsersRecord)
{
    for (const int version : {2, 3, 8}) {
        SCOPED_TRACE(version);
        const QString folder = Build(version, [&](CompanyBuilder& company) {
            NumbersPerUser(company, 1);
            // The list holds the next numbers by document type, 101 first: no quotation number,
            // then the order, invoice and credit note numbers. User 4 has the highest six-digit
            // invoice number and user 6 has none.
            company.AddNumberingUser(3, {"", "OR000007", "IN000041", "CN000009"});
            company.AddNumberingUser(4, {"", "", "IN999999"});
            company.AddNumberingUser(6, {});
        });
        HeaderRequest invoice = Header(standard::Customer, QString(), 103, 3);
        invoice.useBillNo = false;
        const DocumentOutcome first = CreateDocumentHeader(folder, invoice);
        EXPECT_TRUE(first.done) << first.error.toStdString();
        EXPECT_EQ(first.documentNo, "IN000041");
        // The record holds the number to be used next, so the invoice got IN000041 and the stored
        // value moves on by one.
        EXPECT_EQ(NextNumber(UserBytes(folder, 3), 3), "IN000042");
        EXPECT_EQ(NextNumber(UserBytes(folder, 3), 4), "CN000009") << "the credit notes' number stays";
        EXPECT_FALSE(HeaderBytes(folder, "IN000041", 103).isEmpty());

        // The last argument tells whether the number is taken (true) or merely looked at (false).
        // Only taking it moves the counter, as the order number below shows.
        EXPECT_EQ(NextDocumentNumber(folder, 104, 3, false), "CN000009");
        EXPECT_EQ(NextDocumentNumber(folder, 104, 3, false), "CN000009") << "asking does not advance";
        EXPECT_EQ(NextDocumentNumber(folder, 102, 3, true), "OR000007");
        EXPECT_EQ(NextNumber(UserBytes(folder, 3), 2), "OR000008");
        EXPECT_EQ(NextDocumentNumber(folder, 101, 3, true), QString()) << "a quotation has no number here";

        invoice.userId = 4;
        EXPECT_EQ(CreateDocumentHeader(folder, invoice).documentNo, "IN999999");
        EXPECT_EQ(NextNumber(UserBytes(folder, 4), 3), maker::NextCode("IN999999"));

        // A user without an invoice number gets no document. The failure must leave nothing
        // behind, neither a header nor a changed counter.
        invoice.userId = 6;
        const DocumentOutcome none = CreateDocumentHeader(folder, invoice);
        EXPECT_FALSE(none.done);
        EXPECT_EQ(none.error, "Failed to retrieve required document number");
        EXPECT_EQ(NextNumber(UserBytes(folder, 6), 3), QString()) << "the aborted transaction leaves the element empty";
    }
}

// Only a numbers-per-user byte of 1 numbers per user, in every data version (a version 3 company
// too, whatever the byte's other bits); the header and the next-number member agree.
TEST_F(DocumentRecords, SharedOrPerUserNumberingByTheParameter)
{
    for (const int version : {3, 8}) {
        for (const uint8_t perUser : {0, 1, 2, 3}) {
            SCOPED_TRACE(QString("v%1 byte %2").arg(version).arg(perUser).toStdString());
            const QString folder = Build(
                version,
                [&](CompanyBuilder& company) {
                    NumbersPerUser(company, perUser);
                    // User 9's record serves as the common counter when numbering is shared. The
                    // two prefixes differ, so the number alone tells which record it came from.
                    company.AddNumberingUser(3, {"", "", "AA000010"});
                    company.AddNumberingUser(9, {"", "", "SH000050"});
                },
                QString("shared%1").arg(perUser));
            const bool shared = perUser != 1;
            // Looking comes before creating, and both must give the same number. Afterwards
            // exactly one counter has moved: user 9's when shared, or the user's own.
            EXPECT_EQ(NextDocumentNumber(folder, 103, 3, false), shared ? "SH000050" : "AA000010");
            HeaderRequest invoice = Header(standard::Customer, QString(), 103, 3);
            invoice.useBillNo = false;
            EXPECT_EQ(CreateDocumentHeader(folder, invoice).documentNo, shared ? "SH000050" : "AA000010");
            EXPECT_EQ(NextNumber(UserBytes(folder, 9), 3), shared ? "SH000051" : "SH000050");
            EXPECT_EQ(NextNumber(UserBytes(folder, 3), 3), shared ? "AA000010" : "AA000011");
        }
    }
}

TEST_F(DocumentRecords, HeadersWithoutANumberAreRefused)
{
    // User 9 has an invoice number ready, so the invoice with the blank bill number is refused
    // because of the blank and not for want of a counter.
    const QString folder = Build(8, [](CompanyBuilder& company) { company.AddNumberingUser(9, {"", "", "SH000050"}); });
    // A quotation has no counter to draw on, while the other two ask for a number of their own but
    // give only blanks or nothing.
    struct Case {
        bool useBillNo;
        QString billNo;
        int16_t type;
    } cases[] = {{false, QString(), 101}, {true, QStringLiteral("    "), 103}, {true, QString(), 104}};
    for (const Case& c : cases) {
        HeaderRequest r = Header(standard::Customer, c.billNo, c.type);
        r.useBillNo = c.useBillNo;
        const DocumentOutcome out = CreateDocumentHeader(folder, r);
        EXPECT_FALSE(out.done);
        EXPECT_EQ(out.documentNo, QString());
        EXPECT_EQ(out.error, "Failed to retrieve required document number");
    }
    EXPECT_EQ(NextNumber(UserBytes(folder, 9), 3), "SH000050") << "a blank bill number leaves the counter alone";
}

TEST_F(DocumentRecords, HeaderBytesInEveryLayout)
{
    for (const int version : kDocumentVersions) {
        SCOPED_TRACE(version);
        const QString folder = Build(version);
        const DocumentOutcome out = CreateDocumentHeader(folder, Header(standard::Customer, "INV77"));
        ASSERT_TRUE(out.done) << out.error.toStdString();
        EXPECT_EQ(out.documentNo, "INV77");
        const QByteArray h = HeaderBytes(folder, "INV77", 103);
        // The checks below read at fixed offsets, so a record of the wrong length must end the
        // test first.
        ASSERT_EQ(h.size(), RecordLength(PastelFile::AccHistH, version));
        // From version 6 the customer reference at offset 20 has 25 characters instead of 15,
        // which moves the fields behind it by 10.
        const int shift = version >= 6 ? 10 : 0;
        EXPECT_EQ(I16(h, 0), 103);
        EXPECT_EQ(Text(h, 2, 8), "INV77   ") << "stored and keyed blank-padded";
        EXPECT_EQ(Text(h, 10, 6), "ABC001");
        EXPECT_EQ(Text(h, 16, 4), DateToPastelDate(doc::InPeriod4));
        EXPECT_EQ(Text(h, 20, 15 + shift), QByteArray("Order 77").leftJustified(15 + shift));
        EXPECT_EQ(Text(h, 35 + shift, 5), "REP01") << "the main contact's sales code";
        EXPECT_EQ(uint8_t(h[40 + shift]), 5) << "the Pastel user";
        EXPECT_EQ(uint8_t(h[41 + shift]), 0) << "the customer's prices exclude tax";
        EXPECT_EQ(Text(h, 42 + shift, 240), QByteArray(240, ' '));
        EXPECT_EQ(I16(h, 282 + shift), 2) << "settlement terms";
        // The period is stored with 100 added, so period 4 becomes 104.
        EXPECT_EQ(I16(h, 290 + shift), 104) << "period 4";
        EXPECT_EQ(Text(h, 292 + shift, 4), DateToPastelDate(QDate(2021, 6, 30))) << "due at the month's end";
        EXPECT_EQ(Text(h, 296 + shift, 16), QByteArray("021 555 0100").leftJustified(16));
        EXPECT_EQ(Text(h, 312 + shift, 16), QByteArray("021 555 0102").leftJustified(16));
        EXPECT_EQ(Text(h, 328 + shift, 16), QByteArray("Main Contact").leftJustified(16));
        EXPECT_EQ(I16(h, 344 + shift), 1) << "currency";
        EXPECT_DOUBLE_EQ(F64(h, 346 + shift), 14.5) << "its rate in period 4";
        // Six totals of eight bytes follow the rate; a new header has them at zero until the
        // document is totalled.
        for (int total = 354; total <= 394; total += 8)
            EXPECT_DOUBLE_EQ(F64(h, total + shift), 0.0) << total;
        EXPECT_EQ(h[402 + shift], '\0');
        EXPECT_EQ(h[403 + shift], ' ');
        EXPECT_EQ(Text(h, 404 + shift, 3), QByteArray(3, '\0'));
        EXPECT_EQ(Text(h, 407 + shift, 26), QByteArray(26, ' '));
        // From version 3 a further byte lies at 433 plus the shift, so the blank block of 20
        // starts one byte later than in versions 1 and 2.
        const int blanks = version <= 2 ? 433 : 434 + shift;
        if (version >= 3) {
            EXPECT_EQ(h[433 + shift], '\0');
        }
        EXPECT_EQ(Text(h, blanks, 20), QByteArray(20, ' '));
        EXPECT_EQ(h.mid(blanks + 20), QByteArray(h.size() - blanks - 20, '\0')) << "a new header's tail is zero";

        ASSERT_TRUE(CreateDocumentHeader(folder, Header(standard::Customer, "INV78", 303)).done);
        EXPECT_EQ(I16(HeaderBytes(folder, "INV78", 103), 0), 103) << "303 is stored as 103";
        EXPECT_TRUE(HeaderBytes(folder, "INV78", 303).isEmpty());
        ASSERT_TRUE(CreateDocumentHeader(folder, Header(standard::Customer, "QUO1", 101)).done);
        // A quotation does not carry the requested user 5 in the user byte but the fixed value
        // 240.
        EXPECT_EQ(uint8_t(HeaderBytes(folder, "QUO1", 101)[40 + shift]), 240);
    }
}

TEST_F(DocumentRecords, HeaderFieldsTheMembersDoNotSet)
{
    for (const int version : {2, 5, 7}) {
        SCOPED_TRACE(version);
        const QString folder = Build(version);
        // BuildDocumentHeader takes no folder, unlike CreateDocumentHeader: it works on the files
        // already open, so the history, customer and parameter files must be opened around it.
        WithFiles(folder, OpenAccHist, CloseAccHist, [&] {
            WithFiles(folder, OpenAccMasd, CloseAccMasd, [&] {
                WithFiles(folder, OpenAccPrmGl, CloseAccPrmGl, [&] {
                    TDocumentHeader h;
                    h.DocNo = "X1";
                    h.DocType = 104;
                    h.Account = documents::InclusiveCustomer;
                    h.DocDate = doc::InPeriod4;
                    // A due date before the document date is not kept; the date is worked out from
                    // the customer's terms instead, as the check for 31 July shows.
                    h.DueDate = QDate(2021, 6, 1); // before the document date
                    h.Mark1 = "Y";
                    h.Mark2 = "n";
                    h.YesNoText = "Y";
                    h.Flag1 = true;
                    h.DiscountHundredths = 250;
                    h.PeriodOverride = 5;
                    h.ExtraText10 = "Ten chars!";
                    h.TextLines2[4] = "Last text line";
                    ASSERT_TRUE(BuildDocumentHeader(h));
                });
            });
        });
        const QByteArray h = HeaderBytes(folder, "X1", 104);
        const int shift = version >= 6 ? 10 : 0;
        EXPECT_EQ(uint8_t(h[41 + shift]), 1) << "IncExc 0: inclusive";
        // The 240 bytes from offset 42 are eight texts of 30 characters, and this one lands in the
        // last of them.
        EXPECT_EQ(Text(h, 42 + shift + 7 * 30, 30), QByteArray("Last text line").leftJustified(30));
        EXPECT_EQ(uint8_t(h[294 - 10 + shift]), 1) << "Flag1";
        EXPECT_EQ(I16(h, 290 + shift), version >= 3 ? 105 : 104) << "the override from layout B";
        EXPECT_EQ(Text(h, 292 + shift, 4), DateToPastelDate(QDate(2021, 7, 31))) << "30 days: the next month's end";
        // The discount is given in hundredths of a percent, so 250 is stored as 2.5.
        EXPECT_DOUBLE_EQ(F64(h, 354 + shift), 2.5);
        EXPECT_EQ(h[402 + shift], 'Y');
        EXPECT_EQ(h[403 + shift], ' ') << "an N in either case is a blank";
        EXPECT_EQ(h[404 + shift], 1);
        EXPECT_EQ(Text(h, 407 + shift, 10), "Ten chars!");
    }
}

TEST_F(DocumentRecords, AHeaderWrittenAgainIsReplacedAndItsLinesStay)
{
    const QString folder = Build(8);
    // The second header has the same number and type as the first, so it replaces that record
    // rather than adding one. The line is written in between to show that replacing the header
    // does not delete it.
    ASSERT_TRUE(CreateDocumentHeader(folder, Header(doc::HomeCustomer, "INV90")).done);
    ASSERT_TRUE(CreateDocumentLine(folder, Line(doc::HomeCustomer, "INV90", "1000000|6|1|100.00|1|Fees")).done);
    HeaderRequest again = Header(doc::HomeCustomer, "INV90");
    again.customerRef = "Second reference";
    ASSERT_TRUE(CreateDocumentHeader(folder, again).done);
    EXPECT_EQ(Text(HeaderBytes(folder, "INV90", 103), 20, 16), "Second reference");
    EXPECT_EQ(LineBytes(folder, "INV90", 103).size(), 1u);
}

TEST_F(DocumentRecords, LineBytesInEveryLayout)
{
    for (const int version : kDocumentVersions) {
        SCOPED_TRACE(version);
        const QString folder = Build(version);
        ASSERT_TRUE(CreateDocumentHeader(folder, Header(doc::HomeCustomer, "INV77")).done);
        // Sixty characters are more than the 40 the description field holds, which makes the cut
        // visible.
        const QString longText = QString(60, QLatin1Char('d'));
        for (const QString& text : {QStringLiteral("'|7|1|0.00|0|For consulting services provided:-"),
                                    QStringLiteral("1000000|6|1|1000.00|1|") + longText}) {
            const DocumentOutcome out = CreateDocumentLine(folder, Line(doc::HomeCustomer, "INV77", text));
            ASSERT_TRUE(out.done) << out.error.toStdString();
        }
        const std::vector<QByteArray> lines = LineBytes(folder, "INV77", 103);
        ASSERT_EQ(lines.size(), 2u);
        // From version 2 the account field has seven bytes instead of six, so the fields behind it
        // lie one byte further on.
        const int o = version == 1 ? 0 : 1;
        // The lines come back in the order they were written: the comment line of type 7 first,
        // then the fee of type 6.
        const QByteArray& comment = lines[0];
        const QByteArray& fee = lines[1];
        ASSERT_EQ(fee.size(), RecordLength(PastelFile::AccHistL, version));
        EXPECT_EQ(uint8_t(fee[0]), 5);
        EXPECT_EQ(I16(fee, 1), 103);
        EXPECT_EQ(Text(fee, 3, 8), "INV77   ");
        EXPECT_EQ(Text(fee, 11, 15), QByteArray("1000000").leftJustified(15));
        EXPECT_EQ(Text(fee, 26, 6 + o), QByteArray("HOME01").leftJustified(6 + o));
        EXPECT_EQ(fee[37 + o], 6);
        EXPECT_EQ(I16(fee, 38 + o), 104);
        EXPECT_EQ(Text(fee, 40 + o, 4), DateToPastelDate(doc::InPeriod4));
        EXPECT_EQ(I16(fee, 48 + o), 1);
        EXPECT_EQ(I16(fee, 50 + o), 3) << "no item: discount type 3";
        EXPECT_EQ(Text(fee, 54 + o, 40), QByteArray(40, 'd')) << "the description cut to 40";
        // The fee is 1000.00 at 15 %: 150.00 tax and 1150.00 inclusive. The home and foreign
        // amounts are equal here because this customer is billed in the home currency.
        EXPECT_DOUBLE_EQ(F64(fee, 102 + o), 1.0);
        EXPECT_DOUBLE_EQ(F64(fee, 110 + o), 1000.0);
        EXPECT_DOUBLE_EQ(F64(fee, 118 + o), 1150.0) << "unit price inclusive";
        EXPECT_DOUBLE_EQ(F64(fee, 126 + o), 1000.0);
        EXPECT_DOUBLE_EQ(F64(fee, 134 + o), 1150.0);
        EXPECT_DOUBLE_EQ(F64(fee, 142 + o), 150.0) << "tax";
        EXPECT_DOUBLE_EQ(F64(fee, 150 + o), 150.0);
        EXPECT_DOUBLE_EQ(F64(fee, 158 + o), 1000.0) << "line total";
        EXPECT_DOUBLE_EQ(F64(fee, 166 + o), 1000.0);
        EXPECT_EQ(I32(fee, 191 + o), 0) << "numbered later";
        EXPECT_EQ(Text(comment, 11, 15), QByteArray("'").leftJustified(15));
        EXPECT_DOUBLE_EQ(F64(comment, 158 + o), 0.0);
        EXPECT_DOUBLE_EQ(F64(comment, 142 + o), 0.0);
        EXPECT_EQ(Text(comment, 174 + o, 5), version <= 2 ? QByteArray(5, '\0') : QByteArray(5, ' '));
        // These offsets are absolute and need no added byte, since the layouts that have the
        // fields have the longer account field too.
        if (version >= 2) {
            EXPECT_EQ(Text(fee, 212, 3), "001") << "the default store";
            EXPECT_EQ(Text(comment, 212, 3), "   ");
        }
        if (version >= 4) {
            EXPECT_EQ(Text(fee, 218, 8), QByteArray(8, ' '));
        }
        if (version >= 6) {
            EXPECT_DOUBLE_EQ(F64(fee, 235), 1.0);
            EXPECT_EQ(Text(fee, 243, 15), QByteArray(15, ' '));
            EXPECT_DOUBLE_EQ(F64(fee, 258), 1.0);
            EXPECT_DOUBLE_EQ(F64(fee, 266), 1.0);
        }
    }
}

TEST_F(DocumentRecords, LineAmountsByCustomer)
{
    struct Case {
        int version;
        QString account;
        QString text;
        int taxCodeOffset; // from the line type field
        int16_t taxCode;
        double total, totalFC, unitFC, tax;
    } cases[] = {
        {8, doc::DividingCustomer, "1000000|6|1|80.00|1|Fees", 11, 1, 80.0, 10.0, 10.0, 12.0},
        {3, doc::DividingCustomer, "1000000|6|1|80.00|1|Fees", 11, 1, 80.0, 10.0, 10.0, 12.0},
        {8, doc::OverrideCustomer, "1000000|6|1|100.00|1|Fees", 11, 2, 100.0, 100.0, 100.0, 14.5},
        {5, doc::HomeCustomer, "1000000|6|1|-10.005|1|Correction", 11, 1, -10.005, -10.005, -10.01, -1.5},
        {2, doc::HomeCustomer, "1000000|6|1|-10.005|1|Correction", 11, 1, -10.01, -10.01, -10.01, -1.5},
        {8, doc::InclusiveCustomer, "1000000|6|1|100.00|1|Fees", 11, 1, 100.0, 100.0, 100.0, 15.0},
        // an account with inclusive prices gets the same line from every data version
        {17, doc::InclusiveCustomer, "1000000|6|1|1000.00|1|Fees", 11, 1, 1000.0, 1000.0, 1000.0, 150.0},
        {18, doc::InclusiveCustomer, "1000000|6|1|1000.00|1|Fees", 11, 1, 1000.0, 1000.0, 1000.0, 150.0},
        {19, doc::InclusiveCustomer, "1000000|6|1|1000.00|1|Fees", 11, 1, 1000.0, 1000.0, 1000.0, 150.0},
        {20, doc::InclusiveCustomer, "1000000|6|1|1000.00|1|Fees", 11, 1, 1000.0, 1000.0, 1000.0, 150.0},
        {20, doc::InclusiveCustomer, "1000000|6|1|333.33|1|Fees", 11, 1, 333.33, 333.33, 333.33, 50.0},
        // the tax rounded stepwise from four decimals as the ledger does: 0.20445 goes down, 15.045 up
        {8, doc::HomeCustomer, "1000000|6|1|1.41|2|Fees", 11, 2, 1.41, 1.41, 1.41, 0.2},
        {5, doc::HomeCustomer, "1000000|6|1|1.41|2|Fees", 11, 2, 1.41, 1.41, 1.41, 0.2},
        {8, doc::HomeCustomer, "1000000|6|1|100.30|1|Fees", 11, 1, 100.3, 100.3, 100.3, 15.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account.toStdString() + " v" + std::to_string(c.version) + " " + c.text.toStdString());
        const QString folder = Build(c.version);
        ASSERT_TRUE(CreateDocumentHeader(folder, Header(c.account, "INV5")).done);
        ASSERT_TRUE(CreateDocumentLine(folder, Line(c.account, "INV5", c.text)).done);
        // The company is built anew for the case and gets one line, so the first line found is the
        // one under test.
        const QByteArray line = LineBytes(folder, "INV5", 103).at(0);
        const int o = c.version == 1 ? 0 : 1;
        EXPECT_EQ(I16(line, 48 + o), c.taxCode);
        EXPECT_DOUBLE_EQ(F64(line, 158 + o), c.total);
        EXPECT_DOUBLE_EQ(F64(line, 166 + o), c.totalFC);
        EXPECT_DOUBLE_EQ(F64(line, 126 + o), c.unitFC);
        EXPECT_DOUBLE_EQ(F64(line, 142 + o), c.tax);
        // The amount in the text counts as exclusive even for a customer with inclusive prices, so
        // the tax is added on top: 333.33 and 50.00 give 383.33.
        if (c.account == doc::InclusiveCustomer) {
            EXPECT_DOUBLE_EQ(F64(line, 118 + o), c.total + c.tax) << "unit price inclusive";
            EXPECT_DOUBLE_EQ(F64(line, 134 + o), c.total + c.tax) << "converted unit price inclusive";
        }
    }
}

TEST(LineAmounts, InclusivePricesAndVersionGroups)
{
    // The calculation needs no company files, so the version and the kind of price can be varied
    // directly. The base is three units at 100 with 15 % tax.
    LineAmountInputs in;
    in.quantity = 3;
    in.unitPrice = 100;
    in.taxRate = 15;
    struct Case {
        int version;
        bool inclusive;
        double unitPriceInclusive;
        double expectUnitIncl, expectTotal, expectInclFC;
    } cases[] = {
        {2, false, 0, 115, 300, 115},   {7, true, 0, 115, 300, 115},     {8, false, 0, 115, 300, 115},
        {8, true, 0, 115, 300, 115},    {18, true, 230, 230, 600, 230}, {18, false, 230, 115, 300, 115},
        {20, true, 0, 115, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        in.dataVersion = c.version;
        in.inclusive = c.inclusive;
        in.unitPriceInclusive = c.unitPriceInclusive;
        const LineAmounts a = ComputeLineAmounts(in);
        EXPECT_DOUBLE_EQ(a.unitPriceInclusive, c.expectUnitIncl);
        EXPECT_DOUBLE_EQ(a.total, c.expectTotal);
        EXPECT_DOUBLE_EQ(a.unitPriceInclusiveFC, c.expectInclFC);
    }
    // A discount on an inclusive price: recomputed in ten-thousandths from the inclusive amount.
    in.dataVersion = 8;
    in.inclusive = true;
    in.quantity = 1;
    in.unitPrice = 99.99;
    in.lineDiscountHundredths = 1000; // 10 %
    const LineAmounts a = ComputeLineAmounts(in);
    EXPECT_DOUBLE_EQ(a.unitPriceInclusive, 114.99);
    EXPECT_DOUBLE_EQ(a.total, 89.99) << "103.49 inclusive less 13.50 tax";
}


TEST_F(DocumentRecords, InventoryLinesMoveTheItemQuantitiesOnce)
{
    for (const int version : {1, 8}) {
        SCOPED_TRACE(version);
        const QString folder = Build(version);
        ASSERT_TRUE(CreateDocumentHeader(folder, Header(doc::HomeCustomer, "INV9")).done);
        // Line type 4 is an inventory line: its two widgets leave the stock, hence the -2 expected
        // below. The fee line of type 6 must not touch any quantity.
        ASSERT_TRUE(CreateDocumentLine(folder, Line(doc::HomeCustomer, "INV9", "WIDGET|4|2|100.00|1|Blue widgets")).done);
        ASSERT_TRUE(CreateDocumentLine(folder, Line(doc::HomeCustomer, "INV9", "1000000|6|1|10.00|1|Fees")).done);
        // Totalled twice, as a re-run of the transfer does: the stock moves with the line only.
        ASSERT_TRUE(TotalDocument(folder, "INV9", 103));
        ASSERT_TRUE(TotalDocument(folder, "INV9", 103));
        std::vector<std::pair<QString, double>> quantities;
        WithFiles(folder, OpenAccPrdQ, CloseAccPrdQ, [&] {
            PastelTable& t = *TableOf(PastelFile::AccPrdQ);
            // A status of 0 means that a record was read, so the loop ends at the first other
            // status, normally the end of the file.
            for (int16_t s = t.GetFirst(); s == 0; s = t.GetNext()) {
                // The version 1 layout has no store field, so an empty text takes its place.
                PastelRecord r = t.record();
                quantities.emplace_back(r.has("StoreCode") ? r.text("StoreCode") : QString(), r.float64("Qty1"));
            }
        });
        if (version == 1) {
            ASSERT_EQ(quantities.size(), 1u);
            EXPECT_DOUBLE_EQ(quantities[0].second, -2.0);
        } else {
            // From version 2 the quantity is kept twice, and both records move by the same amount.
            // The one for all stores has a blank code, which sorts before "001" and so comes
            // first.
            ASSERT_EQ(quantities.size(), 2u) << "the record of all stores and the line's store";
            EXPECT_EQ(quantities[0].first, "   ");
            EXPECT_DOUBLE_EQ(quantities[0].second, -2.0);
            EXPECT_EQ(quantities[1].first, "001");
            EXPECT_DOUBLE_EQ(quantities[1].second, -2.0);
        }
        // Two widgets at 100.00 and the fee of 10.00 make 210.00 before tax; totalling the
        // document twice must not double it.
        EXPECT_DOUBLE_EQ(DocumentHomeTotal(folder, "INV9", 103, false), 210.0);
    }
}
