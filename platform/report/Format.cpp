/*
 * Turns numbers, dates and variants into report text by pattern strings. For a number, the format
 * is split into sections, the section that fits the sign or zero is parsed into a NumberPattern,
 * and the digits are laid into it; the rounding is done on decimal text in RoundedDigits, which
 * RoundDecimal shares, so printed and calculated figures round alike. Dates are written by one
 * walk over the pattern, letter run by letter run. DisplayFormat chooses between the two by the
 * prefix of its spec and falls back to ValueToText.
 */
#include "platform/report/Format.h"

#include <QRegularExpression>
#include <cmath>

namespace platform::report {

namespace {

// The value's digits, rounded half away from zero to the given decimals: integer part (no leading
// zeros, "0" for none) and exactly `decimals` fraction digits.
struct Digits {
    QString integer;
    QString fraction;
    // Relies on the integer part having no leading zeros: "00" would not count as zero.
    bool IsZero() const
    {
        return integer == QLatin1String("0") && !fraction.contains(QRegularExpression("[1-9]"));
    }
};

// Works on the decimal text rather than the binary value. For 2.675 and 2 decimals the mantissa is
// 267500000000000 and keep is 3, so "267" is kept, the next digit 5 rounds it to "268", and the
// split gives "2" and "68". Expects a value without sign; callers pass the absolute value.
Digits RoundedDigits(double absValue, int decimals)
{
    Digits out{QStringLiteral("0"), QString(decimals, QLatin1Char('0'))};
    // NaN and infinity come out as zero digits too, as they have no mantissa to cut.
    if (!std::isfinite(absValue) || absValue == 0.0)
        return out;
    // One digit before the point and 14 after make the 15 significant digits on which the rounding
    // is decided.
    const QString sci = QString::number(absValue, 'e', 14); // d.dddddddddddddde+XX
    const int ePos = sci.indexOf(QLatin1Char('e'));
    QString mantissa = sci.left(ePos);
    mantissa.remove(QLatin1Char('.'));
    const int exponent = sci.mid(ePos + 1).toInt();
    // Zero or negative for values below 0.1 and 1: 1234.5 gives 4, 0.5 gives 0, 0.05 gives -1.
    const int pointPos = exponent + 1; // digits before the decimal point
    // How many mantissa digits survive. Below zero even the first digit lies beyond the rounding
    // place: 0.004 to 1 decimal gives -1, hence zero. Exactly zero must go on, because 0.05 to 1
    // decimal keeps no digit but still rounds up to 0.1.
    const int keep = pointPos + decimals;
    if (keep < 0)
        return out;
    QString kept = mantissa.left(std::min<int>(keep, mantissa.size()));
    while (kept.size() < keep)
        kept.append(QLatin1Char('0'));
    // Carries leftwards through nines. 9.995 to 2 decimals keeps "999", which turns into "000"
    // with i at -1, and the "1" put in front makes "1000", that is 10.00. An empty kept also ends
    // with i at -1 and becomes "1".
    if (keep < mantissa.size() && mantissa.at(keep) >= QLatin1Char('5')) {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            kept.prepend(QLatin1Char('1'));
    }
    // kept now holds all digits down to the last decimal; split it.
    while (kept.size() < decimals + 1)
        kept.prepend(QLatin1Char('0'));
    out.integer = kept.left(kept.size() - decimals);
    out.fraction = kept.right(decimals);
    while (out.integer.size() > 1 && out.integer.startsWith(QLatin1Char('0')))
        out.integer.remove(0, 1);
    return out;
}

// A semicolon inside quotes does not split. The quotes stay in the sections because ParseSection
// still needs them to tell literal text from placeholders. There is at least one section, even for
// an empty format.
QStringList SplitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            current.append(c);
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current.append(c);
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    sections.append(current);
    return sections;
}

// One parsed section. The prefix is the text before the first placeholder, the suffix the text
// after it; minInteger and minDecimals are what zeros force, maxDecimals is where the value is
// rounded.
struct NumberPattern {
    QString prefix;
    QString suffix;
    bool hasDigits = false;
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
};

bool IsPlaceholder(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
}

// "#,##0.00" gives grouping, minInteger 1 and both decimal counts 2; "0.0#" gives minDecimals 1
// and maxDecimals 2. Text standing between two placeholders goes to the suffix, so it prints after
// all the digits.
NumberPattern ParseSection(const QString& section)
{
    NumberPattern p;
    bool afterPoint = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (p.hasDigits ? p.suffix : p.prefix).append(c);
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (!IsPlaceholder(c)) {
            (p.hasDigits ? p.suffix : p.prefix).append(c);
            continue;
        }
        p.hasDigits = true;
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                p.grouping = true;
        } else if (afterPoint) {
            ++p.maxDecimals;
            // A 0 forces the optional places before it as well: "0.#0" has two fixed decimals.
            if (c == QLatin1Char('0'))
                p.minDecimals = p.maxDecimals;
        } else if (c == QLatin1Char('0')) {
            ++p.minInteger;
        }
    }
    return p;
}

