// Bills made by the bill run, transferred into a Pastel company through the real Pastel server, and
// read back from the company's files and from BILLINGDOCS.
#include "desktop/billing/PastelTransfer.h"
#include "desktop/billing/views/BillingWindows.h"
#include "desktop/billing/views/ufrmPastelInvoice.h"
#include "desktop/core/ActionRegistry.h"
#include "desktop/core/LedgerServers.h"
#include "desktop/core/views/DesktopWindows.h"
#include "desktop/core/views/TypedEdit.h"

#include "MonthOfBills.h"
#include "PastelLedgerFixture.h"
#include "TransferProbe.h"

#include "desktop/billing/PastelDocuments.h"
#include "desktop/core/DocumentAmounts.h"
#include "desktop/core/DocumentTotals.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SchemaUpgrade.h"
#include "ledger_pastel/core/testing/Workstation.h"

#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"
#include "platform/com/BStr.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"
#include "platform/ini/IniFile.h"
#include "testing/ui/EnterKey.h"

#include <QLabel>
#include <QMap>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QRandomGenerator>
#include <QTest>

#include <iostream>
#include <map>

using namespace desktop;

namespace {

class PastelTransferTest : public PastelLedgerFixture {
protected:
    PastelTransferOptions options() const
    {
        PastelTransferOptions o;
        o.documentDate = pastel_documents::InPeriod4;
        o.glCode = QStringLiteral("1000000");
        o.userNo = 3;
        return o;
    }

    // A transfer of every listed document, answering Yes to the question.
    bool transfer(PastelTransfer& t, const PastelTransfer::Status& status = {})
    {
        messages.answer(maker::mrYes);
        return t.Create(LoadTransferDocuments(), status);
    }

    // The posted state, number and totals of each document row of a bill.
    QString posted(const QString& billNo)
    {
        return column(QString("SELECT POSTED || ' ' || COALESCE(INVOICENR, '-') || ' ' || COALESCE(GOODSTOTAL, -1) || ' ' || "
                              "COALESCE(VATAMOUNT, -1) FROM BILLINGDOCS WHERE BILLNO = '%1' ORDER BY ID")
                          .arg(billNo))
            .join(" ; ");
    }

    QStringList lineTexts(const QString& docNo)
    {
        QStringList texts;
        for (const PastelLine& l : pastelLines(docNo))
            texts << QString("%1|%2|%3|%4|%5").arg(l.code).arg(l.quantity).arg(l.unitPrice, 0, 'f', 2).arg(l.taxCode).arg(l.description);
        return texts;
    }

    QString lastMessage() const { return messages.asked().isEmpty() ? QString() : messages.asked().last().content; }
};

} // namespace

TEST_F(PastelTransferTest, ABillOfTheBillRunBecomesAPastelDocumentLineByLine)
{
    linkPastel();
    run("UPDATE SYSTEMOPT SET GLTAXADJ = '9500000', TAXCODE = 1");
    addEntry(Customer);                                                  // 2 x 100
    addEntry(Customer, {{"QTY", 1.5}, {"RATE", 80.0}});                  // 120
    addEntry(Customer, {{"BILLTYPE", 2}});                               // not chargeable: no line
    addEntry(Customer, {{"CONTRACTTIME", 1}});                           // paid by the contract fee: no line
    addEntry(Customer, {{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -20.0}}); // a correction goes out as it is
    const QString bill = billRun();
    ASSERT_FALSE(bill.isEmpty());

    const QList<TransferDocument> listed = LoadTransferDocuments();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].billNo, bill);
    EXPECT_EQ(listed[0].account, Customer);
    EXPECT_EQ(listed[0].name, "Home Customer");
    EXPECT_EQ(DocumentTypeText(listed[0].docType), "Invoice");

    PastelTransfer t(*data, options());
    QStringList steps;
    ASSERT_TRUE(transfer(t, [&](const QString& step) { steps << step; }));
    EXPECT_EQ(lastMessage(), "Operation completed. Pastel Invoices created");
    EXPECT_EQ(steps, QStringList({"Creating invoice for bill nr " + bill, "Invoice header created " + bill,
                                  "Invoice lines created " + bill}));

    const std::vector<PastelHeader> headers = pastelHeaders();
    ASSERT_EQ(headers.size(), 6u); // the five standard documents and this one
    EXPECT_EQ(headersNumbered(bill), 1);
    for (const PastelHeader& h : headers) {
        if (h.docNo == bill) {
            EXPECT_EQ(QString("%1 %2 %3").arg(h.docType).arg(h.account, h.reference), "103 " + Customer + " FEE INVOICE");
        }
    }
    // the lines in tax-code order, then by entry; the correction line is not there: the bill's
    // total counts the correction row as Pastel's does
    EXPECT_EQ(lineTexts(bill), QStringList({"'|1|0.00|0|For consulting services provided:-",
                                            "1000000|1|200.00|1|Consulting fees >>>",
                                            "1000000|1|120.00|1|Consulting fees >>>",
                                            "1000000|1|-20.00|1|Consulting fees >>>"}));
    // every entry row of the document carries Pastel's number and totals
    const QString state = "1 " + bill + " 300.00 45.00";
    EXPECT_EQ(posted(bill), QStringList(5, state).join(" ; "));
    EXPECT_TRUE(t.FirstInvoiceNr == bill && t.LastInvoiceNr == bill);
    EXPECT_TRUE(LoadTransferDocuments().isEmpty());

    platform::report::MemoryTable created;
    ASSERT_TRUE(ReadCreatedInvoices(t.FirstInvoiceNr, t.LastInvoiceNr, created));
    EXPECT_EQ(created.RowCount(), 5);
}

TEST_F(PastelTransferTest, FreeTextBillsDoNotBillDocumentsAndRoundingCorrections)
{
    linkPastel();
    run("UPDATE SYSTEMOPT SET GLTAXADJ = '9500000', TAXCODE = 1");
    insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Old VAT"}, {"TAXRATE", 14.0}, {"TAXSTART", QDate(2000, 1, 1)},
                           {"TAXEND", QDate(2099, 12, 31)}});
    const QString freeText = (addEntry(Customer), billRun());
    run(QString("UPDATE BILLINGDOCS SET INVOICETYPE = 2, NEWTOTAL = 500 WHERE BILLNO = '%1'").arg(freeText));
    const QString doNotBill = (addEntry(Customer, {{"BILLTYPE", 3}}), billRun());
    // Tax code 2 has 14 % here and 14.5 % in Pastel: Pastel's tax is 1.50 higher.
    const QString corrected = (addEntry(Customer, {{"TAXCODE", 2}, {"QTY", 3.0}}), billRun());

    PastelTransfer t(*data, options()); // the free-text bill's tax code is the one of 15 %: 1
    ASSERT_TRUE(transfer(t));

    // the free-text bill: its new total, not its entries
    EXPECT_EQ(lineTexts(freeText), QStringList({"'|1|0.00|0|For consulting services provided:-",
                                                "1000000|1|500.00|1|Consulting fees >>>"}));
    // only do-not-bill entries: posted, nothing sent
    EXPECT_EQ(headersNumbered(doNotBill), 0);
    EXPECT_EQ(posted(doNotBill), "1 - -1.00 -1.00");
    // the correction takes the tax back by the difference and leaves the goods: -9.98 at the default
    // code's 15 % (tax -1.50) and 9.98 at tax code 0
    EXPECT_EQ(lineTexts(corrected), QStringList({"'|1|0.00|0|For consulting services provided:-",
                                                 "1000000|1|300.00|2|Consulting fees >>>",
                                                 "9500000|1|-9.98|1|Rounding correction",
                                                 "9500000|1|9.98|0|Rounding correction"}));
    EXPECT_EQ(posted(corrected), "1 " + corrected + " 300.00 42.00");
    EXPECT_EQ(t.FirstInvoiceNr, freeText);
    EXPECT_EQ(t.LastInvoiceNr, corrected);
}

