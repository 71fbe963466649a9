// The master-data windows under the offscreen platform, opened from the main window and driven
// with the keyboard and mouse as a user would.
#include "desktop/core/views/FieldEditors.h"
#include "desktop/timecapture/views/TimecaptureWindows.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/timecapture/views/MasterDataWindows.h"
#include "desktop/timecapture/views/ufrmContractCode.h"
#include "desktop/timecapture/views/ufrmCustomerList.h"
#include "desktop/timecapture/views/ufrmCustomers.h"
#include "desktop/timecapture/views/ufrmDefaultItem.h"
#include "desktop/timecapture/views/ufrmProjects.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"
#include "desktop/timecapture/views/ufrmTstRate.h"
#include "desktop/timecapture/views/ufrmViewNote.h"
#include "platform/ui/DataGrid.h"
#include "testing/ui/WindowTesting.h"

#include "MasterDataFixture.h"

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QDateEdit>
#include <QDir>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace desktop;

namespace {

// Drives the customer, project and smaller windows with key presses and clicks, then checks the
// database, the grids and the messages shown. The fixture seeds customer ACME and opens windows by
// triggering the main window's actions; free helpers find buttons by caption and editors by name.
// A modal window holds up the click that opens it, so its steps are handed to WhenModal before
// that click, and captured variables or later queries tell what happened inside. Answers to
// questions are queued in messages before the step that asks them. Window pictures go to a
// screenshots folder under the current directory.
void screenshot(QWidget* w, const QString& name)
{
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/screenshots/" + name + ".png")) << name.toStdString();
}

// Several pages of a window can carry the same caption, such as "&Save", so the first pass wants
// the button on the page in front and the second takes any match. isVisibleTo asks whether the
// button would show if w did, so w itself need not be on screen. The caption is compared with its
// ampersand.
QPushButton* buttonOf(QWidget* w, const QString& caption)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == caption && b->isVisibleTo(w))
            return b;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// The assertion leaves only this helper when the button is missing; the calling test records the
// failure and carries on with its next line.
void click(QWidget* w, const QString& caption)
{
    QPushButton* b = buttonOf(w, caption);
    ASSERT_NE(b, nullptr) << caption.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// Text goes in at the cursor without clearing what the editor holds, so a caller that means to
// replace it must select it first. The closing Return distinguishes this from retype.
void type(QWidget* w, const QString& editorName, const QString& text)
{
    auto* e = w->findChild<QLineEdit*>(editorName);
    ASSERT_NE(e, nullptr) << editorName.toStdString();
    e->setFocus();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// What each row of a grid shows in the column with this caption.
QStringList shownTexts(platform::ui::DataGrid* grid, const QString& caption)
{
    // Reads the display texts of the model the view itself uses, so the result is what a user
    // sees, not the stored codes. A caption that matches no column gives an empty list.
    QStringList texts;
    const QAbstractItemModel* model = grid->view()->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == caption)
            for (int r = 0; r < model->rowCount(); ++r)
                texts << model->index(r, c).data().toString();
    return texts;
}

// Adds the main window to the database fixture, with the master-data windows attached to its
// actions.
class MasterDataViews : public timecapture_tests::MasterDataTest {
protected:
    void SetUp() override
    {
        // Set before the main window is built, so that data files looked up through this variable
        // land in the temporary folder and not in the user's own.
        qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
        QDir().mkpath(xdg.filePath("ZYN Tolvan/ZYN719"));
        MasterDataTest::SetUp();
        run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES ('ACME', 'Acme Ltd', 'STD')");
        RegisterTimecaptureWindows();
        desk = std::make_unique<TfrmDesktop>();
        desk->resize(1100, 720);
        // Maps action names to windows; open relies on these entries when it triggers an action by
        // name.
        const auto windows = MasterDataWindows();
        for (auto it = windows.cbegin(); it != windows.cend(); ++it)
            desk->SetWindow(it.key(), it.value());
        desk->EnableActions(true);
    }
    void TearDown() override
    {
        // The main window goes first, together with the windows in its area, and only then does
        // the base roll back what the data module's transactions still hold.
        desk.reset();
        MasterDataTest::TearDown();
    }

    // Returns the first open subwindow whose widget is a W, or null. With two windows of the same
    // type open it would give the earlier one, so a test that opens a type twice has to close the
    // first in between.
    template <class W>
    W* open(const QString& action)
    {
        desk->Action(action)->trigger();
        for (QMdiSubWindow* sub : desk->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<W*>(sub->widget()))
                return w;
        return nullptr;
    }

    // Widgets need a living application: being declared before desk, it is built earlier and
    // destroyed later.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QTemporaryDir xdg;
    std::unique_ptr<TfrmDesktop> desk;
};

} // namespace

