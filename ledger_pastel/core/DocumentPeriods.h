#pragma once
// The financial period of a document date, the exchange rate of a customer's currency for that
// period, and payment due dates from the customer's (or supplier's) terms. They read the ledger
// parameters, the currency file, the customer parameters and the current customer or supplier
// through the process-wide table objects.
#include <QDate>

#include <cstdint>

namespace pastel {

// Period 1 to 13 of the current ledger year; 12 for a date outside the year, never more than the
// year's number of periods. 12 without the ledger parameter object.
int16_t FinancialPeriodOfDate(const QDate& date);

// The rate of the currency for the period of the date; 1.0 for code 0, without the currency
// object or for an unknown code.
double ReadExchangeRate(int16_t currencyCode, const QDate& date);
// True when home amounts are divided by the currency's rate; false for an unknown code.
bool ReadCurrencyDivides(int16_t currencyCode);

// Due date of a document of that date for the current customer (SeekCustomer) or supplier.
QDate CustomerDueDate(const QDate& date);
QDate SupplierDueDate(const QDate& date);

// The due date for given terms: monthOrDay nonzero takes the kind and day count of terms number
// `paymentTerms` from the customer parameters; otherwise `paymentTerms` days from the end of the
// month (30, 60, 90 and 120 days: the end of the 1st to 4th following month).
QDate DueDateOfTerms(const QDate& date, int16_t paymentTerms, uint8_t monthOrDay);

} // namespace pastel
