#include "EntryFixture.h"
#include "desktop/core/views/GridLayouts.h"
#include "desktop/core/views/ufrmFinder.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace desktop;
using platform::ui::DataGrid;

// A window of E1 shown and active, with a settings folder of its own (layouts and panel width).
class TimesheetWindow : public EntryFixture {
protected:
    void SetUp() override
    {
        EntryFixture::SetUp();
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        app = std::make_unique<QApplication>(argc, argv);
        insert("ACCTAXCODES", {{"TAXCODE", 1}, {"TAXDESCR", "Standard"}, {"TAXRATE", 15.0}, {"TAXSTART", QDate(2000, 1, 1)},
                               {"TAXEND", QDate(2099, 12, 31)}});
        insert("PROJECTS", {{"ID", 20}, {"ACCOUNTNR", "NOOT"}, {"PROJECTCODE", "P20"}, {"PROJECTTITLE", "Audit"}, {"COMPLETE", 0}});
        insert("PROJECTS", {{"ID", 21}, {"ACCOUNTNR", "NOOT"}, {"PROJECTCODE", "P21"}, {"PROJECTTITLE", "Done"}, {"COMPLETE", 1}});
        insert("PROJECTSTAGE", {{"ID", 30}, {"PROJECTID", 20}, {"STAGECODE", "S1"}, {"STAGETITLE", "Fieldwork"}, {"COMPLETE", 0}});
    }

    TfrmTSEntry* open(bool offerNew)
    {
        auto* window = new TfrmTSEntry;
        window->EmployeeID = "E1";
        window->EmployeeName = "Employee E1";
        window->resize(1100, 800);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        window->FormShow();
        messages.answer(offerNew ? maker::mrYes : maker::mrNo); // "Hello, would you like to create an empty timesheet now"
        window->FormPaint();
        return window;
    }

    // Types into a single-line editor or time editor and leaves it with Enter, as a user does.
    static void type(QWidget* editor, const QString& text)
    {
        editor->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // Picks the item of a look-up by arrow keys and leaves it with Enter.
    static void pick(QComboBox* box, const QVariant& key)
    {
        box->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < box->count() && box->currentData().toString() != key.toString(); ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentData().toString(), key.toString());
        QTest::keyClick(box, Qt::Key_Return);
    }

    static QStringList column(DataGrid* grid, const QString& field)
    {
        QStringList values;
        for (int r = 0; r < grid->shownRowCount(); ++r) {
            grid->focusRow(r);
            values << grid->focusedValue(field).toString();
        }
        return values;
    }

    QTemporaryDir settings;
    int argc = 1;
    char name[8] = "tsentry";
    char* argv[1] = {name};
    std::unique_ptr<QApplication> app;
};

TEST_F(TimesheetWindow, TypeAnEntryWithLookupsAndFlagsAndSaveIt)
{
    TfrmTSEntry* window = open(true);
    EXPECT_EQ(shown().value(0), "Hello, would you like to create an empty timesheet now");
    for (const char* text : {"edtBrief", "memNotes", "memWorkText"})
        EXPECT_NE(window->findChild<QWidget*>(text)->findChild<QObject*>("zynSpellAttachment"), nullptr) << text;

    auto* account = window->findChild<QLineEdit*>("edtAccount");
    type(account, "noot");
    EXPECT_EQ(account->text(), "NOOT");
    auto* project = window->findChild<QComboBox*>("cbProject");
    EXPECT_EQ(project->count(), 1) << "a completed project is not offered";
    type(window->findChild<QLineEdit*>("edtTimeStart"), "0900");
    type(window->findChild<QLineEdit*>("edtTimeEnd"), "1030");
    EXPECT_EQ(window->findChild<QLineEdit*>("edtHours")->text(), QLocale().toString(1.5, 'f', 2)) << "hours follow the times";

    messages.answer(maker::mrYes); // the rate code's save assigns a bill number
    pick(window->findChild<QComboBox*>("cbRateCode"), "A3");
    EXPECT_DOUBLE_EQ(window->current().RATE, 60) << "leaving the code rates the entry";
    EXPECT_EQ(window->findChild<QLineEdit*>("edtRate")->text(), QLocale().toString(60.0, 'f', 2));
    ASSERT_EQ(window->dayList()->shownRowCount(), 1) << "and saves it";

    pick(project, 20);
    project->setFocus();
    QTest::keyClick(project, Qt::Key_Delete);
    EXPECT_EQ(project->currentIndex(), -1) << "Del clears the project";
    EXPECT_TRUE(window->current().PROJECTID.isNull());
    pick(project, 20);
    pick(window->findChild<QComboBox*>("cbStage"), 30);
    pick(window->findChild<QComboBox*>("cbTaxCode"), 1);
    auto* billSep = window->findChild<QCheckBox*>("chkBillSep");
    QTest::mouseClick(billSep, Qt::LeftButton, {}, QPoint(5, billSep->height() / 2));
    EXPECT_FALSE(window->findChild<QCheckBox*>("chkReadyToBill")->isEnabled());
    QTest::mouseClick(window->findChild<QPushButton*>("btnSave"), Qt::LeftButton);

    EXPECT_EQ(column(window->dayList(), "NAME"), QStringList{"No Overtime"});
    EXPECT_EQ(column(window->dayList(), "TIMESTART"), QStringList{"09:00"});
    EXPECT_EQ(window->findChild<QLineEdit*>("edtTotal")->text(), QLocale().toString(90.0, 'f', 2));
    EXPECT_EQ(scalar("SELECT PROJECTID || '/' || PROJECTSTAGE || '/' || TAXCODE || '/' || BILLSEP || '/' || HOURS || '/' || RATE "
                     "FROM BILLING"),
              "20/30/1/1/1.50/60.00");
    EXPECT_EQ(count(), 1);

    QDir().mkpath(QDir::currentPath() + "/screenshots");
    window->grab().save(QDir::currentPath() + "/screenshots/tsentry.png");
    window->close();
    QApplication::processEvents();
}

