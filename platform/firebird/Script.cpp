/*
 * Cuts an SQL script into statements and runs them one at a time. RunScript splits the whole text
 * before the first statement runs, then passes them in order to ExecuteImmediate, which empties
 * the statement cache and wraps the statement in its own write transaction. A failure therefore
 * leaves everything before it committed.
 */
#include "platform/firebird/Script.h"
#include "platform/firebird/StatementCache.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/FbApi.h"
#include "platform/firebird/Transaction.h"

#include "maker/AnsiText.h"

#include <QRegularExpression>

namespace platform::firebird {

namespace {

// The match is anchored at the start, so it expects trimmed text. Other SET statements, such as
// SET GENERATOR G TO 5, do not match and go to the server.
bool isSessionCommand(const QString& statement)
{
    static const QRegularExpression re(
        QStringLiteral("^(SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|LIST|STATS|PLAN|COUNT|WARNINGS|BAIL)\\b|CONNECT\\b|CREATE\\s+(DATABASE|SCHEMA)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

// Expects the statement without its terminator: "SET TERM ^ ;" arrives as "SET TERM ^" and gives
// "^". A null string means it is no such command.
QString setTermArgument(const QString& statement)
{
    static const QRegularExpression re(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QStringList SplitScript(const QString& script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const qsizetype n = script.size();
    auto finish = [&]() {
        const QString statement = current.trimmed();
        current.clear();
        if (statement.isEmpty())
            return;
        const QString newTerm = setTermArgument(statement);
        if (!newTerm.isEmpty())
            terminator = newTerm;
        else if (!isSessionCommand(statement))
            statements << statement;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        if (c == '\'' || c == '"') {
            // A doubled quote needs no case of its own: 'it''s' is read as two literals side by
            // side, which copies the same text. An unclosed literal runs to the end of the script.
            const qsizetype end = script.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            current += script.mid(i, stop - i);
            i = stop - 1;
        } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            const qsizetype end = script.indexOf('\n', i);
            // Stops just before the line break, which the next round copies, so the words on both
            // sides stay apart.
            i = (end < 0 ? n : end) - 1;
        } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = (end < 0 ? n : end + 2) - 1;
            current += ' ';
        } else if (script.mid(i, terminator.size()) == terminator) {
            // Taken before finish() runs: when "!!" gives way to ";", two characters must still be
            // skipped.
            const qsizetype length = terminator.size();
            finish(); // may change the terminator
            i += length - 1;
        } else {
            current += c;
        }
    }
    // The last statement may lack a terminator.
    finish();
    return statements;
}

void ExecuteImmediate(Database& database, const QString& sql)
{
    database.statements().Clear(); // kept statements would hold the tables that DDL changes
    Transaction tr(database, TransactionKind::Write);
    InTransaction(tr, [&] {
        const QByteArray text = maker::ToAnsi(sql);
        Firebird::IAttachment* att = database.attachment();
        // Length 0 makes the client read up to the closing NUL. No input or output message is
        // passed, so the statement can neither take parameters nor return a row.
        fbCall([&](auto* st) { return att->execute(st, tr.handle(), 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr); });
    });
}

void RunScript(Database& database, const QString& script, const std::function<void(int, int)>& progress)
{
    const QStringList statements = SplitScript(script);
    int done = 0;
    for (const QString& statement : statements) {
        const QString keyword = statement.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
        // Each statement has already been committed by now, so both words, also in forms like
        // COMMIT WORK, are only counted.
        if (keyword != QLatin1String("COMMIT") && keyword != QLatin1String("ROLLBACK")) {
            try {
                ExecuteImmediate(database, statement);
            } catch (const FbError& e) {
                throw FbError(QStringLiteral("%1\n\nStatement %2 of the script:\n%3").arg(e.message()).arg(done + 1).arg(statement.left(500)),
                              e.errorCode());
            }
        }
        ++done;
        if (progress)
            progress(done, static_cast<int>(statements.size()));
    }
}

} // namespace platform::firebird
