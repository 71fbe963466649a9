/*
 * Checks the conversion between QString and the bytes of a selectable code page in both
 * directions, against literal values and against Qt's own stateless encoder and decoder. The
 * selected page is state shared by the tests, and the first three count on windows-1252 being set
 * when they start.
 */
#include "maker/AnsiText.h"
#include "maker/tests/PrintQString.h"
#include "maker/EZYNError.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace maker;

TEST(AnsiText, RoundTripsWindows1252)
{
    const QString text = QString::fromUtf8("Café – 50€ «ü»");
    const QByteArray bytes = ToAnsi(text);
    // Each character of the text is one UTF-16 unit and one byte in windows-1252, so the sizes
    // agree; in UTF-8 there would be more bytes.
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
    // A refused name leaves the page selected before in force.
    EXPECT_EQ(AnsiCodePage(), QByteArray("windows-1252"));
}

TEST(AnsiText, PlainTextReadsAndWritesTheSameInEveryCodePage)
{
    // An EBCDIC page reads the bytes of plain ASCII as other letters; the 8-bit Windows pages do not.
    const QByteArray plain = "Consulting 2026";
    for (const char* page : {"windows-1252", "windows-1250", "IBM037"}) {
        SetAnsiCodePage(page);
        QStringDecoder decoder(page, QStringConverter::Flag::Stateless);
        EXPECT_EQ(FromAnsi(plain), decoder.decode(plain)) << page;
        QStringEncoder encoder(page, QStringConverter::Flag::Stateless);
        EXPECT_EQ(ToAnsi(QString::fromLatin1(plain)), QByteArray(encoder.encode(QString::fromLatin1(plain)))) << page;
    }
    SetAnsiCodePage("IBM037");
    EXPECT_NE(FromAnsi(plain), QString::fromLatin1(plain)) << "the case the plain-text shortcut must not take";
    // Puts the shared page back for tests that run after this one.
    SetAnsiCodePage("windows-1252");
    EXPECT_EQ(FromAnsi(plain), QString::fromLatin1(plain));
}
