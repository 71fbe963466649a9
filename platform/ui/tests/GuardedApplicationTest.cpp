// The last resort for an exception that leaves an event handler.
#include "platform/ui/GuardedApplication.h"

#include "maker/zynTaskDialog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using platform::ui::DeliverGuarded;

// Runs handlers through DeliverGuarded while a scripted message object records what would be
// shown. A handler that returns true yields true and no message; one that throws, be it a
// std::exception or a plain int, yields false, a message and a log entry. Messages and log build
// up over the three calls and are read at the end.
TEST(GuardedApplication, AnEscapedErrorIsShownAndLoggedAndTheProgramGoesOn)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("errors.log");
    maker::ScriptedTaskMessages messages;

    EXPECT_TRUE(DeliverGuarded([] { return true; }, log));
    EXPECT_TRUE(messages.asked().isEmpty());

    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw std::runtime_error("lock conflict on no wait transaction"); }, log));
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw 42; }, log));
    // Stops the test unless both messages exist, since the indexes below need them.
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(messages.asked()[0].instruction, "lock conflict on no wait transaction");
    EXPECT_EQ(messages.asked()[0].icon, maker::tiError);
    EXPECT_EQ(messages.asked()[1].instruction, "An unknown error occurred");

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(written.contains("Unhandled error: lock conflict on no wait transaction")) << written.toStdString();
    EXPECT_TRUE(written.contains("Unhandled error: An unknown error occurred"));
}
