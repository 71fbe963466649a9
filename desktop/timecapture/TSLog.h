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

// The entries with a work date from `from` to `to`, both included, ordered by work date. Each row
// has the entry's own columns (ID, BILLNO, ACCOUNTNR, EMPID, RATEID, WORKDATE, BILLTYPE, BILLABLE,
// RATETYPE, BILLED, REFERENCE, EXTREF, TIMESTART, TIMEEND, HOURS, HOURSNOCHARGE, QTY, RATE,
// TERMSPAYMENT, BRFDESCR, BILLUNDONE), LINETOTAL (QTY x RATE), NOTES and WORKTXT, the customer's NAME,
// the employee's FULLNAME, RATETYPETXT, BILLTYPETXT, RATEDESCR, PROJECTCODE, PROJECTTITLE, STAGECODE
// and STAGETITLE. Raises when the database cannot be read.
TransList LoadTransList(const QDate& from, const QDate& to);

} // namespace desktop
