#pragma once
// Builds a Pastel company folder for tests: every data file of a chosen data version created
// through the record manager with its keys, records filled field by field by name through the
// layout tables, and the marker files of the version.
//
//   pastel::testing::CompanyBuilder company(folder, 8);
//   company.AddStandardRecords();               // parameters, masters, documents, open items
//   company.Add(PastelFile::AccMasd, [](PastelRecord& r) { r.setText("Number", "ZED001"); });
//   company.Write();
#include "ledger_pastel/core/PastelFiles.h"
#include "ledger_pastel/core/PastelLayouts.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace pastel::testing {

// What the standard records hold, for tests to compare against.
namespace standard {
inline const QString CompanyName = QStringLiteral("Abacus Trading (Pty) Ltd");
inline const QString Customer = QStringLiteral("ABC001");
inline const QString CustomerName = QStringLiteral("Abacus Traders");
inline const QString BlockedCustomer = QStringLiteral("BLK001");
inline const QString Supplier = QStringLiteral("SUP001");
inline const QString SupplierName = QStringLiteral("Supplies Unlimited");
inline const QString Item = QStringLiteral("WIDGET");
inline const QString SecondStore = QStringLiteral("002");
inline const QString SalesCode = QStringLiteral("REP01");
// A 60-character address: longer than the 50 bytes of the older contact layout.
inline const QString LongEmail = QStringLiteral("accounts.department.of.abacus@a-rather-long-domain-name.co.za");
} // namespace standard

// Customers, a currency and users for documents (namespace documents).
namespace documents {
inline const QString HomeCustomer = QStringLiteral("HOME01");      // home currency, prices exclusive
inline const QString InclusiveCustomer = QStringLiteral("INC001"); // home currency, prices inclusive
inline const QString DividingCustomer = QStringLiteral("DIV001");  // currency 2: rate 8, divides
inline const QString OverrideCustomer = QStringLiteral("OVR001");  // tax code 2 overrides the lines'
inline const QDate InPeriod4(2021, 6, 15);
} // namespace documents

class CompanyBuilder {
public:
    using Fill = std::function<void(PastelRecord&)>;

    CompanyBuilder(QString folder, int dataVersion);

    QString folder() const { return m_folder; }
    int dataVersion() const { return m_version; }

    // A record of the file in the builder's data version: zero bytes, then the fields the fill sets.
    QByteArray Record(PastelFile file, const Fill& fill) const;
    void Add(PastelFile file, const Fill& fill);
    void AddRaw(PastelFile file, const QByteArray& record);
    // Changes record `index` (in the order added) of the file.
    void Edit(PastelFile file, size_t index, const Fill& fill);

    // One parameter record per parameter file; two customers with contacts, a supplier, three
    // accounts, an item in two stores, a sales code, a currency, users, documents and open items.
    void AddStandardRecords();
    // The customers of namespace documents (each with a main contact) and currency 2.
    void AddDocumentRecords();
    // A user record with its next numbers (element 1 = slot 0).
    void AddNumberingUser(uint8_t id, const std::vector<QString>& numbers);
    // Creates every data file of the version (replacing what is there), the marker files, and
    // fills the records added.
    void Write();

    // The record length a file has in this version's company (the short layout where the version
    // has none, so that every file exists).
    int FileRecordLength(PastelFile file) const;

private:
    // A document number right-aligned to the reference width of the open-item layout.
    static QString PadReference(const QString& reference, const PastelRecord& record);

    QString m_folder;
    int m_version;
    std::array<std::vector<QByteArray>, PastelFileCount> m_records;
};

// Writes an empty marker file (Pastel's "Accrecpt.dat", "Accusstr.dat", "Payusers.dat").
void WriteMarkerFile(const QString& folder, const QString& name);

} // namespace pastel::testing
