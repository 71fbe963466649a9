/*
 * Drives the system settings window with simulated keys and clicks, then checks the database, the
 * messages raised and whether the window closed. The fixture inserts one SYSTEMOPT row and one
 * REPORTS row; a test opens its own window on them, finds widgets by object name, edits them and
 * reads the columns back with SQL. Tests that need another starting state change the tables with
 * exec before they construct the window. Messages gather in one list for the length of a test, so
 * the expected counts are running totals, not counts per step.
 */
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/StoredSecret.h"
#include "desktop/core/tests/RatingFixture.h"
#include "desktop/core/tests/WidgetTestApp.h"
#include "desktop/core/views/ufrmSystemSettings.h"

#include "maker/ZYNCommon.h"
#include "maker/zynTaskDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace desktop;

namespace {

// The windows are locals of the test bodies, so they are destroyed before the QApplication that
// this fixture owns.
class SystemSettingsWindow : public RatingFixture {
protected:
    void SetUp() override
    {
        // This override hides the base version, so it has to be called by hand, and first, because
        // the inserts below rely on what the base fixture provides.
        RatingFixture::SetUp();
        app = desktop_tests::EnsureWidgetApp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // its temporary directory.
        ASSERT_TRUE(home.isValid());
        // Set before a window exists, so that data paths Qt derives from this variable lead into
        // the temporary directory, which is removed with the fixture.
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        // Later checks lean on these values: link 0 shows neither set of ledger fields, the server
        // text makes the btnOAuth2 button visible, and BI000001 is what must remain after a
        // refused save.
        insert("SYSTEMOPT", {{"ID", 1}, {"DBVERSION", "39.0"}, {"ACCOUNTSLINK", 0}, {"BILLINGNO", "BI000001"},
                             {"CREDITNO", "CR000001"}, {"SMTPSERVER", "smtp.office365.com"}, {"MSAZPORTNO", 5000}});
        insert("REPORTS", {{"REPORTID", "Billing Document"}, {"REPORTNAME", "billdocument.fr3"}, {"REPORTTITLE", "Billing Document"}});
    }

    template <typename T>
    T* find(QWidget& window, const QString& name)
    {
        // A wrong name or a wrong widget type records a failure that names the widget, but null is
        // still returned, since a fatal assertion cannot be used in a function that returns a
        // value. A caller that wants to stop there needs its own ASSERT_NE.
        T* widget = window.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    static void choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so it is
        // emitted by hand. The index is set first, so a slot that reads the combo sees the new
        // choice.
        emit combo->activated(index);
    }

    std::unique_ptr<QApplication> app;
    QTemporaryDir home;
    maker::ScriptedTaskMessages messages;
};

// Asks the form layout about the row that holds the field. A field whose parent has some other
// layout counts as not visible; the field must have a parent.
bool rowVisible(QWidget* field)
{
    auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
    return form && form->isRowVisible(field);
}

} // namespace

