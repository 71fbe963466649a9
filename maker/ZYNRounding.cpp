// Built with -frounding-math: the rounding rules depend on the FPU rounding upwards while they run.
#include "maker/ZYNCommon.h"
#include "maker/UpwardRounding.h"

#include <cmath>

namespace maker {

namespace {

enum class Factor { AsDouble, Extended };

long double PowerOfTen(int digits, Factor precision)
{
    long double f = 1.0L;
    for (int i = 0; i < std::abs(digits); ++i)
        f *= 10.0L;
    if (digits < 0)
        f = 1.0L / f;
    return precision == Factor::AsDouble ? static_cast<long double>(static_cast<double>(f)) : f;
}

// truncate(value / F +- 0.5) * F in extended precision; the half goes away from zero, so that a
// negative amount rounds like its magnitude. 0 when the value cannot be held.
double RoundAtFactor(double value, int digits, Factor precision)
{
    const UpwardRounding upward;
    const long double factor = PowerOfTen(digits, precision);
    const long double scaled = static_cast<long double>(value) / factor + (value < 0 ? -0.5L : 0.5L);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775807.0L)
        return 0.0;
    const long long units = static_cast<long long>(scaled); // truncation towards zero
    return static_cast<double>(static_cast<long double>(units) * factor);
}

} // namespace

double RoundHalfUp(double value, int digits)
{
    return RoundAtFactor(value, digits, Factor::AsDouble);
}

double SimpleRound(double value, int digits)
{
    return RoundAtFactor(value, digits, Factor::Extended);
}

double RoundStepwise(double value, int firstDecimals, int lastDecimals)
{
    double magnitude = std::fabs(value);
    for (int d = firstDecimals; d >= lastDecimals; --d)
        magnitude = RoundHalfUp(magnitude, -d);
    return value < 0 ? -magnitude : magnitude;
}

} // namespace maker
