/*
 * Drives the window for standard email attachments, which keeps parents and their children in a
 * two-level tree backed by the EMLATTACHMENT table. The tests build, save, block and delete
 * entries as a user would, then compare the tree, the table and the messages shown. One test
 * follows the data further: an email queued with a parent is sent to a local mail server, and the
 * names of the attached files are read from what arrives. The tests also watch the workstation's
 * settings file, where the folders allowed for attachments are kept apart from the database.
 */
#include "MailWindowsFixture.h"

#include "desktop/core/MailQueue.h"
#include "desktop/core/MasterData.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/reports/EmailAttachments.h"
#include "desktop/reports/views/ufrmEmlAttachment.h"
#include "testing/smtp/MailServer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

using namespace desktop;

namespace {

class EmailAttachmentsWindow : public MailWindows {
protected:
    // A fatal check, because the tests put their files and expected paths in this folder.
    void SetUp() override
    {
        MailWindows::SetUp();
        ASSERT_TRUE(files.isValid());
    }

    // Writes a small real file whose content is its own name. The check on opening is an EXPECT
    // because a fatal ASSERT can't be used in a function that returns a value.
    QString file(const QString& name)
    {
        const QString path = QDir(files.path()).absoluteFilePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toLatin1());
        return path;
    }

    // Names an entry and its file as a user does: the name typed, Enter, the file from the dialog.
    void describe(TfrmEmlAttachment& w, const QString& name, const QString& path)
    {
        // The name is typed without selecting first, so it expects the empty name field of a new
        // entry. The file dialog is replaced by a function returning the path before F5 asks for
        // it.
        w.details()->setFocus();
        QTest::keyClicks(w.details(), name);
        QTest::keyClick(w.details(), Qt::Key_Return);
        w.chooseFile = [path](QWidget*) { return path; };
        QTest::keyClick(&w, Qt::Key_F5);
    }

    // The tree as text: "name" for a parent, "  name" for a child.
    static QStringList treeText(TfrmEmlAttachment& w)
    {
        QStringList lines;
        for (int i = 0; i < w.tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* parent = w.tree()->topLevelItem(i);
            lines << parent->text(0);
            for (int c = 0; c < parent->childCount(); ++c)
                lines << "  " + parent->child(c)->text(0);
        }
        return lines;
    }

    // The name must be unique in the whole tree, children included. A failed ASSERT leaves just
    // this helper, not the calling test.
    static void select(TfrmEmlAttachment& w, const QString& name)
    {
        const auto found = w.tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        w.tree()->setCurrentItem(found[0]);
    }

    // The folder and its files are removed with the fixture, so they last through the sending of
    // the email.
    QTemporaryDir files;
};

} // namespace

