#include "desktop/core/DocumentTotals.h"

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

// Amounts are added up in whole cents, so that no binary fraction creeps into a sum.
qint64 toCents(double amount) { return std::llround(amount * 100); }
double fromCents(qint64 cents) { return double(cents) / 100; }

bool chargeable(const AmountLine& line) { return (line.billType == 1 || line.billType == 4) && !line.contractTime; }

// Quantity x rate of a chargeable line, to cents as billing rounds money.
qint64 valueOf(const AmountLine& line)
{
    return chargeable(line) ? toCents(maker::RoundStepwise(line.qty * line.rate, 4, 2)) : 0;
}

qint64 taxOf(qint64 goods, double taxRate) { return toCents(maker::RoundHalfUp(fromCents(goods) * taxRate / 100, -2)); }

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
    for (const Share& s : shares)
        weights += s.weight;
    size_t largest = 0;
    qint64 shared = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
        if (weights != 0)
            shares[i].goods = std::llround(double(total) * double(shares[i].weight) / double(weights));
        shared += shares[i].goods;
        const qint64 weight = std::llabs(shares[i].weight), most = std::llabs(shares[largest].weight);
        if (weight > most || (weight == most && shares[i].taxRate > shares[largest].taxRate))
            largest = i;
    }
    shares[largest].goods += total - shared; // nothing chargeable: all of it at the highest rate
    for (const Share& s : shares) {
        LineAmounts& first = amounts[s.firstLine];
        first.value = first.goods = fromCents(s.goods);
        first.tax = fromCents(taxOf(s.goods, s.taxRate));
    }
    return amounts;
}

} // namespace

std::vector<LineAmounts> DocumentLineAmounts(const std::vector<AmountLine>& lines, std::optional<double> freeTextTotal)
{
    return freeTextTotal ? freeTextDocument(lines, *freeTextTotal) : ordinaryDocument(lines);
}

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

QString DocumentLineCondition(bool credit)
{
    return credit ? QStringLiteral("D.DOCTYPE = 104 AND B.BILLTYPE IN (1, 2, 4)")
                  : QStringLiteral("D.DOCTYPE = 103 AND B.BILLED = 1 AND B.BILLTYPE IN (1, 2, 4)");
}

namespace {

const char* const kAmountInputs[] = {"QTY", "RATE", "BILLTYPE", "CONTRACTTIME", "BILLDISCOUNT", "TAXRATE", "INVOICETYPE",
                                     "NEWTOTAL"};

// A select of a document's lines that gives what the amounts depend on, and not the amounts.
bool needsLineAmounts(const QStringList& fields)
{
    const auto has = [&fields](const char* name) { return fields.contains(QLatin1String(name)); };
    return std::all_of(std::begin(kAmountInputs), std::end(kAmountInputs), has)
           && std::none_of(std::begin(kLineAmountFields), std::end(kLineAmountFields), has);
}

// The rows of an executed select of a document's lines, with their amounts.
void fillLines(platform::firebird::Query& q, platform::report::MemoryTable& table)
{
    QStringList fields = q.FieldNames();
    const auto at = [&fields](const char* name) { return int(fields.indexOf(QLatin1String(name))); };
    const int qty = at("QTY"), rate = at("RATE"), billType = at("BILLTYPE"), contract = at("CONTRACTTIME"),
              discount = at("BILLDISCOUNT"), taxRate = at("TAXRATE"), invoiceType = at("INVOICETYPE"), newTotal = at("NEWTOTAL");
    std::vector<QVariantList> rows;
    std::vector<AmountLine> lines;
    std::optional<double> freeTextTotal;
    for (; !q.Eof(); q.Next()) {
        QVariantList row(q.Row().begin(), q.Row().end());
        lines.push_back({row.at(billType).toInt(), row.at(contract).toInt() == 1, row.at(qty).toDouble(), row.at(rate).toDouble(),
                         row.at(discount).toDouble(), row.at(taxRate).toDouble()});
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
        table.AppendRow(rows[i] + QVariantList{a.value, a.discount, a.goods, a.tax});
    }
}

} // namespace

std::unique_ptr<platform::report::Dataset> DocumentQueryProvider::ReadRows(const platform::report::QueryDef& query,
                                                                           platform::firebird::Query& q)
{
    if (query.name.trimmed().compare(QLatin1String("dbBillings"), Qt::CaseInsensitive) != 0 || !needsLineAmounts(q.FieldNames()))
        return FirebirdQueryProvider::ReadRows(query, q);
    auto lines = std::make_unique<platform::report::MemoryTable>();
    fillLines(q, *lines);
    return lines;
}

void ReadDocumentLines(platform::firebird::Query& q, const QVariantMap& params, platform::report::MemoryTable& table)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.SetParam(it.key(), it.value());
    q.ExecQuery();
    fillLines(q, table);
    q.Close();
}

void ReadDocumentLines(platform::firebird::Database& db, platform::firebird::Transaction& tr, const QString& sql,
                       const QVariantMap& params, platform::report::MemoryTable& lines)
{
    platform::firebird::Reader(db, tr).First(sql, params, [&](platform::firebird::Query& q) { fillLines(q, lines); });
}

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
        lines.push_back({q.Fields(2).AsInteger(), q.Fields(3).AsInteger() == 1, q.Fields(0).AsDouble(), q.Fields(1).AsDouble(),
                         q.Fields(4).AsDouble(), q.Fields(7).AsDouble()});
        if (q.Fields(5).AsInteger() == 2)
            newTotal = q.Fields(6).AsDouble();
    });
    return SumOf(DocumentLineAmounts(lines, newTotal));
}

} // namespace desktop
