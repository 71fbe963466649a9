#pragma once
// Line numbers, the header totals computed from the lines, the item quantities an inventory line
// moves, and the home-currency totals read back.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace pastel {

// Gives every line of the document that has line number 0 the next number: after the document's
// highest line number (from 1 when none is numbered); for types 7 and 107 after the last number of
// the type-7 lines. True; runs in the caller's transaction.
bool ScanDocumentLines(const QString& docNo, int32_t docType);

// Recomputes the five header totals from the lines and, unless keepHeader, stores them. False
// when the header is not found or its update fails.
bool UpdateDocumentTotals(const QString& docNo, int32_t docType, bool keepHeader);

// The item-quantity change of one inventory line written to a document of docType: once for the
// record of all stores and (from version 2) once for the line's store, each created when missing.
// True when every write gave status 0 (a type that moves no quantity writes nothing).
bool AdjustItemQuantities(const QString& itemCode, const QString& storeCode, int32_t docType, double quantity);

// The document's lines in the order they were written, each as a line text: code, line type,
// quantity, unit amount, the tax code the line took and description, separated by "|" (numbers in
// their shortest form with the process's decimal separator).
QStringList ReadDocumentLineTexts(const QString& docNo, int32_t docType);

enum class HeaderTotal { GoodsHomeCurrency, TaxHomeCurrency };
// The total of the header with this number (as stored: left-aligned) and type (0: the first
// header of the number); 0 when it is not found.
double ReadDocumentHeaderTotal(const QString& docNo, int16_t docType, HeaderTotal total);

} // namespace pastel
