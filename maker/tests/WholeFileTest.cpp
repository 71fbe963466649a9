#include "maker/WholeFile.h"
#include "maker/EZYNError.h"
#include "maker/tests/PrintQString.h"
#include "testing/PartSwapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace maker;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

mode_t ModeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// The folder's names, hidden ones included.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

class WholeFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QTemporaryDir folder;
};

} // namespace

TEST_F(WholeFileTest, PutInPlaceWholeTheUsersOwnAndNothingElseLeft)
{
    for (WholeFile::Made made : {WholeFile::Made::Unnamed, WholeFile::Made::Named}) {
        SCOPED_TRACE(made == WholeFile::Made::Named ? "named" : "unnamed");
        const QString name = made == WholeFile::Made::Named ? "named.pdf" : "unnamed.pdf";
        {
            WholeFile file(folder.path(), ".test-", made);
            EXPECT_EQ(file.hiddenName().isEmpty(), made == WholeFile::Made::Unnamed);
            file.device().write("%PDF whole");
            EXPECT_FALSE(QFile::exists(path(name))) << "nothing under the name while it is written";
            ASSERT_TRUE(file.PutInPlace(name, WholeFile::Existing::Keep));
            EXPECT_EQ(IdentityOf(path(name)), file.identity());
        }
        EXPECT_EQ(ReadFile(path(name)), "%PDF whole");
        EXPECT_EQ(ModeOf(path(name)) & 07777, 0600u) << "the user's own, whatever the file mask";
    }
    EXPECT_EQ(Names(folder.path()), QStringList({"named.pdf", "unnamed.pdf"})) << "no hidden file is left";

    // Not put in place: nothing is left.
    for (WholeFile::Made made : {WholeFile::Made::Unnamed, WholeFile::Made::Named}) {
        WholeFile file(folder.path(), ".test-", made);
        file.device().write("abandoned");
    }
    EXPECT_EQ(Names(folder.path()), QStringList({"named.pdf", "unnamed.pdf"}));
}

// A taken name is kept, or replaced only where it holds a plain file of the user's own with no other
// name (an earlier document of that name): a link, a folder, another account's file or a file with
// other names stays as it is, never followed nor written through, and the refusal names it and why.
TEST_F(WholeFileTest, ATakenNameIsReplacedOnlyWhenItIsThePlainFileOfTheUsersOwn)
{
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath("important.txt");
    WriteFile(victim, "the victim's own");
    ASSERT_TRUE(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner));
    const bool administrator = ::geteuid() == 0; // who can give a file to another account
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        const char* why; // empty: replaced
    } cases[] = {
        {"an earlier file of the user's own", [](const QString& p) { WriteFile(p, "before"); }, ""},
        {"a link to another file", [&](const QString& p) { ASSERT_TRUE(QFile::link(victim, p)); }, "it is a link"},
        {"a link to nothing", [&](const QString& p) { ASSERT_TRUE(QFile::link(victim + ".gone", p)); }, "it is a link"},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, "it is a folder"},
        {"a hard link of another file", [&](const QString& p) {
             ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(p).constData()), 0);
         }, "it has other names (hard links)"},
        {"another account's file", [administrator](const QString& p) {
             WriteFile(p, "theirs");
             if (administrator)
                 ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65533, 65533), 0);
         }, administrator ? "it belongs to another account" : ""},
    };
    for (WholeFile::Made made : {WholeFile::Made::Unnamed, WholeFile::Made::Named}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(made == WholeFile::Made::Named ? "named: " : "unnamed: ") + c.name);
            const QString taken = path("taken.pdf");
            c.make(taken);
            const FileIdentity before = IdentityOf(taken);
            {
                WholeFile file(folder.path(), ".test-", made);
                file.device().write("new");
                EXPECT_FALSE(file.PutInPlace("taken.pdf", WholeFile::Existing::Keep)) << "kept";
                EXPECT_EQ(IdentityOf(taken), before);
                EXPECT_EQ(WhyNotReplaceable(taken), QString(c.why));
                if (*c.why) {
                    try {
                        file.PutInPlace("taken.pdf", WholeFile::Existing::Replace);
                        ADD_FAILURE() << "replaced";
                    } catch (const EZYNError& e) {
                        EXPECT_EQ(e.message(), "The file " + QDir::toNativeSeparators(taken) + " was not overwritten: " + c.why + ".");
                    }
                    EXPECT_EQ(IdentityOf(taken), before) << "it stays as it was";
                } else {
                    ASSERT_TRUE(file.PutInPlace("taken.pdf", WholeFile::Existing::Replace));
                    EXPECT_EQ(ReadFile(taken), "new");
                }
            }
            EXPECT_EQ(ReadFile(victim), "the victim's own") << "never written through";
            EXPECT_EQ(Names(folder.path()).filter(".test-"), QStringList()) << "no hidden file is left";
            if (QFileInfo(taken).isDir() && !QFileInfo(taken).isSymLink())
                QDir(taken).removeRecursively();
            else
                QFile::remove(taken);
        }
    }
    EXPECT_EQ(WhyNotReplaceable(path("free.pdf")), QString()) << "nothing there: it may be written";
    WholeFile file(folder.path());
    for (const char* name : {"", "../out.pdf", "a/b.pdf", ".."})
        EXPECT_THROW(file.PutInPlace(name, WholeFile::Existing::Replace), EZYNError) << name;
    EXPECT_THROW(WholeFile(path("missing")), EZYNError);
}

// Another user swaps the file being written under a hidden name for a link to a file of the victim's
// while it is written: the writer writes through the descriptor that made its file, so the victim's
// file stays as it was; the document is put in place as written, or, where its hidden name was taken
// from it, refused with a message (never the link put in its place).
TEST_F(WholeFileTest, APartFileSwappedForALinkWhileItIsWrittenLeavesTheVictimsFileUntouched)
{
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath("important.txt");
    WriteFile(victim, "the victim's own");
    ASSERT_TRUE(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray chunk(4096, 'x');
    int swapped = 0, placed = 0;
    {
        testing_support::PartSwapper swapper(folder.path(), victim);
        ASSERT_TRUE(swapper.started());
        // Until the other program has swapped a few (it runs when the machine lets it).
        for (int round = 0; round < 20000 && swapped < 5; ++round) {
            WholeFile file(folder.path(), ".test-", WholeFile::Made::Named);
            for (int i = 0; i < 16; ++i)
                file.device().write(chunk);
            file.device().flush();
            swapped += QFileInfo(path(file.hiddenName())).isSymLink() ? 1 : 0;
            try {
                ASSERT_TRUE(file.PutInPlace("doc.pdf", WholeFile::Existing::Replace));
                ++placed;
                ASSERT_FALSE(QFileInfo(path("doc.pdf")).isSymLink()) << round;
                ASSERT_EQ(ReadFile(path("doc.pdf")), chunk.repeated(16)) << round;
            } catch (const EZYNError& e) {
                EXPECT_TRUE(e.message().contains("replaced meanwhile")) << e.message().toStdString();
            }
        }
    }
    EXPECT_GT(swapped, 0) << "the other program did swap files being written";
    EXPECT_GT(placed, 0);
    EXPECT_EQ(ReadFile(victim), "the victim's own");
    EXPECT_EQ(ModeOf(victim) & 07777, 0600u);
}
