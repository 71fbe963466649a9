#include "desktop/billing/PalladiumTransfer.h"

#include "desktop/billing/BillingDocuments.h"
#include "desktop/billing/PalladiumPosting.h"
#include "desktop/billing/RunMessages.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/MasterData.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/ufbData.h"

#include "maker/EZYNError.h"
#include "maker/SpecialFolders.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/ini/IniFile.h"
#include "platform/report/Dataset.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

const QString kSection = QStringLiteral("PalladiumInvoice");

const QString kListSQL = QStringLiteral(
    "SELECT DISTINCT D.BILLNO, D.BILLDATE, D.DOCTYPE, B.ACCOUNTNR, C.NAME FROM BILLINGDOCS D "
    "LEFT JOIN BILLING B ON B.ID = D.BILLID LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
    "WHERE D.POSTED = 0 AND D.NOTTRANSFER = 0 ORDER BY D.BILLNO");

const QString kCreatedSQL = QStringLiteral(
    "SELECT B.BILLNO, B.EXTREF, B.ACCOUNTNR, C.NAME, D.BILLDATE, D.INVOICENR, D.GOODSTOTAL, D.VATAMOUNT, D.UPDATEDON "
    "FROM BILLING B LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR LEFT JOIN BILLINGDOCS D ON D.BILLID = B.ID "
    "WHERE D.INVOICENR >= :INVOICESTART AND D.INVOICENR <= :INVOICEEND ORDER BY D.INVOICENR, B.BILLNO");

void Tell(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiInformation, 0);
}

void Execute(Transaction& tr, const QString& sql, const QVariantMap& params, qint64* rows = nullptr)
{
    Query q(tr.database(), tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.SetParam(it.key(), it.value());
    q.ExecQuery();
    if (rows)
        *rows = q.RowsAffected();
}

// A failure after Palladium committed the document: it is in the ledger but not marked here.
class PostedButNotMarked : public maker::EZYNError {
public:
    PostedButNotMarked(const QString& billNo, const QString& reason)
        : EZYNError(QStringLiteral("Document %1 was posted to Palladium but could not be marked posted here: %2"
                                   "\r\rDo not transfer it again; close it in the Invoice Summary Listing.")
                        .arg(billNo, reason))
    {
    }
};

} // namespace

QString DocumentTypeText(int docType)
{
    switch (docType) {
    case kDocInvoice:
        return QStringLiteral("Invoice");
    case kDocCreditNote:
        return QStringLiteral("Credit Note");
    default:
        return {};
    }
}

QString PalladiumTransfer::DefaultSettingsFile() { return maker::AppFolder() + QStringLiteral("vozurev.ini"); }

PalladiumTransfer::PalladiumTransfer(TfbData& data, QString settingsFile)
    : m_data(data), m_settingsFile(std::move(settingsFile))
{
    const platform::ini::IniFile ini(m_settingsFile);
    glCode = ini.ReadString(kSection, QStringLiteral("GLCode"), QString());
    customerRef = ini.ReadString(kSection, QStringLiteral("CustomerRef"), QString());
    if (customerRef.trimmed().isEmpty())
        customerRef = QStringLiteral("FEE INVOICE");
    itemCode = ini.ReadString(kSection, QStringLiteral("ItemCode"), QString());
    narrative = ini.ReadString(kSection, QStringLiteral("Narrative"), QString());
}

void PalladiumTransfer::SaveSettings() const
{
    platform::ini::IniFile ini(m_settingsFile);
    ini.WriteString(kSection, QStringLiteral("GLCode"), glCode);
    ini.WriteString(kSection, QStringLiteral("CustomerRef"), customerRef);
    ini.WriteString(kSection, QStringLiteral("ItemCode"), itemCode);
    ini.WriteString(kSection, QStringLiteral("Narrative"), narrative);
    ini.UpdateFile();
}

void PalladiumTransfer::LoadDocuments()
{
    documents = CoreReads().First(kListSQL, {}, [](Query& q) {
        QList<PalladiumTransferDocument> list;
        for (; !q.Eof(); q.Next()) {
            PalladiumTransferDocument d;
            d.billNo = q.FieldByName(QStringLiteral("BILLNO")).AsString().trimmed();
            d.billDate = q.FieldByName(QStringLiteral("BILLDATE")).AsDate();
            d.docType = q.FieldByName(QStringLiteral("DOCTYPE")).AsInteger();
            d.account = q.FieldByName(QStringLiteral("ACCOUNTNR")).AsString().trimmed();
            d.name = q.FieldByName(QStringLiteral("NAME")).AsString().trimmed();
            list.append(d);
        }
        return list;
    });
}

bool PalladiumTransfer::CheckBeforeRun(const QList<PalladiumTransferDocument>& ticked) const
{
    try {
        CheckPalladiumTexts(glCode, customerRef, itemCode, narrative);
        CoreReads().Together([&] {
            for (const PalladiumTransferDocument& d : ticked)
                CheckPalladiumCustomerTexts(d.account);
        });
        return true;
    } catch (const std::exception& e) {
        Tell(FailureText(e));
        return false;
    }
}