TEST_F(SystemSettingsWindow, PagesFieldsAndTheLinkRules)
{
    TfrmSystemOpt window;
    window.resize(720, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList pages;
    for (int i = 0; i < window.pages()->count(); ++i)
        pages << window.pages()->tabText(i);
    // The tests pick pages by number, so this order is also what the indexes 0 to 4 mean in the
    // rest of them.
    EXPECT_EQ(pages, QStringList({"General Settings", "Accounts Link", "SMTP Settings", "POP3 Settings", "Default Reports"}));
    EXPECT_EQ(window.windowTitle(), "System Settings");
    EXPECT_EQ(window.pages()->currentIndex(), 0);

    // the Office365 button follows the server text
    window.pages()->setCurrentIndex(2);
    auto* oauth = find<QPushButton>(window, "btnOAuth2");
    // isVisible is true only when the ancestors are visible too, so the button's page has to be
    // the current one before this check says anything about the button.
    EXPECT_TRUE(oauth->isVisible());
    QLineEdit* server = find<QLineEdit>(window, "edtSMTPSERVER");
    // With everything selected the first key replaces the old text; without this the new server
    // name would be added to the stored one.
    server->selectAll();
    QTest::keyClicks(server, "mail.practice.test");
    EXPECT_FALSE(oauth->isVisible());

    // the link shows the Palladium fields or the Pastel group
    window.pages()->setCurrentIndex(1);
    auto* link = find<QComboBox>(window, "cmbACCOUNTSLINK");
    auto* palladiumServer = find<QLineEdit>(window, "edtACCOUNTSSERVER");
    auto* pastel = find<QGroupBox>(window, "grpPastel");
    // With the stored link of 0 neither set shows. Index 2 then brings up the server row, and
    // index 1 swaps it for the group box, so both directions of the switch are covered.
    EXPECT_FALSE(rowVisible(palladiumServer));
    EXPECT_FALSE(pastel->isVisible());
    choose(link, 2);
    EXPECT_TRUE(rowVisible(palladiumServer));
    EXPECT_FALSE(pastel->isVisible());
    choose(link, 1);
    EXPECT_FALSE(rowVisible(palladiumServer));
    EXPECT_TRUE(pastel->isVisible());

    // bill numbers are typed in upper case
    window.pages()->setCurrentIndex(0);
    QLineEdit* billing = find<QLineEdit>(window, "edtBILLINGNO");
    billing->selectAll();
    QTest::keyClicks(billing, "bi000777");
    EXPECT_EQ(billing->text(), "BI000777");

    // QPixmap::save does not create directories, so the folder is made first. The pictures are for
    // looking at; no check depends on them.
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    window.grab().save(QDir::currentPath() + "/screenshots/system_settings.png");

    QList<ActionVisibility> applied;
    // The callback has to be in place before the click, because it is during the save that the
    // window calls it.
    window.showAccountsLinkActions = [&](const QList<ActionVisibility>& actions) { applied = actions; };
    QTest::mouseClick(find<QPushButton>(window, "btnSave"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    // One Save stores edits made on three different pages, including those that are no longer on
    // show.
    EXPECT_EQ(scalar("SELECT BILLINGNO FROM SYSTEMOPT").toString(), "BI000777");
    EXPECT_EQ(scalar("SELECT ACCOUNTSLINK FROM SYSTEMOPT").toInt(), 1);
    EXPECT_EQ(scalar("SELECT SMTPSERVER FROM SYSTEMOPT").toString(), "mail.practice.test");
    EXPECT_FALSE(applied.isEmpty()); // the main window's ledger actions follow the saved link
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(SystemSettingsWindow, SmallBalanceShowsANegativeAmountInBrackets)
{
    exec("UPDATE SYSTEMOPT SET ACCOUNTSLINK = 1, SMALLBALANCE = -1234.5");
    TfrmSystemOpt window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.pages()->setCurrentIndex(1);
    auto* balance = find<QDoubleSpinBox>(window, "edtSMALLBALANCE");
    ASSERT_NE(balance, nullptr);
    // The expected text is built with the spin box's own locale, so the test holds whatever
    // separators the machine uses. Under en_US, -1234.5 gives (1,234.50).
    EXPECT_EQ(balance->text(), "(" + balance->locale().toString(1234.5, 'f', 2) + ")");

    struct Case {
        const char* typed;
        QString shown;
        double value;
    } cases[] = {
        {"(3.25)", "(3.25)", -3.25}, // brackets read as a minus
        {"7.5", "7.50", 7.5},
        {"-2", "(2.00)", -2},
        {"x9", "9.00", 9},           // a letter is refused as it is typed
    };
    // The order of the cases matters: the value of the last one, 9, is what the Save after the
    // loop is expected to store.
    for (const Case& c : cases) {
        balance->setFocus();
        balance->selectAll();
        QTest::keyClicks(balance, c.typed);
        // Tab ends the edit, and the box then rewrites the text in its own format: 7.5 becomes
        // 7.50 and -2 becomes (2.00).
        QTest::keyClick(balance, Qt::Key_Tab);
        EXPECT_EQ(balance->text(), c.shown) << c.typed;
        EXPECT_DOUBLE_EQ(balance->value(), c.value) << c.typed;
    }
    window.grab().save(QDir::currentPath() + "/screenshots/system_settings_small_balance.png");
    QTest::mouseClick(find<QPushButton>(window, "btnSave"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(scalar("SELECT SMALLBALANCE FROM SYSTEMOPT").toDouble(), 9);
}

TEST_F(SystemSettingsWindow, PalladiumSaveReportsTheMissingServerAndStillCloses)
{
    exec("UPDATE SYSTEMOPT SET ACCOUNTSLINK = 2");
    TfrmSystemOpt window;
    window.show();
    window.Save();
    EXPECT_FALSE(window.isVisible());
    // Two notices are due: the fixture's credit number starts with CR where CN is wanted, and the
    // ledger class is not registered. Neither keeps the window open. The assertion is fatal
    // because the next lines index the list.
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_TRUE(messages.asked()[0].content.startsWith("Credit notes should begin CN"));
    EXPECT_TRUE(messages.asked()[1].content.startsWith("Class not registered"));
}

TEST_F(SystemSettingsWindow, EscapeKeepsTheEditAndTheRegistryGridTakesEditsAndNewRows)
{
    TfrmSystemOpt window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.pages()->setCurrentIndex(4);
    auto* grid = find<QTableWidget>(window, "grdReports");
    ASSERT_EQ(grid->rowCount(), 2); // the registered report and the row for a new one
    // The id of a registered report is the key of its row, so that cell is locked, while the title
    // two columns along can be edited.
    EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    grid->item(0, 2)->setText("Fee Invoice");
    // Filling the id cell of the blank last row turns it into a registration and makes a fresh
    // blank row appear below, which takes the count from 2 to 3.
    grid->setItem(1, 0, new QTableWidgetItem("Summary List"));
    EXPECT_EQ(grid->rowCount(), 3);
    grid->item(1, 1)->setText("SummaryList.fr3");
    // Both grid edits are read back while the window is still open and Save has not been clicked:
    // the grid writes as cells change.
    EXPECT_EQ(scalar("SELECT REPORTTITLE FROM REPORTS WHERE REPORTID = 'Billing Document'").toString(), "Fee Invoice");
    EXPECT_EQ(scalar("SELECT REPORTNAME FROM REPORTS WHERE REPORTID = 'Summary List'").toString(), "SummaryList.fr3");

    window.pages()->setCurrentIndex(3);
    auto* pop3 = find<QLineEdit>(window, "edtPOP3PWD");
    QTest::keyClicks(pop3, "inbox pw");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    // Escape stored the password in scrambled form, so the expected value is put through the same
    // function.
    EXPECT_EQ(scalar("SELECT POP3PWD FROM SYSTEMOPT").toString(), maker::ScrambleText(QStringLiteral("inbox pw")));
}

TEST_F(SystemSettingsWindow, ASettingOrRegistrationTheDatabaseRefusesIsShownWithItsReason)
{
    exec("CREATE EXCEPTION E_KEPT 'Not taken by the office'");
    // From here on the database refuses updates of both tables with a known text, which the
    // messages must carry. The fixture's rows are already in, so the window still opens on normal
    // data.
    exec("CREATE TRIGGER SYSTEMOPT_KEPT FOR SYSTEMOPT BEFORE UPDATE AS BEGIN EXCEPTION E_KEPT; END");
    exec("CREATE TRIGGER REPORTS_KEPT FOR REPORTS BEFORE UPDATE AS BEGIN EXCEPTION E_KEPT; END");
    TfrmSystemOpt window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    window.pages()->setCurrentIndex(4);
    auto* grid = find<QTableWidget>(window, "grdReports");
    grid->item(0, 2)->setText("Fee Invoice");
    ASSERT_EQ(messages.asked().size(), 1) << "the registration is refused as it is typed";
    EXPECT_TRUE(messages.asked()[0].content.contains("Not taken by the office")) << messages.asked()[0].content.toStdString();
    window.grab().save(QDir::currentPath() + "/screenshots/system_settings_refused.png");

    window.pages()->setCurrentIndex(0);
    QLineEdit* billing = find<QLineEdit>(window, "edtBILLINGNO");
    billing->selectAll();
    QTest::keyClicks(billing, "bi000777");
    QTest::mouseClick(find<QPushButton>(window, "btnSave"), Qt::LeftButton);
    // The first message came from the grid, which writes at once, and the second from Save. A
    // third would mean that the same refusal was reported twice.
    ASSERT_EQ(messages.asked().size(), 2) << "the row is refused on Save, once";
    for (const auto& m : messages.asked())
        EXPECT_TRUE(m.content.contains("Not taken by the office")) << m.content.toStdString();
    EXPECT_TRUE(window.isVisible()) << "the refused edit stays to be put right or cancelled";
    EXPECT_EQ(scalar("SELECT BILLINGNO FROM SYSTEMOPT").toString(), "BI000001");
    EXPECT_EQ(scalar("SELECT REPORTTITLE FROM REPORTS").toString(), "Billing Document");
}

// A value the row cannot take, typed and saved with the mouse as a user does: one message, the
// window stays with the field shown, focused and holding what was typed; Escape does not drop it;
// put right, Save stores it and closes.
TEST_F(SystemSettingsWindow, ARefusedValueGivesOneMessageAndTheWindowKeepsItToBePutRight)
{
    // The cases share one row and run in order, so what a setup or a good save leaves behind
    // carries over. The last case has no setup and still expects one notice, because ACCOUNTSLINK
    // = 2 stays from the case before it. Length cases type one character too many, such as 73
    // where 72 fit, and are put right at exactly the limit.
    const struct {
        const char* setup; // SQL run before the window opens (empty: none)
        int page;
        const char* field;
        QString typed, fixed;
        QString message;
        maker::TTaskDialogIcon icon;
        int savedNotices = 0; // the Palladium link's check after a good save
    } cases[] = {
        {"", 3, "edtPOP3SUBJECT", QString(101, 's'), QString(100, 's'),
         "The text for \"Process with subject\" is too long: at most 100 characters fit, and it has 101.", maker::tiWarning},
        {"", 2, "edtSMTPSERVER", QString(313, 'm'), "mail.practice.test",
         "The text for \"SMTP Server\" is too long: at most 100 characters fit, and it has 313.", maker::tiWarning},
        {"", 0, "edtBILLINGNO", "BI0000001", "BI000002",
         "The text for \"Next billing no\" is too long: at most 8 characters fit, and it has 9.", maker::tiWarning},
        {"", 3, "edtPOP3PWD", QString(101, 'q'), QString(100, 'q'),
         "The text for \"POP3 user password\" is too long: at most 100 characters fit, and it has 101.", maker::tiWarning},
        {"UPDATE SYSTEMOPT SET ACCOUNTSLINK = 1", 0, "edtBILLINGNO", "BI0001", "BI000003", kPastelBillNumberMessage,
         maker::tiInformation},
        // the ledger log-in is stored enciphered, longer than typed: what fits is counted as typed
        {"UPDATE SYSTEMOPT SET ACCOUNTSLINK = 2, CREDITNO = 'CN000001'", 1, "edtACCOUNTPWD", QString(73, 'p'), QString(72, 'p'),
         "The text for \"User Password\" is too long: at most 72 characters fit, and it has 73.", maker::tiWarning, 1},
        {"", 1, "edtACCOUNTUSER", QString(73, 'u'), QString(72, 'u'),
         "The text for \"Connect with user\" is too long: at most 72 characters fit, and it has 73.", maker::tiWarning, 1},
    };
    // A stored value as typed: the ledger log-in is enciphered, the mail passwords scrambled.
    const auto typedOf = [](const QString& column, const QString& stored) {
        // The ACCOUNT test must come first, since ACCOUNTPWD also ends in PWD but is enciphered,
        // not scrambled. For the mail passwords, scrambling the stored text a second time gives
        // back what was typed.
        if (column.startsWith("ACCOUNT"))
            return RevealSecret(stored);
        return column.endsWith("PWD") ? maker::ScrambleText(stored) : stored;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        if (*c.setup)
            exec(c.setup);
        // Dropping the three-letter prefix of the object name leaves the column name: edtPOP3PWD
        // gives POP3PWD.
        const QString column = QString::fromLatin1(c.field).mid(3);
        // A column that was not filled reads as empty text, so the comparison after the refusal
        // works for it too.
        const QString before = scalar("SELECT COALESCE(" + column + ", '') FROM SYSTEMOPT").toString();
        TfrmSystemOpt window;
        window.resize(720, 560);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTabBar* tabs = window.pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.page).center());
        auto* field = find<QLineEdit>(window, c.field);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, c.typed);
        // Save is clicked from another page on purpose: the later check of the current index then
        // proves that the refusal brought the field's page back.
        QTest::mouseClick(window.pages()->tabBar(), Qt::LeftButton, {}, tabs->tabRect(4).center()); // looks elsewhere
        // Earlier cases have already added messages, so this case counts from here.
        const qsizetype shown = messages.asked().size();
        QTest::mouseClick(find<QPushButton>(window, "btnSave"), Qt::LeftButton);
        ASSERT_EQ(messages.asked().size(), shown + 1) << "one message for one refusal";
        EXPECT_EQ(messages.asked().last().content, c.message);
        EXPECT_EQ(messages.asked().last().icon, c.icon);
        EXPECT_TRUE(window.isVisible()) << "the window keeps what was typed";
        EXPECT_EQ(window.pages()->currentIndex(), c.page);
        EXPECT_EQ(field->text(), c.typed);
        EXPECT_EQ(scalar("SELECT COALESCE(" + column + ", '') FROM SYSTEMOPT").toString(), before);
        window.grab().save(QDir::currentPath() + "/screenshots/system_settings_refused_" + column.toLower() + ".png");

        EXPECT_TRUE(field->hasFocus());
        QTest::keyClick(&window, Qt::Key_Escape);
        // Escape tries to save as well, so the same value is refused again and a second message
        // follows.
        EXPECT_EQ(messages.asked().size(), shown + 2);
        EXPECT_TRUE(window.isVisible()) << "Escape does not drop it either";

        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, c.fixed);
        QTest::mouseClick(find<QPushButton>(window, "btnSave"), Qt::LeftButton);
        // The good save adds nothing but the notices of the ledger link: for edtACCOUNTPWD that
        // makes shown + 3.
        EXPECT_EQ(messages.asked().size(), shown + 2 + c.savedNotices);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(typedOf(column, scalar("SELECT " + column + " FROM SYSTEMOPT").toString()), c.fixed);
    }
}