TEST_F(EmailAttachmentsWindow, ParentsAndChildrenAreBuiltByKeyboardAndTheQueueSendsTheUnblockedOnes)
{
    TfrmEmlAttachment w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.windowTitle(), "Email Attachments");
    QTest::mouseClick(w.button("Add Parent"), Qt::LeftButton);
    describe(w, "Terms", file("terms.pdf"));
    QTest::mouseClick(w.button("Add Child"), Qt::LeftButton); // at once under the new parent
    describe(w, "Price list", file("prices.pdf"));
    QTest::mouseClick(w.button("Add Child"), Qt::LeftButton); // from a child: a sibling
    describe(w, "Map", file("map.pdf"));
    w.blocked()->setFocus();
    // Space ticks the box while Map is the current entry, so Map is the one that must be missing
    // from the email.
    QTest::keyClick(w.blocked(), Qt::Key_Space);
    QTest::mouseClick(w.button("Add Parent"), Qt::LeftButton);
    describe(w, "Brochure", file("brochure.pdf"));
    QTest::mouseClick(w.button("Save"), Qt::LeftButton);

    EXPECT_EQ(treeText(w), QStringList({"Brochure", "Terms", "  Map", "  Price list"})); // by name
    // Children point to their parent through MAINID, which holds the parent's SUBID, while a
    // parent has -1 there. The number is read back rather than assumed, and is used again below
    // for the queued email.
    const QString terms = scalar("SELECT SUBID FROM EMLATTACHMENT WHERE DETAILS = 'Terms'");
    // Ordering by SUBID gives the order of entry, unlike the tree above, which sorts by name.
    EXPECT_EQ(column("SELECT DETAILS || ':' || MAINID || ':' || BLOCKED FROM EMLATTACHMENT ORDER BY SUBID"),
              QStringList({"Terms:-1:0", "Price list:" + terms + ":0", "Map:" + terms + ":1", "Brochure:-1:0"}));
    EXPECT_EQ(scalar("SELECT ATTACHMENT FROM EMLATTACHMENT WHERE DETAILS = 'Map'"), QDir(files.path()).absoluteFilePath("map.pdf"));
    EXPECT_TRUE(shown().isEmpty()) << shown().join("; ").toStdString();
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(w.grab().save(QDir::currentPath() + "/screenshots/frmEmlAttachment.png"));
    w.close();
    EXPECT_FALSE(w.isVisible());

    // the folder of the files chosen here is one this workstation sends attachments from
    EXPECT_EQ(LoadBillSettings(SettingsFileName()).attachmentFolders, QStringList({files.path()}));

    // a document queued with the parent goes out with the parent and its unblocked child
    testsupport::MailServer server({});
    // Points the mail settings in the database at the local test server, on the port it happens to
    // listen on.
    run(QString("UPDATE SYSTEMOPT SET TBEMAILADDR = 'billing@practice.test', SMTPSERVER = '127.0.0.1', SMTPPORTNO = %1, "
                "SMTPAUTH = 1, SMTPSSL = 1").arg(server.port()));
    const QString document = pdfFolder() + "BI000001.pdf";
    QFile pdf(document);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4");
    pdf.close();
    // The queue row names only the parent. Its children have to be found when the email is sent.
    insert("EMAILSEND", {{"ATTACHFILE", document}, {"ACCOUNT", "C1"}, {"RECTYPE", 1}, {"EMAILSENT", 0}, {"EMLATTACHMENT", terms}});
    ASSERT_TRUE(SendQueuedEmails(false));
    ASSERT_EQ(server.messages().size(), 1);
    QStringList names;
    // Takes the name after filename=, with or without an opening quote, up to the next quote,
    // semicolon or line break.
    static const QRegularExpression fileName(QStringLiteral("filename=\"?([^\";\r\n]+)"));
    for (auto it = fileName.globalMatch(QString::fromLatin1(server.messages()[0].content)); it.hasNext();)
        names << it.next().captured(1);
    // Keeps each name once, even if the message source carries it several times. Brochure is
    // absent because it belongs to another parent.
    names.removeDuplicates();
    EXPECT_EQ(names, QStringList({"BI000001.pdf", "prices.pdf", "terms.pdf"}));
}