// Expects a value without sign; the caller decides whether a minus is shown, since a negative
// section brings its own sign.
QString ApplyPattern(const NumberPattern& p, double absValue, bool minus)
{
    // A section without placeholders is plain text, such as a dash for zero, and prints without
    // the value.
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    const Digits d = RoundedDigits(absValue, p.maxDecimals);
    QString integer = d.integer;
    // With no 0 before the point a lone zero is dropped, so "#.00" writes 0.5 as ".50".
    if (integer == QLatin1String("0") && p.minInteger == 0)
        integer.clear();
    while (integer.size() < p.minInteger)
        integer.prepend(QLatin1Char('0'));
    // Runs after the padding, so added zeros are grouped too: "0,000" writes 5 as "0,005". Going
    // from right to left keeps the remaining positions valid, and i > 0 prevents a leading comma.
    if (p.grouping) {
        for (int i = integer.size() - 3; i > 0; i -= 3)
            integer.insert(i, QLatin1Char(','));
    }
    QString fraction = d.fraction;
    while (fraction.size() > p.minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString body = integer;
    if (!fraction.isEmpty())
        body += QLatin1Char('.') + fraction;
    // "#" with a value of zero has lost all its digits by now; it still prints "0".
    if (body.isEmpty())
        body = QStringLiteral("0");
    return (minus ? QStringLiteral("-") : QString()) + p.prefix + body + p.suffix;
}

// Monday comes first to match QDate::dayOfWeek() - 1. The names are fixed here, so the output does
// not follow the machine's locale.
const char* const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

QString Pad(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

double RoundDecimal(double value, int decimals)
{
    const Digits d = RoundedDigits(std::fabs(value), decimals);
    // The extra 0 keeps a digit after the point when decimals is 0: "3" and an empty fraction read
    // as "3.0".
    const double result = (d.integer + QLatin1Char('.') + d.fraction + QLatin1Char('0')).toDouble();
    return value < 0 ? -result : result;
}

QString FormatFloat(const QString& format, double value)
{
    const QStringList sections = SplitSections(format);
    const NumberPattern positive = ParseSection(sections.value(0));
    const bool negative = value < 0;
    const double absValue = std::fabs(value);
    // Zero is tested before the sign and after rounding to the positive section's decimals, so
    // -0.004 under "0.00;(0.00);-" prints "-" and not "(0.00)".
    if (sections.size() >= 3 && !sections[2].isEmpty() &&
        RoundedDigits(absValue, positive.maxDecimals).IsZero())
        return ApplyPattern(ParseSection(sections[2]), 0.0, false);
    if (negative && sections.size() >= 2 && !sections[1].isEmpty())
        return ApplyPattern(ParseSection(sections[1]), absValue, false);
    // Also reached by a negative value whose own section is absent or empty. The minus is left out
    // when the digits round to zero: -0.004 under "0.00" prints "0.00".
    const bool showMinus = negative && !RoundedDigits(absValue, positive.maxDecimals).IsZero();
    return ApplyPattern(positive, absValue, showMinus);
}

QString FormatDateTime(const QString& format, const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    // Makes the next m or mm mean minutes. Separators and quoted text leave it set, so it survives
    // the colon in "hh:mm"; any other field clears it, so in "hh:mm dd/mm" the second mm is the
    // month.
    bool lastWasHour = false;
    int i = 0;
    const int n = format.size();
    // Counts the same letter from i on, in either case, without moving i; the step is taken once
    // at the end of the loop.
    auto run = [&](QChar c) {
        int len = 0;
        while (i + len < n && format[i + len].toLower() == c)
            ++len;
        return len;
    };
    while (i < n) {
        const QChar c = format[i];
        const QChar lower = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = format.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Must come before the switch, which would otherwise read the m of the marker as a month
        // or minute.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        int len = 0;
        switch (lower.unicode()) {
        case 'd':
            len = run(lower);
            if (len == 1) out += QString::number(date.day());
            else if (len == 2) out += Pad(date.day(), 2);
            else if (len == 3) out += QLatin1String(kShortDays[date.dayOfWeek() - 1]);
            else if (len == 4) out += QLatin1String(kLongDays[date.dayOfWeek() - 1]);
            else out += date.toString(QStringLiteral("dd/MM/yyyy"));
            lastWasHour = false;
            break;
        case 'm':
            len = run(lower);
            // Three or more letters name the month even right after an hour.
            if (lastWasHour && len <= 2) {
                out += len == 1 ? QString::number(time.minute()) : Pad(time.minute(), 2);
            } else if (len == 1) out += QString::number(date.month());
            else if (len == 2) out += Pad(date.month(), 2);
            else if (len == 3) out += QLatin1String(kShortMonths[date.month() - 1]);
            else out += QLatin1String(kLongMonths[date.month() - 1]);
            lastWasHour = false;
            break;
        case 'y':
            len = run(lower);
            out += len <= 2 ? Pad(date.year() % 100, 2) : Pad(date.year(), 4);
            lastWasHour = false;
            break;
        case 'h':
            len = run(lower);
            out += len == 1 ? QString::number(time.hour()) : Pad(time.hour(), 2);
            lastWasHour = true;
            break;
        case 'n':
            len = run(lower);
            out += len == 1 ? QString::number(time.minute()) : Pad(time.minute(), 2);
            lastWasHour = false;
            break;
        case 's':
            len = run(lower);
            out += len == 1 ? QString::number(time.second()) : Pad(time.second(), 2);
            lastWasHour = false;
            break;
        case 'z':
            len = run(lower);
            out += len == 1 ? QString::number(time.msec()) : Pad(time.msec(), 3);
            lastWasHour = false;
            break;
        default:
            out += c;
            len = 1;
            break;
        }
        i += len;
    }
    return out;
}

DisplayFormat DisplayFormat::Parse(const QString& spec)
{
    DisplayFormat f;
    // Only the first colon separates, so "date:hh:mm" keeps the pattern "hh:mm". An unknown kind
    // stays None and is shown as neutral text.
    const int colon = spec.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return f;
    const QString kind = spec.left(colon).trimmed().toLower();
    f.pattern = spec.mid(colon + 1);
    if (kind == QLatin1String("number"))
        f.kind = Kind::Number;
    else if (kind == QLatin1String("date"))
        f.kind = Kind::Date;
    return f;
}

QString DisplayFormat::Apply(const QVariant& value) const
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (kind) {
    case Kind::Number: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // Text that does not read as a number is shown unchanged rather than as zero.
        return ok ? FormatFloat(pattern, d) : value.toString();
    }
    case Kind::Date: {
        const int type = value.typeId();
        if (type == QMetaType::QDate)
            return FormatDateTime(pattern, QDateTime(value.toDate(), QTime(0, 0)));
        if (type == QMetaType::QDateTime)
            return FormatDateTime(pattern, value.toDateTime());
        // A bare time is given 1899-12-30, day zero of the date numbers, so that the date
        // formatter can take it.
        if (type == QMetaType::QTime)
            return FormatDateTime(pattern, QDateTime(QDate(1899, 12, 30), value.toTime()));
        return ValueToText(value);
    }
    case Kind::None:
        break;
    }
    return ValueToText(value);
}

QString ValueToText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits hide binary noise: 0.1 + 0.2 prints as "0.3".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of midnight counts as no time, and only the date is written.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace platform::report
