/*
 * Works out code numbers, keys, digests, letter case and text positions, and appends lines to a
 * log file. Nothing is kept between calls; apart from the random keys and the log, a result
 * depends on the arguments alone. NextCode splits a code into digits and the rest, and hands the
 * rest to AdvancePrefix when the number starts over. Text positions are 1-based for callers and
 * 0-based inside, which leaves 0 free to mean "not found".
 */
#include "maker/ZYNCommon.h"
#include "maker/AnsiText.h"
#include "maker/ZYNFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace maker {

namespace {

bool IsDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Advances a code's prefix from its last character, carrying like an odometer over "A".."Z".
QString AdvancePrefix(QString prefix)
{
    if (prefix.trimmed().isEmpty())
        return prefix;
    const QChar A(QLatin1Char('A')), Y(QLatin1Char('Y')), Z(QLatin1Char('Z'));
    int carry = prefix.size() - 1;
    // Only the character at index carry advances; -2 matches no index and so ends the carry. "AZ"
    // becomes "BA", while "ZZ" wraps to "AA" without growing.
    for (int i = prefix.size() - 1; i >= 0; --i) {
        const QChar c = prefix.at(i);
        if (i == carry) {
            if (c >= A && c <= Y) {
                prefix[i] = QChar(c.unicode() + 1);
                carry = -2;
            } else if (c == Z) {
                prefix[i] = A;
                carry = i - 1;
            } else {
                prefix[i] = A;
                carry = -2;
            }
        } else if (c.unicode() > Z.unicode()) {
            // A character above "Z" to the left also becomes "A" and starts a carry of its own:
            // "XaB" gives "YAC".
            prefix[i] = A;
            carry = i - 1;
        }
    }
    return prefix;
}

} // namespace

QString NextCode(const QString& code)
{
    if (code.trimmed().isEmpty())
        return QStringLiteral("1");
    // Digits are gathered wherever they stand: "A1B2" splits into "AB" and 12, so its next code is
    // "AB13".
    QString prefix, digits;
    for (const QChar c : code)
        (IsDecimalDigit(c) ? digits : prefix).append(c);

    // Nine digits at most, so the limit stays within 32 bits. "AB99" has width 2 and limit 99, so
    // it goes on as "AC01".
    const int width = std::min<int>(digits.size(), 9);
    bool converted = false;
    const qint64 value = digits.toInt(&converted); // 32-bit range, like the codes it numbers
    const qint64 limit = width > 0 ? QString(width, QLatin1Char('9')).toLongLong() : 0;
    // No digits, or a number past the width (or past the 32-bit range), restarts at 1 with the next prefix.
    const bool restart = width == 0 || !converted || value + 1 > limit;
    const qint64 number = restart ? 1 : value + 1;
    if (restart)
        prefix = AdvancePrefix(prefix);
    return prefix + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString NewGuidKey()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

QString MD5Text(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(ToAnsi(text), QCryptographicHash::Md5).toHex());
}

QString ProperCase(const QString& text)
{
    QString result = text;
    bool upper = true;
    // Only ASCII letters change; a digit or accented letter stays and does not start a new word.
    // "o'NEIL-smith" gives "O'Neil-Smith".
    for (QChar& c : result) {
        const bool asciiLetter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (asciiLetter)
            c = upper ? c.toUpper() : c.toLower();
        upper = c.unicode() <= 32 || c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QLatin1Char('`');
    }
    return result;
}

int PosFromRight(QChar ch, const QString& text, int count)
{
    if (count < 1)
        return 0;
    // The count goes down on a match only: the second "." from the right in "a.b.c" is at position
    // 2.
    for (int i = text.size() - 1; i >= 0; --i)
        if (text.at(i) == ch && --count == 0)
            return i + 1;
    return 0;
}

QString CopyByPos(const QString& text, int fromPos, int toPos)
{
    if (text.trimmed().isEmpty())
        return {};
    // This comes before the count test below, so a shortened end may then be read as a count:
    // "ABCDE" from 5 to 9 ends at 5, is widened to 9 again and gives "E".
    if (text.size() < toPos)
        toPos = text.trimmed().size();
    // "ABCDEF" from 4 with 2 takes two characters, "DE".
    if (toPos <= fromPos)
        toPos = fromPos + toPos - 1;
    const int first = std::max(fromPos, 1);
    const int last = std::min<int>(toPos, text.size());
    return last < first ? QString() : text.mid(first - 1, last - first + 1);
}

QString BlankString(int count)
{
    return count > 0 ? QString(count, QLatin1Char(' ')) : QString();
}

QString RepeatString(const QString& text, int count)
{
    return count > 0 ? text.repeated(count) : QString();
}

bool IsInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    const QString rest = text.mid(i);
    // Refuses a second sign, and makes sure that there is a first character to look at below.
    if (rest.isEmpty() || rest.at(0) == QLatin1Char('+') || rest.at(0) == QLatin1Char('-'))
        return false;
    bool ok = false;
    if (rest.at(0) == QLatin1Char('$')) {
        const QString hex = rest.mid(1);
        // Checked by hand because the conversion to base 16 would also take a "0x" prefix.
        for (const QChar c : hex)
            if (!isxdigit(c.unicode()) || c.unicode() > 127)
                return false;
        const qulonglong value = hex.toULongLong(&ok, 16);
        return ok && value <= 0xFFFFFFFFull;
    }
    for (const QChar c : rest)
        if (!IsDecimalDigit(c))
            return false;
    const qlonglong value = rest.toLongLong(&ok);
    // The sign was cut off, so each side has its own bound: "-2147483648" passes, "2147483648"
    // does not.
    return ok && (negative ? -value >= INT32_MIN : value <= INT32_MAX);
}

bool SundayToMonday(QDate& date)
{
    if (date.dayOfWeek() != Qt::Sunday)
        return false;
    date = date.addDays(1);
    return true;
}

void WriteLogLine(const QVariant& value, const QString& folder, const QString& fileName)
{
    const QString path = FixTrailingBackslash(folder, 0) + fileName;
    if (QFileInfo(path).size() > 500000)
        QFile::remove(path);
    QFile file(path);
    // Asked before the open, which creates the file, and after the removal above, so a log that
    // starts again gets its heading too.
    const bool isNew = !file.exists();
    // A log tells what the user's programs did: it is the user's alone, also when an older one was not.
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, ownerOnly))
        return;
    // The permissions given to open count only for a file it creates; this call covers one that
    // was there already.
    file.setPermissions(ownerOnly);
    QByteArray lines;
    if (isNew)
        lines += (".:: " + fileName + " file created ::.\n").toUtf8();
    lines += (QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yy hh:mm:ss")) + ": " + value.toString() + "\n").toUtf8();
    file.write(lines);
}

} // namespace maker
