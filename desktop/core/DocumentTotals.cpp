/*
 * Works out what billing documents come to, line by line, and what is still owed on them, for
 * reports, lists and ledger comparisons. Rows are read from the database into AmountLine values,
 * DocumentLineAmounts turns these into value, discount, goods and tax, and SumOf adds them up. On
 * top of that, ReadDocumentDue prefers the totals held since posting and applies the
 * prompt-payment terms, while ReadCreditOwedBack finds what a credit note gives back after
 * cancelling the unpaid part of its bill. ReadReportRows picks which of these a report's dataset
 * needs. Money is summed in whole cents and becomes a double again only in the results.
 */
#include "desktop/core/DocumentTotals.h"
#include "desktop/core/Rating.h"

#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"
#include "platform/report/Dataset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace desktop {

namespace {

// Amounts are added up in whole cents, so that no binary fraction creeps into a sum. An amount
// beyond what a money column holds cannot be counted in cents: it is refused, not wrapped around.
double checked(double amount)
{
    // Written as a negated "less than" so that NaN is refused too, since every comparison with NaN
    // is false. The limit of 1e16 leaves room for the factor 100 in toCents: 1e18 still fits a
    // qint64.
    if (!(std::abs(amount) < 1e16))
        throw maker::EZYNError(QStringLiteral("The amount %1 is too large to work with").arg(amount, 0, 'g', 17));
    return amount;
}
qint64 toCents(double amount) { return std::llround(checked(amount) * 100); }
double fromCents(qint64 cents) { return double(cents) / 100; }

// Bill type 2 passes the SQL conditions but has no value here, and neither does a line flagged as
// contract time. Such lines stay in the list with amounts of 0, so indexes still match the rows.
bool chargeable(const AmountLine& line) { return (line.billType == 1 || line.billType == 4) && !line.contractTime; }

// Quantity x rate of a chargeable line, to cents as billing rounds money.
qint64 valueOf(const AmountLine& line)
{
    // The product is checked before rounding and again as the rounded value becomes cents.
    return chargeable(line) ? toCents(maker::RoundStepwise(checked(line.qty * line.rate), 4, 2)) : 0;
}

// Tax is taken from goods already in cents: 135.45 at 20 percent gives 27.09.
qint64 taxOf(qint64 goods, double taxRate) { return toCents(maker::RoundHalfUp(fromCents(goods) * taxRate / 100, -2)); }

// Each line is rounded by itself, so a document's total is the sum of its rounded lines. For
// example, 2 x 75.25 with 10 percent discount and 20 percent tax gives value 150.50, discount
// 15.05, goods 135.45 and tax 27.09.
std::vector<LineAmounts> ordinaryDocument(const std::vector<AmountLine>& lines)
{
    std::vector<LineAmounts> amounts;
    amounts.reserve(lines.size());
    for (const AmountLine& line : lines) {
        const qint64 value = valueOf(line);
        const qint64 discount = toCents(maker::RoundHalfUp(fromCents(value) * line.discountPercent / 100, -2));
        const qint64 goods = value - discount;
        amounts.push_back({fromCents(value), fromCents(discount), fromCents(goods), fromCents(taxOf(goods, line.taxRate))});
    }
    return amounts;
}

// The new total shared among the tax rates by the chargeable value of their lines; what the rounding
// of the shares leaves goes to the rate of the largest value (of two equal values, the higher rate),
// so that the shares add up to the total whatever order the lines come in.
std::vector<LineAmounts> freeTextDocument(const std::vector<AmountLine>& lines, double newTotal)
{
    struct Share {
        double taxRate;
        qint64 weight;
        size_t firstLine;
        qint64 goods = 0;
    };
    std::vector<Share> shares;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Rates are doubles, so two within 1e-9 count as the same rate. A line that is not
        // chargeable still opens a share, with weight 0, so the total has a rate to go to even
        // when nothing is chargeable.
        auto same = std::find_if(shares.begin(), shares.end(),
                                 [&](const Share& s) { return std::abs(s.taxRate - lines[i].taxRate) < 1e-9; });
        if (same == shares.end())
            same = shares.insert(shares.end(), Share{lines[i].taxRate, 0, i});
        same->weight += valueOf(lines[i]);
    }
    std::vector<LineAmounts> amounts(lines.size());
    if (shares.empty())
        return amounts;
    const qint64 total = toCents(newTotal);
    qint64 weights = 0;
    // Weights are signed, so corrections can bring the sum to 0 although single weights are not 0.
    // The division below is then skipped and the whole total falls to the share chosen as largest.
    for (const Share& s : shares)
        weights += s.weight;
    size_t largest = 0;
    qint64 shared = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
        if (weights != 0)
            shares[i].goods = std::llround(double(total) * double(shares[i].weight) / double(weights));
        shared += shares[i].goods;
        const qint64 weight = std::llabs(shares[i].weight), most = std::llabs(shares[largest].weight);
        // Sizes are compared without sign, and the higher rate wins a tie, which makes the choice
        // independent of line order.
        if (weight > most || (weight == most && shares[i].taxRate > shares[largest].taxRate))
            largest = i;
    }
    // Three rates of equal weight sharing 100.00 get 33.33 each, and the missing 0.01 goes to the
    // highest rate, which ends at 33.34.
    shares[largest].goods += total - shared; // nothing chargeable: all of it at the highest rate
    // The whole share of a rate stands on the first line with that rate; its other lines keep
    // zeros. The discount stays 0 and the line's percentage is not applied, because the new total
    // is shared out as it is.
    for (const Share& s : shares) {
        LineAmounts& first = amounts[s.firstLine];
        first.value = first.goods = fromCents(s.goods);
        first.tax = fromCents(taxOf(s.goods, s.taxRate));
    }
    return amounts;
}

} // namespace

