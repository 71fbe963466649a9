#pragma once
// What the field readers share: which table objects they may read, trimming, and key texts.
#include "ledger_pastel/core/PastelCommon.h"
#include "ledger_pastel/core/PastelDefineu.h"

#include "maker/AnsiText.h"

#include <initializer_list>

namespace pastel::detail {

enum class Trim { None, Right, Both };

inline QString Trimmed(const QString& text, Trim trim)
{
    switch (trim) {
    case Trim::None: return text;
    case Trim::Right: return TrimPastelRight(text);
    case Trim::Both: return TrimPastel(text);
    }
    return text;
}

// The file's object when it exists and has a layout for its data version ("table only").
inline PastelTable* Existing(PastelFile file)
{
    PastelTable* table = TableOf(file);
    return table && table->layout() ? table : nullptr;
}

// The same, and only when its last read succeeded ("checked").
inline PastelTable* Checked(PastelFile file)
{
    PastelTable* table = Existing(file);
    return table && table->HasRecord() ? table : nullptr;
}

// The first of the names that the table's layout has (fields renamed between versions); nullptr
// when it has none of them.
inline const char* FieldOf(const PastelTable* table, std::initializer_list<const char*> names)
{
    if (!table || !table->layout())
        return nullptr;
    for (const char* name : names)
        if (table->layout()->find(name))
            return name;
    return nullptr;
}

inline QString TextField(PastelTable* table, std::initializer_list<const char*> names, Trim trim)
{
    const char* name = FieldOf(table, names);
    return name ? Trimmed(table->record().text(name), trim) : QString();
}

// Line n (1 to count) of a field made of count lines of width characters; empty outside.
inline QString LineOf(PastelTable* table, std::initializer_list<const char*> names, int n, int width, Trim trim)
{
    const char* name = FieldOf(table, names);
    if (!name || n < 1 || n * width > table->layout()->field(name).width)
        return {};
    return Trimmed(table->record().elementText(name, n, width), trim);
}

inline bool FlagField(PastelTable* table, const char* name)
{
    return table && table->hasField(name) && table->record().byte(name) == 1;
}

// Puts the text, made width characters wide (FixWidth), into the key buffer at start. Raises
// maker::EZYNError for a character the code page cannot hold.
inline void PutKeyText(PastelTable& table, const QString& text, int start, int width)
{
    table.PutKeyInfo(maker::ToAnsi(FixWidth(text, width)), start, width);
}

inline bool VersionIn(const PastelTable& table, int from, int to)
{
    return table.dataVersion() >= from && table.dataVersion() <= to;
}

} // namespace pastel::detail
