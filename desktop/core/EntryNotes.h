#pragma once
// The notes of entries (BILLINGNOTES: NOTES, the work carried out, and WORKTXT, the internal notes)
// for lists of many entries, which read them apart from the entries: a note is plain text unless it
// is long (reading a text blob costs as much as the rest of its row), and a first screen needs the
// notes of a few rows only.
//
//   const QString sql = kEntryColumns + ", " + NoteColumns("NOTES") + " FROM BILLING B LEFT JOIN BILLINGNOTES N ...";
//   row << NoteOf(q.Row(), notesColumn);                               // with the entries
//   const auto notes = ReadEntryNotes(CoreReads(), ids, "NOTES", {" WHERE B.BILLED <> 1", {}});  // later
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <vector>

namespace platform::firebird {
class Reader;
}

namespace desktop {

// The two select columns of a note of BILLINGNOTES N: its short text (plain text) and its long one
// (a blob); NoteOf takes whichever it has from a row read with them, the first at `column`.
QString NoteColumns(const QString& column);
QVariant NoteOf(const std::vector<QVariant>& row, size_t column);

// The entries a list holds, for reading the notes of many of them in one pass: a condition on
// BILLING B (" WHERE B.WORKDATE BETWEEN :DATESTART AND :DATEEND") and its values.
struct ListedEntries {
    QString condition;
    QVariantMap params;
};

// The note `column` (NOTES or WORKTXT) of the entries `ids`, in that order (null for an entry
// without one; an id asked for twice gets it twice): those of a few entries by their ids, those of
// many in one pass over the listed entries. Raises when the database cannot be read.
std::vector<QVariant> ReadEntryNotes(const platform::firebird::Reader& reads, const std::vector<qint64>& ids, const QString& column,
                                     const ListedEntries& listed);

} // namespace desktop
