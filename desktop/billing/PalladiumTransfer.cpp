/*
 * Posts the ticked bills and credit notes into the Palladium ledger one at a time and marks each
 * of them in the local database. Run checks the texts, asks the user, then gives each document its
 * own write transaction, which CreatePalladiumDocument keeps open across the ledger posting. The
 * local rows are held first, the ledger commits second and the marks commit last, so a failure
 * between the two commits is reported differently from one before them. What happened to each
 * document gathers in members that TellAboutLedgerDocuments reads at the end of the run, and
 * ShowCreatedInvoices previews from the first and last number, so it has to follow Run.
 */
#include "desktop/billing/PalladiumTransfer.h"

#include "desktop/billing/BillingDocuments.h"
#include "desktop/billing/PalladiumPosting.h"
#include "desktop/billing/RunMessages.h"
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

void Tell(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiInformation, 0);
}

// A failure after Palladium committed the document: it is in the ledger but not marked here.
class PostedButNotMarked : public maker::EZYNError {
public:
    // Raised in place of the underlying error once the ledger holds the document, because the user
    // must then not simply repeat the transfer. Run catches it like any other failure and shows
    // this text after its general one.
    PostedButNotMarked(const QString& billNo, const QString& reason)
        : EZYNError(QStringLiteral("Document %1 was posted to Palladium but could not be marked posted here: %2"
                                   "\r\rDo not transfer it again; close it in the Invoice Summary Listing.")
                        .arg(billNo, reason))
    {
    }
};

} // namespace

QString PalladiumTransfer::DefaultSettingsFile() { return maker::AppFolder() + QStringLiteral("vozurev.ini"); }

// A key missing from the file leaves its text empty. The customer reference falls back to its
// default also when the file holds nothing but blanks, which is why it is tested trimmed.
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

void PalladiumTransfer::LoadDocuments() { documents = LoadTransferDocuments(); }

