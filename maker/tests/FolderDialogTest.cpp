/*
 * Drives the folder dialog, the message box and the window helpers with simulated clicks and keys.
 * The modal calls block until their dialog closes, so a test first queues its user action with
 * WhenModalShows and then makes the call; the action runs inside the dialog's own event loop,
 * checks what is shown and closes it. The result is examined after the call returns. The
 * placement, focus and MDI tests need no modal dialog and call the functions directly.
 */
#include "maker/FolderDialog.h"
#include "maker/ZYNForms.h"
#include "maker/tests/PrintQString.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace maker;

namespace {

// Runs `user` on the modal dialog once it is up.
void WhenModalShows(std::function<void(QWidget*)> user)
{
    // A zero timer fires only when an event loop runs, here the one the modal call starts, so this
    // must be called before that call. The lambda keeps its own copy of user, as the parameter is
    // gone by then.
    QTimer::singleShot(0, [user] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        user(modal);
    });
}

// Picks folder in the folder dialog as a user would: opens it and presses the choose button.
void ChooseFolder(QWidget* modal, const QString& folder)
{
    auto* chooser = modal->findChild<QFileDialog*>();
    ASSERT_NE(chooser, nullptr);
    chooser->setDirectory(folder);
    // buttonBox and, further down, fileNameEdit are object names inside Qt's own widget-based file
    // dialog; a native platform dialog would have no such children to find.
    auto* buttons = chooser->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    QPushButton* choose = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(choose, nullptr);
    QTest::mouseClick(choose, Qt::LeftButton);
}

} // namespace

TEST(FolderDialogPlacement, TableOfPositions)
{
    const QSize dialog(400, 300);
    const QRect owner(100, 50, 800, 600), screen(0, 0, 1920, 1080);
    struct Case {
        TDialogPosition position;
        int x, y;
        QPoint expected;
    };
    // With a 400 x 300 dialog: the default is the owner's corner plus 20 each way (100+20, 50+20);
    // the screen centre is ((1920-400)/2, (1080-300)/2) = (760, 390); the owner's centre is
    // (100+(800-400)/2, 50+(600-300)/2) = (300, 200). Given coordinates are taken as they are,
    // except that a negative one becomes 0.
    const Case cases[] = {
        {fdpDefault, 0, 0, {120, 70}},
        {fdpScreenCenter, 0, 0, {760, 390}},
        {fdpXY, 30, 40, {30, 40}},
        {fdpXY, -50, 40, {0, 40}},
        {fdpXY, 10, -1, {10, 0}},
        {fdpParentFormCenter, 0, 0, {300, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderDialogPlacement(c.position, dialog, owner, screen, c.x, c.y), c.expected) << c.position;
}

TEST(TFolderDialog, ChoosingAFolderSetsDirectory)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("updates/7.1"));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    const QString target = QDir(root.filePath("updates/7.1")).canonicalPath();
    TFolderDialog dialog;
    EXPECT_EQ(dialog.Directory, QDir::currentPath());
    dialog.Title = "Selected shared reports folder";
    dialog.Caption = "Shared Reports folder";
    dialog.Directory = root.path();
    dialog.Options = fdoNewDialogStyle | fdoNoNewFolderButton;
    // Capturing by reference works because the action runs while Execute is still blocking, with
    // target alive.
    WhenModalShows([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Shared Reports folder");
        EXPECT_EQ(modal->findChild<QLabel*>("lblTitle")->text(), "Selected shared reports folder");
        auto* chooser = modal->findChild<QFileDialog*>();
        EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(root.path()).canonicalPath());
        EXPECT_TRUE(chooser->testOption(QFileDialog::ReadOnly)) << "no new-folder button";
        ChooseFolder(modal, target);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(QDir(dialog.Directory).canonicalPath(), target);
}

TEST(TFolderDialog, MissingStartFolderOpensAtTheCurrentFolderAndCancelKeepsDirectory)
{
    TFolderDialog dialog;
    dialog.Directory = "/no/such/folder/any/more";
    WhenModalShows([](QWidget* modal) {
        auto* chooser = modal->findChild<QFileDialog*>();
        EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir::current().canonicalPath());
        EXPECT_EQ(modal->windowTitle(), "Browse For Folder");
        EXPECT_FALSE(chooser->testOption(QFileDialog::ReadOnly));
        QTest::keyClick(modal->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute());
    // Cancelling keeps even the missing path, although the chooser had opened elsewhere.
    EXPECT_EQ(dialog.Directory, "/no/such/folder/any/more");
}

TEST(SelectUpdateFolder, GivesTheChosenFolderOrNothing)
{
    QTemporaryDir root;
    const QString folder = QDir(root.path()).canonicalPath();
    WhenModalShows([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "ZYN Auto update process");
        EXPECT_EQ(modal->findChild<QLabel*>("lblTitle")->text(), "Please select folder containing update information");
        ChooseFolder(modal, folder);
    });
    EXPECT_EQ(QDir(SelectUpdateFolder()).canonicalPath(), folder);

    WhenModalShows([](QWidget* modal) { QTest::keyClick(modal->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Escape); });
    EXPECT_EQ(SelectUpdateFolder(), "");
}

TEST(PostNextControl, MovesTheFocusToTheNextEnabledControl)
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* disabled = new QLineEdit(&window);
    auto* third = new QLineEdit(&window);
    disabled->setEnabled(false);
    // The controls are the window's children 0, 1 and 2, so they stand at y = 0, 30 and 60.
    for (QWidget* w : {first, disabled, third})
        w->move(0, 30 * window.children().indexOf(w));
    window.show();
    QApplication::setActiveWindow(&window);
    // A control reports the focus only while its window is active, so the checks below have to
    // wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    PostNextControl(&window);
    EXPECT_TRUE(first->hasFocus()) << "the move is posted, not done at once";
    QCoreApplication::processEvents();
    EXPECT_TRUE(third->hasFocus());
}

