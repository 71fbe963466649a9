#pragma once
// A timesheet window of employee E1 over the entry fixture's company, shown and active, with a
// settings folder of its own; screenshots go to "screenshots" in the test's folder.
#include "EntryFixture.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TimesheetToolsWindow : public EntryFixture {
protected:
    void SetUp() override
    {
        EntryFixture::SetUp();
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        app = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override
    {
        if (window) {
            window->close();
            QApplication::processEvents();
        }
        EntryFixture::TearDown();
    }

    // A stored entry of E1 with its notes row.
    void storedEntry(qint64 id, const QString& account, const QString& notes = {})
    {
        insert("BILLING", {{"ID", id}, {"EMPID", "E1"}, {"ACCOUNTNR", account}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", kMonday},
                           {"TIMESTART", QTime(9, 0)}, {"TIMEEND", QTime(10, 0)}, {"HOURS", 1.0}, {"QTY", 1.0}, {"RATE", 100.0},
                           {"BILLED", 0}, {"BILLTYPE", 1}, {"BILLNO", "TB000001"}});
        insert("BILLINGNOTES", {{"ID", id}, {"NOTES", notes}, {"WORKTXT", ""}});
    }

    desktop::TfrmTSEntry* open(bool offerNew = false)
    {
        window = new desktop::TfrmTSEntry;
        window->EmployeeID = "E1";
        window->EmployeeName = "Employee E1";
        window->resize(1300, 940);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        window->FormShow();
        messages.answer(offerNew ? maker::mrYes : maker::mrNo); // "Hello, would you like to create an empty timesheet now"
        window->FormPaint();
        return window;
    }

    static void screenshot(QWidget* w, const QString& name)
    {
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        w->grab().save(QDir::currentPath() + "/screenshots/" + name + ".png");
    }

    QTemporaryDir settings;
    int argc = 1;
    char name[8] = "tstools";
    char* argv[1] = {name};
    std::unique_ptr<QApplication> app;
    QPointer<desktop::TfrmTSEntry> window;
};
