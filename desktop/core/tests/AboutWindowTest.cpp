/*
 * Drives the About box, its system information dialog and the main window's Help_About action as a
 * user would, with clicks and keys. The fixture provides the application object, a temporary data
 * folder, and the title and version that the box displays. Addresses are caught by a URL handler
 * and messages by a scripted recorder, so the tests can compare what would have been opened or
 * said. For modal dialogs a callback is registered before the click or trigger that opens them; it
 * copies what is needed into locals and closes the dialog.
 */
#include "desktop/core/views/SystemInformationDialog.h"
#include "desktop/core/views/ufrmAbout.h"
#include "desktop/core/views/ufrmDesktop.h"

#include "desktop/core/tests/WidgetTestApp.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "maker/ZYNVersion.h"
#include "maker/zynTaskDialog.h"
#include "testing/ui/WindowTesting.h"

#include <QAction>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// Receives the addresses the desktop is asked to open, instead of a browser, mail or file program.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, "open", so that method must stay a slot of a Q_OBJECT
    // class. While the object lives, openUrl calls for the three schemes end up in the list.
    OpenedAddresses()
    {
        for (const char* scheme : {"https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedAddresses() override
    {
        // The handlers are removed before the object goes, or Qt would be left with a registration
        // for a receiver that no longer exists.
        for (const char* scheme : {"https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened;

public slots:
    void open(const QUrl& address) { opened << address.toString(); }
};

// A picture that cannot be saved fails the test without stopping it, as EXPECT carries on.
void SaveScreenshot(QWidget* w, const QString& name)
{
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/screenshots/" + name));
}

class AboutWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before a window is built, so that a data folder looked up from here on lies in the
        // temporary folder and not in the user's home.
        qputenv("XDG_DATA_HOME", temp.filePath("data").toUtf8());
        maker::SetApplicationTitle(QStringLiteral("Vaza vud Udurivo (ZYN719)"));
        QCoreApplication::setApplicationVersion(maker::BuildVersion()); // as the program does
    }
    std::unique_ptr<QApplication> app = desktop_tests::EnsureWidgetApp();
    QTemporaryDir temp;
};

} // namespace

TEST_F(AboutWindow, ButtonsByProductNumberAndSettingsFolder)
{
    // The two buttons follow separate rules: a product number above zero shows the download
    // button, a folder that is not blank shows the folder button. The last row has three spaces as
    // its folder, which counts as blank.
    const struct {
        int product;
        const char* folder;
        bool download, userFolder;
    } cases[] = {
        {719, "/srv/zyn/settings/", true, true},
        {0, "/srv/zyn/settings/", false, true},
        {-3, "", false, false},
        {719, "   ", true, false},
    };
    for (const auto& c : cases) {
        TfrmAbout about;
        about.ProductNumber = c.product;
        about.SettingsFolder = QString::fromLatin1(c.folder);
        // Must come before the checks, since isVisible is false for a child whose window is not
        // shown, whatever the button's own state.
        about.show();
        EXPECT_EQ(about.btnDownload->isVisible(), c.download) << c.product << c.folder;
        EXPECT_EQ(about.btnUserFolder->isVisible(), c.userFolder) << c.product << c.folder;
        EXPECT_TRUE(about.btnSysInfo->isVisible());
        if (c.userFolder) {
            EXPECT_EQ(about.btnUserFolder->toolTip(), QString::fromLatin1(c.folder));
        }
        // Holds for the first row alone, so the picture is written once.
        if (c.download && c.userFolder)
            SaveScreenshot(&about, "frmAbout.png");
    }
}

TEST_F(AboutWindow, NamesTheApplicationAndItsVersionAndClosesByKeyboard)
{
    TfrmAbout about;
    about.show();
    // Without an active window QApplication::focusWidget() returns null, and both the focus check
    // and the later key press depend on it.
    QApplication::setActiveWindow(&about);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.appLabel->text(), "Vaza vud Udurivo (ZYN719)");
    EXPECT_EQ(about.lbl_version->text(), maker::BuildVersion());
    // The closing year is taken from the clock at run time, so the expectation moves on with the
    // calendar.
    EXPECT_TRUE(about.lblNotice->text().contains(QStringLiteral("2001-%1 ZYN Tolvan").arg(QDate::currentDate().year())));
    EXPECT_EQ(QApplication::focusWidget(), about.btnOK);
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());

    TfrmAbout again;
    again.show();
    QApplication::setActiveWindow(&again);
    // The key goes to whichever widget has the focus, so this also proves that the OK button has
    // it when the box opens.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // presses OK
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

TEST_F(AboutWindow, LinksOpenTheConfiguredAddresses)
{
    OpenedAddresses addresses;
    TfrmAbout about;
    about.ProductNumber = 719;
    about.SettingsFolder = temp.path() + "/settings/";
    about.Links.downloadPage = "https://downloads.example.com/prddownload/zyntolvanesd.php";
    about.Links.facebook = "https://facebook.example.com/zyn";
    about.Links.twitter = "https://twitter.example.com/zyn";
    about.Links.linkedIn = "https://linkedin.example.com/zyn";
    about.show();
    for (QPushButton* button : {about.btnDownload, about.btnUserFolder, about.btnFacebook, about.btnTwitter, about.btnLinkedIn})
        QTest::mouseClick(button, Qt::LeftButton);
    // The signal is emitted directly, which spares the test from finding the link's position
    // inside the label's text.
    emit about.lblContact->linkActivated(QStringLiteral("mailto:") + about.Links.salesEmail);
    // The order is that of the clicks, with the mail link last. The download address gains
    // "?prdid=" and the product number, and the folder arrives as a file URL.
    EXPECT_EQ(addresses.opened, QStringList({"https://downloads.example.com/prddownload/zyntolvanesd.php?prdid=719",
                                             QUrl::fromLocalFile(temp.path() + "/settings/").toString(),
                                             "https://facebook.example.com/zyn", "https://twitter.example.com/zyn",
                                             "https://linkedin.example.com/zyn", "mailto:sales@zyntolvan.com"}));
    EXPECT_TRUE(about.lblContact->text().contains("https://www.zyntolvan.com")); // the shipped web site
}

TEST_F(AboutWindow, AnAddressThatCannotBeOpenedIsReported)
{
    // A desktop without a program for addresses: nothing on the search path.
    const QByteArray path = qgetenv("PATH");
    // Declared before the restoring object, so it is destroyed after it: PATH is put back first
    // and then the folder is removed. The restore also runs when an ASSERT leaves the test early.
    QTemporaryDir emptyPath;
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restore{path};
    // Checks the premise before the click; if a program were still found, the test would stop here
    // and not start it.
    ASSERT_TRUE(QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty());
    maker::ScriptedTaskMessages messages;
    TfrmAbout about;
    about.Links.facebook = QStringLiteral("https://facebook.example.com/zyn");
    about.show();
    QTest::mouseClick(about.btnFacebook, Qt::LeftButton);
    // An ASSERT, because front() on an empty list in the next check would be undefined.
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked().front().content,
              "https://facebook.example.com/zyn cannot be opened: this desktop has no program set up to open it.");
}

