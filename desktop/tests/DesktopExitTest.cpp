// The desktop program as it ships, started as a process and worked through its windows by a test
// library loaded into it (driver/DesktopDriver.cpp): File > Exit after a bill run ends the program
// within seconds, with exit code 0, while a scheduled report run and another runner work on the
// same company database beside it; again and again, each new start showing its window.
#include "desktop/core/CompanyList.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SettingsFile.h"

#include "maker/ZYNCommon.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/scheduler/TaskStore.h"
#include "scheduledreports/ReportSettings.h"
#include "testing/TestPaths.h"
#include "testing/firebird/TempDatabase.h"
#include "testing/odbc/OdbcSandbox.h"
#include "testing/ui/WindowTesting.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace desktop;
using testing_support::TempDatabase;

namespace {

// How long File > Exit may take to end the program.
constexpr qint64 kExitWithinMs = 15000;
// How long a start, a log-in or a bill run may take on a loaded machine.
constexpr int kStepMs = 120000;

// A report over the company's time entries, for the runners.
const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<zreport name="Entries">
  <page paper="A4" orientation="portrait" font="DejaVu Sans" size="9">
    <data name="Rows" dataset="dbRows">
      <row height="5"><text left="0" top="0" width="150" height="5">[dbRows.ACCOUNTNR] [dbRows.BRFDESCR]</text></row>
    </data>
  </page>
</zreport>
)";

void exec(platform::firebird::Database& db, const QString& sql, const QVariantMap& values = {})
{
    platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
    platform::firebird::Query q(db, tr, sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.SetParam(it.key(), it.value());
    q.ExecQuery();
    tr.Commit();
}

int count(platform::firebird::Database& db, const QString& sql)
{
    platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Read);
    platform::firebird::Query q(db, tr, sql);
    q.ExecQuery();
    return q.Fields(0).AsInteger();
}

// The runs of one scheduled task, one after the other for as long as it runs: zynreprun "<task>",
// as the schedule service starts it.
class RunnerLane {
public:
    RunnerLane(QString task, QProcessEnvironment env) : m_task(std::move(task)), m_env(std::move(env))
    {
        QObject::connect(&m_process, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                failures << QStringLiteral("%1 ended with %2: %3")
                                .arg(m_task)
                                .arg(status == QProcess::NormalExit ? code : -1)
                                .arg(QString::fromUtf8(m_process.readAllStandardError()));
            ++runs;
            if (!m_stopping)
                start();
        });
        start();
    }
    ~RunnerLane()
    {
        m_stopping = true;
        if (m_process.state() != QProcess::NotRunning)
            m_process.waitForFinished(kStepMs);
    }
    // Lets the current run end and starts no other; false when it does not end.
    bool Stop()
    {
        m_stopping = true;
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(kStepMs);
    }

    int runs = 0;
    QStringList failures;

private:
    void start()
    {
        m_process.setProcessEnvironment(m_env);
        m_process.start(testing_support::BinDir() + QStringLiteral("/zynreprun"), {m_task});
    }

    QString m_task;
    QProcessEnvironment m_env;
    QProcess m_process;
    bool m_stopping = false;
};

// One start of the desktop program, driven by the test library, read line by line.
class Desktop {
public:
    explicit Desktop(const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(testing_support::BinDir() + QStringLiteral("/zyn719"), QStringList());
    }
    ~Desktop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Waits for a line that starts with `prefix`, keeping the messages it saw; gives that line.
    QString WaitFor(const QString& prefix)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStepMs) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("message ")))
                    messages << line.mid(8);
                if (line.startsWith(QLatin1String("screenshot failed")))
                    ADD_FAILURE() << line.toStdString();
                if (line.startsWith(prefix))
                    return line;
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(100);
            QCoreApplication::processEvents(); // the runners' lanes go on meanwhile
        }
        return QStringLiteral("<none: %1>").arg(QString::fromUtf8(m_process.readAllStandardError()));
    }
    void Send(const QByteArray& command) { m_process.write(command + '\n'); }
    // Waits (at most `ms`) for the program's end; the time it took.
    qint64 WaitForEnd(qint64 ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_process.state() != QProcess::NotRunning && clock.elapsed() < ms) {
            m_process.waitForFinished(100);
            QCoreApplication::processEvents();
        }
        return clock.elapsed();
    }
    QProcess& process() { return m_process; }

    QStringList messages;

private:
    QProcess m_process;
};

