/*
 * Checks how a billing entry gets its missing values and its charge. ApplyEntryDefaults fills an
 * unset quantity, tax code and bill type from the activity, expense and employee rate rows, and
 * its result also shows the charge rules applied. ApplyChargeRules alone works out the
 * prompt-payment value and can be told to leave the quantity as typed.
 */
#include "desktop/core/EntryCharges.h"

#include "RatingFixture.h"

using namespace desktop;

namespace {

// Rate group G1: A1 in quarter hours with a minimum of one hour, 10% off for prompt payment through
// the customer's terms; A2 plain, with a default quantity of 2 for E1; expense X1.
class EntryCharges : public RatingFixture {
protected:
    void SetUp() override
    {
        RatingFixture::SetUp();
        const int e1 = addEmployee("E1");
        addEmployee("E2");
        insert("TERMCODES", {{"ID", 1}, {"TERMPERCENT", 10.0}});
        addCustomer("C1", {{"RATEID", "G1"}, {"TERMCODE", 1}});
        insert("ACTIVITY", {{"ACTIVITYCODE", "A1"}, {"BILLTYPE", 2}, {"TAXCODE", 5}});
        insert("ACTIVITY", {{"ACTIVITYCODE", "A2"}, {"TAXCODE", 6}});
        insert("ACTIVITYRATE", {{"RATEID", "G1"}, {"ACTIVITYCODE", "A1"}, {"RATE", 100.0}, {"CHARGEUNIT", 0.25}, {"MINCHARGE", 1.0}});
        insert("ACTIVITYRATE", {{"RATEID", "G1"}, {"ACTIVITYCODE", "A2"}, {"RATE", 50.0}});
        // Keyed by the user's numeric ID, which addEmployee returns, while the rules are called
        // with the text ID E1.
        insert("EMPLOYEERATE", {{"USERID", e1}, {"RATETYPE", 1}, {"RATEID", "A2"}, {"DEFAULTQTY", 2.0}});
        insert("EXPENSECODE", {{"EXPCODE", "X1"}, {"TAXCODE", 7}});
    }

    static BillingEntry row(const char* code, int rateType, double qty, double rate)
    {
        BillingEntry r;
        r.ACCOUNTNR = "C1";
        r.RATEID = code;
        r.RATETYPE = rateType;
        r.QTY = qty;
        r.RATE = rate;
        return r;
    }
};

} // namespace

TEST_F(EntryCharges, DefaultsThenChargeRules)
{
    // First case: 1.1 hours are 4.4 quarter hours, charged as 5, so 1.25; 125 less 10% gives
    // 112.50. Second: 0.3 rounds to 0.5, below the minimum of 1, so 1 hour at 90 and MINCHARGE
    // set. Third: no quantity, so 2 from the employee's rate row, and 100 less 10% is 90.
    struct Case {
        const char* name;
        BillingEntry row;
        const char* empId;
        double qty;
        bool minCharge;
        int taxCode, billType;
        double termsPayment;
    } cases[] = {
        {"up to whole charge units", row("A1", 1, 1.1, 100), "E1", 1.25, false, 5, 2, 112.5},
        {"up to the minimum charge", row("A1", 1, 0.3, 100), "E1", 1.0, true, 5, 2, 90},
        {"the employee's default quantity", row("A2", 1, 0, 50), "E1", 2.0, false, 6, 1, 90},
        {"no default quantity for another", row("A2", 1, 0, 50), "E2", 0, false, 6, 1, 0},
        {"an expense has no prompt-payment value", row("X1", 2, 3, 4.5), "E1", 3, false, 7, 1, 0},
        {"an admin row keeps its tax code", row("AD", 3, 1, 0), "E1", 1, false, 0, 3, 0},
    };
    // By reference, since the row is filled in place and cases[5] is read after the loop.
    for (Case& c : cases) {
        ApplyEntryDefaults(c.row, c.empId);
        EXPECT_DOUBLE_EQ(c.row.QTY, c.qty) << c.name;
        EXPECT_EQ(c.row.MINCHARGE, c.minCharge) << c.name;
        EXPECT_EQ(c.row.TAXCODE, c.taxCode) << c.name;
        EXPECT_EQ(c.row.BILLTYPE, c.billType) << c.name;
        EXPECT_DOUBLE_EQ(c.row.TERMSPAYMENT, c.termsPayment) << c.name;
    }
    EXPECT_TRUE(cases[5].row.TAXCODE.isNull()); // never looked up for admin rows
}

TEST_F(EntryCharges, ValuesGivenAreKeptAndChargeUnitsCanBeLeftOut)
{
    BillingEntry given = row("A1", 1, 1.1, 100);
    given.TAXCODE = 9;
    given.BILLTYPE = 3;
    ApplyEntryDefaults(given, "E1");
    EXPECT_EQ(given.TAXCODE, 9);
    EXPECT_EQ(given.BILLTYPE, 3);

    BillingEntry asTyped = row("A1", 1, 1.1, 100);
    ApplyChargeRules(asTyped, false); // the default-items run keeps the quantity
    EXPECT_DOUBLE_EQ(asTyped.QTY, 1.1);
    EXPECT_FALSE(asTyped.MINCHARGE);
    // 1.1 at 100 is 110, less 10% is 99: the discount applies even without rounding.
    EXPECT_DOUBLE_EQ(asTyped.TERMSPAYMENT, 99);
    EXPECT_TRUE(asTyped.BILLTYPE.isNull()); // the charge rules alone give no defaults
}
