// Built with -frounding-math: SimpleRound depends on the FPU rounding upwards while it runs.
#include "ledger_pastel/core/PastelCommon.h"

#include <cfenv>
#include <cmath>

namespace pastel {

namespace {

class UpwardRounding {
public:
    UpwardRounding() : m_saved(std::fegetround()) { std::fesetround(FE_UPWARD); }
    ~UpwardRounding() { std::fesetround(m_saved); }
    UpwardRounding(const UpwardRounding&) = delete;
    UpwardRounding& operator=(const UpwardRounding&) = delete;

private:
    int m_saved;
};

} // namespace

double SimpleRound(double value, int decimals)
{
    // The factor as the nearest double of 10^-decimals, taken before the mode changes.
    double power = 1.0;
    for (int i = 0; i < std::abs(decimals); ++i)
        power *= 10.0;
    const double p = decimals >= 0 ? 1.0 / power : power;
    const UpwardRounding upward;
    volatile double scaled = value / p; // kept in a double: no extended-precision intermediate
    scaled = scaled + 0.5;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return 0.0;
    const double units = std::trunc(scaled);
    return units * p;
}

double RoundHalfUpAway(int digits, double value)
{
    const double magnitude = SimpleRound(std::fabs(value), -digits);
    return value < 0 ? -magnitude : magnitude;
}

} // namespace pastel
