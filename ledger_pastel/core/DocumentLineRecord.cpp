/*
 * Turns a document header and one line into a stored line record, computing its prices, tax and
 * totals on the way. BuildDocumentLine gathers the account's terms, tax override, tax rate and
 * price decimals into LineAmountInputs, ComputeLineAmounts picks the arithmetic of the data
 * version, and FillLine copies the results into the table's record before the insert. The lookups
 * move the process-wide account and item tables, so their earlier position is lost. Rounding
 * depends on the version group and the sign of the price, and the order of its steps affects the
 * result.
 */
#include "ledger_pastel/core/DocumentLineRecord.h"

#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/DocumentHeaderRecord.h"
#include "ledger_pastel/core/DocumentPeriods.h"
#include "ledger_pastel/core/MasterReaders.h"
#include "ledger_pastel/core/ReaderSupport.h"
#include "ledger_pastel/core/SharedReaders.h"

#include "maker/ZYNCommon.h"

#include <cmath>
#include <stdexcept>

namespace pastel {

using namespace detail;

namespace {

constexpr uint8_t SystemUser = 240;
constexpr int CommentLine = 7;
constexpr int InventoryLine = 4;

double R2(double x) { return RoundHalfAway(-2, x); }
double RS(double x, int decimals) { return maker::RoundStepwise(x, 5, decimals); }
// Lets a magnitude be rounded first and given its sign afterwards, so that x and -x round to
// mirror values.
double WithSignOf(double magnitude, double signOf) { return signOf < 0 ? -magnitude : magnitude; }

// The computations shared by the version groups, with the rounding of the group.
class LineCalculator {
public:
    explicit LineCalculator(const LineAmountInputs& in) : in_(in) {}

    double tax(double x) const { return TaxAtRate(in_.taxRate, x); }
    double exclusive(double x) const { return ExclusiveAtRate(in_.taxRate, x); }
    double discount(double x) const
    {
        return PercentOfAmount(in_.discountType, in_.lineDiscountHundredths, in_.documentDiscountHundredths, x);
    }
    double convert(double x) const
    {
        // A header's rate starts at 0, which would zero the converted amounts or divide by zero.
        // With a rate of 4, an amount of 20 becomes 5 when the currency divides and 80 when it
        // does not.
        const double rate = in_.exchangeRate == 0 ? 1.0 : in_.exchangeRate;
        return in_.currencyDivides ? x / rate : x * rate;
    }

    // Quantity times price less discount: rounded by `round` for a price of 0 or more, not
    // rounded for a negative price from version 3.
    template <typename Round>
    double total(Round round) const
    {
        const double gross = in_.quantity * in_.unitPrice;
        if (in_.unitPrice < 0 && in_.dataVersion >= 3)
            return gross - discount(gross);
        // Rounds before and after the discount: 3 at 0.333 is 0.999, rounded to 1.00, and a
        // discount of one tenth leaves 0.90. At -0.333 from version 3 the result is -0.8991,
        // returned above.
        const double rounded = round(gross);
        return round(rounded - discount(rounded));
    }

