#include "maker/ZYNCommon.h"

#include <cfenv>
#include <gtest/gtest.h>

using namespace maker;

// Expected doubles from tests/data/rounding_cases.py, which models each step of the rules with exact
// fractions (every operation rounded upwards to 64 bits, stored values to 53 bits).
TEST(RoundHalfUp, ExactDoublesOfTheRuleAndOfTheRunnersVariant)
{
    struct Case {
        double value;
        int digits;
        double halfUp;      // RoundHalfUp: factor stored as a double
        double simpleRound; // SimpleRound: factor kept in extended precision
    };
    const Case cases[] = {
        {2.345, -2, 0x1.2cccccccccccdp+1, 0x1.2cccccccccccdp+1},   // 2.35
        {0.125, -2, 0x1.eb851eb851eb9p-4, 0x1.0a3d70a3d70a4p-3},   // 0.12 (just above) and 0.13
        {2.5, 0, 3.0, 3.0},
        {1.5, 0, 2.0, 2.0},
        {10.0, -2, 0x1.4000000000001p+3, 0x1.4000000000001p+3},    // the double just above 10
        {-2.346, -2, -0x1.2ccccccccccccp+1, -0x1.2ccccccccccccp+1}, // -2.35
        {-2.345, -2, -0x1.2ccccccccccccp+1, -0x1.2ccccccccccccp+1}, // -2.35: halves away from zero
        {-2.344, -2, -0x1.2b851eb851eb8p+1, -0x1.2b851eb851eb8p+1}, // -2.34
        {1.005, -2, 0x1.0000000000001p+0, 0x1.0000000000001p+0},   // 1.01 is not reached: 1.005 is stored below
        {2.675, -2, 0x1.55c28f5c28f5dp+1, 0x1.55c28f5c28f5dp+1},   // 2.68
        {0.0, -2, 0.0, 0.0},
        {123456.785, -2, 0x1.e240ca3d70a3ep+16, 0x1.e240ca3d70a3ep+16},
        {1234.5, 1, 1230.0, 1230.0},
        {0.0049, -2, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfUp(c.value, c.digits), c.halfUp) << c.value << " digits " << c.digits;
        EXPECT_EQ(SimpleRound(c.value, c.digits), c.simpleRound) << c.value << " digits " << c.digits;
    }
}

TEST(RoundHalfUp, NegativeAmountsRoundLikeTheirMagnitude)
{
    // The same cents; the last bit may differ, as the upward rounding is not symmetric.
    for (double v : {0.004, 0.005, 2.34, 2.344, 2.345, 2.346, 19.999, 1234.565})
        EXPECT_DOUBLE_EQ(RoundHalfUp(-v, -2), -RoundHalfUp(v, -2)) << v;
}

TEST(RoundHalfUp, FailureGivesZeroAndTheRoundingModeIsRestored)
{
    std::fesetround(FE_TOWARDZERO);
    EXPECT_EQ(RoundHalfUp(1e300, -2), 0.0);
    EXPECT_EQ(RoundHalfUp(std::numeric_limits<double>::quiet_NaN(), -2), 0.0);
    EXPECT_EQ(RoundStepwise(2.3449, 4, 2), 0x1.2cccccccccccdp+1);
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
    std::fesetround(FE_TONEAREST);
}

TEST(RoundStepwise, CarriesHalvesUpOnePlaceAtATime)
{
    struct Case {
        double value;
        int first, last;
        double expected;
    };
    const Case cases[] = {
        {2.3449, 4, 2, 0x1.2cccccccccccdp+1},   // 2.35 where RoundHalfUp gives 2.34
        {-2.3449, 4, 2, -0x1.2cccccccccccdp+1}, // -2.35
        {0.125, 4, 2, 0x1.0a3d70a3d70a4p-3},    // 0.13
        {2.3449, 2, 4, 2.3449},                 // last above first: unchanged
        {1.23449, 4, 3, 0x1.3c28f5c28f5c3p+0},  // 1.235
        {0.1149, 3, 2, 0x1.eb851eb851eb9p-4},   // 0.12
        {99.99499, 4, 2, 0x1.9000000000001p+6}, // 100
        {5.0, 2, 2, 0x1.4000000000001p+2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundStepwise(c.value, c.first, c.last), c.expected) << c.value << " " << c.first << "->" << c.last;
    EXPECT_NEAR(RoundHalfUp(2.3449, -2), 2.34, 1e-12);
}
