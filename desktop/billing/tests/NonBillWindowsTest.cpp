/*
 * Drives the unbilled-entries list window and the client billing dialog as a user would, with
 * clicks and keys, against a real Firebird database. A typical test inserts entries, opens the
 * window, acts on its grid and then compares two sides: what the grid shows and what a separate
 * query finds in BILLING. Files, previews and questions go to recorders, so a test presets a path
 * or an answer before the click that needs it and looks at the record afterwards. Entries have to
 * be inserted before the window opens, because the list is read at that point. The longer lists
 * check that rows beyond the first screen are still complete in totals, filters, prints and
 * exports.
 */
#include "desktop/billing/views/ufrmClientBill.h"
#include "desktop/billing/views/ufrmNonBill.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

#include "desktop/timecapture/views/ufrmTSEntry.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Script.h"
#include "platform/ui/DataGrid.h"
#include "testing/ui/XlsxCells.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace desktop;
using platform::firebird::Database;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

// Saves exports where the test says, and keeps the notes that the last preview's list printed.
class ExportRecorder : public OutputRecorder {
public:
    // Has to be set before the export is clicked, since the window asks for the name during that
    // click.
    QString saveAs;
    QString caption;
    QStringList printedNotes;
    QStringList printedNames;
    // Answers at once with the preset path instead of opening a dialog, and keeps the title so
    // that a test can check it.
    QString AskSaveFileName(const QString&, const QString&, const QString& title) override
    {
        caption = title;
        return saveAs;
    }
    // Lets the base class record the preview, then walks the report's own list while the report is
    // still at hand. Both lists are emptied first, so they hold the latest preview and not a sum
    // of several. A report without a dbNonBill dataset leaves them empty.
    void ShowPreview(platform::report::Report& report) override
    {
        OutputRecorder::ShowPreview(report);
        printedNotes.clear();
        printedNames.clear();
        if (platform::report::Dataset* list = report.FindHostDataset("dbNonBill"))
            for (bool more = list->First(); more; more = list->Next()) {
                printedNotes << list->Value(int(list->FieldNames().indexOf("NOTES"))).toString();
                printedNames << list->Value(int(list->FieldNames().indexOf("NAME"))).toString();
            }
    }
};

// Brings up the work area, the recorders and a private settings folder around the billing
// database. Tests reach the database through the inherited data and the questions asked through
// messages.
class NonBillWindows : public BillingFixture {
protected:
    // The base set-up comes first because the insert below needs its database.
    void SetUp() override
    {
        BillingFixture::SetUp();
        // Qt looks up the per-user data folder through this variable on Linux, so files saved
        // there land in the temporary folder and one test's settings do not reach the next.
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        // Saving a grabbed picture does not create its folder.
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        // Gives employee E2 a name; the timesheet test expects to find it in the window it opens.
        insert("ZYNUSERS", {{"EMPID", "E2"}, {"FULLNAME", "Second Employee"}, {"ENABLED", 1}});
    }

    // The list window inside a work area, as the main window shows it.
    TfrmNonBill* openList()
    {
        // The area must be shown and active before keys are sent, because the application has a
        // focus widget only in its active window, and the cell editor is found that way.
        area.resize(1400, 800);
        area.show();
        area.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&area));
        auto* window = new TfrmNonBill(*data, report, &ui);
        // The frame is deleted when it closes, so a closed list does not linger in the area.
        area.addSubWindow(window)->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return window;
    }

    // Focuses the cell of the shown row and column field.
    static void focusCell(platform::ui::DataGrid* grid, int shownRow, const QString& field)
    {
        // The row is counted in the view's model, which follows filter and sort, while the column
        // number comes from the grid's own model. With a filter on E2, shown row 1 is the second
        // E2 entry and not the second entry of the list.
        QTableView* view = grid->view();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(shownRow, grid->model()->columnOf(field)));
    }

    // Types the text into the focused cell's editor and presses Enter.
    static void typeIntoCell(platform::ui::DataGrid* grid, const QString& text)
    {
        // F2 opens the editor without typing into it, and the editor takes the focus, which is how
        // the next line finds it. The assertions here leave only this helper; the calling test
        // goes on.
        QTest::keyClick(grid->view(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(grid->view()->viewport()->isAncestorOf(editor)) << "the cell's editor has the focus";
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor hands its value over once the key is handled
    }

    // Reads one entry straight from the database, past the grid. The columns text goes into the
    // SELECT as it stands, so an expression works too: "READYTOBILL || BILLSEP" gives "11" when
    // both marks are set.
    QString entry(qint64 id, const char* columns)
    {
        return scalar(QString("SELECT %1 FROM BILLING WHERE ID = %2").arg(QString::fromLatin1(columns)).arg(id));
    }

    // Declared ahead of the work area because a widget needs the application to exist first;
    // members are destroyed in reverse order, so the application also outlives the area.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QTemporaryDir settings;
    QMdiArea area;
    platform::report::Report report;
    ExportRecorder ui;
};

} // namespace