TEST_F(TimesheetWindow, AdminWorkLosesRateAndTaxCodeWhenTheRateTypeIsLeft)
{
    TfrmTSEntry* window = open(true);
    auto* rateType = window->findChild<QComboBox*>("cbRateType");
    rateType->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rateType, Qt::Key_Down);
    QTest::keyClick(rateType, Qt::Key_Down);
    ASSERT_EQ(rateType->currentIndex(), 2);
    // Leaving the rate type saves the admin entry (without a code it is refused and stays in edit);
    // leaving the code saves it again.
    messages.answer(maker::mrYes); // assign a bill number
    pick(window->findChild<QComboBox*>("cbRateCode"), "AD1");
    EXPECT_EQ(shown().mid(1), QStringList({"Please enter a valid Rate code", "No Bill number has been assigned\rWould you like to assign now"}));
    EXPECT_FALSE(window->findChild<QComboBox*>("cbTaxCode")->isEnabled());
    EXPECT_FALSE(window->findChild<QLineEdit*>("edtRate")->isEnabled());
    EXPECT_EQ(scalar("SELECT RATETYPE || '/' || RATEID || '/' || BILLTYPE || '/' || TAXCODE || '/' || RATE FROM BILLING"),
              "3/AD1/3/-1/0.00");
    EXPECT_EQ(window->dayList()->shownRowCount(), 1);
    window->close();
    QApplication::processEvents();
}

