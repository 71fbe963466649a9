// Built with -frounding-math: RoundHalfUpAway runs with the FPU rounding upwards, and SimpleRound
// works in whatever mode its caller runs.
#include "ledger_pastel/core/PastelCommon.h"

#include "maker/UpwardRounding.h"

#include <cmath>
#include <cstdlib>

namespace pastel {

double SimpleRound(double value, int decimals)
{
    // Truncation would move a negative value's halves towards zero: it rounds like its magnitude.
    if (value < 0)
        return -SimpleRound(-value, decimals);
    long double p = 1.0L;
    for (int i = 0; i < std::abs(decimals); ++i)
        p *= 10.0L;
    if (decimals >= 0)
        p = 1.0L / p;
    const long double scaled = static_cast<long double>(value) / p + 0.5L;
    if (!std::isfinite(scaled) || scaled >= 9223372036854775807.0L)
        return value; // no places left to round at this size
    return static_cast<double>(static_cast<long double>(static_cast<long long>(scaled)) * p);
}

double RoundHalfUpAway(int digits, double value)
{
    // SimpleRound of the magnitude with the FPU rounding upwards and each step held in a double, so
    // that the division and the addition round their last bit up and a decimal half held a little
    // below itself (2.675 as 2.67499...) still goes up. The factor is the nearest double of
    // 10^digits, taken before the mode changes.
    double factor = 1.0;
    for (int i = 0; i < std::abs(digits); ++i)
        factor *= 10.0;
    if (digits < 0)
        factor = 1.0 / factor;
    const maker::UpwardRounding upward;
    volatile double scaled = std::fabs(value) / factor; // a double, not an extended intermediate
    scaled = scaled + 0.5;
    if (!std::isfinite(scaled) || scaled >= 9.2e18)
        return value; // no places left to round at this size
    const double magnitude = std::trunc(scaled) * factor;
    return value < 0 ? -magnitude : magnitude;
}

} // namespace pastel
