/*
 * Lets a template's query through two gates and hands back its rows as a table in memory. The SQL
 * text is first reduced to its bare words and refused on its first word or on a generator draw;
 * only then is it prepared on the connection, where the engine must also call it a select.
 * Parameters are then bound by name, the statement runs, and its rows are copied before it is
 * closed.
 */
#include "platform/report/FirebirdQueries.h"

#include "platform/firebird/Query.h"
#include "platform/report/ReportError.h"

#include <QStringList>
#include <exception>

namespace platform::report {

namespace {

// The $ and _ count as word characters so that GEN_ID or RDB$DATABASE stays one word and can be
// compared whole.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Where a literal or quoted name that starts at `i` ends (the index after it). Doubled quotes
// inside are two literals side by side, which ends at the same place.
qsizetype skipQuoted(const QString& sql, qsizetype i)
{
    // The search starts past the opening quote; without a closing one the rest of the text counts
    // as quoted.
    const qsizetype end = sql.indexOf(sql[i], i + 1);
    return end < 0 ? sql.size() : end + 1;
}

// The same for q'<text>' with its own delimiters: (), [], {}, <> or the same character twice.
qsizetype skipQLiteral(const QString& sql, qsizetype i)
{
    if (i + 2 >= sql.size())
        return sql.size();
    const QChar open = sql[i + 2];
    // Each opener stands four places before its closer: ( at 0 pairs with ) at 4. A character
    // outside the first four, ) included, closes itself.
    const QString pairs = QStringLiteral("([{<)]}>");
    const qsizetype pair = pairs.indexOf(open);
    const QChar close = pair >= 0 && pair < 4 ? pairs[pair + 4] : open;
    const qsizetype end = sql.indexOf(QString(close) + u'\'', i + 3);
    return end < 0 ? sql.size() : end + 2;
}

// The words of the statement outside its literals, quoted names and comments, upper-cased.
QStringList statementWords(const QString& sql)
{
    QStringList words;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        const bool wordBefore = i > 0 && isWordChar(sql[i - 1]);
        if (c == u'\'' || c == u'"') {
            i = skipQuoted(sql, i);
        } else if ((c == u'q' || c == u'Q') && next == u'\'' && !wordBefore) {
            i = skipQLiteral(sql, i);
        } else if (c == u'-' && next == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (c == u'/' && next == u'*') {
            // Searching from i + 2 keeps the opener's own star from being taken for the start of
            // the closer.
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(sql[j]))
                ++j;
            words << sql.mid(i, j - i).toUpper();
            i = j;
        } else {
            ++i;
        }
    }
    return words;
}

} // namespace

QString ReadingQueryRefusal(const QString& sql)
{
    const QStringList words = statementWords(sql);
    if (words.isEmpty())
        return QStringLiteral("it holds no statement");
    if (words[0] != QLatin1String("SELECT") && words[0] != QLatin1String("WITH"))
        return QStringLiteral("it is not a select (it begins with \"%1\")").arg(words.mid(0, 2).join(u' '));
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == QLatin1String("GEN_ID"))
            return QStringLiteral("it draws a generator value (GEN_ID)");
        // The scanner has dropped comments and line breaks, so the two words are neighbours
        // however they were spaced. value() gives an empty string past the end, so a final NEXT is
        // no match.
        if (words[i] == QLatin1String("NEXT") && words.value(i + 1) == QLatin1String("VALUE"))
            return QStringLiteral("it draws a generator value (NEXT VALUE FOR)");
    }
    return {};
}

std::unique_ptr<Dataset> FirebirdQueryProvider::OpenQuery(const DatabaseDef*, const QueryDef& query,
                                                          const QVariantMap& parameters)
{
    const auto refuse = [&query](const QString& reason) {
        return ReportError(QStringLiteral("The dataset \"%1\" is refused: a report's query may only read, and %2.")
                               .arg(query.name, reason));
    };
    if (const QString reason = ReadingQueryRefusal(query.sql); !reason.isEmpty())
        throw refuse(reason);
    try {
        firebird::Query q(m_database, m_transaction, query.sql);
        // Preparing does not run the statement, so a refusal or an undefined parameter below still
        // stops it before ExecQuery.
        q.Prepare();
        if (!q.IsSelect())
            throw refuse(QStringLiteral("the database does not take it for a select"));
        for (const QString& name : q.ParamNames()) {
            // Tests the name, not the value: a parameter that is defined but null passes.
            if (!parameters.contains(name))
                throw ReportError(QStringLiteral("The query %1 uses the parameter :%2, which the template does not define")
                                      .arg(query.name, name));
            q.SetParam(name, parameters.value(name));
        }
        q.ExecQuery();
        std::unique_ptr<Dataset> rows = ReadRows(query, q);
        q.Close();
        return rows;
    } catch (const ReportError&) {
        // Lets the errors raised above through with their own wording, instead of wrapping them as
        // a failed query.
        throw;
    } catch (const std::exception& e) {
        throw ReportError(QStringLiteral("The query %1 failed: %2").arg(query.name, QString::fromUtf8(e.what())));
    }
}

std::unique_ptr<Dataset> FirebirdQueryProvider::ReadRows(const QueryDef&, firebird::Query& q)
{
    auto rows = std::make_unique<MemoryTable>(q.FieldNames());
    for (; !q.Eof(); q.Next())
        rows->AppendRow(QVariantList(q.Row().begin(), q.Row().end()));
    return rows;
}

} // namespace platform::report