TEST_F(PastelTransferTest, ACreditNoteSendsTheSameLinesUnderItsOwnType)
{
    linkPastel();
    const qint64 entry = addEntry(Customer, {{"BILLED", 1}, {"BILLNO", "CF000001"}, {"QTY", 1.0}, {"RATE", 80.0}});
    insert("BILLINGDOCS", {{"BILLID", entry}, {"BILLNO", "CF000001"}, {"BILLDATE", QDate(2021, 6, 12)}, {"DOCTYPE", 104},
                           {"POSTED", 0}, {"NOTTRANSFER", 0}, {"BILLDISCOUNT", 0}, {"INVOICETYPE", 1}});
    ASSERT_EQ(LoadTransferDocuments().size(), 1);
    EXPECT_EQ(DocumentTypeText(LoadTransferDocuments()[0].docType), "Credit Note");

    PastelTransfer t(*data, options());
    ASSERT_TRUE(transfer(t));
    const std::vector<PastelHeader> headers = pastelHeaders();
    EXPECT_EQ(std::count_if(headers.begin(), headers.end(),
                            [](const PastelHeader& h) { return h.docNo == "CF000001" && h.docType == 104; }),
              1);
    EXPECT_EQ(lineTexts("CF000001"), QStringList({"'|1|0.00|0|For consulting services provided:-",
                                                  "1000000|1|80.00|1|Consulting fees >>>"}));
    EXPECT_EQ(posted("CF000001"), "1 CF000001 80.00 12.00");
}

TEST_F(PastelTransferTest, ASeparatorInALineTextIsRefusedBeforeAnythingIsSent)
{
    linkPastel();
    addEntry(Customer);
    const QString bill = billRun();
    struct Case {
        const char* gl;
        const char* adjust;
        const char* field;
    } cases[] = {{"1000|000", "", "GL Code"}, {"1000000", "95|00", "tax adjustment GL code of the system settings"}};
    for (const Case& c : cases) {
        run(QString("UPDATE SYSTEMOPT SET GLTAXADJ = '%1'").arg(c.adjust));
        PastelTransferOptions o = options();
        o.glCode = c.gl;
        PastelTransfer t(*data, o);
        const int asked = int(messages.asked().size());
        EXPECT_FALSE(t.Create(LoadTransferDocuments()));
        ASSERT_EQ(int(messages.asked().size()), asked + 1) << "no question: the run stops at the check";
        EXPECT_TRUE(lastMessage().startsWith(QString("The %1 \"").arg(c.field))) << lastMessage().toStdString();
        EXPECT_EQ(headersNumbered(bill), 0);
        EXPECT_EQ(posted(bill), "0 - -1.00 -1.00");
    }
}

TEST_F(PastelTransferTest, NothingTickedOrNoGLCodeOrNoDoesNothing)
{
    linkPastel();
    addEntry(Customer);
    const QString bill = billRun();
    QList<TransferDocument> unticked = LoadTransferDocuments();
    unticked[0].transfer = false;
    PastelTransferOptions noGL = options();
    noGL.glCode = "   ";

    PastelTransfer t(*data, options());
    EXPECT_FALSE(t.Create(unticked));
    EXPECT_EQ(lastMessage(), "Please select some Documents to transfer.");
    EXPECT_FALSE(PastelTransfer(*data, noGL).Create(LoadTransferDocuments()));
    EXPECT_EQ(lastMessage(), "Please enter a valid GL Code to continue");
    messages.answer(maker::mrNo);
    EXPECT_FALSE(t.Create(LoadTransferDocuments()));
    EXPECT_TRUE(lastMessage().startsWith("This will create the invoices within Pastel"));
    EXPECT_EQ(headersNumbered(bill), 0);
}

// A run that fails in the middle of five documents, then a second run: each document is in Pastel
// exactly once. The failure strikes the third document once inside Pastel's writing (after its
// header) and once after Pastel has it whole (the billing database refuses to mark it posted).
TEST_F(PastelTransferTest, AfterAFailedRunNoDocumentIsPostedTwice)
{
    enum Where { AfterHeader, AfterLedger };
    for (const Where where : {AfterHeader, AfterLedger}) {
        SCOPED_TRACE(where == AfterHeader ? "after the header" : "after the ledger");
        run("DELETE FROM BILLINGDOCS");
        run("DELETE FROM BILLING");
        linkPastel();
        QStringList bills;
        for (int i = 0; i < 5; ++i) {
            addEntry(Customer, {{"QTY", 1.0 + i}});
            bills << billRun();
        }
        const QString third = bills[2];
        if (where == AfterLedger)
            refuseMarks({third});
        const auto failing = [&](const QString& step) {
            if (where == AfterHeader && step == "Invoice header created " + third)
                throw maker::EZYNError("the workstation lost its connection");
        };
        PastelTransfer first(*data, options());
        EXPECT_FALSE(transfer(first, failing));
        EXPECT_TRUE(lastMessage().startsWith("ERROR: Creating invoices in Pastel, Please check Pastel and delete as required\r\r"
                                             "Bill nr " + third + ": "))
            << lastMessage().toStdString();
        EXPECT_EQ(posted(bills[0]), "1 " + bills[0] + " 100.00 15.00");
        EXPECT_EQ(posted(bills[1]), "1 " + bills[1] + " 200.00 30.00");
        EXPECT_EQ(posted(third), "0 - -1.00 -1.00");
        if (where == AfterLedger)
            allowMarks();

        PastelTransfer second(*data, options());
        ASSERT_TRUE(transfer(second));
        EXPECT_TRUE(lastMessage().contains(third)) << lastMessage().toStdString();
        for (const QString& bill : bills) {
            EXPECT_EQ(headersNumbered(bill), 1) << bill.toStdString();
            if (bill != third) {
                EXPECT_EQ(pastelLines(bill).size(), 2u) << bill.toStdString();
            }
        }
        EXPECT_EQ(posted(bills[4]), "1 " + bills[4] + " 500.00 75.00");
        if (where == AfterHeader) {
            // a header never totalled: the run that stopped is finished, from the comment line on
            EXPECT_EQ(second.CompletedInPastel, QStringList{third});
            EXPECT_TRUE(second.AlreadyInPastel.isEmpty());
            EXPECT_EQ(lineTexts(third), QStringList({"'|1|0.00|0|For consulting services provided:-",
                                                     "1000000|1|300.00|1|Consulting fees >>>"}));
            EXPECT_EQ(posted(third), "1 " + third + " 300.00 45.00");
            EXPECT_TRUE(LoadTransferDocuments().isEmpty());
        } else {
            // a document Pastel holds as billed, whose mark was refused, is marked with Pastel's totals
            // and named; nothing is sent again
            EXPECT_EQ(second.MarkedFromPastel, QStringList{third});
            EXPECT_TRUE(second.AlreadyInPastel.isEmpty());
            EXPECT_EQ(pastelLines(third).size(), 2u);
            EXPECT_EQ(posted(third), "1 " + third + " 300.00 45.00");
            EXPECT_TRUE(LoadTransferDocuments().isEmpty());
        }
    }
}

// A document Pastel holds under the bill's number with other totals (made or changed in Pastel) is
// neither sent again nor marked: it stays listed, and the run names it.
TEST_F(PastelTransferTest, ADocumentPastelHoldsOtherwiseThanBilledIsLeftListedAndNamed)
{
    linkPastel();
    addEntry(Customer);
    const QString bill = billRun();
    ASSERT_TRUE(PastelCreateDocumentLine(Customer, PastelCreateDocumentHeader(Customer, pastel_documents::InPeriod4, 103, 3,
                                                                              true, bill, "BY HAND", "ADMIN"),
                                         103, pastel_documents::InPeriod4, 3, "1000000|6|1|150.00|1|Typed in Pastel", "ADMIN"));
    ASSERT_TRUE(PastelDocumentLineNo(bill, 103));
    ASSERT_TRUE(PastelDocumentTotal(bill, 103));

    PastelTransfer t(*data, options());
    ASSERT_TRUE(transfer(t)) << lastMessage().toStdString();
    EXPECT_EQ(t.AlreadyInPastel, QStringList{bill});
    EXPECT_TRUE(t.MarkedFromPastel.isEmpty());
    EXPECT_TRUE(lastMessage().startsWith("Not every document was transferred.") && lastMessage().contains(bill) &&
                lastMessage().contains("not as billed"))
        << lastMessage().toStdString();
    for (const maker::TaskMessage& m : messages.asked())
        EXPECT_FALSE(m.content.startsWith("Operation completed")) << "a document left is not a completed run";
    EXPECT_EQ(lineTexts(bill), QStringList{"1000000|1|150.00|1|Typed in Pastel"});
    EXPECT_EQ(posted(bill), "0 - -1.00 -1.00");
    EXPECT_EQ(LoadTransferDocuments().size(), 1);
}

