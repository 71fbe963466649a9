// The posting transaction and the members that write its rows.
#include "ledger_palladium/core/PalladiumLedger.h"

#include "maker/RegionalSettings.h"
#include "platform/odbc/ODBCConnection.h"

#include <QFile>

namespace palladium {

using platform::odbc::EODBCError;
using platform::odbc::TODBCStatement;

namespace {

// A twin of the function in PalladiumLedger.cpp, each private to its own file; a change to how
// messages are chosen has to be made in both.
QString MessageOf(const std::exception& e)
{
    if (const auto* odbc = dynamic_cast<const EODBCError*>(&e))
        return odbc->DriverMessage();
    return QString::fromUtf8(e.what());
}

// The columns the pieces of a line fill, in line order, for the members whose pieces map one to one.
const QStringList& ColumnsOf(LineLayout layout)
{
    // Position is the contract: piece n of a parsed line goes into column n. Inserting or moving a
    // name here shifts each value after it, and also breaks the members that pick pieces by index,
    // such as palCustTrans and palJournalDetail. The new key column of a header is not listed;
    // PostHeader puts it in front.
    static const QStringList invTracking{"strSource", "dteSystemDate", "dteJournalDate", "strUserName", "strComment", "lngJourID"};
    static const QStringList journal{"strUserName", "dteSystemDate", "dteJournalDate", "intModule", "intEntryType",
                                     "strSource",   "StrComment",    "strCuVeGeInID",  "intPayType"};
    // Piece 0 is the journal's key, and pieces 2, 3 and 7 are the account and the two amounts that
    // palJournalDetail adds to the balances.
    static const QStringList journalDetail{"lngJourID",  "intLineNum", "intGLNumber", "decAmount",   "decDebits",
                                           "decCredits", "strComment", "decAmountF",  "decDebitsF",  "decCreditsF",
                                           "strCurrency", "decExchange", "bitForeignAcct"};
    static const QStringList taxHeader{"dteSystemDate", "dteJournalDate", "strUserName", "strInvOrPayID", "lngJournalID",
                                       "strVendCustName", "strDocNumber", "decAMount",  "decVAT",        "decTotal",
                                       "intModule",     "intType",        "strCurrency", "bitIsForeign", "decAmountF",
                                       "decVATF",       "decTotalF",      "decExchange"};
    // Starts with the tax header's key, so the caller has to post the header first and write the
    // key it got into the line.
    static const QStringList taxHeaderDT{"lngTaxID",     "intLine",      "strTaxCode",   "strTaxName",   "intStatus",
                                         "decRate",      "bitRefundable", "intType",     "decAmtSubTax", "decTaxAmt",
                                         "decTotOthTax", "strCurrency",  "bitIsForeign", "decAmtSubTaxF", "decTaxAmtF",
                                         "decTotOthTaxF"};
    // palCustTrans reads pieces 0, 8 and 9 of this order for the customer's balance.
    static const QStringList custTrans{"strCustName",   "dteSystemDate", "dteJournalDate", "strUserName",  "strInvDocID",
                                       "strInvDepNumber", "strSoNumber", "intTransType",   "decInvAmount", "decInvAmountF",
                                       "strCurrency",   "bitIsForeign",  "decExchange",    "bitDocReRated",
                                       "decReRateCumltveValue", "bitSettled", "decDiscAvail", "decDiscAvailF",
                                       "dtediscExpires", "dteDueDate"};
    static const QStringList custTransDT{"dteJournalDate", "lngCustTrID", "decAmount",  "intTransType",    "decAmtOwingAtTime",
                                         "bitReversed",    "decAmountF",  "decAmtOwingAtTimeF", "bitIsForeign"};
    // The invoice header, invoice detail and tracking detail layouts end here: their members
    // compute some of the values and so name their own columns.
    static const QStringList none;
    switch (layout) {
    case LineLayout::InvTracking: return invTracking;
    case LineLayout::Journal: return journal;
    case LineLayout::JournalDetail: return journalDetail;
    case LineLayout::TaxHeader: return taxHeader;
    case LineLayout::TaxHeaderDT: return taxHeaderDT;
    case LineLayout::CustTrans: return custTrans;
    case LineLayout::CustTransDT: return custTransDT;
    default: return none;
    }
}

// Keeps the order of the pieces, which the column lists depend on.
QVariantList ValuesOf(const std::vector<QVariant>& pieces) { return QVariantList(pieces.begin(), pieces.end()); }

// 0 stays 0 (no negative zero in the ledger).
double Negated(double value) { return value == 0 ? 0.0 : -value; }

// Names numbered from 1: "strField" and 3 give strField1, strField2, strField3.
QStringList Numbered(const QString& stem, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << stem + QString::number(i);
    return names;
}

// The round brackets matter: braces would build a list of two entries, the count and the value.
QVariantList Repeated(const QVariant& value, int count) { return QVariantList(count, value); }

} // namespace

// ---- transaction ------------------------------------------------------------------------------

bool PalladiumLedger::palStartTransaction()
{
    // An open list takes its connection with it when it closes. Without a list nothing happens
    // here, and an idle connection from the last transaction survives for reuse.
    palCloseList();
    // Starting again without a commit discards the earlier transaction's rows; they are not
    // carried into the new one.
    if (m_inTransaction)
        EndTransaction(false);
    // The tax object is checked before the database is touched, so a missing configuration costs
    // no connection and takes no lock.
    if (m_server.taxObjectFile.isEmpty()) {
        Fail(QStringLiteral("The Palladium tax-line object is not configured: set TaxObjectFile in the [Palladium] "
                            "section of zyntbpalladium.ini to the file that holds it. Nothing was posted."));
        return false;
    }
    // Read once by the object: a run posts every document with the same object.
    QFile file(m_server.taxObjectFile);
    // The order of the tests matters: once m_taxObject is filled the file is not opened again, so
    // a file changed later has no effect on this object. An empty file is refused like an
    // unreadable one, because palInvoiceDetail stores these bytes with each line.
    if (m_taxObject.isEmpty() && (!file.open(QIODevice::ReadOnly) || (m_taxObject = file.readAll()).isEmpty())) {
        Fail(QStringLiteral("The Palladium tax-line object \"%1\" cannot be read: %2. Nothing was posted.")
                 .arg(m_server.taxObjectFile, file.exists() ? QStringLiteral("the file is empty or unreadable")
                                                            : QStringLiteral("the file does not exist")));
        return false;
    }
    try {
        if (!KeptConnection())
            OpenConnection();
        // Must come before the lock statement, so that the lock is asked for inside the
        // transaction and not in a statement that commits by itself.
        m_connection->SetAutoCommit(false);
        m_inTransaction = true;
        // One posting run at a time: new header keys and document numbers are read as the highest
        // so far, so a second workstation's run waits here until this one ends. The statement may
        // wait the whole lock time-out before its own time-out counts.
        TODBCStatement& lock = Prepared(PostingLockStatement(m_dialect));
        // With a lock time-out of 30 seconds and a query time-out of 60, the statement may take 90
        // seconds; with 60 alone, a long wait for the lock would eat into the time left for the
        // statement.
        lock.SetQueryTimeout(m_server.lockTimeoutSeconds + m_server.queryTimeoutSeconds);
        // Given in milliseconds, whereas the statement's own time-out above is in seconds.
        lock.BindParameter(1, m_server.lockTimeoutSeconds * 1000);
        lock.Execute();
        // Some dialects report the outcome as a row instead of an error. Starting from -1 makes a
        // missing row count as refused, the same as a negative answer.
        if (PostingLockAnswersRow(m_dialect)) {
            int granted = -1;
            if (lock.Fetch())
                granted = lock.Value(0).toInt();
            // Closed before the throw and before later statements run on this connection; the lock
            // statement is cached and runs again for the next document.
            lock.CloseCursor();
            if (granted < 0)
                throw EODBCError(QStringLiteral("Another workstation is posting to the ledger; try again when it has finished"));
        }
        return true;
    } catch (const std::exception& e) {
        // Any failure, a refused lock included, gives up the connection, so no half-started
        // transaction is kept and the next start connects afresh.
        Fail(MessageOf(e));
        m_inTransaction = false;
        DropConnection();
        return false;
    }
}

bool PalladiumLedger::EndTransaction(bool commit)
{
    // A commit or abort without a transaction returns false and leaves no error text. With a list
    // open its connection is closed and the answer is true, while the rows already read stay
    // available.
    if (!m_inTransaction) {
        // Nothing to end. A list's connection is closed; a connection kept idle is no open one.
        if (!m_listOpen || !m_connection)
            return false;
        DropConnection();
        return true;
    }
    // Cleared before the attempt, so that a failing commit also ends the transaction for the
    // posting members: they refuse further rows until a new start.
    m_inTransaction = false;
    try {
        if (commit)
            m_connection->Commit();
        else
            m_connection->Rollback();
    } catch (const std::exception& e) {
        // Closing the connection rolls back whatever the failed end left open.
        Fail(MessageOf(e));
        // False tells the caller that the transaction did not end as asked; after a failed commit
        // its documents have to be posted again in a new transaction.
        DropConnection();
        return false;
    }
    try {
        // Returns the kept connection to its idle state, in which look-ups between documents open
        // no transaction of their own.
        m_connection->SetAutoCommit(true);
    } catch (const std::exception& e) {
        // The transaction has ended all the same; the connection is not kept, and the next
        // transaction connects afresh.
        Fail(MessageOf(e));
        DropConnection();
    }
    // True even if switching back to autocommit failed, since the commit or rollback itself went
    // through. Returning false would lead a caller to post committed documents twice. sqlError may
    // hold a message all the same.
    return true;
}

bool PalladiumLedger::palCommitTransaction() { return EndTransaction(true); }

bool PalladiumLedger::palAbortTransaction() { return EndTransaction(false); }

bool PalladiumLedger::RequireConnection()
{
    // Tests the transaction, not the connection: an idle connection in autocommit mode would
    // commit each row by itself, beyond the reach of palAbortTransaction.
    if (m_inTransaction)
        return true;
    Fail(QStringLiteral("No connection made"));
    return false;
}

std::vector<QVariant> PalladiumLedger::Parse(const QVariant& line, LineLayout layout)
{
    // The earliest transaction date is passed as a function, so it costs a query only if ParseLine
    // asks for it. A failed query leaves the date at day zero, because palEarliestTrans does not
    // touch its argument then. The query runs on the posting connection, as a transaction is open.
    return ParseLine(line.toString(), layout, [this] {
        QDateTime earliest(QDate(1899, 12, 30), QTime(0, 0));
        palEarliestTrans(earliest);
        return earliest;
    });
}

// ---- statements -------------------------------------------------------------------------------

void PalladiumLedger::Insert(const QString& table, const QStringList& columns, const QVariantList& values)
{
    // One "?" for each column: columns a and b give "INSERT INTO t (a, b) VALUES (?, ?)". Columns
    // and values must have the same length and order, which this method does not check.
    const QStringList marks(columns.size(), QStringLiteral("?"));
    // The text depends only on the table and its columns, so each further row of that kind finds
    // its statement already prepared. Raises on failure; the posting members catch it.
    Run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks.join(", ")), values);
}

