#pragma once
// A company database for the report tests (entries of March 2026 for two employees, two posted
// documents) and a schedule service of their own.
#include "../../billing/tests/BillingFixture.h"
#include "../../billing/tests/OutputRecorder.h"

#include "desktop/reports/RangeReportRun.h"
#include "platform/scheduler/ServiceControl.h"
#include "platform/scheduler/TaskStore.h"

#include "testing/ui/WindowTesting.h"

#include <QFile>
#include <QProcess>
#include <QTest>

// Entries of March 2026 for E1 and E2: billable and non-chargeable activities, an expense, an admin
// entry and an undone one; two posted documents, an invoice and a credit note.
class RangeReportsTest : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        insert("ZYNUSERS", {{"EMPID", "E2"}, {"FULLNAME", "Sam Second"}, {"ENABLED", 1}});
        addEntry("C1", {{"HOURS", 2.0}, {"PROJECTID", 1}, {"PROJECTSTAGE", 10}});
        addEntry("C2", {{"EMPID", "E2"}, {"BILLTYPE", 2}, {"RATEID", "A2"}, {"HOURS", 1.5}});
        addEntry("C1", {{"RATETYPE", 2}, {"RATEID", "X1"}});
        addEntry("C2", {{"RATETYPE", 3}, {"RATEID", "AD1"}, {"BILLTYPE", 2}, {"HOURS", 1.0}});
        addEntry("C1", {{"BILLUNDONE", 1}});
        const qint64 billed = addEntry("C1", {{"BILLED", 1}, {"WORKDATE", QDate(2026, 2, 20)}});
        const qint64 credited = addEntry("C3", {{"BILLED", 1}, {"WORKDATE", QDate(2026, 2, 21)}});
        insert("BILLINGDOCS", {{"ID", 1}, {"BILLID", billed}, {"BILLNO", "BI000001"}, {"BILLDATE", QDate(2026, 2, 28)},
                               {"INVOICENR", "IN0001"}, {"GOODSTOTAL", 200.0}, {"VATAMOUNT", 30.0}, {"POSTED", 1},
                               {"REVERSED", 0}, {"PAIDFLAG", 0}, {"DOCTYPE", 103}});
        insert("BILLINGDOCS", {{"ID", 2}, {"BILLID", credited}, {"BILLNO", "CF000001"}, {"BILLDATE", QDate(2026, 3, 1)},
                               {"INVOICENR", "CN0001"}, {"GOODSTOTAL", 50.0}, {"VATAMOUNT", 7.5}, {"POSTED", 1},
                               {"REVERSED", 0}, {"PAIDFLAG", 0}, {"DOCTYPE", 104}});
    }

    desktop::RangeInputs march(desktop::RangeReportKind kind) const
    {
        desktop::RangeInputs in = desktop::DefaultRangeInputs(kind, QDate(2026, 3, 13), "E1", "E2");
        in.empStart = "E1";
        in.empEnd = "E2";
        in.accountStart = "";
        in.accountEnd = "ZZZZZZ";
        in.projectId = 1;
        in.dueDate = QDate(2026, 3, 31);
        return in;
    }

    // Rows of the report's one or more datasets after a run to the (counted) preview.
    std::unique_ptr<desktop::RangeReportRun> generate(desktop::RangeReportKind kind, const desktop::RangeInputs& in, int destination = 0)
    {
        auto run = std::make_unique<desktop::RangeReportRun>(kind, data->zynDB, report, pdf, ui);
        run->Generate(in, destination);
        return run;
    }

    int rows(const QString& dataset)
    {
        auto* table = dynamic_cast<platform::report::MemoryTable*>(report.FindHostDataset(dataset));
        return table ? table->RowCount() : -1;
    }

    QVariant value(const QString& dataset, const QString& field, int row = 0)
    {
        platform::report::Dataset* d = report.FindHostDataset(dataset);
        d->First();
        for (int i = 0; i < row; ++i)
            d->Next();
        return d->Value(d->FieldIndex(field));
    }

    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
};


// A private task store (XDG_DATA_HOME) with its schedule service running on a clock that stands
// still in the year 2000, so that no task falls due while a test runs.
class ScheduleService {
public:
    ScheduleService()
    {
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        store = std::make_unique<platform::scheduler::TaskStore>(platform::scheduler::TaskStore::defaultRoot());
        QDir().mkpath(store->root());
        QFile clock(m_dir.filePath("clock"));
        clock.open(QIODevice::WriteOnly);
        clock.write("2000-01-01T00:00:00");
        clock.close();
        m_service.start(QStringLiteral(ZYNSCHEDD_PATH), {"--store", store->root(), "--clock-file", clock.fileName()});
        platform::scheduler::ServiceControl control(store->root());
        running = QTest::qWaitFor([&] { return control.isRunning(); }, 10000);
    }
    ~ScheduleService()
    {
        m_service.kill();
        m_service.waitForFinished(10000);
    }

    // Moves the service's clock; it starts what falls due up to then.
    void SetClock(const QDateTime& now)
    {
        QFile clock(m_dir.filePath("clock"));
        clock.open(QIODevice::WriteOnly | QIODevice::Truncate);
        clock.write(now.toString(Qt::ISODate).toUtf8());
    }
    QString home() const { return m_dir.path(); }

    std::unique_ptr<platform::scheduler::TaskStore> store;
    bool running = false;

private:
    QTemporaryDir m_dir;
    QProcess m_service;
};
