/*
 * Exercises the window that lists queued and sent documents, from the mailbox list and the grid
 * down to the mail handed to a local test server. Rows are put straight into EMAILSEND, the window
 * is opened through its desktop action, and results are read from the grid, the database, the
 * server and the messages shown. The grid is read again when the mailbox changes or after a send
 * from the Outbox, so several checks look at it before and after such a reload.
 */
#include "MailWindowsFixture.h"

#include "desktop/core/SettingsFile.h"
#include "desktop/core/views/GridLayouts.h"
#include "desktop/reports/EmailQueue.h"
#include "desktop/reports/views/ufrmEmailSend.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "testing/smtp/MailServer.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

using namespace desktop;

namespace {

class EmailSendWindow : public MailWindows {
protected:
    void SetUp() override
    {
        // The base class goes first, as the statements below need its database. The loopback
        // address keeps sent mail on this machine, and attachment 5 is the one that queue() calls
        // refer to when they expect "Terms" in the grid.
        MailWindows::SetUp();
        run("UPDATE SYSTEMOPT SET TBEMAILADDR = 'billing@practice.test', SMTPSERVER = '127.0.0.1'");
        insert("EMLATTACHMENT", {{"MAINID", -1}, {"SUBID", 5}, {"DETAILS", "Terms"}, {"BLOCKED", 0}});
    }

    // A document file in the PDF folder, queued (or already sent) for the account.
    void queue(const QString& billNo, const QString& account, int recType, int sent = 0, const QVariant& attachment = {})
    {
        // The file is really written, since sending and opening both work on the path stored in
        // the row. A sent row also gets a fixed date, 9 March 2026 at 10:30, which the grid shows
        // as 09/03/2026; a queued row has a null date.
        const QString path = pdfFolder() + billNo + ".pdf";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 " + billNo.toLatin1());
        file.close();
        insert("EMAILSEND", {{"ATTACHFILE", path}, {"ACCOUNT", account}, {"RECTYPE", recType}, {"EMAILSENT", sent},
                             {"EMAILDATE", sent ? QVariant(QDateTime(QDate(2026, 3, 9), QTime(10, 30))) : QVariant()},
                             {"EMLATTACHMENT", attachment}});
    }

    // The shown values of one field, in the order shown.
    static QStringList shownValues(TfrmEmailSend& w, const QString& field)
    {
        // Reads through the focused row, so the focus ends on the last row shown. A test that goes
        // on to act on a particular row has to focus it again.
        QStringList values;
        for (int r = 0; r < w.grid()->shownRowCount(); ++r) {
            w.grid()->focusRow(r);
            values << w.grid()->focusedValue(field).toString();
        }
        return values;
    }

    // Focuses the shown row of the account.
    static void focusAccount(TfrmEmailSend& w, const QString& account)
    {
        // Stops at the first match, which makes it unsuitable where two rows share an account.
        // Without a match the test is marked as failed but continues, with the last row focused.
        for (int r = 0; r < w.grid()->shownRowCount(); ++r) {
            w.grid()->focusRow(r);
            if (w.grid()->focusedValue("ACCOUNT").toString() == account)
                return;
        }
        ADD_FAILURE() << account.toStdString();
    }

    void chooseMailbox(TfrmEmailSend& w, Qt::Key key)
    {
        // The Outbox stands above Sent Items, so Down leads to the sent rows and Up leads back;
        // the change also reloads the grid.
        w.mailboxes()->setFocus();
        QTest::keyClick(w.mailboxes(), key);
    }
};

} // namespace