int PalladiumLedger::InsertLine(const QString& table, const QStringList& columns, const QVariantList& values)
{
    const QStringList marks(columns.size(), QStringLiteral("?"));
    // The identity of this very row, never the table's highest (another run may have added one).
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks.join(", "));
    // Depending on the dialect, the insert itself answers the new identity or a second query does.
    // The pointer ends up at whichever statement holds the answer.
    TODBCStatement* answer = &Run(InsertAnsweringIdentity(m_dialect, insert), values);
    // Runs straight after the insert and on the same connection, so no other insert of this object
    // comes between the row and its identity.
    if (const QString identity = IdentityOfInsert(m_dialect); !identity.isEmpty())
        answer = &Run(identity, {});
    // No row gives -1, the same value the posting members return for a failure.
    const int id = answer->Fetch() ? answer->Value(0).toInt() : -1;
    answer->CloseCursor();
    return id;
}

int PalladiumLedger::NewHeaderKey(const QString& table, const QString& keyColumn)
{
    // Reading the highest key and adding one gives unique keys only because the posting lock keeps
    // other runs out until this transaction ends. Callers must therefore be inside a transaction.
    TODBCStatement& st = Run(QStringLiteral("SELECT MAX(%1) FROM %2").arg(keyColumn, table), {});
    // MAX over an empty table answers null, which reads as 0, so the first key is 1. A highest key
    // of 41 gives 42.
    const int highest = st.Fetch() ? st.Value(0).toInt() : 0;
    st.CloseCursor();
    return highest + 1;
}