// Gives exactly one entry per line, in the order of the lines. fillLines and ReadOwedRowAmounts
// rely on this to pair amounts with rows by index.
std::vector<LineAmounts> DocumentLineAmounts(const std::vector<AmountLine>& lines, std::optional<double> freeTextTotal)
{
    return freeTextTotal ? freeTextDocument(lines, *freeTextTotal) : ordinaryDocument(lines);
}

// Goods and tax are converted back to cents before adding, so the sum matches the line amounts to
// the cent.
DocumentTotals SumOf(const std::vector<LineAmounts>& amounts)
{
    qint64 goods = 0;
    qint64 tax = 0;
    for (const LineAmounts& a : amounts) {
        goods += toCents(a.goods);
        tax += toCents(a.tax);
    }
    return {fromCents(goods), fromCents(tax)};
}

// The text goes into a WHERE clause as it stands, so the select around it must use D for
// BILLINGDOCS and B for BILLING. Only a bill's rows must be marked as billed; a credit note's rows
// count without that.
QString DocumentLineCondition(bool credit)
{
    return credit ? QStringLiteral("D.DOCTYPE = 104 AND B.BILLTYPE IN (1, 2, 4)")
                  : QStringLiteral("D.DOCTYPE = 103 AND B.BILLED = 1 AND B.BILLTYPE IN (1, 2, 4)");
}