TEST_F(MasterDataViews, CustomerListOpensTheCustomerWhereAContactIsTypedIn)
{
    auto* list = open<TfrmCustomerList>("Edit_Customers");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), "frmCustomerList");
    EXPECT_EQ(list->btnRetrieve->text(), "Create Customer");
    EXPECT_EQ(list->grid->shownRowCount(), 1);
    list->resize(1000, 500);
    screenshot(list, "frmCustomerList");

    // Registered before the click further down, because that click does not return until the
    // customer window has closed.
    testing_support::WhenModal<TfrmCustomers>(list, [](TfrmCustomers* c) {
        EXPECT_EQ(c->lblAccount->text(), "ACME");
        c->pages->setCurrentIndex(1); // "Additional Contacts"
        click(c, "&Append");
        type(c, "edtDeliveyCode", "HQ");
        type(c, "edtName", "Head office");
        click(c, "&Save");
        EXPECT_EQ(c->delivery.grid->shownRowCount(), 1);
        screenshot(c, "frmCustomers");
        // Closing the window lets the waiting click return, and the test goes on to its query.
        QTest::mouseClick(c->btnClose, Qt::LeftButton);
    });
    list->grid->focusRow(0);
    click(list, "Customer Details...");
    // count reads over a connection of its own, so a result of 1 shows that the contact was
    // committed and not merely displayed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCDELIVERY WHERE ACCOUNTNR = 'ACME' AND DELCODE = 'HQ' AND NAME = 'Head office'"), 1);
}

TEST_F(MasterDataViews, ANewCustomerIsCreatedFromTheListWithoutALedger)
{
    auto* list = open<TfrmCustomerList>("Edit_Customers");
    ASSERT_NE(list, nullptr);
    testing_support::WhenModal<QDialog>(list, [](QDialog* input) {
        auto* e = input->findChild<QLineEdit*>();
        ASSERT_NE(e, nullptr);
        // The blanks around the account are deliberate: the customer window must show it trimmed,
        // as NEW01.
        QTest::keyClicks(e, "  NEW01 ");
        QTest::keyClick(e, Qt::Key_Return);
        // This can still be registered after Return, because the code behind the click moves on to
        // the customer window only once this handler has returned.
        testing_support::WhenModal<TfrmCustomers>(qApp, [](TfrmCustomers* c) {
            EXPECT_EQ(c->lblAccount->text(), "NEW01");
            type(c, "edtCustomername", "New Customer");
            // Escape closes the window and saves the customer on the way, which the query for the
            // name below depends on.
            QTest::keyClick(c, Qt::Key_Escape);
        });
    });
    click(list, "Create Customer");
    EXPECT_EQ(value("SELECT NAME FROM ACCCUSTOMER WHERE ACCOUNTNR = 'NEW01'").toString(), "New Customer");
    EXPECT_EQ(value("SELECT INTERNAL FROM ACCCUSTOMER WHERE ACCOUNTNR = 'NEW01'").toInt(), 1);
    // ACME and NEW01: the list already open shows the new customer without being opened again.
    EXPECT_EQ(list->grid->shownRowCount(), 2);
}

// "New Customer Account" takes the account as typed: an existing account kept in lower case opens
// that customer and makes no second one beside it, and a new account typed in lower case is created
// so. "Bill to", which types in upper case, finds either.
TEST_F(MasterDataViews, AnAccountTypedInLowerCaseOpensOrCreatesItAsTypedAndBillToFindsIt)
{
    run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES ('acme01', 'Acme Lower', 'STD')");
    auto* list = open<TfrmCustomerList>("Edit_Customers");
    ASSERT_NE(list, nullptr);
    const struct {
        const char* typed;
        const char* name; // shown when the customer window opens: the stored customer's, or none
        const char* shot;
    } cases[] = {{"acme01", "Acme Lower", "new-customer-account-existing-lower-case"},
                 {" beta02 ", "", "new-customer-account-new-lower-case"}};
    for (const auto& c : cases) {
        // Checks inside a handler that never runs cannot fail, so this flag proves that the
        // customer window did open.
        bool opened = false;
        testing_support::WhenModal<QDialog>(list, [&](QDialog* input) {
            auto* e = input->findChild<QLineEdit*>();
            ASSERT_NE(e, nullptr);
            QTest::keyClicks(e, c.typed);
            EXPECT_EQ(e->text(), c.typed) << "shown as typed";
            screenshot(input, c.shot);
            QTest::keyClick(e, Qt::Key_Return);
            testing_support::WhenModal<TfrmCustomers>(qApp, [&](TfrmCustomers* w) {
                opened = true;
                // For the second case " beta02 " must arrive as "beta02": trimmed, but not turned
                // into capitals.
                EXPECT_EQ(w->lblAccount->text(), QString(c.typed).trimmed());
                EXPECT_EQ(w->findChild<QLineEdit*>("edtCustomername")->text(), c.name);
                // Only the new customer gets a name typed. The existing one is left alone, so
                // finding "Acme Lower" afterwards shows that its row was opened unchanged.
                if (QString(c.name).isEmpty())
                    type(w, "edtCustomername", "Beta Two");
                QTest::keyClick(w, Qt::Key_Escape);
            });
        });
        click(list, "Create Customer");
        EXPECT_TRUE(opened) << c.typed;
    }
    // UPPER catches each spelling of the two accounts, so an ACME01 created beside acme01 would
    // turn up as an extra entry. The inner ORDER BY puts the accounts in a fixed order for the
    // comparison.
    EXPECT_EQ(value("SELECT LIST(ACCOUNTNR || ':' || NAME, ',') FROM (SELECT ACCOUNTNR, NAME FROM ACCCUSTOMER "
                    "WHERE UPPER(ACCOUNTNR) IN ('ACME01', 'BETA02') ORDER BY ACCOUNTNR)")
                  .toString(),
              "acme01:Acme Lower,beta02:Beta Two")
        << "no second customer beside the one kept in lower case";

    auto* timesheet = new TfrmTSEntry;
    // The window is created with new and deletes itself when closed at the end of the test, so it
    // must not be used after that.
    timesheet->setAttribute(Qt::WA_DeleteOnClose);
    timesheet->EmployeeID = "E1";
    timesheet->show();
    timesheet->FormShow();
    // Queued before FormPaint, which asks the question. FormShow and FormPaint are called by hand
    // here, in that order.
    messages.answer(maker::mrYes); // "Hello, would you like to create an empty timesheet now"
    timesheet->FormPaint();
    auto* account = timesheet->findChild<QLineEdit*>("edtAccount");
    for (const char* name : {"Acme Lower", "Beta Two"}) {
        const QString stored = QString(name) == "Acme Lower" ? "acme01" : "beta02";
        // Taken anew for each account, so that the check after typing sees only messages this
        // account caused.
        const int asked = messages.asked().size();
        account->setFocus(Qt::MouseFocusReason);
        // type does not clear the editor; without the selection, beta02 would be added to the
        // acme01 left from the first round.
        account->selectAll();
        type(timesheet, "edtAccount", stored);
        EXPECT_EQ(messages.asked().size(), asked) << "no \"Account number entered is not valid\"";
        // The editor turns the keys into capitals, so lower case here means the stored account has
        // taken the place of the typed text.
        EXPECT_EQ(account->text(), stored) << "the account as the customer row has it";
        bool named = false;
        for (QLabel* label : timesheet->findChildren<QLabel*>())
            named |= label->text() == name;
        EXPECT_TRUE(named) << name << ": the customer's name shows beside the account";
    }
    timesheet->close();
}

