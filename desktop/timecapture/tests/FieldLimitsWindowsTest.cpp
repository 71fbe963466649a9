// Every master-data list window over each of its fields, driven as a user would (Append, type, Save):
// the longest text a column holds is kept and one character more is refused; the largest value is
// kept and a larger one refused; an empty key and a duplicate key are refused, the duplicate naming
// the record that has it. A refusal is one warning that names the field, before anything is sent:
// the row stays as typed, the field keeps the focus and nothing is written.
#include "desktop/core/ActionRegistry.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/timecapture/tests/CompanyDataFixture.h"
#include "desktop/timecapture/views/SetupWindows.h"
#include "desktop/timecapture/views/TimecaptureWindows.h"
#include "desktop/timecapture/views/ufrmCalendar.h"
#include "desktop/timecapture/views/ufrmEmpCommit.h"
#include "desktop/timecapture/views/ufrmEmployeeRate.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace desktop;

namespace {

// QApplication keeps a reference to argc and reads argv for as long as it lives, so these stand at
// namespace scope and not inside SetUp, where they would be gone before the first window opens.
int argc = 1;
char arg0[] = "desktop_timecapture_tests";
char* argv[] = {arg0, nullptr};

// Texts of a given length, and the refusals the windows give.
QString chars(int n) { return QString(n, QLatin1Char('W')); }
// The length it reports is always holds + 1, so this text only fits a case that types exactly one
// character too many: tooLong("Rate Code", 10) says "it has 11" and belongs with chars(11).
QString tooLong(const QString& field, int holds) { return QString("The text for \"%1\" is too long: at most %2 characters fit, and it has %3.").arg(field).arg(holds).arg(holds + 1); }
// Both values go in with one call to arg, so a caption that itself has a percent sign, such as "%
// Daily admin allowed", is not searched for place markers a second time.
QString tooLarge(const QString& field, const QString& largest) { return QString("The value for \"%1\" is too large: at most %2 fits.").arg(field, largest); }
QString mustFill(const QString& field) { return QString("\"%1\" must be filled in.").arg(field); }

// Amounts and rates as large as they are kept exactly (15 digits), whatever their columns declare.
const QString kMoney = "9999999999999.99";
// Twelve digits before the point and three after make the same 15 digits as the 13 and two of
// kMoney.
const QString kPercent = "999999999999.999";
// The largest signed 32-bit integer; the cases type 2147483648, one more, to go past it.
const QString kInteger = "2147483647";

// One field tried in one window: the fields typed before it (a choice takes its first entry, a tick
// box is clicked; "#" in a text is the case's number, for keys of their own), then the field itself.
struct Case {
    // Both the key into the table of windows and, unless the window has its own make, the action
    // that is triggered to open it.
    QString action;
    // Entered in list order before the field under test, so that a refusal can only be about that
    // field and not about a key still empty.
    QList<std::pair<QString, QString>> before;
    QString field;
    QString typed;
    QString refusal; // empty: kept as typed
};

// What the cases need of each window.
struct WindowSpec {
    // Read straight from the database before and after Save, so the checks don't depend on what
    // the grid shows.
    QString table;
    QString appendCaption = "&Append";
    std::function<TMasterTableWindow*()> make = {}; // else opened by its action
};

// Holds a seeded company and a running desktop for the whole run of cases. open() brings up a
// window, prepared() gets it to the point where it takes rows, enter() plays the user, and rows()
// and stored() look past the window into the database to see what was really written.
class FieldLimitsWindows : public CompanyData {
protected:
    void SetUp() override
    {
        // Has to come before anything looks up the user's data folder: from here on that folder is
        // the temporary one, and the user's own settings are neither read nor changed.
        qputenv("XDG_DATA_HOME", settings.path().toLocal8Bit());
        QDir().mkpath(settings.filePath("ZYN Tolvan/ZYN719"));
        // A process may have only one application object. If an earlier test left one standing it
        // is used as it is; otherwise this fixture makes one and owns it.
        if (!qApp)
            app = std::make_unique<QApplication>(argc, argv);
        CompanyData::SetUp();
        // These rows are what the duplicate cases run into, and their descriptions appear word for
        // word in the expected refusals: 'STD' with 'Standard', 'E1' with 'Anna Smith'. They also
        // give the choice fields a first entry to pick. The user must go in before the commitment,
        // whose INSERT takes the user's ID by a SELECT and would add no row without it.
        for (const char* sql : {
                 "INSERT INTO SYSTEMOPT (ID, DEFAULTRATE, ACCOUNTSLINK) VALUES (1, 'STD', 0)",
                 "INSERT INTO RATECODE (RATEID, DESCRIPTION, BLOCKED) VALUES ('STD', 'Standard', 0)",
                 "INSERT INTO ADMINCODE (ADMINCODE, DESCRIPTION) VALUES ('AD1', 'Filing')",
                 "INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION, EXPLINKTO) VALUES ('X1', 'Travel', 1)",
                 "INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, ACTLINKTO) VALUES ('A1', 'Consulting', 1)",
                 "INSERT INTO ACCPRODUCT (ITEMCODE, DESCRIPTION) VALUES ('I1', 'Item one')",
                 "INSERT INTO ACCGLCODES (GLCODE, GLDESCRIPTION) VALUES ('4000', 'Sales')",
                 "INSERT INTO ACCTAXCODES (TAXCODE, TAXDESCR, TAXRATE, DEFAULTTAX) VALUES (1, 'Standard', 15, 1)",
                 "INSERT INTO ZYNUSERS (CRMID, EMPID, FULLNAME, ENABLED) VALUES ('ANNA', 'E1', 'Anna Smith', 1)",
                 "INSERT INTO EMPBILLCOMMIT (USERID, YEARNO, MONTHNO, COMMITBILLABLE) "
                 "SELECT ID, 2026, 1, 20 FROM ZYNUSERS WHERE CRMID = 'ANNA'",
                 "INSERT INTO CALENDAR (CALDATE, HOLIDAYINFO, YEARNO) VALUES ('2026-01-01', 'New Years Day', 2026)"})
            run(sql);
        RegisterTimecaptureWindows();
        desk = std::make_unique<TfrmDesktop>();
        desk->resize(1100, 720);
        // Kept in a variable so that cbegin and cend belong to one container; calling
        // SetupWindows() for each would compare iterators of two different maps.
        const auto windows = SetupWindows();
        for (auto it = windows.cbegin(); it != windows.cend(); ++it)
            desk->SetWindow(it.key(), it.value());
        desk->EnableActions(true);
    }
    // Runs even when a fatal assertion has cut the test short. The windows are destroyed here,
    // while the application still exists, since no widget may outlive it.
    void TearDown() override
    {
        commit.reset();
        desk.reset();
    }