TEST(ActivateMDIChild, FindsTheChildByNameIgnoringCase)
{
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    for (const char* name : {"frmNonBill", "frmTSEntry", "frmDashBoard"}) {
        auto* form = new QWidget;
        form->setObjectName(name);
        area->addSubWindow(form)->show();
    }
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    EXPECT_TRUE(ActivateMDIChild(area, "FRMTSENTRY"));
    ASSERT_NE(area->activeSubWindow(), nullptr);
    EXPECT_EQ(area->activeSubWindow()->widget()->objectName(), "frmTSEntry");
    EXPECT_FALSE(ActivateMDIChild(area, "frmRepMiss"));
    // A name that matches nothing leaves the active child as it was.
    EXPECT_EQ(area->activeSubWindow()->widget()->objectName(), "frmTSEntry");
}

TEST(MessageDlgDefault, TheGivenResultIsTheDefaultButton)
{
    struct Case {
        TMsgDlgButtons buttons;
        int defaultResult;
        int enterGives;
    };
    // The results are mr values, not the mb bits: mbNo is 2 but mrNoResult is 7, mbAll is 128 but
    // mrAll is 12. Enter presses the default button, so what comes back shows which button that
    // was.
    const Case cases[] = {
        {mbYes | mbNo, mrNoResult, mrNoResult},
        {mbYes | mbNo | mbCancel, mrYesResult, mrYesResult},
        {mbOK | mbCancel, mrCancelResult, mrCancelResult},
        {mbAbort | mbRetry | mbIgnore, mrIgnore, mrIgnore},
        {mbYes | mbAll | mbNoToAll, mrAll, mrAll},
    };
    for (const Case& c : cases) {
        WhenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Replace the file?");
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(MessageDlgDefault("Confirm", "Replace the file?", mtConfirmation, c.buttons, c.defaultResult), c.enterGives)
            << "default " << c.defaultResult;
    }
}