// Turns the exceptions of the text checks into a message and false, so that Run can stop before it
// asks the user or opens a transaction. One unusable customer among the ticked documents refuses
// the whole run.
bool PalladiumTransfer::CheckBeforeRun(const QList<TransferDocument>& ticked) const
{
    try {
        CheckPalladiumTexts(glCode, customerRef, itemCode, narrative);
        CoreReads().Together([&] {
            for (const TransferDocument& d : ticked)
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
    // Cleared before the first early return, so that a run the user declines does not leave the
    // previous run's documents to be previewed or reported. The customer accounts go too, as they
    // are read again together with the new ledger object.
    m_first.clear();
    m_last.clear();
    m_alreadyInLedger.clear();
    m_takenElsewhere.clear();
    m_totalsNotRead.clear();
    m_accounts.clear();
    const QList<TransferDocument> ticked = DocumentsToTransfer(documents, glCode);
    if (ticked.isEmpty() || !CheckBeforeRun(ticked))
        return Outcome::NotRun;
    if (maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("This will create the invoices within Palladium for the selected "
                                              "bill/summary documents") +
                                   kTwoLines + QStringLiteral("Do you wish to continue"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0) == maker::mrNo)
        return Outcome::NotRun;

    // Calling an empty std::function throws, and status is optional, so progress goes through this
    // wrapper.
    const auto show = [&status](const QString& text) {
        if (status)
            status(text);
    };
    try {
        // Declared outside the loop so that the documents share one object, and inside the try so
        // that this reference to it is released before a failure is shown.
        platform::com::ComPtr<ledger::Izyntbpalladium> ledger;
        // The first exception ends the loop. With three documents ticked and the second failing,
        // the first stays posted and marked, the second is reported and the third is not
        // attempted.
        for (const TransferDocument& d : ticked) {
            Transaction tr(m_data.zynDB, TransactionKind::Write);
            StartDocumentTransaction(tr);
            CreatePalladiumDocument(tr, d.billNo, d.docType, ledger, show); // commits; a failure rolls back
        }
    } catch (const std::exception& e) {
        Tell(QStringLiteral("ERROR: Creating invoices in Palladium, Please check Palladium and adjust as required") +
             kTwoLines + FailureText(e));
        // Told after a failure as well, since documents handled before it may already have been
        // skipped or marked.
        TellAboutLedgerDocuments();
        show(QString());
        return Outcome::Failed;
    }
    show(QString());
    Tell(QStringLiteral("Operation completed. Palladium Invoices created"));
    TellAboutLedgerDocuments();
    return Outcome::Completed;
}

void PalladiumTransfer::CreatePalladiumDocument(Transaction& tr, const QString& billNo, int docType,
                                                platform::com::ComPtr<ledger::Izyntbpalladium>& ledger,
                                                const std::function<void(const QString&)>& status)
{
    status(QStringLiteral("Creating invoice for bill nr ") + billNo);
    const QList<PalladiumEntry> entries = ReadPalladiumEntries(tr, billNo);
    // Comes before the ledger object is made, so a run of such documents alone does not connect to
    // Palladium.
    if (entries.isEmpty()) {
        // Only do-not-bill entries: nothing for the ledger.
        MarkDocumentPosted(tr, billNo);
        tr.Commit();
        return;
    }
    // The document's rows are held before anything goes to the ledger, so that marking them afterwards
    // cannot wait on another workstation; a document that another workstation transfers or has
    // transferred since the list was loaded is left to it.
    if (!HoldUnposted(tr, billNo)) {
        // Returning instead of throwing lets the run go on with the next document; the number is
        // kept for the closing message.
        m_takenElsewhere << billNo;
        return;
    }

    if (!ledger) {
        ledger = OpenPalladiumForPosting(); // empty when it cannot be made, which has been shown
        // The accounts are read at the moment the object is made and stay valid for the later
        // documents of the run, which find the object already there and skip this block.
        if (ledger)
            m_accounts = PalladiumCustomerAccounts(*ledger.get());
    }
    if (!ledger)
        throw maker::EZYNError(QStringLiteral("Failed to add invoice header to Palladium Accounting"));
    const PalladiumPosted posted = PalladiumPostDocument(*ledger.get(), m_accounts, entries, glCode, customerRef,
                                                         documentDate, docType, itemCode, narrative);
    // A refusal becomes an exception here so that Run stops; the transaction has not been
    // committed, so the document stays unmarked and can be transferred again.
    if (posted.outcome == PalladiumPosted::Outcome::Failed)
        throw maker::EZYNError(QStringLiteral("Failed to add invoice header to Palladium Accounting"));
    const QString& documentNo = posted.documentNo;
    // From here on the ledger holds the document, whether posted now or found there. Any exception
    // up to the local commit therefore has to become PostedButNotMarked; a step that can fail
    // before the posting belongs above this try.
    try {
        PalladiumTotals totals = posted.totals;
        // The totals in posted are already the ledger's own in this case, so they are not read
        // back.
        if (posted.outcome == PalladiumPosted::Outcome::AlreadyInLedger) {
            m_alreadyInLedger << documentNo;
        } else {
            status(QStringLiteral("Invoice added ") + documentNo);
            // The document is in Palladium: it is marked posted whatever happens to the read-back.
            // Totals Palladium cannot give are not stored as zeros; the posted ones stand in.
            QString failure;
            if (const auto read = ReadPalladiumTotals(*ledger.get(), documentNo, &failure))
                totals = *read;
            else
                m_totalsNotRead << QStringLiteral("%1 (%2)").arg(documentNo, failure);
        }
        // Palladium holds a credit note's totals negative; here they are stored without sign, the
        // document type telling a credit, as the Pastel transfer and the invoice summary store them
        // and every list of what is owed reads them.
        const double sign = docType == kDocCreditNote ? -1 : 1;
        // For a credit note held as goods -100.00 and tax -15.00 the sign is -1, and 100.00 and
        // 15.00 are stored; a bill's totals pass unchanged.
        MarkDocumentPosted(tr, billNo, documentNo, sign * totals.goods, sign * totals.tax);
        tr.Commit();
    } catch (const std::exception& e) {
        throw PostedButNotMarked(billNo, FailureText(e));
    }
    // A document found in the ledger is marked but does not count as created by this run, so it
    // moves neither end of the previewed range.
    if (posted.outcome != PalladiumPosted::Outcome::Posted)
        return;
    // The first number is set once and the last is overwritten by each posting; after a single
    // posting both are the same number.
    if (m_first.isEmpty())
        m_first = documentNo;
    m_last = documentNo;
}

// Each list has its own message and an empty one is skipped, so an ordinary run adds nothing to
// the closing message.
void PalladiumTransfer::TellAboutLedgerDocuments() const
{
    if (!m_takenElsewhere.isEmpty())
        Tell(TakenByAnotherWorkstationText(m_takenElsewhere));
    if (!m_alreadyInLedger.isEmpty())
        Tell(QStringLiteral("These documents were already in Palladium, from a transfer whose posted marks were lost, "
                            "and were not posted again: %1.\r\rThey are now marked posted with Palladium's totals; "
                            "please check them in Palladium.")
                 .arg(m_alreadyInLedger.join(QStringLiteral(", "))));
    if (!m_totalsNotRead.isEmpty())
        Tell(QStringLiteral("Palladium holds these documents, but their totals could not be read back from it: %1."
                            "\r\rThey are marked posted with the totals they were posted with; please check them "
                            "in Palladium.")
                 .arg(m_totalsNotRead.join(QStringLiteral(", "))));
}

void PalladiumTransfer::ShowCreatedInvoices(platform::report::Report& report, platform::report::OutputUi& ui)
{
    if (m_first.isEmpty())
        return;
    platform::report::MemoryTable created;
    if (!ReadCreatedInvoices(m_first, m_last, created))
        return;
    LoadCreatedInvoicesReport(report);
    // The report is given the address of a local table, so the registration must be gone before
    // this method returns, on the failing path as well; otherwise the caller's report would keep a
    // dangling pointer.
    report.RegisterDataset(QStringLiteral("dbInvoiceCreated"), &created);
    try {
        report.Prepare();
    } catch (...) {
        report.UnregisterDataset(QStringLiteral("dbInvoiceCreated"));
        throw;
    }
    report.UnregisterDataset(QStringLiteral("dbInvoiceCreated"));
    // The preview comes after the dataset is unregistered, so it has to work from what Prepare
    // built.
    ui.ShowPreview(report);
}

} // namespace desktop
