#include "maker/RegionalSettings.h"
#include "maker/EZYNError.h"

#include <QLocale>

namespace maker {

namespace {

struct Regional {
    QChar decimalSeparator;
    QString shortDateFormat;
};

// A two-digit year reads back a century off ("3/31/26" as 1926), so dates are always written with
// the year in full.
QString WithFullYear(QString format)
{
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

Regional& regional()
{
    static Regional settings{QLocale().decimalPoint().at(0), WithFullYear(QLocale().dateFormat(QLocale::ShortFormat))};
    return settings;
}

// Qt writes and reads numbers with '.' and "e+07"; the regional texts use the separator and "E7".
QString withSeparator(QString text)
{
    return text.replace(QLatin1Char('.'), DecimalSeparator());
}

} // namespace

QChar DecimalSeparator() { return regional().decimalSeparator; }

void SetDecimalSeparator(QChar separator)
{
    if (separator.isDigit() || separator.isSpace() || separator == QLatin1Char('-') || separator == QLatin1Char('+')
        || separator.isNull())
        throw EZYNError(QStringLiteral("\"%1\" cannot be the decimal separator").arg(separator));
    regional().decimalSeparator = separator;
}

QString ShortDateFormat() { return regional().shortDateFormat; }

void SetShortDateFormat(const QString& format)
{
    if (!format.contains(QLatin1Char('d')) || !format.contains(QLatin1Char('M')) || !format.contains(QLatin1Char('y')))
        throw EZYNError(QStringLiteral("\"%1\" is not a date format with day, month and year").arg(format));
    regional().shortDateFormat = WithFullYear(format);
}

QString FloatToText(double value)
{
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // "1.5e-07" becomes "1.5E-7", "1e+15" becomes "1E15"
        const QString exponent = QString::number(text.mid(e + 1).toInt());
        text = text.left(e) + QLatin1Char('E') + exponent;
    }
    return withSeparator(text);
}

QString FixedToText(double value, int decimals)
{
    return withSeparator(QString::number(value, 'f', decimals));
}

std::optional<double> TextToFloat(const QString& text)
{
    // An optional sign, digits with at most one decimal separator (at least one digit in all), an
    // optional exponent; checked by hand: a posting run reads thousands of numbers from ledger lines.
    const QString trimmed = text.trimmed();
    const QChar separator = DecimalSeparator();
    QByteArray plain;
    plain.reserve(trimmed.size());
    qsizetype i = 0;
    const auto digit = [&](qsizetype at) { return at < trimmed.size() && trimmed[at] >= u'0' && trimmed[at] <= u'9'; };
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
        plain += char(trimmed[i++].unicode());
    int digits = 0;
    for (; digit(i); ++i, ++digits)
        plain += char(trimmed[i].unicode());
    if (i < trimmed.size() && trimmed[i] == separator) {
        plain += '.';
        for (++i; digit(i); ++i, ++digits)
            plain += char(trimmed[i].unicode());
    }
    if (digits == 0)
        return std::nullopt;
    if (i < trimmed.size() && (trimmed[i] == u'e' || trimmed[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
            plain += char(trimmed[i++].unicode());
        if (!digit(i))
            return std::nullopt;
        for (; digit(i); ++i)
            plain += char(trimmed[i].unicode());
    }
    if (i != trimmed.size())
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString DateToText(const QDate& date)
{
    return date.toString(ShortDateFormat());
}

QDate TextToDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), ShortDateFormat());
}

} // namespace maker
