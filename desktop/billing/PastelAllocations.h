#pragma once
// Allocations read back from Pastel onto the posted documents: the amount Pastel has allocated
// against each document's open item, a small-balance write-off proposed when the rest is within the
// settings row's small balance, and the paid state that both give. Saving writes the three into
// BILLINGDOCS in one transaction.
//
//   PastelAllocations alloc(fbData());
//   QList<AllocationRow> rows = alloc.LoadNotPaid();
//   alloc.GetAllocations(rows);   // asks Pastel, one object per row
//   alloc.Save(rows);             // raises after rolling back
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace desktop {

class TfbData;

// One document as the allocation grid shows it.
struct AllocationRow {
    QString account;
    QString name;
    QDate billDate;
    QString invoiceNr;
    double goods = 0;
    double vat = 0;
    double allocated = 0;
    double writeOff = 0;
    bool paid = false;
    int docType = 103;

    double total() const { return goods + vat; }
};

// Paid when the allocation and the write-off reach the document's total.
bool AllocationPaid(double allocated, double writeOff, double total);
// The write-off that settles the rest of the total when the rest is within the small balance
// (negative when more than the total was allocated); 0 otherwise.
double SmallBalanceWriteOff(double total, double allocated, double smallBalance);

enum class AllocationRange { Account, InvoiceNr };

class PastelAllocations {
public:
    // Reads the small balance of the settings row.
    explicit PastelAllocations(TfbData& data);

    double SmallBalance = 0;

    // Posted documents not yet paid, by document number.
    QList<AllocationRow> LoadNotPaid() const;
    // Every posted document of the range (accounts or document numbers), paid or not.
    QList<AllocationRow> LoadRange(AllocationRange range, const QString& start, const QString& end) const;
    // Fills allocated, write-off and paid of every row from Pastel; `progress` hears of each row. Raises
    // EZYNError at the first row Pastel cannot answer (the rows from there keep what they held).
    void GetAllocations(QList<AllocationRow>& rows, const std::function<void(int)>& progress = {}) const;
    // Writes every row's allocation, write-off and paid flag by document number in one transaction;
    // raises after rolling back.
    void Save(const QList<AllocationRow>& rows) const;

private:
    TfbData& m_data;
};

} // namespace desktop
