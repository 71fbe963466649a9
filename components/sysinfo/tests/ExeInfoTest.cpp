/*
 * Checks TExeInfo and the free functions beside it against three sources: this test program's own
 * file, small files written to a temporary folder, and the machine the tests run on. The expected
 * version values come from the build's version block, parsed here separately from the code under
 * test. The machine has to offer /proc, /bin/sh, the `id` command and a release file that names
 * the system.
 */
#include "components/sysinfo/ExeInfo.h"

#include "maker/EZYNError.h"
#include "maker/ZYNVersion.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using components::TExeInfo;

namespace {

// The QFile closes when the function returns, which flushes the contents before the caller opens
// the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& contents)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return path;
}

// Must list each version field, since the test for empty fields sees only what is returned here.
QList<QString> Fields(const TExeInfo& info)
{
    return {info.CompanyName,      info.FileDescription, info.FileVersion,    info.InternalName, info.LegalCopyright,
            info.LegalTradeMark,   info.OriginalFileName, info.ProductName, info.ProductVersion, info.Comments};
}

// The "Name=value" lines of the build's version block, by name.
QHash<QString, QString> BuildBlock()
{
    QHash<QString, QString> values;
    for (const QByteArray& line : maker::BuildVersionBlock().split('\0'))
        if (const qsizetype equals = line.indexOf('='); equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    return values;
}

} // namespace

TEST(ExeInfo, ReadsTheVersionFieldsTheBuildPutIntoTheProgramFile)
{
    const QHash<QString, QString> block = BuildBlock();
    // Stops the test if the block has lost or gained an entry. Otherwise a name missing from both
    // sides would compare as empty with empty and pass.
    ASSERT_EQ(block.size(), 10);
    const TExeInfo info; // reads this test program's own file
    EXPECT_EQ(info.FileVersion, maker::BuildVersion());
    EXPECT_EQ(info.ProductVersion, maker::BuildVersion());
    EXPECT_EQ(info.CompanyName, block.value("CompanyName"));
    EXPECT_EQ(info.LegalTradeMark, block.value("LegalTradeMarks"));
    EXPECT_EQ(info.Comments, block.value("Comments"));
    // A name the block lacks is read as an empty field, so this also catches a name spelled
    // differently in the block and in the reader.
    for (const QString& field : Fields(info))
        EXPECT_FALSE(field.isEmpty());
    // The version the update check compares is the build's, in four numeric parts.
    EXPECT_EQ(maker::BuildVersion().split('.').size(), 4);
    EXPECT_GE(info.MajorVersion(), 0);
    EXPECT_GE(info.BuildNumber(), 0);
}

