#include "desktop/core/Rating.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"
#include "platform/firebird/Field.h"
#include "platform/firebird/Query.h"

#include <cmath>
#include <limits>
#include <optional>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;

std::unique_ptr<Query> OpenCoreQuery(const QString& sql, const QVariantMap& params, Transaction* within)
{
    TfbData& data = fbData();
    auto q = std::make_unique<Query>(data.zynDB, within ? *within : data.TransRead, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q->SetParam(it.key(), it.value());
    q->ExecQuery();
    return q;
}

namespace {

// The first column of the first row; nullopt when there is no row.
std::optional<platform::firebird::Field> firstValue(const QString& sql, const QVariantMap& params)
{
    const auto q = OpenCoreQuery(sql, params);
    if (q->Eof())
        return std::nullopt;
    return q->Fields(0);
}

double firstDouble(const QString& sql, const QVariantMap& params)
{
    const auto v = firstValue(sql, params);
    return v ? v->AsDouble() : 0;
}

bool anyRow(const QString& sql, const QVariantMap& params) { return !OpenCoreQuery(sql, params)->Eof(); }

// A boolean column read as the 0/1 that the flags of the rate tables are compared with.
QString flagOf(const QString& column) { return QStringLiteral("IIF(COALESCE(%1, 0) <> 0, 1, 0)").arg(column); }

// The customer's rate (or default quantity) for a code: the employee's own row first, then any
// employee's. `extra` narrows the rows further (out-of-hours flag, hour band).
double customerRateValue(const QString& column, const QString& account, int userKey, int rateType, const QString& code,
                         const QString& extra, QVariantMap params)
{
    params.insert(QStringLiteral("ACCOUNT"), account);
    params.insert(QStringLiteral("USERKEY"), userKey);
    params.insert(QStringLiteral("RATETYPE"), rateType);
    params.insert(QStringLiteral("CODE"), code);
    return firstDouble(QStringLiteral("SELECT FIRST 1 %1 FROM CUSTOMERRATE WHERE ACCOUNTNR = :ACCOUNT AND RATETYPE = :RATETYPE"
                                      " AND RATEID = :CODE AND %1 <> 0 %2"
                                      " ORDER BY IIF(EMPID = :USERKEY, 0, 1), ID")
                           .arg(column, extra),
                       params);
}

double employeeRateValue(const QString& column, int userKey, int rateType, const QString& code, const QString& extra,
                         QVariantMap params)
{
    params.insert(QStringLiteral("USERKEY"), userKey);
    params.insert(QStringLiteral("RATETYPE"), rateType);
    params.insert(QStringLiteral("CODE"), code);
    return firstDouble(QStringLiteral("SELECT FIRST 1 %1 FROM EMPLOYEERATE WHERE USERID = :USERKEY AND RATETYPE = :RATETYPE"
                                      " AND RATEID = :CODE AND %1 <> 0 %2 ORDER BY ID")
                           .arg(column, extra),
                       params);
}

// The activity's row in the customer's rate group; none when the customer has no rate group.
struct GroupActivityRate {
    double rate = 0;
    double otRate = 0;
    double minCharge = 0;
    double chargeUnit = 0;
    bool override = false;
    bool billSeparate = false;
    int termCode = 0;
};

std::optional<GroupActivityRate> groupActivityRate(const QString& activityCode, const QString& account)
{
    const auto q = OpenCoreQuery(QStringLiteral("SELECT FIRST 1 R.RATE, R.OTRATE, R.MINCHARGE, R.CHARGEUNIT, R.OVERRIDE,"
                                                " R.BILLSEPERATE, R.TERMCODE FROM ACCCUSTOMER C"
                                                " JOIN ACTIVITYRATE R ON R.RATEID = C.RATEID"
                                                " WHERE C.ACCOUNTNR = :ACCOUNT AND C.RATEID <> '' AND R.ACTIVITYCODE = :CODE"
                                                " ORDER BY R.ID"),
                                 {{QStringLiteral("ACCOUNT"), account}, {QStringLiteral("CODE"), activityCode}});
    if (q->Eof())
        return std::nullopt;
    GroupActivityRate r;
    r.rate = q->FieldByName(QStringLiteral("RATE")).AsDouble();
    r.otRate = q->FieldByName(QStringLiteral("OTRATE")).AsDouble();
    r.minCharge = q->FieldByName(QStringLiteral("MINCHARGE")).AsDouble();
    r.chargeUnit = q->FieldByName(QStringLiteral("CHARGEUNIT")).AsDouble();
    r.override = q->FieldByName(QStringLiteral("OVERRIDE")).AsBoolean();
    r.billSeparate = q->FieldByName(QStringLiteral("BILLSEPERATE")).AsBoolean();
    r.termCode = q->FieldByName(QStringLiteral("TERMCODE")).AsInteger();
    return r;
}

// The amount less the term's percentage, to cents; nullopt when the term code has no row.
std::optional<double> afterTerms(int termCode, double amount)
{
    const auto percent = firstValue(QStringLiteral("SELECT TERMPERCENT FROM TERMCODES WHERE ID = :ID"),
                                    {{QStringLiteral("ID"), termCode}});
    if (!percent)
        return std::nullopt;
    return maker::RoundHalfUp(amount - amount * percent->AsDouble() / 100.0, -2);
}

// Quantities are kept to cents, units and quantities are compared in ten-thousandths so that binary
// fractions (0.90 / 0.30) cannot add a unit.
constexpr double kQuantityScale = 10000.0;

} // namespace

int GetUserKey(const QString& empId)
{
    const auto key = firstValue(QStringLiteral("SELECT FIRST 1 ID FROM ZYNUSERS WHERE EMPID = :EMPID ORDER BY ID"),
                                {{QStringLiteral("EMPID"), empId}});
    return key ? key->AsInteger() : -1;
}

QString GetCustomerRateGroup(const QString& account)
{
    const auto group = firstValue(QStringLiteral("SELECT RATEID FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNT"),
                                  {{QStringLiteral("ACCOUNT"), account}});
    return group ? group->AsString() : QString();
}

double GetActivityRate(const QString& activityCode, const QString& empId, const QString& account, bool outOfHours)
{
    const int userKey = GetUserKey(empId);
    const QString otFilter = QStringLiteral("AND %1 = :OT").arg(flagOf(QStringLiteral("OTRATE")));
    const QVariantMap ot{{QStringLiteral("OT"), outOfHours ? 1 : 0}};
    if (const double rate = customerRateValue(QStringLiteral("RATEVALUE"), account, userKey, kRateActivity, activityCode,
                                              otFilter, ot))
        return rate;
    if (const double rate = employeeRateValue(QStringLiteral("RATEVALUE"), userKey, kRateActivity, activityCode, otFilter, ot))
        return rate;
    const auto group = groupActivityRate(activityCode, account);
    if (!group)
        return 0;
    return outOfHours ? group->otRate : group->rate;
}

double GetActivityRateForHours(const QString& activityCode, const QString& empId, const QString& account, bool outOfHours,
                               double hours)
{
    // HRMIN and HRMAX are whole hours: the hours are compared as they are, not cast to the column's type.
    const QString filter = QStringLiteral("AND %1 = :OT AND HRMIN <= CAST(:HOURS AS DOUBLE PRECISION)"
                                          " AND HRMAX >= CAST(:HOURS AS DOUBLE PRECISION)")
                               .arg(flagOf(QStringLiteral("OTRATE")));
    return customerRateValue(QStringLiteral("RATEVALUE"), account, GetUserKey(empId), kRateActivity, activityCode, filter,
                             {{QStringLiteral("OT"), outOfHours ? 1 : 0}, {QStringLiteral("HOURS"), hours}});
}

double GetExpenseRate(const QString& expenseCode, const QString& empId, const QString& account)
{
    const int userKey = GetUserKey(empId);
    if (const double rate = customerRateValue(QStringLiteral("RATEVALUE"), account, userKey, kRateExpense, expenseCode, {}, {}))
        return rate;
    if (const double rate = employeeRateValue(QStringLiteral("RATEVALUE"), userKey, kRateExpense, expenseCode, {}, {}))
        return rate;
    return firstDouble(QStringLiteral("SELECT FIRST 1 E.RATE FROM ACCCUSTOMER C JOIN EXPENSERATE E ON E.RATEID = C.RATEID"
                                      " WHERE C.ACCOUNTNR = :ACCOUNT AND C.RATEID <> '' AND E.EXPCODE = :CODE ORDER BY E.ID"),
                       {{QStringLiteral("ACCOUNT"), account}, {QStringLiteral("CODE"), expenseCode}});
}

double GetDefaultCallOutRate(int userKey, int callOut)
{
    const QVariant flag = callOut ? 1 : 0;
    const QString isCallOut = flagOf(QStringLiteral("A.CALLOUT"));
    if (const double rate = firstDouble(QStringLiteral("SELECT FIRST 1 E.RATEVALUE FROM EMPLOYEERATE E"
                                                       " JOIN ACTIVITY A ON A.ACTIVITYCODE = E.RATEID"
                                                       " WHERE E.USERID = :USERKEY AND E.RATETYPE = 1 AND E.DEFAULTRATE = 1"
                                                       " AND %1 = :CALLOUT AND E.RATEVALUE <> 0 ORDER BY E.ID")
                                            .arg(isCallOut),
                                        {{QStringLiteral("USERKEY"), userKey}, {QStringLiteral("CALLOUT"), flag}}))
        return rate;
    return firstDouble(QStringLiteral("SELECT FIRST 1 R.RATE FROM ACTIVITYRATE R JOIN ACTIVITY A ON A.ACTIVITYCODE = R.ACTIVITYCODE"
                                      " WHERE A.DEFAULTRATE = 1 AND %1 = :CALLOUT ORDER BY R.ID")
                           .arg(isCallOut),
                       {{QStringLiteral("CALLOUT"), flag}});
}

double GetDefaultQty(const QString& code, const QString& empId, const QString& account, int rateType)
{
    const int userKey = GetUserKey(empId);
    if (const double qty = customerRateValue(QStringLiteral("DEFAULTQTY"), account, userKey, rateType, code, {}, {}))
        return qty;
    return employeeRateValue(QStringLiteral("DEFAULTQTY"), userKey, rateType, code, {}, {});
}

double RoundToChargeUnit(const QString& activityCode, const QString& account, double quantity)
{
    const auto group = groupActivityRate(activityCode, account);
    const qint64 unit = group ? std::llround(group->chargeUnit * kQuantityScale) : 0;
    if (unit == 0)
        return 0;
    const qint64 q = std::llround(quantity * kQuantityScale);
    qint64 units = q / unit; // cut toward zero
    if (units > std::numeric_limits<qint32>::max() || units < std::numeric_limits<qint32>::min())
        return 0; // more units than the count can hold
    if (q % unit != 0)
        ++units;
    return static_cast<double>(units * unit) / kQuantityScale;
}

double GetMinCharge(const QString& activityCode, const QString& account)
{
    const auto group = groupActivityRate(activityCode, account);
    return group ? group->minCharge : 0;
}

double CalcTermsPayment(const QString& activityCode, const QString& account, double amount)
{
    const auto customerTerm = firstValue(QStringLiteral("SELECT TERMCODE FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNT"),
                                         {{QStringLiteral("ACCOUNT"), account}});
    if (customerTerm && !customerTerm->IsNull())
        if (const auto value = afterTerms(customerTerm->AsInteger(), amount))
            return *value;
    const auto group = groupActivityRate(activityCode, account);
    if (group)
        if (const auto value = afterTerms(group->termCode, amount))
            return *value;
    return 0;
}

int GetDefaultBillType(const QString& account, const QString& code, int rateType)
{
    switch (rateType) {
    case kRateAdmin:
        return 3;
    case kRateActivity: {
        const auto type = firstValue(QStringLiteral("SELECT BILLTYPE FROM ACTIVITY WHERE ACTIVITYCODE = :CODE"),
                                     {{QStringLiteral("CODE"), code}});
        return type && !type->IsNull() ? type->AsInteger() : 1;
    }
    case kRateExpense: {
        const auto billable = firstValue(QStringLiteral("SELECT FIRST 1 E.BILLABLE FROM ACCCUSTOMER C"
                                                        " JOIN EXPENSERATE E ON E.RATEID = C.RATEID"
                                                        " WHERE C.ACCOUNTNR = :ACCOUNT AND C.RATEID <> '' AND E.EXPCODE = :CODE"
                                                        " ORDER BY E.ID"),
                                         {{QStringLiteral("ACCOUNT"), account}, {QStringLiteral("CODE"), code}});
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
    return group ? group->override : true;
}

bool GetBillSeparate(const QString& activityCode, const QString& account)
{
    const auto group = groupActivityRate(activityCode, account);
    return group && group->billSeparate;
}

int GetCodeTaxCode(int rateType, const QString& code)
{
    QString sql;
    if (rateType == kRateActivity)
        sql = QStringLiteral("SELECT TAXCODE FROM ACTIVITY WHERE ACTIVITYCODE = :CODE");
    else if (rateType == kRateExpense)
        sql = QStringLiteral("SELECT TAXCODE FROM EXPENSECODE WHERE EXPCODE = :CODE");
    else
        throw maker::EZYNError(QStringLiteral("No tax code for rate type %1").arg(rateType));
    const auto tax = firstValue(sql, {{QStringLiteral("CODE"), code}});
    return tax ? tax->AsInteger() : 0;
}

bool AdminTimeExceeded(const QString& empId, const QDate& date)
{
    const int weekday = date.dayOfWeek();
    if (weekday > 5)
        return false; // no working hours on a weekend day to measure admin time against
    const QString day = QStringLiteral("DAY0%1").arg(weekday);
    const auto user = OpenCoreQuery(QStringLiteral("SELECT FIRST 1 U.ALLOWEDADMIN, W.%1START AS DAYSTART, W.%1END AS DAYEND"
                                                   " FROM ZYNUSERS U LEFT JOIN WORKWEEK W ON W.ID = U.WORKWEEK"
                                                   " WHERE U.EMPID = :EMPID ORDER BY U.ID")
                                        .arg(day),
                                    {{QStringLiteral("EMPID"), empId}});
    const double allowed = user->FieldByName(QStringLiteral("ALLOWEDADMIN")).AsDouble();
    const double dayHours = (user->FieldByName(QStringLiteral("DAYEND")).AsTDateTime() -
                             user->FieldByName(QStringLiteral("DAYSTART")).AsTDateTime()) *
                            24.0;
    const double adminHours = firstDouble(QStringLiteral("SELECT SUM(QTY) FROM BILLING WHERE EMPID = :EMPID AND RATETYPE = 3"
                                                         " AND WORKDATE = :WORKDATE"),
                                          {{QStringLiteral("EMPID"), empId}, {QStringLiteral("WORKDATE"), date}});
    if (adminHours == 0 || dayHours == 0)
        return false; // no admin time, or a day without working hours
    return allowed <= adminHours / dayHours * 100.0;
}

bool HasCustomerRates(const QString& account)
{
    return anyRow(QStringLiteral("SELECT FIRST 1 ID FROM CUSTOMERRATE WHERE ACCOUNTNR = :ACCOUNT"),
                  {{QStringLiteral("ACCOUNT"), account}});
}

bool CustomerRateExists(const QString& code, int rateType, const QString& account)
{
    return anyRow(QStringLiteral("SELECT FIRST 1 ID FROM CUSTOMERRATE WHERE ACCOUNTNR = :ACCOUNT AND RATETYPE = :RATETYPE"
                                 " AND RATEID = :CODE"),
                  {{QStringLiteral("ACCOUNT"), account}, {QStringLiteral("RATETYPE"), rateType}, {QStringLiteral("CODE"), code}});
}

} // namespace desktop
