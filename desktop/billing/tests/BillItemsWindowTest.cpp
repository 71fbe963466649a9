#include "desktop/billing/views/ufrmBillItems.h"
#include "desktop/core/SettingsFile.h"

#include "BillingFixture.h"
#include "OutputRecorder.h"

#include "platform/ui/TaskDialogPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace desktop;

namespace {

class BillItemsWindow : public BillingFixture {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        BillingFixture::SetUp();
        insert("EMLATTACHMENT", {{"MAINID", -1}, {"SUBID", 5}, {"DETAILS", "Terms and conditions"}, {"BLOCKED", 0}});
        insert("EMLATTACHMENT", {{"MAINID", -1}, {"SUBID", 6}, {"DETAILS", "Blocked group"}, {"BLOCKED", 1}});
        addEntry("C1");
        addEntry("C1", {{"RATEID", "A2"}, {"QTY", 1.0}});
        addEntry("C3");
        addEntry("C3", {{"READYTOBILL", 0}});
        window = std::make_unique<TfrmBillItems>(nullptr, report, pdf, nullptr, &ui);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The cell editor the grid has open; nullptr when none.
    QLineEdit* cellEditor() const
    {
        for (QLineEdit* editor : window->cxGridBilling->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    // Types into a grid cell as a user does: F2, the text, Enter.
    void typeInto(int row, int column, const QString& text)
    {
        QTableWidget* grid = window->cxGridBilling;
        grid->setFocus();
        grid->setCurrentCell(row, column);
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = cellEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Leaves the cell editor that opened again after a refusal.
    void escapeEditor()
    {
        QApplication::processEvents();
        QLineEdit* editor = cellEditor();
        ASSERT_NE(editor, nullptr) << "the refused cell opens again";
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
    }

    // Clicks a column header as a user does.
    void clickHeader(int column)
    {
        QHeaderView* header = window->cxGridBilling->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }

    QString cell(int row, int column) const { return window->cxGridBilling->item(row, column)->text(); }

    QTemporaryDir settings;
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;
    std::unique_ptr<TfrmBillItems> window;
};

} // namespace

TEST_F(BillItemsWindow, AUserLoadsTicksTypesAndBills)
{
    EXPECT_EQ(window->windowTitle(), "Create Billings ");
    EXPECT_TRUE(window->cbReadyToBill->isChecked());
    EXPECT_EQ(window->edtBillDate->date(), QDate::currentDate());
    EXPECT_EQ(window->cbReportDest->currentText(), "Window");
    EXPECT_TRUE(window->cbSaveEML->isChecked());
    EXPECT_FALSE(window->btnRecheck->isVisible());
    EXPECT_EQ(window->edtEmlAttachment->count(), 2) << "the empty choice and the one unblocked group";

    QTest::mouseClick(window->btnLoad, Qt::LeftButton);
    QTableWidget* grid = window->cxGridBilling;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(cell(0, TfrmBillItems::colAccountnr), "C1");
    EXPECT_EQ(cell(0, TfrmBillItems::colCustomerName), "First Customer");
    EXPECT_EQ(cell(0, TfrmBillItems::colBillValue), QLocale().toString(300.0, 'f', 2));
    EXPECT_EQ(cell(1, TfrmBillItems::colBillValue), QLocale().toString(200.0, 'f', 2)) << "the entry not ready to bill is left out";
    EXPECT_EQ(grid->item(0, TfrmBillItems::colBill)->checkState(), Qt::Checked);

    // Bad input is refused with a message naming the field, and the cell keeps its value.
    typeInto(0, TfrmBillItems::colBillDiscount, "ten");
    ASSERT_FALSE(messages.asked().isEmpty());
    EXPECT_EQ(messages.asked().last().content, "Discount: \"ten\" is not a percentage from 0 to 100.");
    escapeEditor();
    EXPECT_EQ(cell(0, TfrmBillItems::colBillDiscount), QLocale().toString(0.0, 'f', 2));
    typeInto(0, TfrmBillItems::colBillDiscount, "120");
    EXPECT_EQ(messages.asked().last().content, "Discount: \"120\" is not a percentage from 0 to 100.");
    escapeEditor();
    typeInto(0, TfrmBillItems::colBillDiscount, QLocale().toString(12.5));
    EXPECT_EQ(cell(0, TfrmBillItems::colBillDiscount), QLocale().toString(12.5, 'f', 2));
    typeInto(0, TfrmBillItems::colBillInfo, QString(41, 'x'));
    EXPECT_EQ(messages.asked().last().content, "Discount Reason / Narrative: at most 40 characters.");
    escapeEditor();
    EXPECT_EQ(cell(0, TfrmBillItems::colBillInfo), "");
    typeInto(0, TfrmBillItems::colBillInfo, "Year end");

    // The header inverts every tick once the user agrees.
    messages.answer(maker::mrYes);
    clickHeader(TfrmBillItems::colBill);
    EXPECT_EQ(grid->item(1, TfrmBillItems::colBill)->checkState(), Qt::Unchecked);
    messages.answer(maker::mrYes);
    clickHeader(TfrmBillItems::colBill);
    EXPECT_EQ(grid->item(1, TfrmBillItems::colBill)->checkState(), Qt::Checked);

    // The attachment group goes to the selected row only.
    grid->selectRow(0);
    window->edtEmlAttachment->setCurrentIndex(1);
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->cxButton1, Qt::LeftButton);
    EXPECT_EQ(static_cast<QComboBox*>(grid->cellWidget(0, TfrmBillItems::cxEmailAttachment))->currentText(), "Terms and conditions");
    EXPECT_EQ(static_cast<QComboBox*>(grid->cellWidget(1, TfrmBillItems::cxEmailAttachment))->currentText(), "");

    window->cbReportDest->setFocus();
    QTest::keyClick(window->cbReportDest, Qt::Key_Down);
    QTest::keyClick(window->cbReportDest, Qt::Key_Down);
    QTest::keyClick(window->cbReportDest, Qt::Key_Down);
    QTest::keyClick(window->cbReportDest, Qt::Key_Down);
    EXPECT_EQ(window->cbReportDest->currentText(), "Email PDF");
    window->edtBillDate->setDate(QDate(2026, 3, 31));
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    window->grab().save(QDir::currentPath() + "/screenshots/billitems.png");

    messages.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
    QTest::mouseClick(window->btnCreate, Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 0) << "the accounts must be loaded again";
    EXPECT_EQ(column("SELECT BILLNO || ',' || BILLDATE || ',' || BILLDISCOUNT || ',' || COALESCE(BILLINFO, '') FROM BILLINGDOCS "
                     "ORDER BY ID"),
              QStringList({"BI000001,2026-03-31,12.50,Year end", "BI000001,2026-03-31,12.50,Year end", "BI000002,2026-03-31,0.00,"}));
    EXPECT_EQ(column("SELECT ACCOUNT || ',' || EMLATTACHMENT FROM EMAILSEND ORDER BY ID"), QStringList({"C1,5", "C3,0"}));
    const QString text = PdfText(pdfFolder() + "BI000001.pdf");
    EXPECT_TRUE(text.contains("Year end"));
    EXPECT_TRUE(text.contains("Discount 12.5%"));

    // Escape closes the window, which keeps the output choice for the next time.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    const BillSettings kept = LoadBillSettings(SettingsFileName());
    EXPECT_EQ(kept.billOutput, bdEmailPdf);
    EXPECT_TRUE(kept.saveEmlLocal);
}

namespace {

// Shows the program's own message dialogs while it lives, so that the test answers them as a user
// does, with the mouse.
class MessageDialogs {
public:
    MessageDialogs() : m_previous(maker::CurrentTaskMessagePresenter()) { maker::SetTaskMessagePresenter(&m_presenter); }
    ~MessageDialogs() { maker::SetTaskMessagePresenter(m_previous); }
    MessageDialogs(const MessageDialogs&) = delete;
    MessageDialogs& operator=(const MessageDialogs&) = delete;

private:
    platform::ui::TaskDialogPresenter m_presenter;
    maker::TaskMessagePresenter* m_previous;
};

// A user in front of the screen: looks at the window on top every few milliseconds and answers the
// message there with a mouse click, Yes to the first question, then the confirmation as told.
// A progress box that comes up over an open question is what the user meets and cancels; one that
// is waiting to come up is noted.
class User : public QObject {
public:
    // cancel: clicks Cancel on the progress box as soon as it shows.
    explicit User(int confirm, bool cancel = false) : m_confirm(confirm), m_cancel(cancel)
    {
        connect(&m_timer, &QTimer::timeout, this, &User::look);
        m_timer.start(cancel ? 0 : 20); // one who cancels watches the progress without pause
    }