// An account too long for its column is refused in "New Customer Account" itself, which stays open
// with the typed text and the focus in it, so that the user corrects it instead of starting again.
TEST_F(MasterDataViews, ATooLongAccountIsRefusedAndTheNewCustomerAccountDialogStaysOpen)
{
    auto* list = open<TfrmCustomerList>("Edit_Customers");
    ASSERT_NE(list, nullptr);
    // 8 characters plus 292 make the 300 that the message must report.
    const QString tooLong = "LONGNAME" + QString(292, 'A');
    int customerWindows = 0;
    testing_support::WhenModal<QDialog>(list, [&](QDialog* input) {
        auto* e = input->findChild<QLineEdit*>();
        ASSERT_NE(e, nullptr);
        QTest::keyClicks(e, tooLong);
        // Registered before the first Return, so a customer window opened for the refused text
        // would be counted. The count must still be 0 after the refusal and reach 1 after the
        // correction.
        testing_support::WhenModal<TfrmCustomers>(qApp, [&](TfrmCustomers* c) {
            ++customerWindows;
            EXPECT_EQ(c->lblAccount->text(), "LONGNAME0001");
            type(c, "edtCustomername", "Long Name Ltd");
            QTest::keyClick(c, Qt::Key_Escape);
        });
        QTest::keyClick(e, Qt::Key_Return);
        ASSERT_EQ(messages.asked().size(), 1);
        EXPECT_EQ(messages.asked()[0].instruction,
                  "The text for \"Customer Account\" is too long: at most 15 characters fit, and it has 300.");
        EXPECT_EQ(messages.asked()[0].icon, maker::tiWarning);
        EXPECT_TRUE(input->isVisible()) << "the dialog stays open";
        EXPECT_EQ(e->text(), tooLong) << "with the typed text";
        EXPECT_EQ(input->focusWidget(), e) << "and the focus in it";
        EXPECT_EQ(customerWindows, 0);
        screenshot(input, "new-customer-account-too-long");
        // Puts the cursor right after LONGNAME. Shift+End then selects the 292 letters behind it,
        // and typing 0001 over them gives LONGNAME0001, 12 characters against a limit of 15.
        e->setCursorPosition(8);
        QTest::keyClick(e, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(e, "0001"); // the correction replaces the excess
        QTest::keyClick(e, Qt::Key_Return);
    });
    click(list, "Create Customer");
    // Still the single message from the first attempt, so the corrected account went through
    // without another.
    EXPECT_EQ(messages.asked().size(), 1) << "nothing more was refused";
    EXPECT_EQ(customerWindows, 1);
    EXPECT_EQ(value("SELECT NAME FROM ACCCUSTOMER WHERE ACCOUNTNR = 'LONGNAME0001'").toString(), "Long Name Ltd");
    // ACME from the fixture and the corrected account; the refused attempt left no row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCCUSTOMER"), 2);
}

TEST_F(MasterDataViews, AProjectAndATemplateAreTypedInAndSaved)
{
    // The same steps run once per row: projects and templates share a window class but are stored
    // in separate tables.
    const struct {
        const char* action;
        const char* table;
        const char* stageTable;
        const char* shot;
    } cases[] = {{"Edit_Projects", "PROJECTS", "PROJECTSTAGE", "frmProjects"},
                 {"edit_ProjectTemplate", "PROJECTTEMPLATE", "PROJECTTEMPLATESTAGE", "frmPrjTemplate"}};
    for (const auto& c : cases) {
        auto* w = open<TfrmProjects>(c.action);
        ASSERT_NE(w, nullptr) << c.action;
        EXPECT_EQ(w->Data().TemplateMode(), QString(c.table) == "PROJECTTEMPLATE");
        // The button for creating from a template is offered for projects and must be hidden while
        // templates are edited.
        EXPECT_EQ(w->btnFromTemplate->isVisibleTo(w), !w->Data().TemplateMode());
        // Creating a project asks for confirmation, so the answer has to be waiting before the
        // click.
        messages.answer(maker::mrYes);
        click(w, "Create new project...");
        type(w, "edtProjectTitle", "Year end");
        type(w, "edtYourProjectcode", "YE26");
        click(w, "Save project...");
        w->pages->setCurrentIndex(1);
        click(w, "Add Stage");
        type(w, "edtStagecode", "S1");
        type(w, "edtStageTitle", "Planning");
        click(w, "Save Stage");
        w->resize(900, 600);
        screenshot(w, c.shot);
        // A table name cannot be bound as a query parameter, so it is placed in the text; the
        // names come from the fixed cases above.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PROJECTTITLE = 'Year end' AND PROJECTCODE = 'YE26'")
                            .arg(c.table)),
                  1)
            << c.table;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE STAGETITLE = 'Planning'").arg(c.stageTable)), 1);
        // Esc closes the window with its frame.
        QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QTest::keyClick(w, Qt::Key_Escape);
        // Deferred deletions normally wait for the event loop, which the test does not return to
        // here, so they are delivered by hand. Either a deleted or a hidden frame counts as
        // closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(frame.isNull() || !frame->isVisible()) << c.action;
    }
    // No account was typed for the template; it is stored under TEMP.
    EXPECT_EQ(value("SELECT ACCOUNTNR FROM PROJECTTEMPLATE").toString(), "TEMP");
}