    // Triggers the action as a menu would, then looks through the MDI children for the one whose
    // object name is the action's child name, in any letter case. The result is null when no child
    // matches or when the child is not a TMasterTableWindow; the test asserts on that after
    // prepared() has passed the null through.
    TMasterTableWindow* open(const QString& action)
    {
        desk->Action(action)->trigger();
        const QString childName = FindAction(action)->childName;
        for (QMdiSubWindow* sub : desk->mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName().compare(childName, Qt::CaseInsensitive) == 0)
                return qobject_cast<TMasterTableWindow*>(sub->widget());
        return nullptr;
    }

    // The holidays take rows once a year is loaded; the employee rates once an employee is loaded.
    TMasterTableWindow* prepared(TMasterTableWindow* w)
    {
        // A null window falls through both casts, because qobject_cast of null is null, and is
        // returned unchanged. For the calendar, 2026 is the year of the seeded holiday and of the
        // dates the cases type.
        if (auto* calendar = qobject_cast<TfrmCalendar*>(w)) {
            calendar->cbxYear->setCurrentText("2026");
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == "Load holidays")
                    QTest::mouseClick(b, Qt::LeftButton);
        } else if (auto* rates = qobject_cast<TfrmEmployeeRate*>(w); rates && !rates->table().data().Active()) {
            // Down moves the empty choice to its first employee, which Load then needs. The branch
            // is skipped when the rate table is already active, since its rows are loaded by then.
            rates->cbxEmployee->setFocus();
            QTest::keyClick(rates->cbxEmployee, Qt::Key_Down);
            QTest::mouseClick(rates->btnLoad, Qt::LeftButton);
        }
        return w;
    }

