#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace platform::report {

// Number and date formats in the notation the templates use:
//   numbers: "0" digit, "#" optional digit, "." decimal point, "," anywhere in the integer part
//            groups thousands, text in '...' or "..." is literal; up to three sections
//            "positive;negative;zero" (the negative section carries its own sign or brackets,
//            the zero section applies when the value rounds to zero).
//   dates:   d dd ddd dddd, m mm mmm mmmm (m after h is minutes), yy yyyy, h hh, n nn, s ss,
//            z zzz, am/pm, quoted literals.
QString FormatFloat(const QString& format, double value);
QString FormatDateTime(const QString& format, const QDateTime& value);

// Rounds half away from zero on the decimal digits of the value as written with 15 significant
// digits, so 2.675 gives 2.68 as the reader of the figure expects.
double RoundDecimal(double value, int decimals);

// A text object's display format: "number:<format>", "date:<format>" or empty (plain text).
struct DisplayFormat {
    enum class Kind { None, Number, Date };
    Kind kind = Kind::None;
    QString pattern;

    static DisplayFormat Parse(const QString& spec);
    QString Apply(const QVariant& value) const;
};

// The neutral text of a value: numbers without trailing zeros, dates as dd/MM/yyyy.
QString ValueToText(const QVariant& value);

} // namespace platform::report
