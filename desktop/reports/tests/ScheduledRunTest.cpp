// A report scheduled from its window is run by the schedule service at its trigger time, through the
// report runner, into its destination: a PDF file, or a PDF mailed to a loopback SMTP server.
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/reports/views/RangeReportWindow.h"
#include "desktop/reports/views/TaskWizard.h"
#include "desktop/reports/views/ufrmParamDate.h"

#include "ReportsFixture.h"

#include "maker/SpecialFolders.h"
#include "platform/firebird/EmbeddedEngine.h"
#include "maker/zynTaskDialog.h"
#include "platform/scheduler/TaskDefinition.h"
#include "testing/TestPaths.h"
#include "testing/firebird/SecondWorkstation.h"
#include "testing/smtp/MailServer.h"

#include <QComboBox>
#include <QLabel>
#include <QLockFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTimeEdit>

#include <csignal>

using namespace desktop;

namespace {

struct MailChoice {
    QString to;
    QString subject;
};

class ScheduledRunTest : public RangeReportsTest {
protected:
    void SetUp() override
    {
        RangeReportsTest::SetUp();
        ASSERT_TRUE(service.running);
        maker::SetApplicationTitle("Vaza vud Udurivo (ZYN719)");
        QDir().mkpath(outFolder());
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        // The task runs the report runner beside the program; the tests' program folder gets a link
        // to the one the build made.
        const QString runner = ReportRunnerPath();
        if (!QFileInfo::exists(runner))
            QFile::link(testing_support::BinDir() + "/zynreprun", runner);
        ASSERT_TRUE(QFileInfo(runner).isExecutable()) << runner.toStdString();
    }

    QString outFolder() const { return service.home() + "/out/"; }

    // A report of March 2026 (the daily summary unless told), scheduled daily at 06:30 into the out
    // folder (destination 2) or mailed (destination 3) as the wizard's pages are filled in by a user.
    platform::scheduler::StoredTask Schedule(int destination, const MailChoice& mail = {},
                                             RangeReportKind kind = RangeReportKind::DaySummary)
    {
        RangeReportWindow w(kind, *data, report, pdf, &ui);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.edtDateStart->setDate(QDate(2026, 3, 1));
        w.edtDateEnd->setDate(QDate(2026, 3, 31));
        if (kind == RangeReportKind::DaySummary) {
            w.cbEmpStart->SetValue("E1");
            w.cbEmpEnd->SetValue("E2");
        }
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
        EXPECT_TRUE(w.Run().ReportRun());

        const QString folder = outFolder();
        testing_support::WhenModal<TNewTaskWizard>(&w, [destination, mail, folder](TNewTaskWizard* wizard) {
            QTest::mouseClick(wizard->btnNext, Qt::LeftButton); // Start Page -> Custom Data
            wizard->cbDestination->setCurrentIndex(destination - 1);
            wizard->lblDestination->setText(folder);
            if (destination == 3) {
                testing_support::WhenModal<TfrmTaskEmail>(wizard, [mail](TfrmTaskEmail* dialog) {
                    QTest::keyClicks(dialog->edtSender, "Scheduled Reports");
                    QTest::keyClicks(dialog->edtFrom, "reports@zyn.test");
                    QTest::keyClicks(dialog->edtTo, mail.to);
                    QTest::keyClicks(dialog->edtSubject, mail.subject);
                    dialog->edtMessage->setPlainText("Good morning,\n\nthe summary is attached.");
                    EXPECT_TRUE(dialog->grab().save(QDir::currentPath() + "/screenshots/TaskEmailScheduledRun.png"));
                    static_cast<QDialog*>(dialog)->accept();
                });
                QTest::mouseClick(wizard->btnDestination, Qt::LeftButton);
            }
            QTest::mouseClick(wizard->btnNext, Qt::LeftButton); // -> Task Name
            wizard->rbTrigger[wtDaily]->setChecked(true);
            QTest::mouseClick(wizard->btnNext, Qt::LeftButton); // -> Trigger Details
            wizard->edtTime->setTime(QTime(6, 30));
            QTest::mouseClick(wizard->btnNext, Qt::LeftButton); // -> Account Info
            QTest::keyClicks(wizard->edtUserName, "anna");
            QTest::keyClicks(wizard->edtPassword, "s3cret");
            QTest::keyClicks(wizard->edtConfirm, "s3cret");
            QTest::mouseClick(wizard->btnNext, Qt::LeftButton); // -> Finish
            QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        });
        // The dates stay the ones typed: the report covers March 2026 whenever it runs.
        testing_support::WhenModal<TfrmParamDate>(&w, [](TfrmParamDate* dialog) { static_cast<QDialog*>(dialog)->accept(); });
        messages.answer(maker::mrOK);
        w.actSchedule->trigger();
        EXPECT_EQ(messages.asked().isEmpty() ? QString() : messages.asked().last().content, "Report scheduled");
        const auto task = service.store->load("\\", w.Run().Report().Name());
        EXPECT_TRUE(task.has_value()) << w.Run().Report().Name().toStdString();
        return task.value_or(platform::scheduler::StoredTask{});
    }