// Takes the last number from tblLastIDs, adds one, stores it and returns it as text. The update
// belongs to the transaction, so after an abort the same number is handed out again. An empty text
// means failure.
QString PalladiumLedger::NextNumber(const char* column, const char* prefix)
{
    // Unlike RequireConnection, this sets no error text.
    if (!m_inTransaction)
        return {};
    try {
        const QString name = QString::fromLatin1(column);
        // A column name cannot be bound as a parameter, so it is put into the SQL text; the
        // callers here pass fixed names only.
        TODBCStatement& read = Run(QStringLiteral("SELECT %1 FROM tblLastIDs").arg(name), {});
        const bool found = read.Fetch();
        // Read as 64 bits and copied before the cursor closes, as the value is still needed for
        // the update below.
        const qint64 next = found ? read.Value(0).toLongLong() + 1 : 0;
        read.CloseCursor();
        // Without a row there is no last number to count from, and the update would change
        // nothing, so each document would get the same number.
        if (!found)
            throw EODBCError(QStringLiteral("The ledger's table of last document numbers (tblLastIDs) has no row"));
        Run(QStringLiteral("UPDATE tblLastIDs SET %1 = ?").arg(name), {next});
        // Padded to nine digits: a stored 41 gives 42 and "IN-000000042". A longer number is
        // written in full, not cut.
        return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(next, 9, 10, QLatin1Char('0'));
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        return {};
    }
}