TEST_F(MasterDataViews, TheSmallDialogsShowTheirResults)
{
    run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, BLOCKED) VALUES ('CONS', 'Consulting', 0)");
    // Employee '-1' stands for any employee, so the contract also covers E7. It runs through 2026
    // for hours 0 to 10 at 100, with 150 as the overtime rate.
    run("INSERT INTO CUSTCONTRACT (ACCOUNTNR, CONTRACTTYPE, EMPID, BILLABLE, BILLHIGH, RATEDEFAULT, RATEOVERHRS, "
        "CONTRACTSTART, CONTRACTEND, BLOCKED) VALUES ('ACME', 1, '-1', 0, 10, 100, 150, '2026-01-01', '2026-12-31', 0)");
    TfrmTstRate rate;
    rate.SetAccount("ACME");
    rate.edtEmployee->setFocus();
    QTest::keyClicks(rate.edtEmployee, "E7");
    QTest::keyClicks(rate.edtRateId, "CONS");
    rate.edtWorkDate->setDate(QDate(2026, 3, 10));
    // 4 hours on 10 March 2026 fall inside the contract's dates and its 0 to 10 hours, so the
    // default rate of 100 must come out and not the 150.
    rate.edtHours->setValue(4);
    click(&rate, "Check Rate...");
    // The expected text is formatted with the default locale, so the check holds whether the
    // decimal sign is a point or a comma.
    EXPECT_EQ(rate.lblHours->text(), QLocale().toString(4.0, 'f', 2));
    EXPECT_EQ(rate.lblRate->text(), QLocale().toString(100.0, 'f', 2));
    screenshot(&rate, "frmTstRate");

    TfrmDefaultItem items;
    items.LoadAccount("ACME");
    // The one row is the activity CONS, for which ACME has no customer rate yet.
    EXPECT_EQ(items.grid->shownRowCount(), 1);
    screenshot(&items, "frmDefaultItem");
    // Closing this window asks a question, so its answer is queued first.
    messages.answer(maker::mrYes);
    items.close();

    TfrmViewNote note;
    note.memNotes->setPlainText("Met the client");
    screenshot(&note, "frmViewNote");

    Customers customers(data);
    ASSERT_TRUE(customers.OpenCustomer("ACME"));
    // The window works on the contracts of the customer object above, which must be declared first
    // so that it outlives the window.
    TfrmContractCode codes(customers.Contracts);
    click(&codes, "&Append");
    EXPECT_EQ(codes.grid->shownRowCount(), 0); // the new row is written on save
    screenshot(&codes, "frmContractCode");
}

