#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace platform::firebird {

// Days since 1899-12-30 with the time as the fraction of a day, as the rating and posting rules compute.
using TDateTime = double;
TDateTime ToTDateTime(const QDateTime& value);
QDateTime FromTDateTime(TDateTime value);

// One column value of the current row. NULL, and a field of a query that returned no row, read as
// neutral values: empty text, 0, false, an invalid date.
class Field {
public:
    Field() = default;
    Field(QString name, QVariant value) : m_name(std::move(name)), m_value(std::move(value)) {}

    const QString& Name() const { return m_name; }
    bool IsNull() const { return m_value.isNull() || !m_value.isValid(); }
    const QVariant& Value() const { return m_value; }

    QString AsString() const;
    int AsInteger() const;
    qint64 AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    QDate AsDate() const;
    QTime AsTime() const;
    QDateTime AsDateTime() const;
    TDateTime AsTDateTime() const;
    QByteArray AsBytes() const;

private:
    QString m_name;
    QVariant m_value;
};

} // namespace platform::firebird
