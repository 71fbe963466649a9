// The program of the embedded engine's kill soak (scripts/soak-kills.py): a company database, made
// as the desktop makes one (with a page size of choice), that three long-lived copies of this
// program change at once through the data layer, one of them killed at a random moment again and
// again, and the database checked after each kill.
//
//   engine_soak create <database> <creation script> <page size>
//   engine_soak work <database> <who> <seed>   changes it until its standard input closes
//   engine_soak check <database>               the rules every committed state keeps
//   engine_soak validate <database>            the engine's online validation, beside the programs
//   engine_soak sweep <database>               a sweep (garbage collection), beside the programs
//
// "work" writes "ready" once attached, then one line per committed transaction; "pause" on its
// input holds it between two transactions (it answers "paused") until "go". Its transactions,
// each committed whole or not at all:
//   - rows: adds some rows to SOAK_ROWS and their number to the worker's counter row and to the
//     counter row all workers share (so the workers wait on each other's transactions);
//   - trim: deletes some of the worker's oldest rows and takes their number off both counters;
//   - entry: a timesheet entry (a BILLING row with its BILLINGNOTES row) and 1 on the worker's entry
//     counter; or a change of one of its entries and its notes; or the removal of one with its notes
//     and 1 off the counter.
// "check" prints one line per rule broken and "ok" when none is, and exits with 1 on a broken rule.
#include "platform/firebird/ClientShutdown.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QVariant>

#include <firebird/Interface.h>
#include <ibase.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <unistd.h>

using platform::firebird::Database;
using platform::firebird::FbError;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("masterkey");

// How many rows and entries a worker keeps at most: it trims beyond, so that the database stays small
// enough to be copied and checked after every kill.
constexpr int kRowsKept = 4000;
constexpr int kEntriesKept = 1500;

const char* const kSoakTables[] = {
    "CREATE TABLE SOAK_COUNTER (WHO VARCHAR(20) NOT NULL PRIMARY KEY, N INTEGER NOT NULL)",
    "CREATE TABLE SOAK_ROWS (ID BIGINT NOT NULL PRIMARY KEY, WHO VARCHAR(20) NOT NULL, PAYLOAD VARCHAR(400))",
    "CREATE INDEX SOAK_ROWS_WHO ON SOAK_ROWS (WHO)",
    "CREATE INDEX SOAK_ROWS_PAYLOAD ON SOAK_ROWS (PAYLOAD)",
    "CREATE GENERATOR GEN_SOAK_ROWS",
};

QVariant scalar(Database& db, Transaction& tr, const QString& sql, const QVariantMap& params = {})
{
    Query q(db, tr, sql);
    for (auto p = params.begin(); p != params.end(); ++p)
        q.SetParam(p.key(), p.value());
    q.ExecQuery();
    return q.Eof() ? QVariant() : q.Fields(0).Value();
}

qint64 exec(Database& db, Transaction& tr, const QString& sql, const QVariantMap& params = {})
{
    Query q(db, tr, sql);
    for (auto p = params.begin(); p != params.end(); ++p)
        q.SetParam(p.key(), p.value());
    q.ExecQuery();
    return q.RowsAffected();
}

// Made as the desktop makes a company database (desktop/core/CreateDatabase.cpp: its character set,
// the creation script loaded without forced writes, then forced writes on), with the page size given.
int create(const QString& database, const QString& script, int pageSize)
{
    QFile scriptFile(script);
    if (!scriptFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "the creation script %s cannot be read\n", qPrintable(script));
        return 1;
    }
    {
        Database made;
        Database::CreateOptions options;
        options.pageSize = pageSize;
        options.defaultCharacterSet = QStringLiteral("WIN1252");
        options.forcedWrites = false;
        made.Create(database, kUser, kPassword, options);
        platform::firebird::RunScript(made, QString::fromUtf8(scriptFile.readAll()));
    }
    Database::SetForcedWrites(database, kUser, kPassword, true);
    Database db;
    db.Connect(database, kUser, kPassword);
    for (const char* sql : kSoakTables)
        platform::firebird::ExecuteImmediate(db, QString::fromLatin1(sql));
    Transaction tr(db, TransactionKind::Write);
    tr.Start();
    exec(db, tr, QStringLiteral("INSERT INTO SOAK_COUNTER (WHO, N) VALUES ('all', 0)"));
    for (const char* who : {"p0", "p1", "p2"}) {
        for (const char* prefix : {"", "entries "})
            exec(db, tr, QStringLiteral("INSERT INTO SOAK_COUNTER (WHO, N) VALUES (:WHO, 0)"),
                 {{QStringLiteral("WHO"), QLatin1String(prefix) + QLatin1String(who)}});
    }
    tr.Commit();
    return 0;
}

