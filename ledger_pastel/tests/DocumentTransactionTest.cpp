// A document's writes are one Btrieve transaction over every file it touches: another
// workstation (a process of its own) holding a record, or a writer killed in the middle of a
// document, leaves no part of a document and no advanced number behind.
#include "PastelServerFixture.h"

#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/testing/Workstation.h"

namespace doc = pastel::testing::documents;
using pastel::testing::Workstation;

namespace {

// The other workstation is driven by commands, and each send returns its reply. Checking the reply
// before going on fixes the order: the lock is held, or the half document written, before this
// process makes its own attempt.
class DocumentTransactions : public PastelServer {
protected:
    QString PerUserCompany(const QString& name)
    {
        return Company(8, name, [](CompanyBuilder& company) {
            company.AddDocumentRecords();
            // With numbering per user switched on, the number comes from the record of user 3.
            // That is the record the first test has locked.
            company.Edit(pastel::PastelFile::AccPrmSt, 0, [](pastel::PastelRecord& r) { r.setByte("NumbersPerUser", 1); });
            company.AddNumberingUser(3, {"", "", "IN000041"});
        });
    }

    // The number and the message are copied out while the object that made the call is still
    // alive, because a refusal is explained only there.
    struct Outcome {
        bool done = false;
        QString number, error;
    };
    Outcome Header(const QString& folder, bool useBillNo = false, const QString& billNo = {})
    {
        ComPtr<IzynTBPastel> p = Create();
        SetPath(p.get(), folder);
        VARIANT_BOOL done = 7;
        EXPECT_EQ(p->CreateDocumentHeader(Variant(doc::HomeCustomer).value(), pastel::ToOleDate(doc::InPeriod4), 103, 3,
                                          useBillNo ? VARIANT_TRUE : VARIANT_FALSE, Variant(billNo).value(),
                                          Variant(QStringLiteral("Reference")).value(), Variant(QString()).value(), &done),
                  S_OK);
        return {done == VARIANT_TRUE, Text(p.get(), &IzynTBPastel::get_DocumentNo), Text(p.get(), &IzynTBPastel::getErrorMsg)};
    }

    double Member(const QString& folder, HRESULT (IzynTBPastel::*member)(VARIANT, short, double*), const QString& number)
    {
        ComPtr<IzynTBPastel> p = Create();
        SetPath(p.get(), folder);
        // -1 is not an amount these tests expect, so a value the member did not write cannot pass
        // for a total.
        double value = -1;
        EXPECT_EQ((p.get()->*member)(Variant(number).value(), 103, &value), S_OK);
        return value;
    }

    bool Posted(const QString& folder, const QString& number)
    {
        ComPtr<IzynTBPastel> p = Create();
        SetPath(p.get(), folder);
        VARIANT_BOOL posted = 7;
        EXPECT_EQ(p->PostedDocumentExists(Variant(number).value(), 103, &posted), S_OK);
        return posted == VARIANT_TRUE;
    }

    bool Line(const QString& folder, const QString& number, const QString& text)
    {
        ComPtr<IzynTBPastel> p = Create();
        SetPath(p.get(), folder);
        VARIANT_BOOL done = 7;
        EXPECT_EQ(p->CreateDocumentLine(Variant(doc::HomeCustomer).value(), pastel::ToOleDate(doc::InPeriod4),
                                        Variant(number).value(), 103, 3, Variant(text).value(), Variant(QString()).value(),
                                        &done),
                  S_OK);
        return done == VARIANT_TRUE;
    }

    bool Total(const QString& folder, const QString& number)
    {
        ComPtr<IzynTBPastel> p = Create();
        SetPath(p.get(), folder);
        VARIANT_BOOL done = 7;
        EXPECT_EQ(p->DocumentTotal(Variant(number).value(), 103, &done), S_OK);
        return done == VARIANT_TRUE;
    }
};

} // namespace

TEST_F(DocumentTransactions, AUserRecordHeldByAnotherWorkstationGivesNoNumber)
{
    const QString folder = PerUserCompany("locked-user");
    Workstation other(QStringLiteral(PASTEL_WRITER));
    ASSERT_EQ(other.send("lock-user " + folder + " 3"), "locked");
    // The attempt comes back refused while the lock is still held, so a waiting call would hang
    // here instead of reaching the release below.
    const Outcome refused = Header(folder);
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.error, "Failed to retrieve required document number") << "the lock is not waited for";
    ASSERT_EQ(other.send("release"), "released");
    const Outcome made = Header(folder);
    EXPECT_TRUE(made.done) << made.error.toStdString();
    EXPECT_EQ(made.number, "IN000041") << "the refused attempt advanced nothing";
}

TEST_F(DocumentTransactions, AHeaderThatCannotBeWrittenTakesItsNumberBack)
{
    const QString folder = PerUserCompany("locked-header");
    // This header brings its own number, so the counter still stands at IN000041. The next header
    // takes that number from the counter and runs into this record, which is how the test makes
    // the write fail after the number has been taken.
    ASSERT_TRUE(Header(folder, true, "IN000041").done);
    Workstation other(QStringLiteral(PASTEL_WRITER));
    ASSERT_EQ(other.send("lock-header " + folder + " IN000041 103"), "locked");
    const Outcome refused = Header(folder);
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.number, QString());
    // 84 is Btrieve's status for a record in use. The counter had already been advanced at this
    // point, inside the same transaction.
    EXPECT_EQ(refused.error, "Failed to add Document Header 84") << "the header is held by the other workstation";
    ASSERT_EQ(other.send("release"), "released");
    // With the lock gone the same number is given again and the header already stored under it is
    // no obstacle. Had the first attempt kept its advance, this would be IN000042.
    const Outcome again = Header(folder);
    EXPECT_TRUE(again.done) << again.error.toStdString();
    EXPECT_EQ(again.number, "IN000041") << "the failed header's transaction was aborted, not ended";
    EXPECT_EQ(Header(folder).number, "IN000042");
}

TEST_F(DocumentTransactions, AWriterKilledInTheMiddleLeavesNoPartOfItsDocument)
{
    const QString folder = PerUserCompany("killed");
    Workstation writer(QStringLiteral(PASTEL_WRITER));
    // The reply "written" comes while the writer's transaction is still open, so its records exist
    // but are not committed.
    ASSERT_EQ(writer.send("half-document " + folder + " 3 IN000041"), "written");
    EXPECT_FALSE(Posted(folder, "IN000041")) << "nothing is seen before the writer commits";
    // The process ends without committing or aborting, so its changes have to be undone without
    // its help.
    writer.kill();

    EXPECT_FALSE(Posted(folder, "IN000041")) << "no header";
    const Outcome made = Header(folder);
    ASSERT_TRUE(made.done) << made.error.toStdString();
    EXPECT_EQ(made.number, "IN000041") << "the killed writer's advance is gone";
    // The new document takes the very number the killed writer was using. Any line left behind
    // under IN000041 would be added to this 40.00, and would also raise the tax above 6.00, which
    // is 15 percent of it.
    ASSERT_TRUE(Line(folder, made.number, QStringLiteral("1000000|6|1|40.00|1|Fees")));
    ASSERT_TRUE(Total(folder, made.number));
    EXPECT_DOUBLE_EQ(Member(folder, &IzynTBPastel::DocumentHCTotal, made.number), 40.0) << "no line of the killed writer";
    EXPECT_DOUBLE_EQ(Member(folder, &IzynTBPastel::DocumentHCTax, made.number), 6.0);
}
