/*
 * Supplies the select for billed activity and admin entries and copies the rows a grid shows into
 * the memory table that the report prints. The two halves are tied together by column names alone:
 * the names the select gives its columns must match the field list, because the copy looks each
 * field up by name. Renaming a column in one place only leaves that field empty in the report,
 * without an error.
 */
#include "desktop/reports/TransAdminAct.h"

namespace desktop {

// Both ranges use BETWEEN, so the first and last date and the first and last employee are
// included. The four bound names must match the placeholders in the select text.
ReportQuery TransAdminActQuery(const QDate& dateStart, const QDate& dateEnd, const QString& empStart, const QString& empEnd)
{
    // RATEID is joined to both code tables, and RATETYPE then picks the description and unit from
    // the right one. The left joins keep an entry whose project, customer or document is missing.
    // BILLUNDONE needs its own NULL test, since NULL <> 1 is not true in SQL and would drop such
    // rows. LINETOTAL has a value for every type, ACTUALVALUE only for type 1: 2 at a rate of 50
    // gives 100 in both when billable, but 100 and 0 otherwise.
    return {kTransDataset,
            QStringLiteral(
                "SELECT B.ID, B.BILLNO, B.EXTREF, B.ACCOUNTNR, B.EMPID, B.RATEID, B.WORKDATE, B.REFERENCE, B.HOURSNOCHARGE,\n"
                "  B.QTY, B.RATE, B.BRFDESCR, B.RATETYPE, B.QTY * B.RATE AS LINETOTAL,\n"
                "  CASE WHEN B.BILLTYPE = 1 THEN B.QTY * B.RATE ELSE 0 END AS ACTUALVALUE,\n"
                "  CASE B.BILLTYPE WHEN 1 THEN 'Billable' WHEN 2 THEN 'Not Chargeable' WHEN 3 THEN 'Do Not Bill' END\n"
                "    AS BILLTYPEDESCR,\n"
                "  CASE B.RATETYPE WHEN 1 THEN 'Activity' WHEN 3 THEN 'Admin' END AS RATETYPEDESCR,\n"
                "  CASE B.RATETYPE WHEN 1 THEN AC.ACTDESCRIPTION WHEN 3 THEN AD.DESCRIPTION END AS RATEDESCR,\n"
                "  CASE B.RATETYPE WHEN 1 THEN AC.UOM WHEN 3 THEN AD.UOM END AS RATEUOM,\n"
                "  U.FULLNAME AS EMPNAME, P.PROJECTCODE, P.PROJECTTITLE, S.STAGECODE, S.STAGETITLE,\n"
                "  D.INVOICENR, D.BILLDATE, D.BILLNO AS BILLNO1, C.NAME\n"
                "FROM BILLING B\n"
                "  LEFT JOIN ACTIVITY AC ON AC.ACTIVITYCODE = B.RATEID\n"
                "  LEFT JOIN ADMINCODE AD ON AD.ADMINCODE = B.RATEID\n"
                "  LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID\n"
                "  LEFT JOIN PROJECTS P ON P.ID = B.PROJECTID\n"
                "  LEFT JOIN PROJECTSTAGE S ON S.ID = B.PROJECTSTAGE\n"
                "  LEFT JOIN BILLINGDOCS D ON D.BILLID = B.ID\n"
                "  LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR\n"
                "WHERE B.BILLED = 1 AND B.WORKDATE BETWEEN :DATESTART AND :DATEEND AND B.EMPID BETWEEN :EMPSTART AND :EMPEND\n"
                "  AND B.RATETYPE IN (1, 3) AND (B.BILLUNDONE IS NULL OR B.BILLUNDONE <> 1)\n"
                "ORDER BY B.ACCOUNTNR, B.WORKDATE, B.EMPID, B.BILLTYPE, B.RATETYPE"),
            {{QStringLiteral("DATESTART"), dateStart.toString(QStringLiteral("yyyy-MM-dd")), false},
             {QStringLiteral("DATEEND"), dateEnd.toString(QStringLiteral("yyyy-MM-dd")), false},
             {QStringLiteral("EMPSTART"), empStart, false},
             {QStringLiteral("EMPEND"), empEnd, false}}};
}

const QStringList& TransMemoryFields()
{
    // Built once and returned by reference. BILLNO1 is the billing document's number, renamed in
    // the select to keep it apart from the entry's own BILLNO.
    static const QStringList fields{
        "ID", "BILLNO", "EXTREF", "ACCOUNTNR", "EMPID", "RATEID", "WORKDATE", "REFERENCE", "HOURSNOCHARGE", "QTY",
        "RATE", "BRFDESCR", "RATETYPE", "LINETOTAL", "ACTUALVALUE", "BILLTYPEDESCR", "RATETYPEDESCR", "RATEDESCR",
        "RATEUOM", "EMPNAME", "PROJECTCODE", "PROJECTTITLE", "STAGECODE", "STAGETITLE", "INVOICENR", "BILLDATE",
        "BILLNO1", "NAME"};
    return fields;
}

void FillTransMemory(platform::report::MemoryTable& table, const QStringList& rowFields, const std::vector<QVariantList>& shownRows)
{
    table.SetFields(TransMemoryFields());
    table.Clear();
    // Position of each table field in the incoming rows, looked up once for all of them; -1 marks
    // a field they lack.
    std::vector<int> source;
    for (const QString& field : TransMemoryFields())
        source.push_back(int(rowFields.indexOf(field)));
    for (const QVariantList& row : shownRows) {
        QVariantList values;
        // With row fields QTY, ID the table's ID is read from position 1 and its QTY from position
        // 0. A missing field or a row that is too short adds an empty value, so later values stay
        // under their own columns.
        for (int index : source)
            values << (index >= 0 && index < row.size() ? row.value(index) : QVariant());
        table.AppendRow(values);
    }
}

} // namespace desktop
