#include "desktop/core/ContractRating.h"
#include "desktop/core/OutOfHours.h"
#include "desktop/core/Rating.h"
#include "desktop/core/RatingScope.h"

#include "RatingFixture.h"

#include <cmath>

using namespace desktop;

namespace {

// What one save asks of the rating, in the order the posting pipeline asks it.
struct Rated {
    double rate, units, minimum, terms;
    int billType, taxCode;
    bool callOut, noOvertime;
    // Amounts within a billionth are equal: the money rounding runs with the FPU rounding upwards,
    // so a rounded 900 may come back as 900.0000000000001.
    bool operator==(const Rated& o) const
    {
        const auto same = [](double a, double b) { return std::abs(a - b) < 1e-9; };
        return same(rate, o.rate) && same(units, o.units) && same(minimum, o.minimum) && same(terms, o.terms)
               && billType == o.billType && taxCode == o.taxCode && callOut == o.callOut && noOvertime == o.noOvertime;
    }
};

class RatingScopeTest : public RatingFixture {
protected:
    void SetUp() override
    {
        RatingFixture::SetUp();
        addWorkWeek(1);
        addEmployee("E1", {{"WORKWEEK", 1}, {"ALLOWEDADMIN", 25.0}});
        insert("TERMCODES", {{"ID", 7}, {"TERMPERCENT", 10.0}});
        addCustomer("C1", {{"RATEID", "G1"}, {"TERMCODE", 7}});
        insert("ACTIVITY", {{"ACTIVITYCODE", "A1"}, {"BILLTYPE", 2}, {"TAXCODE", 5}, {"CALLOUT", 0}});
        insert("ACTIVITYRATE", {{"RATEID", "G1"}, {"ACTIVITYCODE", "A1"}, {"RATE", 70.0}, {"OTRATE", 105.0}, {"CHARGEUNIT", 0.25},
                                {"MINCHARGE", 1.0}});
    }

    Rated rate()
    {
        return {GetActivityRate("A1", "E1", "C1", false),
                RoundToChargeUnit("A1", "C1", 1.1),
                GetMinCharge("A1", "C1"),
                CalcTermsPayment("A1", "C1", 1000.0),
                GetDefaultBillType("C1", "A1", kRateActivity),
                GetCodeTaxCode(kRateActivity, "A1"),
                IsCallOutActivity("A1"),
                CustomerNoOvertime("C1")};
    }
    void changeEverything()
    {
        exec("UPDATE ACTIVITYRATE SET RATE = 80, CHARGEUNIT = 0.5, MINCHARGE = 2");
        exec("UPDATE TERMCODES SET TERMPERCENT = 5");
        exec("UPDATE ACTIVITY SET BILLTYPE = 1, TAXCODE = 6, CALLOUT = 1");
        exec("UPDATE ACCCUSTOMER SET NOOTHRS = 1");
    }
};

const Rated kBefore{70.0, 1.25, 1.0, 900.0, 2, 5, false, false};
const Rated kAfter{80.0, 1.5, 2.0, 950.0, 1, 6, true, true};

const QDate kMonday(2026, 3, 2);

} // namespace

TEST_F(RatingScopeTest, ASaveReadsEachFactOnceAndTheNextSaveSeesEveryChange)
{
    EXPECT_EQ(rate(), kBefore); // without a scope
    {
        RatingScope save;
        EXPECT_EQ(rate(), kBefore);
        changeEverything(); // committed by someone else while this save runs
        EXPECT_EQ(rate(), kBefore);
    }
    EXPECT_EQ(rate(), kAfter); // nothing is kept after the save
    {
        RatingScope next;
        EXPECT_EQ(rate(), kAfter);
    }
}

TEST_F(RatingScopeTest, WithoutAScopeEveryLookUpReads)
{
    EXPECT_EQ(rate(), kBefore);
    changeEverything();
    EXPECT_EQ(rate(), kAfter);
}

TEST_F(RatingScopeTest, TheScopeRunsTheReadTransactionAndEndsOnlyWhatItStarted)
{
    ASSERT_FALSE(data.TransRead.InTransaction());
    {
        RatingScope save;
        rate();
        EXPECT_TRUE(data.TransRead.InTransaction());
    }
    EXPECT_FALSE(data.TransRead.InTransaction());

    data.TransRead.Start();
    {
        RatingScope save;
        rate();
    }
    EXPECT_TRUE(data.TransRead.InTransaction());
    data.TransRead.Commit();
}

TEST_F(RatingScopeTest, AScopeInsideAnotherLeavesTheOuterInCharge)
{
    RatingScope outer;
    EXPECT_EQ(rate(), kBefore);
    {
        RatingScope inner;
        changeEverything();
        EXPECT_EQ(rate(), kBefore);
    }
    EXPECT_TRUE(data.TransRead.InTransaction());
    EXPECT_EQ(rate(), kBefore);
}

