/*
 * Checks which rate, quantity rounding, terms, bill type, tax code and admin-time answer the
 * rating look-ups give for rows in a temporary company database. SetUp commits employees,
 * customers and one group rate for A1; a test then adds its own rows through the small writers and
 * compares the answers, often from a table of cases. No RatingScope is opened here, so a row added
 * between two look-ups counts for the second. Several tables reuse column names with other
 * meanings, which the writers below settle.
 */
#include "desktop/core/Rating.h"

#include "RatingFixture.h"
#include "maker/EZYNError.h"

using namespace desktop;

namespace {

class Rating : public RatingFixture {
protected:
    void SetUp() override
    {
        // The base SetUp connects the data module, so it has to run before the first insert.
        RatingFixture::SetUp();
        k1 = addEmployee("E1");
        k2 = addEmployee("E2");
        // The key is not kept because no test gives E3 rate rows of its own. E3 shows what an
        // employee gets from other employees' rows or from the group.
        addEmployee("E3");
        // These customers share G1, so they differ only in the CUSTOMERRATE rows a test adds.
        for (const char* account : {"C1", "C2", "C3", "C5", "C6"})
            addCustomer(account, {{"RATEID", "G1"}});
        addCustomer("C4"); // no rate group
        insert("ACTIVITY", {{"ACTIVITYCODE", "A1"}, {"BILLTYPE", 2}, {"TAXCODE", 5}});
        // In ACTIVITYRATE, OTRATE is an amount beside RATE: 70 normally, 105 out of hours. In
        // CUSTOMERRATE and EMPLOYEERATE, OTRATE is a 0/1 flag saying which hours the row's
        // RATEVALUE serves.
        groupRate("A1", {{"RATE", 70.0}, {"OTRATE", 105.0}});
    }

    void groupRate(const QString& code, const QVariantMap& more)
    {
        // The key columns go in after the copy, so they replace the same names in `more`. The
        // other two writers work the same way.
        QVariantMap row = more;
        row.insert("RATEID", "G1");
        row.insert("ACTIVITYCODE", code);
        insert("ACTIVITYRATE", row);
    }
    // EMPID takes the numeric user key here, while BILLING rows take the text id such as "E1".
    // RATEID holds the activity or expense code, not a rate group, and RATETYPE says which of the
    // two: 1 for an activity, 2 for an expense.
    void customerRate(const QString& account, int userKey, int rateType, const QString& code, const QVariantMap& more)
    {
        QVariantMap row = more;
        row.insert("ACCOUNTNR", account);
        row.insert("EMPID", userKey);
        row.insert("RATETYPE", rateType);
        row.insert("RATEID", code);
        insert("CUSTOMERRATE", row);
    }
    // Carries no account, so the row can serve whichever customer has no rate of its own.
    void employeeRate(int userKey, int rateType, const QString& code, const QVariantMap& more)
    {
        QVariantMap row = more;
        row.insert("USERID", userKey);
        row.insert("RATETYPE", rateType);
        row.insert("RATEID", code);
        insert("EMPLOYEERATE", row);
    }

    // User keys of E1 and E2, read back after the insert; rate rows must use these and not the
    // text ids.
    int k1 = 0;
    int k2 = 0;
};

const QDate kMonday(2026, 3, 2);
const QDate kSaturday(2026, 3, 7);

} // namespace

TEST_F(Rating, UserKeyAndRateGroup)
{
    EXPECT_EQ(GetUserKey("E1"), k1);
    // An unknown employee gives -1, but an unknown customer gives the same empty group as one
    // without a group.
    EXPECT_EQ(GetUserKey("NOBODY"), -1);
    EXPECT_EQ(GetCustomerRateGroup("C1"), "G1");
    EXPECT_EQ(GetCustomerRateGroup("C4"), "");
    EXPECT_EQ(GetCustomerRateGroup("NONE"), "");
}