    // Types into an editor as a user does: a choice takes its first entry, a tick box is clicked.
    static void enter(QWidget* editor, const QString& text)
    {
        // Everything goes in as key and mouse events and not through setText or setChecked, so
        // validators, length limits and change handlers act as they do for a user. The text is
        // ignored for tick boxes and choices.
        editor->setFocus();
        if (auto* box = qobject_cast<QCheckBox*>(editor)) {
            // Clicks near the left edge, where the box itself is drawn: a tick box wider than its
            // label does not react to a click in its empty middle. The click flips the state the
            // new row starts with, so it is not a way to set a given state.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // One step down from no selection lands on the first entry; a choice that already had
            // one would move on to the next. The commitments case counts on this, expecting Month
            // "1".
            QTest::keyClick(combo, Qt::Key_Down);
        } else {
            auto* line = qobject_cast<QLineEdit*>(editor);
            // A fatal assertion leaves only this function, not the test, and is allowed here
            // because the function returns nothing.
            ASSERT_NE(line, nullptr);
            // Whatever default the new row put in the field is removed first. With an empty text
            // nothing is typed afterwards, which is how the "must be filled in" cases get an empty
            // key.
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            QTest::keyClicks(line, text);
        }
    }

    int rows(const QString& table) { return scalar("SELECT COUNT(*) FROM " + table).toInt(); }
    // The rows whose field holds the typed text (a key in upper case), as the database writes it.
    int stored(const QString& table, const QString& field, const QString& typed)
    {
        // Both sides are compared in upper case because keys typed as "std" are held as "STD". The
        // cast lets number columns be compared as text too: 9999999999999.99 only matches if every
        // digit and both decimals survived. TRIM drops the padding of fixed-length columns, and a
        // quote in the text is doubled to stay inside the literal.
        QString literal = typed.toUpper();
        literal.replace('\'', "''");
        return scalar(QString("SELECT COUNT(*) FROM %1 WHERE UPPER(TRIM(CAST(%2 AS VARCHAR(200)))) = '%3'").arg(table, field, literal)).toInt();
    }

    // Members are destroyed from the last to the first, so the order matters: the windows go
    // before the application, and the application before the folder that holds its settings.
    QTemporaryDir settings;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<TfrmDesktop> desk;
    std::unique_ptr<TfrmEmpCommit> commit;
};

} // namespace

