#pragma once
// The document work of the Pastel server behind its interface members: headers and lines,
// numbers, line numbering and totals, existence tests and allocations. Each call detects the
// company's data version, opens the files it needs as the process-wide objects, works inside one
// Btrieve transaction (which spans every file it writes, so a failure leaves none of its writes
// behind) and closes the files again.
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pastel {

// The messages of the document members.
namespace documentmessage {
inline const QString OpenFailed = QStringLiteral("Failed to open required Pastel tables");
inline const QString NoNumber = QStringLiteral("Failed to retrieve required document number");
inline const QString HeaderFailed = QStringLiteral("Failed to add Document Header ");
inline const QString LineFailed = QStringLiteral("Failed to create document line ");
inline QString NumberTooLong(const QString& number)
{
    return QStringLiteral("Document number %1 is longer than the %2 characters Pastel keeps").arg(number).arg(8);
}
} // namespace documentmessage

// A document number Pastel can keep: at most 8 characters once blanks around it are removed. A
// longer one would be cut when stored and then name another document.
bool FitsDocumentNumber(const QString& number);

struct HeaderRequest {
    QString account;
    QDate date;
    int16_t documentType = 0;
    int16_t userId = 0;
    bool useBillNo = false;
    QString billNo;
    QString customerRef;
    QString salesCode;
};

struct LineRequest {
    QString account;
    QDate date;
    QString documentNo;
    int16_t documentType = 0;
    int16_t userId = 0;
    QString lineText;
};

struct DocumentOutcome {
    bool done = false;
    QString documentNo; // the header's number when done
    QString error;      // the message when not done; empty when nothing is to be said
};

// Creates (or replaces) the header; its number from the bill number or the user's next number.
DocumentOutcome CreateDocumentHeader(const QString& companyPath, const HeaderRequest& request);
// Appends one line built from the line text; an inventory line of a sales document moves the
// item's quantities in the same transaction.
DocumentOutcome CreateDocumentLine(const QString& companyPath, const LineRequest& request);
// Numbers the document's unnumbered lines; false when the files could not be opened or the
// numbering failed.
bool NumberDocumentLines(const QString& companyPath, const QString& documentNo, int16_t documentType);
// Recomputes and stores the header totals; false when the header is not found or a write failed.
bool TotalDocument(const QString& companyPath, const QString& documentNo, int16_t documentType);
// The header's goods (or tax) total in home currency; 0 when not found or not readable.
double DocumentHomeTotal(const QString& companyPath, const QString& documentNo, int16_t documentType, bool tax);

// The document's lines as ReadDocumentLineTexts gives them; nothing when the files cannot be opened.
std::optional<QStringList> DocumentLineTexts(const QString& companyPath, const QString& documentNo,
                                             int16_t documentType);

// The user's next number of the document type (empty for a type without one), advanced when
// `increment`; empty when the files cannot be opened.
QString NextDocumentNumber(const QString& companyPath, int16_t documentType, int16_t userId, bool increment);

// Whether a header with this number exists with exactly this type (anyType: or with its
// counterpart type); nothing when the header file cannot be opened.
std::optional<bool> HeaderExists(const QString& companyPath, const QString& documentNo, int16_t documentType,
                                 bool anyType);

// The allocations of an invoice (103) or credit note (104) of the account; 0 for other types;
// nothing when the open-item file cannot be opened.
std::optional<double> OpenItemAllocation(const QString& companyPath, const QString& dc, const QString& account,
                                         const QString& documentNo, int32_t documentType);

} // namespace pastel
