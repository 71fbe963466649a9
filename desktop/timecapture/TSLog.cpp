#include "desktop/timecapture/TSLog.h"

#include "desktop/core/ufbData.h"
#include "platform/firebird/Reader.h"

namespace desktop {

namespace {

const QString kTransListSql = QStringLiteral(
    "SELECT B.ID, B.BILLNO, B.ACCOUNTNR, B.EMPID, B.RATEID, B.WORKDATE, B.BILLTYPE, B.BILLABLE, B.RATETYPE, B.BILLED, "
    "B.REFERENCE, B.EXTREF, B.TIMESTART, B.TIMEEND, B.HOURS, B.HOURSNOCHARGE, B.QTY, B.RATE, B.TERMSPAYMENT, B.BRFDESCR, "
    "B.BILLUNDONE, B.QTY * B.RATE AS LINETOTAL, N.NOTES, N.WORKTXT, C.NAME, U.FULLNAME, "
    "CASE B.RATETYPE WHEN 1 THEN 'Activity' WHEN 2 THEN 'Expense' WHEN 3 THEN 'Admin' ELSE '' END AS RATETYPETXT, "
    "CASE B.BILLTYPE WHEN 1 THEN 'Billable' WHEN 2 THEN 'No Chargeable' WHEN 3 THEN 'Do Not Bill' ELSE '' END AS BILLTYPETXT, "
    "CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN X.EXPDESCRIPTION WHEN 3 THEN D.DESCRIPTION END AS RATEDESCR, "
    "P.PROJECTCODE, P.PROJECTTITLE, S.STAGECODE, S.STAGETITLE "
    "FROM BILLING B "
    "LEFT JOIN BILLINGNOTES N ON N.ID = B.ID "
    "LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
    "LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID "
    "LEFT JOIN ACTIVITY A ON B.RATETYPE = 1 AND A.ACTIVITYCODE = B.RATEID "
    "LEFT JOIN EXPENSECODE X ON B.RATETYPE = 2 AND X.EXPCODE = B.RATEID "
    "LEFT JOIN ADMINCODE D ON B.RATETYPE = 3 AND D.ADMINCODE = B.RATEID "
    "LEFT JOIN PROJECTS P ON P.ID = B.PROJECTID "
    "LEFT JOIN PROJECTSTAGE S ON S.ID = B.PROJECTSTAGE AND S.PROJECTID = B.PROJECTID "
    "WHERE B.WORKDATE BETWEEN :DATESTART AND :DATEEND "
    "ORDER BY B.WORKDATE");

} // namespace

TransList LoadTransList(const QDate& from, const QDate& to)
{
    TransList list;
    CoreReads().First(kTransListSql, {{QStringLiteral("DATESTART"), from}, {QStringLiteral("DATEEND"), to}},
                      [&](platform::firebird::Query& q) {
                          list.fields = q.FieldNames();
                          for (; !q.Eof(); q.Next())
                              list.rows.emplace_back(q.Row().begin(), q.Row().end());
                          return true;
                      });
    return list;
}

} // namespace desktop