// The steps run from the customer's row for this employee, to the customer's row for another
// employee, to the employee's own row, to the group's. A step with amount 0 or the wrong
// out-of-hours flag is passed over. For C6 and E1 the customer's row holds 0 and nobody else has
// one there, so the employee's 80 answers.
TEST_F(Rating, ActivityRateTakesTheFirstStepWithARate)
{
    customerRate("C1", k1, 1, "A1", {{"RATEVALUE", 100.0}, {"OTRATE", 0}});
    // E3 has no row at C1, so both this 90 and the 100 above could serve; the case below expects
    // 100.
    customerRate("C1", k2, 1, "A1", {{"RATEVALUE", 90.0}, {"OTRATE", 0}});
    customerRate("C2", k1, 1, "A1", {{"RATEVALUE", 0.0}, {"OTRATE", 0}}); // a zero rate hides nothing
    customerRate("C2", k2, 1, "A1", {{"RATEVALUE", 90.0}, {"OTRATE", 0}});
    customerRate("C5", k1, 1, "A1", {{"RATEVALUE", 95.0}, {"OTRATE", 0}}); // a normal row only
    customerRate("C6", k1, 1, "A1", {{"RATEVALUE", 0.0}, {"OTRATE", 0}});
    employeeRate(k1, 1, "A1", {{"RATEVALUE", 80.0}, {"OTRATE", 0}});
    // The flag makes this an out-of-hours row: E2 gets 120 at C3 out of hours, but the group's 70
    // in normal hours.
    employeeRate(k2, 1, "A1", {{"RATEVALUE", 120.0}, {"OTRATE", 1}});

    struct Case {
        const char* account;
        const char* emp;
        bool ot;
        double rate;
    } cases[] = {
        {"C1", "E1", false, 100}, // the customer's rate for the employee
        {"C1", "E2", false, 90},
        {"C1", "E3", false, 100}, // the customer's rate entered for another employee
        {"C2", "E1", false, 90},  // a rate of 0 for the employee does not hide another employee's
        {"C6", "E1", false, 80},  // ... nor the employee's own rate
        {"C3", "E1", false, 80},  // the employee's rate
        {"C3", "E2", false, 70},  // the employee has only an out-of-hours rate: the group rate
        {"C3", "E2", true, 120},
        {"C3", "E1", true, 105},      // the group's out-of-hours amount
        {"C5", "E1", true, 105},      // a normal customer row does not serve out of hours
        {"C3", "NOBODY", false, 70},  // an unknown employee still reaches the group rate
        {"C2", "NOBODY", false, 90},  // ... and the any-employee customer rate
        {"C4", "E3", false, 0},       // no rate group, no rate
        {"NONE", "E3", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(GetActivityRate("A1", c.emp, c.account, c.ot), c.rate) << c.account << " " << c.emp << " " << c.ot;
}

TEST_F(Rating, ActivityRateForHoursTakesTheBandHoldingTheHours)
{
    // Both ends of a band belong to it: 10 hours give 50 and 11 give 40, while 10.5 lies between
    // two bands and gives 0.
    customerRate("C1", k1, 1, "A1", {{"RATEVALUE", 50.0}, {"HRMIN", 0}, {"HRMAX", 10}});
    customerRate("C1", k1, 1, "A1", {{"RATEVALUE", 40.0}, {"HRMIN", 11}, {"HRMAX", 20}});
    customerRate("C1", k2, 1, "A1", {{"RATEVALUE", 30.0}, {"HRMIN", 21}, {"HRMAX", 30}});
    // Same hours as the first band, told apart by the flag alone: 5 hours out of hours give 60,
    // not 50.
    customerRate("C1", k1, 1, "A1", {{"RATEVALUE", 60.0}, {"HRMIN", 0}, {"HRMAX", 10}, {"OTRATE", 1}});
    // Would answer the 35-hour case if this look-up went on to the employee's rate; the expected 0
    // shows that it stops at the customer's rows.
    employeeRate(k1, 1, "A1", {{"RATEVALUE", 80.0}});

    struct Case {
        double hours;
        bool ot;
        double rate;
    } cases[] = {
        {0, false, 50}, {10, false, 50}, {10.5, false, 0}, {11, false, 40}, {20, false, 40},
        {25, false, 30}, // another employee's band of this customer
        {35, false, 0},  // no employee or group step
        {5, true, 60},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(GetActivityRateForHours("A1", "E1", "C1", c.ot, c.hours), c.rate) << c.hours << " " << c.ot;
}

TEST_F(Rating, ExpenseRateIgnoresTheOutOfHoursFlag)
{
    insert("EXPENSERATE", {{"RATEID", "G1"}, {"EXPCODE", "X1"}, {"RATE", 7.5}, {"BILLABLE", 1}});
    customerRate("C1", k1, 2, "X1", {{"RATEVALUE", 9.0}, {"OTRATE", 1}});
    employeeRate(k2, 2, "X1", {{"RATEVALUE", 8.0}});
    EXPECT_DOUBLE_EQ(GetExpenseRate("X1", "E1", "C1"), 9.0);
    EXPECT_DOUBLE_EQ(GetExpenseRate("X1", "E2", "C3"), 8.0);
    EXPECT_DOUBLE_EQ(GetExpenseRate("X1", "E3", "C3"), 7.5);
    EXPECT_DOUBLE_EQ(GetExpenseRate("X1", "E3", "C4"), 0.0);
    // Asked with the out-of-hours flag set, as on the customer's row, so only the rate type can
    // keep that row out.
    EXPECT_DOUBLE_EQ(GetActivityRate("X1", "E1", "C1", true), 0.0); // expense rows never rate an activity
}

TEST_F(Rating, DefaultCallOutRateAndDefaultQuantity)
{
    insert("ACTIVITY", {{"ACTIVITYCODE", "CALL"}, {"CALLOUT", 1}, {"DEFAULTRATE", 1}});
    insert("ACTIVITY", {{"ACTIVITYCODE", "NORM"}, {"CALLOUT", 0}, {"DEFAULTRATE", 1}});
    groupRate("CALL", {{"RATE", 180.0}});
    groupRate("NORM", {{"RATE", 90.0}});
    employeeRate(k1, 1, "CALL", {{"RATEVALUE", 200.0}, {"DEFAULTRATE", 1}});
    employeeRate(k1, 1, "NORM", {{"RATEVALUE", 100.0}, {"DEFAULTRATE", 1}});
    // The second argument selects activities by their CALLOUT value. E1 has default rows of its
    // own; E2 has none and gets the group's 180 and 90.
    EXPECT_DOUBLE_EQ(GetDefaultCallOutRate(k1, 1), 200);
    EXPECT_DOUBLE_EQ(GetDefaultCallOutRate(k1, 0), 100);
    EXPECT_DOUBLE_EQ(GetDefaultCallOutRate(k2, 1), 180);
    EXPECT_DOUBLE_EQ(GetDefaultCallOutRate(k2, 0), 90);

    customerRate("C1", k1, 1, "A1", {{"DEFAULTQTY", 2.0}});
    customerRate("C1", k2, 1, "A1", {{"DEFAULTQTY", 3.0}});
    employeeRate(k1, 1, "A1", {{"DEFAULTQTY", 4.0}});
    EXPECT_DOUBLE_EQ(GetDefaultQty("A1", "E1", "C1", 1), 2.0);
    EXPECT_DOUBLE_EQ(GetDefaultQty("A1", "E3", "C1", 1), 2.0); // the first row of any employee
    EXPECT_DOUBLE_EQ(GetDefaultQty("A1", "E1", "C3", 1), 4.0);
    // The stored rows are of rate type 1, so asking for type 2 finds no quantity.
    EXPECT_DOUBLE_EQ(GetDefaultQty("A1", "E1", "C3", 2), 0.0);
}

// A started unit counts whole: 1.10 at 0.25 is 4.4 units, so 5 units or 1.25. The negative case is
// pinned at -1.0, where a plain ceiling of -2.5 would give -2.0, so swapping in a ceiling changes
// results.
TEST_F(Rating, ChargeUnitRoundsUpToWholeUnits)
{
    groupRate("U25", {{"CHARGEUNIT", 0.25}});
    groupRate("U50", {{"CHARGEUNIT", 0.5}});
    groupRate("U1", {{"CHARGEUNIT", 1.0}});
    groupRate("U30", {{"CHARGEUNIT", 0.3}});
    groupRate("U0", {{"CHARGEUNIT", 0.0}});
    struct Case {
        const char* code;
        const char* account;
        double qty;
        double result;
    } cases[] = {
        {"U25", "C1", 1.10, 1.25}, {"U25", "C1", 1.00, 1.00}, {"U50", "C1", 2.00, 2.00}, {"U50", "C1", 2.01, 2.50},
        {"U1", "C1", -2.5, -1.0},  {"U1", "C1", 0.0, 0.0},
        {"U30", "C1", 0.90, 0.90}, // exact in cents, not one unit more through binary fractions
        {"U30", "C1", 0.91, 1.20},
        {"U0", "C1", 2.01, 0.0},   // no charge unit: the caller keeps its quantity
        {"U25", "C4", 1.10, 0.0},  // no rate group
        {"NONE", "C1", 1.10, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RoundToChargeUnit(c.code, c.account, c.qty), c.result, 1e-9) << c.code << " " << c.qty;
    // 1e12 at 0.25 makes 4e12 units. The answer is the same 0.0 as for a code without a charge
    // unit.
    EXPECT_EQ(RoundToChargeUnit("U25", "C1", 1e12), 0.0); // more units than the count can hold
}

TEST_F(Rating, GroupRowFlagsAndDefaultsForMissingRows)
{
    groupRate("M1", {{"MINCHARGE", 0.5}, {"OVERRIDE", 0}, {"BILLSEPERATE", 1}});
    EXPECT_DOUBLE_EQ(GetMinCharge("M1", "C1"), 0.5);
    EXPECT_DOUBLE_EQ(GetMinCharge("M1", "C4"), 0.0);
    EXPECT_FALSE(GetRateOverride("M1", "C1"));
    // A missing row allows the override, whereas the minimum charge and separate billing default
    // to 0 and false.
    EXPECT_TRUE(GetRateOverride("NONE", "C1"));
    EXPECT_TRUE(GetBillSeparate("M1", "C1"));
    EXPECT_FALSE(GetBillSeparate("M1", "C4"));
}

// The result is the amount left after the percentage, rounded to cents: 33.33 less 5 % is 31.6635,
// so 31.66.
TEST_F(Rating, TermsPaymentFromTheCustomerElseTheActivity)
{
    insert("TERMCODES", {{"ID", 1}, {"TERMPERCENT", 5.0}});
    insert("TERMCODES", {{"ID", 2}, {"TERMPERCENT", 10.0}});
    insert("TERMCODES", {{"ID", 3}, {"TERMPERCENT", 0.0}});
    addCustomer("T5", {{"RATEID", "G1"}, {"TERMCODE", 1}});
    // A term of 0 % is still a term and returns the full 1000, while finding no term at all
    // returns 0.
    addCustomer("T0", {{"RATEID", "G1"}, {"TERMCODE", 3}});
    addCustomer("TX", {{"RATEID", "G1"}, {"TERMCODE", 99}}); // not in TERMCODES
    groupRate("TA", {{"TERMCODE", 2}});
    struct Case {
        const char* code;
        const char* account;
        double amount;
        double result;
    } cases[] = {
        {"A1", "T5", 1000.0, 950.0},   {"A1", "T5", 33.33, 31.66}, {"A1", "T0", 1000.0, 1000.0},
        {"TA", "TX", 1000.0, 900.0}, // a missing customer term falls back to the activity's
        {"TA", "C1", 1000.0, 900.0},   {"A1", "TX", 1000.0, 0.0}, {"A1", "C4", 1000.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CalcTermsPayment(c.code, c.account, c.amount), c.result) << c.code << " " << c.account;
}

TEST_F(Rating, BillTypeAndTaxCodeOfACode)
{
    insert("EXPENSECODE", {{"EXPCODE", "X1"}, {"TAXCODE", 7}});
    insert("EXPENSERATE", {{"RATEID", "G1"}, {"EXPCODE", "X1"}, {"BILLABLE", 1}});
    insert("EXPENSERATE", {{"RATEID", "G1"}, {"EXPCODE", "X2"}, {"BILLABLE", 0}});
    // Type 3 answers 3 although "ANY" is in no table. For expenses, BILLABLE 1 gives 1 and 0 gives
    // 2, and a missing group gives 1.
    EXPECT_EQ(GetDefaultBillType("C1", "ANY", 3), 3);
    EXPECT_EQ(GetDefaultBillType("C1", "A1", 1), 2);
    EXPECT_EQ(GetDefaultBillType("C1", "NONE", 1), 1);
    EXPECT_EQ(GetDefaultBillType("C1", "X1", 2), 1);
    EXPECT_EQ(GetDefaultBillType("C1", "X2", 2), 2);
    EXPECT_EQ(GetDefaultBillType("C4", "X2", 2), 1);
    EXPECT_THROW(GetDefaultBillType("C1", "A1", 4), maker::EZYNError);

    EXPECT_EQ(GetCodeTaxCode(1, "A1"), 5);
    EXPECT_EQ(GetCodeTaxCode(2, "X1"), 7);
    EXPECT_EQ(GetCodeTaxCode(2, "A1"), 0);
    // Type 3 is refused here although GetDefaultBillType accepts it.
    EXPECT_THROW(GetCodeTaxCode(3, "A1"), maker::EZYNError);
}

// Two hours of an eight-hour day are 25 %. Reaching the allowed share already counts as exceeded,
// so W25 is over and W26 is not.
TEST_F(Rating, AdminTimeAgainstTheAllowedShareOfTheDay)
{
    addWorkWeek(1);
    addEmployee("W25", {{"WORKWEEK", 1}, {"ALLOWEDADMIN", 25}});
    addEmployee("W26", {{"WORKWEEK", 1}, {"ALLOWEDADMIN", 26}});
    addEmployee("W0", {{"WORKWEEK", 1}});
    addEmployee("NOWEEK", {{"ALLOWEDADMIN", 25}});
    for (const char* emp : {"W25", "W26", "W0", "NOWEEK"})
        for (const QDate& day : {kMonday, kSaturday})
            addEntry({{"EMPID", emp}, {"WORKDATE", day}, {"RATETYPE", 3}, {"QTY", 2.0}, {"BILLTYPE", 3}});
    // If counted, these 5 hours would bring W26 to 7 of 8 hours, far above its 26 %.
    addEntry({{"EMPID", "W26"}, {"WORKDATE", kMonday}, {"RATETYPE", 1}, {"QTY", 5.0}}); // not admin time

    struct Case {
        const char* emp;
        QDate date;
        bool exceeded;
    } cases[] = {
        {"W25", kMonday, true},     {"W26", kMonday, false}, {"W0", kMonday, true}, // unset share: any admin time
        {"W25", kSaturday, false},  {"W0", kSaturday, false},
        {"W25", kMonday.addDays(1), false}, // no admin time that day
        {"NOWEEK", kMonday, false},         // no working hours to measure against
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdminTimeExceeded(c.emp, c.date), c.exceeded) << c.emp << " " << c.date.toString().toStdString();
}

TEST_F(Rating, CustomerRateExistence)
{
    customerRate("C1", k1, 2, "X1", {{"RATEVALUE", 1.0}});
    EXPECT_TRUE(HasCustomerRates("C1"));
    // C2 belongs to a rate group, but group rates do not count as customer rates.
    EXPECT_FALSE(HasCustomerRates("C2"));
    EXPECT_TRUE(CustomerRateExists("X1", 2, "C1"));
    EXPECT_FALSE(CustomerRateExists("X1", 1, "C1"));
}