namespace {

// fillLines looks up these eight columns by the same names, so a name changed here must change
// there too.
const char* const kAmountInputs[] = {"QTY", "RATE", "BILLTYPE", "CONTRACTTIME", "BILLDISCOUNT", "TAXRATE", "INVOICETYPE",
                                     "NEWTOTAL"};

// A select of a document's lines that gives what the amounts depend on, and not the amounts.
bool needsLineAmounts(const QStringList& fields)
{
    // The comparison is case-sensitive. A select that already has one of the amount columns is
    // left alone, as adding them again would give the table duplicate fields.
    const auto has = [&fields](const char* name) { return fields.contains(QLatin1String(name)); };
    return std::all_of(std::begin(kAmountInputs), std::end(kAmountInputs), has)
           && std::none_of(std::begin(kLineAmountFields), std::end(kLineAmountFields), has);
}

// The rows of an executed select of a document's lines, with their amounts.
void fillLines(platform::firebird::Query& q, platform::report::MemoryTable& table)
{
    // The select must give all columns of kAmountInputs, because a missing one gets index -1.
    // ReadReportRows checks this beforehand; callers of ReadDocumentLines must see to it
    // themselves.
    QStringList fields = q.FieldNames();
    const auto at = [&fields](const char* name) { return int(fields.indexOf(QLatin1String(name))); };
    const int qty = at("QTY"), rate = at("RATE"), billType = at("BILLTYPE"), contract = at("CONTRACTTIME"),
              discount = at("BILLDISCOUNT"), taxRate = at("TAXRATE"), invoiceType = at("INVOICETYPE"), newTotal = at("NEWTOTAL");
    // Rows are held back until the last one is read, because the shares of a free-text total
    // depend on the whole document.
    std::vector<QVariantList> rows;
    std::vector<AmountLine> lines;
    std::optional<double> freeTextTotal;
    for (; !q.Eof(); q.Next()) {
        QVariantList row(q.Row().begin(), q.Row().end());
        lines.push_back({row.at(billType).toInt(), row.at(contract).toInt() == 1, row.at(qty).toDouble(), row.at(rate).toDouble(),
                         row.at(discount).toDouble(), row.at(taxRate).toDouble()});
        // Invoice type 2 means NEWTOTAL replaces the sum of the lines. The total belongs to the
        // document, so one such row is enough, and the last one read counts.
        if (row.at(invoiceType).toInt() == 2)
            freeTextTotal = row.at(newTotal).toDouble();
        rows.push_back(std::move(row));
    }
    const std::vector<LineAmounts> amounts = DocumentLineAmounts(lines, freeTextTotal);
    for (const char* name : kLineAmountFields)
        fields << QString::fromLatin1(name);
    table.SetFields(fields);
    table.Clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        const LineAmounts& a = amounts[i];
        // The four values must stand in the order of kLineAmountFields, whose names were added to
        // the fields above.
        table.AppendRow(rows[i] + QVariantList{a.value, a.discount, a.goods, a.tax});
    }
}

// The rows of a document that make what it asks of the customer, with what the amount due under
// the terms and the owed rows need.
struct OwedRows {
    // rowIds, lines and termsPayments run in parallel: index i is the same database row in each of
    // them.
    std::vector<qint64> rowIds;
    std::vector<AmountLine> lines;
    std::vector<double> termsPayments;
    std::optional<double> freeTextTotal;
    std::optional<DocumentTotals> stored; // what the ledger holds, once posted
    QDate lastTermsDay{1900, 1, 1};
};

// A bill's billed rows and a credit note's rows of bill types 1, 2 and 4, less the rows of a bill
// credited before it went to the ledger (reversed and kept from transfer); a credit note of such a
// bill keeps its own rows. The terms are the customer's, else the activity's in its rate group.
OwedRows readOwedRows(platform::firebird::Transaction& tr, const QString& billNo)
{
    // The left joins keep rows without a customer, tax code or terms, which would otherwise be
    // missing from the total. The order by D.ID matters as well: it settles which row is the first
    // of its rate in a free-text document and which row takes the difference in
    // ReadOwedRowAmounts.
    const QString sql =
        QStringLiteral("SELECT D.ID, D.BILLDATE, D.BILLDISCOUNT, D.INVOICETYPE, "
                       "D.NEWTOTAL, B.QTY, B.RATE, B.BILLTYPE, B.CONTRACTTIME, B.TERMSPAYMENT, X.TAXRATE, "
                       "COALESCE(T.TERMDAYS, F.TERMDAYS) AS CLIENTDAYS, COALESCE(T.TERMTYPE, F.TERMTYPE) AS CLIENTTYPE "
                       "FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID "
                       "LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
                       "LEFT JOIN ACCTAXCODES X ON X.TAXCODE = B.TAXCODE "
                       "LEFT JOIN TERMCODES T ON T.ID = C.TERMCODE")
        + GroupActivityRateJoin(QStringLiteral("R"), QStringLiteral("B"), QStringLiteral("C"))
        + QStringLiteral("LEFT JOIN TERMCODES F ON F.ID = R.TERMCODE "
                         "WHERE D.BILLNO = :BILLNO AND ((%1) OR (%2)) "
                         "AND NOT (COALESCE(D.REVERSED, 0) = 1 AND COALESCE(D.NOTTRANSFER, 0) = 1) ORDER BY D.ID")
              .arg(DocumentLineCondition(false), DocumentLineCondition(true));
    OwedRows rows;
    const platform::firebird::Reader reads(tr.database(), tr);
    reads.Together([&] {
        // Posted to a ledger (or closed by the summary), the document holds the totals it was posted at.
        reads.First(QStringLiteral("SELECT FIRST 1 GOODSTOTAL, VATAMOUNT FROM BILLINGDOCS WHERE BILLNO = :BILLNO "
                                   "AND POSTED = 1 AND GOODSTOTAL IS NOT NULL"),
                    {{QStringLiteral("BILLNO"), billNo}}, [&](const platform::firebird::Query& q) {
            // Without a posted row, stored stays empty, and the callers then use the totals
            // computed from the lines.
            if (!q.Eof())
                rows.stored = DocumentTotals{q.Fields(0).AsDouble(), q.Fields(1).AsDouble()};
            return 0;
        });
        reads.Rows(sql, {{QStringLiteral("BILLNO"), billNo}}, [&](const platform::firebird::Query& q) {
            const auto field = [&q](const char* name) { return q.FieldByName(QLatin1String(name)); };
            rows.rowIds.push_back(field("ID").AsInt64());
            rows.lines.push_back({field("BILLTYPE").AsInteger(), field("CONTRACTTIME").AsInteger() == 1, field("QTY").AsDouble(),
                                  field("RATE").AsDouble(), field("BILLDISCOUNT").AsDouble(), field("TAXRATE").AsDouble()});
            rows.termsPayments.push_back(field("TERMSPAYMENT").AsDouble());
            if (field("INVOICETYPE").AsInteger() == 2)
                rows.freeTextTotal = field("NEWTOTAL").AsDouble();
            const QDate billDate = field("BILLDATE").AsDate();
            const int termDays = field("CLIENTDAYS").AsInteger();
            if (termDays != 0 && billDate.isValid()) {
                // Term type 1 counts from the bill date, other types from the end of the bill's
                // month. With 30 days, a bill of 10 March is due by 9 April under type 1 and by 30
                // April otherwise. The latest day among the rows is kept.
                const QDate from = field("CLIENTTYPE").AsInteger() == 1 ? billDate
                                                                         : QDate(billDate.year(), billDate.month(), billDate.daysInMonth());
                rows.lastTermsDay = std::max(rows.lastTermsDay, from.addDays(termDays));
            }
        });
    });
    return rows;
}