TEST_F(MasterDataViews, CustomerGridsShowTheTextsOfTheirCodes)
{
    run("INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, ENABLED) VALUES (4, 'ANN', 'Ann Smit', 1)");
    run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION) VALUES ('CONS', 'Consulting')");
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION) VALUES ('KM', 'Travel')");
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION) VALUES ('PARK', 'Parking')"); // a default item to offer
    // EMPID 4 matches the user ID seeded above, while -1 in the next row links to no particular
    // employee. The two rows also differ in rate type, 1 for an activity and 2 for an expense.
    run("INSERT INTO CUSTOMERRATE (ACCOUNTNR, EMPID, RATETYPE, RATEID, RATEVALUE) VALUES ('ACME', 4, 1, 'CONS', 100)");
    run("INSERT INTO CUSTOMERRATE (ACCOUNTNR, EMPID, RATETYPE, RATEID, RATEVALUE) VALUES ('ACME', -1, 2, 'KM', 4)");
    run("INSERT INTO CUSTCONTRACT (ACCOUNTNR, CONTRACTTYPE, EMPID, BILLABLE, BILLHIGH, CONTRACTSTART, CONTRACTEND, BLOCKED) "
        "VALUES ('ACME', 1, '-1', 0, 10, '2026-01-01', '2026-12-31', 0)");
    TfrmCustomers customer;
    customer.OpenCustomer("ACME");
    customer.resize(1000, 600);
    // Finds the page by its caption, so the checks do not hang on the order of the tabs; an
    // unknown caption leaves the current page in front.
    const auto showPage = [&customer](const QString& caption) {
        for (int i = 0; i < customer.pages->count(); ++i)
            if (customer.pages->tabText(i) == caption)
                customer.pages->setCurrentIndex(i);
    };
    showPage("Customer Rates");
    QStringList types = shownTexts(customer.rates.grid, "Rate Type"), employees = shownTexts(customer.rates.grid, "Link to Employee");
    // Sorting makes the check independent of the grid's row order. It also brings the empty text
    // to the front, so employees[0] is the row with -1 and employees[1] the one for Ann Smit.
    types.sort();
    employees.sort();
    EXPECT_EQ(types, QStringList({"Activity", "Expense"}));
    // Fatal, because the next two checks index into the list.
    ASSERT_EQ(employees.size(), 2);
    EXPECT_TRUE(employees[0].isEmpty()) << "-1: any employee";
    EXPECT_TRUE(employees[1].contains("Ann Smit")) << employees[1].toStdString();
    screenshot(&customer, "frmCustomers_rates");
    EXPECT_EQ(shownTexts(customer.contracts.grid, "Contract Type"), QStringList({"Monthly"}));
    showPage("Contract Hours");
    screenshot(&customer, "frmCustomers_contracts");
    customer.close();

    TfrmDefaultItem items;
    items.LoadAccount("ACME");
    // CONS and KM already have a rate for ACME, so PARK is the item left to offer, and it is an
    // expense.
    EXPECT_EQ(shownTexts(items.grid, "Rate Type"), QStringList({"Expense"}));
    screenshot(&items, "frmDefaultItem_types");
    messages.answer(maker::mrYes);
    items.close();
}

TEST_F(MasterDataViews, ThePrintedCustomerListIsWhatTheFilterShows)
{
    run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES ('BETA', 'Beta Bakery', 'STD')");
    auto* list = open<TfrmCustomerList>("Edit_Customers");
    ASSERT_NE(list, nullptr);
    // Reads the main window's report afresh at each call, so it gives the pages of the latest
    // print.
    auto printedText = [&] {
        QStringList texts;
        for (int p = 0; p < desk->zynReport.PreparedPages().PageCount(); ++p)
            texts << desk->zynReport.PreparedPages().PageTexts(p);
        return texts.join('\n');
    };
    click(list, "Print customer list...");
    EXPECT_TRUE(printedText().contains("Acme Ltd"));
    EXPECT_TRUE(printedText().contains("Beta Bakery"));

    QLineEdit* filter = list->grid->filterEditor("NAME");
    ASSERT_NE(filter, nullptr);
    // "bak" matches in the middle of "Beta Bakery" and regardless of case, leaving one of the two
    // customers shown.
    QTest::keyClicks(filter, "bak");
    EXPECT_EQ(list->grid->shownRowCount(), 1);
    click(list, "Print customer list...");
    EXPECT_TRUE(printedText().contains("Beta Bakery"));
    EXPECT_FALSE(printedText().contains("Acme Ltd"));
    // The previews are separate top-level windows. They are closed here and the main window is
    // spared, as TearDown destroys that one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != desk.get())
            w->close(); // the previews
}

TEST_F(MasterDataViews, AnAmountIsStoredAsTypedWithEitherSeparatorOrRefusedNamingTheField)
{
    auto* list = open<TfrmCustomerList>("Edit_Customers");
    ASSERT_NE(list, nullptr);
    // Set on the last line of the handler, so it stays false if the window never opened, a fatal
    // check left the handler early, or the window refused to close.
    bool done = false;
    testing_support::WhenModal<TfrmCustomers>(list, [&](TfrmCustomers* c) {
        auto* fee = c->findChild<QLineEdit*>("edtFixedInvoiceFee");
        ASSERT_NE(fee, nullptr);
        fee->setFocus();
        // Many number parsers read this as 100; here it must be refused and left in the editor as
        // typed.
        QTest::keyClicks(fee, "1e2");
        QTest::keyClick(c, Qt::Key_Escape); // closing saves the customer: refused first
        EXPECT_TRUE(c->isVisible());
        ASSERT_FALSE(messages.asked().isEmpty());
        EXPECT_EQ(messages.asked().last().instruction, "'1e2' is not a valid number for \"Fixed Invoice Fee\"");
        EXPECT_EQ(fee->text(), "1e2");
        // The refused text is still in the editor and has to be selected, or 12,5 would be added
        // to it.
        fee->selectAll();
        QTest::keyClicks(fee, "12,5");
        QTest::keyClick(c, Qt::Key_Escape);
        done = !c->isVisible();
    });
    list->grid->focusRow(0);
    click(list, "Customer Details...");
    EXPECT_TRUE(done);
    // The comma was taken as the decimal sign: 12,5 is stored as 12.5, not as 125.
    EXPECT_DOUBLE_EQ(value("SELECT FIXEDFEE FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'").toDouble(), 12.5);
}

