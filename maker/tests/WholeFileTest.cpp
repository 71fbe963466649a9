#include "maker/WholeFile.h"
#include "maker/EZYNError.h"
#include "maker/tests/PrintQString.h"
#include "testing/PartSwapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST_F(WholeFileTest, ATakenNameIsKeptOrReplacedAndALinkUnderItIsNeverFollowed)
{
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath("important.txt");
    WriteFile(victim, "the victim's own");
    ASSERT_TRUE(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner));
    WriteFile(path("taken.pdf"), "before");
    for (WholeFile::Made made : {WholeFile::Made::Unnamed, WholeFile::Made::Named}) {
        SCOPED_TRACE(made == WholeFile::Made::Named ? "named" : "unnamed");
        {
            WholeFile file(folder.path(), ".test-", made);
            file.device().write("new");
            EXPECT_FALSE(file.PutInPlace("taken.pdf", WholeFile::Existing::Keep));
        }
        EXPECT_EQ(ReadFile(path("taken.pdf")), "before") << "kept";

        QFile::remove(path("linked.pdf"));
        ASSERT_TRUE(QFile::link(victim, path("linked.pdf")));
        {
            WholeFile file(folder.path(), ".test-", made);
            file.device().write("document");
            ASSERT_TRUE(file.PutInPlace("linked.pdf", WholeFile::Existing::Replace));
        }
        EXPECT_FALSE(QFileInfo(path("linked.pdf")).isSymLink());
        EXPECT_EQ(ReadFile(path("linked.pdf")), "document");
        EXPECT_EQ(ReadFile(victim), "the victim's own") << "the link was replaced, not written through";
    }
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
