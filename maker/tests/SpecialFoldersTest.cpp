/*
 * Checks where the program's folders lie and who may enter them. The fixture points the three XDG
 * variables into a temporary folder before each test, so the data, config and cache paths lead
 * there and not into the home of whoever runs the tests. TearDown puts the environment back. One
 * test goes on to create the folders and compares their permission bits.
 */
#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "maker/tests/PrintQString.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace maker;

class SpecialFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives a null array for an unset variable, and TearDown uses that to unset it
        // again, where setting an empty value would leave it defined.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            saved.append({name, qgetenv(name)});
        qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
        qputenv("XDG_CACHE_HOME", root.filePath("cache").toUtf8());
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    QTemporaryDir root;
    QList<std::pair<const char*, QByteArray>> saved;
};

TEST_F(SpecialFoldersTest, KindsMapOntoTheXdgFolders)
{
    struct Case {
        int kind;
        QString expected;
    };
    // An empty expectation means that the call clears the path, replacing "before"; the next test
    // has the kinds that leave the path alone.
    const Case cases[] = {
        {9, root.filePath("data")},   {17, root.filePath("data")},     {5, root.filePath("config")},
        {133, root.filePath("config")}, {10, root.filePath("cache")},  {137, root.filePath("data")},
        {2, ""},                      {22, ""},                          {24, ""},
    };
    for (const Case& c : cases) {
        QString path = "before";
        GetSpecialFolder(c.kind, path);
        EXPECT_EQ(path, c.expected) << "kind " << c.kind;
    }
}

TEST_F(SpecialFoldersTest, KindWithoutAFolderLeavesTheValue)
{
    for (int kind : {25, 127, -1, 300}) {
        QString path = "kept";
        GetSpecialFolder(kind, path);
        EXPECT_EQ(path, "kept") << "kind " << kind;
    }
}

TEST_F(SpecialFoldersTest, SettingsAndProgramFolders)
{
    EXPECT_EQ(SettingsFolder(), root.filePath("data") + "/ZYN Tolvan/ZYN719/");
    EXPECT_EQ(AppFolder(), QCoreApplication::applicationDirPath() + "/");
}

TEST_F(SpecialFoldersTest, TheSuiteAndSettingsFoldersAreTheUsersAlone)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // QFileInfo also reports flags for the current user, which would spoil a direct comparison, so
    // only the owner, group and other bits are kept.
    const auto mode = [](const QString& path) {
        return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::WriteOther | QFile::ExeOther);
    };
    // made afresh, and as an older version left them (open to everyone)
    for (const bool existed : {false, true}) {
        if (existed) {
            // The first round has created both folders; opening them to 0755 here makes the second
            // round check that existing folders are tightened too.
            for (const QString& folder : {SuiteFolder(), SettingsFolder()})
                QFile::setPermissions(folder, ownerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        }
        ASSERT_TRUE(PrepareSettingsFolder());
        EXPECT_EQ(SuiteFolder(), root.filePath("data") + "/ZYN Tolvan/");
        EXPECT_EQ(mode(SuiteFolder()), ownerOnly) << "existed " << existed;
        EXPECT_EQ(mode(SettingsFolder()), ownerOnly) << "existed " << existed;
    }
    // every level a private folder makes is private; a folder that cannot be made is refused
    const QString deep = root.filePath("data/a/b/c");
    ASSERT_TRUE(MakePrivateFolder(deep));
    for (const QString& level : {root.filePath("data/a"), root.filePath("data/a/b"), deep})
        EXPECT_EQ(mode(level), ownerOnly) << level.toStdString();
    QFile file(root.filePath("data/plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(MakePrivateFolder(root.filePath("data/plain/below")));
}
