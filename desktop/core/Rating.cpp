/*
 * Answers the money questions of a timesheet entry by trying database look-ups from the most
 * specific source to the most general. In those chains a result of 0 means nothing was found and
 * sends control to the next source. Queries go through RatingLookup or the shared fact reads, so
 * an open RatingScope answers a repeated question from memory, while the admin-time sum goes past
 * it. Values are bound to a query's names by position, so each value list must keep the order of
 * the names. What depends on the customer's rate group for an activity comes through
 * groupActivityRate.
 */
#include "desktop/core/Rating.h"
#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"
#include "platform/firebird/Field.h"

#include <QVarLengthArray>

#include <cmath>
#include <limits>
#include <optional>

namespace desktop {

using platform::firebird::Field;
using platform::firebird::ReadTable;

namespace {

// The first column of the first row of a rating look-up; nullopt when there is no row.
std::optional<Field> firstValue(const RatingQuery& query, std::initializer_list<QVariant> values)
{
    const ReadTable rows = RatingLookup(query, values);
    if (rows.empty())
        return std::nullopt;
    return rows.field(0, 0);
}

// There is no test for an empty result: the rate chains rely on a look-up without a row reading as
// 0, the same as no rate.
double firstDouble(const RatingQuery& query, std::span<const QVariant> values) { return RatingLookup(query, values).field(0, 0).AsDouble(); }

double firstDouble(const RatingQuery& query, std::initializer_list<QVariant> values)
{
    // The span only points at the list's values, which live until the caller's full expression
    // ends, so it must not be kept beyond this call.
    return firstDouble(query, std::span<const QVariant>(values.begin(), values.size()));
}

// A row counts whatever it holds, so a rate row with the value 0 is still found here, though the
// rate look-ups skip it.
bool anyRow(const RatingQuery& query, std::initializer_list<QVariant> values) { return !RatingLookup(query, values).empty(); }

// A boolean column read as the 0/1 that the flags of the rate tables are compared with.
QString flagOf(const QString& column) { return QStringLiteral("IIF(COALESCE(%1, 0) <> 0, 1, 0)").arg(column); }

// The customer's and the employee's rate (or default quantity) look-up of a column; `extra` narrows
// the rows further (out-of-hours flag, hour band) by the values named `extraNames`, which follow the
// look-up's own. Each caller makes its pair once.
struct RateLookups {
    // The filter %1 <> 0 comes before FIRST 1, so a zero row gives way to the next one: with the
    // employee's own row at 0 and another employee's at 45, the customer look-up yields 45. Its
    // ORDER BY puts the employee's own row first, then the lowest ID. The names here fix the order
    // in which customerRateValue and employeeRateValue must list their values.
    RateLookups(const QString& column, const QString& extra, const QStringList& extraNames)
        : customer(QStringLiteral("SELECT FIRST 1 %1 FROM CUSTOMERRATE WHERE ACCOUNTNR = :ACCOUNT AND RATETYPE = :RATETYPE"
                                  " AND RATEID = :CODE AND %1 <> 0 %2"
                                  " ORDER BY IIF(EMPID = :USERKEY, 0, 1), ID")
                       .arg(column, extra),
                   QStringList{QStringLiteral("ACCOUNT"), QStringLiteral("USERKEY"), QStringLiteral("RATETYPE"), QStringLiteral("CODE")} +
                       extraNames,
                   RatingQuery::FirstRow),
          employee(QStringLiteral("SELECT FIRST 1 %1 FROM EMPLOYEERATE WHERE USERID = :USERKEY AND RATETYPE = :RATETYPE"
                                  " AND RATEID = :CODE AND %1 <> 0 %2 ORDER BY ID")
                       .arg(column, extra),
                   QStringList{QStringLiteral("USERKEY"), QStringLiteral("RATETYPE"), QStringLiteral("CODE")} + extraNames,
                   RatingQuery::FirstRow)
    {
    }
    const RatingQuery customer;
    const RatingQuery employee;
};

// The out-of-hours flag of a rate row, as the look-ups of activity rates compare it.
const QString& otRateFilter()
{
    static const QString filter = QStringLiteral("AND %1 = :OT").arg(flagOf(QStringLiteral("OTRATE")));
    return filter;
}

// The look-up's own values, then its extra ones.
using RateValues = QVarLengthArray<QVariant, 8>;

// The order must match RateLookups, which appends extraNames after its own names. The longest list
// here has six values (four own, plus flag and hours), so it stays within the array's inline room.
RateValues rateValues(std::initializer_list<QVariant> own, std::initializer_list<QVariant> extra)
{
    RateValues values(own.begin(), own.end());
    values.append(extra.begin(), qsizetype(extra.size()));
    return values;
}

// The customer's value for a code: the employee's own row first, then any employee's.
double customerRateValue(const RateLookups& lookups, const QString& account, int userKey, int rateType, const QString& code,
                         std::initializer_list<QVariant> extra)
{
    // The values stay in a named array because the span passed on does not own them. A user key of
    // -1 matches no own row, yet another employee's row for the customer can still answer.
    const RateValues values = rateValues({account, userKey, rateType, code}, extra);
    return firstDouble(lookups.customer, std::span<const QVariant>(values.cbegin(), values.cend()));
}

double employeeRateValue(const RateLookups& lookups, int userKey, int rateType, const QString& code, std::initializer_list<QVariant> extra)
{
    const RateValues values = rateValues({userKey, rateType, code}, extra);
    return firstDouble(lookups.employee, std::span<const QVariant>(values.cbegin(), values.cend()));
}

// The activity's row in the customer's rate group; none when the customer has no rate group. Each
// caller reads only the columns it needs, by their place in the look-up's select (a rating asks the
// row some six times, each time for another column).
class GroupActivityRate {
public:
    // Expects a table with a row in it; groupActivityRate makes sure of that before it builds one.
    explicit GroupActivityRate(ReadTable row) : m_row(std::move(row)) {}
    // The places 0 to 8 follow the select of GroupRateFacts: RATE, OTRATE, MINCHARGE, CHARGEUNIT,
    // OVERRIDE, BILLSEPERATE, TERMCODE, TERMID, TERMPERCENT. A column added or moved there shifts
    // what these methods read, without any error from the compiler.
    double rate() const { return m_row.field(0, 0).AsDouble(); }
    double otRate() const { return m_row.field(0, 1).AsDouble(); }
    double minCharge() const { return m_row.field(0, 2).AsDouble(); }
    double chargeUnit() const { return m_row.field(0, 3).AsDouble(); }
    bool rateOverride() const { return m_row.field(0, 4).AsBoolean(); }
    bool billSeparate() const { return m_row.field(0, 5).AsBoolean(); }
    // None when its term code has no TERMCODES row (the term code a NULL reads as 0, as the terms
    // look it up).
    std::optional<double> termPercent() const
    {
        // Tests the joined TERMCODES key, not the percentage, so that a term of 0 percent still
        // counts as a term.
        if (m_row.field(0, 7).IsNull())
            return std::nullopt;
        return m_row.field(0, 8).AsDouble();
    }

private:
    ReadTable m_row;
};

// None also covers a customer in a rate group that has no row for this activity, so callers cannot
// tell the two apart.
std::optional<GroupActivityRate> groupActivityRate(const QString& activityCode, const QString& account)
{
    ReadTable q = GroupRateFacts(activityCode, account);
    if (q.empty())
        return std::nullopt;
    return GroupActivityRate(std::move(q));
}

// The amount less the term's percentage, to cents.
double afterTerms(double percent, double amount) { return maker::RoundHalfUp(amount - amount * percent / 100.0, -2); }

// Quantities are kept to cents, units and quantities are compared in ten-thousandths so that binary
// fractions (0.90 / 0.30) cannot add a unit.
constexpr double kQuantityScale = 10000.0;

} // namespace

QString GroupActivityRateJoin(const QString& rate, const QString& entry, const QString& customer)
{
    // The LEFT JOIN keeps an entry without a matching rate, with NULL in the rate columns. The
    // three names go into the SQL as text, not as bound values, so they must be plain aliases.
    // Neither entry nor customer may be called G, since the inner select would then take that name
    // for its own table.
    return QStringLiteral(" LEFT JOIN ACTIVITYRATE %1 ON %1.ID = (SELECT FIRST 1 G.ID FROM ACTIVITYRATE G"
                          " WHERE G.ACTIVITYCODE = %2.RATEID AND G.RATEID = %3.RATEID AND %3.RATEID <> '' ORDER BY G.ID) ")
        .arg(rate, entry, customer);
}

int GetUserKey(const QString& empId)
{
    static const RatingQuery query(QStringLiteral("SELECT FIRST 1 ID FROM ZYNUSERS WHERE EMPID = :EMPID ORDER BY ID"), {QStringLiteral("EMPID")},
                                   RatingQuery::FirstRow);
    const auto key = firstValue(query, {empId});
    // The optional tells a missing employee from a stored key, whatever its value, so -1 is given
    // only when no row was found.
    return key ? key->AsInteger() : -1;
}

QString GetCustomerRateGroup(const QString& account)
{
    return CustomerFacts(account).field(0, QStringLiteral("RATEID")).AsString();
}

double GetActivityRate(const QString& activityCode, const QString& empId, const QString& account, bool outOfHours)
{
    // Static because each RatingQuery takes a new slot when it is made: a pair built on each call
    // would never meet its kept answers and would lengthen the scope's slot list each time.
    static const RateLookups rates(QStringLiteral("RATEVALUE"), otRateFilter(), {QStringLiteral("OT")});
    const int userKey = GetUserKey(empId);
    const QVariant ot = outOfHours ? 1 : 0;
    // A customer row made for another employee comes before the employee's own general rate: with
    // 45 there and 60 in EMPLOYEERATE, the result is 45.
    if (const double rate = customerRateValue(rates, account, userKey, kRateActivity, activityCode, {ot}))
        return rate;
    if (const double rate = employeeRateValue(rates, userKey, kRateActivity, activityCode, {ot}))
        return rate;
    const auto group = groupActivityRate(activityCode, account);
    if (!group)
        return 0;
    // The out-of-hours amount does not fall back to the normal one: with RATE 50 and OTRATE 0, an
    // out-of-hours entry gets 0.
    return outOfHours ? group->otRate() : group->rate();
}

double GetActivityRateForHours(const QString& activityCode, const QString& empId, const QString& account, bool outOfHours,
                               double hours)
{
    // HRMIN and HRMAX are whole hours: the hours are compared as they are, not cast to the column's type.
    static const RateLookups bandRates(QStringLiteral("RATEVALUE"),
                                       otRateFilter() + QStringLiteral(" AND HRMIN <= CAST(:HOURS AS DOUBLE PRECISION)"
                                                                       " AND HRMAX >= CAST(:HOURS AS DOUBLE PRECISION)"),
                                       {QStringLiteral("OT"), QStringLiteral("HOURS")});
    // Only CUSTOMERRATE is asked, with no step to the employee's or the group's rate. Hours of 7.5
    // fit neither a band of 0 to 7 nor one of 8 to 12, so those two bands give 0.
    return customerRateValue(bandRates, account, GetUserKey(empId), kRateActivity, activityCode, {outOfHours ? 1 : 0, hours});
}

double GetExpenseRate(const QString& expenseCode, const QString& empId, const QString& account)
{
    static const RateLookups rates(QStringLiteral("RATEVALUE"), QString(), {});
    const int userKey = GetUserKey(empId);
    if (const double rate = customerRateValue(rates, account, userKey, kRateExpense, expenseCode, {}))
        return rate;
    if (const double rate = employeeRateValue(rates, userKey, kRateExpense, expenseCode, {}))
        return rate;
    // Expense rates of a group are in EXPENSERATE, so groupActivityRate cannot serve here. The
    // test on RATEID also drops a customer whose group is NULL, as a comparison with NULL is not
    // true.
    static const RatingQuery groupRate(QStringLiteral("SELECT FIRST 1 E.RATE FROM ACCCUSTOMER C JOIN EXPENSERATE E ON E.RATEID = C.RATEID"
                                                      " WHERE C.ACCOUNTNR = :ACCOUNT AND C.RATEID <> '' AND E.EXPCODE = :CODE ORDER BY E.ID"),
                                       {QStringLiteral("ACCOUNT"), QStringLiteral("CODE")}, RatingQuery::FirstRow);
    return firstDouble(groupRate, {account, expenseCode});
}

double GetDefaultCallOutRate(int userKey, int callOut)
{
    // Any value other than 0 becomes 1, because the SQL compares it with a flag that is only 0 or
    // 1.
    const QVariant flag = callOut ? 1 : 0;
    static const QString isCallOut = flagOf(QStringLiteral("A.CALLOUT"));
    static const RatingQuery employeeRate(QStringLiteral("SELECT FIRST 1 E.RATEVALUE FROM EMPLOYEERATE E"
                                                         " JOIN ACTIVITY A ON A.ACTIVITYCODE = E.RATEID"
                                                         " WHERE E.USERID = :USERKEY AND E.RATETYPE = 1 AND E.DEFAULTRATE = 1"
                                                         " AND %1 = :CALLOUT AND E.RATEVALUE <> 0 ORDER BY E.ID")
                                              .arg(isCallOut),
                                          {QStringLiteral("USERKEY"), QStringLiteral("CALLOUT")}, RatingQuery::FirstRow);
    // The fallback takes its default mark from ACTIVITY, where the employee look-up takes it from
    // EMPLOYEERATE. It is tied to no customer or rate group: the lowest ACTIVITYRATE ID among the
    // default activities decides.
    static const RatingQuery activityRate(QStringLiteral("SELECT FIRST 1 R.RATE FROM ACTIVITYRATE R JOIN ACTIVITY A ON A.ACTIVITYCODE = R.ACTIVITYCODE"
                                                         " WHERE A.DEFAULTRATE = 1 AND %1 = :CALLOUT ORDER BY R.ID")
                                              .arg(isCallOut),
                                          {QStringLiteral("CALLOUT")}, RatingQuery::FirstRow);
    if (const double rate = firstDouble(employeeRate, {userKey, flag}))
        return rate;
    return firstDouble(activityRate, {flag});
}

// Stops after the customer's and the employee's rows, since the rate group is not asked for
// quantities; 0 means there is no default.
double GetDefaultQty(const QString& code, const QString& empId, const QString& account, int rateType)
{
    static const RateLookups quantities(QStringLiteral("DEFAULTQTY"), QString(), {});
    const int userKey = GetUserKey(empId);
    if (const double qty = customerRateValue(quantities, account, userKey, rateType, code, {}))
        return qty;
    return employeeRateValue(quantities, userKey, rateType, code, {});
}

double RoundToChargeUnit(const QString& activityCode, const QString& account, double quantity)
{
    const auto group = groupActivityRate(activityCode, account);
    // A unit that rounds to 0 ten-thousandths is treated like a missing one, which also keeps the
    // division below from dividing by zero.
    const qint64 unit = group ? std::llround(group->chargeUnit() * kQuantityScale) : 0;
    if (unit == 0)
        return 0;
    const qint64 q = std::llround(quantity * kQuantityScale);
    qint64 units = q / unit; // cut toward zero
    // With a unit of 0.0001, a quantity of 214749 makes 2147490000 units, above the limit of
    // 2147483647, so the result is 0, the same answer as for no charge unit.
    if (units > std::numeric_limits<qint32>::max() || units < std::numeric_limits<qint32>::min())
        return 0; // more units than the count can hold
    // A remainder means a started unit, which is charged whole: 1.10 in units of 0.25 is 11000 /
    // 2500 = 4 with 1000 left, so 5 units, or 1.25. An exact multiple such as 0.90 in units of
    // 0.30 stays at 3.
    if (q % unit != 0)
        ++units;
    return static_cast<double>(units * unit) / kQuantityScale;
}

double GetMinCharge(const QString& activityCode, const QString& account)
{
    const auto group = groupActivityRate(activityCode, account);
    return group ? group->minCharge() : 0;
}

double CalcTermsPayment(const QString& activityCode, const QString& account, double amount)
{
    const ReadTable customer = CustomerFacts(account);
    // A customer term of 0 percent ends the search here and returns the full amount rounded to
    // cents; the activity's term is asked only when no TERMCODES row was joined.
    if (!customer.field(0, QStringLiteral("TERMID")).IsNull()) // the customer's term code has a row
        return afterTerms(customer.field(0, QStringLiteral("TERMPERCENT")).AsDouble(), amount);
    const auto group = groupActivityRate(activityCode, account);
    if (const auto percent = group ? group->termPercent() : std::nullopt)
        return afterTerms(*percent, amount);
    // 0 stands for no term at all, not for a payment of nothing, so a caller must tell it apart
    // before using it as an amount.
    return 0;
}

int GetDefaultBillType(const QString& account, const QString& code, int rateType)
{
    switch (rateType) {
    case kRateAdmin:
        return 3;
    case kRateActivity: {
        const Field type = ActivityFacts(code).field(0, QStringLiteral("BILLTYPE"));
        // An activity whose bill type is NULL counts as billable.
        return type.IsNull() ? 1 : type.AsInteger();
    }
    case kRateExpense: {
        static const RatingQuery query(QStringLiteral("SELECT FIRST 1 E.BILLABLE FROM ACCCUSTOMER C"
                                                      " JOIN EXPENSERATE E ON E.RATEID = C.RATEID"
                                                      " WHERE C.ACCOUNTNR = :ACCOUNT AND C.RATEID <> '' AND E.EXPCODE = :CODE"
                                                      " ORDER BY E.ID"),
                                       {QStringLiteral("ACCOUNT"), QStringLiteral("CODE")}, RatingQuery::FirstRow);
        // Read through firstValue to tell a missing row from a false flag: no row gives 1, a row
        // with BILLABLE false gives 2.
        const auto billable = firstValue(query, {account, code});
        if (!billable)
            return 1;
        return billable->AsBoolean() ? 1 : 2;
    }
    default:
        throw maker::EZYNError(QStringLiteral("No default bill type for rate type %1").arg(rateType));
    }
}

bool GetRateOverride(const QString& activityCode, const QString& account)
{
    const auto group = groupActivityRate(activityCode, account);
    // Without a group row the answer is true, the opposite of GetBillSeparate, which then answers
    // false.
    return group ? group->rateOverride() : true;
}

bool GetBillSeparate(const QString& activityCode, const QString& account)
{
    const auto group = groupActivityRate(activityCode, account);
    return group && group->billSeparate();
}

int GetCodeTaxCode(int rateType, const QString& code)
{
    // Shares the ActivityFacts read with GetDefaultBillType, so inside a scope asking both about
    // one activity costs one query.
    if (rateType == kRateActivity)
        return ActivityFacts(code).field(0, QStringLiteral("TAXCODE")).AsInteger();
    if (rateType == kRateExpense) {
        static const RatingQuery query(QStringLiteral("SELECT TAXCODE FROM EXPENSECODE WHERE EXPCODE = :CODE"), {QStringLiteral("CODE")},
                                       RatingQuery::FirstRow);
        return RatingLookup(query, {code}).field(0, 0).AsInteger();
    }
    throw maker::EZYNError(QStringLiteral("No tax code for rate type %1").arg(rateType));
}

bool AdminTimeExceeded(const QString& empId, const QDate& date)
{
    // Qt counts Monday as 1 and Sunday as 7. An invalid date gives 0, which passes the weekend
    // test and makes WeekdayQueries::day raise an error.
    const int weekday = date.dayOfWeek();
    if (weekday > 5)
        return false; // no working hours on a weekend day to measure admin time against
    // The weekday is part of the column name and cannot be a bound value, so each day has its own
    // query, with DAY01START for Monday. The aliases let the code below read any day by the same
    // names.
    static const WeekdayQueries adminDay(QStringLiteral("SELECT FIRST 1 U.ALLOWEDADMIN, W.%1START AS DAYSTART, W.%1END AS DAYEND"
                                                        " FROM ZYNUSERS U LEFT JOIN WORKWEEK W ON W.ID = U.WORKWEEK"
                                                        " WHERE U.EMPID = :EMPID ORDER BY U.ID"),
                                         {QStringLiteral("EMPID")}, RatingQuery::FirstRow);
    const ReadTable user = RatingLookup(adminDay.day(weekday), {empId});
    const double allowed = user.field(0, QStringLiteral("ALLOWEDADMIN")).AsDouble();
    // A TDateTime counts in days, so the difference is a fraction of a day: 09:00 to 17:00 is one
    // third, times 24 gives 8 hours.
    const double dayHours =
        (user.field(0, QStringLiteral("DAYEND")).AsTDateTime() - user.field(0, QStringLiteral("DAYSTART")).AsTDateTime()) * 24.0;
    // the day's entries as they stand now, never from what a rating scope read
    const double adminHours = CoreReads()
                                  .Value(QStringLiteral("SELECT SUM(QTY) FROM BILLING WHERE EMPID = :EMPID AND RATETYPE = 3"
                                                        " AND WORKDATE = :WORKDATE"),
                                         {{QStringLiteral("EMPID"), empId}, {QStringLiteral("WORKDATE"), date}})
                                  .AsDouble();
    // Without this test an allowance of 0 would count as reached on a day with no admin time, and
    // a day without hours would divide by zero.
    if (adminHours == 0 || dayHours == 0)
        return false; // no admin time, or a day without working hours
    // The allowance is a percentage of the day, and reaching it is enough: 2 admin hours in an
    // 8-hour day are 25 percent, so an allowance of 25 gives true.
    return allowed <= adminHours / dayHours * 100.0;
}

bool HasCustomerRates(const QString& account)
{
    static const RatingQuery query(QStringLiteral("SELECT FIRST 1 ID FROM CUSTOMERRATE WHERE ACCOUNTNR = :ACCOUNT"), {QStringLiteral("ACCOUNT")},
                                   RatingQuery::FirstRow);
    // Rows of every rate type and employee count.
    return anyRow(query, {account});
}

bool CustomerRateExists(const QString& code, int rateType, const QString& account)
{
    static const RatingQuery query(QStringLiteral("SELECT FIRST 1 ID FROM CUSTOMERRATE WHERE ACCOUNTNR = :ACCOUNT AND RATETYPE = :RATETYPE"
                                                  " AND RATEID = :CODE"),
                                   {QStringLiteral("ACCOUNT"), QStringLiteral("RATETYPE"), QStringLiteral("CODE")}, RatingQuery::FirstRow);
    // Looks at no employee, hour band or out-of-hours flag, so true does not promise that
    // GetActivityRate finds a customer rate for a given entry.
    return anyRow(query, {account, rateType, code});
}

} // namespace desktop
