#pragma once
// The server's common routines: texts into and out of the fixed-width fields of Pastel records,
// padding, rounding halves away from zero, splitting delimited texts and the server's log file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace pastel {

// Copies length bytes from source to destination when length is at least 1.
void CopyFixedBytes(const char* source, char* destination, int16_t length);

// Writes the first width characters of the text (8-bit code page) into a field of width bytes,
// padded with blanks; leading blanks stay. A character the code page cannot hold becomes a blank.
// Nothing is written when width is 0 or less.
void StrToFixedField(const QString& text, char* destination, int16_t width);
// The same as bytes.
QByteArray FixedField(const QString& text, int width);

// Removes trailing blanks, then pads with (width - length of the fully trimmed text) blanks, or cuts
// the text to width characters when it is not shorter. A text with leading blanks so comes out
// longer than width.
void FixWidth(QString& text, int width);
QString FixWidth(const QString& text, int width);
// Removes trailing blanks, then puts (width - length of the fully trimmed text) blanks in front
// when shorter than width; a longer text is left as it is.
void PadLeft(QString& text, int width);
QString PadLeft(const QString& text, int width);
// The pad text repeated count times, before (before = true) or after the trimmed text.
QString PadText(const QString& padText, const QString& text, int count, bool before);

// Pastel trimming: characters with codes up to 32 (blanks and control characters).
QString TrimPastel(const QString& text);
QString TrimPastelRight(const QString& text);

// truncate(value / p + 0.5) * p with p = 10^-decimals, taken on the decimal the value stands for
// (its shortest text), so that a decimal half stored a little below itself (2.675 held as
// 2.67499...) still goes up; the result is the double nearest the rounded decimal (14.5, not
// 14.500000000000002). A negative value rounds like its magnitude and keeps its sign.
double SimpleRound(double value, int decimals);
// SimpleRound to 10^digits (digits -2: cents): -2.345 and 2.345 round to the same magnitude.
double RoundHalfUpAway(int digits, double value);
// The magnitude rounded from firstDecimals down to lastDecimals one place at a time, halves carried
// up (2.3449 from 4 to 2 gives 2.35), the sign kept; the same reading of the value and the same
// exact result as SimpleRound. Nothing is rounded when lastDecimals > firstDecimals.
double RoundStepwise(double value, int firstDecimals, int lastDecimals);
// The common routines' name for the same rounding.
inline double RoundHalfAway(int digits, double value) { return RoundHalfUpAway(digits, value); }

// Clears the list and fills it with the items of the text: items are separated by the delimiter
// and by blanks; an item may be quoted with double quotes ("" inside is one quote).
void SplitText(QChar delimiter, const QString& text, QStringList& list);

// The folder of the server's log files: "ZYN Tolvan/" under the user's data folder, created when
// missing (empty when it cannot be made).
QString PastelLogFolder();
// Appends "dd-mm-yy hh:mm:ss: value" to fileName in that folder; a file above 500000 bytes starts
// again with its ".:: <fileName> file created ::." line. Failures are swallowed.
void WriteLogLine(const QVariant& value, const QString& fileName);

} // namespace pastel