// The lines at their value after the prompt-payment terms, where a line has one (rounded to a
// whole number, not 0).
std::vector<AmountLine> afterTerms(const OwedRows& rows)
{
    std::vector<AmountLine> lines = rows.lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A terms payment of 0.40 rounds to 0 and leaves the line as it was, while 0.60 replaces
        // its value.
        if (std::nearbyint(rows.termsPayments[i]) == 0)
            continue;
        // The payment becomes the line's value as 1 x payment. Discount, tax rate and bill type
        // stay, so the usual calculation still applies to it, and a line that is not chargeable
        // remains at 0.
        lines[i].qty = 1;
        lines[i].rate = rows.termsPayments[i];
    }
    return lines;
}

// The unpaid documents' rows with each row's part of what its document asks.
std::unique_ptr<platform::report::MemoryTable> owedRowsTable(platform::firebird::Query& q, platform::firebird::Transaction& tr)
{
    QStringList fields = q.FieldNames();
    const int rowId = int(fields.indexOf(QLatin1String("DOCROWID"))), billNo = int(fields.indexOf(QLatin1String("DOCUMENTNO")));
    std::vector<QVariantList> rows;
    for (; !q.Eof(); q.Next())
        rows.emplace_back(q.Row().begin(), q.Row().end());
    // A document has several rows in the list but is worked out once. An empty optional is stored
    // as well, so that a settled credit note is recognised on each of its rows.
    std::map<QString, std::optional<std::map<qint64, LineAmounts>>> documents;
    for (const QVariantList& row : rows) {
        const QString number = row.at(billNo).toString();
        if (!documents.count(number))
            documents.emplace(number, ReadOwedRowAmounts(tr, number));
    }
    auto table = std::make_unique<platform::report::MemoryTable>(fields << QStringLiteral("LINETOTAL") << QStringLiteral("LINEVAT"));
    for (const QVariantList& row : rows) {
        const std::optional<std::map<qint64, LineAmounts>>& amounts = documents.at(row.at(billNo).toString());
        if (!amounts)
            continue; // a credit note that asks nothing
        const auto line = amounts->find(row.at(rowId).toLongLong());
        // A listed row that readOwedRows leaves out, such as one reversed and kept from transfer,
        // is shown with zero amounts.
        const LineAmounts a = line == amounts->end() ? LineAmounts{} : line->second;
        table->AppendRow(row + QVariantList{a.goods, a.tax});
    }
    return table;
}

