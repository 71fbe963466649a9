/*
 * Reads the customers with their rate group for a grid and fills the print table from what the
 * grid shows. Open or Refresh loads the list; CopyFilteredRows uses no dataset and works only on
 * the names and rows it is given, laid out by PrintFields.
 */
#include "desktop/timecapture/CustomerList.h"

#include "desktop/core/ufbData.h"
#include "platform/report/Dataset.h"

namespace desktop {

// The read transaction also fills the write slot, as this list is only read.
CustomerList::CustomerList(TfbData& data) : List(data.zynDB, data.TransRead, data.TransRead)
{
    List.SelectSQL = QStringLiteral(
        "SELECT C.ACCOUNTNR, C.INTERNAL, C.NAME, C.ADDRESS1, C.ADDRESS2, C.ADDRESS3, C.ADDRESS4, C.ADDRESS5, "
        "C.CONTACT, C.TELEPHONE, C.CELLPHONE, C.EMAIL, C.BLOCKED, C.SALESCODE, R.DESCRIPTION, C.RATEID "
        "FROM ACCCUSTOMER C LEFT JOIN RATECODE R ON R.RATEID = C.RATEID ORDER BY C.ACCOUNTNR");
    List.KeyFields = {QStringLiteral("ACCOUNTNR")};
}

void CustomerList::Open() { List.Open(); }

void CustomerList::Refresh()
{
    if (List.Active())
        List.Refresh();
    else
        List.Open();
}

QString CustomerList::RetrieveCaption(bool hasAccountsLink)
{
    return hasAccountsLink ? QStringLiteral("Retrieve Accounts...") : QStringLiteral("Create Customer");
}

QStringList CustomerList::PrintFields()
{
    return {"ACCOUNTNR", "INTERNAL", "NAME", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "ADDRESS5", "CONTACT",
            "TELEPHONE", "CELLPHONE", "EMAIL", "BLOCKED", "SALESCODE", "DESCRIPTION", "RATEID"};
}

void CustomerList::CopyFilteredRows(const QStringList& fieldNames, const std::vector<QVariantList>& shownRows,
                                    platform::report::MemoryTable& table)
{
    const QStringList fields = PrintFields();
    table.SetFields(fields);
    table.Clear();
    QStringList upper;
    for (const QString& f : fieldNames)
        upper << f.toUpper();
    std::vector<int> source;
    // Column positions are looked up once by upper-case name, -1 marking a missing one. If the
    // grid gives name, accountnr, then ACCOUNTNR reads position 1, NAME position 0 and INTERNAL
    // stays null.
    for (const QString& f : fields)
        source.push_back(static_cast<int>(upper.indexOf(f)));
    for (const QVariantList& row : shownRows) {
        QVariantList values;
        for (int i : source)
            values << (i >= 0 ? row.value(i) : QVariant());
        table.AppendRow(values);
    }
}

} // namespace desktop
