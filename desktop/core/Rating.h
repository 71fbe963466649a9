#pragma once
// Rates and rating: the money of a timesheet entry. Plain reads over the program's connection; none of
// them writes. Nothing is kept beyond one save (RatingScope.h), so a change to a rate table is seen by
// the next entry at once.
//
// Employees are known by their employee id (ZYNUSERS.EMPID, held by BILLING) and by their user key
// (ZYNUSERS.ID, held by the rate tables); an unknown employee has the user key -1, which matches no row.
// Where several rows qualify, the one with the lowest key wins, and a rate or quantity of 0 never counts.
#include <QDate>
#include <QString>

namespace desktop {

// Rate types of an entry.
constexpr int kRateActivity = 1;
constexpr int kRateExpense = 2;
constexpr int kRateAdmin = 3;

int GetUserKey(const QString& empId);
QString GetCustomerRateGroup(const QString& account);

// Customer rate for the employee, for any employee, the employee's own rate, then the rate of the
// customer's rate group (its out-of-hours amount when outOfHours). 0 when none.
double GetActivityRate(const QString& activityCode, const QString& empId, const QString& account, bool outOfHours);
// The customer rate whose hour band (both ends inclusive) holds the hours: for the employee, then for any
// employee. 0 when none.
double GetActivityRateForHours(const QString& activityCode, const QString& empId, const QString& account,
                               bool outOfHours, double hours);
double GetExpenseRate(const QString& expenseCode, const QString& empId, const QString& account);
// callOut: 0 normal work, 1 call-out.
double GetDefaultCallOutRate(int userKey, int callOut);
double GetDefaultQty(const QString& code, const QString& empId, const QString& account, int rateType);

// The quantity rounded up to whole charge units of the activity in the customer's rate group; 0 when
// there is no charge unit (the caller keeps its quantity).
double RoundToChargeUnit(const QString& activityCode, const QString& account, double quantity);
double GetMinCharge(const QString& activityCode, const QString& account);
// The amount less the prompt-payment percentage (the customer's term code, else the activity's in the
// customer's rate group), to cents; 0 when no term applies.
double CalcTermsPayment(const QString& activityCode, const QString& account, double amount);
// A join for document queries: the one ACTIVITYRATE row (as alias rate) that the rating above uses
// for an entry (alias entry, its RATEID the activity code) of a customer (alias customer, its RATEID
// the rate group): the first by ID. A group may hold several rows for a code (an old blocked one
// beside the current one); the join still gives one row per entry.
QString GroupActivityRateJoin(const QString& rate, const QString& entry, const QString& customer);

// 1 billable, 2 not chargeable, 3 do not bill. Rate types 1 to 3 only.
int GetDefaultBillType(const QString& account, const QString& code, int rateType);
bool GetRateOverride(const QString& activityCode, const QString& account);
bool GetBillSeparate(const QString& activityCode, const QString& account);
// Rate types 1 and 2 only.
int GetCodeTaxCode(int rateType, const QString& code);

// True when the day's admin hours reach the employee's allowed share of the working day.
bool AdminTimeExceeded(const QString& empId, const QDate& date);

bool HasCustomerRates(const QString& account);
bool CustomerRateExists(const QString& code, int rateType, const QString& account);

} // namespace desktop
