/*
 * Gives each test a temporary folder, a filled database and a report template, then lets it start
 * the runner in-process and look at what was left behind. A task goes from WindowSettings through
 * SettingsData and SaveTask to RunTask; outFiles, PdfText, logText and Scalar then inspect the
 * result. The task store, the ports and the clock are members shared by these steps. SetUp has to
 * come first, because it fills in the template path and the ports.
 */
#pragma once
// What the runner's tests share: a company database with the report database's own tables and rows
// to report on, a task store, a template and the settings a report window would store.
#include "report_runner/ReportRun.h"
#include "report_runner/RunnerLog.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/scheduler/TaskStore.h"
#include "scheduledreports/ReportSettings.h"
#include "testing/firebird/TempDatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace runner_tests {

// Settings are written with this phrase and the ports hand the same one to the runner, so both
// sides have to use this constant.
inline const QString kPhrase = QStringLiteral("runner test phrase");
// The fixed clock of the tests: Wednesday 13 March 2024, 10:15:30.
inline const QDateTime kNow(QDate(2024, 3, 13), QTime(10, 15, 30));

// A report with a title line of its variables and dialog values and one row per dataset row.
inline const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<zreport name="Runner rows">
  <variables>
    <variable name="Heading">'Default heading'</variable>
    <variable name="ReportFullName">''</variable>
  </variables>
  <dialog name="DialogPage1" caption="Options">
    <edit name="edtNote" text="none"/>
    <checkbox name="chkTotals" checked="false"/>
    <dateedit name="dtFrom" date="2000-01-01"/>
    <combobox name="cbOrder" items="A|B|C" itemindex="0"/>
  </dialog>
  <page paper="A4" orientation="portrait" font="DejaVu Sans" size="9">
    <reporttitle height="14">
      <text left="0" top="0" width="190" height="6">Heading [Heading] File [ReportFullName]</text>
      <text left="0" top="7" width="190" height="6">Note [edtNote.Text] Totals [chkTotals.Checked] From [dtFrom.Date] Order [cbOrder.ItemIndex]</text>
    </reporttitle>
    <data name="Rows" dataset="dbRows">
      <row height="5"><text left="0" top="0" width="100" height="5">Row [dbRows.NAME]</text></row>
    </data>
  </page>
</zreport>
)";

// The rows reported on: one a day from 1 March 2024 ("Row 01" .. "Row 20").
inline const char* kRowsSql = "SELECT NAME FROM RUNROWS WHERE WORKDAY >= :FROMDAY ORDER BY WORKDAY";

class RunnerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        temp.connect(db);
        Exec("CREATE TABLE RUNROWS (NAME VARCHAR(40), WORKDAY DATE)");
        Exec("CREATE TABLE REPORTHISTORY (ID VARCHAR(32) NOT NULL PRIMARY KEY, REPORTID BIGINT, RUNBY VARCHAR(20), "
             "RUNDATE TIMESTAMP, REPORTPREVIEW BLOB SUB_TYPE TEXT)");
        Exec("CREATE TABLE SMTPSETTING (ID INTEGER NOT NULL PRIMARY KEY, SMTPSERVER VARCHAR(100), SMTPPORT INTEGER, "
             "SMTPUSER VARCHAR(100), SMTPPWD VARCHAR(100), SMTPAUTH INTEGER, SMTPSSL INTEGER, SSLVERSION INTEGER, "
             "MSAZPORTNO INTEGER, MSAUTHENDPOINT VARCHAR(200), MSTOKENENDPOINT VARCHAR(200), MSAZCLIENTID VARCHAR(100), "
             "MSAZSCRETID VARCHAR(100), OLACCESSTOKEN VARCHAR(4000), OLREFRESHTOKEN VARCHAR(4000))");
        Exec("CREATE TABLE PASTELCOMPANY (SYSTEMID VARCHAR(20) NOT NULL PRIMARY KEY, ODBCNEW VARCHAR(60), "
             "ODBCCHANGE VARCHAR(60))");
        for (int day = 1; day <= 20; ++day) {
            // arg replaces both %1 marks with the day padded to two digits: day 3 gives 'Row 03'
            // and '2024-03-03'.
            Exec(QStringLiteral("INSERT INTO RUNROWS (NAME, WORKDAY) VALUES ('Row %1', '2024-03-%1')")
                     .arg(day, 2, 10, QLatin1Char('0')));
        }
        templateFile = dir.filePath(QStringLiteral("runnerrows.fr3"));
        WriteFile(templateFile, kTemplate);
        // The lambda reads the member when it is called, so a test can move the clock by assigning
        // now after SetUp. It holds this, so ports must not be used beyond the fixture's life.
        ports.now = [this] { return now; };
        ports.passPhrase = kPhrase;
    }

    void Exec(const QString& sql)
    {
        // Each statement gets its own committed transaction, so a new table exists for the inserts
        // and the rows are visible to later transactions.
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
        platform::firebird::Query q(db, tr, sql);
        q.ExecQuery();
        tr.Commit();
    }

    QVariant Scalar(const QString& sql)
    {
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(db, tr, sql);
        q.ExecQuery();
        // An invalid QVariant stands for no row; otherwise this is the first column of the first
        // row.
        return q.Eof() ? QVariant() : q.Row().at(0);
    }

    static void WriteFile(const QString& path, const QByteArray& content)
    {
        // The local QFile closes when the function returns, so the content is written out before
        // the path is used. A failed ASSERT leaves this function but not the one that called it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // What a report window stores for the template: the connection, destination 2 into out/, the
    // dataset dbRows from 10 March on, and the variable Heading.
    scheduledreports::ReportSettings WindowSettings() const
    {
        scheduledreports::ReportSettings s;
        s.connection = {temp.path(), testing_support::TempDatabase::user(), testing_support::TempDatabase::password(), {}};
        s.options.Destination = 2;
        s.options.DestinationName = outFolder();
        // The rows run from 1 to 20 March, so FROMDAY 10 March leaves 11 of them, Row 10 to Row
        // 20.
        s.datasets.push_back({QStringLiteral("dbRows"), QString::fromLatin1(kRowsSql),
                              {{QStringLiteral("FROMDAY"), QStringLiteral("2024-03-10")}}});
        // The inner quotes belong to the value, which is an expression like the template's own
        // 'Default heading'.
        s.variables.push_back({QStringLiteral("Heading"), QStringLiteral("'Scheduled heading'")});
        return s;
    }

    // The settings as the task keeps them, with lines of the runner's own keys added.
    static QByteArray SettingsData(const scheduledreports::ReportSettings& s, const QStringList& extra = {})
    {
        return scheduledreports::ReportSettingsText(scheduledreports::WriteReportSettings(s, kPhrase) + extra);
    }

    void SaveTask(const QString& name, const QByteArray& data, const QString& comment = {})
    {
        platform::scheduler::TaskDefinition d;
        d.name = name;
        // A null comment means the template path; an empty but non-null text is stored as given,
        // which lets a test save a task that names no template.
        d.description = comment.isNull() ? templateFile : comment;
        d.data = data;
        store.save(QStringLiteral("\\"), d);
    }

    // Runs the runner's program logic as the schedule service would start it.
    int RunTask(const QString& name)
    {
        // Each run has its own log object on the same folder, gone by the time RunTask returns the
        // runner's exit code.
        runner::RunLog log(logFolder());
        return runner::RunReportRunner({name}, store, ports, log);
    }

    QString outFolder() const { return dir.filePath(QStringLiteral("out")); }
    QString logFolder() const { return dir.filePath(QStringLiteral("logs")); }
    QStringList outFiles() const { return QDir(outFolder()).entryList(QDir::Files, QDir::Name); }
    QString logText() const
    {
        QFile f(QDir(logFolder()).filePath(runner::RunLog::FileName()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static QString PdfText(const QString& file)
    {
        QProcess p;
        // pdftotext has to be installed. The "-" sends the text to standard output, and -layout
        // keeps it arranged as on the page; if the program does not start, the result is empty
        // text.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The order of these members matters: store builds its path from dir, and members are
    // destroyed in reverse, so db goes before the temporary database it is connected to.
    QTemporaryDir dir;
    testing_support::TempDatabase temp = testing_support::TempDatabase::Company();
    platform::firebird::Database db;
    platform::scheduler::TaskStore store{dir.filePath(QStringLiteral("Tasks"))};
    QString templateFile;
    QDateTime now = kNow;
    runner::RunnerPorts ports;
};

} // namespace runner_tests