TEST_F(TimesheetWindow, DoubleClickOnTheEmployeeSwitchesToTheOneChosenInTheFinder)
{
    insert("BILLING", {{"ID", 500}, {"EMPID", "E2"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", kMonday},
                       {"TIMESTART", QTime(8, 0)}, {"TIMEEND", QTime(9, 0)}, {"BILLED", 0}, {"BILLTYPE", 1}});
    TfrmTSEntry* window = open(false);
    EXPECT_EQ(window->dayList()->shownRowCount(), 0);
    auto* picture = window->findChild<QLabel*>("imgEmployee");

    const struct {
        bool switchOn;
        QString employee;
    } cases[] = {{false, "E1"}, {true, "E2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switchOn);
        window->SetEmployeeSwitch(c.switchOn);
        EXPECT_EQ(picture->toolTip().isEmpty(), !c.switchOn);
        bool finderShown = false;
        QTimer::singleShot(0, [&] {
            auto* finder = qobject_cast<TfrmFinder*>(QApplication::activeModalWidget());
            if (!finder)
                return;
            finderShown = true;
            DataGrid* grid = finder->currentGrid();
            for (int r = 0; r < grid->shownRowCount(); ++r) {
                grid->focusRow(r);
                if (grid->focusedValue("EMPID").toString() == "E2")
                    break;
            }
            finder->findChild<QPushButton*>("btnUseSelected")->click();
        });
        messages.answer(maker::mrNo); // the "Hello" question again
        QTest::mouseDClick(picture, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(finderShown, c.switchOn);
        EXPECT_EQ(window->EmployeeID, c.employee);
    }
    EXPECT_EQ(window->findChild<QLabel*>("lblID")->text(), "ID: E2");
    EXPECT_EQ(column(window->dayList(), "ID"), QStringList{"500"});
    EXPECT_EQ(window->current().EMPID.trimmed(), "E2");
    EXPECT_EQ(shown().count("Hello, would you like to create an empty timesheet now"), 2);
    window->close();
    QApplication::processEvents();
}

TEST_F(TimesheetWindow, DayListShowsTheNewestFirstAndKeepsTheUsersLayoutUntilResetGrid)
{
    const struct {
        int id;
        QDate day;
        QTime start;
    } entries[] = {{501, kMonday, QTime(8, 0)}, {502, kMonday.addDays(1), QTime(7, 0)}, {503, kMonday, QTime(10, 0)}};
    for (const auto& e : entries)
        insert("BILLING", {{"ID", e.id}, {"EMPID", "E1"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", e.day},
                           {"TIMESTART", e.start}, {"TIMEEND", e.start.addSecs(3600)}, {"BILLED", 0}, {"BILLTYPE", 1}});
    TfrmTSEntry* window = open(false);
    EXPECT_EQ(column(window->dayList(), "ID"), QStringList({"502", "503", "501"}));
    window->dayList()->view()->setColumnWidth(0, 200);
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(QFile::exists(GridLayoutFolder() + GridLayoutFileName("frmTSEntry", "cxGridBill", true)));

    window = open(false);
    EXPECT_EQ(window->dayList()->view()->columnWidth(0), 200);
    QTest::mouseClick(window->findChild<QToolButton*>("btnResetGrid"), Qt::LeftButton);
    EXPECT_EQ(window->dayList()->view()->columnWidth(0), 80);
    window->close();
    QApplication::processEvents();
}

TEST_F(TimesheetWindow, HoursAreReadWithEitherSeparatorOrRefusedNamingTheField)
{
    const struct {
        const char* locale;
        const char* typed;
        const char* quantity; // what the hours give on leaving, empty: refused
    } cases[] = {
        {"en_US", "12.5", "12.50"}, {"en_US", "12,5", "12.50"}, {"en_ZA", "2.5", "2,50"}, {"en_ZA", "2,5", "2,50"},
        {"en_US", "abc", ""},       {"en_US", "1e5", ""},       {"en_ZA", "1,5.2", ""},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.locale) + " '" + c.typed + "'";
        QLocale::setDefault(QLocale(c.locale));
        TfrmTSEntry* window = open(true);
        auto* hours = window->findChild<QLineEdit*>("edtHours");
        const int asked = messages.asked().size();
        hours->selectAll();
        type(hours, c.typed); // Enter moves on
        QApplication::processEvents();
        if (*c.quantity) {
            EXPECT_EQ(window->findChild<QLineEdit*>("edtQty")->text(), c.quantity) << what;
            EXPECT_EQ(messages.asked().size(), asked) << what;
        } else {
            ASSERT_EQ(messages.asked().size(), asked + 1) << what;
            EXPECT_EQ(messages.asked().last().instruction, QString("'%1' is not a valid number for \"Hours\"").arg(c.typed)) << what;
            EXPECT_EQ(window->focusWidget(), hours) << what;
            EXPECT_EQ(hours->text(), c.typed) << what << ": the typed text stays";
            QTest::mouseClick(window->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_EQ(messages.asked().size(), asked + 2) << what << ": refused again on save";
            EXPECT_EQ(count(), 0) << what << ": nothing written";
            hours->selectAll();
            QTest::keyClicks(hours, "1"); // put right, so that the window may close
        }
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(TimesheetWindow, ASaveTheDatabaseRefusesShowsItsMessageAndKeepsTheEntry)
{
    TfrmTSEntry* window = open(true);
    type(window->findChild<QLineEdit*>("edtAccount"), "noot");
    const QString brief(60, 'x'); // the column holds 40
    type(window->findChild<QLineEdit*>("edtBrief"), brief);
    messages.answer(maker::mrYes); // the rate code's save assigns a bill number
    pick(window->findChild<QComboBox*>("cbRateCode"), "A3");
    ASSERT_FALSE(messages.asked().isEmpty());
    EXPECT_EQ(messages.asked().last().instruction, "The entry could not be saved");
    EXPECT_FALSE(messages.asked().last().content.isEmpty()) << "with the database's own message";
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(window->findChild<QLineEdit*>("edtBrief")->text(), brief) << "the entry stays as typed";
    EXPECT_EQ(window->findChild<QLineEdit*>("edtAccount")->text(), "NOOT");
    window->close();
    QApplication::processEvents();
}
