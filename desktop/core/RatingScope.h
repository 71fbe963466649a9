#pragma once
// One save's rating reads each fact once.
//
// Rating an entry asks the same facts several times: the customer (rate group, term, out-of-hours
// flag), the activity (bill type, tax code, call-out flag), the activity's row in the customer's rate
// group (rate, charge unit, minimum charge, term), the employee's key and work day. While a
// RatingScope lives, the rating look-ups (RatingLookup) read each of them once, with the read
// transaction kept running, and answer the same look-up again from the rows read; when the scope ends
// they are dropped, so the next save reads afresh and sees every change to a rate table at once.
// Without a scope every look-up reads. The order of the look-ups is that of the routines themselves.
//
//   RatingScope scope;                      // at the start of a save
//   ... GetActivityRate, RoundToChargeUnit, GetMinCharge, CalcTermsPayment, CheckOutOfHours ...
//
// Only reads of the rate and master tables in the data module's read transaction go through it; the
// entries themselves (used contract hours, admin time, the caller's uncommitted rows) are always read.
// The data module knows its open scope; one at a time, on the main thread: a scope opened inside
// another one leaves the outer in charge.
#include "platform/firebird/Reader.h"

#include <QStringList>
#include <QVariant>
#include <deque>
#include <initializer_list>
#include <memory>
#include <span>

namespace desktop {

// A look-up of the rating routines: its select, the names its values are bound to, in the order the
// values are given, and whether its callers read every row it gives or only the first (a rate, a
// key, the facts of one code or customer). Made once (a static of the routine that asks it), so that a
// scope answers it again by its values alone, building neither a parameter map nor a key from the
// select.
//
//   static const RatingQuery query(QStringLiteral("SELECT TAXCODE FROM EXPENSECODE WHERE EXPCODE = :CODE"), {QStringLiteral("CODE")},
//                                  RatingQuery::FirstRow);
//   const ReadTable rows = RatingLookup(query, {code});   // that row, or none
class RatingQuery {
public:
    enum Rows { AllRows, FirstRow };
    RatingQuery(QString sql, QStringList names, Rows rows = AllRows);
    RatingQuery(const RatingQuery&) = delete;
    RatingQuery& operator=(const RatingQuery&) = delete;

    const QString& sql() const { return m_sql; }
    const QStringList& names() const { return m_names; }
    Rows rows() const { return m_rows; }
    // The look-up's own number, where a scope keeps its answers.
    int slot() const { return m_slot; }

private:
    QString m_sql;
    QStringList m_names;
    Rows m_rows;
    int m_slot;
};

// The same look-up for each weekday, its select naming that day's columns: "%1" in the text stands for
// "DAY01" (Monday) to "DAY07".
class WeekdayQueries {
public:
    WeekdayQueries(const QString& sql, const QStringList& names, RatingQuery::Rows rows = RatingQuery::AllRows);
    // 1 (Monday) to 7; another day raises.
    const RatingQuery& day(int weekday) const;

private:
    std::deque<RatingQuery> m_days;
};

class RatingScope {
public:
    RatingScope();
    ~RatingScope();
    RatingScope(const RatingScope&) = delete;
    RatingScope& operator=(const RatingScope&) = delete;

private:
    friend platform::firebird::ReadTable RatingLookup(const RatingQuery& query, std::span<const QVariant> values);
    friend platform::firebird::ReadTable ActivityFacts(const QString& activityCode);
    friend platform::firebird::ReadTable CustomerFacts(const QString& account);
    friend platform::firebird::ReadTable GroupRateFacts(const QString& activityCode, const QString& account);
    struct Memo;
    // The open scope's look-ups; null outside a scope.
    static Memo* open();
    // The facts of one row each (below), with the last answer of each kept apart.
    enum class Fact { Activity, Customer, GroupRate };
    static platform::firebird::ReadTable fact(Fact which, const QString& first, const QString& second, const RatingQuery& query,
                                              std::initializer_list<QVariant> values);
    std::unique_ptr<Memo> m_memo; // null in a scope opened inside another
};

// Runs a look-up of the rating routines with its values (one per name of the query, in that order)
// in the data module's read transaction: read once per RatingScope, or every time outside one.
platform::firebird::ReadTable RatingLookup(const RatingQuery& query, std::span<const QVariant> values);
inline platform::firebird::ReadTable RatingLookup(const RatingQuery& query, std::initializer_list<QVariant> values)
{
    return RatingLookup(query, std::span<const QVariant>(values.begin(), values.size()));
}

// The facts that several routines take from one row, read in one look-up:
// the activity's BILLTYPE, TAXCODE and CALLOUT;
platform::firebird::ReadTable ActivityFacts(const QString& activityCode);
// the customer's RATEID, NOOTHRS and TERMCODE, with TERMID and TERMPERCENT of that term code's
// TERMCODES row (NULL when it has none);
platform::firebird::ReadTable CustomerFacts(const QString& account);
// the activity's first row in the customer's rate group: RATE, OTRATE, MINCHARGE, CHARGEUNIT, OVERRIDE,
// BILLSEPERATE and TERMCODE, with TERMID and TERMPERCENT of the TERMCODES row its term code (NULL
// read as 0) names; no row when the customer has no rate group or the group no row for the activity.
// Inside a scope, the same fact asked again straight after (as the routines of one rating ask it) is
// answered without building the look-up's key.
platform::firebird::ReadTable GroupRateFacts(const QString& activityCode, const QString& account);

} // namespace desktop