// Another workstation holds the document's header while the transfer numbers and totals it: the run
// stops naming the document and Pastel's reason, sends no correction line for totals Pastel never
// made, and leaves the document unposted; the next run finishes it.
TEST_F(PastelTransferTest, ADocumentPastelCannotTotalStopsTheRunAndTheNextRunFinishesIt)
{
    linkPastel();
    addEntry(Customer);
    const QString bill = billRun();
    pastel::testing::Workstation other(QStringLiteral(PASTEL_WRITER));
    const auto holdHeader = [&](const QString& step) {
        if (step == "Invoice lines created " + bill) {
            ASSERT_EQ(other.send("lock-header " + companyFolder + " " + bill + " 103"), "locked");
        }
    };
    PastelTransfer first(*data, options());
    EXPECT_FALSE(transfer(first, holdHeader));
    EXPECT_TRUE(lastMessage().contains("Bill nr " + bill + ": ") && lastMessage().contains("Pastel could not number and total document " + bill))
        << lastMessage().toStdString();
    EXPECT_EQ(lineTexts(bill), QStringList({"'|1|0.00|0|For consulting services provided:-",
                                            "1000000|1|200.00|1|Consulting fees >>>"}));
    EXPECT_EQ(posted(bill), "0 - -1.00 -1.00");
    ASSERT_EQ(other.send("release"), "released");

    PastelTransfer second(*data, options());
    ASSERT_TRUE(transfer(second)) << lastMessage().toStdString();
    EXPECT_EQ(second.CompletedInPastel, QStringList{bill});
    EXPECT_EQ(lineTexts(bill), QStringList({"'|1|0.00|0|For consulting services provided:-",
                                            "1000000|1|200.00|1|Consulting fees >>>"}));
    EXPECT_DOUBLE_EQ(PastelDocumentHCTotal(bill, 103), 200.0);
    EXPECT_DOUBLE_EQ(PastelDocumentHCTax(bill, 103), 30.0);
    EXPECT_EQ(posted(bill), "1 " + bill + " 200.00 30.00");
}

// Pastel refuses the header (its document file cannot be opened): the run's message gives Pastel's
// reason after its own, and nothing is posted.
TEST_F(PastelTransferTest, AHeaderPastelRefusesIsReportedWithPastelsReason)
{
    linkPastel();
    addEntry(Customer);
    const QString bill = billRun();
    ASSERT_TRUE(QFile::rename(companyFolder + "accHisth.dat", companyFolder + "accHisth.away"));
    PastelTransfer t(*data, options());
    EXPECT_FALSE(transfer(t));
    EXPECT_EQ(lastMessage(), "ERROR: Creating invoices in Pastel, Please check Pastel and delete as required\r\rBill nr " + bill +
                                 ": Failed to add invoice header to Pastel Partner Accounting: Failed to open required "
                                 "Pastel tables");
    EXPECT_EQ(posted(bill), "0 - -1.00 -1.00");
}

// A member that fails gives the caller the server's own text whichever way it is called: through
// its slot (early bound, as the ledger link calls it) and through Invoke. A later call that does
// not fail finds nothing left over.
TEST_F(PastelTransferTest, AFailingMemberGivesItsOwnTextToEveryCaller)
{
    auto pastel = CreatePastel();
    const platform::com::Variant folder(home.filePath("no-company") + "/");
    ASSERT_EQ(pastel->put_CompanyPath(folder.value()), platform::com::S_OK);
    const platform::com::Variant number(QStringLiteral("BI000001"));
    platform::com::VARIANT_BOOL posted = platform::com::VARIANT_FALSE;
    try {
        CheckLedgerCall(pastel->PostedDocumentExists(number.value(), 103, &posted), "PostedDocumentExists");
        ADD_FAILURE() << "the member did not fail";
    } catch (const platform::com::ComError& e) {
        EXPECT_EQ(e.message(), "The ledger server failed in PostedDocumentExists: Failed to open required Pastel tables");
    }
    platform::com::VARIANT_BOOL exists = platform::com::VARIANT_TRUE;
    EXPECT_NO_THROW(CheckLedgerCall(pastel->DocumentExists(number.value(), 103, &exists), "DocumentExists"));

    // late bound: the text comes in the exception information, and none is left for the thread
    platform::com::OLECHAR* name = const_cast<platform::com::OLECHAR*>(reinterpret_cast<const platform::com::OLECHAR*>(u"PostedDocumentExists"));
    platform::com::DISPID id = 0;
    ASSERT_EQ(pastel->GetIDsOfNames(platform::com::IID_NULL, &name, 1, 0, &id), platform::com::S_OK);
    platform::com::VARIANT args[2];
    platform::com::VariantInit(&args[0]);
    args[0].vt = platform::com::VT_I2;
    args[0].iVal = 103;
    platform::com::VariantInit(&args[1]);
    platform::com::VariantCopy(&args[1], &number.value());
    platform::com::DISPPARAMS params{args, nullptr, 2, 0};
    platform::com::Variant result;
    platform::com::EXCEPINFO info{};
    EXPECT_EQ(pastel->Invoke(id, platform::com::IID_NULL, 0, platform::com::DISPATCH_METHOD, &params, result.get(), &info,
                             nullptr),
              platform::com::DISP_E_EXCEPTION);
    EXPECT_EQ(platform::com::QStringFromBStr(info.bstrDescription), "Failed to open required Pastel tables");
    platform::com::SysFreeString(info.bstrSource);
    platform::com::SysFreeString(info.bstrDescription);
    platform::com::VariantClear(&args[1]);
    try {
        CheckLedgerCall(platform::com::E_FAIL, "getErrorMsg");
        ADD_FAILURE() << "no failure";
    } catch (const platform::com::ComError& e) {
        EXPECT_EQ(e.message(), "The ledger server failed in getErrorMsg: Unspecified error");
    }
}

