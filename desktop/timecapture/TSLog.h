#pragma once
// The timesheet log without its window: every entry of every employee whose work date falls in a
// range, billed or not, with its notes, customer, employee, rate and project details. Outer joins
// keep an entry whose customer, employee, code or project is gone (its names stay empty).
#include <QDate>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace desktop {

struct TransList {
    QStringList fields;
    std::vector<QVariantList> rows;
};

// Whether LoadTransList reads the notes (NOTES and WORKTXT) of every entry, or leaves them empty for
// LoadTransNotes to read when they are wanted: over many entries the notes are most of the read,
// and a first screen shows those of a few rows only.
enum class TransListNotes { Read, Deferred };

// The entries with a work date from `from` to `to`, both included, ordered by work date. Each row
// has the entry's own columns (ID, BILLNO, ACCOUNTNR, EMPID, RATEID, WORKDATE, BILLTYPE, BILLABLE,
// RATETYPE, BILLED, REFERENCE, EXTREF, TIMESTART, TIMEEND, HOURS, HOURSNOCHARGE, QTY, RATE,
// TERMSPAYMENT, BRFDESCR, BILLUNDONE), LINETOTAL (QTY x RATE), NOTES and WORKTXT (null when deferred),
// the customer's NAME, the employee's FULLNAME, RATETYPETXT, BILLTYPETXT, RATEDESCR, PROJECTCODE,
// PROJECTTITLE, STAGECODE and STAGETITLE. Raises when the database cannot be read.
TransList LoadTransList(const QDate& from, const QDate& to, TransListNotes notes = TransListNotes::Read);

// The entry's notes that LoadTransNotes reads: NOTES (work carried out) or WORKTXT (internal notes).
enum class TransNote { Notes, WorkText };

// One of the notes of the entries `ids`, in that order (null for an entry without notes). `from` and
// `to` are the range the entries were listed for: the notes of many entries are read in one pass
// over it, those of a few by their ids. Raises when the database cannot be read.
std::vector<QVariant> LoadTransNotes(const std::vector<qint64>& ids, TransNote which, const QDate& from, const QDate& to);

} // namespace desktop