    QStringList seen; // the first line of every message, and what blocked it

private:
    static bool questionOpen()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<platform::ui::TaskDialog*>(w) && w->isVisible())
                return true;
        return false;
    }

    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
            if (m_cancel && !progress->wasCanceled()) {
                seen << "progress: " + progress->labelText();
                progress->grab().save(QDir::currentPath() + "/screenshots/billitems_progress.png");
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            } else if (questionOpen() && !progress->wasCanceled()) {
                seen << "a progress box over the question";
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            }
            return;
        }
        auto* dialog = qobject_cast<platform::ui::TaskDialog*>(modal);
        if (!dialog || dialog->property("answered").toBool())
            return;
        dialog->setProperty("answered", true);
        const QString content = dialog->findChild<QLabel*>("lblContent")->text();
        seen << content.section(u'\n', 0, 0);
        if (content.startsWith("Operation Aborted")) {
            seen << content.section(u'\n', 2, 2);
            dialog->grab().save(QDir::currentPath() + "/screenshots/billitems_aborted.png");
        }
        maker::TCommonButton answer = maker::cbOK;
        if (content.startsWith("This will create the selected bills")) {
            // A progress box made before the answer comes up over the question once its time is up,
            // however long the user takes to read it.
            for (QWidget* w : QApplication::allWidgets())
                if (qobject_cast<QProgressDialog*>(w))
                    seen << "a progress box waiting behind the question";
            dialog->grab().save(QDir::currentPath() + "/screenshots/billitems_question.png");
            answer = maker::cbYes;
        } else if (content.startsWith("Bills have been created")) {
            answer = m_confirm == maker::mrYes ? maker::cbYes : maker::cbNo;
        } else if (content.startsWith("There are invoice emails")) {
            answer = maker::cbNo;
        }
        QTest::mouseClick(dialog->button(answer), Qt::LeftButton);
    }

    int m_confirm;
    bool m_cancel;
    QTimer m_timer;
};

} // namespace

