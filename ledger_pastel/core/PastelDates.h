#pragma once
// The 4-byte date of every Pastel record: day, month, year as a 16-bit little-endian number.
#include <QByteArray>
#include <QDate>

namespace pastel {

// The four bytes of the date; an invalid date gives four zero bytes.
QByteArray DateToPastelDate(const QDate& date);
// The field's bytes up to its first zero byte (at most four); when nothing is left once bytes of
// codes 32 or less are taken off both ends, or the bytes make no valid date: 1980-01-01.
QDate PastelDateToDate(const QByteArray& field);
QDate PastelDateToDate(const char* field);

// The date every unreadable Pastel date reads as.
inline QDate PastelEmptyDate() { return QDate(1980, 1, 1); }

// OLE dates as the interfaces carry them: days since 1899-12-30.
double ToOleDate(const QDate& date);
QDate FromOleDate(double value); // invalid for a value outside the calendar

} // namespace pastel