PalladiumTransfer::Outcome PalladiumTransfer::Run(const std::function<void(const QString&)>& status)
{
    if (documents.isEmpty())
        return Outcome::NotRun;
    if (glCode.trimmed().isEmpty()) {
        Tell(QStringLiteral("Please enter a valid GL Code to continue"));
        return Outcome::NotRun;
    }
    QList<PalladiumTransferDocument> ticked;
    for (const PalladiumTransferDocument& d : documents)
        if (d.transfer)
            ticked.append(d);
    m_first.clear();
    m_last.clear();
    if (ticked.isEmpty()) {
        Tell(QStringLiteral("Please select some Documents to transfer."));
        return Outcome::NotRun;
    }
    if (!CheckBeforeRun(ticked))
        return Outcome::NotRun;
    if (maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("This will create the invoices within Palladium for the selected "
                                              "bill/summary documents") +
                                   kTwoLines + QStringLiteral("Do you wish to continue"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0) == maker::mrNo)
        return Outcome::NotRun;

    const auto show = [&status](const QString& text) {
        if (status)
            status(text);
    };
    try {
        platform::com::ComPtr<ledger::Izyntbpalladium> ledger;
        for (const PalladiumTransferDocument& d : ticked) {
            Transaction tr(m_data.zynDB, TransactionKind::Write);
            tr.StartWithLockTimeout(kBillingLockTimeout);
            CreatePalladiumDocument(tr, d.billNo, d.docType, ledger, show); // commits; a failure rolls back
        }
    } catch (const std::exception& e) {
        Tell(QStringLiteral("ERROR: Creating invoices in Palladium, Please check Palladium and adjust as required") +
             kTwoLines + FailureText(e));
        show(QString());
        return Outcome::Failed;
    }
    show(QString());
    Tell(QStringLiteral("Operation completed. Palladium Invoices created"));
    return Outcome::Completed;
}

void PalladiumTransfer::CreatePalladiumDocument(Transaction& tr, const QString& billNo, int docType,
                                                platform::com::ComPtr<ledger::Izyntbpalladium>& ledger,
                                                const std::function<void(const QString&)>& status)
{
    status(QStringLiteral("Creating invoice for bill nr ") + billNo);
    const QVariantMap number{{QStringLiteral("BILLNO"), billNo}};
    const QList<PalladiumEntry> entries = ReadPalladiumEntries(tr, billNo);
    if (entries.isEmpty()) {
        // Only do-not-bill entries: nothing for the ledger.
        Execute(tr, QStringLiteral("UPDATE BILLINGDOCS SET POSTED=1 WHERE BILLNO = :BILLNO"), number);
        tr.Commit();
        return;
    }
    // The document's rows are held before anything goes to the ledger, so that marking them afterwards
    // cannot wait on another workstation; a document posted elsewhere since the list was loaded is
    // left alone.
    qint64 held = 0;
    Execute(tr, QStringLiteral("UPDATE BILLINGDOCS SET POSTED = 0 WHERE BILLNO = :BILLNO AND POSTED = 0"), number, &held);
    if (held == 0)
        return;

    if (!ledger)
        ledger = OpenPalladiumForPosting(); // empty when it cannot be made, which has been shown
    QString documentNo;
    if (!ledger || !PalladiumPostDocument(*ledger.get(), entries, glCode, customerRef, documentDate, docType, documentNo,
                                          itemCode, narrative))
        throw maker::EZYNError(QStringLiteral("Failed to add invoice header to Palladium Accounting"));
    try {
        status(QStringLiteral("Invoice added ") + documentNo);
        const double goods = PalladiumDocumentTotal(*ledger.get(), documentNo);
        const double vat = PalladiumDocumentVat(*ledger.get(), documentNo);
        Execute(tr,
                QStringLiteral("UPDATE BILLINGDOCS SET INVOICENR = :INVOICENR, GOODSTOTAL = :GOODSTOTAL, "
                               "VATAMOUNT = :VATAMOUNT, POSTED=1 WHERE BILLNO = :BILLNO"),
                {{QStringLiteral("INVOICENR"), documentNo},
                 {QStringLiteral("GOODSTOTAL"), goods},
                 {QStringLiteral("VATAMOUNT"), vat},
                 {QStringLiteral("BILLNO"), billNo}});
        tr.Commit();
    } catch (const std::exception& e) {
        throw PostedButNotMarked(billNo, FailureText(e));
    }
    if (m_first.isEmpty())
        m_first = documentNo;
    m_last = documentNo;
}

void PalladiumTransfer::ShowCreatedInvoices(platform::report::Report& report, platform::report::OutputUi& ui)
{
    if (m_first.isEmpty())
        return;
    platform::report::MemoryTable created;
    Transaction read(m_data.zynDB, TransactionKind::Read);
    QueryToMemoryTable(m_data.zynDB, read, kCreatedSQL,
                       {{QStringLiteral("INVOICESTART"), m_first}, {QStringLiteral("INVOICEEND"), m_last}}, created);
    if (created.RowCount() == 0)
        return;
    report.Clear();
    QString file = QStringLiteral("createdinvoice.fr3");
    QString title = QStringLiteral("Created Invoices");
    GetReportFile(QStringLiteral("Created Invoices"), file, title);
    report.LoadFromFile(file);
    report.SetName(title);
    SetReportFullName(&report, file);
    report.RegisterDataset(QStringLiteral("dbInvoiceCreated"), &created);
    try {
        report.Prepare();
    } catch (...) {
        report.UnregisterDataset(QStringLiteral("dbInvoiceCreated"));
        throw;
    }
    report.UnregisterDataset(QStringLiteral("dbInvoiceCreated"));
    ui.ShowPreview(report);
}

} // namespace desktop