bool isDataset(const QString& dataset, const char* name) { return dataset.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

} // namespace

DocumentDue ReadDocumentDue(platform::firebird::Transaction& tr, const QString& billNo)
{
    const OwedRows rows = readOwedRows(tr, billNo);
    const qint64 computed = toCents(SumOf(DocumentLineAmounts(rows.lines, rows.freeTextTotal)).total());
    // Terms do not change a free-text document: its total was set by hand, so both totals are
    // equal and the reduction below is 0.
    const qint64 afterTermsTotal =
        rows.freeTextTotal ? computed : toCents(SumOf(DocumentLineAmounts(afterTerms(rows), std::nullopt)).total());
    const qint64 owed = rows.stored ? toCents(rows.stored->goods) + toCents(rows.stored->tax) : computed;
    // The reduction is measured on the computed lines and then taken off what is owed, so a stored
    // total that differs by rounding keeps its difference. With 115.01 stored, 115.00 computed and
    // 103.50 after the terms, 103.51 is due.
    return {fromCents(owed), fromCents(owed - (computed - afterTermsTotal)), rows.lastTermsDay};
}

std::optional<CreditOwedBack> ReadCreditOwedBack(platform::firebird::Transaction& tr, const QString& billNo)
{
    const platform::firebird::Reader reads(tr.database(), tr);
    return reads.Together([&]() -> std::optional<CreditOwedBack> {
        // Finds the bill behind the credit note, but only if no row of that bill is left
        // unreversed. For a partly credited bill, or a number that is no credit note, the result
        // is empty and callers treat the document in the ordinary way.
        const QString bill =
            reads.Value(QStringLiteral("SELECT FIRST 1 O.BILLNO FROM BILLINGDOCS D "
                                       "JOIN BILLINGDOCS O ON O.BILLID = D.BILLID AND O.DOCTYPE = 103 "
                                       "WHERE D.BILLNO = :BILLNO AND D.DOCTYPE = 104 AND NOT EXISTS (SELECT 1 FROM BILLINGDOCS R "
                                       "WHERE R.BILLNO = O.BILLNO AND R.DOCTYPE = 103 AND COALESCE(R.REVERSED, 0) = 0)"),
                        {{QStringLiteral("BILLNO"), billNo}})
                .AsString()
                .trimmed();
        if (bill.isEmpty())
            return std::nullopt;
        const auto allocated = [&](const QString& number) {
            // MAX instead of SUM, so an allocation repeated on several rows of a document counts
            // once.
            return toCents(reads.Value(QStringLiteral("SELECT MAX(COALESCE(ALLOCAMOUNT, 0) + COALESCE(ALLOCWOFF, 0)) "
                                                      "FROM BILLINGDOCS WHERE BILLNO = :BILLNO"),
                                       {{QStringLiteral("BILLNO"), number}})
                                   .AsDouble());
        };
        // The bill's credit notes that went to the ledger (a line credited before the bill did went
        // nowhere, and is not in the bill's total either).
        QStringList credits;
        reads.Rows(QStringLiteral("SELECT DISTINCT C.BILLNO FROM BILLINGDOCS C "
                                  "JOIN BILLINGDOCS O ON O.BILLID = C.BILLID AND O.DOCTYPE = 103 "
                                  "WHERE O.BILLNO = :BILLNO AND C.DOCTYPE = 104 AND COALESCE(C.NOTTRANSFER, 0) = 0 ORDER BY 1"),
                   {{QStringLiteral("BILLNO"), bill}},
                   [&](const platform::firebird::Query& q) { credits << q.Fields(0).AsString().trimmed(); });
        // Never below 0, even for an overpaid bill; the clamp in the loop needs an upper bound
        // that is not less than its lower one.
        qint64 unpaid = std::max<qint64>(0, toCents(ReadDocumentDue(tr, bill).owed) - allocated(bill));
        // The credit notes use up the unpaid part in number order, so the answer for one note
        // depends on those before it. With a bill of 100.00, 40.00 allocated and two notes of
        // 50.00, the first cancels 50.00 and owes nothing back; the second cancels the last 10.00
        // and owes back 40.00. A note is settled once its own allocations cover what it owes back.
        for (const QString& credit : credits) {
            const qint64 credited = toCents(ReadDocumentDue(tr, credit).owed);
            const qint64 cancelled = std::clamp<qint64>(credited, 0, unpaid);
            unpaid -= cancelled;
            if (credit == billNo.trimmed())
                return CreditOwedBack{fromCents(credited - cancelled), credited - cancelled <= allocated(credit)};
        }
        // Reached when the credit note itself is not in the list, for instance because its rows
        // are kept from transfer.
        return std::nullopt;
    });
}