QString PalladiumLedger::palNextInvoiceNo() { return NextNumber("lngInvNumber", "IN-"); }

QString PalladiumLedger::palNextCreditNo() { return NextNumber("lngCNNumber", "CR-"); }

// ---- posting members --------------------------------------------------------------------------

bool PalladiumLedger::palInvoiceHeader(const QVariant& header, const QVariant& billNo, bool useBillNo)
{
    // Writes the tblInvoiceDoc row and settles the document number for the members that follow.
    // The line supplies pieces 1 to 14; the rest is looked up, formatted or fixed.
    if (!RequireConnection())
        return false;
    const std::vector<QVariant> p = Parse(header, LineLayout::InvoiceHeader);
    // Piece 6 is the customer. Neither look-up clears the last error text, and an unknown customer
    // or currency gives an empty text instead of stopping the header.
    const QString currency = palCustomerCurrency(p[6].toString());
    const QString symbol = palCurrencySymbol(currency).trimmed();
    // Kept in the object: palDocumentNo returns it and palUpdateInvHeader finds its row by it.
    // With useBillNo the caller's number is used and the counter in tblLastIDs stays as it is.
    m_documentNo = useBillNo ? billNo.toString().trimmed() : palNextInvoiceNo();
    // NextNumber has already left its own message when it fails, so a text is set only for an
    // empty number from the caller.
    if (m_documentNo.isEmpty()) {
        if (useBillNo)
            Fail(QStringLiteral("The document has no number"));
        return false;
    }
    // The text columns beside the amounts hold the currency symbol, a blank and the amount with
    // two decimals.
    const auto formatted = [&](double amount) { return symbol + ' ' + maker::FixedToText(amount, 2); };
    // This one date fills four columns: dteJournalDate, dteRequired, dteField13 and dteField14.
    const QDateTime journalDate = p[4].toDateTime();
    QStringList columns{"strInvDocID",  "lngInvTrackID", "lngJourID",       "dteSystemDate",   "dteJournalDate",
                        "dteRequired",  "dteField13",    "dteField14",      "strUserName",     "strCustName",
                        "strSoldTo",    "strShipTo",     "strReference",    "decSubTotal",     "strSubFormated",
                        "decVAT",       "strVatFormatted", "decTotal",      "strTotFormatted", "strNotes",
                        "strTerm",      "strCurrency",   "bitFromSO",       "bitHistoryTrans", "bitPrinted",
                        "bitEmailed",   "intPaidBy",     "strAddInfo",      "bitReserved",     "bitIsForeign",
                        "decSubTotalF", "decVATF",       "decTotalF",       "decExchange",     "decDiscPerc",
                        "decDiscAmt",   "decDiscAmtF",   "strDiscFormatted", "bitBookmark"};
    // Matched to the columns above by position alone, so a column added there needs its value at
    // the same place here. The row is written as home currency: bitIsForeign is 0, the amounts
    // ending in F are 0 and the exchange rate is 1.
    QVariantList values{m_documentNo, p[1], p[2], p[3], journalDate, journalDate, journalDate, journalDate, p[5], p[6],
                        p[7], p[8], p[9], p[10], formatted(p[10].toDouble()), p[11], formatted(p[11].toDouble()), p[12],
                        formatted(p[12].toDouble()), p[13], p[14], currency, 0, 0, 1, 0, 0, QStringLiteral(" "), 0, 0,
                        0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, formatted(0), 1};
    columns << Numbered("strField", 12);
    // The count must equal the one given to Numbered, here 12 and 12. The texts are empty, not
    // null.
    values << Repeated(QString(""), 12);
    try {
        Insert(QStringLiteral("tblInvoiceDoc"), columns, values);
        return true;
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        return false;
    }
}