// A transfer killed between its calls to Pastel (another process, ended by SIGKILL after the
// header and none, some or all of the lines): the next transfer sends the lines Pastel lacks (the
// comment line too, when the header is all there is), numbers and totals the document, and marks
// it posted with totals that agree with the bill to the cent; no line is in Pastel twice.
TEST_F(PastelTransferTest, ATransferKilledBetweenItsCallsIsCompletedByTheNextRun)
{
    struct Case {
        const char* name;
        int calls; // the header, then the lines in the order the transfer sends them
    } cases[] = {
        {"after the header", 1},
        {"after the comment line", 2},
        {"after the first fee line", 3},
        {"after every line", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("DELETE FROM BILLINGDOCS");
        run("DELETE FROM BILLING");
        run("DELETE FROM ACCTAXCODES WHERE TAXCODE > 1");
        linkPastel();
        insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Old VAT"}, {"TAXRATE", 14.5}, {"TAXSTART", QDate(2000, 1, 1)},
                               {"TAXEND", QDate(2099, 12, 31)}});
        insert("ACCTAXCODES", {{"TAXCODE", 3}, {"TAXDESCR", "Exempt"}, {"TAXRATE", 0.0}, {"TAXSTART", QDate(2000, 1, 1)},
                               {"TAXEND", QDate(2099, 12, 31)}});
        addEntry(Customer);                                                        // 200.00 at 15 %
        addEntry(Customer, {{"QTY", 1.0}, {"RATE", 333.33}, {"TAXCODE", 2}});      // 333.33 at 14.5 %
        addEntry(Customer, {{"QTY", 1.5}, {"RATE", 80.0}, {"TAXCODE", 3}});        // 120.00 exempt
        const QString bill = billRun();
        ASSERT_FALSE(bill.isEmpty());

        const QString date = pastel_documents::InPeriod4.toString(Qt::ISODate);
        const QString call = QString(" %1 %2 3 103 %3 %4 ").arg(companyFolder, Customer, bill, date);
        const QStringList calls{"header" + call, "line" + call + "'|7|1|0.00|0|For consulting services provided:-",
                                "line" + call + "1000000|6|1|200.00|1|Consulting fees >>>",
                                "line" + call + "1000000|6|1|333.33|2|Consulting fees >>>",
                                "line" + call + "1000000|6|1|120.00|3|Consulting fees >>>"};
        {
            pastel::testing::Workstation writer(QStringLiteral(PASTEL_WRITER));
            for (int i = 0; i < c.calls; ++i)
                ASSERT_EQ(writer.send(calls[i]), "written") << calls[i].toStdString();
            writer.kill();
        }
        ASSERT_EQ(headersNumbered(bill), 1);

        PastelTransfer t(*data, options());
        QStringList steps;
        ASSERT_TRUE(transfer(t, [&](const QString& step) { steps << step; })) << lastMessage().toStdString();
        EXPECT_EQ(t.CompletedInPastel, QStringList{bill});
        EXPECT_TRUE(t.AlreadyInPastel.isEmpty());
        EXPECT_TRUE(steps.contains("Completing invoice " + bill)) << steps.join(" / ").toStdString();
        EXPECT_TRUE(lastMessage().contains("completed") && lastMessage().contains(bill)) << lastMessage().toStdString();

        const QStringList expected{"'|1|0.00|0|For consulting services provided:-", "1000000|1|200.00|1|Consulting fees >>>",
                                   "1000000|1|333.33|2|Consulting fees >>>", "1000000|1|120.00|3|Consulting fees >>>"};
        EXPECT_EQ(lineTexts(bill), expected);
        QList<int> numbers;
        for (const PastelLine& l : pastelLines(bill))
            numbers << l.lineNumber;
        QList<int> counted;
        for (int n = 1; n <= expected.size(); ++n)
            counted << n;
        EXPECT_EQ(numbers, counted) << "every line numbered, once";
        EXPECT_DOUBLE_EQ(PastelDocumentHCTotal(bill, 103), 653.33);
        EXPECT_DOUBLE_EQ(PastelDocumentHCTax(bill, 103), 78.33); // 30.00 + 48.33
        EXPECT_EQ(posted(bill), QStringList(3, "1 " + bill + " 653.33 78.33").join(" ; "));
        EXPECT_TRUE(LoadTransferDocuments().isEmpty());
    }
}

// The documents of the tests that run other workstations' transfers: each bill 200.00 at 15 %,
// 333.33 at 14.5 % and 120.00 exempt (653.33, tax 78.33), four lines in Pastel with its comment.
class PastelWorkstationsTest : public PastelTransferTest {
protected:
    void SetUp() override
    {
        PastelTransferTest::SetUp();
        linkPastel();
        insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Old VAT"}, {"TAXRATE", 14.5}, {"TAXSTART", QDate(2000, 1, 1)},
                               {"TAXEND", QDate(2099, 12, 31)}});
        insert("ACCTAXCODES", {{"TAXCODE", 3}, {"TAXDESCR", "Exempt"}, {"TAXRATE", 0.0}, {"TAXSTART", QDate(2000, 1, 1)},
                               {"TAXEND", QDate(2099, 12, 31)}});
        WritePastelInvoiceSettings(settings, options());
    }

    QStringList makeBills(int count)
    {
        QStringList bills;
        for (int i = 0; i < count; ++i) {
            addEntry(Customer);
            addEntry(Customer, {{"QTY", 1.0}, {"RATE", 333.33}, {"TAXCODE", 2}});
            addEntry(Customer, {{"QTY", 1.5}, {"RATE", 80.0}, {"TAXCODE", 3}});
            bills << billRun();
        }
        return bills;
    }

    std::unique_ptr<TransferProbe> otherWorkstation(const QString& user = testing_support::TempDatabase::user(),
                                                    const QString& role = QString())
    {
        return std::make_unique<TransferProbe>("pastel", settings, pastel_documents::InPeriod4, company.path(), user, role);
    }

    // Runs the other workstation's transfer and stops it with SIGKILL after `steps` of its steps.
    void killAfter(int steps)
    {
        KillAfterSteps(data->zynDB, company.path(), steps, [this] { return otherWorkstation(); });
    }

    // Each bill once in Pastel, whole (its fee lines once each, numbered from 1, and its totals), and
    // posted here with those totals. The comment line comes first, once; a run killed between the
    // header and the comment line leaves the document without it (which lines are there is told by
    // their amounts, and the comment line has none).
    void expectEachOnceAndWhole(const QStringList& bills)
    {
        QStringList lines{"'|1|0.00|0|For consulting services provided:-", "1000000|1|200.00|1|Consulting fees >>>",
                          "1000000|1|333.33|2|Consulting fees >>>", "1000000|1|120.00|3|Consulting fees >>>"};
        const QStringList withoutComment = lines.mid(1);
        for (const QString& bill : bills) {
            SCOPED_TRACE(bill.toStdString());
            EXPECT_EQ(headersNumbered(bill), 1);
            const QStringList texts = lineTexts(bill);
            EXPECT_TRUE(texts == lines || texts == withoutComment) << texts.join(" / ").toStdString();
            QList<int> numbers, counted;
            for (const PastelLine& l : pastelLines(bill))
                numbers << l.lineNumber;
            for (int n = 1; n <= texts.size(); ++n)
                counted << n;
            EXPECT_EQ(numbers, counted);
            EXPECT_DOUBLE_EQ(PastelDocumentHCTotal(bill, 103), 653.33);
            EXPECT_DOUBLE_EQ(PastelDocumentHCTax(bill, 103), 78.33);
            EXPECT_EQ(posted(bill), QStringList(3, "1 " + bill + " 653.33 78.33").join(" ; "));
        }
        EXPECT_TRUE(LoadTransferDocuments().isEmpty());
    }

    // Every document row of the billing database either untouched or posted whole.
    void expectNothingHalfPosted()
    {
        for (const QString& state : column("SELECT BILLNO || ' ' || POSTED || ' ' || COALESCE(INVOICENR, '-') || ' ' || "
                                           "COALESCE(GOODSTOTAL, 0) || ' ' || COALESCE(VATAMOUNT, 0) FROM BILLINGDOCS")) {
            const QString bill = state.section(' ', 0, 0);
            EXPECT_TRUE(state == bill + " 0 - 0.00 0.00" || state == bill + " 1 " + bill + " 653.33 78.33")
                << state.toStdString();
        }
    }

    QString settings = home.filePath("transfer.ini");
};

// Another workstation's transfer, stopped by SIGKILL at a random step of its run, again and again:
// the billing database holds no document half-posted, nothing it left blocks the next run, and that
// run finishes every document, each once and whole in Pastel.
TEST_F(PastelWorkstationsTest, ATransferKilledAtARandomPointIsFinishedByTheNextRun)
{
    QStringList bills;
    for (int round = 0; round < 4; ++round) {
        bills << makeBills(3);
        const int steps = 1 + int(QRandomGenerator::global()->bounded(3 * 3));
        SCOPED_TRACE(QString("round %1, killed after %2 steps").arg(round).arg(steps).toStdString());
        killAfter(steps);
        expectNothingHalfPosted();

        if (!LoadTransferDocuments().isEmpty()) { // not when it was killed after its last document
            PastelTransfer t(*data, options());
            ASSERT_TRUE(transfer(t)) << lastMessage().toStdString();
            EXPECT_TRUE(t.AlreadyInPastel.isEmpty()) << lastMessage().toStdString();
        }
        expectEachOnceAndWhole(bills);
    }
}

// Two workstations transfer the same list at the same time: every document reaches Pastel once and
// whole, and neither run reports a failure as done.
TEST_F(PastelWorkstationsTest, TwoWorkstationsTransferringAtOnceSendEachDocumentOnce)
{
    const QStringList bills = makeBills(6);
    const QList<TransferDocument> listed = LoadTransferDocuments(); // this workstation's window is open
    auto other = otherWorkstation();
    ASSERT_TRUE(other->waitForSteps(1)) << other->errors().toStdString();
    PastelTransfer t(*data, options());
    messages.answer(maker::mrYes);
    const bool mine = t.Create(listed);
    const int theirs = other->finish();
    EXPECT_TRUE(mine) << lastMessage().toStdString();
    EXPECT_EQ(theirs, 0) << other->messages().join(" / ").toStdString() << other->errors().toStdString();
    expectEachOnceAndWhole(bills);
}