// Follows the two marks through buttons and the space bar, checking after each step that the
// database already has the change, without any separate save.
TEST_F(NonBillWindows, ReadyToBillIsSetOnTheFilteredRowsAndByKeyboard)
{
    const qint64 first = addEntry("C1", {{"READYTOBILL", 0}});
    const qint64 second = addEntry("C2", {{"READYTOBILL", 0}, {"EMPID", "E2"}});
    const qint64 third = addEntry("C3", {{"READYTOBILL", 0}, {"EMPID", "E2"}, {"WORKDATE", QDate(2026, 3, 3)}});
    // Already billed, so it must not appear: three rows remain, at 2 x 100.00 each, which makes
    // the footer's 600.00.
    addEntry("C1", {{"BILLED", 1}});
    TfrmNonBill* window = openList();
    platform::ui::DataGrid* grid = window->cxGridBilling;
    ASSERT_EQ(grid->shownRowCount(), 3);
    EXPECT_EQ(grid->footerText("LINETOTAL"), "600.00");
    window->grab().save(QDir::currentPath() + "/screenshots/nonbill.png");

    // The buttons work on the shown rows. With E1 filtered away, the first entry must keep its 0
    // while the two of E2 become 1.
    grid->setFilterText("EMPID", "E2");
    ASSERT_EQ(grid->shownRowCount(), 2);
    QTest::mouseClick(window->btnReadyToBill, Qt::LeftButton);
    EXPECT_EQ(column("SELECT READYTOBILL FROM BILLING WHERE BILLED = 0 ORDER BY ID"), QStringList({"0", "1", "1"}));

    // Space on the bill-separately cell of the focused row writes the mark at once.
    focusCell(grid, 1, "BILLSEP");
    // The list runs by work date, so the entry of 3 March comes after the other one of E2.
    const qint64 focused = grid->focusedValue("ID").toLongLong();
    EXPECT_EQ(focused, third);
    QTest::keyClick(grid->view(), Qt::Key_Space);
    EXPECT_EQ(entry(third, "BILLSEP"), "1");
    QTest::mouseClick(window->btnNotReady, Qt::LeftButton);
    // Both single-digit marks are joined, so one comparison covers the two entries.
    EXPECT_EQ(entry(second, "READYTOBILL") + entry(third, "READYTOBILL"), "00");

    // Brings the E1 entry back, which is then row 0.
    grid->setFilterText("EMPID", "");
    focusCell(grid, 0, "READYTOBILL");
    QTest::keyClick(grid->view(), Qt::Key_Space);
    EXPECT_EQ(entry(first, "READYTOBILL"), "1");

    // Refresh reads what was written.
    QTest::mouseClick(window->cxButton4, Qt::LeftButton);
    ASSERT_EQ(grid->shownRowCount(), 3);
    EXPECT_EQ(grid->model()->value(0, "READYTOBILL").toInt(), 1);
    // The bill-separately mark set earlier is still there: clearing the ready marks touched only
    // their own column.
    EXPECT_EQ(grid->model()->value(2, "BILLSEP").toInt(), 1);
    EXPECT_TRUE(messages.asked().isEmpty());

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(area.subWindowList().isEmpty()) << "Esc closes the window with its frame";
}