TEST_F(AboutWindow, SystemInformationShowsTheComponentsFacts)
{
    TfrmAbout about;
    about.show();
    QHash<QString, QString> facts;
    // Registered before the click, since a modal dialog holds the clicking code until it is
    // closed. The callback therefore has to close it, here with Escape, and the facts are kept in
    // a local for the checks that follow.
    testing_support::WhenModal<SystemInformationDialog>(&about, [&](SystemInformationDialog* info) {
        for (int row = 0; row < info->grdFacts->rowCount(); ++row)
            facts.insert(info->grdFacts->item(row, 0)->text(), info->grdFacts->item(row, 1)->text());
        info->resize(720, 560);
        SaveScreenshot(info, "frmSystemInformation.png");
        QTest::keyClick(info, Qt::Key_Escape);
    });
    QTest::mouseClick(about.btnSysInfo, Qt::LeftButton);
    EXPECT_EQ(facts.value("File version"), maker::BuildVersion());
    EXPECT_EQ(facts.value("Product version"), maker::BuildVersion());
    EXPECT_FALSE(facts.value("Operating system").isEmpty());
    EXPECT_NE(facts.value("Operating system"), "Unknown");
    EXPECT_FALSE(facts.value("Computer name").isEmpty());
    EXPECT_TRUE(facts.value("Temporary folder").endsWith('/'));
    EXPECT_TRUE(about.isVisible()); // back in the About box
}

TEST_F(AboutWindow, TheMainWindowsHelpAboutShowsTheProgramsBox)
{
    TfrmDesktop desktop; // not shown: its start-up would run
    ASSERT_TRUE(desktop.Action("Help_About")->isEnabled()); // also while no database is open
    // Filled inside the callback while the box is open; the starting values differ from the
    // expected ones, so a callback that did not run fails the test.
    int product = 0;
    QString folder;
    bool download = false;
    testing_support::WhenModal<TfrmAbout>(&desktop, [&](TfrmAbout* about) {
        product = about->ProductNumber;
        folder = about->SettingsFolder;
        download = about->btnDownload->isVisible();
        SaveScreenshot(about, "frmAbout_fromMainWindow.png");
        QTest::mouseClick(about->btnOK, Qt::LeftButton);
    });
    desktop.Action("Help_About")->trigger();
    EXPECT_EQ(product, 719);
    EXPECT_EQ(folder, maker::SettingsFolder());
    EXPECT_TRUE(download);
}

#include "AboutWindowTest.moc"
