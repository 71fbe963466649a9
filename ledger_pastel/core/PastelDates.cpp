/*
 * Converts between QDate, the 4-byte record date and OLE day numbers. What cannot be stored
 * becomes zero bytes, and those read back as PastelEmptyDate, so an invalid date that is written
 * and read again ends as 1980-01-01.
 */
#include "ledger_pastel/core/PastelDates.h"

#include <cmath>

namespace pastel {

namespace {
const QDate kOleEpoch(1899, 12, 30);
}

QByteArray DateToPastelDate(const QDate& date)
{
    QByteArray bytes(4, '\0');
    if (!date.isValid() || date.year() < 0 || date.year() > 0xFFFF)
        return bytes;
    bytes[0] = char(date.day());
    bytes[1] = char(date.month());
    bytes[2] = char(date.year() & 0xFF);
    bytes[3] = char((date.year() >> 8) & 0xFF);
    return bytes;
}

QDate PastelDateToDate(const QByteArray& field)
{
    QByteArray bytes = field.left(4);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    bool anyAbove32 = false;
    for (const char c : bytes)
        anyAbove32 = anyAbove32 || uint8_t(c) > 32;
    if (!anyAbove32)
        return PastelEmptyDate();
    bytes.resize(4, '\0');
    const int day = uint8_t(bytes[0]);
    const int month = uint8_t(bytes[1]);
    // The low byte comes first: E8 07 is 232 + 256 * 7 = 2024.
    const int year = uint8_t(bytes[2]) + 256 * uint8_t(bytes[3]);
    const QDate date(year, month, day);
    return date.isValid() ? date : PastelEmptyDate();
}

QDate PastelDateToDate(const char* field) { return PastelDateToDate(QByteArray(field, 4)); }

double ToOleDate(const QDate& date) { return date.isValid() ? double(kOleEpoch.daysTo(date)) : 0.0; }

QDate FromOleDate(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 3e6)
        return {};
    // The fraction is the time of day and is dropped. The finite and range test above comes first
    // because casting NaN or a huge double to qint64 is undefined.
    return kOleEpoch.addDays(qint64(std::floor(value)));
}

} // namespace pastel
