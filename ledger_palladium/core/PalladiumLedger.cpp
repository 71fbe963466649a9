/*
 * Connects to the ledger database, reads master lists into memory and answers single-value
 * look-ups on customers, accounts, taxes, documents and versions. OpenList and LookupRow carry
 * nearly all the queries: both go through Run, which binds values to a statement cached on
 * m_connection, while LookupRow falls back to a connection of its own when none is kept. Database
 * exceptions are caught at the member that started the work and become m_lastError. The settings
 * must be put before the first call that connects, and a kept connection made with other settings
 * is replaced, not reused. The posting members share m_connection, m_prepared and m_inTransaction
 * with this code.
 */
#include "ledger_palladium/core/PalladiumLedger.h"

#include "platform/odbc/ODBCConnection.h"


namespace palladium {

using platform::odbc::EODBCError;
using platform::odbc::TODBCConnection;
using platform::odbc::TODBCStatement;

namespace {

// The message a member keeps as its last error text.
QString MessageOf(const std::exception& e)
{
    // The driver's own message is preferred to what(), as this text is what the caller reads back
    // through sqlError.
    if (const auto* odbc = dynamic_cast<const EODBCError*>(&e))
        return odbc->DriverMessage();
    return QString::fromUtf8(e.what());
}

// Copies the row out before closing the cursor, so the result outlives the statement's next run.
// An empty vector means no row; a row of nulls still has one entry for each column, and
// palInvDocumentExists and palValidGL rely on that difference.
std::vector<QVariant> FirstRow(TODBCStatement& statement)
{
    std::vector<QVariant> row;
    if (statement.Fetch()) {
        for (size_t i = 0; i < statement.Columns().size(); ++i)
            row.push_back(statement.Value(int(i)));
    }
    // A cached statement is run again later, so its cursor must not stay open after the first row,
    // even when more rows are waiting.
    statement.CloseCursor();
    return row;
}

void Bind(TODBCStatement& statement, const QVariantList& values)
{
    // ODBC counts parameters from 1 and the list counts from 0: values[0] goes to the first "?".
    for (int i = 0; i < values.size(); ++i)
        statement.BindParameter(i + 1, values[i]);
}

// Day zero of OLE and Delphi dates, 30 December 1899 at midnight; it stands in for a null date.
QDateTime DayZero() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

} // namespace

// Connects to nothing: the connection settings arrive later through the sql... members, and the
// first member that needs the database connects.
PalladiumLedger::PalladiumLedger(ServerSettings settings) : m_server(std::move(settings)) {}

PalladiumLedger::~PalladiumLedger()
{
    // The connection rolls back what it has not committed before it disconnects.
    DropConnection();
}

// ---- connections ------------------------------------------------------------------------------

std::unique_ptr<TODBCConnection> PalladiumLedger::Connect()
{
    // Builds a fresh connection without touching m_connection, so it serves the object's own
    // connection, LookupRow's temporary one and palDBList. It raises on failure; the callers turn
    // that into the last error text.
    auto connection = std::make_unique<TODBCConnection>();
    const int usage = connection->DriverFileUsage(m_server.driver);
    const bool fileDatabase = usage == 1 || usage == 2;
    // A file database gets the lock time-out in its connect string, in milliseconds: 30 seconds
    // become ";Timeout=30000". The other branch takes the server and port instead.
    const QString connect = fileDatabase ? FileDatabaseConnectionString(m_settings, m_server.driver) +
                                               QStringLiteral(";Timeout=%1").arg(m_server.lockTimeoutSeconds * 1000)
                                         : FreeTdsConnectionString(m_settings, m_server.driver);
    // A log-in time-out counts only for a connect that comes after it, so this stands before
    // DriverConnect.
    connection->SetLoginTimeout(30);
    // Every statement of the connection, look-ups and postings alike.
    connection->SetQueryTimeout(m_server.queryTimeoutSeconds);
    // An empty answer is the sign of a failed connect. The diagnostic is read at once, while the
    // connection still exists, and a fixed text takes its place when the driver gave none.
    if (connection->DriverConnect(connect).isEmpty()) {
        const QString message = connection->LastDiagnostic().message;
        throw EODBCError(message.isEmpty() ? QStringLiteral("The ledger database could not be opened") : message);
    }
    // Known only once connected. The posting lock and the identity query are later chosen by this
    // value, so it must be set before either is built.
    m_dialect = DialectOfDbms(connection->DBMSName());
    return connection;
}

void PalladiumLedger::OpenConnection()
{
    // Dropped first, so a failing Connect leaves the object with no connection rather than with
    // one made from older settings.
    DropConnection();
    m_connection = Connect();
    // Copied only after a successful connect; KeptConnection compares against this copy to notice
    // changed settings.
    m_connectedWith = m_settings;
}

void PalladiumLedger::DropConnection()
{
    // Disconnecting rolls back a transaction still open on the connection.
    m_inTransaction = false;
    // The statements were made on the raw pointer of this connection, so they must go before it.
    // References handed out by Prepared and Run end here too.
    m_prepared.clear();
    m_connection.reset();
}

bool PalladiumLedger::KeptConnection()
{
    if (!m_connection)
        return false;
    // Compares all five settings, so a changed password alone is enough to force a new connection.
    if (m_connectedWith == m_settings)
        return true;
    DropConnection();
    return false;
}

TODBCStatement& PalladiumLedger::Prepared(const QString& sql)
{
    // The SQL text itself is the key. Callers therefore keep values out of the text and bind them,
    // or each row would prepare and cache a statement of its own.
    auto found = m_prepared.find(sql);
    if (found != m_prepared.end())
        return **found;
    auto statement = std::make_shared<TODBCStatement>(m_connection.get());
    statement->Prepare(sql);
    // The reference stays valid while other statements are added, because the hash holds pointers
    // and not the statements themselves.
    return *m_prepared.insert(sql, statement).value();
}

TODBCStatement& PalladiumLedger::Run(const QString& sql, const QVariantList& values)
{
    // Raises on failure. The statement returned is the cached one, so whoever reads rows from it
    // must close its cursor before the same SQL runs again.
    TODBCStatement& statement = Prepared(sql);
    Bind(statement, values);
    statement.Execute();
    return statement;
}

std::vector<QVariant> PalladiumLedger::LookupRow(const QString& sql, const QVariantList& values)
{
    // Inside a transaction or a list on its connection, so that a posting sees its own rows.
    const bool open = m_inTransaction || m_listOpen ? m_connection != nullptr : KeptConnection();
    // With a list open, m_connection can still be null, since EndTransaction may close a list's
    // connection while its rows stay in memory; the look-up then takes the temporary connection
    // below.
    if (open)
        return FirstRow(Run(sql, values));
    // Lives for this one query. The statement is declared after it and so is destroyed before it.
    const std::unique_ptr<TODBCConnection> temporary = Connect();
    TODBCStatement statement(temporary.get());
    statement.Prepare(sql);
    Bind(statement, values);
    statement.Execute();
    return FirstRow(statement);
}

QVariant PalladiumLedger::LookupValue(const QString& sql, const QVariantList& values)
{
    const std::vector<QVariant> row = LookupRow(sql, values);
    return row.empty() ? QVariant() : row.front();
}

// ---- master lists -----------------------------------------------------------------------------

bool PalladiumLedger::OpenList(const QString& sql)
{
    try {
        // Reuses an idle connection with its prepared statements where the settings still match,
        // and connects otherwise.
        if (!KeptConnection())
            OpenConnection();
        TODBCStatement& statement = Run(sql, {});
        m_listColumns.clear();
        for (const auto& column : statement.Columns())
            m_listColumns << column.name;
        m_listRows.clear();
        // All rows are read now, so moving through the list and ListText need no open cursor and
        // look-ups can use the same connection meanwhile.
        while (statement.Fetch()) {
            std::vector<QVariant> row;
            for (int i = 0; i < m_listColumns.size(); ++i)
                row.push_back(statement.Value(i));
            m_listRows.push_back(std::move(row));
        }
        statement.CloseCursor();
        // Set only after the last row has been read: a list that fails halfway never counts as
        // open, and its members answer as if there were none.
        m_listOpen = true;
        m_listRow = 0;
        return true;
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        DropConnection();
        return false;
    }
}

// Connects before OpenList does, because the column list depends on the data version. With the
// connection already kept, palDataversion and the list query share it instead of each connecting.
bool PalladiumLedger::palOpenCustomerList()
{
    palCloseList();
    try {
        OpenConnection();
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        return false;
    }
    // strCustDesc and strCountry are asked for only at version 3. A version that cannot be read
    // gives -1 and so takes the shorter column list.
    const bool version3 = palDataversion() == 3;
    return OpenList(QStringLiteral("SELECT strCustName, %1strStreet1, strStreet2, strCity, strProvince, strPostal, strPhone, "
                                   "strCellphone, strFax, strEmail, strVAT, strContact, %2strEmailInv, strEmailStat, uID, "
                                   "bitInactive FROM tblCustomers ORDER BY strCustName")
                        .arg(version3 ? QStringLiteral("strCustDesc, ") : QString(),
                             version3 ? QStringLiteral("strCountry, ") : QString()));
}

bool PalladiumLedger::palOpenGL()
{
    palCloseList();
    return OpenList(QStringLiteral("SELECT intGLNumber, strDesc, bitInactive FROM tblAccounts ORDER BY intGLNumber"));
}

bool PalladiumLedger::palOpenTax()
{
    // The join gives one list row for each tblTaxCodeExt row, so a code with two of them appears
    // twice, each time with its own rate.
    palCloseList();
    return OpenList(QStringLiteral("SELECT c.strTaxCode, c.strDescription, c.bitDefcustomers, e.decRate FROM tblTaxCodes c "
                                   "INNER JOIN tblTaxCodeExt e ON e.strTaxCode = c.strTaxCode"));
}

bool PalladiumLedger::palOpenStock()
{
    palCloseList();
    return OpenList(QStringLiteral("SELECT strPartNumber, strDesc FROM tblInv WHERE intType IN (1, 4, 5) "
                                   "ORDER BY intType, strPartNumber"));
}

bool PalladiumLedger::palCloseList()
{
    // Answers true with nothing to close, so each open member can call it first without asking.
    if (!m_listOpen)
        return true;
    m_listOpen = false;
    m_listRows.clear();
    m_listColumns.clear();
    // The connection goes along with the list, and the next member that needs one connects again.
    DropConnection();
    return true;
}

bool PalladiumLedger::palFirstRecord()
{
    if (!m_listOpen)
        return false;
    // True for an empty list as well; ListText then answers "" because row 0 does not exist.
    m_listRow = 0;
    return true;
}

bool PalladiumLedger::palnextRecord()
{
    if (!m_listOpen)
        return false;
    // Stops one past the last row. With 3 rows the calls answer true, true, false, and stay false
    // until palFirstRecord.
    if (m_listRow < m_listRows.size())
        ++m_listRow;
    return m_listRow < m_listRows.size();
}

QString PalladiumLedger::ListText(const char* column) const
{
    if (!m_listOpen || m_listRow >= m_listRows.size())
        return {};
    for (int i = 0; i < m_listColumns.size(); ++i) {
        // Column names are matched without regard to case, since drivers may report them in
        // another case than the query wrote.
        if (m_listColumns[i].compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return m_listRows[m_listRow][i].toString();
    }
    return {};
}

bool PalladiumLedger::ListFlag(const char* column) const { return ListText(column).toInt() != 0; }

// Missing text reads as 0, so an absent column looks the same as a zero amount.
double PalladiumLedger::ListNumber(const char* column) const { return ListText(column).toDouble(); }

QString PalladiumLedger::palCustomerName()
{
    // Asks the version anew on each call, on the list's connection while that is open, and thereby
    // also clears the last error text.
    return ListText(palDataversion() == 3 ? "strCustDesc" : "strCustName");
}

QString PalladiumLedger::palCustomerCountry() { return palDataversion() == 3 ? ListText("strCountry") : QString(); }

// ---- look-ups ---------------------------------------------------------------------------------

template <typename Body>
void PalladiumLedger::Lookup(bool clears, Body&& body)
{
    // Look-ups that run in the middle of a posting member pass false, so that they do not wipe a
    // message already kept.
    if (clears)
        m_lastError.clear();
    // The body assigns the caller's result itself, so a failure leaves that result at the value it
    // had before. This template is defined here, not in the header, so other source files cannot
    // use it.
    try {
        body();
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
    }
}

int PalladiumLedger::palDataversion()
{
    // -1 means the query failed; 0 means tblVersion has no row or a null version.
    int version = -1;
    Lookup(true, [&] { version = LookupValue(QStringLiteral("SELECT intDBVersion FROM tblVersion"), {}).toInt(); });
    return version;
}

double PalladiumLedger::palInvDocumentTotal(const QVariant& customerDocNo)
{
    // Reads decSubTotal, not the decTotal that palInvoiceHeader writes beside it. An unknown
    // document and a failure both give 0, but only a failure leaves a message in sqlError.
    double total = 0;
    Lookup(true, [&] { total = LookupValue(QStringLiteral("SELECT decSubTotal FROM tblInvoiceDoc WHERE strInvDocID = ?"),
                                     {customerDocNo.toString()})
                             .toDouble(); });
    return total;
}

double PalladiumLedger::palInvDocumentVat(const QVariant& customerDocNo)
{
    double vat = 0;
    Lookup(true, [&] { vat = LookupValue(QStringLiteral("SELECT decVAT FROM tblInvoiceDoc WHERE strInvDocID = ?"),
                                   {customerDocNo.toString()})
                           .toDouble(); });
    return vat;
}

bool PalladiumLedger::palInvDocumentExists(const QVariant& customerDocNo)
{
    bool exists = false;
    Lookup(true, [&] { exists = !LookupRow(QStringLiteral("SELECT strInvDocID FROM tblInvoiceDoc WHERE strInvDocID = ?"),
                                           {customerDocNo.toString()})
                                     .empty(); });
    return exists;
}

bool PalladiumLedger::palEarliestTrans(QDateTime& value)
{
    bool read = false;
    Lookup(false, [&] {
        const QVariant v = LookupValue(QStringLiteral("SELECT dteEarliestTrans FROM tblCompany"), {});
        // A null date or a missing row is still a successful read and gives day zero. Only a
        // failed query returns false and leaves the caller's value alone, which Parse uses for its
        // own default.
        value = v.isNull() ? DayZero() : v.toDateTime();
        read = true;
    });
    return read;
}

QString PalladiumLedger::palCustomerCurrency(const QString& customer)
{
    QString currency;
    // Leaves the last error text in place, as palInvoiceHeader calls this while posting. An
    // unknown customer gives an empty currency.
    Lookup(false, [&] { currency = LookupValue(QStringLiteral("SELECT strCurrency FROM tblCustomers WHERE strCustName = ?"),
                                         {customer})
                                 .toString(); });
    return currency;
}

QString PalladiumLedger::palCurrencySymbol(const QString& symbol)
{
    QString text;
    Lookup(false, [&] { text = LookupValue(QStringLiteral("SELECT strCurrSymbol FROM tblCurrencyDict WHERE strCurrency = ?"),
                                     {symbol})
                             .toString(); });
    return text;
}

QString PalladiumLedger::palHomeCurrency()
{
    QString currency;
    Lookup(true, [&] { currency = LookupValue(QStringLiteral("SELECT strCurrency FROM tblCurrency WHERE bitHome = 1"), {}).toString(); });
    return currency;
}

bool PalladiumLedger::palDebtorControl(int& value)
{
    // True means that the query ran, not that an account was found: with no linked account the
    // value is 0. palTaxControl, palTaxRefundable and palTaxCodeRate follow the same rule.
    bool read = false;
    Lookup(true, [&] {
        value = LookupValue(QStringLiteral("SELECT intGLNumber FROM tblAccounts WHERE bitLinkAR = 1"), {}).toInt();
        read = true;
    });
    return read;
}

bool PalladiumLedger::palTaxControl(const QVariant& taxCode, int& glCode)
{
    bool read = false;
    Lookup(true, [&] {
        glCode = LookupValue(QStringLiteral("SELECT d.intSalesAcct FROM tblTaxDef d INNER JOIN tblTaxCodeExt e "
                                            "ON e.strTaxName = d.strTaxName WHERE e.strTaxCode = ?"),
                             {taxCode.toString()})
                     .toInt();
        read = true;
    });
    return read;
}

QVariant PalladiumLedger::palTaxName(const QVariant& taxCode)
{
    // A failure leaves an invalid variant, while an unknown code gives an empty string.
    QVariant name;
    Lookup(true, [&] { name = LookupValue(QStringLiteral("SELECT strTaxName FROM tblTaxCodeExt WHERE strTaxCode = ?"),
                                    {taxCode.toString()})
                            .toString(); });
    return name;
}

bool PalladiumLedger::palTaxRefundable(const QVariant& taxCode, int& refundable)
{
    bool read = false;
    Lookup(true, [&] {
        refundable = LookupValue(QStringLiteral("SELECT bitRefundable FROM tblTaxCodeExt WHERE strTaxCode = ?"),
                                 {taxCode.toString()})
                                 .toInt() != 0
                         ? 1
                         : 0;
        read = true;
    });
    return read;
}

bool PalladiumLedger::palTaxCodeRate(const QVariant& taxCode, double& rate)
{
    bool read = false;
    Lookup(true, [&] {
        rate = LookupValue(QStringLiteral("SELECT decRate FROM tblTaxCodeExt WHERE strTaxCode = ?"), {taxCode.toString()})
                   .toDouble();
        read = true;
    });
    return read;
}

QVariant PalladiumLedger::palCustomerTerms(const QVariant& accountNo)
{
    QVariant terms;
    Lookup(true, [&] { terms = LookupValue(QStringLiteral("SELECT strTerm FROM tblCustomers WHERE strCustName = ?"),
                                     {accountNo.toString()})
                             .toString(); });
    return terms;
}

namespace {
// Both date members read this row by position: 0 is intNetDue, 1 is intNetCalcBy, 2 is
// intSettleDays. A customer whose term is not in tblTerms gives no row, just like an unknown
// customer.
const QString kTermsOfCustomer = QStringLiteral(
    "SELECT t.intNetDue, t.intNetCalcBy, t.intSettleDays FROM tblCustomers c INNER JOIN tblTerms t ON t.strTerm = c.strTerm "
    "WHERE c.strCustName = ?");
} // namespace

// Chooses by intNetCalcBy: 0 counts the days from the document, 1 from the last moment of its
// month. With 30 days, 10 March gives 9 April under 0 and 30 April 23:59:59.999 under 1. Without
// terms the document's own date is due. Other values return false and leave dueDate unset, with no
// error text.
bool PalladiumLedger::palCustomerDueDate(const QVariant& account, const QDateTime& docDate, QDateTime& dueDate)
{
    bool set = false;
    Lookup(true, [&] {
        const std::vector<QVariant> terms = LookupRow(kTermsOfCustomer, {account.toString()});
        if (terms.empty()) {
            dueDate = docDate;
            set = true;
        } else if (terms[1].toInt() == 0) {
            dueDate = docDate.addDays(terms[0].toInt());
            set = true;
        } else if (terms[1].toInt() == 1) {
            const QDate d = docDate.date();
            dueDate = QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), QTime(23, 59, 59, 999)).addDays(terms[0].toInt());
            set = true;
        }
    });
    return set;
}

