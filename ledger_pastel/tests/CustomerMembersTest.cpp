// The customer changes through the library's interface: the eight setters, postCustomer, and
// what they refuse.
#include "PastelServerFixture.h"

namespace {

// A setter returns S_OK even when it refuses a value, so Put and PutLine can only show that the
// call went through. A refusal has to be read afterwards from get_getStatusCode, which then gives
// -1.
class CustomerChanges : public PastelServer {
protected:
    ComPtr<IzynTBPastel> OpenOn(const QString& folder)
    {
        // The path goes in before the open, because OpenCustomerMaster takes no folder of its own.
        // The open is checked with EXPECT, since ASSERT cannot be used in a function that returns
        // a value.
        ComPtr<IzynTBPastel> p = Create();
        SetPath(p.get(), folder);
        EXPECT_TRUE(Opened(p.get(), &IzynTBPastel::OpenCustomerMaster));
        return p;
    }
    static void Put(IzynTBPastel* p, HRESULT (IzynTBPastel::*setter)(VARIANT), const QString& value)
    {
        EXPECT_EQ((p->*setter)(Variant(value).value()), S_OK);
    }
    static void PutLine(IzynTBPastel* p, HRESULT (IzynTBPastel::*setter)(short, VARIANT), short n, const QString& value)
    {
        EXPECT_EQ((p->*setter)(n, Variant(value).value()), S_OK);
    }
    static QString Line(IzynTBPastel* p, HRESULT (IzynTBPastel::*getter)(short, VARIANT*), short n)
    {
        Variant out;
        EXPECT_EQ((p->*getter)(n, out.get()), S_OK);
        return out.toText();
    }
};

} // namespace

TEST_F(CustomerChanges, SettersAndPostWriteTheCustomerAndItsContact)
{
    // The address has 64 characters: too long for the 50 that versions 1 and 7 keep, and short
    // enough to come back whole from the 200 of versions 8 and 20.
    const QString email = QStringLiteral("new.accounts.address@a-rather-long-new-domain-name.example.co.za");
    for (const int version : {1, 7, 8, 20}) {
        SCOPED_TRACE(version);
        const QString folder = Company(version, QString("v%1").arg(version));
        {
            // The inner block lets the writing object go before the next one opens the company, so
            // the checks after the block have to find the posted record again.
            ComPtr<IzynTBPastel> p = OpenOn(folder);
            ASSERT_EQ(Find(p.get(), &IzynTBPastel::FindCustomerAccount, standard::Customer), 0);
            short status = 0;
            Variant account(standard::Customer), code{QString()};
            ASSERT_EQ(p->LocateCustomerContact(account.value(), code.value(), &status), S_OK);
            ASSERT_EQ(status, 0);
            // Trimming comes before cutting, which gives 40 characters ending in "(P". Cutting
            // first would spend two places on the leading blanks and end the name after
            // "International".
            Put(p.get(), &IzynTBPastel::put_setCustomerName, "  Abacus Traders Holdings International (Pty) Ltd  ");
            PutLine(p.get(), &IzynTBPastel::put_setCustomerPostal, 2, "PO Box 77");
            EXPECT_EQ(Line(p.get(), &IzynTBPastel::get_getCustomerAddress, 2), "PO Box 77") << "seen before posting";
            PutLine(p.get(), &IzynTBPastel::put_setCustomerDelivery, 3, "Dock 3");
            Put(p.get(), &IzynTBPastel::put_setCustomerContact, "New Person");
            Put(p.get(), &IzynTBPastel::put_setCustomerPhone, "021 555 9999");
            Put(p.get(), &IzynTBPastel::put_setCustomerCell, "082 555 9999");
            Put(p.get(), &IzynTBPastel::put_setCustomerFax, "021 555 9998");
            Put(p.get(), &IzynTBPastel::put_setCustomerEmail, email);
            EXPECT_EQ(Status(p.get(), &IzynTBPastel::get_getStatusCode), 0) << "successful setters leave the status";
            EXPECT_EQ(Status(p.get(), &IzynTBPastel::postCustomer), 0);
            EXPECT_EQ(Line(p.get(), &IzynTBPastel::get_getCustomerAddress, 2), "PO Box 77");
        }
        ComPtr<IzynTBPastel> p = OpenOn(folder);
        ASSERT_EQ(Find(p.get(), &IzynTBPastel::FindCustomerAccount, standard::Customer), 0);
        EXPECT_EQ(Text(p.get(), &IzynTBPastel::get_getCustomerName), "Abacus Traders Holdings International (P")
            << "trimmed, then cut at 40";
        EXPECT_EQ(Line(p.get(), &IzynTBPastel::get_getCustomerAddress, 1), "12 Main Road");
        EXPECT_EQ(Line(p.get(), &IzynTBPastel::get_getCustomerAddress, 2), "PO Box 77");
        EXPECT_EQ(Line(p.get(), &IzynTBPastel::get_getCustomerAddress, 3), "Cape Town");
        EXPECT_EQ(Text(p.get(), &IzynTBPastel::getCustomerVATNo), "4123456789");
        short status = 0;
        Variant account(standard::Customer), code{QString()};
        ASSERT_EQ(p->LocateCustomerContact(account.value(), code.value(), &status), S_OK);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Text(p.get(), &IzynTBPastel::get_getCustomerContact), "New Person") << "the contact is written back";
        EXPECT_EQ(Text(p.get(), &IzynTBPastel::get_getCustomerPhone), "021 555 9999");
        EXPECT_EQ(Text(p.get(), &IzynTBPastel::get_getCustomerCell), "082 555 9999");
        EXPECT_EQ(Text(p.get(), &IzynTBPastel::get_getCustomerFax), "021 555 9998");
        EXPECT_EQ(Text(p.get(), &IzynTBPastel::get_getCustomerEmail), email.left(version >= 8 ? 200 : 50));
        EXPECT_EQ(Line(p.get(), &IzynTBPastel::get_getCustomerDelivery, 1), "Unit 4, Dock Road");
        EXPECT_EQ(Line(p.get(), &IzynTBPastel::get_getCustomerDelivery, 3), "Dock 3");
    }
}

