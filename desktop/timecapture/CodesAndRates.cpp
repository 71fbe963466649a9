/*
 * Describes the code and rate tables as MasterTableSpec values and supplies the SQL of the pick
 * lists that go with them. Three builders share the work: codeTable sets up a typed upper-case
 * key, linkedCodeTable adds the ledger link to it, and rateTable covers rows keyed by a generator.
 * Their rules are lambdas stored in the spec and applied later to the Dataset handed to them. Only
 * LinkCodeDescription reads the database itself; the other functions just return specs, SQL text
 * or fixed choices.
 */
#include "desktop/timecapture/CodesAndRates.h"

#include "desktop/core/ufbData.h"

namespace desktop {

using platform::firebird::Dataset;

namespace {

// The term title as the database builds it; no title for a type other than 1 or 2.
const char* const kTermTitle =
    "T.TERMPERCENT || '% if paid in ' || T.TERMDAYS || "
    "CASE T.TERMTYPE WHEN 1 THEN ' day(s) from date of invoice' WHEN 2 THEN ' day(s) from end of month' END";

// Writes only when the text changes: "ab1" is set to "AB1", while "AB1" leaves the field
// untouched.
void upperCase(Dataset& d, const QString& field)
{
    const QString text = d.FieldByName(field).AsString();
    if (text != text.toUpper())
        d.SetField(field, text.toUpper());
}

// Only NULL is replaced, so a value already entered stays and running this twice on a row changes
// nothing more.
void zeroWhenEmpty(Dataset& d, const QStringList& fields)
{
    for (const QString& field : fields)
        if (d.FieldByName(field).IsNull())
            d.SetField(field, 0);
}

// A code table keyed by a code the user types in upper case.
MasterTableSpec codeTable(const QString& select, const QString& table, const QString& key, const QString& question)
{
    // The lambda holds its own copy of the key name because it runs after this call has returned.
    // The named members must stay in the order MasterTableSpec declares them, or the initializer
    // does not compile.
    return {
        .selectSQL = select,
        .tableName = table,
        .keyField = key,
        .beforePost = [key](Dataset& d) { upperCase(d, key); },
        .deleteQuestion = question,
    };
}

// The codes linked to the ledger: a new row starts linked to item codes.
MasterTableSpec linkedCodeTable(const QString& select, const QString& table, const QString& key, const QString& linkTo,
                                const QString& question)
{
    MasterTableSpec spec = codeTable(select, table, key, question);
    // The 1 is the value linkedCodeSelect shows as 'Item Code' and joins to ACCPRODUCT; the two
    // must be changed together.
    spec.newRow = [linkTo](Dataset& d) { d.SetField(linkTo, 1); };
    return spec;
}

// A rate table keyed by a generator: a rate saved without its code is deleted again.
MasterTableSpec rateTable(const QString& select, const QString& table, const QString& generator, const QString& codeField,
                          const QStringList& neverEmpty, const QString& question)
{
    // Used both for a new row and before a post, because a field that started at 0 can be emptied
    // while the row is edited.
    auto fill = [neverEmpty](Dataset& d) { zeroWhenEmpty(d, neverEmpty); };
    return {
        .selectSQL = select,
        .tableName = table,
        .keyField = QStringLiteral("ID"),
        .generator = generator,
        .newRow = fill,
        .beforePost = fill,
        .dropAfterPost = [codeField](const Dataset& d) { return FieldBlank(d, codeField); },
        .deleteQuestion = question,
    };
}

// Lists a code table with its tax details and the description of whatever it is linked to. The
// link type stands in the join conditions, so a code found in both ACCPRODUCT and ACCGLCODES
// matches only the one its row means. Left joins keep codes without a tax code or link; a link
// type other than 1 or 2 gives a NULL title and description. The VARCHAR(9) just holds 'Item
// Code', so a longer title needs a wider cast.
QString linkedCodeSelect(const QString& table, const QString& linkTo, const QString& linkCode,
                         const QString& titleField, const QString& orderBy)
{
    return QStringLiteral("SELECT X.*, CAST(CASE X.%2 WHEN 1 THEN 'Item Code' WHEN 2 THEN 'GL Code' END AS VARCHAR(9)) AS %4, "
                          "T.TAXDESCR, T.TAXRATE, "
                          "CASE X.%2 WHEN 1 THEN P.DESCRIPTION WHEN 2 THEN G.GLDESCRIPTION END AS EXPLINKDESCR "
                          "FROM %1 X LEFT JOIN ACCTAXCODES T ON T.TAXCODE = X.TAXCODE "
                          "LEFT JOIN ACCPRODUCT P ON X.%2 = 1 AND P.ITEMCODE = X.%3 "
                          "LEFT JOIN ACCGLCODES G ON X.%2 = 2 AND G.GLCODE = X.%3 ORDER BY X.%5")
        .arg(table, linkTo, linkCode, titleField, orderBy);
}

} // namespace

MasterTableSpec RateCodesSpec()
{
    // Blocked codes are listed here too, whereas RateGroupListSQL leaves them out of the choices.
    return codeTable(QStringLiteral("SELECT * FROM RATECODE ORDER BY RATEID"), QStringLiteral("RATECODE"), QStringLiteral("RATEID"),
                     QStringLiteral("Delete the selected rate code. Are you sure"));
}

MasterTableSpec AdminCodesSpec()
{
    return codeTable(QStringLiteral("SELECT * FROM ADMINCODE ORDER BY ADMINCODE"), QStringLiteral("ADMINCODE"),
                     QStringLiteral("ADMINCODE"), QStringLiteral("Delete selected admin code. Are you sure"));
}

MasterTableSpec ExpenseCodesSpec()
{
    return linkedCodeTable(linkedCodeSelect(QStringLiteral("EXPENSECODE"), QStringLiteral("EXPLINKTO"),
                                            QStringLiteral("EXPLINKCODE"), QStringLiteral("EXPLINKTITLE"), QStringLiteral("EXPCODE")),
                           QStringLiteral("EXPENSECODE"), QStringLiteral("EXPCODE"), QStringLiteral("EXPLINKTO"),
                           QStringLiteral("Are you sure that you wish to delete the selected expense code"));
}

MasterTableSpec ActivityCodesSpec()
{
    return linkedCodeTable(linkedCodeSelect(QStringLiteral("ACTIVITY"), QStringLiteral("ACTLINKTO"),
                                            QStringLiteral("ACTLINKCODE"), QStringLiteral("ACTLINKTITLE"), QStringLiteral("ACTIVITYCODE")),
                           QStringLiteral("ACTIVITY"), QStringLiteral("ACTIVITYCODE"), QStringLiteral("ACTLINKTO"),
                           QStringLiteral("Are you sure that you wish to delete the selected activity code"));
}

MasterTableSpec ExpenseRatesSpec()
{
    // The empty list means no field is set to 0 for an expense rate. Rows sort by the description
    // of the rate code, not by RATEID, so they follow the text shown.
    return rateTable(QStringLiteral("SELECT R.*, E.EXPDESCRIPTION, E.UOM, C.DESCRIPTION AS RATEDESCRIPTION FROM EXPENSERATE R "
                                    "LEFT JOIN EXPENSECODE E ON E.EXPCODE = R.EXPCODE LEFT JOIN RATECODE C ON C.RATEID = R.RATEID "
                                    "ORDER BY C.DESCRIPTION, R.EXPCODE"),
                     QStringLiteral("EXPENSERATE"), QStringLiteral("GEN_EXPENSERATE"), QStringLiteral("EXPCODE"), {},
                     QStringLiteral("Delete the selected Expense rate. Are you sure"));
}

MasterTableSpec ActivityRatesSpec()
{
    // The term title refers to its table as T, so TERMCODES must keep that alias here and in
    // TermListSQL. A rate without a matching term stays in the list with a NULL TERMTITLE.
    return rateTable(QStringLiteral("SELECT R.*, A.ACTDESCRIPTION, A.UOM, C.DESCRIPTION AS RATEDESCRIPTION, %1 AS TERMTITLE "
                                    "FROM ACTIVITYRATE R LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = R.ACTIVITYCODE "
                                    "LEFT JOIN RATECODE C ON C.RATEID = R.RATEID LEFT JOIN TERMCODES T ON T.ID = R.TERMCODE "
                                    "ORDER BY C.DESCRIPTION, R.ACTIVITYCODE")
                         .arg(QString::fromLatin1(kTermTitle)),
                     QStringLiteral("ACTIVITYRATE"), QStringLiteral("GEN_ACTIVITYRATE"), QStringLiteral("ACTIVITYCODE"),
                     {QStringLiteral("RATE"), QStringLiteral("OTRATE"), QStringLiteral("CHARGEUNIT"), QStringLiteral("MINCHARGE")},
                     QStringLiteral("Delete selected activity rate, are you sure"));
}

// Every value other than 1 selects the ledger codes. Both queries name their columns CODE and
// TITLE, so the reader of the list need not know which one it got. COALESCE counts a NULL BLOCKED
// as not blocked; a plain comparison with NULL would drop the row.
QString LinkCodeListSQL(int linkTo)
{
    if (linkTo == 1)
        return QStringLiteral("SELECT ITEMCODE AS CODE, DESCRIPTION AS TITLE FROM ACCPRODUCT "
                              "WHERE COALESCE(BLOCKED, 0) <> 1 ORDER BY ITEMCODE");
    return QStringLiteral("SELECT GLCODE AS CODE, GLDESCRIPTION AS TITLE FROM ACCGLCODES "
                          "WHERE COALESCE(BLOCKED, 0) <> 1 ORDER BY GLCODE");
}

// Unlike the pick list, this does not filter on BLOCKED, so a code blocked after it was linked
// still shows its description.
QString LinkCodeDescription(int linkTo, const QString& code)
{
    const QString sql = linkTo == 1 ? QStringLiteral("SELECT DESCRIPTION FROM ACCPRODUCT WHERE ITEMCODE = :CODE")
                                    : QStringLiteral("SELECT GLDESCRIPTION FROM ACCGLCODES WHERE GLCODE = :CODE");
    return CoreReads().Value(sql, {{QStringLiteral("CODE"), code}}).AsString();
}

PickList RateTypeChoices() { return {{1, QStringLiteral("Activity")}, {2, QStringLiteral("Expense")}}; }

// The caller must bind TODAY. Both ends count: a code running from 2026-03-01 to 2026-03-31 is
// listed on either day. A NULL start or end fails its comparison and leaves the code out.
QString ValidTaxCodesSQL()
{
    return QStringLiteral("SELECT TAXCODE, TAXDESCR, TAXRATE FROM ACCTAXCODES WHERE TAXSTART <= :TODAY AND TAXEND >= :TODAY "
                          "ORDER BY TAXCODE");
}

// Returns the same column names as ExpenseCodeListSQL, so one pick list can switch between
// activities and expenses.
QString ActivityCodeListSQL()
{
    return QStringLiteral("SELECT ACTIVITYCODE AS CODE, ACTDESCRIPTION AS DESCRIPTION, UOM FROM ACTIVITY "
                          "WHERE COALESCE(BLOCKED, 0) <> 1 ORDER BY ACTIVITYCODE");
}

QString ExpenseCodeListSQL()
{
    return QStringLiteral("SELECT EXPCODE AS CODE, EXPDESCRIPTION AS DESCRIPTION, UOM FROM EXPENSECODE "
                          "WHERE COALESCE(BLOCKED, 0) <> 1 ORDER BY EXPCODE");
}

QString RateGroupListSQL()
{
    return QStringLiteral("SELECT RATEID AS CODE, DESCRIPTION FROM RATECODE WHERE COALESCE(BLOCKED, 0) <> 1 ORDER BY RATEID");
}

// CODE is the ID that ActivityRatesSpec joins to TERMCODE. Sorting uses the stored days and
// percentage, because sorting the title would compare text, where "10" comes before "9".
QString TermListSQL()
{
    return QStringLiteral("SELECT T.ID AS CODE, %1 AS DESCRIPTION FROM TERMCODES T ORDER BY T.TERMDAYS, T.TERMPERCENT")
        .arg(QString::fromLatin1(kTermTitle));
}

} // namespace desktop