bool PalladiumLedger::palInvoiceDetail(const QVariant& line)
{
    // Writes one row of tblInvoiceDocDt. The document number comes from piece 0 of the line, not
    // from m_documentNo, so the caller has to put the header's number into each line.
    if (!RequireConnection())
        return false;
    const std::vector<QVariant> p = Parse(line, LineLayout::InvoiceDetail);
    const double amount = p[4].toDouble();
    const double tax = p[5].toDouble();
    // The quantity decides the sign of the line totals, while the unit prices keep the amount as
    // given. Quantity -1 with amount 100 and tax 15 gives totals of -100 and tax of -15, beside a
    // price of 100. A quantity of 0 takes the negated branch too.
    const bool positive = p[8].toDouble() > 0;
    QStringList columns{"strInvDocID",    "intLineNo",      "strPartNumber",  "strPartDesc",    "decPriceEaExc",
                        "decPriceEaInc",  "decLineTotExc",  "decLineTotInc",  "decLineTaxAmt",  "strTaxCode",
                        "strCurrency",    "decQty",         "strLocation",    "strUnit",        "intType",
                        "bitIsForeign",   "decPriceEaExcF", "decLineTotExcF", "DecLineTaxAmtF", "decEaIncTaxF",
                        "decTotIncTaxF",  "decLineDiscPerc", "decLineDiscAmt", "decLineDiscAmtF", "bitDiscountTax",
                        "decStockQty",    "strStockUnit",   "imgTaxObj"};
    // The last value is the tax object that palStartTransaction read; it is the same for each
    // line.
    QVariantList values{p[0], p[1], p[2], p[3], amount, amount, positive ? amount : Negated(amount),
                        positive ? amount : Negated(amount), positive ? tax : Negated(tax), p[6], p[7], p[8],
                        QStringLiteral("DEFAULT"), QStringLiteral("Each"), 5, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0,
                        1.0, QStringLiteral("Each"), m_taxObject};
    columns << Numbered("strInvField", 6) << Numbered("strLineField", 12);
    // 18 empty texts for the 6 strInvField and 12 strLineField columns; the three counts have to
    // change together.
    values << Repeated(QString(""), 18);
    try {
        Insert(QStringLiteral("tblInvoiceDocDt"), columns, values);
        return true;
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        return false;
    }
}