TEST_F(EmailAttachmentsWindow, AParentWithChildrenIsDeletedOnlyAfterThem)
{
    insert("EMLATTACHMENT", {{"MAINID", -1}, {"SUBID", 1}, {"DETAILS", "Group"}});
    insert("EMLATTACHMENT", {{"MAINID", 1}, {"SUBID", 2}, {"DETAILS", "Member"}});
    TfrmEmlAttachment w;
    select(w, "Group");
    // No is tried first and is also the default button, so pressing Enter by reflex deletes
    // nothing. After Yes the parent is still refused while a child points to it, and both rows
    // remain.
    messages.answer(maker::mrNo);
    QTest::mouseClick(w.button("Delete..."), Qt::LeftButton);
    EXPECT_EQ(messages.asked().last().instruction, kAttachmentDeleteQuestion);
    EXPECT_EQ(messages.asked().last().defaultButton, maker::mrNo);
    messages.answer(maker::mrYes);
    QTest::mouseClick(w.button("Delete..."), Qt::LeftButton);
    EXPECT_EQ(shown().last(), kAttachmentChildrenFirst);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMLATTACHMENT"), "2");

    // With the child gone first, the same click on the parent goes through.
    select(w, "Member");
    messages.answer(maker::mrYes);
    QTest::mouseClick(w.button("Delete..."), Qt::LeftButton);
    select(w, "Group");
    messages.answer(maker::mrYes);
    QTest::mouseClick(w.button("Delete..."), Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMLATTACHMENT"), "0");
    EXPECT_TRUE(treeText(w).isEmpty());
}

TEST_F(EmailAttachmentsWindow, ARefusedPostIsShownAndKeptAlsoOnCloseAndCancelledDialogsChangeNothing)
{
    insert("EMLATTACHMENT", {{"MAINID", -1}, {"SUBID", 1}, {"DETAILS", "Terms"}, {"ATTACHMENT", "/old/terms.pdf"}});
    TfrmEmlAttachment w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    select(w, "Terms");
    // An empty path stands for a cancelled file dialog, and the stored path has to survive it.
    w.chooseFile = [](QWidget*) { return QString(); };
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(scalar("SELECT ATTACHMENT FROM EMLATTACHMENT"), "/old/terms.pdf");

    const QString tooLong(60, 'x'); // the name holds 50
    w.details()->setFocus();
    w.details()->selectAll();
    QTest::keyClicks(w.details(), tooLong);
    QTest::mouseClick(w.button("Save"), Qt::LeftButton);
    ASSERT_EQ(shown().size(), 1);
    // The refused row stays in editing with the typed text, so the user can shorten it rather than
    // type it again.
    EXPECT_TRUE(Editing(w.rules().data()));
    EXPECT_EQ(w.details()->text(), tooLong);
    // Escape tries to post the row once more, which brings the second message and keeps the window
    // open. After Cancel has restored the stored name nothing is pending, and the same key closes
    // the window.
    QTest::keyClick(w.details(), Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible()) << "Esc does not throw the typed name away";
    EXPECT_EQ(shown().size(), 2);
    QTest::mouseClick(w.button("Cancel"), Qt::LeftButton);
    EXPECT_EQ(w.details()->text(), "Terms");
    QTest::keyClick(w.details(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(scalar("SELECT DETAILS FROM EMLATTACHMENT"), "Terms");
}

TEST_F(EmailAttachmentsWindow, AChildNeedsAParentAndTheActionOpensTheWindowModally)
{
    // Shows that the callback really ran; without it the test would pass even if no modal window
    // ever appeared.
    bool reached = false;
    // Has to be set up before the action is triggered, because trigger does not return while the
    // modal window is open. For the same reason the callback must end by clicking Close.
    testing_support::WhenModal<TfrmEmlAttachment>(desk.get(), [&](TfrmEmlAttachment* w) {
        reached = true;
        QTest::mouseClick(w->button("Add Child"), Qt::LeftButton);
        EXPECT_EQ(shown(), QStringList({kAttachmentNoParent}));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMLATTACHMENT"), "0");
        QTest::mouseClick(w->button("Close"), Qt::LeftButton);
    });
    desk->Action("setup_EmlAttachment")->trigger();
    EXPECT_TRUE(reached);
}

// Only a file given in this window on this workstation makes its folder one the workstation sends
// attachments from: editing a row whose file another database user wrote does not.
TEST_F(EmailAttachmentsWindow, OnlyAFileGivenHereAddsItsFolder)
{
    // One folder comes from a path already in the database, the other from a path typed in this
    // window. Neither file is created, so the test depends on the paths alone.
    QTemporaryDir elsewhere, typed;
    const QString planted = QDir(elsewhere.path()).filePath("private.txt");
    insert("EMLATTACHMENT", {{"MAINID", -1}, {"SUBID", 1}, {"DETAILS", "Terms"}, {"ATTACHMENT", planted}});
    TfrmEmlAttachment w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    select(w, "Terms");
    w.details()->setFocus();
    // Typed without selecting, so the text is added to the stored name. Name and blocked flag
    // change here, but the path does not, and the list of folders must stay empty.
    QTest::keyClicks(w.details(), " and conditions");
    w.blocked()->setFocus();
    QTest::keyClick(w.blocked(), Qt::Key_Space);
    QTest::mouseClick(w.button("Save"), Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT DETAILS || ':' || BLOCKED FROM EMLATTACHMENT"), "Terms and conditions:1");
    EXPECT_TRUE(LoadBillSettings(SettingsFileName()).attachmentFolders.isEmpty());

    const QString file = QDir(typed.path()).filePath("terms.pdf");
    w.attachment()->setFocus();
    w.attachment()->selectAll();
    QTest::keyClicks(w.attachment(), file);
    QTest::mouseClick(w.button("Save"), Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT ATTACHMENT FROM EMLATTACHMENT"), file);
    // The folder of the replaced path must not appear here, although the row pointed to it until
    // this save.
    EXPECT_EQ(LoadBillSettings(SettingsFileName()).attachmentFolders, QStringList({typed.path()}));
    EXPECT_TRUE(shown().isEmpty()) << shown().join("; ").toStdString();
}
