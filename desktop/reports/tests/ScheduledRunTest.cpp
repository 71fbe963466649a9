// A report scheduled from its window is run by the schedule service at its trigger time, through the
// report runner, into its destination: a PDF file, or a PDF mailed to a loopback SMTP server.
#include "desktop/reports/views/RangeReportWindow.h"
#include "desktop/reports/views/TaskWizard.h"
#include "desktop/reports/views/ufrmParamDate.h"

#include "ReportsFixture.h"

#include "maker/SpecialFolders.h"
#include "maker/zynTaskDialog.h"
#include "platform/scheduler/TaskDefinition.h"
#include "testing/TestPaths.h"
#include "testing/smtp/MailServer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTimeEdit>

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

    // The daily summary of March 2026, scheduled daily at 06:30 into the out folder (destination 2)
    // or mailed (destination 3) as the wizard's pages are filled in by a user.
    platform::scheduler::StoredTask Schedule(int destination, const MailChoice& mail = {})
    {
        RangeReportWindow w(RangeReportKind::DaySummary, *data, report, pdf, &ui);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.edtDateStart->setDate(QDate(2026, 3, 1));
        w.edtDateEnd->setDate(QDate(2026, 3, 31));
        w.cbEmpStart->SetValue("E1");
        w.cbEmpEnd->SetValue("E2");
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
        EXPECT_EQ(messages.asked().value(0).content, "Report scheduled");
        const auto task = service.store->load("\\", "Daily Timesheet Entries");
        EXPECT_TRUE(task.has_value());
        return task.value_or(platform::scheduler::StoredTask{});
    }

    // Lets the service's clock reach the task's trigger time and waits until the run has ended.
    platform::scheduler::RunState RunAtTriggerTime(const platform::scheduler::StoredTask& task)
    {
        // The runner needs the company database to itself: the embedded engine lets one process in.
        data->zynDB.Disconnect();
        // The engine closes the file once its own threads on the database have ended.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !FileOpenHere(company.path()); }, 30000));
        const QDateTime due = QDateTime::fromString(task.definition.triggers.at(0)->startBoundary, Qt::ISODate);
        EXPECT_TRUE(due.isValid());
        service.SetClock(due.addSecs(30));
        platform::scheduler::RunState state;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                state = service.store->load("\\", task.definition.name)->run;
                return state.lastRunTime.isValid() && !state.running;
            },
            120000));
        return state;
    }

    // Whether this process holds the file open.
    static bool FileOpenHere(const QString& path)
    {
        const QString file = QFileInfo(path).canonicalFilePath();
        const QDir descriptors("/proc/self/fd");
        for (const QString& fd : descriptors.entryList(QDir::Files | QDir::System))
            if (QFileInfo(descriptors.filePath(fd)).symLinkTarget() == file)
                return true;
        return false;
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

TEST_F(ScheduledRunTest, TheServiceRunsAScheduledReportIntoItsPdfFolder)
{
    const platform::scheduler::StoredTask task = Schedule(2);
    ASSERT_FALSE(task.definition.name.isEmpty());
    ASSERT_TRUE(outFiles().isEmpty());

    const platform::scheduler::RunState state = RunAtTriggerTime(task);
    EXPECT_EQ(state.lastResult, 0u) << runnerLog().toStdString();
    const QStringList files = outFiles();
    ASSERT_EQ(files.size(), 1) << runnerLog().toStdString();
    EXPECT_TRUE(QRegularExpression("^zyn_\\d{14}_DailyTS\\.pdf$").match(files[0]).hasMatch()) << files[0].toStdString();
    const QString text = PdfText(outFolder() + files[0]);
    EXPECT_TRUE(text.contains("Eve Employee")) << text.toStdString();
    EXPECT_TRUE(text.contains("Sam Second")) << text.toStdString();
    EXPECT_TRUE(runnerLog().isEmpty()) << runnerLog().toStdString();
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
