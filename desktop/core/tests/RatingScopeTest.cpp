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