TEST(ExeInfo, AFileWithoutVersionFieldsLeavesThemAsTheyWere)
{
    QTemporaryDir dir;
    QFile self(QStringLiteral("/proc/self/exe"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    // Each file fails at a different step: the text is shorter than the 64 bytes of an ELF header,
    // the cut file passes the header checks but has no section table, the third cannot be opened,
    // and the shell has no section of the wanted name.
    const QString files[] = {
        WriteFile(dir, "notes.txt", "CompanyName=Someone else\n"),
        WriteFile(dir, "cut.elf", self.read(200)), // an ELF header whose section table is missing
        dir.filePath("missing"),
        QStringLiteral("/bin/sh"), // a program without the block
    };
    for (const QString& file : files) {
        TExeInfo info;
        // The constructor has already read this program's own block, so the fields are set back to
        // the placeholder to make an unwanted write visible.
        for (QString* field : {&info.CompanyName, &info.FileVersion, &info.Comments})
            *field = TExeInfo::kNotRead;
        EXPECT_FALSE(info.GetVersionInfoOfApp(file));
        EXPECT_EQ(info.CompanyName, TExeInfo::kNotRead) << file.toStdString();
        EXPECT_EQ(info.FileVersion, TExeInfo::kNotRead) << file.toStdString();
        EXPECT_EQ(info.Comments, TExeInfo::kNotRead) << file.toStdString();
    }
}

TEST(ExeInfo, VersionPartsAndNumber)
{
    const struct {
        const char* fileVersion;
        int major, minor, release, build, number;
    } cases[] = {
        {"2.0.15.7", 2, 0, 15, 7, 2001507},
        {"1.6.1.1", 1, 6, 1, 1, 1060101},
        {"12.345.6.78", 12, 345, 6, 78, 12340678}, // a longer part keeps its first two characters
        {"3.1", 3, 1, -1, -1, 301},
        {"", -1, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        TExeInfo info;
        // Setting the field is enough, because the parts are parsed from it at each call.
        info.FileVersion = QString::fromLatin1(c.fileVersion);
        EXPECT_EQ(info.MajorVersion(), c.major) << c.fileVersion;
        EXPECT_EQ(info.MinorVersion(), c.minor) << c.fileVersion;
        EXPECT_EQ(info.ReleaseNumber(), c.release) << c.fileVersion;
        EXPECT_EQ(info.BuildNumber(), c.build) << c.fileVersion;
        EXPECT_EQ(info.FileVersionNumber(), c.number) << c.fileVersion;
    }
}

TEST(ExeInfo, AVersionPartThatIsNoNumberRaises)
{
    TExeInfo info;
    // The placeholder contains no ".", so it is one part: the major version tries to convert the
    // whole text and raises, while the minor version does not exist and gives -1.
    info.FileVersion = TExeInfo::kNotRead;
    try {
        info.MajorVersion();
        FAIL() << "no conversion error";
    } catch (const maker::EZYNError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'Updated at run-time' is not a valid integer value"));
    }
    EXPECT_EQ(info.MinorVersion(), -1);
    // Only the part asked for is converted, so the major version still reads. The full number
    // joins the parts to "020x0101", which fails.
    info.FileVersion = QStringLiteral("2.x.1.1");
    EXPECT_EQ(info.MajorVersion(), 2);
    EXPECT_THROW(info.MinorVersion(), maker::EZYNError);
    EXPECT_THROW(info.FileVersionNumber(), maker::EZYNError);
}

TEST(ExeInfo, OperatingSystemNameFromTheReleaseFile)
{
    QTemporaryDir dir;
    // Covers PRETTY_NAME winning whatever the order of lines, both kinds of quotes, an escaped
    // space, a commented line, a missing VERSION, an empty PRETTY_NAME falling back to NAME, and
    // files that name nothing.
    const struct {
        const char* contents;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION=\"12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
        {"PRETTY_NAME=Arch\\ Linux\n", "Arch Linux"},
        {"# PRETTY_NAME=\"commented out\"\nNAME=\"Ubuntu\"\nVERSION=\"22.04.3 LTS\"\n", "Ubuntu 22.04.3 LTS"},
        {"NAME=Alpine\n", "Alpine"},
        {"PRETTY_NAME=\"\"\nNAME=Gentoo\n", "Gentoo"},
        {"ID=debian\n", "Unknown"},
        {"", "Unknown"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each case its own file name in the shared folder.
        const QString file = WriteFile(dir, QString::number(++n), c.contents);
        EXPECT_EQ(components::OperatingSystemName(file), QString::fromUtf8(c.name)) << c.contents;
    }
    EXPECT_EQ(components::OperatingSystemName(dir.filePath("none")), QStringLiteral("Unknown"));
    EXPECT_NE(TExeInfo().OSName(), QStringLiteral("Unknown")); // this machine has one
}

TEST(ExeInfo, WorkstationNamesAndFolders)
{
    const TExeInfo info;
    QProcess id;
    // `id -un` prints the effective user's name, the same user that geteuid selects in UserName.
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_TRUE(id.waitForFinished());
    EXPECT_EQ(info.UserName(), QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());

    QFile host(QStringLiteral("/proc/sys/kernel/hostname"));
    ASSERT_TRUE(host.open(QIODevice::ReadOnly));
    EXPECT_EQ(info.ComputerName(), QString::fromLocal8Bit(host.readAll()).trimmed()); // whole, however long

    QTemporaryDir temp;
    // QDir::tempPath takes the folder from TMPDIR on Unix. The variable is removed again below so
    // that later code in this process does not get a folder deleted with `temp`.
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    EXPECT_EQ(info.TempDir(), temp.path() + '/');
    qunsetenv("TMPDIR");
    EXPECT_TRUE(info.MyDocumentsDir().endsWith('/'));
}

TEST(ExeInfo, ComponentVersionAndLinkTime)
{
    const TExeInfo info;
    EXPECT_EQ(TExeInfo::Version(), QStringLiteral("1.6.1.1"));
    EXPECT_EQ(info.VersionNumber(), 0x01060101u);
    const QDateTime linked = info.LinkerDateTime();
    // The bounds below compare moments, so they would hold in any time zone; UTC needs its own
    // check.
    EXPECT_EQ(linked.timeSpec(), Qt::UTC);
    EXPECT_LE(linked, QDateTime::currentDateTimeUtc());
    EXPECT_GT(linked, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(ExeInfo, FactsForTheSystemInformationWindow)
{
    TExeInfo info;
    // A value of the test's own shows that the facts come from the object passed in and are not
    // read anew from the program file.
    info.FileVersion = QStringLiteral("2.0.15.7");
    const QList<std::pair<QString, QString>> facts = components::ExeInfoFacts(info);
    QHash<QString, QString> byCaption;
    for (const auto& [caption, value] : facts)
        byCaption.insert(caption, value);
    // Inserting a caption a second time replaces the first entry, so a duplicate would leave the
    // hash smaller than the list.
    EXPECT_EQ(byCaption.size(), facts.size()); // no caption twice
    EXPECT_EQ(byCaption.value("File version"), "2.0.15.7");
    EXPECT_EQ(byCaption.value("Computer name"), info.ComputerName());
    EXPECT_EQ(byCaption.value("Operating system"), info.OSName());
    EXPECT_EQ(byCaption.value("Temporary folder"), info.TempDir());
    // The suffix belongs to the date format, so it tells a date from an error message shown in its
    // place.
    EXPECT_TRUE(byCaption.value("Built").endsWith(" UTC"));
    EXPECT_TRUE(byCaption.contains("Documents folder"));
}
