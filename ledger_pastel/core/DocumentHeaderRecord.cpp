/*
 * Builds a document's header record from a TDocumentHeader and stores it, replacing the header
 * with the same number and type if there is one. BuildDocumentHeader settles the stored type
 * first, since the choice of customer or supplier and the key depend on it. It then reads the
 * account's terms, searches for the header, fills the record and writes it. Reading the terms can
 * move the current customer or supplier.
 */
#include "ledger_pastel/core/DocumentHeaderRecord.h"

#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/DocumentPeriods.h"
#include "ledger_pastel/core/MasterReaders.h"
#include "ledger_pastel/core/ReaderSupport.h"

#include <QtEndian>

#include <stdexcept>

namespace pastel {

using namespace detail;

namespace {

constexpr uint8_t SystemUser = 240;

// Throws when the file is not open, so BuildDocumentHeader can end in an exception as well as in
// false.
PastelTable& Required(PastelFile file)
{
    PastelTable* t = Existing(file);
    if (!t)
        throw std::runtime_error(PastelFileName(file).toStdString() + " is not open");
    return *t;
}

// Layout A (data versions 1 and 2) takes the account from the document type; the later layouts
// take the customer unless the document is a supplier's.
bool SupplierAccount(const TDocumentHeader& h, int dataVersion)
{
    // In these versions type 102 means a customer and 106 a supplier, whatever SupplierDocument
    // says.
    if (dataVersion <= 2)
        return h.DocType < 100 || h.DocType > 105;
    return h.SupplierDocument;
}

int16_t HeaderPeriod(const TDocumentHeader& h, int dataVersion)
{
    // An override of 3 becomes 103, and 103 stays as it is. Versions 1 and 2 ignore the override
    // and go by the document date.
    if (dataVersion >= 3 && h.PeriodOverride != 0)
        return int16_t(h.PeriodOverride < 100 ? h.PeriodOverride + 100 : h.PeriodOverride);
    return int16_t(FinancialPeriodOfDate(h.DocDate) + 100);
}

void FillHeader(PastelRecord r, const TDocumentHeader& h, const AccountTerms& terms, bool supplier)
{
    r.setInt16("DocType", int16_t(h.DocType));
    r.setText("DocNo", h.DocNo);
    r.setText("Account", h.Account);
    r.setDate("DocDate", h.DocDate);
    r.setText("Reference", h.CustomerRef);
    r.setText("SalesCode", h.SalesCode);
    r.setByte("User", IsSystemUserDocument(h.DocType) ? SystemUser : Pastel().PastelUserID);
    // Inclusive is set only for an account that was found with IncExc 0. An unknown account gives
    // 0.
    r.setByte("Inclusive", terms.found && terms.incExc == 0 ? 1 : 0);
    for (int i = 0; i < 3; ++i)
        r.setElementText("TextLines", i + 1, 30, h.TextLines1[size_t(i)]);
    for (int i = 0; i < 5; ++i)
        r.setElementText("TextLines", i + 4, 30, h.TextLines2[size_t(i)]);
    r.setInt16("SettlementTerms", terms.settlementTerms);
    r.setByte("Flag1", h.Flag1 ? 1 : 0);
    r.setText("ExtraCode", h.ExtraCode);
    r.setInt16("Period", HeaderPeriod(h, Pastel().PastelDataVersion));
    // A given due date counts only if it is valid and not before the document date. For a document
    // of 15 March, 10 March is dropped and the date is worked out instead.
    const QDate due = h.DueDate.isValid() && h.DueDate >= h.DocDate
                          ? h.DueDate
                          : (supplier ? SupplierDueDate(h.DocDate) : CustomerDueDate(h.DocDate));
    r.setDate("DueDate", due);
    r.setText("ContactPhone", h.ContactPhone);
    r.setText("ContactFax", h.ContactFax);
    r.setText("ContactName", h.ContactName);
    r.setInt16("Currency", terms.currency);
    r.setFloat64("ExchangeRate", h.ExchangeRate);
    // Discount wins when it is not zero. Otherwise the hundredths are used: 1250 gives 12.5.
    r.setFloat64("Discount", h.Discount != 0 ? h.Discount : h.DiscountHundredths / 100.0);
    // An existing header that is written again loses its old totals here too.
    for (const char* total : {"Amount1", "Amount2", "Amount3", "TaxTotalFC", "CostTotal"})
        r.setFloat64(total, 0);
    r.setText("Flag", h.Mark1);
    r.setText("Mark2", h.Mark2.toUpper() == QLatin1String("N") ? QStringLiteral(" ") : h.Mark2);
    r.setByte("YesNo", h.YesNoText == QLatin1String("Y") ? 1 : 0);
    r.setByte("Zero1", 0);
    r.setByte("Zero2", 0);
    r.setText("ExtraText10", h.ExtraText10);
    r.setText("ExtraText16", h.ExtraText16);
    // Not every layout has this field, so it is looked for first.
    if (r.has("Zero3"))
        r.setByte("Zero3", 0);
    r.setText("Blank20", QString());
}

} // namespace

void PutDocumentKey(PastelTable& table, int16_t keyNumber, const QString& docNo, int32_t docType)
{
    table.SetKey(keyNumber);
    table.ClearKeyBuffer();
    PutKeyText(table, docNo, 0, 8);
    char type[4];
    qToLittleEndian(docType, type);
    // The type follows the number at offset 8, low byte first, in three bytes: 102 gives 66 00 00
    // in hexadecimal.
    table.PutKeyInfo(QByteArray(type, 4), 8, 3);
}

AccountTerms ReadAccountTerms(const QString& account, bool supplier)
{
    AccountTerms terms;
    const PastelFile file = supplier ? PastelFile::AccMasc : PastelFile::AccMasd;
    // A closed file or a failed seek gives the default terms with found unset, not an error.
    if (!Existing(file))
        return terms;
    const int16_t status = supplier ? SeekSupplier(account) : SeekCustomer(account);
    if (status != 0)
        return terms;
    PastelRecord r = TableOf(file)->record();
    terms.found = true;
    terms.incExc = r.byte("IncExc");
    // The two files spell this field name differently, and the lookup needs each spelling as it
    // stands.
    terms.settlementTerms = r.int16(supplier ? "SettleMentTerms" : "SettlementTerms");
    terms.currency = r.int16("CurrencyCode");
    return terms;
}

bool BuildDocumentHeader(const TDocumentHeader& header)
{
    TDocumentHeader h = header;
    h.DocType = StoredDocumentType(h.DocType);
    PastelTable& headers = Required(PastelFile::AccHistH);
    const bool supplier = SupplierAccount(h, Pastel().PastelDataVersion);
    const AccountTerms terms = ReadAccountTerms(h.Account, supplier);

    PutDocumentKey(headers, 4, h.DocNo, h.DocType);
    // A header that was found stays in the buffer, so bytes that FillHeader does not set keep
    // their stored values through the update.
    const bool exists = headers.GetEqual() == 0;
    if (!exists)
        headers.ClearRecord(); // a new header: the bytes after its last field are zero
    FillHeader(headers.record(), h, terms, supplier);
    return (exists ? headers.Update() : headers.Insert()) == 0;
}

} // namespace pastel