namespace {

// "In" and "Out" columns split by sign.
std::pair<double, double> Split(double value) { return value > 0 ? std::pair{value, 0.0} : std::pair{0.0, Negated(value)}; }

} // namespace

// Writes one stock movement under the tracking header lngID, the key that palInvTracking returned,
// and answers the row's identity or -1.
int PalladiumLedger::palInvTrackingDT(int lngID, const QVariant& line)
{
    if (!RequireConnection())
        return -1;
    const std::vector<QVariant> p = Parse(line, LineLayout::InvTrackingDT);
    // A quantity of 5 gives 5 in and 0 out, and -3 gives 0 in and 3 out. The signed figure is
    // stored as well, in decQty.
    const auto [qtyIn, qtyOut] = Split(p[3].toDouble());
    // Split by its own sign, independently of the quantity.
    const auto [valueIn, valueOut] = Split(p[4].toDouble());
    const QString location = p[16].toString();
    const QStringList columns{"lngInvTrackID", "strPartNumber", "intLineNo",    "strSource",  "decQty",     "decQtyIn",
                              "decQtyOut",     "decValue",      "decValueIn",   "decValueOut", "decRevenue", "decCOGS",
                              "bitService",    "decVariance",   "decOnHand",    "decNewOnHand", "bitNegTrans",
                              "bitIsOpRev",    "bitIsOpexpC",   "bitIsOpExpV",  "bitDiscountTax", "strLocName"};
    // An empty location is stored as null and not as an empty text.
    const QVariantList values{lngID, p[0], p[1], p[2], p[3], qtyIn, qtyOut, p[4], valueIn, valueOut, p[5], p[6], p[7],
                              p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15],
                              location.isEmpty() ? QVariant() : QVariant(location)};
    try {
        return InsertLine(QStringLiteral("tblInvTrackingDT"), columns, values);
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        return -1;
    }
}

// Shared by the four header members: parses the line, takes the next key, inserts the row with
// that key in front and returns the key for the detail lines to refer to. The extra columns carry
// values that are not in the line and go last.
int PalladiumLedger::PostHeader(const QVariant& line, LineLayout layout, const QString& table, const QString& keyColumn,
                                const QStringList& extraColumns, const QVariantList& extraValues,
                                const std::function<void(const std::vector<QVariant>&)>& after)
{
    if (!RequireConnection())
        return -1;
    const std::vector<QVariant> p = Parse(line, layout);
    try {
        // A key that cannot be read stops the member: no header is written with key 0.
        const int key = NewHeaderKey(table, keyColumn);
        // Key, layout columns and extras are joined in the same order on both sides, which keeps
        // each value under its column.
        Insert(table, QStringList{keyColumn} + ColumnsOf(layout) + extraColumns,
               QVariantList{key} + ValuesOf(p) + extraValues);
        // Runs inside the same try: if the follow-up update fails the member returns -1, but the
        // header row is already in the transaction, so the caller must abort to be rid of it.
        if (after)
            after(p);
        return key;
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        return -1;
    }
}

// For rows whose pieces map one to one onto columns and whose key the database assigns. Returns
// that identity, or -1 on failure.
int PalladiumLedger::PostLine(const QVariant& line, LineLayout layout, const QString& table)
{
    if (!RequireConnection())
        return -1;
    const std::vector<QVariant> p = Parse(line, layout);
    try {
        return InsertLine(table, ColumnsOf(layout), ValuesOf(p));
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        return -1;
    }
}

int PalladiumLedger::palInvTracking(const QVariant& line)
{
    // intModule is not among the line's pieces, so it is supplied here as an extra column.
    return PostHeader(line, LineLayout::InvTracking, QStringLiteral("tblInvTracking"), QStringLiteral("lngInvTrackID"),
                      {QStringLiteral("intModule")}, {2});
}

