/*
 * Feeds the report engine SQL and template files that try to do more than they may, and checks
 * that they end in a ReportError or do no harm. The SQL cases go through RunOverSales, which
 * offers one sales table to a virtual query, and a temporary folder shows whether a statement
 * wrote anything. The template cases load and prepare the files of a corpus folder one after
 * another.
 */
#include "ReportTestSupport.h"

#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/VirtualQuery.h"

#include <QDir>
#include <QTemporaryDir>

using namespace platform::report;
using namespace platform::report::testing;

namespace {

// Links the same table twice, as T1 and as hist.H1, so the SQL can join across two schema names.
// The lookup returns null for a dataset other than dbSales, in whatever letter case it is asked
// for.
std::unique_ptr<MemoryTable> RunOverSales(MemoryTable& sales, const QString& sql)
{
    VirtualQueryDef query{QStringLiteral("vqHostile"), {QStringLiteral("dbSales||T1"), QStringLiteral("dbSales|hist|H1")}, sql};
    return RunVirtualQuery(query, [&sales](const QString& name) {
        return name.compare(QStringLiteral("dbSales"), Qt::CaseInsensitive) == 0 ? &sales : nullptr;
    });
}

} // namespace

// A template's SQL reads the linked tables and does nothing else: no files, no changes, no settings.
TEST(VirtualQuery, OnlyOneSelectOverTheLinkedTablesRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("written.db"));
    // Besides plain writes, the list hides a second statement behind a harmless SELECT and a
    // DELETE behind a WITH, so looking at the first word is not enough to refuse them.
    const QString refused[] = {
        QStringLiteral("VACUUM INTO '%1'").arg(file),
        QStringLiteral("ATTACH DATABASE '%1' AS x").arg(file),
        QStringLiteral("SELECT 1; ATTACH DATABASE '%1' AS x").arg(file),
        QStringLiteral("DETACH DATABASE hist"),
        QStringLiteral("PRAGMA table_info(T1)"),
        QStringLiteral("PRAGMA writable_schema = 1"),
        QStringLiteral("DELETE FROM T1"),
        QStringLiteral("INSERT INTO T1 (ACCOUNT) VALUES ('X')"),
        QStringLiteral("UPDATE hist.H1 SET AMOUNT = 0"),
        QStringLiteral("CREATE TABLE Z (A)"),
        QStringLiteral("DROP TABLE T1"),
        QStringLiteral("BEGIN"),
        QStringLiteral("SELECT load_extension('%1')").arg(file),
        QStringLiteral("WITH s AS (SELECT 1) DELETE FROM T1"),
    };
    MemoryTable sales = SalesTable(0);
    for (const QString& sql : refused) {
        try {
            RunOverSales(sales, sql);
            ADD_FAILURE() << "ran: " << sql.toStdString();
        } catch (const ReportError& e) {
            // The message must name the query, which tells whoever reads it which one was refused.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("vqHostile"))) << e.what();
        }
        // Checked after the refusal too, since a statement could create its file and fail only
        // afterwards.
        EXPECT_TRUE(QDir(dir.path()).isEmpty()) << sql.toStdString();
    }

    // Guards against refusing too much: joins, a recursive WITH, lower case, surrounding blanks
    // and a closing semicolon must still run. The recursive query starts at 1 and adds one while i
    // < 3, which gives the rows 1, 2 and 3.
    struct Allowed {
        QString sql;
        int rows;
    } allowed[] = {
        {QStringLiteral("SELECT ACCOUNT, SUM(AMOUNT) FROM T1 GROUP BY ACCOUNT"), 2},
        {QStringLiteral("SELECT T1.ITEM FROM T1 JOIN hist.H1 H ON H.ITEM = T1.ITEM WHERE upper(T1.ITEM) LIKE 'C%'"), 2},
        {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) SELECT i FROM n"), 3},
        {QStringLiteral("  select date('2024-03-01', '+1 day') AS D ; "), 1},
    };
    for (const Allowed& a : allowed)
        EXPECT_EQ(RunOverSales(sales, a.sql)->RowCount(), a.rows) << a.sql.toStdString();
}

// Hostile template files: each is read or refused with a ReportError, never more.
TEST(TemplateReader, HostileTemplatesAreReadOrRefusedCleanly)
{
    // The environment variable, when set, overrides the source folder compiled in.
    const QDir corpus(QDir(qEnvironmentVariable("ZYN_SOURCE_DIR", QStringLiteral(ZYN_REPORT_SOURCE_DIR)))
                          .filePath(QStringLiteral("platform/report/tests/corpus")));
    const QStringList names = corpus.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    // Without this, a missing or empty folder would give no names and the loop would pass having
    // tested nothing.
    ASSERT_GE(names.size(), 10);
    MemoryTable rows = SalesTable(0);
    for (const QString& name : names) {
        Report report;
        report.RegisterDataset(QStringLiteral("a"), &rows);
        try {
            report.LoadFromFile(corpus.filePath(name));
            // Lines for the root user in a Unix password file start with this text, so finding it
            // in the name means such a file was pulled in.
            EXPECT_FALSE(report.Name().contains(QStringLiteral("root:"))) << "an external entity was read: " << name.toStdString();
            // The result is ignored on purpose of the check: either outcome is accepted, and only
            // the kind of exception matters.
            report.Prepare();
        } catch (const ReportError& e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty()) << name.toStdString();
        } catch (const std::exception& e) {
            // Handlers are tried in order, so what arrives here is a standard exception other than
            // ReportError, and that counts as a failure.
            ADD_FAILURE() << name.toStdString() << ": " << e.what();
        }
    }
}