// A user who holds only the program's role transfers as the administrator does.
TEST_F(PastelWorkstationsTest, AnOrdinaryUserWithTheProgramsRoleTransfers)
{
    const QStringList bills = makeBills(2);
    {
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        GrantProgramRole(data->zynDB, tr, "ANNA");
        tr.Commit();
    }
    auto anna = otherWorkstation("ANNA", kProgramRole);
    EXPECT_EQ(anna->finish(), 0) << anna->messages().join(" / ").toStdString() << anna->errors().toStdString();
    expectEachOnceAndWhole(bills);
}

// Two tax rates, an exempt entry and a document discount: the bill's own totals, the document's rows
// and Pastel's document agree to the cent.
TEST_F(PastelTransferTest, TaxRatesExemptEntriesAndDiscountsAgreeToTheCent)
{
    linkPastel();
    insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Old VAT"}, {"TAXRATE", 14.5}, {"TAXSTART", QDate(2000, 1, 1)},
                           {"TAXEND", QDate(2099, 12, 31)}});
    insert("ACCTAXCODES", {{"TAXCODE", 3}, {"TAXDESCR", "Exempt"}, {"TAXRATE", 0.0}, {"TAXSTART", QDate(2000, 1, 1)},
                           {"TAXEND", QDate(2099, 12, 31)}});
    addEntry(Customer, {{"QTY", 1.0}, {"RATE", 1000.0}});                        // 1,000.00 at 15 %
    addEntry(Customer, {{"QTY", 3.0}, {"RATE", 111.11}, {"TAXCODE", 2}});        // 333.33 at 14.5 %
    addEntry(Customer, {{"QTY", 1.0}, {"RATE", 80.0}, {"TAXCODE", 3}});          // 80.00 exempt
    const QString bill = billRun();
    ASSERT_FALSE(bill.isEmpty());
    run("UPDATE BILLINGDOCS SET BILLDISCOUNT = 10 WHERE BILLNO = '" + bill + "'"); // 10 % off every line

    PastelTransfer t(*data, options());
    ASSERT_TRUE(transfer(t)) << lastMessage().toStdString();
    // the bill's own totals, as its printed document and the lists have them: 900.00 + 300.00 + 72.00
    double billGoods = 0, billTax = 0;
    GetBillTotals(bill, billGoods, billTax);
    EXPECT_DOUBLE_EQ(billGoods, 1272.0);
    EXPECT_DOUBLE_EQ(billTax, 178.5);
    double linesTotal = 0, linesTax = 0;
    for (const PastelLine& l : pastelLines(bill)) {
        linesTotal += l.total;
        linesTax += l.tax;
    }
    EXPECT_DOUBLE_EQ(linesTotal, 1272.0);
    EXPECT_DOUBLE_EQ(linesTax, 135.0 + 43.5);
    EXPECT_DOUBLE_EQ(PastelDocumentHCTotal(bill, 103), linesTotal);
    EXPECT_DOUBLE_EQ(PastelDocumentHCTax(bill, 103), linesTax);
    EXPECT_EQ(posted(bill), QStringList(3, "1 " + bill + " 1272.00 178.50").join(" ; "));
}

// A busy month of documents of five customers (79 documents: 15 %, 14.5 %, exempt and zero-rated
// entries, discounts, corrections, not-chargeable and contract-time entries, write-downs, one below
// zero, credit notes), one of them a customer whose tax code Pastel gives every line, transferred as
// they come. Each document is worked out here from its entries as billed (each charged line's
// value less its discount, its tax rounded stepwise from four decimals; a written-down bill its new
// total taxed at the window's rate) and from what Pastel made of the lines the transfer sent: a
// correction goes out exactly where both the total and the tax differ. Afterwards Pastel holds the
// goods the lines carry (each the line's value to the cent) and the bill's tax, or for the customer
// whose code it gives every line, their sum; every line is numbered once, the lines add up to the
// header, and the totals posted here are Pastel's.
TEST_F(PastelTransferTest, ABusyMonthIsPostedAsBilledWithACorrectionWhereTheTotalAndTheTaxDiffer)
{
    linkPastel();
    run("UPDATE SYSTEMOPT SET GLTAXADJ = '9500000', TAXCODE = 1");
    insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Old VAT"}, {"TAXRATE", 14.5}, {"TAXSTART", QDate(2000, 1, 1)},
                           {"TAXEND", QDate(2099, 12, 31)}});
    insert("ACCTAXCODES", {{"TAXCODE", 3}, {"TAXDESCR", "Exempt"}, {"TAXRATE", 0.0}, {"TAXSTART", QDate(2000, 1, 1)},
                           {"TAXEND", QDate(2099, 12, 31)}});
    insert("ACCTAXCODES", {{"TAXCODE", 4}, {"TAXDESCR", "Zero-rated"}, {"TAXRATE", 0.0}, {"TAXSTART", QDate(2000, 1, 1)},
                           {"TAXEND", QDate(2099, 12, 31)}});
    insert("ACCCUSTOMER", {{"ACCOUNTNR", pastel_documents::OverrideCustomer}, {"NAME", "Override Customer"}});
    const QStringList accounts{Customer, "C1", "C2", pastel_documents::OverrideCustomer, "C3"};
    DocumentMaker make(*data, QDate(2026, 3, 31));
    MakeBusyMonth(make, accounts, [&](const QString& account, const QVariantMap& changes) { addEntry(account, changes); },
                  [&] {
                      PastelTransfer t(*data, options());
                      ASSERT_TRUE(transfer(t)) << lastMessage().toStdString();
                      EXPECT_TRUE(t.AlreadyInPastel.isEmpty() && t.CompletedInPastel.isEmpty() && t.MarkedFromPastel.isEmpty());
                  });
    EXPECT_TRUE(LoadTransferDocuments().isEmpty());

    // Each document as billed, from the rows that go to the ledger.
    struct Billed {
        QString account;
        int type = 0;
        double goods = 0, tax = 0;
        std::vector<double> lineValues;
    };
    std::map<QString, Billed> documents;
    const auto stepwise = [](double value) { return maker::RoundStepwise(value, 4, 2); };
    platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Read);
    platform::firebird::Reader(data->zynDB, tr).Rows(
        "SELECT B.BILLNO, A.ACCOUNTNR, B.DOCTYPE, A.BILLTYPE, A.QTY, A.RATE, A.CONTRACTTIME, B.BILLDISCOUNT, "
        "COALESCE(B.INVOICETYPE, 1), B.NEWTOTAL, T.TAXRATE FROM BILLING A JOIN BILLINGDOCS B ON B.BILLID = A.ID "
        "LEFT JOIN ACCTAXCODES T ON T.TAXCODE = A.TAXCODE WHERE COALESCE(B.NOTTRANSFER, 0) = 0",
        {}, [&](const platform::firebird::Query& q) {
            Billed& d = documents[q.Fields(0).AsString().trimmed()];
            d.account = q.Fields(1).AsString().trimmed();
            d.type = q.Fields(2).AsInteger();
            if (q.Fields(8).AsInteger() == 2) { // written down: the new total, whatever its rows
                d.goods = q.Fields(9).AsDouble();
                d.tax = stepwise(d.goods / 100 * 15);
                d.lineValues = {d.goods};
                return;
            }
            if (q.Fields(3).AsInteger() == 2 || q.Fields(3).AsInteger() == 3 || q.Fields(6).AsInteger() == 1)
                return; // not chargeable, not billed, paid by the contract fee
            const double value = q.Fields(4).AsDouble() * q.Fields(5).AsDouble();
            const double goods = value - stepwise(value * q.Fields(7).AsDouble() / 100);
            d.goods += goods;
            d.tax += stepwise(goods * q.Fields(10).AsDouble() / 100);
            if (std::abs(goods) >= 0.005)
                d.lineValues.push_back(goods);
        });
    ASSERT_EQ(documents.size(), 79u);

    const auto cents = [](double amount) { return std::llround(amount * 100); };
    QMap<QString, int> corrected;
    for (const auto& [number, billed] : documents) {
        SCOPED_TRACE((number + " " + billed.account).toStdString());
        const bool overridden = billed.account == pastel_documents::OverrideCustomer;
        EXPECT_EQ(headersNumbered(number), 1);
        qint64 goods = 0, tax = 0, feeGoods = 0, feeTax = 0;
        int corrections = 0;
        std::vector<double> carried;
        QList<int> numbers, counted;
        for (const PastelLine& l : pastelLines(number)) {
            goods += cents(l.total);
            tax += cents(l.tax);
            numbers << l.lineNumber;
            counted << int(counted.size()) + 1;
            if (l.code == "9500000" && l.description == "Rounding correction") {
                ++corrections;
            } else {
                feeGoods += cents(l.total);
                feeTax += cents(l.tax);
                if (l.code != "'") // not the comment line
                    carried.push_back(l.total);
            }
        }
        EXPECT_EQ(numbers, counted) << "every line numbered once";
        // The lines carry the bill's line values to the cent.
        std::vector<double> values = billed.lineValues;
        std::sort(values.begin(), values.end());
        std::sort(carried.begin(), carried.end());
        ASSERT_EQ(carried.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_LE(std::abs(carried[i] - values[i]), 0.005 + 1e-9) << carried[i] << " for " << values[i];

        const qint64 billTotal = cents(maker::RoundStepwise(billed.goods + billed.tax, 2, 2)), billTax = cents(billed.tax);
        const bool due = billTotal != feeGoods + feeTax && billTax != feeTax;
        EXPECT_EQ(corrections > 0, due) << lineTexts(number).join(" / ").toStdString();
        corrected[overridden ? "overridden" : "ordinary"] += corrections > 0 ? 1 : 0;

        const qint64 headerGoods = cents(PastelDocumentHCTotal(number, billed.type));
        const qint64 headerTax = cents(PastelDocumentHCTax(number, billed.type));
        EXPECT_EQ(QString("%1/%2").arg(goods).arg(tax), QString("%1/%2").arg(headerGoods).arg(headerTax)) << "lines and header";
        EXPECT_EQ(column("SELECT DISTINCT CAST(GOODSTOTAL * 100 AS BIGINT) || '/' || CAST(VATAMOUNT * 100 AS BIGINT) "
                         "FROM BILLINGDOCS WHERE BILLNO = '" + number + "'"),
                  QStringList{QString("%1/%2").arg(headerGoods).arg(headerTax)})
            << "posted totals";
        if (!due && billTax != feeTax) {
            EXPECT_EQ(headerGoods + headerTax, billTotal) << "the totals agree, so nothing is corrected";
        } else if (overridden) {
            EXPECT_EQ(headerGoods + headerTax, feeGoods + billTax) << "the bill's total";
        } else {
            EXPECT_EQ(QString("%1/%2").arg(headerGoods).arg(headerTax), QString("%1/%2").arg(feeGoods).arg(billTax))
                << "the goods the lines carry and the bill's tax";
        }
    }
    EXPECT_GT(corrected["ordinary"], 0);
    EXPECT_GT(corrected["overridden"], 0);
    std::cout << "Corrected documents of " << documents.size() << ": " << corrected["ordinary"] << " of customers whose "
              << "lines keep their tax codes, " << corrected["overridden"] << " of the customer whose code overrides them"
              << std::endl;
}