TEST_F(RatingScopeTest, TheDaysEntriesAreReadAfreshInsideAScope)
{
    RatingScope save;
    EXPECT_FALSE(AdminTimeExceeded("E1", kMonday));
    addEntry({{"EMPID", "E1"}, {"RATETYPE", 3}, {"WORKDATE", kMonday}, {"QTY", 2.0}}); // 2 of 8 hours: 25 %
    EXPECT_TRUE(AdminTimeExceeded("E1", kMonday));
}

// The facts one rating asks again and again (the customer, the activity, the activity's row in the
// customer's rate group) are each answered for their own customer and code when saves of several
// customers and codes ask them in turn inside one scope.
TEST_F(RatingScopeTest, FactsAskedInTurnForOtherCustomersAndCodesAreTheirOwn)
{
    addCustomer("C2", {{"RATEID", "G2"}, {"NOOTHRS", 1}});
    addCustomer("C3"); // no rate group
    insert("ACTIVITY", {{"ACTIVITYCODE", "A2"}, {"BILLTYPE", 1}, {"TAXCODE", 6}, {"CALLOUT", 1}});
    insert("ACTIVITYRATE", {{"RATEID", "G1"}, {"ACTIVITYCODE", "A2"}, {"RATE", 90.0}, {"OTRATE", 135.0}, {"CHARGEUNIT", 0.5},
                            {"MINCHARGE", 2.0}});
    insert("ACTIVITYRATE", {{"RATEID", "G2"}, {"ACTIVITYCODE", "A1"}, {"RATE", 50.0}, {"OTRATE", 75.0}, {"CHARGEUNIT", 0.1},
                            {"MINCHARGE", 0.0}});
    struct Case {
        const char* code;
        const char* account;
        double rate, units, minimum, terms;
        int billType, taxCode;
        bool callOut, noOvertime;
    };
    const Case cases[] = {
        {"A1", "C1", 70.0, 1.25, 1.0, 900.0, 2, 5, false, false},
        {"A2", "C1", 90.0, 1.5, 2.0, 900.0, 1, 6, true, false},
        {"A1", "C2", 50.0, 1.1, 0.0, 0.0, 2, 5, false, true},
        {"A2", "C2", 0.0, 0.0, 0.0, 0.0, 1, 6, true, true},
        {"A1", "C3", 0.0, 0.0, 0.0, 0.0, 2, 5, false, false},
    };
    RatingScope save;
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.code) + " for " + c.account);
            EXPECT_DOUBLE_EQ(GetActivityRate(c.code, "E1", c.account, false), c.rate);
            EXPECT_DOUBLE_EQ(RoundToChargeUnit(c.code, c.account, 1.1), c.units);
            EXPECT_DOUBLE_EQ(GetMinCharge(c.code, c.account), c.minimum);
            EXPECT_NEAR(CalcTermsPayment(c.code, c.account, 1000.0), c.terms, 1e-9);
            EXPECT_EQ(GetDefaultBillType(c.account, c.code, kRateActivity), c.billType);
            EXPECT_EQ(GetCodeTaxCode(kRateActivity, c.code), c.taxCode);
            EXPECT_EQ(IsCallOutActivity(c.code), c.callOut);
            EXPECT_EQ(CustomerNoOvertime(c.account), c.noOvertime);
        }
}

// The calendar and the contracts are read a month at a time inside a scope: every day of the month is
// still answered for itself (a holiday on the first and the last day, a contract in force from the
// 11th to the 20th), the same in every round and on days of the months around it.
TEST_F(RatingScopeTest, DaysOfOneMonthAreEachAnsweredForTheirOwnDay)
{
    insert("CALENDAR", {{"ID", 1}, {"CALDATE", QDate(2026, 3, 1)}});
    insert("CALENDAR", {{"ID", 2}, {"CALDATE", QDate(2026, 3, 31)}});
    insert("CUSTCONTRACT", {{"ID", 1}, {"ACCOUNTNR", "C1"}, {"EMPID", QVariant()}, {"BILLABLE", 0.0}, {"BILLHIGH", 10.0},
                            {"RATEDEFAULT", 100.0}, {"RATEOVERHRS", 80.0}, {"CONTRACTSTART", QDate(2026, 3, 11)},
                            {"CONTRACTEND", QDate(2026, 3, 20)}, {"BLOCKED", 0}});
    RatingScope save;
    for (int round = 0; round < 2; ++round)
        for (QDate day(2026, 2, 27); day <= QDate(2026, 4, 2); day = day.addDays(1)) {
            SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
            const bool march = day.month() == 3;
            EXPECT_EQ(IsPublicHoliday(day), march && (day.day() == 1 || day.day() == 31));
            ContractAnswer answer;
            EXPECT_EQ(ApplyCustomerContract(0, "C1", "E1", day, "A1", 1.0, answer), march && day.day() >= 11 && day.day() <= 20);
        }
}