// An empty optional means a settled credit note, which lists leave out; an empty map means that no
// rows were found.
std::optional<std::map<qint64, LineAmounts>> ReadOwedRowAmounts(platform::firebird::Transaction& tr, const QString& billNo)
{
    const OwedRows rows = readOwedRows(tr, billNo);
    const std::vector<LineAmounts> amounts = DocumentLineAmounts(rows.lines, rows.freeTextTotal);
    std::map<qint64, LineAmounts> byRow;
    for (size_t i = 0; i < amounts.size(); ++i)
        byRow.emplace(rows.rowIds[i], amounts[i]);
    std::optional<DocumentTotals> asked = rows.stored;
    if (const std::optional<CreditOwedBack> back = ReadCreditOwedBack(tr, billNo)) {
        if (back->settled)
            return std::nullopt;
        // What it gives back, shared between goods and tax as its own totals are.
        const DocumentTotals whole = asked.value_or(SumOf(amounts));
        const qint64 total = toCents(whole.total()), owed = toCents(back->owed);
        // Only the tax is rounded and goods take the rest, so both add up to exactly what is owed.
        // A note of 120.00 with 20.00 tax that owes back 60.00 gives tax 10.00 and goods 50.00.
        const qint64 tax = total == 0 ? 0 : std::llround(double(toCents(whole.tax)) * double(owed) / double(total));
        asked = DocumentTotals{fromCents(owed - tax), fromCents(tax)};
    }
    if (asked && !byRow.empty()) {
        // The difference stands on the first row a list shows (a not-chargeable row is not listed).
        const auto listed = std::find_if(rows.lines.cbegin(), rows.lines.cend(),
                                         [](const AmountLine& line) { return line.billType == 1 || line.billType == 4; });
        const DocumentTotals computed = SumOf(amounts);
        // Falls back to the first row when none is of bill type 1 or 4. Putting the whole
        // difference on one row makes the rows add up to the asked total: goods of 60.00 and 40.00
        // with 50.00 asked become 10.00 and 40.00.
        LineAmounts& first = byRow.at(rows.rowIds[listed == rows.lines.cend() ? 0 : size_t(listed - rows.lines.cbegin())]);
        first.goods = fromCents(toCents(first.goods) + toCents(asked->goods) - toCents(computed.goods));
        first.tax = fromCents(toCents(first.tax) + toCents(asked->tax) - toCents(computed.tax));
    }
    return byRow;
}

std::unique_ptr<platform::report::MemoryTable> FeesListRows(platform::firebird::Query& q, platform::firebird::Transaction& tr)
{
    const QStringList fields = q.FieldNames();
    const auto at = [&fields](const char* name) { return int(fields.indexOf(QLatin1String(name))); };
    const int billNo = at("BILLNO"), docType = at("DOCTYPE"), outstanding = at("OUTSTANDING"), allocated = at("ALLOCAMOUNT"),
              writtenOff = at("ALLOCWOFF");
    std::vector<QVariantList> rows;
    for (; !q.Eof(); q.Next())
        rows.emplace_back(q.Row().begin(), q.Row().end());
    auto table = std::make_unique<platform::report::MemoryTable>(fields);
    for (QVariantList& row : rows) {
        if (row.at(docType).toInt() == 104) {
            if (const std::optional<CreditOwedBack> back = ReadCreditOwedBack(tr, row.at(billNo).toString())) {
                if (back->settled)
                    continue;
                // The rest of its total cancelled what was left unpaid of the bill.
                row[outstanding] = -fromCents(toCents(back->owed) - toCents(row.at(allocated).toDouble())
                                              - toCents(row.at(writtenOff).toDouble()));
            }
        }
        table->AppendRow(row);
    }
    return table;
}

