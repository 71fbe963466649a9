/*
 * Turns texts into stored credentials and back. Encryption takes the text to code-page bytes,
 * through RunCfb8 and on to Base64; decryption walks the same path in reverse. ScrambleText is
 * separate and uses no key. No state is kept between calls.
 */
#include "maker/AnsiText.h"
#include "maker/ZYNCommon.h"

#include <crypto++/modes.h>
#include <crypto++/ripemd.h>
#include <crypto++/secblock.h>
#include <crypto++/twofish.h>

namespace maker {

namespace {

enum class Direction { Encrypt, Decrypt };

// One cipher per call: key and register live in wiped blocks and go when the call ends.
QByteArray RunCfb8(const QString& passPhrase, const QByteArray& input, Direction direction)
{
    if (input.isEmpty())
        return {};
    using namespace CryptoPP;
    const QByteArray phrase = ToAnsi(passPhrase);
    SecByteBlock key(RIPEMD128::DIGESTSIZE);
    RIPEMD128().CalculateDigest(key, reinterpret_cast<const byte*>(phrase.constData()), size_t(phrase.size()));

    // The start register comes from the key alone, so the pass phrase and the Base64 text are all
    // that decryption needs.
    SecByteBlock iv(Twofish::BLOCKSIZE);
    std::fill(iv.begin(), iv.end(), byte(0));
    Twofish::Encryption(key, key.size()).ProcessBlock(iv);

    QByteArray output(input.size(), '\0');
    auto* in = reinterpret_cast<const byte*>(input.constData());
    auto* out = reinterpret_cast<byte*>(output.data());
    // One byte of feedback at a time: the output is as long as the input, with no padding.
    const int feedbackSize = 1;
    if (direction == Direction::Encrypt)
        CFB_Mode<Twofish>::Encryption(key, key.size(), iv, feedbackSize).ProcessData(out, in, size_t(input.size()));
    else
        CFB_Mode<Twofish>::Decryption(key, key.size(), iv, feedbackSize).ProcessData(out, in, size_t(input.size()));
    return output;
}

} // namespace

QByteArray ScrambleText(const QByteArray& bytes)
{
    QByteArray result(bytes);
    // Complementing twice restores a byte: 0x41 becomes 0xBE, then 0x41 again.
    for (char& c : result)
        c = char(~static_cast<unsigned char>(c));
    return result;
}

QString ScrambleText(const QString& text)
{
    return FromAnsi(ScrambleText(ToAnsi(text)));
}

QString EncryptText(const QString& passPhrase, const QString& plainText)
{
    return QString::fromLatin1(RunCfb8(passPhrase, ToAnsi(plainText), Direction::Encrypt).toBase64());
}

QString DecryptText(const QString& passPhrase, const QString& base64Text)
{
    return FromAnsi(RunCfb8(passPhrase, QByteArray::fromBase64(base64Text.toLatin1()), Direction::Decrypt));
}

} // namespace maker
