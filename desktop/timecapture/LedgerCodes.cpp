/*
 * Describes the product, GL, tax and terms code tables for a generic master table editor, and runs
 * the bulk actions on the codes. Each spec function returns plain data plus callbacks that run
 * later, when a row is added or about to be deleted. The bulk functions take an open table, ask
 * the user first and change nothing when the answer is no. The last two functions check the
 * default tax code and word a payment term.
 */
#include "desktop/timecapture/LedgerCodes.h"

#include "desktop/core/LedgerLink.h"
#include "desktop/core/MasterData.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"

namespace desktop {

using platform::firebird::Dataset;

namespace {

// A guard against deleting a ledger code that activities or expense codes point at.
std::function<QString(const Dataset&)> useGuard(const QString& keyField, int linkTo, const QString& codeName)
{
    // Captures by value because the guard outlives this call inside the returned spec. Its result
    // is the reason against deleting, or an empty string when neither table uses the code.
    // Activities are looked up first, so a code used in both places reports only the activity.
    return [=](const Dataset& d) {
        const QVariantMap params{{QStringLiteral("LINKTO"), linkTo}, {QStringLiteral("CODE"), d.FieldByName(keyField).AsString()}};
        if (CoreReads().Any(QStringLiteral("SELECT 1 FROM ACTIVITY WHERE ACTLINKTO = :LINKTO AND ACTLINKCODE = :CODE ROWS 1"), params))
            return codeName + QStringLiteral(" code has been assigned to at least one activity");
        if (CoreReads().Any(QStringLiteral("SELECT 1 FROM EXPENSECODE WHERE EXPLINKTO = :LINKTO AND EXPLINKCODE = :CODE ROWS 1"), params))
            return codeName + QStringLiteral(" code has been assigned to at least one expense code");
        return QString();
    };
}

// The link flag is fixed when the spec is built. With a link, the new row's INTERNAL field is left
// untouched.
std::function<void(Dataset&)> internalWithoutLink(bool hasAccountsLink)
{
    return [hasAccountsLink](Dataset& d) {
        if (!hasAccountsLink)
            d.SetField(QStringLiteral("INTERNAL"), 1);
    };
}

void retrieveFromLedger(LedgerCodeKind kind)
{
    switch (kind) {
    case LedgerCodeKind::Items:
        RetrieveProducts();
        break;
    case LedgerCodeKind::GLCodes:
        RetrieveGLCodes();
        break;
    case LedgerCodeKind::TaxCodes:
        RetrieveTaxCodes();
        break;
    }
}

} // namespace

// The guard's link number, 1 here and 2 for GL codes, must match what ACTLINKTO and EXPLINKTO
// hold, or codes in use would not be found.
MasterTableSpec ItemCodesSpec(bool hasAccountsLink)
{
    return {
        .selectSQL = QStringLiteral("SELECT * FROM ACCPRODUCT ORDER BY ITEMCODE"),
        .tableName = QStringLiteral("ACCPRODUCT"),
        .keyField = QStringLiteral("ITEMCODE"),
        .newRow = internalWithoutLink(hasAccountsLink),
        .deleteQuestion = QStringLiteral("Delete the selected product code. Are you sure"),
        .deleteGuard = useGuard(QStringLiteral("ITEMCODE"), 1, QStringLiteral("Item")),
    };
}

MasterTableSpec GLCodesSpec(bool hasAccountsLink)
{
    return {
        .selectSQL = QStringLiteral("SELECT * FROM ACCGLCODES ORDER BY GLCODE"),
        .tableName = QStringLiteral("ACCGLCODES"),
        .keyField = QStringLiteral("GLCODE"),
        .newRow = internalWithoutLink(hasAccountsLink),
        .deleteQuestion = QStringLiteral("Delete the selected GL code. Are you sure"),
        .deleteGuard = useGuard(QStringLiteral("GLCODE"), 2, QStringLiteral("GL")),
    };
}

MasterTableSpec TaxCodesSpec(bool hasAccountsLink)
{
    return {
        .selectSQL = QStringLiteral("SELECT * FROM ACCTAXCODES ORDER BY TAXCODE"),
        .tableName = QStringLiteral("ACCTAXCODES"),
        .keyField = QStringLiteral("TAXCODE"),
        .newRow = internalWithoutLink(hasAccountsLink),
        .deleteQuestion = QStringLiteral("Delete the selected tax code. Are you sure"),
    };
}

// The key is a number, so this spec names a generator for it.
MasterTableSpec TermCodesSpec()
{
    return {
        .selectSQL = QStringLiteral("SELECT * FROM TERMCODES ORDER BY ID"),
        .tableName = QStringLiteral("TERMCODES"),
        .keyField = QStringLiteral("ID"),
        .generator = QStringLiteral("GEN_TERMCODES"),
        .deleteQuestion = QStringLiteral("Delete the selected terms code. Are you sure"),
    };
}

bool RemoveAllCodes(MasterTable& table, LedgerCodeKind kind)
{
    const QString question = kind == LedgerCodeKind::Items ? QStringLiteral("Remove all of the selected products. Are you sure ")
                                                           : QStringLiteral("Remove all of the selected GL Codes. Are you sure ");
    if (!ConfirmDelete(question))
        return false;
    return table.RemoveAll();
}

// False means the user declined; true means the steps ran, not that codes arrived.
bool RetrieveCodes(MasterTable& table, LedgerCodeKind kind)
{
    const QString what = kind == LedgerCodeKind::Items ? QStringLiteral("products")
                         : kind == LedgerCodeKind::GLCodes ? QStringLiteral("GL Codes")
                                                           : QStringLiteral("Tax Codes");
    if (!ConfirmDelete(QStringLiteral("This will retrieve/update %1 from your accounts system\r\rDo you wish to continue").arg(what)))
        return false;
    // Pending edits are written before the retrieval, which does not go through this table; the
    // refresh afterwards brings its rows into view.
    table.Save();
    retrieveFromLedger(kind);
    table.data().Refresh();
    return true;
}

int CheckDefaultTaxCode(Dataset& taxCodes)
{
    int count = 0;
    // The count moves the cursor through the whole dataset, so the user's row is remembered and
    // restored. A negative position means there is no row to return to.
    const int at = taxCodes.RecNo();
    for (taxCodes.First(); !taxCodes.Eof(); taxCodes.Next())
        if (taxCodes.FieldByName(QStringLiteral("DEFAULTTAX")).AsInteger() == 1)
            ++count;
    if (at >= 0)
        taxCodes.MoveTo(at);
    // Both 0 and 2 defaults bring the message; exactly 1 passes silently.
    if (count != 1)
        ShowFailure(QStringLiteral("May be set one of the tax rates as a default tax code"));
    return count;
}

// For example, 2.5, 14 and 1 give "2.5% if paid within 14 days(s) from date of invoice ". Any type
// other than 1 counts from the end of the month. The percentage keeps at most six significant
// digits.
QString TermNarrative(double percent, int days, int termType)
{
    return QString::number(percent) + QStringLiteral("% if paid within ") + QString::number(days)
           + (termType == 1 ? QStringLiteral(" days(s) from date of invoice ") : QStringLiteral(" days(s) from end of the month"));
}

} // namespace desktop
