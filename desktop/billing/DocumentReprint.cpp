/*
 * Lists issued documents and puts the marked ones out again through DocumentOutput. LoadDocuments
 * supplies the list, and Reprint works through its marked entries in one write transaction,
 * changing between the ordinary and the free-text layout as needed. Success commits and keeps the
 * PDF files; a failure rolls back and is shown to the user. The number range and last account of a
 * successful reprint stay in the object, and Datasets builds its query parameters from them.
 */
#include "desktop/billing/DocumentReprint.h"
#include "desktop/billing/RunMessages.h"

#include "desktop/core/MasterData.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;

namespace {

// The same select as DocumentOutput uses for dbBillNotes, so the two have to change together.
const QString kNotesSQL = QStringLiteral("SELECT N.* FROM BILLINGDOCS D LEFT JOIN BILLINGNOTES N ON N.ID = D.BILLID "
                                         "WHERE D.BILLNO = :BILLNO AND N.ID IS NOT NULL ORDER BY N.ID");
const QString kCustomerSQL = QStringLiteral("SELECT * FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNTNR");

QString summarySql(int docType)
{
    // The range includes both ends and knows nothing of marks: with 101 and 104 marked, entries of
    // 102 and 103 are read as well. Any type other than kDocInvoice selects credit notes.
    return QStringLiteral("SELECT D.BILLNO, D.BILLDATE, B.* FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID "
                          "WHERE D.DOCTYPE = %1 AND D.BILLNO BETWEEN :BILLNOFROM AND :BILLNOTO AND B.BILLTYPE IN (1, 2) "
                          "ORDER BY D.BILLNO, B.WORKDATE, B.ID")
        .arg(docType == kDocInvoice ? kDocInvoice : kDocCreditNote);
}

} // namespace

DocumentReprint::DocumentReprint(TfbData& data) : m_data(data) {}

QList<ReprintDocument> DocumentReprint::LoadDocuments(int docType, const QDate& from, const QDate& to)
{
    // DISTINCT folds a document's entries into one line as long as they share date, account and
    // name. Both end dates count, and null or blank numbers are left out.
    const QString sql = QStringLiteral(
        "SELECT DISTINCT D.BILLNO, D.BILLDATE, B.ACCOUNTNR, C.NAME FROM BILLINGDOCS D "
        "LEFT JOIN BILLING B ON B.ID = D.BILLID LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
        "WHERE D.DOCTYPE = :DOCTYPE AND D.BILLDATE BETWEEN :DATEFROM AND :DATETO AND COALESCE(TRIM(D.BILLNO), '') <> '' "
        "ORDER BY D.BILLNO");
    QList<ReprintDocument> documents;
    CoreReads().Rows(sql, {{QStringLiteral("DOCTYPE"), docType}, {QStringLiteral("DATEFROM"), from}, {QStringLiteral("DATETO"), to}},
                     [&](const Query& q) {
                         documents.append({false, q.Fields(0).AsString().trimmed(), q.Fields(1).AsDate(),
                                           q.Fields(2).AsString().trimmed(), q.Fields(3).AsString().trimmed()});
                     });
    return documents;
}

