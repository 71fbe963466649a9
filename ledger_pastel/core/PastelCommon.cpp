/*
 * Turns texts into fixed-width, blank-padded record bytes, trims and pads strings, splits
 * delimited texts and writes log lines. FixedField does the encoding, and StrToFixedField copies
 * its result into the caller's record. The padding routines start from TrimPastelRight, and their
 * const overloads run the in-place version on a copy. WriteLogLine asks PastelLogFolder for the
 * folder on each call and drops the line when it gets none.
 */
#include "ledger_pastel/core/PastelCommon.h"

#include "maker/AnsiText.h"
#include "maker/EZYNError.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNCommon.h"
#include "maker/ZYNFiles.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

namespace pastel {

void CopyFixedBytes(const char* source, char* destination, int16_t length)
{
    if (length >= 1)
        std::memcpy(destination, source, size_t(length));
}

QByteArray FixedField(const QString& text, int width)
{
    if (width <= 0)
        return {};
    // Starts as all blanks, so a text shorter than the field needs no separate padding step.
    QByteArray out(width, ' ');
    const QString part = text.left(width);
    QByteArray encoded;
    try {
        encoded = maker::ToAnsi(part);
    } catch (const maker::EZYNError&) {
        // One character at a time, so that only the ones the code page lacks become blanks.
        for (const QChar ch : part) {
            try {
                encoded += maker::ToAnsi(QString(ch));
            } catch (const maker::EZYNError&) {
                encoded += ' ';
            }
        }
    }
    // The smaller size keeps the copy inside both arrays, whatever length the encoding came out
    // at.
    std::memcpy(out.data(), encoded.constData(), size_t(std::min<qsizetype>(encoded.size(), width)));
    return out;
}

void StrToFixedField(const QString& text, char* destination, int16_t width)
{
    if (width <= 0)
        return;
    // Exactly width bytes are written, with no closing zero, so the neighbouring fields of the
    // record stay intact.
    const QByteArray field = FixedField(text, width);
    std::memcpy(destination, field.constData(), size_t(width));
}

QString TrimPastelRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 32)
        --end;
    return text.left(end);
}

QString TrimPastel(const QString& text)
{
    const QString right = TrimPastelRight(text);
    qsizetype start = 0;
    while (start < right.size() && right.at(start).unicode() <= 32)
        ++start;
    return right.mid(start);
}

void FixWidth(QString& text, int width)
{
    text = TrimPastelRight(text);
    // The length tested counts leading blanks but the padding does not: " AB" at width 5 has 3
    // characters, gets 5 - 2 = 3 blanks and ends 6 long.
    if (text.size() < width)
        text += QString(width - TrimPastel(text).size(), QLatin1Char(' '));
    else
        text = text.left(width);
}

QString FixWidth(const QString& text, int width)
{
    QString copy = text;
    FixWidth(copy, width);
    return copy;
}

void PadLeft(QString& text, int width)
{
    text = TrimPastelRight(text);
    if (text.size() < width)
        text = QString(width - TrimPastel(text).size(), QLatin1Char(' ')) + text;
}

QString PadLeft(const QString& text, int width)
{
    QString copy = text;
    PadLeft(copy, width);
    return copy;
}

QString PadText(const QString& padText, const QString& text, int count, bool before)
{
    // A negative count pads nothing.
    const QString pad = padText.repeated(std::max(count, 0));
    const QString trimmed = TrimPastel(text);
    return before ? pad + trimmed : trimmed + pad;
}

void SplitText(QChar delimiter, const QString& text, QStringList& list)
{
    list.clear();
    const qsizetype n = text.size();
    auto blank = [&](qsizetype i) { return i < n && text.at(i).unicode() >= 1 && text.at(i).unicode() <= 32; };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // A doubled quote stays inside the item, a single one ends it; without a
                    // closing quote the item runs to the end of the text.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && text.at(i).unicode() > 32 && text.at(i) != delimiter)
                ++i;
            item = text.mid(start, i - start);
        }
        list << item;
        while (blank(i))
            ++i;
        // A delimiter as the very last character adds an empty item: "a," gives "a" and "", while
        // "a,,b" gets its empty middle item from the next pass.
        if (i < n && text.at(i) == delimiter) {
            if (i + 1 == n)
                list << QString();
            // Steps over the delimiter itself before any blanks, so a second delimiter is left to
            // close an empty item.
            do
                ++i;
            while (blank(i));
        }
    }
}

QString PastelLogFolder()
{
    if (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).isEmpty())
        return {};
    const QString folder = maker::SuiteFolder(); // the user's alone, like the logs in it
    return maker::MakePrivateFolder(folder) ? folder : QString();
}

void WriteLogLine(const QVariant& value, const QString& fileName)
{
    const QString folder = PastelLogFolder();
    if (!folder.isEmpty())
        maker::WriteLogLine(value, folder, fileName);
}

} // namespace pastel