// The timesheet window is opened once and then moved from employee to employee, so the number of
// windows stays at two however often it is asked for.
TEST_F(NonBillWindows, EditEmployeeTimesheetsSwitchesTheOpenWindow)
{
    addEntry("C1");
    addEntry("C2", {{"EMPID", "E2"}, {"WORKDATE", QDate(2026, 3, 3)}});
    TfrmNonBill* window = openList();
    platform::ui::DataGrid* grid = window->cxGridBilling;
    // Opening the list focuses no row by itself, so there is no employee to take and nothing may
    // open.
    EXPECT_EQ(window->EditEmployeeTimesheets(), nullptr) << "no focused row";

    focusCell(grid, 0, "EMPID");
    QTest::mouseClick(window->cxButton1, Qt::LeftButton);
    ASSERT_EQ(area.subWindowList().size(), 2);
    auto* timesheet = qobject_cast<QMdiSubWindow*>(area.activeSubWindow())->widget();
    auto* admin = dynamic_cast<TfrmAdminTSentry*>(timesheet);
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->EmployeeID, "E1");

    // The timesheet became the active window when it opened. Windows are listed in the order of
    // their creation, so the front one is the list.
    area.setActiveSubWindow(area.subWindowList().front());
    focusCell(grid, 1, "EMPID");
    // The same pointer must come back, now carrying the id and name of the newly focused row's
    // employee, and it must be brought to the front again.
    EXPECT_EQ(window->EditEmployeeTimesheets(), admin) << "the open one is used again";
    EXPECT_EQ(area.subWindowList().size(), 2);
    EXPECT_EQ(admin->EmployeeID, "E2");
    EXPECT_EQ(admin->EmployeeName, "Second Employee");
    EXPECT_EQ(area.activeSubWindow()->widget(), admin);
}

// Takes the list through its ways out: the preview, the workbook and the step to a customer's
// billing.
TEST_F(NonBillWindows, PrintsAndExportsTheList)
{
    addEntry("C1");
    addEntry("C2", {{"EMPID", "E2"}});
    TfrmNonBill* window = openList();
    QTest::mouseClick(window->cxButton2, Qt::LeftButton);
    EXPECT_EQ(ui.previews, 1);
    EXPECT_GE(ui.previewPages, 1);

    QTemporaryDir out;
    ui.saveAs = out.path() + "/unbilled"; // a bare name gets the workbook's extension
    // Queued before the click, because the question whether to open the file is asked while the
    // export runs.
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnExport, Qt::LeftButton);
    const QString file = out.path() + "/unbilled.xlsx";
    EXPECT_EQ(ui.caption, "Export to Excel");
    EXPECT_GT(QFileInfo(file).size(), 0);
    // Answering yes opens the file under its completed name, not under the bare one that was
    // typed.
    EXPECT_EQ(ui.opened, QStringList({file}));
    EXPECT_EQ(messages.asked().last().content, "Would you like to open the Excel file now ");

    // The client billing of the focused row's customer opens over the list.
    QString opened;
    // Replaces the step that would show the dialog, so the test only learns which account was
    // asked for and does not wait on a second window.
    window->RunClientBill = [&opened](const QString& account) { opened = account; };
    focusCell(window->cxGridBilling, 1, "ACCOUNTNR");
    QTest::mouseClick(window->cxButton5, Qt::LeftButton);
    // The account is compared without padding blanks.
    EXPECT_EQ(opened.trimmed(), "C2");
}