TEST_F(EmailSendWindow, TheMailboxesShowTheQueueAndATickMovesTheRowAtTheNextReload)
{
    // Three kinds of row: C1 is queued with an address and an attachment, ZZ9 is queued but has no
    // customer record, and C3 is already sent.
    queue("BI000001", "C1", 1, 0, 5);
    queue("CF000001", "ZZ9", 2);
    queue("BI000000", "C3", 1, 1);
    auto* w = openChild<TfrmEmailSend>("Process_EmailDocs");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Fee eMail Documents");
    EXPECT_EQ(w->shownMailbox(), Mailbox::Outbox);
    EXPECT_EQ(shownValues(*w, "ACCOUNT"), QStringList({"C1", "ZZ9"}));
    EXPECT_EQ(shownValues(*w, "NAME"), QStringList({"First Customer", ""}));
    EXPECT_EQ(shownValues(*w, "DOCSEMAIL"), QStringList({"docs@first.example", "No e-mail address: not sent"}))
        << "a row the queue cannot send says why";
    EXPECT_EQ(shownValues(*w, "DOCUMENTTYPE"), QStringList({"Fee Invoice", "Fee Credit"}));
    EXPECT_EQ(shownValues(*w, "DETAILS"), QStringList({"Terms", ""}));
    w->parentWidget()->resize(1150, 420);
    screenshot(w->parentWidget(), "frmEmailSend");

    chooseMailbox(*w, Qt::Key_Down);
    EXPECT_EQ(w->shownMailbox(), Mailbox::SentItems);
    EXPECT_EQ(shownValues(*w, "ACCOUNT"), QStringList({"C3"}));
    EXPECT_EQ(shownValues(*w, "DOCSEMAIL"), QStringList({""})) << "sent rows show their addresses as they are";
    EXPECT_EQ(shownValues(*w, "EMAILDATE"), QStringList({"09/03/2026"}));

    // Space on a row of the Outbox ticks it: stored at once, moved at the next reload
    chooseMailbox(*w, Qt::Key_Up);
    focusAccount(*w, "C1");
    w->grid()->view()->setFocus();
    QTest::keyClick(w->grid()->view(), Qt::Key_Space);
    EXPECT_EQ(scalar("SELECT EMAILSENT FROM EMAILSEND WHERE ACCOUNT = 'C1'"), "1");
    // The database already says sent, yet the row stays in the Outbox until the mailbox changes,
    // so a mistaken tick can still be undone where it was made.
    EXPECT_EQ(shownValues(*w, "ACCOUNT"), QStringList({"C1", "ZZ9"}));
    // Reading the accounts moved the focus to ZZ9, and the check box follows the focused row.
    focusAccount(*w, "C1");
    EXPECT_TRUE(w->emailSent()->isChecked());
    chooseMailbox(*w, Qt::Key_Down);
    EXPECT_EQ(shownValues(*w, "ACCOUNT"), QStringList({"C1", "C3"}));

    // cleared in Sent Items, the row is queued again
    focusAccount(*w, "C3");
    EXPECT_TRUE(w->emailSent()->isChecked());
    w->emailSent()->setFocus();
    QTest::keyClick(w->emailSent(), Qt::Key_Space);
    EXPECT_EQ(scalar("SELECT EMAILSENT FROM EMAILSEND WHERE ACCOUNT = 'C3'"), "0");
    chooseMailbox(*w, Qt::Key_Up);
    EXPECT_EQ(shownValues(*w, "ACCOUNT"), QStringList({"C3", "ZZ9"}));
    EXPECT_TRUE(shown().isEmpty()) << shown().join("; ").toStdString();

    // "Reset Grid" puts the designed layout back
    QHeaderView* header = w->grid()->view()->horizontalHeader();
    // The width is noted before the column is dragged 150 pixels wider, so the check does not
    // depend on a fixed number.
    const int designed = header->sectionSize(2);
    header->resizeSection(2, designed + 150);
    QTest::mouseClick(w->findChild<QPushButton*>("btnReset"), Qt::LeftButton);
    EXPECT_EQ(header->sectionSize(2), designed);

    QTest::keyClick(w->grid()->view(), Qt::Key_Escape);
    // Lets events posted by the Esc key be handled before the frames are counted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(desk->mdiArea()->subWindowList().isEmpty()) << "the frame closes with the window";
    EXPECT_TRUE(QFile::exists(GridLayoutFolder() + GridLayoutFileName("frmEmailSend", "cxGridEmail", true))) << "the user's layout is kept";
}

