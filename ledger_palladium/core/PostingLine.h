#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

// The posting line: the values of one ledger row as one text, separated by "|", in the order
// each posting member defines. Every piece has a kind that says how it is read and the value it
// takes when it cannot be read; a line is never refused.
namespace palladium {

enum class PieceKind {
    Text,           // blanks and control characters around it removed
    Integer,        // decimal digits, blanks before them accepted; the default otherwise
    TrimmedInteger, // the same after removing blanks around it
    Decimal,        // the regional decimal separator, optional sign and exponent; the default otherwise
    Date,           // the regional short date format, blanks before it accepted; the earliest date otherwise
    TrimmedDate,    // the same after removing blanks around it
    Flag,           // an integer for a bit column
};

struct PieceSpec {
    PieceKind kind;
    double defaultValue = 0; // integers, decimals and flags that cannot be read
};

// The layouts of the ten posting members, pieces in line order.
enum class LineLayout {
    InvoiceHeader,  // 15 pieces
    InvoiceDetail,  // 9
    InvTracking,    // 6
    InvTrackingDT,  // 17
    Journal,        // 9
    JournalDetail,  // 13
    TaxHeader,      // 18
    TaxHeaderDT,    // 16
    CustTrans,      // 20
    CustTransDT,    // 9
};
const std::vector<PieceSpec>& PiecesOf(LineLayout layout);

// The pieces of `line` read by `layout`: QString for texts, int for integers and flags, double for
// decimals, QDateTime for dates. A date that cannot be read takes `earliest()`, asked at most once
// per line. A line with fewer pieces repeats its last piece (trimmed) for every piece after it;
// pieces beyond the layout are ignored.
std::vector<QVariant> ParseLine(const QString& line, LineLayout layout, const std::function<QDateTime()>& earliest);

} // namespace palladium