// A user's home with the program's settings (the administrator's log-in, presence off, an update
// folder without an update) and one company: customers with unbilled time each round, employee
// E1, a tax code and an activity; two scheduled report tasks over the company's entries, one of
// which keeps each run in the run history (it writes to the database).
class DesktopExit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The programs inherit an ODBC configuration without the Firebird driver: the desktop says at
        // each log-in that it registered no data source for external report writers.
        testing_support::OdbcSandbox::Instance();
        for (const char* folder : {"data/ZYN Tolvan/ZYN719", "config", "run", "updates", "pdf", "out"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));
        ASSERT_TRUE(QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_DATA_HOME", path("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", path("config").toLocal8Bit());
        FBServerAddress.clear();
        FBAdminUser = TempDatabase::user();
        FBAdminPassword = TempDatabase::password();
        AutoUpdateFolder = path("updates");
        BroadcastPort = -1;
        SaveConnectionSettings(SettingsFileName());
        ASSERT_TRUE(SaveCompanyList(CompanyListFileName(), {company.path()}));

        company.connect(db);
        exec(db, "CREATE TABLE REPORTHISTORY (ID VARCHAR(32) NOT NULL PRIMARY KEY, REPORTID BIGINT, RUNBY VARCHAR(20), "
                 "RUNDATE TIMESTAMP, REPORTPREVIEW BLOB SUB_TYPE TEXT)");
        // The bill layouts are the program's own, in "Reports" beside it.
        exec(db, "INSERT INTO SYSTEMOPT (ID, DBVERSION, APVERSION, WARNJOBNR, PDFFOLDER) VALUES (1, '39.0', '0.0.0.0', 0, :PDF)",
             {{"PDF", path("pdf") + "/"}});
        exec(db, "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('SYSDBA', 'System User', 1)");
        exec(db, "INSERT INTO ZYNUSERS (EMPID, FULLNAME, ENABLED) VALUES ('E1', 'Eve Employee', 1)");
        exec(db, "INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, TAXCODE) VALUES ('A1', 'Consulting', 1)");
        exec(db, "INSERT INTO ACCTAXCODES (TAXCODE, TAXDESCR, TAXRATE, TAXSTART, TAXEND) "
                 "VALUES (1, 'VAT', 15, '2000-01-01', '2099-12-31')");
        for (int c = 1; c <= kCustomers; ++c)
            exec(db, "INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME) VALUES (:ACCOUNTNR, :NAME)",
                 {{"ACCOUNTNR", customer(c)}, {"NAME", QStringLiteral("Customer %1").arg(c)}});

        QFile report(path("entries.fr3"));
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        report.write(kTemplate);
        report.close();
        saveTask(QStringLiteral("Scheduled entries"), QByteArray("SavePreview=Yes\r\nReportID=1\r\n"));
        saveTask(QStringLiteral("Entries beside"), QByteArray());
    }

    QString path(const QString& name) const { return QDir(home.path()).filePath(name); }
    static QString customer(int c) { return QStringLiteral("K%1").arg(c, 2, 10, QLatin1Char('0')); }

    // A task of the user's store as a report window keeps it: the company, the entries into out/.
    void saveTask(const QString& name, const QByteArray& extra)
    {
        scheduledreports::ReportSettings s;
        s.connection = {company.path(), TempDatabase::user(), TempDatabase::password(), {}};
        s.options.Destination = 2;
        s.options.DestinationName = path("out");
        s.datasets.push_back({QStringLiteral("dbRows"), QStringLiteral("SELECT ACCOUNTNR, BRFDESCR FROM BILLING ORDER BY ID"), {}});
        QStringList lines = scheduledreports::WriteReportSettings(s, QStringLiteral("unused"));
        for (QString& line : lines) {
            if (line.startsWith(QLatin1String("DataPasssword=")))
                line = QStringLiteral("DataPasssword=") + maker::ScrambleText(TempDatabase::password());
        }
        platform::scheduler::TaskDefinition d;
        d.name = name;
        d.description = path("entries.fr3");
        d.data = scheduledreports::ReportSettingsText(lines) + extra;
        platform::scheduler::TaskStore(platform::scheduler::TaskStore::defaultRoot()).save(QStringLiteral("\\"), d);
    }

    // An unbilled, billable entry (2 hours of A1 at 100) for every customer.
    void addEntries()
    {
        for (int c = 1; c <= kCustomers; ++c) {
            const qint64 id = db.GenId(QStringLiteral("GEN_BILLING"));
            exec(db,
                 "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, WORKDATE, BILLNO, BILLABLE, BILLED, BILLSEP, "
                 "READYTOBILL, BILLTYPE, QTY, RATE, TAXCODE, BRFDESCR) VALUES (:ID, 'E1', :ACCOUNTNR, 'A1', 1, :DAY, "
                 "'TB000001', 1, 0, 0, 1, 1, 2, 100, 1, :TEXT)",
                 {{"ID", id}, {"ACCOUNTNR", customer(c)}, {"DAY", QDate::currentDate().addDays(-7)},
                  {"TEXT", QStringLiteral("Work for %1").arg(customer(c))}});
        }
    }

    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    QProcessEnvironment desktopEnvironment() const
    {
        QProcessEnvironment env = programEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(DESKTOP_DRIVER));
        env.insert(QStringLiteral("ZYN719_DRIVE_USER"), TempDatabase::user());
        env.insert(QStringLiteral("ZYN719_DRIVE_PASSWORD"), TempDatabase::password());
        env.insert(QStringLiteral("ZYN719_DRIVE_SCREENSHOTS"), QDir::currentPath() + QStringLiteral("/screenshots"));
        return env;
    }

    static constexpr int kCustomers = 3;
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QTemporaryDir home;
    TempDatabase company = TempDatabase::Company();
    platform::firebird::Database db; // the test's own workstation on the company, attached throughout
};

} // namespace

