#include "maker/AnsiText.h"
#include "maker/tests/PrintQString.h"
#include "maker/EZYNError.h"

#include <gtest/gtest.h>

using namespace maker;

TEST(AnsiText, RoundTripsWindows1252)
{
    const QString text = QString::fromUtf8("Café – 50€ «ü»");
    const QByteArray bytes = ToAnsi(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(bytes.indexOf('0') + 1)), 0x80); // the euro sign
    EXPECT_EQ(FromAnsi(bytes), text);
}

TEST(AnsiText, RefusesCharacterTheCodePageCannotHold)
{
    try {
        ToAnsi(QString::fromUtf8("Łódź"));
        FAIL() << "no error";
    } catch (const EZYNError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("Ł"))) << e.what();
    }
}

TEST(AnsiText, UnknownCodePageIsRefused)
{
    EXPECT_THROW(SetAnsiCodePage("no-such-page"), EZYNError);
    EXPECT_EQ(AnsiCodePage(), QByteArray("windows-1252"));
}