// Each bill is posted with its invoice's tax: each line's value less its discount, and its tax
// rounded stepwise from four decimals (6.30 h x 1,978.25 less 5 % at 15 % beside an exempt 1.60 h x
// 714.25: 1,775.97; 1.15 h x 103.33: 17.82; 3.55 h x 1,927.72 at 14.5 %: 992.29). Where Pastel,
// taxing the two-decimal amounts the lines carry, makes the tax and so the total a cent more, a
// correction goes out: it takes the cent of tax back and leaves the goods, and its lines are
// numbered after the document's. Where Pastel's tax is the bill's, nothing goes out, whatever the
// half-cents (6,381.83, 100.30, 1.41). The totals posted are Pastel's.
TEST_F(PastelTransferTest, EachBillIsPostedWithItsInvoicesTax)
{
    struct Entry {
        double qty, rate;
        int taxCode;
    };
    struct Case {
        std::vector<Entry> entries;
        double discount;
        const char* goods;     // as the lines carry it
        const char* tax;       // the invoice's
        const char* pastel[2]; // Pastel's own tax of the lines, in data versions 8 and 5
    } cases[] = {
        {{{6.30, 1978.25, 1}, {1.60, 714.25, 3}}, 5, "12925.49", "1775.97", {"1775.98", "1775.98"}},
        {{{1.15, 103.33, 1}}, 0, "118.83", "17.82", {"17.83", "17.83"}},
        {{{3.55, 1927.72, 2}}, 0, "6843.41", "992.29", {"992.30", "992.29"}},
        {{{1, 6381.83, 1}}, 0, "6381.83", "957.28", {"957.28", "957.28"}},
        {{{1, 100.30, 1}}, 0, "100.30", "15.05", {"15.05", "15.05"}},
        {{{1, 1.41, 2}}, 0, "1.41", "0.20", {"0.20", "0.20"}},
    };
    for (const int version : {8, 5}) {
        SCOPED_TRACE(version);
        run("DELETE FROM BILLINGDOCS");
        run("DELETE FROM BILLING");
        run("DELETE FROM ACCTAXCODES WHERE TAXCODE > 1");
        linkPastel({}, version);
        run("UPDATE SYSTEMOPT SET GLTAXADJ = '9500000', TAXCODE = 1");
        insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Old VAT"}, {"TAXRATE", 14.5}, {"TAXSTART", QDate(2000, 1, 1)},
                               {"TAXEND", QDate(2099, 12, 31)}});
        insert("ACCTAXCODES", {{"TAXCODE", 3}, {"TAXDESCR", "Exempt"}, {"TAXRATE", 0.0}, {"TAXSTART", QDate(2000, 1, 1)},
                               {"TAXEND", QDate(2099, 12, 31)}});
        QStringList bills;
        for (const Case& c : cases) {
            for (const Entry& e : c.entries)
                addEntry(Customer, {{"QTY", e.qty}, {"RATE", e.rate}, {"TAXCODE", e.taxCode}});
            bills << billRun();
            run(QString("UPDATE BILLINGDOCS SET BILLDISCOUNT = %1 WHERE BILLNO = '%2'").arg(c.discount).arg(bills.last()));
        }
        PastelTransfer t(*data, options());
        ASSERT_TRUE(transfer(t)) << lastMessage().toStdString();
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const QString& bill = bills[int(i)];
            SCOPED_TRACE(c.tax);
            const QString pastel = c.pastel[version == 8 ? 0 : 1];
            const double taxBack = QString(c.tax).toDouble() - pastel.toDouble();
            std::vector<PastelLine> lines = pastelLines(bill);
            std::vector<PastelLine> correction;
            double goods = 0;
            QList<int> numbers, counted;
            for (const PastelLine& l : lines) {
                if (l.description == "Rounding correction")
                    correction.push_back(l);
                else
                    goods += l.total;
                numbers << l.lineNumber;
                counted << int(counted.size()) + 1;
            }
            EXPECT_EQ(QString::number(goods, 'f', 2), c.goods);
            EXPECT_EQ(numbers, counted) << "every line numbered once, a correction's after the document's";
            if (std::abs(taxBack) < 0.005) {
                EXPECT_TRUE(correction.empty()) << lineTexts(bill).join(" / ").toStdString();
            } else {
                ASSERT_EQ(correction.size(), 2u) << lineTexts(bill).join(" / ").toStdString();
                EXPECT_EQ(correction[0].taxCode, 1) << "taxed at the default tax code";
                EXPECT_EQ(correction[1].taxCode, 0) << "and back at no tax";
                EXPECT_NEAR(correction[0].total + correction[1].total, 0, 1e-9) << "the goods stay";
                EXPECT_NEAR(correction[0].tax + correction[1].tax, taxBack, 1e-9);
            }
            EXPECT_EQ(QString::number(PastelDocumentHCTax(bill, 103), 'f', 2), c.tax);
            EXPECT_EQ(posted(bill), QStringList(int(c.entries.size()), "1 " + bill + " " + c.goods + " " + c.tax).join(" ; "));
        }
    }
}

