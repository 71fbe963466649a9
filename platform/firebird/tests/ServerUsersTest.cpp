#include "platform/firebird/FbError.h"
#include "platform/firebird/ServerUsers.h"

#include <QUuid>
#include <gtest/gtest.h>

using platform::firebird::FbError;
using platform::firebird::ServerUsers;

// The engine's own security database: adding, finding, changing and removing a server user.
TEST(ServerUsers, AddFindModifyAndDelete)
{
    const ServerUsers admin("service_mgr", "SYSDBA", "masterkey");
    const QString name = "ZT" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
    ASSERT_FALSE(admin.Exists(name));
    admin.Add(name, "first'pw", "Tester");
    EXPECT_TRUE(admin.Exists(name));
    EXPECT_TRUE(admin.Exists(" " + name.toLower() + " ")); // names are trimmed and not case-sensitive
    admin.Modify(name, "second", "Renamed");
    EXPECT_THROW(admin.Add(name, "again", "Tester"), FbError); // already there: the server says so
    admin.Delete(name);
    EXPECT_FALSE(admin.Exists(name));
}
