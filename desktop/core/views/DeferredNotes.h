#pragma once
// The notes of a grid of entries read as its rows are shown (GridModel deferred fields), for a list
// window over many entries: the first screen waits for the entries only.
//
//   m_notes = std::make_unique<DeferredNotes>(*grid, this, QStringList{"NOTES"}, "The notes could not be loaded",
//       [](const QString& field, const std::vector<qint64>& ids) { return ReadEntryNotes(ids, field, listed); });
//   m_notes->NewLoad(); grid->model()->setRows(...);   // each time the rows are read again
//   m_notes->LoadAll(/*shownOnly=*/true);               // before an export or print of every row
//
// A read that fails while rows are painted or compared leaves their notes empty; the user is told
// once per load (with `whatFailed`, which names what the fields hold), after that work, and LoadAll
// then raises the failure so that nothing goes out without its notes.
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QWidget;

namespace platform::ui {
class DataGrid;
}

namespace desktop {

class DeferredNotes {
public:
    // The notes of the entries `ids` (the rows' "ID" field) for the deferred `field`, in that order.
    using Read = std::function<std::vector<QVariant>(const QString& field, const std::vector<qint64>& ids)>;

    DeferredNotes(platform::ui::DataGrid& grid, QWidget* owner, const QStringList& fields, QString whatFailed, Read read);

    // Before the grid's rows are read again: a failure of the rows before is forgotten.
    void NewLoad() { m_failure.clear(); }
    // Reads the notes of every row not read yet (of the shown columns only, or of all); raises when
    // notes of this load could not be read.
    void LoadAll(bool shownOnly) const;

private:
    std::vector<QVariant> readRows(const QString& field, const std::vector<int>& rows);

    platform::ui::DataGrid& m_grid;
    QPointer<QWidget> m_owner;
    Read m_read;
    QString m_whatFailed; // the message's first line when a read fails
    QString m_failure; // why notes of this load could not be read
};

} // namespace desktop