// An invoice below zero (a correction larger than the fees; an exempt fee with a taxed correction;
// a bill written down below zero) is compared with its sign: no correction line, and the totals
// posted are Pastel's, below zero.
TEST_F(PastelTransferTest, AnInvoiceBelowZeroIsComparedWithItsSign)
{
    linkPastel();
    run("UPDATE SYSTEMOPT SET GLTAXADJ = '9500000', TAXCODE = 1");
    insert("ACCTAXCODES", {{"TAXCODE", 3}, {"TAXDESCR", "Exempt"}, {"TAXRATE", 0.0}, {"TAXSTART", QDate(2000, 1, 1)},
                           {"TAXEND", QDate(2099, 12, 31)}});
    addEntry(Customer, {{"QTY", 1.0}, {"RATE", 100.0}});
    addEntry(Customer, {{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -500.0}});
    const QString larger = billRun();
    addEntry(Customer, {{"QTY", 1.0}, {"RATE", 1000.0}, {"TAXCODE", 3}});
    addEntry(Customer, {{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -80.0}});
    const QString exempt = billRun();
    addEntry(Customer, {{"QTY", 1.0}, {"RATE", 100.0}});
    DocumentMaker make(*data, QDate(2026, 3, 31));
    const QString writtenDown = make.writeDown(Customer, -150, wdHours);

    PastelTransfer t(*data, options());
    ASSERT_TRUE(transfer(t)) << lastMessage().toStdString();
    const QString comment = "'|1|0.00|0|For consulting services provided:-";
    EXPECT_EQ(lineTexts(larger), QStringList({comment, "1000000|1|100.00|1|Consulting fees >>>",
                                              "1000000|1|-500.00|1|Consulting fees >>>"}));
    EXPECT_EQ(posted(larger), QStringList(2, "1 " + larger + " -400.00 -60.00").join(" ; "));
    EXPECT_EQ(lineTexts(exempt), QStringList({comment, "1000000|1|-80.00|1|Consulting fees >>>",
                                              "1000000|1|1000.00|3|Consulting fees >>>"}));
    EXPECT_EQ(posted(exempt), QStringList(2, "1 " + exempt + " 920.00 -12.00").join(" ; "));
    EXPECT_EQ(lineTexts(writtenDown), QStringList({comment, "1000000|1|-150.00|1|Consulting fees >>>"}));
    EXPECT_EQ(posted(writtenDown), "1 " + writtenDown + " -150.00 -22.50");
}

// Documents of 0.00 whose posted mark was lost after Pastel had them whole (fee lines that cancel; a
// bill of not-chargeable entries only, which Pastel holds as its header and comment line) are found
// in Pastel by their number and their lines: marked posted with Pastel's totals, nothing sent again,
// and the documents after them transferred.
TEST_F(PastelTransferTest, ADocumentOfZeroWhoseMarkWasLostIsKnownByItsLines)
{
    linkPastel();
    addEntry(Customer, {{"QTY", 1.0}, {"RATE", 100.0}});
    addEntry(Customer, {{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -100.0}});
    const QString cancelling = billRun();
    const QString notChargeable = (addEntry(Customer, {{"BILLTYPE", 2}}), billRun());
    const QString after = (addEntry(Customer), billRun());
    const QString comment = "'|1|0.00|0|For consulting services provided:-";
    const QStringList cancellingLines{comment, "1000000|1|100.00|1|Consulting fees >>>",
                                      "1000000|1|-100.00|1|Consulting fees >>>"};

    refuseMarks({cancelling, notChargeable});
    PastelTransfer first(*data, options());
    EXPECT_FALSE(transfer(first));
    EXPECT_EQ(lineTexts(cancelling), cancellingLines);
    allowMarks();
    refuseMarks({notChargeable});
    PastelTransfer second(*data, options());
    EXPECT_FALSE(transfer(second));
    EXPECT_EQ(second.MarkedFromPastel, QStringList{cancelling});
    EXPECT_EQ(lineTexts(notChargeable), QStringList{comment});
    allowMarks();
    PastelTransfer third(*data, options());
    ASSERT_TRUE(transfer(third)) << lastMessage().toStdString();
    EXPECT_EQ(third.MarkedFromPastel, QStringList{notChargeable});
    EXPECT_TRUE(third.AlreadyInPastel.isEmpty() && third.CompletedInPastel.isEmpty());

    EXPECT_EQ(lineTexts(cancelling), cancellingLines);
    EXPECT_EQ(posted(cancelling), QStringList(2, "1 " + cancelling + " 0.00 0.00").join(" ; "));
    EXPECT_EQ(lineTexts(notChargeable), QStringList{comment});
    EXPECT_EQ(posted(notChargeable), "1 " + notChargeable + " 0.00 0.00");
    for (const QString& bill : {cancelling, notChargeable, after})
        EXPECT_EQ(headersNumbered(bill), 1) << bill.toStdString();
    EXPECT_EQ(posted(after), "1 " + after + " 200.00 30.00");
    EXPECT_TRUE(LoadTransferDocuments().isEmpty());
}

