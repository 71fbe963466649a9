#pragma once
// Amounts of billing documents and the tax-code look-ups of the ledger postings. Line discounts and
// line taxes are rounded stepwise from four decimals to cents; tax amounts of single values to cents
// with halves rounded up.
#include <QDate>
#include <QString>

namespace desktop {

// Goods and tax of the document's billable lines (bill type 1, not paid by a contract fee) after the
// document's discount; tax is rounded per line. A database failure is raised.
void GetBillTotals(const QString& billNo, double& goodsTotal, double& taxTotal);
// The amount due when paid within the prompt-payment terms (what the document asks, its lines at
// their value after the terms; a credit note's without sign), and the last day of those terms
// (1 January 1900 when no line has terms). A database failure is raised.
void GetBillDueTotal(const QString& billNo, double& dueTotal, QDate& latestTermsDate);

// What one billable line adds to GetBillTotals, and to the totals the Pastel transfer checks the
// ledger's against: its value (quantity x rate) less the document's discount (value x percent / 100
// rounded stepwise from four decimals to cents), not rounded; and the tax of that at the rate,
// rounded stepwise from four decimals to cents.
struct BillLine {
    double goods = 0;
    double tax = 0;
};
BillLine BillLineTotals(double value, double discountPercent, double taxRate);

// amount x the tax code's rate / 100, to cents; 0 when the tax code is unknown.
double CalcTaxAmount(int taxCode, double amount);
// The tax code's rate; 0 when the tax code is unknown.
double GetTaxRate(int taxCode);
QString GetTaxExtCode(int taxCode);
// The lowest tax code with that rate valid on the date (both ends inclusive); 0 when none.
int FindTaxCodeByRate(const QDate& date, double taxRate);
// The rate of the default tax code; 0 when none.
double GetDefaultTaxRate();

} // namespace desktop
