/*
 * Checks the workstation's settings file: connection values kept in global variables, other
 * settings loaded as structures, and the protection of the stored password. A typical test clears
 * the globals, writes or saves an ini file in a temporary folder, loads it and compares. Because
 * the globals outlive a test, they are reset before a load whose result matters, or old values
 * could pass for loaded ones. The last test redirects the user's data folder and follows a
 * password from the shared pass phrase to one of the user's own.
 */
#include "desktop/core/Deployment.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SettingsFile.h"

#include "maker/SpecialFolders.h"
#include "maker/ZYNCommon.h"

#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// The port is set to 0, which is not its default of 10950, so a test can tell that loading has set
// it.
void resetGlobals()
{
    FBClientLibrary.clear();
    FBServerAddress.clear();
    FBProtocol.clear();
    FBAdminUser.clear();
    FBAdminPassword.clear();
    BroadcastPort = 0;
    AutoUpdateFolder.clear();
}

// The file is closed when the function returns, so the text is on disk before the caller loads the
// path. The folder belongs to the caller and must outlive the use of the path.
QString writeFile(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("vozurev.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

} // namespace

TEST(ConnectionSettings, MissingFileGivesTheDefaults)
{
    resetGlobals();
    QTemporaryDir dir;
    LoadConnectionSettings(dir.filePath("none.ini"));
    EXPECT_EQ(BroadcastPort, 10950);
    EXPECT_TRUE(FBAdminUser.isEmpty());
    EXPECT_TRUE(FBServerAddress.isEmpty());
    // Just the end is compared, as the folder of the client library depends on the machine.
    EXPECT_TRUE(FBClientLibrary.endsWith("libfbclient.so")) << FBClientLibrary.toStdString();
}

TEST(ConnectionSettings, BroadcastPortRules)
{
    struct Case {
        const char* file;
        int port;
    };
    // Zero and a missing entry both give 10950, whereas a negative port is a value of its own and
    // is kept.
    const Case cases[] = {
        {"[BroadCast]\nBroadCast_Port=0\n", 10950},
        {"[BroadCast]\nBroadCast_Port=-1\n", -1},
        {"[BroadCast]\nBroadCast_Port=12000\n", 12000},
        {"[Firebird_settings]\nUser=SYSDBA\n", 10950},
    };
    for (const Case& c : cases) {
        resetGlobals();
        QTemporaryDir dir;
        LoadConnectionSettings(writeFile(dir, c.file));
        EXPECT_EQ(BroadcastPort, c.port) << c.file;
    }
}

TEST(ConnectionSettings, RoundTripKeepsThePasswordEnciphered)
{
    resetGlobals();
    QTemporaryDir dir;
    // The file starts with a comment and a section that has nothing to do with the connection, to
    // show that saving changes entries in place and does not write the file anew.
    const QString path = writeFile(dir, "; workstation settings\n[SECTION_BILL]\nBill_Output=2\n");
    FBServerAddress = "DBSRV";
    FBProtocol = "TCP";
    FBAdminUser = "SYSDBA";
    FBAdminPassword = "S3cret'pw";
    FBClientLibrary = "/usr/lib/libfbclient.so";
    BroadcastPort = 12001;
    AutoUpdateFolder = "/srv/updates/";
    SaveConnectionSettings(path);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Looks for a piece of the plain password in the raw bytes, independent of the code that reads
    // settings.
    EXPECT_FALSE(text.contains("S3cret")) << text.toStdString();
    EXPECT_TRUE(text.contains("Bill_Output=2")); // other sections are kept
    EXPECT_TRUE(text.startsWith("; workstation settings"));

    // Cleared so that the values compared below can have come only from the file.
    resetGlobals();
    LoadConnectionSettings(path);
    EXPECT_EQ(FBServerAddress, "DBSRV");
    EXPECT_EQ(FBProtocol, "TCP");
    EXPECT_EQ(FBAdminUser, "SYSDBA");
    EXPECT_EQ(FBAdminPassword, "S3cret'pw");
    EXPECT_EQ(FBClientLibrary, "/usr/lib/libfbclient.so");
    EXPECT_EQ(BroadcastPort, 12001);
    EXPECT_EQ(AutoUpdateFolder, "/srv/updates/");
}

TEST(ConnectionSettings, BlankUpdateFolderIsNotWritten)
{
    resetGlobals();
    QTemporaryDir dir;
    const QString path = dir.filePath("vozurev.ini");
    AutoUpdateFolder = "  ";
    SaveConnectionSettings(path);
    EXPECT_FALSE(platform::ini::IniFile(path).ValueExists("AutoUpdate_Settings", "AutoUpdate_Folder"));
}

TEST(ConnectionSettings, BuildConnectionPathByServerAndProtocol)
{
    struct Case {
        const char* server;
        const char* protocol;
        const char* expected;
    };
    // For a blank or local server, in upper or lower case, the path stands alone and the protocol
    // does not matter. Otherwise TCP gives server:path, NetBeui \\server\path and SPX server@path;
    // a protocol outside these, such as IPX, gives an empty text.
    const Case cases[] = {
        {"", "TCP", "C:\\Data\\TB.FDB"},
        {"localhost", "TCP", "C:\\Data\\TB.FDB"},
        {"LocalHost", "SPX", "C:\\Data\\TB.FDB"},
        {"DBSRV", "TCP", "DBSRV:C:\\Data\\TB.FDB"},
        {"DBSRV", "tcp", "DBSRV:C:\\Data\\TB.FDB"},
        {"DBSRV", "NetBeui", "\\\\DBSRV\\C:\\Data\\TB.FDB"},
        {"DBSRV", "SPX", "DBSRV@C:\\Data\\TB.FDB"},
        {"DBSRV", "IPX", ""},
    };
    for (const Case& c : cases) {
        FBServerAddress = c.server;
        FBProtocol = c.protocol;
        EXPECT_EQ(BuildConnectionPath("C:\\Data\\TB.FDB"), QString(c.expected)) << c.server << " " << c.protocol;
    }
    FBServerAddress = "  ";
    // Called for its side effect on the global; the returned path is not needed.
    BuildConnectionPath("x.fdb");
    EXPECT_EQ(FBServerAddress, "localhost"); // a blank server reads as this machine from then on
}

TEST(WorkstationSettings, DefaultsAndRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vozurev.ini");
    // No file has been written yet, so the values down to the mobile e-mail are the defaults.
    const PastelInvoiceSettings pastel = LoadPastelInvoiceSettings(path);
    EXPECT_EQ(pastel.glCode, "2300001");
    EXPECT_EQ(pastel.customerRef, "FEE INVOICE");
    EXPECT_EQ(pastel.salesCode, "ADMIN");
    EXPECT_DOUBLE_EQ(pastel.taxRate, 15.0);
    const PalladiumInvoiceSettings palladium = LoadPalladiumInvoiceSettings(path);
    EXPECT_EQ(palladium.glCode, "40200000");
    EXPECT_EQ(palladium.itemCode, "4020-0000");
    EXPECT_EQ(palladium.narrative, "Consulting Fees");
    EXPECT_TRUE(LoadBillSettings(path).saveEmlLocal);
    EXPECT_EQ(LoadBillSettings(path).billOutput, 0);
    EXPECT_EQ(LoadTSEntrySettings(path).pnlCalendar, 209);
    EXPECT_TRUE(LoadMobileSettings(path).mobileEmail.isEmpty());

    // The values are given by position, so they depend on the order of the structure's fields: the
    // second is pastelUser and the last taxRate.
    SavePastelInvoiceSettings(path, {"1000000", 3, "REF", "SALES", 14.5});
    BillSettings bill;
    bill.saveEmlLocal = false;
    bill.billOutput = 2;
    SaveBillSettings(path, bill);
    SaveTSEntrySettings(path, {250});
    SaveBroadcastPort(path, -1);
    EXPECT_EQ(LoadPastelInvoiceSettings(path).pastelUser, 3);
    EXPECT_DOUBLE_EQ(LoadPastelInvoiceSettings(path).taxRate, 14.5);
    EXPECT_FALSE(LoadBillSettings(path).saveEmlLocal);
    EXPECT_EQ(LoadTSEntrySettings(path).pnlCalendar, 250);
    // The fallback of 0 differs from the saved -1, so an entry that was not written would show.
    EXPECT_EQ(platform::ini::IniFile(path).ReadInteger("broadcast", "broadcast_port", 0), -1);
}

namespace {
// Group and other users together; the owner's own bits are left out.
const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The file must exist as well, so that a path never created cannot pass as private.
bool ownerOnly(const QString& path) { return QFile::exists(path) && (QFile::permissions(path) & kOthers) == 0; }

// Points the settings folder at a temporary home for the life of the object.
struct TemporaryHome {
    TemporaryHome() : saved(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit()); }
    // A null array means the variable was not set before, and then it is removed again; setting it
    // to an empty text would not be the same state.
    ~TemporaryHome() { saved.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", saved); }
    QTemporaryDir dir;
    QByteArray saved;
};
} // namespace

TEST(ConnectionSettings, TheAdministratorPasswordIsKeptUnderThisUsersOwnPassPhrase)
{
    TemporaryHome home;
    const QString folder = maker::SettingsFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opened to others on purpose, so that the later check proves that loading narrows the rights.
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // a settings file of an earlier version: the password under the shipped phrase, readable by all
    const QByteArray shippedCipher = maker::EncryptText(ShippedPassPhrase(), "masterkey").toLatin1();
    QFile old(SettingsFileName());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Firebird_settings]\nUser=SYSDBA\nPWD=" + shippedCipher + "\n");
    // Closed before loading, so that the text is no longer waiting in the buffer.
    old.close();
    QFile::setPermissions(SettingsFileName(), QFile::permissions(SettingsFileName()) | QFileDevice::ReadOther);

    resetGlobals();
    // This one call does the whole move: it reads the password under the shipped phrase, creates
    // the user's phrase and stores the password again under it. The checks below take these
    // results one by one.
    LoadConnectionSettings(SettingsFileName());
    EXPECT_EQ(FBAdminPassword, "masterkey");

    // a phrase of this user's own, in a file only the user reads
    const QString phraseFile = folder + "zyn719.ini";
    EXPECT_TRUE(ownerOnly(phraseFile));
    const QString phrase = platform::ini::IniFile(phraseFile).ReadString("Security", "PassPhrase", "");
    // The phrase has the form of a GUID without braces: groups of 8, 4, 4, 4 and 12 upper case
    // hexadecimal digits.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(phrase).hasMatch()) << phrase.toStdString();
    EXPECT_NE(phrase, ShippedPassPhrase());
    // Asking again returns the stored phrase; a new one at each call would make the saved password
    // unreadable.
    EXPECT_EQ(DeploymentPassPhrase(), phrase);

    // the password was written back under it, and the folder and file are the user's alone
    const QString stored = platform::ini::IniFile(SettingsFileName()).ReadString("Firebird_settings", "PWD", "");
    EXPECT_NE(stored.toLatin1(), shippedCipher);
    // Deciphered here with the phrase read from the file, which proves which phrase was used for
    // storing.
    EXPECT_EQ(maker::DecryptText(phrase, stored), "masterkey");
    EXPECT_TRUE(ownerOnly(SettingsFileName()));
    EXPECT_TRUE(ownerOnly(folder));

    // read again, and saved again, it stays the same password
    resetGlobals();
    // This time the password is already under the user's phrase, so the load takes the ordinary
    // path and not the move from the shipped one.
    LoadConnectionSettings(SettingsFileName());
    EXPECT_EQ(FBAdminPassword, "masterkey");
    FBAdminPassword = "n3w pass";
    SaveConnectionSettings(SettingsFileName());
    resetGlobals();
    LoadConnectionSettings(SettingsFileName());
    EXPECT_EQ(FBAdminPassword, "n3w pass");

    // another user gets another phrase
    TemporaryHome other;
    // The second home has no phrase yet, so one is created there. The homes are destroyed in
    // reverse order, which puts back the first home's folder and then the original setting.
    EXPECT_NE(DeploymentPassPhrase(), phrase);
}
