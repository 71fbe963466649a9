#include "EntryFixture.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using namespace desktop;

TEST_F(EntryFixture, TimesheetWindowTypeAndSaveAnEntry)
{
    QTemporaryDir settings; // the panel width is written on close
    qputenv("XDG_DATA_HOME", settings.path().toUtf8());
    int argc = 1;
    char name[] = "tsentry";
    char* argv[] = {name};
    auto app = std::make_unique<QApplication>(argc, argv);
    auto* window = new TfrmTSEntry;
    window->EmployeeID = "E1";
    window->EmployeeName = "Employee E1";
    window->resize(1000, 700);
    window->show();
    window->FormShow();
    messages.answer(maker::mrYes); // "Hello, would you like to create an empty timesheet now"
    window->FormPaint();
    EXPECT_EQ(shown().value(0), "Hello, would you like to create an empty timesheet now");

    auto* account = window->findChild<QLineEdit*>("edtAccount");
    QTest::keyClicks(account, "noot");
    EXPECT_EQ(account->text(), "NOOT");
    auto* code = window->findChild<QComboBox*>("cbRateCode");
    code->setCurrentIndex(code->findData("A3"));
    auto* start = window->findChild<QTimeEdit*>("edtTimeStart");
    auto* end = window->findChild<QTimeEdit*>("edtTimeEnd");
    start->setTime(QTime(9, 0));
    end->setTime(QTime(10, 30));
    messages.answer(maker::mrYes); // assign a bill number
    QTest::mouseClick(window->findChild<QPushButton*>("btnSave"), Qt::LeftButton);

    ASSERT_EQ(window->dayList()->rowCount(), 1);
    EXPECT_EQ(window->dayList()->item(0, 3)->text(), "No Overtime");
    EXPECT_EQ(window->dayList()->item(0, 1)->text(), "09:00");
    EXPECT_DOUBLE_EQ(window->current().number("RATE"), 60);
    EXPECT_EQ(window->findChild<QLineEdit*>("edtTotal")->text(), QLocale().toString(90.0, 'f', 2));
    EXPECT_EQ(count(), 1);

    QDir().mkpath(QDir::currentPath() + "/screenshots");
    window->grab().save(QDir::currentPath() + "/screenshots/tsentry.png");
    window->close();
    QApplication::processEvents();
}
