/*
 * Runs a command loop on one database attachment, so that a test can drive a second process step
 * by step. After connecting, runProbe turns each input line into a query, an end of transaction or
 * a call of an added command, and answer() writes the reply. The commands share one write
 * transaction, which starts with the first that needs it and lasts until a commit or rollback. A
 * failed command is answered and the loop goes on; a failed connection ends the run with 1.
 */
#include "testing/firebird/WorkstationProbe.h"
#include "testing/firebird/TempDatabase.h"

#include "platform/firebird/ClientShutdown.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <sys/prctl.h>

namespace testing_support {

namespace {

void answer(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::printf("%s\n", line.toUtf8().constData());
    // Output to a pipe is buffered in blocks, so without the flush the reader would wait for a
    // line still held here.
    std::fflush(stdout);
}

int runProbe(int argc, char** argv, const std::map<QString, ProbeCommand>& commands)
{
    const auto arg = [&](int i, const QString& fallback) { return argc > i ? QString::fromLocal8Bit(argv[i]) : fallback; };
    platform::firebird::Database db;
    try {
        db.Connect(arg(1, QString()), arg(2, TempDatabase::user()), arg(3, TempDatabase::password()), arg(4, QString()));
    } catch (const std::exception& e) {
        answer(QStringLiteral("error ") + QString::fromUtf8(e.what()));
        return 1;
    }
    answer(QStringLiteral("ready"));

    // Declared after db, so that an open transaction is destroyed before the attachment it belongs
    // to.
    std::unique_ptr<platform::firebird::Transaction> tr;
    const auto open = [&]() -> platform::firebird::Transaction& {
        if (!tr)
            tr = std::make_unique<platform::firebird::Transaction>(db, platform::firebird::TransactionKind::Write);
        return *tr;
    };
    for (std::string input; std::getline(std::cin, input);) {
        const QString line = QString::fromUtf8(input).trimmed();
        // For "exec DELETE FROM T" blank is 4, the name "exec" and the argument "DELETE FROM T".
        // Without a blank, as in "commit", the whole line is the name.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString name = line.left(blank < 0 ? line.size() : blank);
        const QString argument = blank < 0 ? QString() : line.mid(blank + 1);
        try {
            QString result;
            if (name == QLatin1String("exec")) {
                platform::firebird::Query q(db, open(), argument);
                q.ExecQuery();
                result = QString::number(q.RowsAffected());
            } else if (name == QLatin1String("scalar")) {
                platform::firebird::Query q(db, open(), argument);
                q.ExecQuery();
                result = q.Eof() ? QString() : q.Fields(0).AsString();
            } else if (name == QLatin1String("commit") || name == QLatin1String("rollback")) {
                if (tr)
                    name == QLatin1String("commit") ? tr->Commit() : tr->Rollback();
                // Not reached when Commit throws: the transaction is then kept and a rollback can
                // follow.
                tr.reset();
            } else if (const auto command = commands.find(name); command != commands.end()) {
                result = command->second(open(), argument);
            } else {
                throw std::runtime_error("unknown command " + name.toStdString());
            }
            answer(QStringLiteral("ok ") + result);
        } catch (const std::exception& e) {
            answer(QStringLiteral("error ") + QString::fromUtf8(e.what()));
        }
    }
    return 0;
}

} // namespace

int RunWorkstationProbe(int argc, char** argv, const std::map<QString, ProbeCommand>& commands)
{
    // Killed with the test that started it, which may die at any point (killed, timed out).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Detached, and the client shut down, before main returns, as in the programs of the suite.
    return platform::firebird::ShutDownClient(runProbe(argc, argv, commands));
}

} // namespace testing_support