    // The line total recomputed from the unit price inclusive of tax, in ten-thousandths.
    double inclusiveTotal(double unitInclusive) const
    {
        // Whole ten-thousandths keep binary fractions from building up between the steps. 2 at
        // 11.50 gives g = 230000; without discount and at 15 percent the exclusive part of 23 is
        // 20, so x, the tax, is 30000 and the result is 20.00.
        const double g = std::nearbyint(unitInclusive * in_.quantity * 10000);
        const double d = std::nearbyint(RS(discount(g / 10000), 2) * 10000);
        const double x = (g - d) - std::nearbyint(exclusive((g - d) / 10000) * 10000);
        return RS((g - d - x) / 10000, 2);
    }

private:
    const LineAmountInputs& in_;
};

LineAmounts Versions1To7(const LineAmountInputs& in, const LineCalculator& c)
{
    LineAmounts a;
    const double u = in.unitPrice;
    // Versions 1 and 2 keep the home inclusive price unrounded. Later ones round it unless there
    // is no tax, so an untaxed 0.125 stays 0.125.
    if (in.dataVersion <= 2)
        a.unitPriceInclusive = u + c.tax(u);
    else
        a.unitPriceInclusive = c.tax(u) == 0 ? u : R2(u + c.tax(u));
    a.total = c.total(R2);
    if (in.dataVersion <= 2) {
        a.unitPriceFC = R2(c.convert(u));
        a.totalFC = R2(c.convert(a.total));
    } else {
        a.unitPriceFC = WithSignOf(R2(c.convert(std::fabs(u))), u);
        a.totalFC = u < 0 ? c.convert(a.total) : R2(c.convert(a.total));
    }
    a.unitPriceInclusiveFC = R2(a.unitPriceFC + c.tax(a.unitPriceFC));
    a.tax = R2(c.tax(a.total));
    a.taxFC = R2(c.tax(a.totalFC));
    return a;
}

LineAmounts Versions8To20(const LineAmountInputs& in, const LineCalculator& c)
{
    LineAmounts a;
    const double u = in.unitPrice;
    const int p = in.priceDecimals;
    auto rs2 = [](double x) { return RS(x, 2); };
    const bool given = in.dataVersion >= 18 && in.inclusive;
    a.unitPriceInclusive = c.tax(u) == 0 ? u : RS(u + c.tax(u), p);
    if (given && in.unitPriceInclusive != 0)
        a.unitPriceInclusive = in.unitPriceInclusive;
    a.total = c.total(rs2);
    // The total is worked back from the inclusive price, which must be settled by now. The result
    // is again exclusive of tax, so the tax below is computed on it as on an ordinary total.
    if (in.inclusive)
        a.total = c.inclusiveTotal(a.unitPriceInclusive);
    a.unitPriceFC = WithSignOf(RS(c.convert(std::fabs(u)), p), u);
    a.totalFC = u < 0 ? c.convert(a.total) : RS(c.convert(a.total), 2);
    a.unitPriceInclusiveFC = given ? RS(c.convert(in.unitPriceInclusive), p)
                                   : RS(a.unitPriceFC + c.tax(a.unitPriceFC), p);
    a.tax = RS(c.tax(a.total), 2);
    a.taxFC = RS(c.tax(a.totalFC), 2);
    return a;
}

PastelTable& Required(PastelFile file)
{
    PastelTable* t = Existing(file);
    if (!t)
        throw std::runtime_error(PastelFileName(file).toStdString() + " is not open");
    return *t;
}

bool OrderDocument(int docType, int dataVersion)
{
    return docType == 7 || docType == 107 || (dataVersion >= 4 && (docType == 8 || docType == 108));
}

bool TransferDocument(int docType) { return docType == 7 || docType == 8 || docType == 107 || docType == 108; }

// The item's Physical, Fixed and ShowQty bytes; zero when the code is no item.
void CopyItemFlags(PastelRecord line, const QString& code)
{
    // The seek moves the item table's current record. When it fails, zeros are written below
    // instead of the flags of whichever item was current.
    PastelTable* items = TableOf(PastelFile::AccPrd);
    const bool found = items && items->layout() && SeekProduct(code) == 0;
    for (const char* flag : {"Physical", "Fixed", "ShowQty"})
        line.setByte(flag, found ? items->record().byte(flag) : 0);
}

struct CustomerTax {
    uint8_t overrideTax = 0;
    int16_t taxCode = 0;
};

// An account that is not found returns zeros; as only an override of 2 replaces the line's tax
// code, its lines keep their own.
CustomerTax CustomerTaxOf(const QString& account)
{
    CustomerTax c;
    if (Existing(PastelFile::AccMasd) && SeekCustomer(account) == 0) {
        PastelRecord r = TableOf(PastelFile::AccMasd)->record();
        c.overrideTax = r.byte("OverrideTax");
        c.taxCode = r.int16("TaxCode");
    }
    return c;
}

// Writes into the table's buffer through the record object, so the caller's insert stores what is
// set here. Expects stored document types and a cleared record, because some fields are skipped
// for certain versions.
void FillLine(PastelRecord r, const TDocumentHeader& h, const TDocumentLine& l, int16_t taxCode,
              const LineAmounts& a, int dataVersion)
{
    const bool comment = l.LineType == CommentLine;
    const bool inventory = l.LineType == InventoryLine;
    r.setByte("User", IsSystemUserDocument(l.LineDocType) ? SystemUser : l.LineUserID);
    r.setInt16("DocType", int16_t(l.LineDocType));
    r.setText("DocNo", l.LineDocNo);
    r.setText("Code", comment ? QStringLiteral("'") : l.Code);
    r.setText("Account", h.Account);
    r.setText("SalesCode", l.LineSalesCode);
    r.setByte("LineType", uint8_t(l.LineType));
    // The period is kept 100 higher: a date in period 3 is stored as 103.
    r.setInt16("Period", int16_t(FinancialPeriodOfDate(h.DocDate) + 100));
    r.setDate("Date", h.DocDate);
    r.setText("UnitSize", l.UnitSize);
    r.setInt16("TaxCode", taxCode);
    r.setInt16("DiscountType", l.DiscountType);
    // The field has 16 bits, so the hundredths must not exceed 32767, a discount of 327.67.
    r.setInt16("Discount", int16_t(l.LineDiscountHundredths));
    r.setText("Description", l.Description);
    r.setFloat64("Cost", inventory ? l.Cost : 0);
    r.setFloat64("Quantity", l.Quantity);
    r.setFloat64("UnitPrice", l.UnitPrice);
    r.setFloat64("UnitPriceIncl", a.unitPriceInclusive);
    r.setFloat64("UnitPriceFC", a.unitPriceFC);
    r.setFloat64("UnitPriceInclFC", a.unitPriceInclusiveFC);
    r.setFloat64("Tax", a.tax);
    r.setFloat64("TaxFC", a.taxFC);
    r.setFloat64("Total", a.total);
    r.setFloat64("TotalFC", a.totalFC);
    if (dataVersion >= 3 || !comment)
        r.setText("ExtraCode", l.ExtraLineCode);
    r.setInt32("LinkNumber", l.LineNumber);
    // Versions 2 and 3 get zero here; version 1 and those from 4 on keep the line's value.
    r.setInt32("Extra32", dataVersion == 2 || dataVersion == 3 ? 0 : l.Extra32);
    r.setFloat64("OrderQty", OrderDocument(l.LineDocType, dataVersion) ? l.Quantity : 0);
    if (r.has("Store"))
        r.setText("Store", comment ? QString() : l.StoreCode);
    if (r.has("Extra16")) {
        const bool transfer = TransferDocument(l.LineDocType);
        r.setInt16("Extra16", transfer ? l.Extra16 : 0);
        r.setText("Extra8", transfer ? l.Extra8Text : QString());
    }
    if (r.has("Qty2")) {
        r.setFloat64("Qty2", inventory ? l.Quantity : 1.0);
        r.setText("Blank15", QString());
        r.setFloat64("Qty3", inventory ? l.Quantity : 1.0);
        r.setFloat64("One", 1.0);
    }
}

} // namespace

LineAmounts ComputeLineAmounts(const LineAmountInputs& in)
{
    const LineCalculator c(in);
    return in.dataVersion >= 8 ? Versions8To20(in, c) : Versions1To7(in, c);
}

// Makes the same choice of tax code and uses the same decimals setting as the builder does for
// customer documents, so both reach one price. A price without tax is returned unrounded.
double InclusiveUnitPrice(const QString& account, double unitPrice, int16_t taxCode)
{
    const CustomerTax customer = CustomerTaxOf(account);
    const double tax = TaxAtRate(TaxRateOfCode(customer.overrideTax == 2 ? customer.taxCode : taxCode), unitPrice);
    return tax == 0 ? unitPrice : RS(unitPrice + tax, InventoryDecimals(1));
}

bool BuildDocumentLine(const TDocumentHeader& header, const TDocumentLine& line)
{
    TDocumentHeader h = header;
    TDocumentLine l = line;
    // The types are mapped on copies before they are used, so the user check in FillLine sees the
    // stored type.
    h.DocType = StoredDocumentType(h.DocType);
    l.LineDocType = StoredDocumentType(l.LineDocType);
    const int version = Pastel().PastelDataVersion;
    PastelTable& lines = Required(PastelFile::AccHistL);

    const AccountTerms terms = ReadAccountTerms(h.Account, h.SupplierDocument);
    const CustomerTax customer = CustomerTaxOf(h.Account);
    const int16_t taxCode = customer.overrideTax == 2 ? customer.taxCode : l.TaxCode;

    LineAmountInputs in;
    in.dataVersion = version;
    in.quantity = l.Quantity;
    in.unitPrice = l.UnitPrice;
    in.unitPriceInclusive = l.UnitPriceInclusive;
    in.taxRate = TaxRateOfCode(taxCode);
    // Empty terms also have an incExc of 0, so without the `found` test an unknown account would
    // count as inclusive.
    const bool accountInclusive = terms.found && terms.incExc == 0;
    in.inclusive = h.SupplierDocument ? accountInclusive : (l.LineInclusive || accountInclusive);
    in.priceDecimals = InventoryDecimals(h.SupplierDocument ? 2 : 1);
    in.discountType = l.DiscountType;
    in.lineDiscountHundredths = l.LineDiscountHundredths;
    in.documentDiscountHundredths = h.DiscountHundredths;
    in.exchangeRate = h.ExchangeRate;
    in.currencyDivides = h.CurrencyDivides != 0;
    const LineAmounts amounts = ComputeLineAmounts(in);

    // FillLine leaves some fields unset, and without this they would keep the bytes of the record
    // held before.
    lines.ClearRecord();
    PastelRecord r = lines.record();
    FillLine(r, h, l, taxCode, amounts, version);
    CopyItemFlags(r, l.LineType == CommentLine ? QStringLiteral("'") : l.Code);
    return lines.Insert() == 0;
}

} // namespace pastel
