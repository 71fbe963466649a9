/*
 * Reads one database value, held as a variant, as whichever type the caller asks for; null gives
 * an empty, zero or false result. Date conversions meet in TDateTime, a double counting days from
 * 30 December 1899 with the time of day as its fraction. AsInteger and AsBoolean fall back on
 * AsInt64, AsDate and AsTime on AsDateTime, which takes a plain number as such a day count.
 */
#include "platform/firebird/Field.h"

#include <cmath>

namespace platform::firebird {

namespace {
const QDateTime& epoch()
{
    static const QDateTime e(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return e;
}
} // namespace

namespace {
// Wall-clock arithmetic: a day is always 86400 seconds here, whatever the time zone does.
TDateTime wallClock(const QDate& date, const QTime& time)
{
    // 1 January 1900 at 06:00 is 2 * 86400000 + 21600000 ms, which gives 2.25. Before the epoch
    // the time still counts forward: 29 December 1899 at 18:00 gives -0.25.
    const qint64 ms = epoch().date().daysTo(date) * 86400000 + time.msecsSinceStartOfDay();
    return static_cast<double>(ms) / 86400000.0;
}
} // namespace

TDateTime ToTDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    return wallClock(value.date(), value.time());
}

QDateTime FromTDateTime(TDateTime value)
{
    // Rounded to whole milliseconds, since most fractions of a day have no exact double. The sum
    // is done in UTC, where no clock change can shift it, and its date and time are then taken as
    // local.
    const QDateTime utc = epoch().addMSecs(std::llround(value * 86400000.0));
    return QDateTime(utc.date(), utc.time());
}

QString Field::AsString() const
{
    if (IsNull())
        return {};
    if (m_value.typeId() == QMetaType::Double)
        return QString::number(m_value.toDouble(), 'g', 15);
    if (m_value.typeId() == QMetaType::QDate)
        return m_value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return m_value.toString();
}

int Field::AsInteger() const { return static_cast<int>(AsInt64()); }

qint64 Field::AsInt64() const
{
    if (IsNull())
        return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. AsBoolean therefore reads 0.4 as
    // false.
    if (m_value.typeId() == QMetaType::Double)
        return static_cast<qint64>(std::llround(m_value.toDouble()));
    if (m_value.typeId() == QMetaType::QString)
        return m_value.toString().trimmed().toLongLong();
    return m_value.toLongLong();
}

double Field::AsDouble() const
{
    if (IsNull())
        return 0;
    if (m_value.typeId() == QMetaType::QString)
        return m_value.toString().trimmed().toDouble();
    return m_value.toDouble();
}

bool Field::AsBoolean() const { return !IsNull() && (m_value.typeId() == QMetaType::Bool ? m_value.toBool() : AsInt64() != 0); }

QDate Field::AsDate() const
{
    if (IsNull())
        return {};
    return m_value.typeId() == QMetaType::QDate ? m_value.toDate() : AsDateTime().date();
}

QTime Field::AsTime() const
{
    if (IsNull())
        return {};
    return m_value.typeId() == QMetaType::QTime ? m_value.toTime() : AsDateTime().time();
}

QDateTime Field::AsDateTime() const
{
    if (IsNull())
        return {};
    switch (m_value.typeId()) {
    case QMetaType::QDate:
        return QDateTime(m_value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // On the epoch's own day the whole part is zero, so 06:00 becomes 0.25 as a TDateTime.
        return QDateTime(epoch().date(), m_value.toTime());
    case QMetaType::QDateTime:
        return m_value.toDateTime();
    default:
        return FromTDateTime(AsDouble());
    }
}

TDateTime Field::AsTDateTime() const
{
    if (IsNull())
        return 0;
    // A date or a time of day is counted as it stands, without a local date and time built for it.
    switch (m_value.typeId()) {
    case QMetaType::QDate:
        return m_value.toDate().isValid() ? wallClock(m_value.toDate(), QTime(0, 0)) : 0;
    case QMetaType::QTime:
        return m_value.toTime().isValid() ? wallClock(epoch().date(), m_value.toTime()) : 0;
    default:
        return ToTDateTime(AsDateTime());
    }
}

QByteArray Field::AsBytes() const
{
    if (IsNull())
        return {};
    return m_value.typeId() == QMetaType::QByteArray ? m_value.toByteArray() : m_value.toString().toUtf8();
}

} // namespace platform::firebird