TEST_F(DesktopExit, FileExitAfterABillRunEndsTheProgramWhileRunnersWorkBesideIt)
{
    constexpr int kRounds = 20;
    RunnerLane scheduled(QStringLiteral("Scheduled entries"), programEnvironment());
    RunnerLane beside(QStringLiteral("Entries beside"), programEnvironment());
    const QString questions = QStringList{QStringLiteral("This will create the selected bills dated %1  Do you wish to continue")
                                                 .arg(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)),
                                             QStringLiteral("Bills have been created, are you happy to confirm bill creation")}
                                  .join(QLatin1String(" | "));
    for (int round = 0; round <= kRounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        addEntries();
        const int documents = count(db, "SELECT COUNT(*) FROM BILLINGDOCS");
        Desktop desktop(desktopEnvironment());
        // A start after an exit shows its window: the program before it let go of everything.
        ASSERT_EQ(desktop.WaitFor("window"), "window");
        ASSERT_EQ(desktop.WaitFor("logged in"), "logged in");
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_TRUE(desktop.messages.first().startsWith(QLatin1String("No ODBC driver for external report writers: ")))
            << desktop.messages.first().toStdString();
        desktop.messages.clear();
        if (round < kRounds) {
            desktop.Send("bill");
            ASSERT_EQ(desktop.WaitFor("billed"), QStringLiteral("billed %1").arg(kCustomers));
            EXPECT_EQ(desktop.messages.join(QLatin1String(" | ")).toStdString(), questions.toStdString());
            EXPECT_EQ(count(db, "SELECT COUNT(*) FROM BILLINGDOCS"), documents + kCustomers);
            EXPECT_EQ(count(db, "SELECT COUNT(*) FROM BILLING WHERE BILLED = 0"), 0);
        }
        const int runsBefore = scheduled.runs + beside.runs;
        desktop.Send("exit");
        ASSERT_EQ(desktop.WaitFor("exiting"), "exiting");
        const qint64 took = desktop.WaitForEnd(kExitWithinMs);
        ASSERT_EQ(desktop.process().state(), QProcess::NotRunning) << "File > Exit did not end the program";
        EXPECT_EQ(desktop.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(desktop.process().exitCode(), 0) << desktop.process().readAllStandardError().toStdString();
        EXPECT_LT(took, kExitWithinMs);
        std::printf("round %d: exit took %lld ms, runs beside it so far %d\n", round, static_cast<long long>(took), runsBefore);
    }
    ASSERT_TRUE(scheduled.Stop());
    ASSERT_TRUE(beside.Stop());
    EXPECT_GT(scheduled.runs, 0);
    EXPECT_GT(beside.runs, 0);
    EXPECT_EQ(scheduled.failures, QStringList());
    EXPECT_EQ(beside.failures, QStringList());
    EXPECT_GE(count(db, "SELECT COUNT(*) FROM REPORTHISTORY"), scheduled.runs);
}
