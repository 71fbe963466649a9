#include "maker/SpecialFolders.h"
#include "maker/tests/PrintQString.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace maker;

class SpecialFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