// One worker's changes, each in one transaction of its own.
class Worker {
public:
    Worker(Database& db, const QString& who, unsigned seed) : m_db(db), m_who(who), m_random(seed) {}

    void runOne()
    {
        Transaction tr(m_db, TransactionKind::Write);
        tr.Start();
        const unsigned pick = m_random() % 100;
        if (pick < 45)
            rows(tr) > kRowsKept ? trimRows(tr) : addRows(tr);
        else if (pick < 55)
            trimRows(tr);
        else if (pick < 80)
            entries(tr) > kEntriesKept ? removeEntry(tr) : addEntry(tr);
        else if (pick < 95)
            changeEntry(tr);
        else
            removeEntry(tr);
        tr.Commit();
    }

private:
    QVariantMap who() const { return {{QStringLiteral("WHO"), m_who}}; }
    QString entryCounter() const { return QStringLiteral("entries ") + m_who; }

    int rows(Transaction& tr)
    {
        return scalar(m_db, tr, QStringLiteral("SELECT N FROM SOAK_COUNTER WHERE WHO = :WHO"), who()).toInt();
    }
    int entries(Transaction& tr)
    {
        return scalar(m_db, tr, QStringLiteral("SELECT N FROM SOAK_COUNTER WHERE WHO = :WHO"),
                      {{QStringLiteral("WHO"), entryCounter()}})
            .toInt();
    }

    QString payload()
    {
        QString text(int(m_random() % 400), Qt::Uninitialized);
        for (QChar& c : text)
            c = QLatin1Char(char('a' + m_random() % 26));
        return text;
    }

    void count(Transaction& tr, const QString& counter, qint64 by)
    {
        exec(m_db, tr, QStringLiteral("UPDATE SOAK_COUNTER SET N = N + :BY WHERE WHO = :WHO"),
             {{QStringLiteral("WHO"), counter}, {QStringLiteral("BY"), by}});
    }

    void addRows(Transaction& tr)
    {
        const int added = 1 + int(m_random() % 8);
        for (int i = 0; i < added; ++i)
            exec(m_db, tr,
                 QStringLiteral("INSERT INTO SOAK_ROWS (ID, WHO, PAYLOAD) VALUES (GEN_ID(GEN_SOAK_ROWS, 1), :WHO, :PAYLOAD)"),
                 {{QStringLiteral("WHO"), m_who}, {QStringLiteral("PAYLOAD"), payload()}});
        count(tr, m_who, added);
        count(tr, QStringLiteral("all"), added);
    }

    void trimRows(Transaction& tr)
    {
        const qint64 removed = exec(m_db, tr,
                                    QStringLiteral("DELETE FROM SOAK_ROWS WHERE ID IN (SELECT FIRST %1 ID FROM SOAK_ROWS "
                                                   "WHERE WHO = :WHO ORDER BY ID)")
                                        .arg(1 + m_random() % 30),
                                    who());
        count(tr, m_who, -removed);
        count(tr, QStringLiteral("all"), -removed);
    }