bool PalladiumLedger::palCustomerDiscDate(const QVariant& account, const QDateTime& docDate, QDateTime& discDate)
{
    bool set = false;
    Lookup(true, [&] {
        const std::vector<QVariant> terms = LookupRow(kTermsOfCustomer, {account.toString()});
        // Counts from the document date whatever intNetCalcBy says: 10 days from 10 March is 20
        // March. Without terms the discount date is the document date.
        discDate = terms.empty() ? docDate : docDate.addDays(terms[2].toInt());
        set = true;
    });
    return set;
}

bool PalladiumLedger::palValidGL(const QVariant& glCode)
{
    bool valid = false;
    Lookup(true, [&] { valid = !LookupRow(QStringLiteral("SELECT intGLNumber FROM tblAccounts WHERE intGLNumber = ?"), {glCode}).empty(); });
    return valid;
}

bool PalladiumLedger::palValidInventory(const QVariant& itemCode, int itemType)
{
    bool valid = false;
    Lookup(true, [&] { valid = !LookupRow(QStringLiteral("SELECT strPartNumber FROM tblInv WHERE strPartNumber = ? AND intType = ?"),
                                    {itemCode.toString(), itemType})
                              .empty(); });
    return valid;
}

QString PalladiumLedger::palDBList()
{
    QString names;
    Lookup(true, [&] {
        const std::unique_ptr<TODBCConnection> connection = Connect();
        // Checked after Connect, because that call is what sets m_dialect.
        if (m_dialect != Dialect::SqlServer)
            throw EODBCError(QStringLiteral("The ledger database's driver has no list of databases (sp_databases)"));
        TODBCStatement statement(connection.get());
        statement.ExecDirect(DatabaseListStatement());
        const int column = statement.ColumnIndex(QStringLiteral("Database_Name"));
        // A missing column gives a negative index; the loop is then skipped and the list comes
        // back empty without an error.
        while (column >= 0 && statement.Fetch()) {
            const QString name = statement.Value(column).toString().trimmed();
            // The prefix is compared in upper case but the name is added as the server spells it,
            // each followed by a comma: "PALDB1,PaldbTest,".
            if (name.left(5).toUpper() == QLatin1String("PALDB"))
                names = names.trimmed() + name + ',';
        }
    });
    // Lookup emptied the text at the start, so a message here comes from this call; names gathered
    // before the failure are thrown away instead of passing for a full list.
    if (!m_lastError.isEmpty())
        names.clear();
    return names;
}

} // namespace palladium
