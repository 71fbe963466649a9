/*
 * Derives a financial period from a document date, an exchange rate from that period, and a due
 * date from payment terms. Each lookup repositions a process-wide parameter or currency table,
 * whereas the customer and supplier due dates read whatever account record is current.
 */
#include "ledger_pastel/core/DocumentPeriods.h"

#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/ReaderSupport.h"

namespace pastel {

using namespace detail;

namespace {

// Gives 20230305 for 5 March 2023, so that comparing the integers compares the dates.
int DayNumber(const QDate& date) { return date.year() * 10000 + date.month() * 100 + date.day(); }

QDate EndOfMonth(const QDate& date, int monthsLater)
{
    // Starting from the 1st keeps the month step exact: 31 January 2023 with one month goes to 1
    // February and ends on the 28th.
    const QDate first = QDate(date.year(), date.month(), 1).addMonths(monthsLater);
    return first.addDays(first.daysInMonth() - 1);
}

QDate DueDateOf(const QDate& date, const char* termsField, const char* monthOrDayField, PastelTable* account)
{
    if (!account)
        return DueDateOfTerms(date, 0, 0);
    PastelRecord r = account->record();
    return DueDateOfTerms(date, r.int16(termsField), r.byte(monthOrDayField));
}

// The currency record of the code on key 0, or nullptr when it is not found.
PastelTable* Currency(int16_t code)
{
    PastelTable* t = Existing(PastelFile::AccFCurr);
    if (!t)
        return nullptr;
    t->SetKey(0);
    t->ClearKeyBuffer();
    // The code is laid out low byte first: 258 becomes the bytes 2, 1.
    const char key[2] = {char(code & 0xFF), char((code >> 8) & 0xFF)};
    t->PutKeyInfo(QByteArray(key, 2), 0, 1);
    return t->GetEqual() == 0 ? t : nullptr;
}

} // namespace

int16_t FinancialPeriodOfDate(const QDate& date)
{
    int16_t result = 12;
    PastelTable* t = Existing(PastelFile::AccPrmGl);
    if (!t || t->GetFirst() != 0)
        return result;
    PastelRecord r = t->record();
    const bool old = r.has("PerSDateTY");
    const int day = DayNumber(date);
    for (int p = 1; p <= 13; ++p) {
        const int start = DayNumber(PastelDateToDate(r.element(old ? "PerSDateTY" : "PeriodStartThis", p, 4)));
        const int end = DayNumber(PastelDateToDate(r.element(old ? "PerEDateTY" : "PeriodEndThis", p, 4)));
        if (start <= day && day <= end) {
            result = int16_t(p);
            break;
        }
    }
    const int16_t periods = r.int16(old ? "NumberPeriods" : "NumberPeriodsThis");
    // The cap also applies to the default of 12: in a year of 10 periods, a date that matches none
    // gives 10.
    return periods < result ? periods : result;
}

double ReadExchangeRate(int16_t currencyCode, const QDate& date)
{
    if (currencyCode == 0 || !Existing(PastelFile::AccFCurr))
        return 1.0;
    int period = FinancialPeriodOfDate(date);
    // A period count of 0 in the parameters brings the period down to 0, which is no element of
    // Rates.
    if (period < 1)
        period = 1;
    PastelTable* t = Currency(currencyCode);
    return t && period <= 13 ? t->record().float64("Rates", period) : 1.0;
}

bool ReadCurrencyDivides(int16_t currencyCode)
{
    PastelTable* t = Currency(currencyCode);
    return t && t->record().byte("Divides") != 0;
}

QDate DueDateOfTerms(const QDate& date, int16_t paymentTerms, uint8_t monthOrDay)
{
    char kind = 'P';
    int days = paymentTerms;
    if (monthOrDay != 0) {
        // With these values, terms that cannot be read make the document due on its own date.
        kind = ' ';
        days = 0;
        PastelTable* t = Existing(PastelFile::AccPrmDc);
        // Terms numbers run from 1 to 99; any other number has neither kind nor days.
        if (t && t->GetFirst() == 0 && paymentTerms >= 1 && paymentTerms <= 99) {
            PastelRecord r = t->record();
            kind = r.element("PTermInvoicePer", paymentTerms, 1).at(0);
            days = r.int16("PTermDays", paymentTerms);
        }
    }
    if (kind != 'P')
        return date.addDays(days);
    switch (days) {
    case 30: return EndOfMonth(date, 1);
    case 60: return EndOfMonth(date, 2);
    case 90: return EndOfMonth(date, 3);
    case 120: return EndOfMonth(date, 4);
    // Other day counts run from the end of the document's month: for 10 March 2023, 45 days give
    // 15 May. The cases above land on month ends instead, so 60 gives 31 May, not the 30 May that
    // counting from 31 March would give.
    default: return EndOfMonth(date, 0).addDays(days);
    }
}

QDate CustomerDueDate(const QDate& date)
{
    return DueDateOf(date, "PaymentTerms", "MonthOrDay", Checked(PastelFile::AccMasd));
}

QDate SupplierDueDate(const QDate& date)
{
    return DueDateOf(date, "PaymentTerms", "MonthorDay", Checked(PastelFile::AccMasc));
}

} // namespace pastel
