#!/usr/bin/env python3
"""Expected results of RoundHalfUp, SimpleRound and RoundStepwise, worked out with exact fractions.

Models the rounding rule step by step: every operation is rounded upwards (towards +infinity)
to the 64-bit mantissa of extended precision, values stored as doubles to 53 bits, the same way.
Prints C++ table rows with the results as exact hexadecimal floating-point literals.
Run: python3 rounding_cases.py
"""
from fractions import Fraction
import math


def round_up(x, bits):
    if x == 0:
        return Fraction(0)
    e = math.floor(math.log2(abs(x)))
    while Fraction(2) ** e > abs(x):
        e -= 1
    while Fraction(2) ** (e + 1) <= abs(x):
        e += 1
    scale = Fraction(2) ** (bits - 1 - e)
    return Fraction(math.ceil(x * scale)) / scale


EXT, DBL = 64, 53


def factor(digits, keep_extended):
    f = Fraction(10) ** abs(digits)
    if digits < 0:
        f = round_up(1 / f, EXT)
    return f if keep_extended else round_up(f, DBL)


def round_half(value, digits, keep_extended=False):
    # Negative values: truncate(value / F - 0.5) * F, so that halves go away from zero.
    f = factor(digits, keep_extended)
    half = Fraction(-1, 2) if value < 0 else Fraction(1, 2)
    units = math.trunc(round_up(round_up(Fraction(value) / f, EXT) + half, EXT))
    return round_up(round_up(units * f, EXT), DBL)


def stepwise(value, first, last):
    m = abs(Fraction(value))
    for d in range(first, last - 1, -1):
        m = round_half(float(m), -d)
    return -m if value < 0 else m


def lit(x):
    return float(x).hex()


if __name__ == "__main__":
    print("// RoundHalfUp(value, digits) and SimpleRound(value, digits)")
    for v, d in [(2.345, -2), (0.125, -2), (2.5, 0), (1.5, 0), (10.0, -2), (-2.346, -2), (-2.345, -2),
                 (-2.344, -2), (1.005, -2), (2.675, -2), (0.0, -2), (123456.785, -2), (1234.5, 1), (0.0049, -2)]:
        print(f"{{{v!r}, {d}, {lit(round_half(v, d))}, {lit(round_half(v, d, True))}}},")
    print("// RoundStepwise(value, first, last)")
    for v, a, b in [(2.3449, 4, 2), (-2.3449, 4, 2), (0.125, 4, 2), (2.3449, 2, 4), (1.23449, 4, 3),
                    (0.1149, 3, 2), (99.99499, 4, 2), (5.0, 2, 2)]:
        print(f"{{{v!r}, {a}, {b}, {lit(stepwise(v, a, b))}}},")