    void addEntry(Transaction& tr)
    {
        const qint64 id = m_db.GenId(QStringLiteral("GEN_BILLING"), tr);
        const QDate day = QDate(2026, 1, 1).addDays(int(m_random() % 365));
        exec(m_db, tr,
             QStringLiteral("INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, WORKDATE, BILLNO, BILLTYPE, BILLABLE, BILLED, "
                            "HOURS, QTY, RATE, BRFDESCR) VALUES (:ID, :WHO, :ACCOUNT, :CODE, :DAY, :BILLNO, 1, 1, 0, :HOURS, "
                            ":HOURS, 100, :DESCR)"),
             {{QStringLiteral("ID"), id},
              {QStringLiteral("WHO"), m_who},
              {QStringLiteral("ACCOUNT"), QStringLiteral("C%1").arg(m_random() % 50)},
              {QStringLiteral("CODE"), QStringLiteral("A%1").arg(m_random() % 10)},
              {QStringLiteral("DAY"), day},
              {QStringLiteral("BILLNO"), QStringLiteral("TB%1").arg(m_random() % 1000, 6, 10, QLatin1Char('0'))},
              {QStringLiteral("HOURS"), double(1 + m_random() % 32) / 4},
              {QStringLiteral("DESCR"), payload().left(40)}});
        exec(m_db, tr, QStringLiteral("INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) VALUES (:ID, :NOTES, :WORK)"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("NOTES"), payload().repeated(1 + m_random() % 20)},
              {QStringLiteral("WORK"), payload()}});
        count(tr, entryCounter(), 1);
    }

    // One of the worker's entries from a random point on (none when it has none there).
    QVariant someEntry(Transaction& tr)
    {
        return scalar(m_db, tr, QStringLiteral("SELECT FIRST 1 ID FROM BILLING WHERE EMPID = :WHO AND ID >= :FROM ORDER BY ID"),
                      {{QStringLiteral("WHO"), m_who},
                       {QStringLiteral("FROM"), m_random() % 2 ? qint64(0) : m_db.GenId(QStringLiteral("GEN_BILLING"), tr, 0) -
                                                                                 qint64(m_random() % 3000)}});
    }

    void changeEntry(Transaction& tr)
    {
        const QVariant id = someEntry(tr);
        if (id.isNull())
            return;
        exec(m_db, tr, QStringLiteral("UPDATE BILLING SET HOURS = :HOURS, ACCOUNTNR = :ACCOUNT, UPDATEDBY = :WHO WHERE ID = :ID"),
             {{QStringLiteral("ID"), id},
              {QStringLiteral("WHO"), m_who},
              {QStringLiteral("ACCOUNT"), QStringLiteral("C%1").arg(m_random() % 50)},
              {QStringLiteral("HOURS"), double(1 + m_random() % 32) / 4}});
        exec(m_db, tr, QStringLiteral("UPDATE BILLINGNOTES SET NOTES = :NOTES WHERE ID = :ID"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("NOTES"), payload().repeated(1 + m_random() % 20)}});
    }

    void removeEntry(Transaction& tr)
    {
        const QVariant id = someEntry(tr);
        if (id.isNull())
            return;
        exec(m_db, tr, QStringLiteral("DELETE FROM BILLINGNOTES WHERE ID = :ID"), {{QStringLiteral("ID"), id}});
        exec(m_db, tr, QStringLiteral("DELETE FROM BILLING WHERE ID = :ID"), {{QStringLiteral("ID"), id}});
        count(tr, entryCounter(), -1);
    }

    Database& m_db;
    QString m_who;
    std::mt19937 m_random;
};

// The driver's next line on standard input, read as it comes (no buffering ahead: the worker asks
// between its transactions whether one is there); empty at the input's end.
QByteArray command()
{
    QByteArray line;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    return line.isEmpty() && c != '\n' ? QByteArray() : line + '\n';
}

bool commandWaiting()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
}

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Changes the database until its input ends. "pause" holds it between two transactions, still
// attached, until "go" (it answers "paused"), so that the database can be checked as it stands.
int work(const QString& database, const QString& who, unsigned seed)
{
    Database db;
    db.Connect(database, kUser, kPassword);
    say("ready");
    Worker worker(db, who, seed);
    for (;;) {
        if (commandWaiting()) {
            QByteArray told = command();
            if (told == "pause\n") {
                say("paused");
                told = command();
            }
            if (told != "go\n")
                break; // the input's end: the driver wants it to end
        }
        try {
            worker.runOne();
        } catch (const FbError& e) {
            // Another worker changed the same row first: its transaction was undone; the next one
            // is another try.
            if (e.errorCode() != isc_deadlock && e.errorCode() != isc_update_conflict && e.errorCode() != isc_lock_conflict)
                throw;
            continue;
        }
        say("c");
    }
    db.Disconnect();
    return 0;
}

