#pragma once
// What a user types into a number, date or time editor, read as the value it stands for.
//
// Numbers take the workstation's decimal separator, and the other one ('.' or ',') where it cannot
// be a group separator; group separators are accepted only where they belong, a negative amount may
// be written "(12.50)", and exponents ("1e5") are no number here. Dates take the program's day
// order ("17/12/2026", "17 Dec 2026") and ISO ("2026-12-17"); times "09:30", "9:30", "0930".
// Anything else, or an impossible day or time, is refused with a message that names the field.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QVariant>

namespace desktop {

// Percent: rates kept with three decimals (a tax rate of 7.125 %).
enum class ValueKind { Money, Quantity, Hours, Percent, Integer, Date, Time };

struct TypedValue {
    bool ok = false;
    QVariant value;  // null for an empty text
    QString message; // why the text was refused, naming the field
};

// Reads the typed text; an empty text is a null value. caption is the editor's caption ("Hours: ").
TypedValue ReadTyped(ValueKind kind, const QString& text, const QString& caption, const QLocale& locale = QLocale());
// The text an editor shows for a stored value (empty for null).
QString ShowTyped(ValueKind kind, const QVariant& value, const QLocale& locale = QLocale());
// The field's name in a message: the caption without its trailing ':' and spaces.
QString FieldName(const QString& caption);

} // namespace desktop