TEST_F(BillItemsWindow, TheRunAsksFirstThenShowsProgressAndKeepsWhatWasTypedWhenItDoesNotBill)
{
    QTest::mouseClick(window->btnLoad, Qt::LeftButton);
    ASSERT_EQ(window->cxGridBilling->rowCount(), 2);
    typeInto(0, TfrmBillItems::colBillDiscount, QLocale().toString(10));
    typeInto(0, TfrmBillItems::colBillInfo, "Year end");
    window->cxGridBilling->item(1, TfrmBillItems::colBill)->setCheckState(Qt::Unchecked);
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    const MessageDialogs dialogs;

    {   // The user agrees to the run, then declines the bills: nothing is written, the grid is as typed.
        User user(maker::mrNo);
        QTest::mouseClick(window->btnCreate, Qt::LeftButton);
        EXPECT_EQ(user.seen, QStringList({"This will create the selected bills dated " +
                                              QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
                                          "Bills have been created, are you happy to confirm bill creation",
                                          "Operation Aborted", "Billing aborted by user"}));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS"), "0");
    QTableWidget* grid = window->cxGridBilling;
    ASSERT_EQ(grid->rowCount(), 2) << "the accounts stay listed";
    EXPECT_EQ(cell(0, TfrmBillItems::colBillDiscount), QLocale().toString(10.0, 'f', 2));
    EXPECT_EQ(cell(0, TfrmBillItems::colBillInfo), "Year end");
    EXPECT_EQ(grid->item(1, TfrmBillItems::colBill)->checkState(), Qt::Unchecked);

    {   // The next try bills what was typed.
        User user(maker::mrYes);
        QTest::mouseClick(window->btnCreate, Qt::LeftButton);
        EXPECT_EQ(user.seen.value(1), "Bills have been created, are you happy to confirm bill creation")
            << user.seen.join(" / ").toStdString();
    }
    EXPECT_EQ(column("SELECT BILLNO || ',' || BILLDISCOUNT || ',' || BILLINFO FROM BILLINGDOCS ORDER BY ID"),
              QStringList({"BI000001,10.00,Year end", "BI000001,10.00,Year end"}));
    EXPECT_EQ(grid->rowCount(), 0) << "billed accounts must be loaded again";
}

// Cancel on the progress box stops the run: nothing is billed, the user is told so, and the grid keeps
// what was typed for the next try.
TEST_F(BillItemsWindow, CancelOnTheProgressStopsTheRunAndKeepsWhatWasTyped)
{
    QTest::mouseClick(window->btnLoad, Qt::LeftButton);
    ASSERT_EQ(window->cxGridBilling->rowCount(), 2);
    typeInto(1, TfrmBillItems::colBillDiscount, QLocale().toString(5));
    {   // The narrative's editor is still open when the user clicks the button.
        QTableWidget* grid = window->cxGridBilling;
        grid->setCurrentCell(1, TfrmBillItems::colBillInfo);
        QTest::keyClick(grid, Qt::Key_F2);
        ASSERT_NE(cellEditor(), nullptr);
        QTest::keyClicks(cellEditor(), "Retainer");
    }
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    const MessageDialogs dialogs;
    {
        User user(maker::mrYes, true);
        QTest::mouseClick(window->btnCreate, Qt::LeftButton);
        EXPECT_EQ(user.seen.value(0).left(41), "This will create the selected bills dated");
        EXPECT_TRUE(user.seen.value(1).startsWith("progress: ")) << user.seen.join(" / ").toStdString();
        EXPECT_EQ(user.seen.mid(2), QStringList({"Operation Aborted", "Billing cancelled by the user"}))
            << user.seen.join(" / ").toStdString();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS"), "0");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no progress box stays";
    QTableWidget* grid = window->cxGridBilling;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(cell(1, TfrmBillItems::colBillDiscount), QLocale().toString(5.0, 'f', 2));
    EXPECT_EQ(cell(1, TfrmBillItems::colBillInfo), "Retainer");
    EXPECT_EQ(grid->item(0, TfrmBillItems::colBill)->checkState(), Qt::Checked);
    window->grab().save(QDir::currentPath() + "/screenshots/billitems_after_cancel.png");
}

// A run to the window at a display (an X server of the test's own, without a window manager): the
// previews open in front of the maximised main window, and active, the documents' when the
// confirmation is asked and the summary list after it.
TEST_F(BillItemsWindow, TheRunsPreviewsOpenInFrontOfTheMainWindowAndActive)
{
    QProcess display;
    display.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(display.waitForStarted()) << "Xvfb starts";
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.canReadLine() || display.state() == QProcess::NotRunning; }, 30000));
    const QString number = QString::fromLatin1(display.readLine().trimmed());
    ASSERT_FALSE(number.isEmpty()) << display.readAllStandardError().toStdString();

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + number);
    env.insert("QT_QPA_PLATFORM", "xcb");
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(BILLRUN_PROBE), {company.path(), testing_support::TempDatabase::user(),
                                                testing_support::TempDatabase::password(), QString(), "preview"});
    ASSERT_TRUE(probe.waitForFinished(180000));
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
    EXPECT_EQ(probe.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(probe.readAllStandardOutput()), "confirm over Billing Document\nafter Summary List\n")
        << errors.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT BILLNO) FROM BILLINGDOCS"), "2");
    display.terminate();
    display.waitForFinished();
}