bool DocumentReprint::Reprint(int docType, const QList<ReprintDocument>& documents, int destination, bool summary,
                              OutputPorts ports)
{
    const bool invoices = docType == kDocInvoice;
    const DocumentLayout& ordinary = invoices ? kBillLayout : kCreditLayout;
    const DocumentLayout& freeText = invoices ? kFreeTextBillLayout : kCreditFreeTextLayout;
    const int recType = invoices ? kRecTypeBill : kRecTypeCredit;
    Transaction TransBilling(m_data.zynDB, platform::firebird::TransactionKind::Write);
    try {
        TransBilling.StartWithLockTimeout(kBillingLockTimeout);
        DocumentWriter writer(TransBilling);
        // Lives inside the try block, so on an exception its writers have ended before the handler
        // rolls back.
        DocumentOutput output(writer, ports, destination);
        DocumentOutput::RegisterLayout(freeText); // both layouts of the type are in the report registry
        output.Start(ordinary);
        const DocumentLayout* loaded = &ordinary;
        platform::report::MemoryTable summaryTable;
        QString first, last, lastAccount;
        QStringList numbers;
        // A first pass gathers the numbers to claim and the ends of the summary range. First and
        // last follow list order, which LoadDocuments sorts by number.
        for (const ReprintDocument& d : documents) {
            if (!d.reprint)
                continue;
            if (first.isEmpty())
                first = d.billNo;
            last = d.billNo;
            lastAccount = d.account;
            numbers << d.billNo;
        }
        output.ClaimFiles(numbers);
        if (!first.isEmpty())
            QueryToMemoryTable(writer.Prepared(QStringLiteral("reprint.summary"), summarySql(docType)),
                               {{QStringLiteral("BILLNOFROM"), first}, {QStringLiteral("BILLNOTO"), last}},
                               summaryTable);
        Query invoiceType(m_data.zynDB, TransBilling,
                          QStringLiteral("SELECT FIRST 1 INVOICETYPE FROM BILLINGDOCS WHERE BILLNO = :BILLNO AND DOCTYPE = :DOCTYPE"));
        for (const ReprintDocument& d : documents) {
            if (!d.reprint)
                continue;
            invoiceType.SetParam(QStringLiteral("BILLNO"), d.billNo);
            invoiceType.SetParam(QStringLiteral("DOCTYPE"), docType);
            invoiceType.ExecQuery();
            // Invoice type 2 picks the free-text layout; a number without a row of this document
            // type gets the ordinary one.
            const bool isFreeText = !invoiceType.Eof() && invoiceType.Fields(0).AsInt64() == 2;
            invoiceType.Close();
            const DocumentLayout& layout = isFreeText ? freeText : ordinary;
            // Comparing addresses works because both references point at the layout constants.
            // Documents in the order ordinary, free, free, ordinary cause two switches here.
            if (&layout != loaded) {
                output.UseLayout(layout);
                loaded = &layout;
            }
            ports.report.RegisterDataset(QStringLiteral("dbSummary"), &summaryTable);
            if (isFreeText)
                ports.report.SetVariable(QStringLiteral("SUMMARY"), summary ? QStringLiteral("True") : QStringLiteral("False"));
            output.Document(d.billNo, d.account, recType, std::nullopt);
        }
        // Comes before the commit, so that a PDF that cannot be written still rolls back the
        // queued e-mails.
        output.Finish();
        ports.report.UnregisterDataset(QStringLiteral("dbSummary"));
        TransBilling.Commit();
        // Must follow the commit: files kept earlier would stay behind if the commit then failed.
        output.Committed();
        TellPrintedForWantOfAddress(output.PrintedForWantOfAddress());
        // Set on success alone, so after a failure Datasets still describes the reprint before it.
        m_firstNo = first;
        m_lastNo = last;
        m_lastAccount = lastAccount;
        return true;
    } catch (const std::exception& e) {
        ports.report.UnregisterDataset(QStringLiteral("dbSummary"));
        // Starting the transaction may be what failed, and then there is nothing to roll back.
        if (TransBilling.InTransaction())
            TransBilling.Rollback();
        maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), QStringLiteral("Operation Aborted") + kTwoLines + FailureText(e),
                               maker::cbOK, maker::tiError, 0);
        return false;
    }
}

std::vector<ReprintDataset> DocumentReprint::Datasets(int docType) const
{
    // Lines, notes and customer are those of the last document reprinted, while the summary spans
    // the whole range. The type is not remembered, so docType must be the one given to Reprint.
    return {
        {QStringLiteral("dbBillings"), DocumentOutput::DocumentLinesSQL(docType != kDocInvoice),
         {{QStringLiteral("BILLNO"), m_lastNo}}},
        {QStringLiteral("dbBillNotes"), kNotesSQL, {{QStringLiteral("BILLNO"), m_lastNo}}},
        {QStringLiteral("dbCustomer"), kCustomerSQL, {{QStringLiteral("ACCOUNTNR"), m_lastAccount}}},
        {QStringLiteral("dbSummary"), summarySql(docType),
         {{QStringLiteral("BILLNOFROM"), m_firstNo}, {QStringLiteral("BILLNOTO"), m_lastNo}}},
    };
}

} // namespace desktop