// Runs one action of the engine's services on the database beside the programs attached to it and
// prints what it reports, line by line.
void service(const QString& database, const std::function<void(Firebird::ThrowStatusWrapper*, Firebird::IXpbBuilder*)>& fill)
{
    Database attached; // prepares the suite's engine (its root and lock folder) as a program does
    attached.Connect(database, kUser, kPassword);
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper status(master->getStatus());
    Firebird::ThrowStatusWrapper* st = &status;
    Firebird::IService* manager = nullptr;
    try {
        Firebird::IUtil* util = master->getUtilInterface();
        Firebird::IXpbBuilder* attach = util->getXpbBuilder(st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
        attach->insertString(st, isc_spb_user_name, kUser.toLatin1().constData());
        attach->insertString(st, isc_spb_password, kPassword.toLatin1().constData());
        Firebird::IProvider* provider = master->getDispatcher();
        manager = provider->attachServiceManager(st, "service_mgr", attach->getBufferLength(st), attach->getBuffer(st));
        provider->release();
        attach->dispose();
        Firebird::IXpbBuilder* start = util->getXpbBuilder(st, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
        fill(st, start);
        start->insertString(st, isc_spb_dbname, QFile::encodeName(database).constData());
        manager->start(st, start->getBufferLength(st), start->getBuffer(st));
        start->dispose();
        const unsigned char items[] = {isc_info_svc_line};
        for (;;) {
            unsigned char answer[4096] = {};
            manager->query(st, 0, nullptr, sizeof items, items, sizeof answer, answer);
            const unsigned length = answer[1] | (answer[2] << 8);
            if (answer[0] != isc_info_svc_line || length == 0)
                break; // the action is over
            std::printf("%.*s\n", int(std::min<unsigned>(length, sizeof answer - 3)), reinterpret_cast<const char*>(answer + 3));
        }
        manager->detach(st);
    } catch (const Firebird::FbException& e) {
        char text[1024];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        status.dispose();
        throw std::runtime_error(text);
    }
    status.dispose();
}

// The engine's online validation of every table and index, while the programs stay attached.
int validate(const QString& database)
{
    service(database, [](auto* st, Firebird::IXpbBuilder* start) { start->insertTag(st, isc_action_svc_validate); });
    return 0;
}

// A sweep (garbage collection of every table), while the programs stay attached.
int sweep(const QString& database)
{
    service(database, [](auto* st, Firebird::IXpbBuilder* start) {
        start->insertTag(st, isc_action_svc_repair);
        start->insertInt(st, isc_spb_options, isc_spb_rpr_sweep_db);
    });
    return 0;
}

// The rules every committed state keeps: each counter counts its rows, each entry has its notes and
// each notes row its entry, and an index finds the rows a scan of the table finds.
int check(const QString& database)
{
    Database db;
    db.Connect(database, kUser, kPassword);
    Transaction tr(db, TransactionKind::Read);
    tr.Start();
    int broken = 0;
    const auto rule = [&](const QString& what, const QVariant& found, const QVariant& expected) {
        if (found == expected)
            return;
        ++broken;
        std::printf("%s: %s, not %s\n", qPrintable(what), qPrintable(found.toString()), qPrintable(expected.toString()));
    };
    rule(QStringLiteral("rows counted by all"), scalar(db, tr, QStringLiteral("SELECT N FROM SOAK_COUNTER WHERE WHO = 'all'")),
         scalar(db, tr, QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER) FROM SOAK_ROWS")));
    for (const char* who : {"p0", "p1", "p2"}) {
        const QVariantMap params{{QStringLiteral("WHO"), QLatin1String(who)}};
        const QVariant counted = scalar(db, tr, QStringLiteral("SELECT N FROM SOAK_COUNTER WHERE WHO = :WHO"), params);
        rule(QStringLiteral("rows of %1").arg(QLatin1String(who)), counted,
             scalar(db, tr, QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER) FROM SOAK_ROWS WHERE WHO || '' = :WHO"), params));
        rule(QStringLiteral("rows of %1 through their index").arg(QLatin1String(who)), counted,
             scalar(db, tr, QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER) FROM SOAK_ROWS WHERE WHO = :WHO"), params));
        rule(QStringLiteral("entries of %1").arg(QLatin1String(who)),
             scalar(db, tr, QStringLiteral("SELECT N FROM SOAK_COUNTER WHERE WHO = :WHO"),
                    {{QStringLiteral("WHO"), QStringLiteral("entries ") + QLatin1String(who)}}),
             scalar(db, tr, QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER) FROM BILLING WHERE EMPID || '' = :WHO"), params));
    }
    rule(QStringLiteral("entries without notes"),
         scalar(db, tr, QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER) FROM BILLING B WHERE NOT EXISTS "
                                       "(SELECT 1 FROM BILLINGNOTES N WHERE N.ID = B.ID)")),
         0);
    rule(QStringLiteral("notes without entries"),
         scalar(db, tr, QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER) FROM BILLINGNOTES N WHERE NOT EXISTS "
                                       "(SELECT 1 FROM BILLING B WHERE B.ID = N.ID)")),
         0);
    rule(QStringLiteral("entries through the employee's index"),
         scalar(db, tr, QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER) FROM BILLING WHERE EMPID IN ('p0', 'p1', 'p2')")),
         scalar(db, tr, QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER) FROM BILLING")));
    if (broken == 0)
        std::printf("ok\n");
    return broken == 0 ? 0 : 1;
}

int run(const QStringList& args)
{
    const QString mode = args.value(1);
    if (mode == QLatin1String("create") && args.size() == 5)
        return create(args[2], args[3], args[4].toInt());
    if (mode == QLatin1String("work") && args.size() == 5)
        return work(args[2], args[3], args[4].toUInt());
    if (mode == QLatin1String("validate") && args.size() == 3)
        return validate(args[2]);
    if (mode == QLatin1String("sweep") && args.size() == 3)
        return sweep(args[2]);
    if (mode == QLatin1String("check") && args.size() == 3)
        return check(args[2]);
    std::fprintf(stderr, "usage: engine_soak create <database> <script> <page size> | work <database> <who> <seed> | "
                         "check <database> | validate <database> | sweep <database>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int result = 2;
    try {
        result = run(app.arguments());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return platform::firebird::ShutDownClient(result);
}