// A transfer killed right after Pastel totalled a document that needs a correction, and one killed
// after the first of its correction lines, before it totalled the document again: the next run
// finishes each as a run does, its correction lines numbered after the document's and counted in
// Pastel's totals, and posts Pastel's final totals. For a customer whose tax code overrides the
// lines', 1,000.00 billed at 15 % is taxed 145.00 by Pastel, 5.00 short of the bill's total: 4.32
// (tax 0.63) and 0.04 (tax 0.01) make it up. For an ordinary customer 118.83 is taxed 17.83 by
// Pastel, a cent above the bill's 17.82: -0.04 at 15 % (tax -0.01) and 0.04 untaxed take it back.
TEST_F(PastelTransferTest, ATransferKilledAfterPastelTotalledADocumentThatNeedsACorrectionIsFinishedByTheNextRun)
{
    insert("ACCCUSTOMER", {{"ACCOUNTNR", pastel_documents::OverrideCustomer}, {"NAME", "Override Customer"}});
    const struct {
        const char* name;
        QString account;
        double qty, rate;
        const char* sent;   // the correction line sent before the kill, if any
        QStringList lines;  // as Pastel holds them once the document is finished
        const char* totals; // goods and tax
    } cases[] = {
        {"overridden, after the totals", pastel_documents::OverrideCustomer, 1, 1000, nullptr,
         {"'|1|0.00|2|For consulting services provided:-", "1000000|1|1000.00|2|Consulting fees >>>",
          "9500000|1|4.32|2|Rounding correction", "9500000|1|0.04|2|Rounding correction"},
         "1004.36 145.64"},
        {"overridden, after the first correction line", pastel_documents::OverrideCustomer, 1, 1000,
         "9500000|6|1|4.32|1|Rounding correction",
         {"'|1|0.00|2|For consulting services provided:-", "1000000|1|1000.00|2|Consulting fees >>>",
          "9500000|1|4.32|2|Rounding correction", "9500000|1|0.04|2|Rounding correction"},
         "1004.36 145.64"},
        {"ordinary, after the first correction line", pastel_documents::HomeCustomer, 1.15, 103.33,
         "9500000|6|1|-0.04|1|Rounding correction",
         {"'|1|0.00|0|For consulting services provided:-", "1000000|1|118.83|1|Consulting fees >>>",
          "9500000|1|-0.04|1|Rounding correction", "9500000|1|0.04|0|Rounding correction"},
         "118.83 17.82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run("DELETE FROM BILLINGDOCS");
        run("DELETE FROM BILLING");
        linkPastel();
        run("UPDATE SYSTEMOPT SET GLTAXADJ = '9500000', TAXCODE = 1");
        addEntry(c.account, {{"QTY", c.qty}, {"RATE", c.rate}});
        const QString bill = billRun();

        const QString date = pastel_documents::InPeriod4.toString(Qt::ISODate);
        const QString document = QString(" %1 %2 103").arg(companyFolder, bill);
        const QString call = QString(" %1 %2 3 103 %3 %4 ").arg(companyFolder, c.account, bill, date);
        QStringList calls{"header" + call, "line" + call + "'|7|1|0.00|0|For consulting services provided:-",
                          "line" + call + QString("1000000|6|1|%1|1|Consulting fees >>>").arg(c.qty * c.rate, 0, 'f', 2),
                          "number" + document, "total" + document};
        if (c.sent)
            calls << "line" + call + c.sent;
        {
            pastel::testing::Workstation writer(QStringLiteral(PASTEL_WRITER));
            for (const QString& sent : calls)
                ASSERT_EQ(writer.send(sent), "written") << sent.toStdString();
            writer.kill();
        }

        PastelTransfer t(*data, options());
        ASSERT_TRUE(transfer(t)) << lastMessage().toStdString();
        EXPECT_EQ(t.CompletedInPastel, QStringList{bill});
        EXPECT_TRUE(t.AlreadyInPastel.isEmpty());
        EXPECT_EQ(lineTexts(bill), c.lines);
        double goods = 0, tax = 0;
        QList<int> numbers;
        for (const PastelLine& l : pastelLines(bill)) {
            numbers << l.lineNumber;
            goods += l.total;
            tax += l.tax;
        }
        EXPECT_EQ(numbers, QList<int>({1, 2, 3, 4}));
        const QString totals = QString::number(goods, 'f', 2) + " " + QString::number(tax, 'f', 2);
        EXPECT_EQ(totals, c.totals);
        EXPECT_EQ(QString::number(PastelDocumentHCTotal(bill, 103), 'f', 2) + " " +
                      QString::number(PastelDocumentHCTax(bill, 103), 'f', 2),
                  totals);
        EXPECT_EQ(posted(bill), "1 " + bill + " " + totals);
    }
}

TEST_F(PastelTransferTest, TransferSettingsThatCannotBeSavedAreShownAsTheWindowCloses)
{
    linkPastel();
    QFile blocker(home.filePath("blocked")); // a file where the settings folder would be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto window = std::make_unique<TfrmPastelInvoice>(nullptr, report, pdf, &ui, home.filePath("blocked/vozurev.ini"));
    window->show();
    const auto before = messages.asked().size();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(messages.asked().size(), before + 1);
    EXPECT_EQ(messages.asked().last().instruction, "The transfer settings could not be saved");
    EXPECT_TRUE(messages.asked().last().content.contains("blocked/vozurev.ini")) << messages.asked().last().content.toStdString();
}

// The transfer window, driven by keyboard as a user would: bad input in every editor first.
TEST_F(PastelTransferTest, TheTransferWindowRefusesBadInputAndTransfersTheTickedDocuments)
{
    linkPastel();
    addEntry(Customer);
    const QString bill = billRun();
    const QString settings = home.filePath("vozurev.ini");
    QFile ini(settings);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[PastelInvoice]\nGLCode=1000|000\nPastelUser=3\nCustomerRef=  \nTaxRate=15\n");
    ini.close();
    QDir().mkpath(QDir::currentPath() + "/screenshots");

    auto window = std::make_unique<TfrmPastelInvoice>(nullptr, report, pdf, &ui, settings);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->edtGLCode->text(), "1000|000");
    EXPECT_EQ(window->edtUserNo->value(), 3);
    EXPECT_EQ(window->edtCustomerRef->text(), "FEE INVOICE"); // blank stored: the default
    EXPECT_EQ(window->edtSalesCode->text(), "ADMIN");
    ASSERT_EQ(window->cxGridInvoice->rowCount(), 1);
    EXPECT_EQ(window->cxGridInvoice->item(0, TfrmPastelInvoice::colBillNo)->text(), bill);
    EXPECT_EQ(window->cxGridInvoice->item(0, TfrmPastelInvoice::colDocType)->text(), "Invoice");
    EXPECT_EQ(window->cxGridInvoice->item(0, TfrmPastelInvoice::colTransfer)->checkState(), Qt::Checked);

    // an impossible date and a rate that is no number are refused, naming the field
    const struct {
        QWidget* editor;
        const char* bad;
        const char* good;
        const char* refusal;
    } typed[] = {{window->edtInvoiceDate, "31/02/2021", "15/06/2021", "for \"Document date.\""},
                 {window->edtTaxRate, "fifteen", "15", "for \"Tax Rate\""}};
    for (const auto& t : typed) {
        auto* edit = static_cast<QLineEdit*>(t.editor);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, t.bad);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_FALSE(messages.asked().isEmpty());
        EXPECT_TRUE(messages.asked().last().instruction.contains(t.refusal)) << messages.asked().last().instruction.toStdString();
        EXPECT_EQ(window->focusWidget(), edit);
        EXPECT_EQ(edit->text(), t.bad) << "the typed text stays";
        edit->selectAll();
        QTest::keyClicks(edit, t.good);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Enter moves on from the editors; in the list it stays with the ticks
    EXPECT_TRUE(testing_support::EnterMovesOn(window->edtCustomerRef));
    EXPECT_FALSE(testing_support::EnterMovesOn(window->cxGridInvoice));
    // unticked by keyboard: nothing to transfer
    QTableWidget* grid = window->cxGridInvoice;
    grid->setFocus();
    grid->setCurrentCell(0, TfrmPastelInvoice::colTransfer);
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::mouseClick(window->btnCreate, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), "Please select some Documents to transfer.");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, TfrmPastelInvoice::colTransfer)->checkState(), Qt::Unchecked) << "a refusal keeps the ticks";
    grid->setFocus();
    grid->setCurrentCell(0, TfrmPastelInvoice::colTransfer);
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_EQ(grid->item(0, TfrmPastelInvoice::colTransfer)->checkState(), Qt::Checked);
    // the stored GL code holds the separator: refused, nothing sent
    QTest::mouseClick(window->btnCreate, Qt::LeftButton);
    EXPECT_TRUE(lastMessage().startsWith("The GL Code \"1000|000\"")) << lastMessage().toStdString();
    EXPECT_EQ(headersNumbered(bill), 0);
    // Delete empties the code; the user types a good one in lower case
    window->edtGLCode->setFocus();
    QTest::keyClick(window->edtGLCode, Qt::Key_Delete);
    EXPECT_TRUE(window->edtGLCode->text().isEmpty());
    QTest::keyClicks(window->edtGLCode, "1000000");
    window->grab().save(QDir::currentPath() + "/screenshots/pastelinvoice.png");

    const int previews = ui.previews;
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnCreate, Qt::LeftButton);
    EXPECT_EQ(headersNumbered(bill), 1);
    EXPECT_EQ(posted(bill), "1 " + bill + " 200.00 30.00");
    EXPECT_EQ(ui.previews, previews + 1) << "the created documents are shown";
    EXPECT_EQ(window->cxGridInvoice->rowCount(), 0);
    EXPECT_TRUE(window->lblstatus->text().isEmpty());

    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    const platform::ini::IniFile stored(settings);
    EXPECT_EQ(stored.ReadString("PastelInvoice", "GLCode", ""), "1000000");
    EXPECT_EQ(stored.ReadInteger("PastelInvoice", "PastelUser", 0), 3);
    EXPECT_EQ(stored.ReadString("PastelInvoice", "CustomerRef", ""), "FEE INVOICE");
    EXPECT_DOUBLE_EQ(stored.ReadFloat("PastelInvoice", "TaxRate", 0), 15.0);
}

TEST(PastelWindows, TheMainWindowsActionsOpenThem)
{
    RegisterBillingWindows();
    const auto windows = DesktopWindows();
    for (const auto& [action, window, kind] : {std::tuple{"Process_pastelInvoice", "TfrmPastelInvoice", ActionKind::Modal},
                                               std::tuple{"Process_PastelAllocate", "TfrmPastelAlloc", ActionKind::Child}}) {
        const ActionSpec* spec = FindAction(action);
        ASSERT_NE(spec, nullptr) << action;
        EXPECT_EQ(spec->window, window);
        EXPECT_EQ(spec->kind, kind) << action;
        EXPECT_TRUE(windows.contains(action)) << action;
    }
}