TEST_F(EmailSendWindow, SendGoesThroughTheMailQueueAndAnEmptyQueueSaysSo)
{
    auto* w = openChild<TfrmEmailSend>("Process_EmailDocs");
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->findChild<QPushButton*>("btnSend"), Qt::LeftButton);
    // shown() holds the headline of a message; the longer text is looked up in messages.asked().
    ASSERT_EQ(shown(), QStringList({"No queued emails"}));
    EXPECT_EQ(messages.asked()[0].content, "There are no queued documents to send out");

    // The server must exist before the settings are written, because its port number is known only
    // then.
    testsupport::MailServer server({});
    run(QString("UPDATE SYSTEMOPT SET SMTPPORTNO = %1, SMTPAUTH = 1, SMTPSSL = 1").arg(server.port()));
    run("INSERT INTO EMAILMSG (RECTYPE, MSGSUBJECT, MSGTEXT) VALUES (1, 'Invoice %BILLNO%', 'Attached')");
    queue("BI000001", "C1", 1, 0, 5);
    queue("BI000002", "C3", 1);

    // sent while Sent Items is shown, the view stays as it was until the mailbox changes
    chooseMailbox(*w, Qt::Key_Down);
    // Both new rows are still queued, so Sent Items is empty at this point.
    EXPECT_EQ(w->grid()->shownRowCount(), 0);
    w->saveLocal()->setChecked(false);
    QTest::mouseClick(w->findChild<QPushButton*>("btnSend"), Qt::LeftButton);
    EXPECT_EQ(server.messages().size(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILSEND WHERE EMAILSENT = 1"), "2");
    // Both rows are marked as sent in the database, but the grid was not read again. Changing to
    // the Outbox then shows nothing left to send, and going back to Sent Items finally lists both.
    EXPECT_EQ(w->grid()->shownRowCount(), 0);
    chooseMailbox(*w, Qt::Key_Up);
    EXPECT_EQ(w->grid()->shownRowCount(), 0);
    chooseMailbox(*w, Qt::Key_Down);
    EXPECT_EQ(shownValues(*w, "ACCOUNT"), QStringList({"C1", "C3"}));
    EXPECT_TRUE(QDir(home.filePath("ZYN Tolvan/ZYN719/emlMsg")).entryList(QDir::Files).isEmpty()) << "no local copies when unticked";

    // sent from the Outbox, the Outbox is read again
    queue("BI000003", "C1", 1);
    chooseMailbox(*w, Qt::Key_Up);
    EXPECT_EQ(w->grid()->shownRowCount(), 1);
    w->saveLocal()->setChecked(true);
    QTest::mouseClick(w->findChild<QPushButton*>("btnSend"), Qt::LeftButton);
    // The server keeps count over the whole test: two mails from the first send and one from this.
    EXPECT_EQ(server.messages().size(), 3);
    EXPECT_EQ(w->grid()->shownRowCount(), 0);
    // One file for three mails, as the box was ticked for the last send alone.
    EXPECT_EQ(QDir(home.filePath("ZYN Tolvan/ZYN719/emlMsg")).entryList(QDir::Files).size(), 1);
    // Still just the message from the empty queue at the start; the two successful sends added
    // none.
    EXPECT_EQ(shown(), QStringList({"No queued emails"}));
}

TEST_F(EmailSendWindow, SendWithOnlyAddresslessRowsQueuedNamesTheCustomersWithoutAnAddress)
{
    queue("BI000001", "C2", 1);  // a customer without any address
    queue("CF000001", "ZZ9", 2); // no customer on file
    queue("BI000002", "C2", 1);
    auto* w = openChild<TfrmEmailSend>("Process_EmailDocs");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->grid()->shownRowCount(), 3) << "the Outbox lists them";
    QTest::mouseClick(w->findChild<QPushButton*>("btnSend"), Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].instruction, "The queued emails have no address to go to");
    // C2 has two rows in the queue but is named once, followed by ZZ9, which has no customer
    // record at all.
    EXPECT_EQ(messages.asked()[0].content,
              "The documents in the Outbox stay queued: their customer has no \"Email address for Documents\" and no \"Email "
              "Address\". Give these customers an address, then send again:\r\rC2, ZZ9");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILSEND WHERE EMAILSENT = 0"), "3") << "nothing is sent or dropped";

    // an empty queue still says there is nothing to send
    run("UPDATE EMAILSEND SET EMAILSENT = 1");
    QTest::mouseClick(w->findChild<QPushButton*>("btnSend"), Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(messages.asked()[1].instruction, "No queued emails");
}

