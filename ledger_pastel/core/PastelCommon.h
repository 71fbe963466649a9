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

// The server's roundings, as the ledger itself computes them (the stepwise rounding of money is
// maker::RoundStepwise). SimpleRound(value, decimals) is truncate(value / p + 0.5) * p with
// p = 10^-decimals, in extended precision and in the caller's rounding mode: to nearest, 2.675 (held
// as 2.67499...) gives 2.67 and 1450 / 100.0 exactly 14.5. A negative value rounds like its magnitude.
double SimpleRound(double value, int decimals);
// SimpleRound of the magnitude to 10^digits (digits -2: cents) with the FPU rounding upwards while
// it runs, each step held in a double: a decimal half held a little below itself still goes up
// (2.675 gives 2.68), and the result may lie a binary digit above its decimal. The sign is put back.
double RoundHalfUpAway(int digits, double value);
// The magnitude rounded to 10^digits with halves up and the sign put back, in the caller's
// rounding mode (SimpleRound).
inline double RoundHalfAway(int digits, double value) { return SimpleRound(value, -digits); }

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
