/*
 * Exercises IniFile through real files in temporary folders that QTemporaryDir deletes when a test
 * ends. The tests that write load an object, change it in memory, call UpdateFile and then compare
 * the bytes on disk or what a fresh IniFile reads from them. contentsOf flattens an object into a
 * list of strings, so that the round-trip test can compare what is read before and after a write.
 */
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::ini::IniFile;

namespace {
QString writeFile(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("test.ini");
    QFile f(path);
    // Opened without Text mode so that the bytes land exactly as given; the QFile flushes and
    // closes on return, before an IniFile opens the path.
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}
QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

TEST(IniFile, SectionsAndKeysMatchWithoutCase)
{
    QTemporaryDir dir;
    const IniFile ini(writeFile(dir, "[Firebird_settings]\nServer_Address = DBSRV\nUser=SYSDBA\n[BroadCast]\nBroadCast_Port=-1\n"));
    EXPECT_EQ(ini.ReadString("FIREBIRD_SETTINGS", "server_address", "x"), "DBSRV");
    EXPECT_EQ(ini.ReadInteger("broadcast", "BROADCAST_PORT", 10950), -1);
    EXPECT_TRUE(ini.ValueExists("firebird_settings", "USER"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Firebird_settings", "BroadCast"}));
    EXPECT_EQ(ini.ReadSection("firebird_SETTINGS"), QStringList({"Server_Address", "User"}));
}

TEST(IniFile, MissingOrBadValuesGiveTheDefault)
{
    QTemporaryDir dir;
    const IniFile ini(writeFile(dir, "[A]\nNumber=abc\nReal=1.5\nFlag=0\n"));
    EXPECT_EQ(ini.ReadInteger("A", "Missing", 7), 7);
    EXPECT_EQ(ini.ReadInteger("A", "Number", 7), 7);
    EXPECT_EQ(ini.ReadString("A", "Missing", "dflt"), "dflt");
    EXPECT_FALSE(ini.ReadBool("A", "Flag", true));
    EXPECT_TRUE(ini.ReadBool("A", "Missing", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("A", "Real", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("NoSection", "Real", 15.0), 15.0);
}

TEST(IniFile, MissingFileReadsEmptyAndIsCreatedOnWrite)
{
    QTemporaryDir dir;
    // Neither folder exists yet, so UpdateFile has to create both before it can open the file.
    const QString path = dir.filePath("sub/folder/new.ini");
    IniFile ini(path);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    ini.WriteString("S", "K", "V");
    ini.UpdateFile();
    EXPECT_EQ(readFile(path), QByteArray("[S]\nK=V\n"));
}

TEST(IniFile, WriteKeepsOrderCommentsAndCaseOfExistingKeys)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "; settings\n[One]\nb=1\n; note\na=2\n\n[Two]\nx=3\n");
    IniFile ini(path);
    ini.WriteString("ONE", "A", "20");  // existing key keeps its spelling and place
    ini.WriteString("one", "c", "30");  // new key after the last key, before the blank line
    ini.WriteInteger("Three", "y", 4); // new section at the end
    // x is the only key of [Two]; the header still has to appear in the output below, since
    // DeleteKey removes lines and not sections.
    ini.DeleteKey("two", "X");
    ini.UpdateFile();
    EXPECT_EQ(readFile(path), QByteArray("; settings\n[One]\nb=1\n; note\na=20\nc=30\n\n[Two]\n[Three]\ny=4\n"));
    EXPECT_EQ(IniFile(path).ReadInteger("one", "a", 0), 20);
}

TEST(IniFile, EraseSectionRemovesItWhole)
{
    QTemporaryDir dir;
    IniFile ini(writeFile(dir, "[A]\nk=1\n[B]\nk=2\n"));
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ReadInteger("B", "k", 0), 2);
}

TEST(IniFile, UnwritablePathRaises)
{
    QTemporaryDir dir;
    writeFile(dir, "x");
    IniFile ini(dir.filePath("test.ini/inside.ini")); // a file stands where the folder should be
    // Succeeds because it changes memory alone; the constructor found nothing to open, and the bad
    // path raises first in UpdateFile.
    ini.WriteString("A", "k", "v");
    EXPECT_THROW(ini.UpdateFile(), platform::ini::IniError);
}

namespace {
// Everything a reader sees of a file: sections in order, each with its keys and values.
QStringList contentsOf(const IniFile& ini)
{
    QStringList seen;
    for (const QString& section : ini.ReadSections()) {
        seen << '[' + section + ']';
        // A repeated key is listed each time but ReadString finds the first, so repeats show the
        // first value both before and after a write.
        for (const QString& key : ini.ReadSection(section))
            seen << key + " => " + ini.ReadString(section, key, "<missing>");
    }
    return seen;
}
} // namespace

TEST(IniFile, LinesWithoutAKeyAreWrittenBackAsTheyStood)
{
    QTemporaryDir dir;
    // Splitting "=[X]" at "=" would store an empty key with the text "[X]". As an empty key marks
    // a line written back whole, it would come out as "[X]" and be read as a section next time.
    const QString path = writeFile(dir, "[Main]\n=[X]\n = [Y]\nafter=1\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadSection("Main"), QStringList({"after"}));
    ini.WriteString("Main", "added", "2");
    ini.UpdateFile();
    EXPECT_EQ(readFile(path), QByteArray("[Main]\n=[X]\n = [Y]\nafter=1\nadded=2\n"));
    const IniFile again(path);
    EXPECT_EQ(again.ReadSections(), QStringList({"Main"}));
    EXPECT_EQ(again.ReadInteger("Main", "after", 0), 1);
}

TEST(IniFile, TextsThatWouldAddLinesAreRefused)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "k", "1\n[Other]\nk=2"},
        {"S", "k", "1\rinjected=1"},
        {"S", "k\nx", "1"},
        {"S\n[T]", "k", "1"},
        {"S", "", "1"},
        {"S", "a=b", "1"},
    };
    QTemporaryDir dir;
    const QString path = writeFile(dir, "[S]\nk=0\n");
    for (const Case& c : cases) {
        IniFile ini(path);
        try {
            ini.WriteString(c.section, c.key, c.value);
            // Reached only when WriteString did not throw; ADD_FAILURE records that and lets the
            // remaining cases run.
            ADD_FAILURE() << "accepted " << c.section << "/" << c.key << "/" << c.value;
        } catch (const platform::ini::IniError& e) {
            EXPECT_FALSE(QString(e.what()).isEmpty());
        }
        // Writing after the refusal shows that memory was left untouched: a section or line added
        // before the check would turn up in the bytes.
        ini.UpdateFile();
        EXPECT_EQ(readFile(path), QByteArray("[S]\nk=0\n")) << c.key << c.value;
    }
}

