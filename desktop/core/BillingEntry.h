#pragma once
// One row of BILLING (a time, expense or admin entry) as a typed record, and the one table of its
// columns through which every subsystem reads and writes it: the posting pipeline, billing, reversal,
// the Android import and the contract processing.
//
// Every column but ID may be NULL, and a NULL read stays NULL when the row is written back. Each
// member is a Nullable: it reads as the neutral value (0, false, empty text, an invalid date) and
// tells NULL apart with isNull(); clear() makes it NULL again.
//
//     Transaction& tr = fbData().TransWrite;
//     std::optional<BillingEntry> e = FindBillingEntry(tr, id);
//     e->QTY = 1.25;                       // typed; a double
//     if (e->TAXCODE.isNull()) ...          // NULL kept apart from 0
//     SaveBillingEntry(tr, *e);             // UPDATE OR INSERT by ID, every value bound
//
// The creation and update stamps (CREATEDON, CREATEDBY, UPDATEDON, UPDATEDBY) are read but never
// written: the database sets them (the update pair on every update, which the posting pipeline's
// stamp check relies on).
#include "platform/firebird/Field.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <concepts>
#include <optional>
#include <type_traits>
#include <vector>

namespace platform::firebird {
class Dataset;
class Query;
class Transaction;
} // namespace platform::firebird

namespace desktop {

using platform::firebird::TDateTime;

// A column value that may be NULL. An invalid date, time or timestamp is NULL.
template <typename T>
class Nullable {
public:
    Nullable() = default;
    Nullable(std::nullopt_t) {}
    Nullable(T value)
    {
        if constexpr (requires { value.isValid(); }) {
            if (!value.isValid())
                return;
        }
        m_value = std::move(value);
    }
    // Text from a literal and the like.
    template <typename U>
        requires(!std::is_arithmetic_v<T> && !std::same_as<std::remove_cvref_t<U>, Nullable> &&
                 !std::same_as<std::remove_cvref_t<U>, T> && !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> &&
                 std::convertible_to<U &&, T>)
    Nullable(U&& value) : Nullable(T(std::forward<U>(value)))
    {
    }

    bool isNull() const { return !m_value.has_value(); }
    void clear() { m_value.reset(); }
    // The value, or the neutral value of T for NULL.
    T value() const { return m_value.value_or(T{}); }
    operator T() const { return value(); }
    QString trimmed() const
        requires std::same_as<T, QString>
    {
        return value().trimmed();
    }

    // As a bound value or from a read one: NULL is an invalid QVariant; a flag is the small integer
    // 0 or 1 that the table holds.
    QVariant toVariant() const
    {
        if (isNull())
            return {};
        if constexpr (std::same_as<T, bool>)
            return *m_value ? 1 : 0;
        else
            return QVariant::fromValue(*m_value);
    }
    static Nullable fromVariant(const QVariant& v)
    {
        if (v.isNull() || !v.isValid())
            return {};
        return Nullable(v.value<T>());
    }

    // Two column values: NULL equals only NULL.
    template <std::same_as<Nullable> U>
    friend bool operator==(const Nullable& a, const U& b)
    {
        return a.m_value == b.m_value;
    }
    // A number column and a plain number: NULL reads as 0, as everywhere else.
    template <typename U>
        requires(std::is_arithmetic_v<T> && std::is_arithmetic_v<U>)
    friend bool operator==(const Nullable& a, const U& b)
    {
        return a.value() == b;
    }

private:
    std::optional<T> m_value;
};

struct BillingEntry {
    qint64 ID = 0; // from GEN_BILLING; 0 before a key is drawn
    Nullable<QString> BILLNO;
    Nullable<QString> EXTREF;
    Nullable<QString> ACCOUNTNR;
    Nullable<QString> EMPID;
    Nullable<QString> RATEID;
    Nullable<QDate> WORKDATE;
    Nullable<bool> SHOWBILL;
    Nullable<int> BILLTYPE;
    Nullable<QString> BILLCODE;
    Nullable<int> BILLABLE;
    Nullable<bool> BILLED;
    Nullable<QString> REFERENCE;
    Nullable<qint64> PROJECTID;
    Nullable<qint64> PROJECTSTAGE;
    Nullable<QTime> TIMESTART;
    Nullable<QTime> TIMEEND;
    Nullable<bool> MINCHARGE;
    Nullable<double> HOURS;
    Nullable<double> HOURSNOCHARGE;
    Nullable<double> QTY;
    Nullable<double> RATE;
    Nullable<int> TAXCODE;
    Nullable<double> TERMSPAYMENT;
    Nullable<QString> BRFDESCR;
    Nullable<QString> IMGSIGN;
    Nullable<QDateTime> CREATEDON;
    Nullable<QString> CREATEDBY;
    Nullable<QDateTime> UPDATEDON;
    Nullable<QString> UPDATEDBY;
    Nullable<int> RATETYPE;
    Nullable<bool> READYTOBILL;
    Nullable<bool> OTRATE;
    Nullable<bool> BILLSEP;
    Nullable<bool> BILLUNDONE;
    Nullable<bool> CONTRACTTIME;
    Nullable<double> QTYWOFF;
    Nullable<double> RATEWOFF;
    Nullable<bool> COMPAID;

    bool operator==(const BillingEntry&) const = default;
};

// A time of day as a day fraction (NULL: 0), and back: to the millisecond, the day part dropped (so
// that a time before midnight or past it wraps round).
TDateTime DayFraction(const QTime& time);
QTime TimeOfDay(TDateTime value);

// ---- the column table

enum class BillingColumnType { Key, Text, Integer, Money, Flag, Date, Time, Timestamp };

struct BillingColumn {
    QString name; // as in the table
    BillingColumnType type;
    bool written; // false for the stamps the database sets
    QVariant (*get)(const BillingEntry&); // NULL as an invalid QVariant
    void (*set)(BillingEntry&, const QVariant&);
};

// Every column of BILLING in the table's order.
const std::vector<BillingColumn>& BillingColumns();
// The column of that name (any case); nullptr when BILLING has none.
const BillingColumn* FindBillingColumn(const QString& name);
// "ID, BILLNO, ..., COMPAID": the select list of every column.
const QString& BillingSelectList();

// ---- reading

// The current row of a select or dataset; columns it does not return stay NULL. Raises when the
// select is past its last row.
BillingEntry ReadBillingEntry(const platform::firebird::Query& query);
BillingEntry ReadBillingEntry(const platform::firebird::Dataset& dataset);
// The stored row, read in the given transaction (started when it is not running); nullopt when
// there is none.
std::optional<BillingEntry> FindBillingEntry(platform::firebird::Transaction& tr, qint64 id);

// ---- writing (in the given transaction, started when it is not running; the caller commits)

// A new row. With ID 0 the table's trigger draws the key, which is put into the entry.
void InsertBillingEntry(platform::firebird::Transaction& tr, BillingEntry& entry);
// The stored row of the entry's ID; false when there is none.
bool UpdateBillingEntry(platform::firebird::Transaction& tr, const BillingEntry& entry);
// Updates the row of the entry's ID, or inserts it when there is none.
void SaveBillingEntry(platform::firebird::Transaction& tr, const BillingEntry& entry);
// The entry's texts in BILLINGNOTES (key: the entry's ID): a new row (an existing one is the
// database's error), or updated or inserted.
void InsertBillingNotes(platform::firebird::Transaction& tr, qint64 id, const QString& notes, const QString& workText);
void SaveBillingNotes(platform::firebird::Transaction& tr, qint64 id, const QString& notes, const QString& workText);

} // namespace desktop