// A long list shows its first screen before every row's names and texts are read: the totals, a
// filter and a sort on such a column, the print and the export still take every row (the rest read
// in one pass).
TEST_F(NonBillWindows, TotalsFilterSortPrintAndExportTakeEveryRowOfAFirstScreen)
{
    platform::firebird::ExecuteImmediate(data->zynDB,
                     "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2400) DO BEGIN "
                     "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, WORKDATE, BILLED, BILLTYPE, QTY, RATE, BRFDESCR) "
                     "VALUES (GEN_ID(GEN_BILLING, 1), 'E1', 'C' || (1 + MOD(:I, 3)), 'A1', 1, DATEADD(:I DAY TO DATE '2024-01-01'), "
                     "0, 1, 1 + MOD(:I, 4), 10 * (1 + MOD(:I, 5)), 'Entry ' || :I); "
                     "I = I + 1; END END");
    // Lets the database do the sum independently of the grid, formatted with two decimals as the
    // footer shows it. The condition is appended to the WHERE clause, so it must start with AND or
    // be empty.
    const auto sum = [this](const char* column, const QString& condition) {
        return QString::number(scalar(QString("SELECT SUM(%1) FROM BILLING WHERE BILLED = 0%2").arg(column, condition)).toDouble(), 'f', 2);
    };
    TfrmNonBill* window = openList();
    platform::ui::DataGrid* grid = window->cxGridBilling;
    ASSERT_EQ(grid->shownRowCount(), 2400);
    EXPECT_EQ(grid->footerText("LINETOTAL"), sum("QTY * RATE", ""));
    EXPECT_EQ(grid->footerText("QTY"), sum("QTY", ""));
    EXPECT_EQ(grid->view()->model()->index(0, grid->model()->columnOf("NAME")).data().toString().trimmed(), "First Customer");

    // The typed text is lower case and only part of the name, so this also shows that the filter
    // ignores case and matches inside the value. The footer must follow the filtered rows.
    grid->setFilterText("NAME", "third");
    EXPECT_EQ(grid->shownRowCount(), 800);
    EXPECT_EQ(grid->footerText("LINETOTAL"), sum("QTY * RATE", " AND ACCOUNTNR = 'C3'"));
    grid->setFilterText("NAME", "");

    QTest::mouseClick(window->cxButton2, Qt::LeftButton);
    ASSERT_EQ(ui.printedNames.size(), 2400);
    EXPECT_EQ(ui.printedNames.filter("Third Customer").size(), 800);
    // 2399 leaves 2 when divided by 3, so the last entry belongs to C3.
    EXPECT_EQ(ui.printedNames.last().trimmed(), "Third Customer");

    QTemporaryDir out;
    ui.saveAs = out.path() + "/unbilled.xlsx";
    // Declining keeps the export to the file itself; the question still counts as asked, which the
    // last check relies on.
    messages.answer(maker::mrNo);
    QTest::mouseClick(window->btnExport, Qt::LeftButton);
    const QStringList cells = testing_support::XlsxCells(ui.saveAs);
    // The name may be followed by padding blanks in its cell, which the pattern allows for.
    EXPECT_EQ(cells.filter(QRegularExpression("=Third Customer *$")).size(), 800);
    EXPECT_EQ(cells.filter(QRegularExpression("=Entry \\d+$")).size(), 2400);
    EXPECT_EQ(cells.filter(QRegularExpression("=Entry 2399$")).size(), 1) << "the last row's texts";

    // The texts sort as text and not by their number: "Entry 999" comes after "Entry 2399" because
    // 9 is greater than 2 at the first differing place. Descending order therefore starts with 999
    // and ends with 0.
    grid->view()->sortByColumn(grid->model()->columnOf("BRFDESCR"), Qt::DescendingOrder);
    for (const char* when : {"sorted", "read again sorted"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(grid->view()->model()->index(0, grid->model()->columnOf("BRFDESCR")).data().toString(), "Entry 999");
        EXPECT_EQ(grid->view()->model()->index(2399, grid->model()->columnOf("BRFDESCR")).data().toString(), "Entry 0");
        // Reads the list again between the two rounds, so the second round proves that the sort
        // survives a refresh.
        QTest::mouseClick(window->cxButton4, Qt::LeftButton);
    }
    EXPECT_EQ(messages.asked().size(), 1) << "only the question to open the file";
}

// Entries billed, deleted or changed by another workstation after the first screen was read, reached
// by scrolling: a tick or "Set all as Ready to Bill" on one billed or deleted is refused and said, not
// shown as saved nor written to the billed entry; one changed shows what was saved and takes the tick.
TEST_F(NonBillWindows, TicksOnEntriesGoneSinceTheFirstScreenAreRefused)
{
    // All entries start with both marks at 0 and lie one day apart, so shown row N is entry N.
    platform::firebird::ExecuteImmediate(data->zynDB,
                     "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 600) DO BEGIN "
                     "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, WORKDATE, BILLED, BILLTYPE, QTY, RATE, "
                     "READYTOBILL, BILLSEP, BRFDESCR) VALUES (GEN_ID(GEN_BILLING, 1), 'E1', 'C1', 'A1', 1, "
                     "DATEADD(:I DAY TO DATE '2024-01-01'), 0, 1, 1, 100, 0, 0, 'Entry ' || :I); "
                     "I = I + 1; END END");
    // Newest first, so these ids belong to shown rows 599, 598 and 597 in that order.
    const QStringList last = column("SELECT ID FROM BILLING ORDER BY WORKDATE DESC ROWS 3");
    const qint64 billed = last[0].toLongLong(), deleted = last[1].toLongLong(), changed = last[2].toLongLong();
    TfrmNonBill* window = openList();
    platform::ui::DataGrid* grid = window->cxGridBilling;
    ASSERT_EQ(grid->shownRowCount(), 600);
    QApplication::processEvents(); // the first screen is painted

    {
        // A second connection plays the other workstation. Its changes have to be committed before
        // the list reads on, or the list's own connection would not see them; the block then
        // closes the connection.
        Database other;
        company.connect(other);
        Transaction tr(other, TransactionKind::Write);
        for (const QString& sql : {QString("UPDATE BILLING SET BILLED = 1 WHERE ID = %1").arg(billed),
                                   QString("DELETE FROM BILLING WHERE ID = %1").arg(deleted),
                                   QString("UPDATE BILLING SET READYTOBILL = 1, BRFDESCR = 'Changed elsewhere' WHERE ID = %1").arg(changed)}) {
            Query q(other, tr, sql);
            q.ExecQuery();
        }
        tr.Commit();
    }

    grid->view()->setFocus();
    // Ctrl+End jumps to the last row, which makes the grid fetch the details of rows it had not
    // shown, now after the other workstation's changes.
    QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    window->grab().save(QDir::currentPath() + "/screenshots/nonbill-scrolled.png");
    const int readyColumn = grid->model()->columnOf("READYTOBILL");
    // Asks for the check state the view would paint, which can differ from the database if a
    // refused tick stayed on screen.
    const auto shownReady = [&](int shownRow) { return grid->view()->model()->index(shownRow, readyColumn).data(Qt::CheckStateRole).toInt(); };

    focusCell(grid, 597, "READYTOBILL");
    ASSERT_EQ(grid->focusedValue("ID").toLongLong(), changed);
    EXPECT_EQ(grid->focusedValue("BRFDESCR").toString(), "Changed elsewhere");
    EXPECT_EQ(shownReady(597), int(Qt::Checked)) << "what the other workstation saved";
    focusCell(grid, 597, "BILLSEP");
    QTest::keyClick(grid->view(), Qt::Key_Space);
    // One mark comes from the other workstation and one from the space bar here, so neither write
    // has undone the other.
    EXPECT_EQ(entry(changed, "READYTOBILL || BILLSEP"), "11");

    // Both rows are still in the list at their old places, as it has not been read again; the
    // refusal has to come when the tick is written.
    for (const auto& [shownRow, id] : {std::pair{598, deleted}, std::pair{599, billed}}) {
        SCOPED_TRACE(id == billed ? "billed" : "deleted");
        const int asked = messages.asked().size();
        focusCell(grid, shownRow, "READYTOBILL");
        ASSERT_EQ(grid->focusedValue("ID").toLongLong(), id);
        QTest::keyClick(grid->view(), Qt::Key_Space);
        ASSERT_EQ(messages.asked().size(), asked + 1) << "the tick is refused aloud";
        EXPECT_TRUE(messages.asked().last().content.contains("billed or deleted")) << messages.asked().last().content.toStdString();
        EXPECT_EQ(shownReady(shownRow), int(Qt::Unchecked)) << "not shown as saved";
    }
    EXPECT_EQ(entry(billed, "READYTOBILL || BILLSEP"), "00") << "the billed entry is left as billed";

    const int asked = messages.asked().size();
    QTest::mouseClick(window->btnReadyToBill, Qt::LeftButton);
    // Of 600 entries one is billed and one deleted, so 598 are left to mark. The changed entry was
    // ready already and is among them.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLING WHERE BILLED = 0 AND READYTOBILL = 1"), "598");
    EXPECT_EQ(entry(billed, "READYTOBILL"), "0");
    ASSERT_EQ(messages.asked().size(), asked + 1);
    // A single message covers both refused entries, instead of one for each.
    EXPECT_TRUE(messages.asked().last().content.contains("2 of the entries")) << messages.asked().last().content.toStdString();
    EXPECT_EQ(shownReady(0), int(Qt::Checked));
    EXPECT_EQ(shownReady(598), int(Qt::Unchecked));
    EXPECT_EQ(shownReady(599), int(Qt::Unchecked));
}

// The notes of a long list are read as its rows are shown; a filter on them, the print and the export
// have every row's; notes that cannot be read are said once and stop the print and the export.
TEST_F(NonBillWindows, NotesAreReadWhenWantedAndGoOutWithEveryRow)
{
    // The id is drawn into a variable first because the entry and its note must share it. Entries
    // whose number divides by 3 get no note, so 400 of the 600 have one.
    platform::firebird::ExecuteImmediate(data->zynDB,
                     "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID BIGINT; BEGIN WHILE (I < 600) DO BEGIN "
                     "ID = GEN_ID(GEN_BILLING, 1); "
                     "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, WORKDATE, BILLED, BILLTYPE, QTY, RATE) "
                     "VALUES (:ID, 'E1', 'C1', 'A1', 1, DATEADD(:I DAY TO DATE '2026-01-01'), 0, 1, 1, 100); "
                     "IF (MOD(:I, 3) > 0) THEN INSERT INTO BILLINGNOTES (ID, NOTES) VALUES (:ID, 'note of day ' || :I); "
                     "I = I + 1; END END");
    TfrmNonBill* window = openList();
    platform::ui::DataGrid* grid = window->cxGridBilling;
    ASSERT_EQ(grid->shownRowCount(), 600);
    const int notes = grid->model()->columnOf("NOTES");
    EXPECT_EQ(grid->view()->model()->index(1, notes).data().toString(), "note of day 1");
    EXPECT_EQ(grid->view()->model()->index(3, notes).data().toString(), "");

    // Only the last entry matches, far below the first screen, so the filter has to fetch the
    // notes of rows not yet shown.
    grid->setFilterText("NOTES", "of day 599");
    ASSERT_EQ(grid->shownRowCount(), 1);
    EXPECT_EQ(grid->view()->model()->index(0, grid->model()->columnOf("WORKDATE")).data(Qt::EditRole).toDate(),
              QDate(2026, 1, 1).addDays(599));
    grid->setFilterText("NOTES", "");

    QTest::mouseClick(window->cxButton2, Qt::LeftButton);
    ASSERT_EQ(ui.printedNotes.size(), 600);
    // 598 leaves 1 when divided by 3 and has a note; 597 divides evenly and has none. Both lie
    // near the end, where a print of the first screen alone would fall short.
    EXPECT_EQ(ui.printedNotes[598], "note of day 598");
    EXPECT_EQ(ui.printedNotes[597], "");

    // Read again: then the database goes away before the last rows' notes are read.
    window->LoadList();
    // The rows stay in the grid without a connection, but notes not yet read can no longer be
    // fetched.
    data->zynDB.Disconnect();
    const int asked = messages.asked().size();
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
    // The value is checked before events are handled: it is still unread at this point, and the
    // attempt to read it, with its message, comes in the next step.
    EXPECT_EQ(grid->focusedValue("NOTES"), QVariant()) << "the last rows' notes were not read with the first screen";
    QApplication::processEvents();
    ASSERT_EQ(messages.asked().size(), asked + 1) << "said once";
    EXPECT_EQ(messages.asked().last().instruction, "The entries' details could not be loaded");

    // With the connection still gone, print and export must give up and say why, rather than put
    // out a list with gaps.
    const int previews = ui.previews;
    QTest::mouseClick(window->cxButton2, Qt::LeftButton);
    EXPECT_EQ(ui.previews, previews) << "no list without its notes";
    EXPECT_TRUE(messages.asked().last().content.contains("The entries' details could not be loaded")) << messages.asked().last().content.toStdString();
    QTemporaryDir out;
    ui.saveAs = out.path() + "/unbilled.xlsx";
    QTest::mouseClick(window->btnExport, Qt::LeftButton);
    EXPECT_TRUE(messages.asked().last().content.contains("The entries' details could not be loaded"));
    // The failed export must leave no file behind that could pass for a complete one.
    EXPECT_FALSE(QFileInfo::exists(ui.saveAs));
}

// Edits one customer's entries in the dialog, then applies the monthly band rate. Input is refused
// with a message that names the column, and a refused value must leave the stored one as it was.
TEST_F(NonBillWindows, ClientBillingRefusesBadInputAndAppliesBandRates)
{
    const qint64 a = addEntry("C1", {{"QTY", 6.0}});
    const qint64 b = addEntry("C1", {{"QTY", 6.0}, {"WORKDATE", QDate(2026, 3, 9)}});
    addEntry("C2");
    // The two entries make 12 hours in March, inside this band of 11 to 100 hours.
    insert("CUSTOMERRATE", {{"ACCOUNTNR", "C1"}, {"RATETYPE", 1}, {"RATEID", "A1"}, {"RATEVALUE", 80.0},
                            {"HRMIN", 11}, {"HRMAX", 100}, {"OTRATE", 0}});
    TfrmClientBill dialog(*data, report, &ui);
    dialog.LoadAccount("C1");
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    platform::ui::DataGrid* grid = dialog.cxGridBilling;
    ASSERT_EQ(grid->shownRowCount(), 2);
    EXPECT_TRUE(dialog.lblCustomer->text().contains("First Customer"));

    // The cases run in order on the same cell row, so the stored product of quantity and rate
    // carries over from one to the next.
    struct Case {
        const char* field;
        const char* typed;
        const char* refusal; // empty: accepted
        const char* stored;
    };
    // Starting from 6 x 100 = 600, the four refused inputs change nothing. Rate 95 gives 6 x 95 =
    // 570, and quantity 7 then gives 7 x 95 = 665.
    const QList<Case> cases{
        {"RATE", "abc", "Rate", "600"},
        {"QTY", "1.2.3", "Charge Qty", "600"},
        {"TERMSPAYMENT", "", "Quick payment", "600"},
        {"RATE", "95.125", "Rate", "600"},
        {"RATE", "95", "", "570"},
        {"QTY", "7", "", "665"},
    };
    for (const Case& c : cases) {
        // Counted before typing, so an accepted value can be shown to raise no message and a
        // refused one exactly one.
        const int before = int(messages.asked().size());
        focusCell(grid, 0, c.field);
        typeIntoCell(grid, c.typed);
        const QString refusal = QString::fromLatin1(c.refusal);
        if (refusal.isEmpty()) {
            EXPECT_EQ(messages.asked().size(), before) << c.field << " " << c.typed;
        } else {
            ASSERT_EQ(messages.asked().size(), before + 1) << c.field << " " << c.typed;
            EXPECT_TRUE(messages.asked().last().content.contains(refusal)) << messages.asked().last().content.toStdString();
        }
        EXPECT_EQ(entry(a, "QTY * RATE"), c.stored) << c.field << " " << c.typed;
    }
    EXPECT_DOUBLE_EQ(grid->model()->value(0, "LINETOTAL").toDouble(), 665.0);
    // 7 + 6 hours, and 665 + 600 in the line below: the footers follow an edit without a fresh
    // read.
    EXPECT_EQ(grid->footerText("QTY"), "13.00");
    EXPECT_EQ(grid->footerText("LINETOTAL"), "1265.00");
    dialog.grab().save(QDir::currentPath() + "/screenshots/clientbill.png");

    QTest::mouseClick(dialog.cxButton1, Qt::LeftButton); // declined
    EXPECT_EQ(entry(b, "RATE"), "100");
    messages.answer(maker::mrYes);
    QTest::mouseClick(dialog.cxButton1, Qt::LeftButton);
    // With 13 hours the month is still in the band, so both entries drop to 80, one from 95 and
    // the other from 100.
    EXPECT_EQ(messages.asked().last().content, "Operation completed\r\rTotal rows updated 2");
    EXPECT_EQ(entry(a, "RATE") + "/" + entry(b, "RATE"), "80/80");
    EXPECT_DOUBLE_EQ(grid->model()->value(0, "RATE").toDouble(), 80.0) << "the list is read again";
    // Typing on a cell replaces its value.
    focusCell(grid, 1, "RATE");
    QTest::keyClick(grid->view(), Qt::Key_1); // opens the editor with the key typed
    // The focus widget is looked up again, since the first key has just opened the editor. The 1
    // already typed and this 2.5 make 12.5.
    QTest::keyClicks(QApplication::focusWidget(), "2.5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(entry(b, "RATE"), "12.5");

    QTest::mouseClick(dialog.cxButton2, Qt::LeftButton);
    EXPECT_EQ(ui.previews, 1);
    // The dialog lives on the stack, so closing only hides it and it can still be asked.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}
