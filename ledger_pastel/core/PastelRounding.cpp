// The server's rounding works on the decimal a value stands for, not on its binary expansion: an
// amount typed or stored as 2.675 is held as 2.67499999999999982..., and rounding that expansion
// would take the half down. The value's shortest text that reads back as the same double is that
// decimal; it is rounded exactly, and the result is the double nearest the rounded decimal, so that
// 14.5 comes back as 14.5 and never as 14.500000000000002.
#include "ledger_pastel/core/PastelCommon.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace pastel {

namespace {

using Wide = __int128;

// digits x 10^exponent: the decimal a finite double stands for.
struct Decimal {
    Wide digits = 0;
    int exponent = 0;
};

Decimal DecimalOf(double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    *written.ptr = '\0';
    Decimal d;
    bool negative = false;
    int fractionDigits = 0;
    bool fraction = false;
    const char* p = text;
    for (; *p && *p != 'e'; ++p) {
        if (*p == '-') {
            negative = true;
        } else if (*p == '.') {
            fraction = true;
        } else {
            d.digits = d.digits * 10 + (*p - '0');
            fractionDigits += fraction ? 1 : 0;
        }
    }
    d.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) - fractionDigits;
    if (negative)
        d.digits = -d.digits;
    return d;
}

Wide PowerOfTen(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// units x 10^exponent as the double nearest that decimal.
double NearestDouble(Wide units, int exponent)
{
    char text[80];
    char* end = text;
    if (units < 0) {
        *end++ = '-';
        units = -units;
    }
    char digits[48];
    int n = 0;
    do {
        digits[n++] = char('0' + int(units % 10));
        units /= 10;
    } while (units != 0);
    while (n > 0)
        *end++ = digits[--n];
    end += std::snprintf(end, 16, "e%d", exponent);
    double result = 0;
    std::from_chars(text, end, result);
    return result;
}

// The magnitude's decimal in units of 10^-decimals, halves up; nothing when it lies far beyond.
std::optional<Wide> UnitsOf(const Decimal& d, int decimals)
{
    const int shift = d.exponent + decimals;
    if (shift >= 0) {
        if (shift > 20)
            return std::nullopt;
        return d.digits * PowerOfTen(shift);
    }
    if (shift < -36)
        return Wide(0);
    const Wide scale = PowerOfTen(-shift);
    return (d.digits * 2 + scale) / (scale * 2);
}

} // namespace

double SimpleRound(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0)
        return 0.0;
    const std::optional<Wide> units = UnitsOf(DecimalOf(std::fabs(value)), decimals);
    if (!units)
        return value; // far beyond the places asked for: nothing to round
    return NearestDouble(value < 0 ? -*units : *units, -decimals);
}

double RoundHalfUpAway(int digits, double value) { return SimpleRound(value, -digits); }

double RoundStepwise(double value, int firstDecimals, int lastDecimals)
{
    if (!std::isfinite(value) || value == 0 || lastDecimals > firstDecimals)
        return value;
    Decimal d = DecimalOf(std::fabs(value));
    for (int decimals = firstDecimals; decimals >= lastDecimals; --decimals) {
        const std::optional<Wide> units = UnitsOf(d, decimals);
        if (!units)
            continue;
        d = {*units, -decimals};
    }
    return NearestDouble(value < 0 ? -d.digits : d.digits, d.exponent);
}

} // namespace pastel
