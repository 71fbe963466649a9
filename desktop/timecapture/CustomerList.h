#pragma once
#include "platform/firebird/Dataset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace platform::report {
class MemoryTable;
}

namespace desktop {

class TfbData;

// The headless part of the customer list: every ACCCUSTOMER row with its rate group, the
// retrieve-or-create command and the table a filtered list is printed from.
class CustomerList {
public:
    explicit CustomerList(TfbData& data);

    platform::firebird::Dataset List; // read only, ordered by ACCOUNTNR

    void Open();
    void Refresh(); // reads again, keeping the position

    // The caption of the ledger button: "Retrieve Accounts..." with a ledger link, else "Create Customer".
    static QString RetrieveCaption(bool hasAccountsLink);

    // The fields of the table a filtered list prints from (dbCustomerList).
    static QStringList PrintFields();
    // Empties the table and copies the rows the grid's filter shows, in the grid's order, field by
    // field by name; a field the table lacks is skipped, one the rows lack stays null.
    static void CopyFilteredRows(const QStringList& fieldNames, const std::vector<QVariantList>& shownRows,
                                 platform::report::MemoryTable& table);
};

} // namespace desktop
