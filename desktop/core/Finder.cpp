/*
 * Describes each finder list as data: a query, the field that becomes the selection and the grid
 * columns with their captions. GetFinderLookup picks a builder by kind and hands back a new
 * FinderLookup; no SQL is run here. The column fields must match the names the query returns, so a
 * query and its column list change together. FinderViewNames asks the same builders, which keeps
 * each view name in one place.
 */
#include "desktop/core/Finder.h"

namespace desktop {

// One value shared by all finders, so a caller has to read it before the next finder window is
// created.
QString FinderSelection;

namespace {

FinderLookup customers()
{
    return {QStringLiteral("cxGridAccounts"),
            QStringLiteral("SELECT ACCOUNTNR, INTERNAL, BLOCKED, NAME, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, CONTACT, "
                           "TELEPHONE, CELLPHONE, EMAIL, SALESCODE FROM ACCCUSTOMER ORDER BY ACCOUNTNR"),
            QStringLiteral("ACCOUNTNR"),
            {{"ACCOUNTNR", "Account No."}, {"INTERNAL", "Internal", true, true}, {"BLOCKED", "Blocked", true, true},
             {"NAME", "Customer Name"}, {"ADDRESS1", "Address (1)"}, {"ADDRESS2", "Address (2)"},
             {"ADDRESS3", "Address (3)"}, {"ADDRESS4", "Address (4)"}, {"CONTACT", "Contact"},
             {"TELEPHONE", "Telephone"}, {"CELLPHONE", "Cell Phone"}, {"EMAIL", "Email"}, {"SALESCODE", "Sales code"}},
            true,
            {}};
}

// unblockedOnly has no effect outside template mode. Both queries return the same field names, the
// template one through a constant NAME, so one column list serves both.
FinderLookup projects(bool templateMode, bool unblockedOnly)
{
    // COALESCE lets a template with a null COMPLETE count as unblocked; a bare comparison with
    // null would drop it. The filter text ends in a space because ORDER BY follows %1 directly.
    QString sql;
    if (!templateMode)
        sql = QStringLiteral("SELECT P.ACCOUNTNR, P.ID, P.PROJECTTITLE, P.PROJECTCODE, P.STARTDATE, P.EXPEND, P.COMPLETE, "
                             "C.NAME FROM PROJECTS P LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = P.ACCOUNTNR "
                             "ORDER BY P.PROJECTCODE");
    else
        sql = QStringLiteral("SELECT ACCOUNTNR, ID, PROJECTTITLE, PROJECTCODE, STARTDATE, EXPEND, COMPLETE, "
                             "CAST('PROJECT TEMPLATE' AS VARCHAR(50)) AS NAME FROM PROJECTTEMPLATE %1ORDER BY PROJECTCODE")
                  .arg(unblockedOnly ? QStringLiteral("WHERE COALESCE(COMPLETE, 0) <> 1 ") : QString());
    return {QStringLiteral("cxGridProjects"),
            sql,
            QStringLiteral("ID"),
            {{"PROJECTCODE", "Project Code"}, {"PROJECTTITLE", "Project Title"}, {"ACCOUNTNR", "Account No."},
             {"ID", "ID", false}, {"NAME", "Customer Name"}, {"STARTDATE", "Start Date"}, {"EXPEND", "Expected End"},
             {"COMPLETE", templateMode ? "Blocked" : "Completed", true, true}},
            true,
            {}};
}

FinderLookup glCodes()
{
    return {QStringLiteral("cxGridGLCodes"),
            QStringLiteral("SELECT GLCODE, GLDESCRIPTION FROM ACCGLCODES WHERE COALESCE(BLOCKED, 0) <> 1 ORDER BY GLCODE"),
            QStringLiteral("GLCODE"),
            {{"GLCODE", "GL Code"}, {"GLDESCRIPTION", "GL Description"}},
            true,
            QStringLiteral("GLCODE")};
}

FinderLookup billNumbers()
{
    // DISTINCT covers the whole row, not the bill number: one number with two dates gives two
    // rows, and both return the same BILLNO.
    return {QStringLiteral("cxGridBillNo"),
            QStringLiteral("SELECT DISTINCT D.BILLNO, D.INVOICENR, D.BILLDATE, D.POSTED, B.ACCOUNTNR, C.NAME "
                           "FROM BILLINGDOCS D LEFT JOIN BILLING B ON B.ID = D.BILLID "
                           "LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
                           "WHERE TRIM(COALESCE(D.BILLNO, '')) <> '' ORDER BY D.BILLNO, D.BILLDATE"),
            QStringLiteral("BILLNO"),
            {{"BILLNO", "Bill No."}, {"BILLDATE", "Bill Date"}, {"INVOICENR", "Invoice No."},
             {"POSTED", "Posted", true, true}, {"ACCOUNTNR", "Account No."}, {"NAME", "Name"}},
            false,
            {}};
}

FinderLookup employees()
{
    // EMPID is the key returned, so users with a blank one are left out.
    return {QStringLiteral("cxGridEmployee"),
            QStringLiteral("SELECT ID, EMPID, FULLNAME FROM ZYNUSERS "
                           "WHERE ENABLED = 1 AND TRIM(COALESCE(EMPID, '')) <> '' ORDER BY EMPID"),
            QStringLiteral("EMPID"),
            {{"EMPID", "Employee ID"}, {"FULLNAME", "Employee Name"}},
            false,
            {}};
}

FinderLookup itemCodes()
{
    return {QStringLiteral("cxGridProduct"),
            QStringLiteral("SELECT ITEMCODE, DESCRIPTION FROM ACCPRODUCT ORDER BY ITEMCODE"),
            QStringLiteral("ITEMCODE"),
            {{"ITEMCODE", "Item Code"}, {"DESCRIPTION", "Item Description"}},
            true,
            {}};
}

} // namespace

FinderLookup GetFinderLookup(int kind, bool templateMode, bool unblockedOnly)
{
    switch (kind) {
    case fkCustomers: return customers();
    case fkProjects: return projects(templateMode, unblockedOnly);
    case fkGLCodes: return glCodes();
    case fkBillNumbers: return billNumbers();
    case fkEmployees: return employees();
    case fkItemCodes: return itemCodes();
    // Any other kind gets empty strings and no columns.
    default: return {};
    }
}

QList<QString> FinderViewNames()
{
    QList<QString> names;
    // Relies on consecutive kinds: one added after fkItemCodes needs this bound moved. The project
    // view has the same name in both modes, so false will do for the flags.
    for (int kind = fkCustomers; kind <= fkItemCodes; ++kind)
        names << GetFinderLookup(kind, false, false).viewName;
    return names;
}

} // namespace desktop
