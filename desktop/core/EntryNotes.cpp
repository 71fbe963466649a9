#include "desktop/core/EntryNotes.h"

#include "platform/firebird/Reader.h"

#include <QStringList>
#include <algorithm>
#include <utility>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Reader;

namespace {

constexpr int kShortNotes = 1000;
// Notes by id, so many ids at a time; a shorter list repeats its last id (one statement serves all).
constexpr size_t kIdsAtOnce = 256;
// More entries than this have their notes read in one pass over the listed entries.
constexpr size_t kNotesInOnePass = 2048;

QString idsSelect(const QString& column)
{
    QStringList ids;
    for (size_t i = 0; i < kIdsAtOnce; ++i)
        ids << QStringLiteral(":I%1").arg(i);
    return QStringLiteral("SELECT N.ID, %1 FROM BILLINGNOTES N WHERE N.ID IN (%2)").arg(NoteColumns(column), ids.join(QStringLiteral(", ")));
}

// Reads notes into `notes`, whose entry `ids` are given; an id asked for more than once gets its
// note at each place.
void readNotes(const Reader& reads, const QString& sql, const QVariantMap& params, const std::vector<qint64>& ids,
               std::vector<QVariant>& notes)
{
    std::vector<std::pair<qint64, size_t>> places;
    places.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        places.emplace_back(ids[i], i);
    std::sort(places.begin(), places.end());
    reads.Rows(sql, params, [&](const Query& q) {
        const std::vector<QVariant>& r = q.Row();
        const qint64 id = r[0].toLongLong();
        for (auto at = std::lower_bound(places.cbegin(), places.cend(), std::pair<qint64, size_t>(id, 0));
             at != places.cend() && at->first == id; ++at)
            notes[at->second] = NoteOf(r, 1);
    });
}

} // namespace

QString NoteColumns(const QString& column)
{
    return QStringLiteral("CASE WHEN OCTET_LENGTH(N.%2) <= %1 THEN CAST(N.%2 AS VARCHAR(%1)) END, "
                          "CASE WHEN OCTET_LENGTH(N.%2) > %1 THEN N.%2 END")
        .arg(kShortNotes)
        .arg(column);
}

QVariant NoteOf(const std::vector<QVariant>& row, size_t column) { return row[column].isNull() ? row[column + 1] : row[column]; }

std::vector<QVariant> ReadEntryNotes(const Reader& reads, const std::vector<qint64>& ids, const QString& column,
                                     const ListedEntries& listed)
{
    std::vector<QVariant> notes(ids.size());
    reads.Together([&] {
        if (ids.size() > kNotesInOnePass) {
            readNotes(reads,
                      QStringLiteral("SELECT N.ID, %1 FROM BILLINGNOTES N JOIN BILLING B ON B.ID = N.ID").arg(NoteColumns(column)) +
                          listed.condition,
                      listed.params, ids, notes);
            return;
        }
        const QString byIds = idsSelect(column);
        for (size_t first = 0; first < ids.size(); first += kIdsAtOnce) {
            QVariantMap params;
            for (size_t i = 0; i < kIdsAtOnce; ++i)
                params.insert(QStringLiteral("I%1").arg(i), ids[std::min(first + i, ids.size() - 1)]);
            readNotes(reads, byIds, params, ids, notes);
        }
    });
    return notes;
}

} // namespace desktop
