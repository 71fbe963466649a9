#pragma once
// The common routines every deliverable links: texts, numbers and keys, stored credentials and the log.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace maker {

// A list of texts handed between routines (contract activity codes and the like).
using TZYNstringArray = QStringList;

// ---- Texts, numbers and keys ------------------------------------------------------------------

// The next document or code number: "TB000001" -> "TB000002", "TB999999" -> "TC000001", blank -> "1".
QString NextCode(const QString& code);

// Rounds to 10^digits (digits -2: cents) as truncate(value / F + 0.5) * F under upward FPU rounding,
// F held as a double; a negative value takes - 0.5, so halves go away from zero. 0 when it cannot be rounded.
double RoundHalfUp(double value, int digits);
// The report runner's "SimpleRound": the same with the factor kept in extended precision.
double SimpleRound(double value, int digits);
// Rounds the magnitude one decimal place at a time from firstDecimals down to lastDecimals
// (halves carried up, away from zero); nothing is rounded when lastDecimals > firstDecimals.
double RoundStepwise(double value, int firstDecimals, int lastDecimals);

QString NewGuidText(); // 36 characters, upper case, no braces
QString NewGuidKey();  // 32 upper-case hexadecimal digits
// MD5 of the text's code-page bytes as 32 lower-case hexadecimal digits.
QString MD5Text(const QString& text);

QString ProperCase(const QString& text);
// 1-based position of the count-th occurrence of ch counted from the right; 0 when there is none.
int PosFromRight(QChar ch, const QString& text, int count);
// Characters fromPos..toPos (1-based); a toPos not above fromPos counts characters from fromPos.
QString CopyByPos(const QString& text, int fromPos, int toPos);
QString BlankString(int count);
QString RepeatString(const QString& text, int count);
// True when the text reads as a 32-bit integer: leading blanks, a sign, decimal digits or "$" and hex digits.
bool IsInteger(const QString& text);
// Moves a Sunday to the next Monday and says so.
bool SundayToMonday(QDate& date);

// Appends "dd-mm-yy hh:mm:ss: <value>" to folder/fileName; a new file starts with
// ".:: <fileName> file created ::."; a file above 500000 bytes starts again. Never fails.
void WriteLogLine(const QVariant& value, const QString& folder, const QString& fileName);

// ---- Stored credentials -----------------------------------------------------------------------

// Every byte complemented; the same call restores the value.
QByteArray ScrambleText(const QByteArray& bytes);
// The same on the text's code-page bytes (raises EZYNError for a character the code page cannot hold).
QString ScrambleText(const QString& text);
// Twofish-128 keyed by RIPEMD-128(pass phrase), CFB-8 from the cipher of a zero block, as Base64.
QString EncryptText(const QString& passPhrase, const QString& plainText);
// The reverse of EncryptText; input that is not Base64 or a wrong pass phrase gives a wrong text.
QString DecryptText(const QString& passPhrase, const QString& base64Text);

} // namespace maker

// The unit's file, shell, process, network and update-description routines.
#include "maker/ZYNFiles.h"
