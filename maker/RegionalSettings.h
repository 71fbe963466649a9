#pragma once
#include <QDate>
#include <QString>

#include <optional>

namespace maker {

// The workstation's regional settings that texts exchanged between the desktop and the ledger
// servers are written and read with: the decimal separator and the short date format (Qt date
// format notation, e.g. "dd/MM/yyyy"; a two-digit year is widened to four). Both default to the
// program's locale (QLocale()) when first asked. A ledger server gets the desktop's values when its objects are created (ledger/HostState.h).
QChar DecimalSeparator();
// Raises EZYNError for a digit, a sign or a blank, which would make numbers unreadable.
void SetDecimalSeparator(QChar separator);
QString ShortDateFormat();
// Raises EZYNError for a format without day, month and year.
void SetShortDateFormat(const QString& format);

// The shortest general form of a value: up to 15 significant digits, no thousands separator, the
// decimal separator above, a leading minus when negative; very large and very small values in
// exponent form ("1,5E-7").
QString FloatToText(double value);
// Fixed notation with the given count of decimals and the decimal separator ("-1234,50").
QString FixedToText(double value, int decimals);
// A number with an optional sign, the decimal separator and an optional exponent, no thousands
// separators; blanks around it are accepted. Nothing for any other text.
std::optional<double> TextToFloat(const QString& text);

// A date in the short date format.
QString DateToText(const QDate& date);
// A date in the short date format, blanks around it accepted; an invalid QDate for any other text.
QDate TextToDate(const QString& text);

} // namespace maker