    // Lets the run keep its prepared report in the run history: a run that writes to the company
    // database as well as reading it.
    void KeepHistory(platform::scheduler::StoredTask task, int reportId)
    {
        task.definition.data += QStringLiteral("SavePreview=Yes\r\nReportID=%1\r\n").arg(reportId).toLatin1();
        service.store->save("\\", task.definition);
    }

    // Lets the service's clock reach the tasks' trigger time (they share it) and waits until their
    // runs have ended. The desktop's connection stays open meanwhile.
    std::vector<platform::scheduler::RunState> RunAtTriggerTime(const std::vector<platform::scheduler::StoredTask>& tasks)
    {
        const QDateTime due = QDateTime::fromString(tasks.at(0).definition.triggers.at(0)->startBoundary, Qt::ISODate);
        EXPECT_TRUE(due.isValid());
        service.SetClock(due.addSecs(30));
        std::vector<platform::scheduler::RunState> states(tasks.size());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                bool ended = true;
                for (size_t i = 0; i < tasks.size(); ++i) {
                    states[i] = service.store->load("\\", tasks[i].definition.name)->run;
                    ended = ended && states[i].lastRunTime.isValid() && !states[i].running;
                }
                return ended;
            },
            120000));
        return states;
    }
    platform::scheduler::RunState RunAtTriggerTime(const platform::scheduler::StoredTask& task)
    {
        return RunAtTriggerTime(std::vector<platform::scheduler::StoredTask>{task}).at(0);
    }

    QVariant DesktopScalar(const QString& sql)
    {
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(data->zynDB, tr, sql);
        q.ExecQuery();
        return q.Eof() ? QVariant() : q.Row().at(0);
    }

    QStringList outFiles() const { return QDir(outFolder()).entryList(QDir::Files); }

    QString runnerLog() const
    {
        QFile log(service.home() + "/ZYN Tolvan/zynreprun.log");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    static QString PdfText(const QString& file)
    {
        QProcess p;
        p.start("pdftotext", {"-layout", file, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    ScheduleService service;
};

// With a loopback SMTP server, started before the company database is opened: a child process
// must not inherit the database file, which the runner needs to itself.
class ScheduledMailTest : public ScheduledRunTest {
protected:
    testsupport::MailServer server{{}};
};

} // namespace

TEST_F(ScheduledRunTest, TwoReportsDueInOneMinuteRunWhileTheDesktopWorksOnTheCompany)
{
    {
        platform::firebird::Transaction ddl(data->zynDB, platform::firebird::TransactionKind::Write);
        platform::firebird::Query(data->zynDB, ddl,
                                  "CREATE TABLE REPORTHISTORY (ID VARCHAR(32) NOT NULL PRIMARY KEY, REPORTID BIGINT, "
                                  "RUNBY VARCHAR(20), RUNDATE TIMESTAMP, REPORTPREVIEW BLOB SUB_TYPE TEXT)")
            .ExecQuery();
        ddl.Commit();
    }
    const platform::scheduler::StoredTask daily = Schedule(2);
    const platform::scheduler::StoredTask spent = Schedule(2, {}, RangeReportKind::TimeSpent);
    ASSERT_FALSE(daily.definition.name.isEmpty());
    ASSERT_FALSE(spent.definition.name.isEmpty());
    ASSERT_EQ(daily.definition.triggers.at(0)->startBoundary, spent.definition.triggers.at(0)->startBoundary);
    KeepHistory(daily, 1);
    KeepHistory(spent, 2);
    ASSERT_TRUE(outFiles().isEmpty());

    // The desktop stays connected, in the middle of its own work on the company, while both run.
    ASSERT_TRUE(data->zynDB.Connected());
    platform::firebird::Transaction work(data->zynDB, platform::firebird::TransactionKind::Write);
    platform::firebird::Query(data->zynDB, work, "UPDATE ZYNUSERS SET FULLNAME = 'Sam Second-Hand' WHERE EMPID = 'E2'")
        .ExecQuery();

    const auto states = RunAtTriggerTime({daily, spent});
    for (const auto& state : states)
        EXPECT_EQ(state.lastResult, 0u) << runnerLog().toStdString();
    const QStringList files = outFiles();
    ASSERT_EQ(files.size(), 2) << runnerLog().toStdString();
    // Each run names its file by the second it wrote it in, which need not be the same second.
    const QStringList dailyFiles = files.filter(QRegularExpression("^zyn_\\d{14}_DailyTS\\.pdf$"));
    ASSERT_EQ(dailyFiles.size(), 1) << files.join(", ").toStdString();
    EXPECT_EQ(files.filter(QRegularExpression("^zyn_\\d{14}_Timespent\\.pdf$")).size(), 1) << files.join(", ").toStdString();
    // The runs read what was committed, not the desktop's change in progress.
    const QString text = PdfText(outFolder() + dailyFiles[0]);
    EXPECT_TRUE(text.contains("Eve Employee")) << text.toStdString();
    EXPECT_TRUE(text.contains("Sam Second")) << text.toStdString();
    EXPECT_FALSE(text.contains("Second-Hand")) << text.toStdString();
    EXPECT_TRUE(runnerLog().isEmpty()) << runnerLog().toStdString();

    // The desktop's connection carries on: its work commits, and it reads what the runs wrote.
    work.Commit();
    EXPECT_EQ(DesktopScalar("SELECT FULLNAME FROM ZYNUSERS WHERE EMPID = 'E2'").toString(), "Sam Second-Hand");
    EXPECT_EQ(DesktopScalar("SELECT COUNT(*) FROM REPORTHISTORY WHERE RUNBY = 'SCHEDULE'").toInt(), 2);
    EXPECT_EQ(DesktopScalar("SELECT SUM(REPORTID) FROM REPORTHISTORY").toInt(), 3);
}

TEST_F(ScheduledRunTest, AUserWhoHoldsOnlyTheProgramsRoleSchedulesAReportThatRunsWhileTheyWork)
{
    // A clerk, not the administrator, holding nothing but the program's role, logs on to the
    // company on the embedded default, schedules the report from its window and keeps working.
    {
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        desktop::GrantProgramRole(data->zynDB, tr, "CLERK");
        tr.Commit();
    }
    data->zynDB.Disconnect();
    desktop::LoginPassword = "clerk's pw";
    desktop::ConnectCompanyDatabase(data->zynDB, company.path(), "CLERK", desktop::LoginPassword);
    ASSERT_EQ(DesktopScalar("SELECT CURRENT_USER FROM RDB$DATABASE").toString().trimmed(), "CLERK");
    const platform::scheduler::StoredTask task = Schedule(2);
    ASSERT_FALSE(task.definition.name.isEmpty());
    ASSERT_TRUE(task.definition.data.contains("\r\nDataUserName=CLERK\r\n")) << task.definition.data.constData();

    platform::firebird::Transaction work(data->zynDB, platform::firebird::TransactionKind::Write);
    platform::firebird::Query(data->zynDB, work, "UPDATE ZYNUSERS SET FULLNAME = 'Eve Edited' WHERE EMPID = 'E1'")
        .ExecQuery();
    const platform::scheduler::RunState state = RunAtTriggerTime(task);
    EXPECT_EQ(state.lastResult, 0u) << runnerLog().toStdString();
    const QStringList files = outFiles();
    ASSERT_EQ(files.size(), 1) << runnerLog().toStdString();
    const QString text = PdfText(outFolder() + files[0]);
    EXPECT_TRUE(text.contains("Eve Employee")) << text.toStdString();
    EXPECT_TRUE(text.contains("Sam Second")) << text.toStdString();
    EXPECT_TRUE(runnerLog().isEmpty()) << runnerLog().toStdString();
    work.Commit();
}

TEST_F(ScheduledMailTest, TheServiceMailsAScheduledReportToTheLoopbackServer)
{
    // The runner's mail settings are a table of the report database, which a company database lacks.
    {
        platform::firebird::Database db;
        company.connect(db);
        for (const QString& sql :
             {QString("CREATE TABLE SMTPSETTING (ID INTEGER NOT NULL PRIMARY KEY, SMTPSERVER VARCHAR(100), SMTPPORT "
                      "INTEGER, SMTPUSER VARCHAR(100), SMTPPWD VARCHAR(100), SMTPAUTH INTEGER, SMTPSSL INTEGER, "
                      "SSLVERSION INTEGER, MSAZPORTNO INTEGER)"),
              QString("INSERT INTO SMTPSETTING VALUES (1, '127.0.0.1', %1, '', '', 1, 1, 1, 0)").arg(server.port())}) {
            platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
            platform::firebird::Query(db, tr, sql).ExecQuery();
            tr.Commit();
        }
    }
    const platform::scheduler::StoredTask task =
        Schedule(3, {"ann@zyn.test; bob@zyn.test", "Daily summary"});
    ASSERT_FALSE(task.definition.name.isEmpty());

    const platform::scheduler::RunState state = RunAtTriggerTime(task);
    EXPECT_EQ(state.lastResult, 0u) << runnerLog().toStdString();
    const auto received = server.messages();
    ASSERT_EQ(received.size(), 1) << runnerLog().toStdString();
    EXPECT_EQ(received[0].recipients, (QStringList{"ann@zyn.test", "bob@zyn.test"}));
    const QByteArray& content = received[0].content;
    EXPECT_TRUE(content.contains("Subject: Daily summary\r\n")) << content.left(2000).constData();
    EXPECT_TRUE(content.contains("Good morning,\r\n\r\nthe summary is attached.")) << content.left(2000).constData();
    EXPECT_TRUE(content.contains("Content-Type: application/pdf")) << content.left(2000).constData();
    // The attachment is the file the runner exported, which stays in its folder.
    const QStringList files = outFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("eml_")) << files[0].toStdString();
    EXPECT_TRUE(content.contains(files[0].toUtf8())) << content.left(2000).constData();
}

TEST_F(RangeReportsTest, TheScheduleServiceTheProgramStartsHoldsNoneOfItsFiles)
{
    // The program has its company open when scheduling starts the service, as "Schedule Report" does.
    ASSERT_TRUE(data->zynDB.Connected());
    QTemporaryDir home;
    const QString store = home.filePath("Tasks");
    const platform::scheduler::ServiceControl control(store, QStringLiteral(ZYNSCHEDD_PATH));
    ASSERT_FALSE(control.isRunning());
    ASSERT_TRUE(control.start());
    qint64 pid = 0;
    QString host, app;
    ASSERT_TRUE(QLockFile(store + "/" + platform::scheduler::ServiceControl::lockFileName()).getLockInfo(&pid, &host, &app));
    ASSERT_GT(pid, 0);
    struct EndService {
        qint64 pid;
        ~EndService() { ::kill(static_cast<pid_t>(pid), SIGTERM); }
    } endService{pid};

    // Of the program's files it holds standard input, output and error at most: nothing of the
    // company database or of the engine's lock folder.
    const QString database = QFileInfo(company.path()).canonicalFilePath();
    const QString locks = QDir(platform::firebird::EmbeddedEngineLockFolder()).canonicalPath();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    QStringList held;
    for (const QString& fd : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFileInfo(descriptors.filePath(fd)).symLinkTarget();
        if (target == database || target.startsWith(locks + "/"))
            held << fd + " -> " + target;
    }
    EXPECT_TRUE(held.isEmpty()) << held.join(", ").toStdString();

    // The program closes; its company opens again, and is worked on, while the service runs.
    data->zynDB.Disconnect();
    testing_support::SecondWorkstation again(testing_support::SecondWorkstation::Program("firebird_probe"), company.path());
    EXPECT_EQ(again.Run("exec UPDATE ZYNUSERS SET FULLNAME = 'Eve Again' WHERE EMPID = 'E1'"), "1");
    EXPECT_EQ(again.Run("commit"), "");
    EXPECT_TRUE(control.isRunning());
}
