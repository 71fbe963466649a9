#pragma once
// What the lines of a billing document are worth: one computation behind the printed document (its
// line amounts, discount, tax and total) and the invoice summary that closes it, so that both agree
// to the cent.
//
// An ordinary document charges its billable and correction lines at quantity x rate (to cents), less
// the document's discount (to cents, halves up), with the tax of each line's own rate (to cents,
// halves up); not-chargeable lines and lines paid by a contract fee are worth 0. A free-text document
// is worth its new total: the total is shared among the tax rates of its chargeable lines in
// proportion to their quantity x rate, and each share is taxed at its rate. The amounts do not depend
// on the order of the lines, so that the printed document, the lists and the ledgers agree.
//
//   std::vector<AmountLine> lines = ...;                      // the lines the document prints
//   auto amounts = DocumentLineAmounts(lines, newTotal);     // newTotal only for a free-text document
//   DocumentTotals totals = SumOf(amounts);
#include "platform/report/FirebirdQueries.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::firebird {
class Database;
class Query;
class Transaction;
} // namespace platform::firebird
namespace platform::report {
class MemoryTable;
}

namespace desktop {

// One printed line of a document, with what its amount depends on.
struct AmountLine {
    int billType = 0;
    bool contractTime = false;
    double qty = 0;
    double rate = 0;
    double discountPercent = 0; // the document's discount
    double taxRate = 0;         // of the line's tax code
};

// What one line adds to the document. For a free-text document each tax rate's share of the new
// total (value and goods) and its tax stand on the first line of that rate, 0 on the others.
struct LineAmounts {
    double value = 0;    // chargeable value before the discount
    double discount = 0;
    double goods = 0;    // value - discount
    double tax = 0;
};

struct DocumentTotals {
    double goods = 0;
    double tax = 0;
    double total() const { return goods + tax; }
};

// The amounts of the lines, in their order. freeTextTotal: the new total of a free-text document;
// none for an ordinary one.
std::vector<LineAmounts> DocumentLineAmounts(const std::vector<AmountLine>& lines, std::optional<double> freeTextTotal);
DocumentTotals SumOf(const std::vector<LineAmounts>& amounts);

// The names under which the printed documents' line dataset carries the amounts.
inline const char* const kLineAmountFields[] = {"LINEVALUE", "LINEDISCOUNT", "LINEGOODS", "LINETAX"};

// Fills a document layout's line dataset from a select of one document's lines (with the columns
// QTY, RATE, BILLTYPE, CONTRACTTIME, BILLDISCOUNT, TAXRATE, INVOICETYPE and NEWTOTAL among its own)
// and adds each line's amounts in the fields kLineAmountFields.
void ReadDocumentLines(platform::firebird::Query& q, const QVariantMap& params, platform::report::MemoryTable& lines);
void ReadDocumentLines(platform::firebird::Database& db, platform::firebird::Transaction& tr, const QString& sql,
                       const QVariantMap& params, platform::report::MemoryTable& lines);

// A report's queries on the company database as FirebirdQueryProvider opens them, but a document
// layout's line dataset ("dbBillings", with the columns ReadDocumentLines needs) and the unpaid
// documents' rows carry their amounts as the desktop works them out (ReadReportRows): a report the
// report runner prints shows what the desktop prints.
class DocumentQueryProvider : public platform::report::FirebirdQueryProvider {
public:
    using FirebirdQueryProvider::FirebirdQueryProvider;

protected:
    std::unique_ptr<platform::report::Dataset> ReadRows(const platform::report::QueryDef& query,
                                                        platform::firebird::Query& q) override;
};

// Which of a document's entries it prints: a bill its billed entries of bill type 1, 2 and 4, a
// credit note its entries of the same types (a credited correction takes its amount back too). A condition on the document rows D and the entries
// B, for the document number :BILLNO.
QString DocumentLineCondition(bool credit);

// The totals of a document as it prints, read in the transaction; closedRowsToo false leaves out the
// rows that a reversal closed (the credited lines of a bill that was never posted), which are on no
// transfer any more.
DocumentTotals ReadDocumentTotals(platform::firebird::Transaction& tr, const QString& billNo, bool credit, bool closedRowsToo);

// What a document asks of the customer (a credit note's without sign).
struct DocumentDue {
    // Once the document is posted, the totals the ledger holds; before that, what it prints less the
    // lines credited before it went to the ledger.
    double owed = 0;
    // What is owed when paid within the prompt-payment terms: owed less what the terms take off the
    // lines that have a value after terms (a free-text document's agreed total keeps its value).
    double dueWithTerms = 0;
    // The latest last day of the lines' terms; 1 January 1900 when no line has terms.
    QDate lastTermsDay;
};
// A document that does not exist owes 0. A database failure is raised.
DocumentDue ReadDocumentDue(platform::firebird::Transaction& tr, const QString& billNo);

// What a credit note of a bill credited whole gives back: the bill's credit notes cancel what was
// left unpaid of the bill (its total less what was allocated and written off), in the order of their
// numbers, and what a credit note credits beyond that was paid and is owed to the customer. A credit
// note cancelling an unpaid bill outright gives back nothing. Nothing for any other document (a
// bill, the credit of a bill with rows still billed), which asks its own total. A database failure
// is raised.
struct CreditOwedBack {
    double owed = 0;      // what it gives back
    bool settled = false; // nothing of that is left to give: it is 0, or what was allocated to the credit note covers it
};
std::optional<CreditOwedBack> ReadCreditOwedBack(platform::firebird::Transaction& tr, const QString& billNo);

// Each row of a document as it adds to what is owed, keyed by its BILLINGDOCS ID: its line's goods
// and tax as the document computes them; where what the document asks differs from those (the totals
// a ledger holds, by its own rounding; what a credit note of a bill credited whole gives back,
// shared between goods and tax as its own totals are), the difference stands on the document's
// first row of bill type 1 or 4 (the rows the unpaid documents list), so that the rows listed add up
// to the document. Rows credited before the document went to the ledger are not among them. Nothing
// for a credit note of a bill credited whole that is settled (ReadCreditOwedBack): it asks nothing.
std::optional<std::map<qint64, LineAmounts>> ReadOwedRowAmounts(platform::firebird::Transaction& tr, const QString& billNo);

// The rows of an executed select for a report's dataset of that name, as the report gets them: a
// document layout's lines (see DocumentQueryProvider); the unpaid documents' rows (a select with a
// row's document number as DOCUMENTNO and its BILLINGDOCS ID as DOCROWID, without LINETOTAL) with
// their amounts added as their documents have them (LINETOTAL, LINEVAT: ReadOwedRowAmounts); the fees
// lists' documents (a select of BILLNO, DOCTYPE and OUTSTANDING with the allocations, see
// FeesListRows); any other select as it is.
std::unique_ptr<platform::report::MemoryTable> ReadReportRows(const QString& dataset, platform::firebird::Query& q,
                                                              platform::firebird::Transaction& tr);

// The rows of a fees list's select (BILLNO, DOCTYPE, OUTSTANDING, ALLOCAMOUNT and ALLOCWOFF among
// its columns, a credit note's amounts negative): a credit note of a bill credited whole is listed
// with what it gives back as outstanding, and left out once that is settled (ReadCreditOwedBack).
std::unique_ptr<platform::report::MemoryTable> FeesListRows(platform::firebird::Query& q, platform::firebird::Transaction& tr);

} // namespace desktop
