/*
 * Works on the stored lines of a document after they are inserted: numbers them, sums them into
 * the header, moves item quantities and reads lines and totals back. ForEachLine is the common
 * walk; its body works on the table's current record and may update it, but must not reposition
 * the table, because the walk continues from there. UpdateDocumentTotals relies on headers and
 * lines being separate tables, so its header stays current while the lines are read.
 */
#include "ledger_pastel/core/DocumentTotals.h"

#include "ledger_pastel/core/DocumentHeaderRecord.h"
#include "ledger_pastel/core/DocumentRecords.h"
#include "ledger_pastel/core/MasterReaders.h"
#include "ledger_pastel/core/ReaderSupport.h"
#include "ledger_pastel/core/SharedReaders.h"

#include "maker/RegionalSettings.h"

#include <algorithm>
#include <stdexcept>

namespace pastel {

using namespace detail;

namespace {

constexpr int InventoryLine = 4;

PastelTable& Required(PastelFile file)
{
    PastelTable* t = Existing(file);
    if (!t)
        throw std::runtime_error(PastelFileName(file).toStdString() + " is not open");
    return *t;
}

// Walks the lines of one document on key 6 in key order; the body sees each line's record.
template <typename Body>
void ForEachLine(PastelTable& lines, const QString& docNo, int32_t docType, Body body)
{
    const QString number = TrimPastel(docNo);
    PutDocumentKey(lines, 6, docNo, docType);
    for (int16_t status = lines.GetEqual(); status == 0; status = lines.GetNext()) {
        PastelRecord r = lines.record();
        // The key search has no upper end, so the walk stops itself at the first record of another
        // number or type. Both numbers are trimmed because the stored one may be padded.
        if (TrimPastel(r.text("DocNo")) != number || r.int16("DocType") != docType)
            break;
        body(r);
    }
}

struct Totals {
    double goodsHC = 0, goodsFC = 0, taxHC = 0, taxFC = 0, cost = 0;
};

// Which quantity a document type moves, and in which direction; nullptr for none.
const char* MovedQuantity(int32_t docType, double& sign)
{
    // `sign` is set only together with a field name, so a caller must test for nullptr before
    // using it. Type 103 with a quantity of 5 lowers Qty1 by 5; type 106 raises Qty3 by 5.
    switch (docType) {
    case 102: sign = -1; return "Qty2";
    case 103:
    case 109: sign = -1; return "Qty1";
    case 106: sign = 1; return "Qty3";
    default: return nullptr;
    }
}

bool AdjustOne(PastelTable& quantities, const QString& itemCode, const QString* store, const char* field, double change)
{
    quantities.SetKey(0);
    quantities.ClearKeyBuffer();
    // The key is the item code in the first 15 bytes, followed by the store code in the next 3
    // when the layout has stores.
    PutKeyText(quantities, itemCode, 0, 15);
    if (store)
        PutKeyText(quantities, *store, 15, 3);
    PastelRecord r = quantities.record();
    const bool found = quantities.GetEqual() == 0;
    if (!found) {
        // After a failed search the buffer still holds the search key or older data. Clearing it
        // lets the new record start from empty quantities, so the change becomes its first value.
        quantities.ClearRecord();
        r.setText("ItemCode", itemCode);
        if (store)
            r.setText("StoreCode", *store);
    }
    r.setFloat64(field, r.float64(field) + change);
    return (found ? quantities.Update() : quantities.Insert()) == 0;
}

} // namespace

bool ScanDocumentLines(const QString& docNo, int32_t docType)
{
    docType = StoredDocumentType(docType);
    PastelTable& lines = Required(PastelFile::AccHistL);
    int32_t next = 1;
    if (docType == 7 || docType == 107) {
        // The starting number is fetched once and counted up locally for the rest of the document.
        next = NextLineLinkNumber();
    } else {
        // A line added to a numbered document (a correction line) follows its last line: numbering
        // it from 1 would give two lines one number.
        ForEachLine(lines, docNo, docType, [&](PastelRecord r) { next = std::max(next, r.int32("LinkNumber") + 1); });
    }
    // A second walk is needed because the highest number is known only after the first. Lines
    // numbered 1, 2, 0, 0 give a `next` of 3, and the last two become 3 and 4.
    ForEachLine(lines, docNo, docType, [&](PastelRecord r) {
        const bool numbered = r.int32("LinkNumber") == 0;
        if (numbered)
            r.setInt32("LinkNumber", next);
        // Lines that already have a number are written back too, so a failure on one of them also
        // ends the walk with the exception.
        if (lines.Update() != 0)
            throw std::runtime_error("a line of document " + TrimPastel(docNo).toStdString() +
                                     " could not be numbered (status " + std::to_string(lines.GetLastStatus()) + ")");
        if (numbered)
            ++next;
    });
    return true;
}

bool UpdateDocumentTotals(const QString& docNo, int32_t docType, bool keepHeader)
{
    docType = StoredDocumentType(docType);
    PastelTable& headers = Required(PastelFile::AccHistH);
    PastelTable& lines = Required(PastelFile::AccHistL);
    PutDocumentKey(headers, 4, docNo, docType);
    // The header is positioned before the lines are summed, so a document without one returns
    // false at once.
    if (headers.GetEqual() != 0)
        return false;
    // Each line is rounded to 2 decimals before it is added: three lines with a Total of 0.333
    // make 0.99, not 1.00.
    Totals t;
    ForEachLine(lines, docNo, docType, [&](PastelRecord r) {
        // Every line is goods, a zero-rated or exempt one too: the document's total is its lines'.
        t.goodsHC += RoundHalfAway(-2, r.float64("Total"));
        t.goodsFC += RoundHalfAway(-2, r.float64("TotalFC"));
        t.taxHC += RoundHalfAway(-2, r.float64("Tax"));
        t.taxFC += RoundHalfAway(-2, r.float64("TaxFC"));
        // Cost is per unit, so it is multiplied out before rounding: 1.333 for 2 units adds 2.67.
        t.cost += RoundHalfAway(-2, r.float64("Cost") * r.float64("Quantity"));
    });
    if (keepHeader)
        return true;
    PastelRecord h = headers.record();
    h.setFloat64("Amount1", t.goodsHC);
    h.setFloat64("Amount2", t.goodsFC);
    h.setFloat64("Amount3", t.taxHC);
    h.setFloat64("TaxTotalFC", t.taxFC);
    h.setFloat64("CostTotal", t.cost);
    return headers.Update() == 0;
}

bool AdjustItemQuantities(const QString& itemCode, const QString& storeCode, int32_t docType, double quantity)
{
    double sign = 0;
    const char* field = MovedQuantity(StoredDocumentType(docType), sign);
    if (!field)
        return true;
    PastelTable& quantities = Required(PastelFile::AccPrdQ);
    if (!quantities.hasField("StoreCode"))
        return AdjustOne(quantities, itemCode, nullptr, field, sign * quantity);
    const QString allStores(3, QLatin1Char(' '));
    // With stores, a movement is kept twice, under the blank store code for the item as a whole
    // and under the store itself. If the first write fails the second is not tried, and the false
    // result tells the caller that the movement is incomplete.
    return AdjustOne(quantities, itemCode, &allStores, field, sign * quantity) &&
           AdjustOne(quantities, itemCode, &storeCode, field, sign * quantity);
}

QStringList ReadDocumentLineTexts(const QString& docNo, int32_t docType)
{
    QStringList texts;
    ForEachLine(Required(PastelFile::AccHistL), docNo, StoredDocumentType(docType), [&](PastelRecord r) {
        // The fields follow the order ParseDocumentLine expects. The price keeps its own decimals
        // here, unlike the 2 that ComposeDocumentLine writes.
        texts << QStringList{TrimPastel(r.text("Code")), QString::number(r.byte("LineType")),
                             maker::FloatToText(r.float64("Quantity")), maker::FloatToText(r.float64("UnitPrice")),
                             QString::number(r.int16("TaxCode")), TrimPastel(r.text("Description"))}
                      .join(QLatin1Char('|'));
    });
    return texts;
}

double ReadDocumentHeaderTotal(const QString& docNo, int16_t docType, HeaderTotal total)
{
    PastelTable* headers = Existing(PastelFile::AccHistH);
    if (!headers)
        return 0;
    PutDocumentKey(*headers, 4, docNo, docType);
    // Type 0 stands for whichever type the number has, so the search takes the first key at or
    // after it. That can land on a later number, hence the comparison of DocNo below.
    const int16_t status = docType == 0 ? headers->GetGE() : headers->GetEqual();
    if (status != 0 || (docType == 0 && TrimPastel(headers->record().text("DocNo")) != TrimPastel(docNo)))
        return 0;
    return headers->record().float64(total == HeaderTotal::GoodsHomeCurrency ? "Amount1" : "Amount3");
}

} // namespace pastel