TEST_F(EmailSendWindow, TheLocalCopyChoiceStartsCheckedAndIsKeptOnClose)
{
    // In each round Space flips the box, and tick is the state it should end in, so the box must
    // open as the opposite. Round one opens checked, as nothing is stored, and stores false; round
    // two opens unchecked from that value and stores true. The order of the rounds therefore
    // matters.
    const struct {
        bool tick;
        bool stored;
    } cases[] = {{false, false}, {true, true}};
    EXPECT_FALSE(platform::ini::IniFile(SettingsFileName()).ValueExists("SECTION_BILL", "Save_EML_Local"));
    for (const auto& c : cases) {
        auto* w = openChild<TfrmEmailSend>("Process_EmailDocs");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->saveLocal()->isChecked(), !c.tick) << "the last stored choice (checked when none)";
        w->saveLocal()->setFocus();
        QTest::keyClick(w->saveLocal(), Qt::Key_Space);
        // Closing the frame around the window is what writes the choice, so the settings file is
        // read after it.
        EXPECT_TRUE(w->parentWidget()->close());
        EXPECT_EQ(LoadBillSettings(SettingsFileName()).saveEmlLocal, c.stored);
    }
}

TEST_F(EmailSendWindow, OnlyADocumentOfTheDocumentFoldersIsOpened)
{
    queue("BI000001", "C1", 1);
    // Removed with its contents when the test ends, so it has to stay in scope while the window is
    // used.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("tool.pdf");
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    insert("EMAILSEND", {{"ATTACHFILE", outside}, {"ACCOUNT", "C2"}, {"RECTYPE", 1}, {"EMAILSENT", 0}});
    // Inside the PDF folder, but no such file was written.
    insert("EMAILSEND", {{"ATTACHFILE", pdfFolder() + "gone.pdf"}, {"ACCOUNT", "C3"}, {"RECTYPE", 1}, {"EMAILSENT", 0}});
    // Another user sets the settings row's PDF folder to "/" and queues a file of the system: this
    // workstation opens from its own folders only.
    run("UPDATE SYSTEMOPT SET PDFFOLDER = '/'");
    insert("EMAILSEND", {{"ATTACHFILE", "/etc/passwd"}, {"ACCOUNT", "C1"}, {"RECTYPE", 1}, {"EMAILSENT", 0}});
    auto* w = openChild<TfrmEmailSend>("Process_EmailDocs");
    ASSERT_NE(w, nullptr);
    focusAccount(*w, "C3");
    QTest::mouseClick(w->findChild<QPushButton*>("btnOpen"), Qt::LeftButton);
    EXPECT_TRUE(shown().isEmpty()) << "a missing document is not opened, and nothing is shown";
    focusAccount(*w, "C2");
    QTest::mouseClick(w->findChild<QPushButton*>("btnOpen"), Qt::LeftButton);
    // The first message of the test: the missing document before it was passed over silently,
    // while a file that exists outside the folder is refused with a reason.
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].contains("not in the PDF folder")) << shown()[0].toStdString();
    // C1 has two rows here, so the row is found by its path; focusAccount would stop at whichever
    // comes first.
    for (int r = 0; r < w->grid()->shownRowCount(); ++r) {
        w->grid()->focusRow(r);
        if (w->grid()->focusedValue("ATTACHFILE").toString() == "/etc/passwd")
            break;
    }
    QTest::mouseClick(w->findChild<QPushButton*>("btnOpen"), Qt::LeftButton);
    ASSERT_EQ(shown().size(), 2);
    // The refusal names the path, which also proves that the loop above reached the intended row.
    EXPECT_TRUE(shown()[1].contains("/etc/passwd")) << shown()[1].toStdString();

    const struct {
        QString file;
        bool executable;
        // The same file twice, in a permitted folder both times: an empty reason means it may be
        // opened, and setting the owner's execute permission is enough to have it refused.
        bool refused;
    } cases[] = {{pdfFolder() + "BI000001.pdf", false, false}, {pdfFolder() + "BI000001.pdf", true, true}};
    for (const auto& c : cases) {
        QFile::setPermissions(c.file, c.executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   : QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(!RefusedDocumentReason(c.file).isEmpty(), c.refused) << c.executable;
    }
}