// The dataset's name alone does not decide: the columns a calculation reads must be there too. A
// select that lacks them, or already brings its own amounts, is copied unchanged by the loop at
// the end.
std::unique_ptr<platform::report::MemoryTable> ReadReportRows(const QString& dataset, platform::firebird::Query& q,
                                                              platform::firebird::Transaction& tr)
{
    const QStringList fields = q.FieldNames();
    if (isDataset(dataset, "dbBillings") && needsLineAmounts(fields)) {
        auto lines = std::make_unique<platform::report::MemoryTable>();
        fillLines(q, *lines);
        return lines;
    }
    if (isDataset(dataset, "dbNotPaid") && fields.contains(QLatin1String("DOCROWID")) && fields.contains(QLatin1String("DOCUMENTNO"))
        && !fields.contains(QLatin1String("LINETOTAL")))
        return owedRowsTable(q, tr);
    const auto has = [&fields](const char* name) { return fields.contains(QLatin1String(name)); };
    if (isDataset(dataset, "dbFees") && has("BILLNO") && has("DOCTYPE") && has("OUTSTANDING") && has("ALLOCAMOUNT")
        && has("ALLOCWOFF"))
        return FeesListRows(q, tr);
    auto rows = std::make_unique<platform::report::MemoryTable>(fields);
    for (; !q.Eof(); q.Next())
        rows->AppendRow(QVariantList(q.Row().begin(), q.Row().end()));
    return rows;
}

std::unique_ptr<platform::report::Dataset> DocumentQueryProvider::ReadRows(const platform::report::QueryDef& query,
                                                                           platform::firebird::Query& q)
{
    return ReadReportRows(query.name, q, transaction());
}

void ReadDocumentLines(platform::firebird::Query& q, const QVariantMap& params, platform::report::MemoryTable& table)
{
    // The caller's query must have its SQL set already. Earlier contents of table are replaced,
    // and the query is closed once its rows are copied.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.SetParam(it.key(), it.value());
    q.ExecQuery();
    fillLines(q, table);
    q.Close();
}

void ReadDocumentLines(platform::firebird::Database& db, platform::firebird::Transaction& tr, const QString& sql,
                       const QVariantMap& params, platform::report::MemoryTable& lines)
{
    // First is used although many rows may come, because fillLines steps through the query itself.
    platform::firebird::Reader(db, tr).First(sql, params, [&](platform::firebird::Query& q) { fillLines(q, lines); });
}

// Computes from the lines even when the document is posted, unlike ReadDocumentDue, which prefers
// the stored totals. Without closedRowsToo, rows marked NOTTRANSFER are left out.
DocumentTotals ReadDocumentTotals(platform::firebird::Transaction& tr, const QString& billNo, bool credit, bool closedRowsToo)
{
    const QString sql =
        QStringLiteral("SELECT B.QTY, B.RATE, B.BILLTYPE, B.CONTRACTTIME, D.BILLDISCOUNT, D.INVOICETYPE, D.NEWTOTAL, X.TAXRATE "
                       "FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID LEFT JOIN ACCTAXCODES X ON X.TAXCODE = B.TAXCODE "
                       "WHERE D.BILLNO = :BILLNO AND %1%2 ORDER BY D.ID")
            .arg(DocumentLineCondition(credit),
                 closedRowsToo ? QString() : QStringLiteral(" AND COALESCE(D.NOTTRANSFER, 0) = 0"));
    std::vector<AmountLine> lines;
    std::optional<double> newTotal;
    platform::firebird::Reader(tr.database(), tr).Rows(sql, {{QStringLiteral("BILLNO"), billNo}},
                                                        [&](const platform::firebird::Query& q) {
        // Fields are read by position, so these indexes must follow the column order of the select
        // above.
        lines.push_back({q.Fields(2).AsInteger(), q.Fields(3).AsInteger() == 1, q.Fields(0).AsDouble(), q.Fields(1).AsDouble(),
                         q.Fields(4).AsDouble(), q.Fields(7).AsDouble()});
        if (q.Fields(5).AsInteger() == 2)
            newTotal = q.Fields(6).AsDouble();
    });
    return SumOf(DocumentLineAmounts(lines, newTotal));
}

} // namespace desktop
