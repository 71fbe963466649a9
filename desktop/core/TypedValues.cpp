/*
 * Turns typed text into a QVariant of the editor's kind and a stored value back into text.
 * ReadTyped trims the text and hands it to the reader for its kind; a reader answers with an empty
 * optional when it can't read the text, which leaves the value unset and produces the refusal
 * message. ShowTyped goes the other way, and its dates, times and bracketed negatives are in forms
 * the readers accept. Nothing is kept between calls.
 */
#include "desktop/core/TypedValues.h"

#include <QStringList>
#include <cmath>
#include <optional>

namespace desktop {

namespace {

bool isSpace(QChar c) { return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F); }

// Digits with group separators only between whole groups of three ("1 234 567").
std::optional<QString> groupedDigits(const QString& text, QChar group)
{
    // Locales that group by space often use a no-break space, which users seldom type, so every
    // kind of space then counts as the separator.
    const bool spaceGroups = isSpace(group);
    QString digits;
    int sinceGroup = -1; // digits since the last group separator, -1 before the first one
    for (const QChar c : text) {
        if (c.isDigit()) {
            digits += c;
            if (sinceGroup >= 0)
                ++sinceGroup;
        } else if (c == group || (spaceGroups && isSpace(c))) {
            // The first group may have any length, but each later one needs exactly three digits.
            // "12 34 567" fails at its second space, where sinceGroup is 2.
            if (digits.isEmpty() || (sinceGroup >= 0 && sinceGroup != 3))
                return std::nullopt;
            sinceGroup = 0;
        } else {
            return std::nullopt;
        }
    }
    // The last group has no separator after it, so it is checked here: "1 23" ends with sinceGroup
    // at 2 and is refused.
    if (sinceGroup >= 0 && sinceGroup != 3)
        return std::nullopt;
    return digits;
}

// The number written with this decimal separator and group separator, if it is one.
std::optional<double> readNumber(QString text, QChar decimal, QChar group, bool whole)
{
    // Only one sign is taken off. In "(-5)" the brackets go, the minus stays and is then refused
    // as a non-digit.
    bool negative = false;
    if (text.startsWith('(') && text.endsWith(')')) {
        negative = true;
        text = text.mid(1, text.size() - 2).trimmed();
    } else if (text.startsWith('-') || text.startsWith('+')) {
        negative = text.startsWith('-');
        text = text.mid(1).trimmed();
    }
    const qsizetype at = text.indexOf(decimal);
    // A whole number may not hold a decimal separator at all, so even "5.0" is refused.
    if (whole && at >= 0)
        return std::nullopt;
    const QString integral = at < 0 ? text : text.left(at);
    const QString fraction = at < 0 ? QString() : text.mid(at + 1);
    const auto digits = groupedDigits(integral, group);
    if (!digits)
        return std::nullopt;
    for (const QChar c : fraction)
        if (!c.isDigit())
            return std::nullopt;
    // One side of the separator may be empty, as in ".5" or "5.", but not both: a lone "-" or "."
    // is no number.
    if (digits->isEmpty() && fraction.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = (QStringLiteral("0") + *digits + QLatin1Char('.') + fraction + QLatin1Char('0')).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> readNumber(const QString& text, const QLocale& locale, bool whole)
{
    const QChar decimal = locale.decimalPoint().at(0);
    // Without a group separator the decimal one stands in. The integral part ends before the first
    // decimal separator, so it never matches there.
    const QChar group = locale.groupSeparator().isEmpty() ? decimal : locale.groupSeparator().at(0);
    if (const auto value = readNumber(text, decimal, group, whole))
        return value;
    // The other separator as the decimal one, where it cannot be read as a group separator.
    const QChar other = decimal == '.' ? QLatin1Char(',') : QLatin1Char('.');
    // With '.' as decimal and ',' as group, "1,234" was already read above as 1234. "12,5" failed
    // there and is read here as 12.5, with U+FFFF as a group separator that nobody types.
    if (whole || text.contains(decimal) || text.count(other) != 1)
        return std::nullopt;
    return readNumber(text, other, other == group ? QChar(0xFFFF) : group, false);
}

std::optional<QDate> readDate(const QString& text)
{
    // The first format that fits wins, and day comes before month: "3/4/2026" is 3 April. The C
    // locale keeps month names English on every workstation.
    for (const char* format : {"d/M/yyyy", "yyyy-M-d", "d MMM yyyy", "d-M-yyyy", "d.M.yyyy", "yyyy/M/d"}) {
        const QDate date = QLocale::c().toDate(text, QString::fromLatin1(format));
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

std::optional<QTime> readTime(const QString& text)
{
    for (const char* format : {"H:mm", "H:mm:ss", "HHmm", "H.mm"}) {
        const QTime time = QTime::fromString(text, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

QString refusal(ValueKind kind, const QString& text, const QString& caption)
{
    const char* what = kind == ValueKind::Integer ? "a valid integer value"
                       : kind == ValueKind::Date  ? "a valid date"
                       : kind == ValueKind::Time  ? "a valid time"
                                                  : "a valid number";
    // The three-argument arg() replaces all places in one pass, so a "%2" in the typed text stays
    // as typed.
    return QStringLiteral("'%1' is not %2 for \"%3\"").arg(text, QLatin1String(what), FieldName(caption));
}

} // namespace

QString FieldName(const QString& caption)
{
    QString name = caption.trimmed();
    while (name.endsWith(':'))
        name.chop(1);
    // The '&' marks a shortcut key in a caption: "&Hours: " becomes "Hours".
    return name.remove('&').trimmed();
}

TypedValue ReadTyped(ValueKind kind, const QString& typed, const QString& caption, const QLocale& locale)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {true, QVariant(), QString()};
    QVariant value;
    switch (kind) {
    case ValueKind::Date:
        if (const auto date = readDate(text))
            value = *date;
        break;
    case ValueKind::Time:
        if (const auto time = readTime(text))
            value = *time;
        break;
    case ValueKind::Integer:
        // The range is checked before the cast, because converting a double outside int is
        // undefined. The bound is symmetric, so -2147483648 is refused too.
        if (const auto number = readNumber(text, locale, true); number && std::abs(*number) <= 2147483647.0)
            value = static_cast<int>(*number);
        break;
    default:
        if (const auto number = readNumber(text, locale, false))
            value = *number;
        break;
    }
    // An unset value is the only sign of refusal, so a new kind must set it on success.
    if (!value.isValid())
        return {false, QVariant(), refusal(kind, text, caption)};
    return {true, value, QString()};
}

QString ShowTyped(ValueKind kind, const QVariant& value, const QLocale& locale)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (kind) {
    case ValueKind::Date:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case ValueKind::Time:
        // Seconds are accepted when typed but not shown: 09:30:15 appears as "09:30".
        return value.toTime().toString(QStringLiteral("HH:mm"));
    case ValueKind::Integer:
        return QString::number(value.toLongLong());
    default: {
        // ",0.00;(,0.00)", percentages ",0.000;(,0.000)"
        const double number = value.toDouble();
        // The sign is shown by brackets alone, so the absolute value is formatted: -1234.5 gives
        // "(1,234.50)" where ',' groups and '.' is the decimal separator.
        const QString shown = locale.toString(std::abs(number), 'f', kind == ValueKind::Percent ? 3 : 2);
        return number < 0 ? QStringLiteral("(") + shown + QStringLiteral(")") : shown;
    }
    }
}

} // namespace desktop
