#pragma once
// The Pastel document routines of the transfer: each makes its own object of the Pastel server for
// the company of the settings row (see OpenPastel), makes one call and releases the object. When the
// server cannot be created its error has been shown and the routine gives its empty result; a call
// that does not finish raises platform::com::ComError. Texts are trimmed before they are sent.
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace desktop {

// The number of the header written, or the empty text when Pastel refused it (its reason then in
// `refusal`, when given).
QString PastelCreateDocumentHeader(const QString& account, const QDate& date, int documentType, int user,
                                   bool useBillNo, const QString& billNo, const QString& customerRef,
                                   const QString& salesCode, QString* refusal = nullptr);
// True when Pastel added the line (a "|"-separated line text, see CheckLedgerLineText); Pastel's
// reason for refusing it in `refusal`, when given.
bool PastelCreateDocumentLine(const QString& account, const QString& documentNo, int documentType, const QDate& date,
                              int user, const QString& lineText, const QString& salesCode, QString* refusal = nullptr);
bool PastelDocumentLineNo(const QString& documentNo, int documentType);
bool PastelDocumentTotal(const QString& documentNo, int documentType);
// Home-currency goods and tax totals of the document; 0 when the server cannot be created.
double PastelDocumentHCTotal(const QString& documentNo, int documentType);
double PastelDocumentHCTax(const QString& documentNo, int documentType);
// True when Pastel holds a document of that number and type (or, unless exactType, of its
// counterpart type).
bool PastelDocumentExists(const QString& documentNo, int documentType, bool exactType = false);
// The lines Pastel holds of the document in the order they were written, each as a line text (code,
// line type, quantity, unit amount, the tax code the line took, description); nothing when the
// server cannot be created (which has been shown). Raises when Pastel cannot read its files.
std::optional<QStringList> PastelDocumentLines(const QString& documentNo, int documentType);
// The rate (per cent) of the tax code in Pastel's tax table, the one Pastel taxes a document line
// at; 0 for a code it has no rate for and when the server cannot be created (which has been shown).
// Raises when Pastel cannot open its tax table.
double PastelTaxRate(int taxCode);
// The amount allocated against the customer's document in Pastel's open items, with the sign Pastel
// stores; nothing when the server cannot be created (which has been shown). Pastel answers 0 when it
// cannot read its open items: that raises EZYNError with Pastel's text instead.
std::optional<double> PastelOpenItemAlloc(const QString& documentNo, const QString& account, int documentType);

// A date as the ledger servers take it (days since 30 December 1899).
double LedgerDate(const QDate& date);

} // namespace desktop
