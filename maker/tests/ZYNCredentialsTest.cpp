#include "maker/ZYNCommon.h"
#include "maker/tests/PrintQString.h"

#include <gtest/gtest.h>

using namespace maker;

namespace {
const QString kPhrase = QStringLiteral("7D41A2C9-E6B0-4F83-9A15-C2D8E4B7F360");
}

TEST(ScrambleText, ComplementsEveryByteAndRestoresIt)
{
    EXPECT_EQ(ScrambleText(QByteArray("abc")), QByteArray("\x9E\x9D\x9C"));
    EXPECT_EQ(ScrambleText(QByteArray("\x9E\x9D\x9C")), QByteArray("abc"));
    EXPECT_EQ(ScrambleText(QByteArray()), QByteArray());

    // The text form works on the code-page bytes, so every password survives the round trip,
    // also where the scrambled bytes are control characters or unassigned in windows-1252.
    for (const QString& text : {QString("abc"), QString::fromUtf8("Pässwörd €5 ÿ"), QString("S3cr3t! ~"), QString()}) {
        const QString scrambled = ScrambleText(text);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_EQ(ScrambleText(scrambled), text);
    }
    EXPECT_EQ(ScrambleText(QString("abc")), QString::fromUtf16(u"\u017E\u009D\u0153")); // 0x9E 0x9D 0x9C in windows-1252
}

// Known answers from tests/data/encrypt_text_kat.py: a plain-Python Twofish and RIPEMD-128 written
// from their published descriptions and checked there against the published test vectors.
TEST(EncryptText, MatchesIndependentlyComputedAnswers)
{
    struct Case {
        QString phrase;
        QByteArray plain; // windows-1252 bytes
        QString base64;
    };
    const Case cases[] = {
        {kPhrase, "abcde", "s38M2Gw="},
        {kPhrase, "masterkey", "v0BHXmK4G+zQ"},
        {kPhrase, "Caf\xe9 p\xe4ss w0rd, longer than one block", "keKdnarXpQd2RpeYaINz4Uf6dRyT8dbcwGZVMMakcNSO5EATag=="},
        {"00000000-0000-0000-0000-000000000000", "masterkey", "4FeDJxwDpiA4"},
    };
    for (const Case& c : cases) {
        const QString plain = QString::fromLatin1(c.plain); // these bytes read the same in Latin-1 and 1252
        EXPECT_EQ(EncryptText(c.phrase, plain), c.base64) << c.plain.constData();
        EXPECT_EQ(DecryptText(c.phrase, c.base64), plain) << c.plain.constData();
    }
}

TEST(EncryptText, EdgeCasesOfThePart)
{
    EXPECT_EQ(EncryptText(kPhrase, ""), "");
    EXPECT_EQ(DecryptText(kPhrase, ""), "");
    EXPECT_EQ(EncryptText(kPhrase, "secret"), EncryptText(kPhrase, "secret")) << "fixed initial vector";
    EXPECT_EQ(EncryptText(kPhrase, "12345").size(), 8);
    EXPECT_NE(EncryptText(kPhrase, "secret"), EncryptText("11111111-2222-3333-4444-555555555555", "secret"));
}

TEST(DecryptText, WrongInputGivesWrongTextNotAnError)
{
    const QString stored = EncryptText(kPhrase, "masterkey");
    EXPECT_NE(DecryptText("11111111-2222-3333-4444-555555555555", stored), "masterkey");
    EXPECT_NO_THROW(DecryptText(kPhrase, "not base64 at all!*"));
    EXPECT_NE(DecryptText(kPhrase, "not base64 at all!*"), "masterkey");
}
