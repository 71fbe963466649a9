#pragma once
#include "ledger_palladium/core/ConnectionStrings.h"
#include "ledger_palladium/core/PostingLine.h"
#include "ledger_palladium/core/ServerSettings.h"
#include "ledger_palladium/core/SqlDialect.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace platform::odbc {
class TODBCConnection;
class TODBCStatement;
} // namespace platform::odbc

// The Palladium ledger server's object without its component shell: the connection settings, the
// one open connection (a master list or a posting transaction), the master lists, the look-ups
// and the posting members, in the C++ types of this program. The shell (Tzyntbpalladium) turns
// the interface's texts, variants and dates into these and back.
//
// Connection kept between transactions: a commit or an abort ends the transaction but keeps its
// connection, with its prepared statements, idle in autocommit mode (it holds no lock), for the
// object's next transaction and look-ups as long as the connection settings stay the same. A run
// that posts many documents, each committed on its own, on one object so connects once and
// prepares each statement once. To the members an idle connection is no open connection: the
// posting members still need a started transaction, and a commit without one is refused.
//
// Error convention: a member never raises a database failure. It keeps the failure's message as
// the last error text (sqlError) and answers with its failure value.
namespace palladium {


class PalladiumLedger {
public:
    explicit PalladiumLedger(ServerSettings settings = {});
    // A posting transaction still open is rolled back.
    ~PalladiumLedger();
    PalladiumLedger(const PalladiumLedger&) = delete;
    PalladiumLedger& operator=(const PalladiumLedger&) = delete;

    // 201-205, 207
    void sqlServer(const QString& value) { m_settings.server = value; }
    void sqlPortNo(int value) { m_settings.port = value; }
    void sqlUsername(const QString& value) { m_settings.user = value; }
    void sqlPassword(const QString& value) { m_settings.password = value; }
    void sqlCompanyDB(const QString& value) { m_settings.companyDB = value; }
    const QString& sqlError() const { return m_lastError; }

    // Master lists
    bool palOpenCustomerList();
    bool palOpenGL();
    bool palOpenTax();
    bool palOpenStock();
    bool palCloseList(); // every close member
    bool palFirstRecord();
    bool palnextRecord();
    // The current row's column as text ("" without a list, a row or the column).
    QString ListText(const char* column) const;
    bool ListFlag(const char* column) const;
    double ListNumber(const char* column) const;
    QString palCustomerName();
    QString palCustomerCountry();

    // Look-ups
    int palDataversion();
    double palInvDocumentTotal(const QVariant& customerDocNo);
    double palInvDocumentVat(const QVariant& customerDocNo);
    // Whether tblInvoiceDoc holds the document; false when the look-up fails.
    bool palInvDocumentExists(const QVariant& customerDocNo);
    // False leaves `value` as it was (the "not set" results).
    bool palEarliestTrans(QDateTime& value);
    QString palCustomerCurrency(const QString& customer);
    QString palCurrencySymbol(const QString& symbol);
    QString palHomeCurrency();
    bool palDebtorControl(int& value);
    bool palTaxControl(const QVariant& taxCode, int& glCode);
    QVariant palTaxName(const QVariant& taxCode);
    bool palTaxRefundable(const QVariant& taxCode, int& refundable);
    bool palTaxCodeRate(const QVariant& taxCode, double& rate);
    bool palCustomerDueDate(const QVariant& account, const QDateTime& docDate, QDateTime& dueDate);
    bool palCustomerDiscDate(const QVariant& account, const QDateTime& docDate, QDateTime& discDate);
    QVariant palCustomerTerms(const QVariant& accountNo);
    bool palValidGL(const QVariant& glCode);
    bool palValidInventory(const QVariant& itemCode, int itemType);
    QString palDBList();

    // Posting transaction
    bool palStartTransaction();
    bool palCommitTransaction();
    bool palAbortTransaction();
    QString palNextInvoiceNo();
    QString palNextCreditNo();
    QString palDocumentNo() const { return m_documentNo.trimmed(); }
    bool palInvoiceHeader(const QVariant& header, const QVariant& billNo, bool useBillNo);
    bool palInvoiceDetail(const QVariant& line);
    int palInvTracking(const QVariant& line);
    int palInvTrackingDT(int lngID, const QVariant& line);
    int palJournal(const QVariant& line);
    bool palJournalDetail(const QVariant& line);
    int palTaxHeader(const QVariant& line);
    int palTaxHeaderDT(const QVariant& line);
    int palCustTrans(const QVariant& line);
    int palCustTransDT(const QVariant& line);
    bool palCurrentEarnings(double value);
    bool palUpdateInvHeader(const QVariant& fieldName, const QVariant& fieldValue);

private:
    std::unique_ptr<platform::odbc::TODBCConnection> Connect();
    // A new connection for the object, made with the current settings.
    void OpenConnection();
    // The connection kept from an earlier transaction, when it was made with the current settings;
    // one made with other settings is closed.
    bool KeptConnection();
    void DropConnection();
    bool OpenList(const QString& sql);
    bool EndTransaction(bool commit);
    // The first row's first column of a query on the open or a temporary connection; null when
    // it returns no row. Raises on a failure.
    QVariant LookupValue(const QString& sql, const QVariantList& values);
    std::vector<QVariant> LookupRow(const QString& sql, const QVariantList& values);
    // A prepared statement of the open connection, kept while the connection lasts.
    platform::odbc::TODBCStatement& Prepared(const QString& sql);
    platform::odbc::TODBCStatement& Run(const QString& sql, const QVariantList& values);
    void Insert(const QString& table, const QStringList& columns, const QVariantList& values);
    int InsertLine(const QString& table, const QStringList& columns, const QVariantList& values);
    int NewHeaderKey(const QString& table, const QString& keyColumn);
    // A header row with a new key (highest plus one); `after` runs the member's follow-up update.
    int PostHeader(const QVariant& line, LineLayout layout, const QString& table, const QString& keyColumn,
                   const QStringList& extraColumns = {}, const QVariantList& extraValues = {},
                   const std::function<void(const std::vector<QVariant>&)>& after = {});
    // A line row; its identity.
    int PostLine(const QVariant& line, LineLayout layout, const QString& table);
    QString NextNumber(const char* column, const char* prefix);
    bool RequireConnection();
    std::vector<QVariant> Parse(const QVariant& line, LineLayout layout);
    void Fail(const QString& message) { m_lastError = message; }
    // Runs a look-up: `clears` empties the last error text first; a failure becomes it.
    template <typename Body>
    void Lookup(bool clears, Body&& body);

    ServerSettings m_server;
    ConnectionSettings m_settings;
    QString m_lastError;
    std::unique_ptr<platform::odbc::TODBCConnection> m_connection;
    ConnectionSettings m_connectedWith; // the settings m_connection was made with
    Dialect m_dialect = Dialect::SqlServer;
    bool m_inTransaction = false;
    QHash<QString, std::shared_ptr<platform::odbc::TODBCStatement>> m_prepared;
    QByteArray m_taxObject;
    // The open list, read whole when it opens.
    bool m_listOpen = false;
    QStringList m_listColumns;
    std::vector<std::vector<QVariant>> m_listRows;
    size_t m_listRow = 0;
    QString m_documentNo;
};

} // namespace palladium