namespace {

QString tooLong(const QString& field, int holds)
{
    // The length reported is holds + 1, so callers must type exactly one character more than fits:
    // 51 for a field of 50.
    return QString("The text for \"%1\" is too long: at most %2 characters fit, and it has %3.").arg(field).arg(holds).arg(holds + 1);
}
// The largest value is passed as text, because it must appear in the message digit for digit.
QString tooLarge(const QString& field, const QString& largest)
{
    return QString("The value for \"%1\" is too large: at most %2 fits.").arg(field, largest);
}

// Types into an editor as a user does, replacing what it held.
void retype(QWidget* editor, const QString& text)
{
    // editorOf gives a plain widget; one that is not a line edit, or a null, fails here instead of
    // being typed into.
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    line->setFocus();
    line->selectAll();
    // Deletes the old text explicitly, since typing an empty text sends no keys and would leave it
    // standing. No Return follows, so the caller decides how the row is saved.
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

} // namespace

// The customer and project windows over their fields: what does not fit is refused naming the field
// when its row is saved, the window stays with what was typed, and the field put right is kept.
TEST_F(MasterDataViews, CustomerAndProjectFieldsRefuseWhatDoesNotFitNamingTheField)
{
    // Takes the delivery code HQ in advance, for the duplicate case further down.
    run("INSERT INTO ACCDELIVERY (ACCOUNTNR, DELCODE, NAME) VALUES ('ACME', 'HQ', 'Head office')");
    const QString money = "9999999999999.99"; // the largest amount kept exactly
    // Saves the row of an editor (its page's "&Save", or closing for the customer itself) and gives the
    // messages it brought.
    const auto saved = [this](QWidget*, const std::function<void()>& save) {
        // Only messages added after this point are returned, so an empty list means that the save
        // was accepted without a word.
        const auto before = messages.asked().size();
        save();
        QStringList texts;
        for (auto i = before; i < messages.asked().size(); ++i) {
            texts << messages.asked()[i].instruction;
            EXPECT_EQ(messages.asked()[i].icon, maker::tiWarning) << messages.asked()[i].instruction.toStdString();
        }
        return texts;
    };
    auto* list = open<TfrmCustomerList>("Edit_Customers");
    ASSERT_NE(list, nullptr);
    testing_support::WhenModal<TfrmCustomers>(list, [&](TfrmCustomers* c) {
        const auto closing = [c] { QTest::keyClick(c, Qt::Key_Escape); };
        // Gives back a function rather than saving at once, so that the save happens inside saved
        // and its messages are counted. The inner function copies c and page, because it outlives
        // this call.
        const auto saveOn = [c](int page) {
            return [c, page] {
                c->pages->setCurrentIndex(page);
                click(c, "&Save");
            };
        };
        // the customer itself is saved when the window closes: a refusal keeps it open
        const struct {
            const char* field;
            QString tooMuch, fits, refusal;
        } main[] = {
            {"NAME", QString(51, 'n'), QString(50, 'n'), tooLong("Customer name", 50)},
            {"ADDRESS5", QString(51, 'a'), QString(50, 'a'), tooLong("Address 5", 50)},
            {"EMAIL", QString(81, 'e'), QString(80, 'e'), tooLong("Email address", 80)},
        };
        // Each field is first overfilled and refused, then set to what just fits. The next refusal
        // must name the next field alone, which shows that the earlier one is now accepted: after
        // 50 letters in NAME, only Address 5 is reported.
        for (const auto& f : main) {
            retype(c->customerEditors->editorOf(f.field), f.tooMuch);
            EXPECT_EQ(saved(c, closing), QStringList{f.refusal});
            EXPECT_TRUE(c->isVisible()) << "the window stays with the refused row";
            EXPECT_EQ(qobject_cast<QLineEdit*>(c->customerEditors->editorOf(f.field))->text(), f.tooMuch);
            retype(c->customerEditors->editorOf(f.field), f.fits);
        }
        // value(0) gives null when no such editor exists, and retype reports that as a failure.
        retype(c->findChildren<QLineEdit*>("edtSalescode").value(0), QString(11, 's'));
        EXPECT_EQ(saved(c, closing), QStringList{tooLong("Sales code", 10)});
        retype(c->findChildren<QLineEdit*>("edtSalescode").value(0), QString(10, 's'));
        // 17 digits before the decimal point, against the 13 that the largest amount has.
        retype(c->findChild<QLineEdit*>("edtFixedInvoiceFee"), "99999999999999999");
        EXPECT_EQ(saved(c, closing), QStringList{tooLarge("Fixed Invoice Fee", money)});
        retype(c->findChild<QLineEdit*>("edtFixedInvoiceFee"), money);

        // additional contacts: the delivery code is the key
        c->pages->setCurrentIndex(1);
        // Three ways a key can be wrong: left empty, one character over the limit of 15, and
        // already taken by the seeded contact.
        for (const auto& [code, refusal] : {std::pair<QString, QString>{"", "\"Delivey Code\" must be filled in."},
                                            {QString(16, 'd'), tooLong("Delivey Code", 15)},
                                            {"HQ", "Delivey Code \"HQ\" is already used by the record with Name \"Head office\"."}}) {
            click(c, "&Append");
            retype(c->delivery.editors->editorOf("NAME"), "Branch");
            if (!code.isEmpty())
                retype(c->delivery.editors->editorOf("DELCODE"), code);
            EXPECT_EQ(saved(c, saveOn(1)), QStringList{refusal});
            // Drops the refused row so that the next round appends a new one; the contact count at
            // the end relies on this.
            click(c, "&Cancel");
        }
        // rates, contract hours and the contract fee
        c->pages->setCurrentIndex(2);
        click(c, "&Append");
        retype(c->rates.editors->editorOf("RATEVALUE"), "99999999999999999");
        EXPECT_EQ(saved(c, saveOn(2)), QStringList{tooLarge("Rate Value", money)});
        retype(c->rates.editors->editorOf("RATEVALUE"), money);
        // One more than 2147483647, the largest signed 32-bit integer, which is then typed as the
        // value that fits.
        retype(c->rates.editors->editorOf("HRMIN"), "2147483648");
        // The amount put right above is no longer reported; both corrections apply to the same
        // unsaved row, which is saved once neither is refused.
        EXPECT_EQ(saved(c, saveOn(2)), QStringList{tooLarge("Hr. Min", "2147483647")});
        retype(c->rates.editors->editorOf("HRMIN"), "2147483647");
        EXPECT_TRUE(saved(c, saveOn(2)).isEmpty());
        c->pages->setCurrentIndex(3);
        click(c, "&Append");
        retype(c->contracts.editors->editorOf("BILLHIGH"), "99999999999999999");
        EXPECT_EQ(saved(c, saveOn(3)), QStringList{tooLarge("Hrs Ending", money)});
        retype(c->contracts.editors->editorOf("BILLHIGH"), "10");
        EXPECT_TRUE(saved(c, saveOn(3)).isEmpty());
        c->pages->setCurrentIndex(4);
        click(c, "Create Contract");
        retype(c->feeEditors->editorOf("CONTRACTTXT"), QString(41, 't'));
        // Adding a rate line saves the contract header first, so this button is where a contract
        // text that is too long gets refused.
        EXPECT_EQ(saved(c, [c] { click(c, "&Add Rate"); }), QStringList{tooLong("Contract text", 40)});
        retype(c->feeEditors->editorOf("CONTRACTTXT"), QString(40, 't'));
        screenshot(c, "frmCustomersFieldLimits");
        // Closing saves what is still pending, including the contract text of 40 characters, and
        // must bring no message.
        EXPECT_TRUE(saved(c, closing).isEmpty());
    });
    list->grid->focusRow(0);
    click(list, "Customer Details...");
    EXPECT_EQ(value("SELECT CHAR_LENGTH(NAME) || '/' || CHAR_LENGTH(EMAIL) FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'").toString(), "50/80");
    // Cast to text in the database, so the amount is compared digit by digit without passing
    // through a floating-point number.
    EXPECT_EQ(value("SELECT CAST(FIXEDFEE AS VARCHAR(30)) FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'").toString(), money);
    // Only the seeded HQ contact: none of the three refused rows was stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCDELIVERY"), 1);
    EXPECT_EQ(value("SELECT CAST(RATEVALUE AS VARCHAR(30)) FROM CUSTOMERRATE").toString(), money);
    EXPECT_EQ(value("SELECT HRMIN FROM CUSTOMERRATE").toInt(), 2147483647);
    EXPECT_EQ(value("SELECT CHAR_LENGTH(CONTRACTTXT) FROM CONTRACTHEADER").toInt(), 40);

    // a project and a stage
    auto* projects = open<TfrmProjects>("Edit_Projects");
    ASSERT_NE(projects, nullptr);
    messages.answer(maker::mrYes);
    click(projects, "Create new project...");
    const struct {
        const char* field;
        QString tooMuch, fits, refusal;
    } project[] = {
        {"PROJECTCODE", QString(11, 'p'), QString(10, 'p'), tooLong("Your Project code", 10)},
        {"PROJECTTITLE", QString(81, 't'), "Year end", tooLong("Project Title", 80)},
        {"BUDGETVALUE", "99999999999999999", money, tooLarge("Budgeted value", money)},
    };
    // The corrected value stays unsaved until the next click, which then tries the whole project
    // again; the save after the loop must pass with the three corrections in place.
    for (const auto& f : project) {
        retype(projects->projectEditors->editorOf(f.field), f.tooMuch);
        EXPECT_EQ(saved(projects, [projects] { click(projects, "Save project..."); }), QStringList{f.refusal});
        retype(projects->projectEditors->editorOf(f.field), f.fits);
    }
    EXPECT_TRUE(saved(projects, [projects] { click(projects, "Save project..."); }).isEmpty());
    projects->pages->setCurrentIndex(1);
    click(projects, "Add Stage");
    // Six characters where five fit. The same row is then corrected and saved, with no second Add
    // Stage.
    retype(projects->stageEditors->editorOf("STAGECODE"), QString(6, 's'));
    EXPECT_EQ(saved(projects, [projects] { click(projects, "Save Stage"); }), QStringList{tooLong("Stage code", 5)});
    retype(projects->stageEditors->editorOf("STAGECODE"), QString(5, 's'));
    EXPECT_TRUE(saved(projects, [projects] { click(projects, "Save Stage"); }).isEmpty());
    EXPECT_EQ(value("SELECT PROJECTCODE FROM PROJECTS").toString(), QString(10, 'p'));
    EXPECT_EQ(value("SELECT CAST(BUDGETVALUE AS VARCHAR(30)) FROM PROJECTS").toString(), money);
    EXPECT_EQ(value("SELECT STAGECODE FROM PROJECTSTAGE").toString(), QString(5, 's'));
}

// The fee bands typed in the customer window and saved with its buttons: bands may share an end
// hour; an end below its start or a real overlap is refused, naming it, and nothing is stored.
TEST_F(MasterDataViews, FeeBandsThatTouchAreSavedAndABandEndingBelowItsStartIsRefused)
{
    // Opened directly and shown without being modal, so the steps can follow one another here
    // without WhenModal.
    TfrmCustomers c;
    ASSERT_TRUE(c.OpenCustomer("ACME"));
    c.resize(1366, 768);
    c.show();
    for (int i = 0; i < c.pages->count(); ++i)
        if (c.pages->tabText(i) == "Contract Fee")
            c.pages->setCurrentIndex(i);
    click(&c, "Create Contract");
    retype(c.feeEditors->editorOf("FEE"), "1000");
    // With 10 hours covered by the fee, the first rate line is proposed to start at 10.01, as the
    // first refusal below shows.
    retype(c.feeEditors->editorOf("HOURS"), "10");
    // Tried in order against the bands stored so far: 10 to 20 and 20 to 30 are saved although
    // they share hour 20, whereas 25 to 35 is refused because hours 25 to 30 would belong to two
    // bands.
    const struct {
        const char* start; // nullptr: the proposed start is kept
        const char* end;
        const char* refusal; // nullptr: saved
    } bands[] = {
        {nullptr, "10.00", "\"Hrs End\" 10.00 lies below \"Hrs Start\" 10.01: a band ends at or after its start."},
        {"10", "20", nullptr},
        {"20", "30", nullptr}, // shares the hour 20 with the band before
        {"25", "35", "The band 25.00 to 35.00 overlaps the band 20.00 to 30.00 of this contract: each hour belongs to one band."},
        {"10.01", "10.00", "\"Hrs End\" 10.00 lies below \"Hrs Start\" 10.01: a band ends at or after its start."},
    };
    // The number of bands that should be stored so far; it grows only when a band is accepted.
    int saved = 0;
    for (const auto& b : bands) {
        SCOPED_TRACE(std::string(b.start ? b.start : "proposed") + " to " + b.end);
        const auto asked = messages.asked().size();
        click(&c, "&Add Rate");
        // Without a start the editor is left untouched, so the case tests the start that the
        // window proposes.
        if (b.start)
            retype(c.feeLines.editors->editorOf("HRSSTART"), b.start);
        retype(c.feeLines.editors->editorOf("HRSEND"), b.end);
        retype(c.feeLines.editors->editorOf("RATETOUSE"), "150");
        click(&c, "&Save");
        if (!b.refusal) {
            EXPECT_EQ(messages.asked().size(), asked);
            // gtest evaluates each argument once, so the increment inside the check is counted a
            // single time.
            EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTLINES"), ++saved);
            continue;
        }
        // Exactly one message, and fatal, because the next line reads the last one.
        ASSERT_EQ(messages.asked().size(), asked + 1);
        EXPECT_EQ(messages.asked().last().instruction, b.refusal);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTLINES"), saved) << "nothing refused is stored";
        screenshot(&c, "frmCustomers_feeBandRefused");
        // the refused band is not stored on the way out either
        c.pages->setCurrentIndex(0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CONTRACTLINES"), saved);
        // Goes back to the fee page, where the refused band must be dropped before the next round
        // adds another.
        for (int i = 0; i < c.pages->count(); ++i)
            if (c.pages->tabText(i) == "Contract Fee")
                c.pages->setCurrentIndex(i);
        // This caption has no ampersand, unlike the "&Cancel" of the contacts page; buttonOf would
        // not match one for the other.
        click(&c, "Cancel");
    }
    // Of the five bands tried, the two accepted ones remain, each with the hours that were typed.
    EXPECT_EQ(value("SELECT LIST(B, ' ') FROM (SELECT HRSSTART || '-' || HRSEND AS B FROM CONTRACTLINES ORDER BY HRSSTART)").toString(),
              "10.00-20.00 20.00-30.00");
    screenshot(&c, "frmCustomers_feeBands");
    // close returns false when a window refuses to close, so this also shows that no refused band
    // is holding it open.
    EXPECT_TRUE(c.close());
}