// Hostile files: none may crash the reader, and what it reads survives writing back unchanged.
TEST(IniFile, HostileFilesReadAndWriteBackWhatTheyHold)
{
    QTemporaryDir dir;
    const QDir corpus(QStringLiteral(ZYN_SOURCE_DIR_DEFAULT) + "/platform/ini/tests/corpus");
    const QStringList names = corpus.entryList({"*.ini"}, QDir::Files, QDir::Name);
    // With a wrong corpus path the list would be empty, and only the generated input below would
    // be tested.
    ASSERT_GE(names.size(), 10);
    QList<QPair<QString, QByteArray>> inputs;
    for (const QString& name : names) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        inputs.append({name, f.readAll()});
    }
    // A value of 1,048,576 characters, then 65,536 opening brackets with no closing one, which is
    // neither a header nor a key and is kept as it stands.
    inputs.append({"one long line", "[L]\nk=" + QByteArray(1 << 20, 'x') + "\n" + QByteArray(1 << 16, '[') + "\n"});
    for (const auto& [name, bytes] : inputs) {
        const QString path = writeFile(dir, bytes);
        IniFile ini(path);
        const QStringList before = contentsOf(ini);
        ini.WriteString("Added", "marker", "1");
        ini.UpdateFile();
        const IniFile written(path);
        QStringList after = contentsOf(written);
        after.removeAll("[Added]");
        after.removeAll("marker => 1");
        EXPECT_EQ(after, before) << name.toStdString();
        const QByteArray once = readFile(path);
        // The first write may change bytes, for example "k = 1" to "k=1", so stability is asked of
        // the second one, made from the tidied file.
        IniFile(path).UpdateFile();
        EXPECT_EQ(readFile(path), once) << name.toStdString(); // a second write changes nothing
    }
}

TEST(IniFile, WrittenFilesAreForTheirOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "[A]\nk=1\n");
    // Starts from a file that others can read, so the check fails if UpdateFile merely carries the
    // old permissions over.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The second path does not exist yet, which covers a newly created file as well as a replaced
    // one.
    for (const QString& file : {path, dir.filePath("new/created.ini")}) {
        IniFile ini(file);
        ini.WriteString("A", "k", "2");
        ini.UpdateFile();
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFile::permissions(file) & others, QFileDevice::Permissions()) << file.toStdString();
        EXPECT_TRUE(QFile::permissions(file).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) << file.toStdString();
    }
}
