#include "desktop/core/DocumentAmounts.h"
#include "desktop/core/DocumentTotals.h"
#include "desktop/core/ufbData.h"

#include "maker/ZYNCommon.h"
#include "platform/firebird/Query.h"

#include <functional>

namespace desktop {

namespace {

// One entry of a document with what its totals need.
struct DocumentLine {
    int billType = 0;
    bool contractTime = false;
    double actualValue = 0; // QTY x RATE for billable lines, else 0
    double discountPercent = 0;
    double taxRate = 0;
};

// The document's billed entries of bill types 1, 2 and 4. A database failure rises to the caller: a
// total summed from part of the lines would be wrong.
void forEachDocumentLine(const QString& billNo, const std::function<void(const DocumentLine&)>& visit)
{
    CoreReads().Rows(
        QStringLiteral("SELECT A.BILLTYPE, A.CONTRACTTIME, IIF(A.BILLTYPE = 1, A.QTY * A.RATE, 0) AS ACTUALVALUE,"
                       " J.BILLDISCOUNT, C.TAXRATE"
                       " FROM BILLING A"
                       " JOIN BILLINGDOCS J ON J.BILLID = A.ID"
                       " LEFT JOIN ACCTAXCODES C ON C.TAXCODE = A.TAXCODE"
                       " WHERE A.BILLED = 1 AND J.BILLNO = :BILLNO AND A.BILLTYPE IN (1, 2, 4)"
                       " ORDER BY A.ID, J.ID"),
        {{QStringLiteral("BILLNO"), billNo}}, [&](const platform::firebird::Query& q) {
        DocumentLine line;
        line.billType = q.FieldByName(QStringLiteral("BILLTYPE")).AsInteger();
        line.contractTime = q.FieldByName(QStringLiteral("CONTRACTTIME")).AsBoolean();
        line.actualValue = q.FieldByName(QStringLiteral("ACTUALVALUE")).AsDouble();
        line.discountPercent = q.FieldByName(QStringLiteral("BILLDISCOUNT")).AsDouble();
        line.taxRate = q.FieldByName(QStringLiteral("TAXRATE")).AsDouble();
        visit(line);
    });
}

double stepwise(double value) { return maker::RoundStepwise(value, 4, 2); }

bool isChargedLine(const DocumentLine& line) { return line.billType == 1 && !line.contractTime; }

} // namespace

void GetBillTotals(const QString& billNo, double& goodsTotal, double& taxTotal)
{
    goodsTotal = 0;
    taxTotal = 0;
    forEachDocumentLine(billNo, [&](const DocumentLine& line) {
        if (!isChargedLine(line))
            return;
        const BillLine totals = BillLineTotals(line.actualValue, line.discountPercent, line.taxRate);
        goodsTotal += totals.goods;
        taxTotal += totals.tax;
    });
}

void GetBillDueTotal(const QString& billNo, double& dueTotal, QDate& latestTermsDate)
{
    // What the document asks, as every other list and the ledgers have it (its lines at their value
    // after the terms where they have one): adding up the billable lines' values alone, as stored
    // before rounding, left out corrections, a written-down total and what was credited.
    const DocumentDue due = ReadDocumentDue(fbData().TransRead, billNo);
    dueTotal = due.dueWithTerms;
    latestTermsDate = due.lastTermsDay;
}

BillLine BillLineTotals(double value, double discountPercent, double taxRate)
{
    const double goods = value - stepwise(value * discountPercent / 100.0);
    return {goods, stepwise(goods * taxRate / 100.0)};
}

double CalcTaxAmount(int taxCode, double amount) { return maker::RoundHalfUp(amount * GetTaxRate(taxCode) / 100.0, -2); }

double GetTaxRate(int taxCode)
{
    return CoreReads().First(QStringLiteral("SELECT TAXRATE FROM ACCTAXCODES WHERE TAXCODE = :TAXCODE"),
                             {{QStringLiteral("TAXCODE"), taxCode}},
                             [](const platform::firebird::Query& q) { return q.Eof() ? 0.0 : q.Fields(0).AsDouble(); });
}

QString GetTaxExtCode(int taxCode)
{
    return CoreReads()
        .Value(QStringLiteral("SELECT EXTCODE FROM ACCTAXCODES WHERE TAXCODE = :TAXCODE"), {{QStringLiteral("TAXCODE"), taxCode}})
        .AsString();
}

int FindTaxCodeByRate(const QDate& date, double taxRate)
{
    return CoreReads()
        .Value(QStringLiteral("SELECT FIRST 1 TAXCODE FROM ACCTAXCODES WHERE TAXRATE = :TAXRATE"
                              " AND TAXSTART <= :TAXDATE AND TAXEND >= :TAXDATE ORDER BY TAXCODE"),
               {{QStringLiteral("TAXRATE"), taxRate}, {QStringLiteral("TAXDATE"), date}})
        .AsInteger();
}

double GetDefaultTaxRate()
{
    return CoreReads().Value(QStringLiteral("SELECT FIRST 1 TAXRATE FROM ACCTAXCODES WHERE DEFAULTTAX = 1 ORDER BY TAXCODE")).AsDouble();
}

} // namespace desktop