// All cases run in one test against one database and one set of windows. Each case starts a row,
// fills in what the field needs, types the value, saves, and compares messages, edit state and
// table. It must leave its window without an open row, either saved or cancelled, or the next case
// there could not start its own.
TEST_F(FieldLimitsWindows, EveryFieldRefusesWhatDoesNotFitNamingTheField)
{
    const QHash<QString, WindowSpec> windows{
        {"Setup_RateCodes", {"RATECODE"}},
        {"Setup_AdminCodes", {"ADMINCODE"}},
        {"Setup_Expensecodes", {"EXPENSECODE"}},
        {"Setup_ActivityCode", {"ACTIVITY"}},
        {"Edit_ItemCodes", {"ACCPRODUCT", "&Add"}},
        {"Edit_GLCodes", {"ACCGLCODES"}},
        {"Setup_Taxcodes", {"ACCTAXCODES"}},
        {"Setup_TermCodes", {"TERMCODES"}},
        {"Setup_Holiday", {"CALENDAR"}},
        {"Setup_WorkWeek", {"WORKWEEK"}},
        {"Setup_employee", {"ZYNUSERS"}},
        {"Edit_ActivityRate", {"ACTIVITYRATE"}},
        {"Edit_ExpenseRates", {"EXPENSERATE"}},
        {"Edit_EmployeeRates", {"EMPLOYEERATE"}},
        {"Commitments", {"EMPBILLCOMMIT", "&New", [this] {
             // This window is not reached through an action. It is kept in the fixture because
             // only its inner commitments table is returned, and that must stay alive for the
             // later cases. It is tied to Anna, whose seeded commitment for month 1 of 2026 is the
             // duplicate.
             commit = std::make_unique<TfrmEmpCommit>();
             commit->SetUser(scalar("SELECT ID FROM ZYNUSERS WHERE CRMID = 'ANNA'").toLongLong());
             commit->show();
             return commit->commitments();
         }}},
    };
    // Rows that are kept stay in the table for later cases, so each needs a key of its own: the
    // fifth case turns "K#" into "K5".
    const std::pair<QString, QString> key{"RATEID", "K#"};
    // Limits are tried in pairs, at the edge and past it. OVERHEAD gets three values past it: one
    // of 17 digits, 10000000000000, which is a single cent above kMoney, and one with decimals.
    // Tax codes are numbers, so their keys are "1#", which with the case number appended can't be
    // the seeded 1. The same excess integer gives different texts in two windows: TERMDAYS refuses
    // it as no valid integer, ALLOWEDADMIN as too large.
    const Case cases[] = {
        // rate groups
        {"Setup_RateCodes", {}, "RATEID", chars(10), ""},
        {"Setup_RateCodes", {}, "RATEID", chars(11), tooLong("Rate Code", 10)},
        {"Setup_RateCodes", {}, "RATEID", "", mustFill("Rate Code")},
        {"Setup_RateCodes", {}, "RATEID", "std", "Rate Code \"STD\" is already used by the record with Rate Description \"Standard\"."},
        {"Setup_RateCodes", {key}, "DESCRIPTION", chars(50), ""},
        {"Setup_RateCodes", {key}, "DESCRIPTION", chars(51), tooLong("Rate Description", 50)},
        // admin codes
        {"Setup_AdminCodes", {}, "ADMINCODE", chars(10), ""},
        {"Setup_AdminCodes", {}, "ADMINCODE", chars(11), tooLong("Code", 10)},
        {"Setup_AdminCodes", {}, "ADMINCODE", "", mustFill("Code")},
        {"Setup_AdminCodes", {}, "ADMINCODE", "ad1", "Code \"AD1\" is already used by the record with Description \"Filing\"."},
        {"Setup_AdminCodes", {{"ADMINCODE", "K#"}}, "DESCRIPTION", chars(50), ""},
        {"Setup_AdminCodes", {{"ADMINCODE", "K#"}}, "DESCRIPTION", chars(51), tooLong("Description", 50)},
        {"Setup_AdminCodes", {{"ADMINCODE", "K#"}}, "UOM", chars(5), ""},
        {"Setup_AdminCodes", {{"ADMINCODE", "K#"}}, "UOM", chars(6), tooLong("Unit of Measure", 5)},
        // expense codes
        {"Setup_Expensecodes", {}, "EXPCODE", chars(10), ""},
        {"Setup_Expensecodes", {}, "EXPCODE", chars(11), tooLong("Expense Code", 10)},
        {"Setup_Expensecodes", {}, "EXPCODE", "", mustFill("Expense Code")},
        {"Setup_Expensecodes", {}, "EXPCODE", "x1", "Expense Code \"X1\" is already used by the record with Description \"Travel\"."},
        {"Setup_Expensecodes", {{"EXPCODE", "K#"}}, "EXPDESCRIPTION", chars(50), ""},
        {"Setup_Expensecodes", {{"EXPCODE", "K#"}}, "EXPDESCRIPTION", chars(51), tooLong("Description", 50)},
        {"Setup_Expensecodes", {{"EXPCODE", "K#"}}, "UOM", chars(6), tooLong("Unit of Measure", 5)},
        // activity codes
        {"Setup_ActivityCode", {}, "ACTIVITYCODE", chars(10), ""},
        {"Setup_ActivityCode", {}, "ACTIVITYCODE", chars(11), tooLong("Activity Code", 10)},
        {"Setup_ActivityCode", {}, "ACTIVITYCODE", "", mustFill("Activity Code")},
        {"Setup_ActivityCode", {}, "ACTIVITYCODE", "a1",
         "Activity Code \"A1\" is already used by the record with Description \"Consulting\"."},
        {"Setup_ActivityCode", {{"ACTIVITYCODE", "K#"}}, "ACTDESCRIPTION", chars(50), ""},
        {"Setup_ActivityCode", {{"ACTIVITYCODE", "K#"}}, "ACTDESCRIPTION", chars(51), tooLong("Description", 50)},
        {"Setup_ActivityCode", {{"ACTIVITYCODE", "K#"}}, "UOM", chars(5), ""},
        {"Setup_ActivityCode", {{"ACTIVITYCODE", "K#"}}, "UOM", chars(6), tooLong("Unit of Measure", 5)},
        // item and GL codes
        {"Edit_ItemCodes", {}, "ITEMCODE", chars(20), ""},
        {"Edit_ItemCodes", {}, "ITEMCODE", chars(21), tooLong("Product Code", 20)},
        {"Edit_ItemCodes", {}, "ITEMCODE", "", mustFill("Product Code")},
        {"Edit_ItemCodes", {}, "ITEMCODE", "I1", "Product Code \"I1\" is already used by the record with Item Details \"Item one\"."},
        {"Edit_ItemCodes", {{"ITEMCODE", "K#"}}, "DESCRIPTION", chars(51), tooLong("Item Details", 50)},
        {"Edit_GLCodes", {}, "GLCODE", chars(20), ""},
        {"Edit_GLCodes", {}, "GLCODE", chars(21), tooLong("GL Code", 20)},
        {"Edit_GLCodes", {}, "GLCODE", "", mustFill("GL Code")},
        {"Edit_GLCodes", {}, "GLCODE", "4000", "GL Code \"4000\" is already used by the record with GL Description \"Sales\"."},
        {"Edit_GLCodes", {{"GLCODE", "K#"}}, "GLDESCRIPTION", chars(50), ""},
        {"Edit_GLCodes", {{"GLCODE", "K#"}}, "GLDESCRIPTION", chars(51), tooLong("GL Description", 50)},
        // tax codes
        {"Setup_Taxcodes", {}, "TAXCODE", "", mustFill("Tax code")},
        {"Setup_Taxcodes", {}, "TAXCODE", "1", "Tax code \"1\" is already used by the record with Tax Title \"Standard\"."},
        {"Setup_Taxcodes", {{"TAXCODE", "1#"}}, "TAXDESCR", chars(50), ""},
        {"Setup_Taxcodes", {{"TAXCODE", "1#"}}, "TAXDESCR", chars(51), tooLong("Tax Title", 50)},
        {"Setup_Taxcodes", {{"TAXCODE", "1#"}}, "EXTCODE", chars(8), ""},
        {"Setup_Taxcodes", {{"TAXCODE", "1#"}}, "EXTCODE", chars(9), tooLong("External Code", 8)},
        {"Setup_Taxcodes", {{"TAXCODE", "1#"}}, "TAXRATE", kPercent, ""},
        {"Setup_Taxcodes", {{"TAXCODE", "1#"}}, "TAXRATE", "9999999999999999", tooLarge("Tax Rate", kPercent)},
        // term codes
        {"Setup_TermCodes", {}, "TERMPERCENT", kPercent, ""},
        {"Setup_TermCodes", {}, "TERMPERCENT", "-9999999999999999", "The value for \"Percentage\" is too small: at least -" + kPercent + " fits."},
        {"Setup_TermCodes", {}, "TERMDAYS", kInteger, ""},
        {"Setup_TermCodes", {}, "TERMDAYS", "2147483648", "'2147483648' is not a valid integer value for \"Days\""},
        // holidays and work weeks
        {"Setup_Holiday", {{"CALDATE", "02/01/2026"}}, "HOLIDAYINFO", chars(80), ""},
        {"Setup_Holiday", {{"CALDATE", "02/01/2026"}}, "HOLIDAYINFO", chars(81), tooLong("Holiday Description", 80)},
        {"Setup_WorkWeek", {}, "DESCRIPTION", chars(50), ""},
        {"Setup_WorkWeek", {}, "DESCRIPTION", chars(51), tooLong("Description", 50)},
        {"Setup_WorkWeek", {}, "DEDUCTTIME", "99999999999999999", tooLarge("Allowable deduction", kMoney)},
        // users and employees (left disabled, so that no server user is made for them)
        {"Setup_employee", {{"ENABLED", ""}}, "CRMID", chars(30), ""},
        {"Setup_employee", {{"ENABLED", ""}}, "CRMID", chars(31), tooLong("Firebird ID", 30)},
        {"Setup_employee", {{"ENABLED", ""}}, "CRMID", "anna",
         "The Firebird ID \"ANNA\" is already given to the row with Internal ID 1 (\"Anna Smith\", Employee ID \"E1\"). Give that "
         "row its Employee ID and name instead, or type another Firebird ID."},
        {"Setup_employee", {{"ENABLED", ""}}, "EMPID", chars(20), ""},
        {"Setup_employee", {{"ENABLED", ""}}, "EMPID", chars(21), tooLong("Employee ID", 20)},
        {"Setup_employee", {{"ENABLED", ""}}, "FULLNAME", chars(40), ""},
        {"Setup_employee", {{"ENABLED", ""}}, "FULLNAME", chars(41), tooLong("Employee Name", 40)},
        {"Setup_employee", {{"ENABLED", ""}}, "EMAIL", chars(80), ""},
        {"Setup_employee", {{"ENABLED", ""}}, "EMAIL", chars(81), tooLong("Email Address", 80)},
        {"Setup_employee", {{"ENABLED", ""}}, "NEXTBILLNO", chars(8), ""},
        {"Setup_employee", {{"ENABLED", ""}}, "NEXTBILLNO", chars(9), tooLong("Next Timesheet nr", 8)},
        {"Setup_employee", {{"ENABLED", ""}}, "MOBILEBILL", chars(9), tooLong("Mobile Timesheet nr.", 8)},
        {"Setup_employee", {{"ENABLED", ""}}, "ALLOWEDADMIN", kInteger, ""},
        {"Setup_employee", {{"ENABLED", ""}}, "ALLOWEDADMIN", "2147483648", tooLarge("% Daily admin allowed", kInteger)},
        {"Setup_employee", {{"ENABLED", ""}}, "OVERHEAD", kMoney, ""},
        {"Setup_employee", {{"ENABLED", ""}}, "OVERHEAD", "99999999999999999", tooLarge("Employee Overhead cost", kMoney)},
        {"Setup_employee", {{"ENABLED", ""}}, "OVERHEAD", "10000000000000", tooLarge("Employee Overhead cost", kMoney)},
        {"Setup_employee", {{"ENABLED", ""}}, "OVERHEAD", "9999999999999999.99", tooLarge("Employee Overhead cost", kMoney)},
        // rates: the code is chosen first
        {"Edit_ActivityRate", {{"ACTIVITYCODE", ""}}, "RATE", kMoney, ""},
        {"Edit_ActivityRate", {{"ACTIVITYCODE", ""}}, "RATE", "99999999999999999", tooLarge("Standard Rate", kMoney)},
        {"Edit_ActivityRate", {{"ACTIVITYCODE", ""}}, "OTRATE", "99999999999999999", tooLarge("Over time rate", kMoney)},
        {"Edit_ActivityRate", {{"ACTIVITYCODE", ""}}, "CHARGEUNIT", "99999999999999999", tooLarge("Charge in units of", kMoney)},
        {"Edit_ActivityRate", {{"ACTIVITYCODE", ""}}, "MINCHARGE", "99999999999999999", tooLarge("Minimum charge (units)", kMoney)},
        {"Edit_ExpenseRates", {{"EXPCODE", ""}}, "RATE", kMoney, ""},
        {"Edit_ExpenseRates", {{"EXPCODE", ""}}, "RATE", "99999999999999999", tooLarge("Rate", kMoney)},
        {"Edit_EmployeeRates", {{"RATEID", ""}}, "DEFAULTQTY", kMoney, ""},
        {"Edit_EmployeeRates", {{"RATEID", ""}}, "DEFAULTQTY", "99999999999999999", tooLarge("Default Qty", kMoney)},
        {"Edit_EmployeeRates", {{"RATEID", ""}}, "RATEVALUE", "99999999999999999", tooLarge("Rate Value", kMoney)},
        // an employee's commitments: one per month
        {"Commitments", {{"MONTHNO", ""}}, "YEARNO", "2026", "Year. \"2026\", Month \"1\" is already used by the record with Committed Billable hours 20.00."},
        {"Commitments", {{"MONTHNO", ""}, {"YEARNO", "2027"}}, "COMMITBILLABLE", kMoney, ""},
        {"Commitments", {{"MONTHNO", ""}, {"YEARNO", "2028"}}, "COMMITBILLABLE", "99999999999999999", tooLarge("Committed Billable hours", kMoney)},
    };
    // Each window is opened and prepared once, on its first case, and then reused.
    QHash<QString, TMasterTableWindow*> opened;
    int number = 0;
    for (const Case& c : cases) {
        ++number;
        // Shortened for the trace only, since some texts run to 81 characters; the full text is
        // what gets typed.
        const QString typedText = c.typed.left(24);
        SCOPED_TRACE((c.action + " " + c.field + " '" + typedText + "'").toStdString());
        // The hash is const, so the lookup returns a copy, which this reference keeps alive to the
        // end of the loop body. An action left out of the hash would not fail here but give an
        // empty specification with no table name.
        const WindowSpec& spec = windows[c.action];
        // A reference into the hash: the first lookup adds a null entry, and the assignment below
        // fills it in for later cases. It stays valid because nothing else is inserted during the
        // pass.
        TMasterTableWindow*& w = opened[c.action];
        if (!w)
            w = prepared(spec.make ? spec.make() : open(c.action));
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w->button(spec.appendCaption), Qt::LeftButton);
        // Without a row being edited the typing below would prove nothing about saving, so the
        // test stops here.
        ASSERT_TRUE(Editing(w->table().data())) << "a row is started";
        for (const auto& [field, text] : c.before)
            enter(w->editor(field), QString(text).replace('#', QString::number(number)));
        const int before = rows(spec.table);
        // Taken before the typing and not just before Save, so a message raised while the field is
        // being filled is counted as well.
        const auto shown = messages.asked().size();
        QWidget* editor = w->editor(c.field);
        ASSERT_NE(editor, nullptr);
        enter(editor, c.typed);
        QTest::mouseClick(w->button("&Save"), Qt::LeftButton);
        // Delivers what the click has posted, such as focus changes, before the state is checked.
        QCoreApplication::processEvents();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(messages.asked().size(), shown) << "kept without a word: " << (messages.asked().size() > shown ? messages.asked().last().instruction.toStdString() : "");
            EXPECT_FALSE(Editing(w->table().data()));
            // Only shows that no row was lost; that the new value arrived, and exactly once, is
            // shown by the next check.
            EXPECT_GE(rows(spec.table), before);
            EXPECT_EQ(stored(spec.table, c.field, c.typed), 1) << "stored as typed";
            // A saved row leaves no edit open, so the Cancel at the end of the loop is for refused
            // rows only.
            continue;
        }
        // Fatal, because the checks below read the last message, and that would be missing or
        // belong to an earlier case.
        ASSERT_EQ(messages.asked().size(), shown + 1) << "one message";
        EXPECT_EQ(messages.asked().last().instruction.toStdString(), c.refusal.toStdString());
        if (!c.refusal.startsWith(QLatin1Char('\''))) { // a number that is none at all is the editor's own error
            EXPECT_EQ(messages.asked().last().icon, maker::tiWarning);
        }
        EXPECT_TRUE(Editing(w->table().data())) << "the row stays as typed";
        EXPECT_EQ(rows(spec.table), before) << "nothing written";
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // Compared without regard to case, since a key field may show "std" as "STD".
            EXPECT_EQ(line->text().toUpper(), c.typed.toUpper()) << "the typed text stays";
            // Asks the window which of its widgets holds the focus, so the check also works when
            // the test's window is not the active one on the screen.
            EXPECT_EQ(w->window()->focusWidget(), editor) << "the field to put right has the focus";
        }
        // Reached by refused cases only, so a picture shows the row as it stands after the
        // warning. Pictures are named after the window, and a later one of the same window
        // replaces the earlier.
        if (number % 7 == 0) {
            QDir().mkpath(QDir::currentPath() + "/screenshots");
            w->grab().save(QDir::currentPath() + "/screenshots/field-limits-" + w->objectName() + ".png");
        }
        // The windows differ in whether the caption has an ampersand, so both are tried.
        // Cancelling drops the refused row and frees the window for the next case.
        QTest::mouseClick(w->button("Cancel") ? w->button("Cancel") : w->button("&Cancel"), Qt::LeftButton);
    }
}