TEST_F(CustomerChanges, SettersWithoutACurrentRecordOrALineOutsideOneToFive)
{
    const QString folder = Company(8, "refused");
    ComPtr<IzynTBPastel> p = OpenOn(folder);
    Put(p.get(), &IzynTBPastel::put_setCustomerName, "Before positioning");
    EXPECT_EQ(Status(p.get(), &IzynTBPastel::get_getStatusCode), -1);

    ComPtr<IzynTBPastel> q = OpenOn(folder);
    // 4 is Btrieve's answer for a key that is not there. The failed find leaves no record to
    // change, so the setter ends in -1 just as it does before any find.
    ASSERT_EQ(Find(q.get(), &IzynTBPastel::FindCustomerAccount, "NOSUCH"), 4);
    Put(q.get(), &IzynTBPastel::put_setCustomerPhone, "after a failed find");
    EXPECT_EQ(Status(q.get(), &IzynTBPastel::get_getStatusCode), -1);

    // 0 and 6 lie just outside the five lines. A refused line does not block the post: the record
    // is written back with status 0 and must be unchanged.
    for (const short n : {0, 6, -1, 300}) {
        ComPtr<IzynTBPastel> s = OpenOn(folder);
        ASSERT_EQ(Find(s.get(), &IzynTBPastel::FindCustomerAccount, standard::Customer), 0);
        PutLine(s.get(), &IzynTBPastel::put_setCustomerPostal, n, "Overwrites nothing");
        PutLine(s.get(), &IzynTBPastel::put_setCustomerDelivery, n, "Overwrites nothing");
        EXPECT_EQ(Status(s.get(), &IzynTBPastel::get_getStatusCode), -1) << n;
        EXPECT_EQ(Status(s.get(), &IzynTBPastel::postCustomer), 0);
    }
    ComPtr<IzynTBPastel> r = OpenOn(folder);
    ASSERT_EQ(Find(r.get(), &IzynTBPastel::FindCustomerAccount, standard::Customer), 0);
    // An empty name is a real change and not a refusal: the status stays 0, the post succeeds and
    // the name reads back empty.
    Put(r.get(), &IzynTBPastel::put_setCustomerName, "");
    EXPECT_EQ(Status(r.get(), &IzynTBPastel::get_getStatusCode), 0);
    EXPECT_EQ(Status(r.get(), &IzynTBPastel::postCustomer), 0);

    ComPtr<IzynTBPastel> check = OpenOn(folder);
    ASSERT_EQ(Find(check.get(), &IzynTBPastel::FindCustomerAccount, standard::Customer), 0);
    EXPECT_EQ(Text(check.get(), &IzynTBPastel::get_getCustomerName), QString()) << "forty blanks";
    EXPECT_EQ(Line(check.get(), &IzynTBPastel::get_getCustomerAddress, 1), "12 Main Road");
    EXPECT_EQ(Line(check.get(), &IzynTBPastel::get_getCustomerAddress, 5), QString());
    EXPECT_EQ(Text(check.get(), &IzynTBPastel::getCustomerVATNo), "4123456789") << "the field after the lines is intact";

    VARIANT_BOOL closedFlag = 0;
    ASSERT_EQ(check->CloseCustomerMaster(&closedFlag), S_OK);
    // This object has opened no file and gets -1. The next one has the file open but has done no
    // find, so its post gets as far as Btrieve, which answers 8.
    ComPtr<IzynTBPastel> closed = Create();
    EXPECT_EQ(Status(closed.get(), &IzynTBPastel::postCustomer), -1);
    ComPtr<IzynTBPastel> unpositioned = OpenOn(folder);
    EXPECT_EQ(Status(unpositioned.get(), &IzynTBPastel::postCustomer), 8) << "Btrieve's own answer: no current record";
}