int PalladiumLedger::palJournal(const QVariant& line)
{
    return PostHeader(line, LineLayout::Journal, QStringLiteral("tblJournal"), QStringLiteral("lngJourID"));
}

int PalladiumLedger::palTaxHeader(const QVariant& line)
{
    return PostHeader(line, LineLayout::TaxHeader, QStringLiteral("tblTax"), QStringLiteral("lngTaxID"));
}

int PalladiumLedger::palCustTrans(const QVariant& line)
{
    // Besides the transaction row, the customer's running totals have to move, or they would no
    // longer agree with the rows posted.
    return PostHeader(line, LineLayout::CustTrans, QStringLiteral("tblCustTrans"), QStringLiteral("lngCustTrID"), {}, {},
                      [this](const std::vector<QVariant>& p) {
                          // decInvAmount (piece 8) goes to both the balance and the year's
                          // purchases, and decInvAmountF (piece 9) to their F columns. The amounts
                          // are added with their sign, so one of -100 lowers both by 100.
                          Run(QStringLiteral("UPDATE tblCustomers SET decBalDue = decBalDue + ?, decYTDPurch = decYTDPurch + ?, "
                                             "decBalDueF = decBalDueF + ?, decYTDPurchF = decYTDPurchF + ? WHERE strCustName = ?"),
                              {p[8], p[8], p[9], p[9], p[0]});
                      });
}

int PalladiumLedger::palTaxHeaderDT(const QVariant& line)
{
    return PostLine(line, LineLayout::TaxHeaderDT, QStringLiteral("tblTaxDT"));
}

int PalladiumLedger::palCustTransDT(const QVariant& line)
{
    return PostLine(line, LineLayout::CustTransDT, QStringLiteral("tblCustTransDT"));
}

bool PalladiumLedger::palJournalDetail(const QVariant& line)
{
    // Writes a journal line and moves the account's balance by the same amount. If the second
    // statement fails, the inserted line stays in the transaction until the caller aborts.
    if (!RequireConnection())
        return false;
    const std::vector<QVariant> p = Parse(line, LineLayout::JournalDetail);
    try {
        Insert(QStringLiteral("tblJournalEnt"), ColumnsOf(LineLayout::JournalDetail), ValuesOf(p));
        // The balance moves by decAmount (piece 3) and not by the separate debit and credit
        // pieces, so the sign of that amount decides the direction. Adding within the UPDATE
        // spares reading the balance first.
        Run(QStringLiteral("UPDATE tblAccounts SET decBalance = decBalance + ?, decBalanceF = decBalanceF + ? "
                           "WHERE intGLNumber = ?"),
            {p[3], p[7], p[2]});
        return true;
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        return false;
    }
}

bool PalladiumLedger::palCurrentEarnings(double value)
{
    // Adds to the balance of the account marked bitLinkCEarnings. palJournalDetail does not do
    // this, so the caller has to pass the result of the entry itself, with its sign.
    if (!RequireConnection())
        return false;
    try {
        Run(QStringLiteral("UPDATE tblAccounts SET decBalance = decBalance + ? WHERE bitLinkCEarnings = 1"), {value});
        return true;
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        return false;
    }
}

bool PalladiumLedger::palUpdateInvHeader(const QVariant& fieldName, const QVariant& fieldValue)
{
    // Changes one column of the header that palInvoiceHeader wrote last. It goes by the number
    // kept in m_documentNo, so the header must have been posted on this object before.
    if (!RequireConnection())
        return false;
    try {
        // The name can only name a column: it is quoted as the driver quotes identifiers.
        const QString column = m_connection->QuoteIdentifier(fieldName.toString());
        // The value and the document number are bound; only the quoted column name is part of the
        // text, so each column gets one prepared statement of its own.
        Run(QStringLiteral("UPDATE tblInvoiceDoc SET %1 = ? WHERE strInvDocID = ?").arg(column),
            {fieldValue, palDocumentNo()});
        return true;
    } catch (const std::exception& e) {
        Fail(MessageOf(e));
        return false;
    }
}

} // namespace palladium
