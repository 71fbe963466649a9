#pragma once
// DocumentOutput: the one output procedure of the billing runs (bill run, reversal, write-down,
// reprint). It runs inside the run's write transaction (reading the run's own, uncommitted document
// rows), so the e-mails it queues commit or roll back with the documents, and so do the PDF files it
// writes (RunFiles): a run that does not commit leaves no copy of a document that does not exist.
//
//   DocumentOutput output(writer, {report, pdf, ui, clock}, bdPdfIndividual);
//   output.Start(kBillLayout);
//   for each document: write its rows, then output.Document(number, account, kRecTypeBill, group);
//   output.Finish();                 // shows, prints or exports what 0, 1 and 2 collected
//   ... commit ...; output.Committed();
#include "desktop/billing/BillingDocuments.h"
#include "desktop/core/RunFiles.h"

#include "platform/report/Dataset.h"
#include "platform/report/ExportQueue.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace desktop {


// The items of "Output bills to", by index.
enum BillDestination { bdWindow = 0, bdPrinter = 1, bdPdfCombined = 2, bdPdfIndividual = 3, bdEmailPdf = 4 };
QStringList BillDestinationItems();

// A document layout: the report id it is registered under, its title and its template file, and
// whether it lists a credit note's entries (bill type 1 and 2, billed or not) or a bill's (billed
// entries of bill type 1, 2 and 4).
struct DocumentLayout {
    const char* reportId;
    const char* title;
    const char* file;
    bool credit;
};
inline constexpr DocumentLayout kBillLayout{"Billing Document", "Billing Document", "billdocument.fr3", false};
inline constexpr DocumentLayout kFreeTextBillLayout{"Free Text Document", "Free Text Document", "billFreetxt.fr3", false};
inline constexpr DocumentLayout kCreditLayout{"Credit Document", "Credit Document", "Creditdoc.fr3", true};
inline constexpr DocumentLayout kCreditFreeTextLayout{"Credit Free Txt", "Credit Fixed Bill", "creditfreetxt.fr3", true};

// What the output reaches around it: the main window's report component and PDF export, the
// person in front of the program (dialogs, preview, opening files) and the clock.
struct OutputPorts {
    platform::report::Report& report;
    platform::report::PdfExport& pdf;
    platform::report::OutputUi& ui;
    std::function<QDateTime()> now;
    // How many documents' PDFs (3 and 4) are written at once, on threads of their own; 0: one per core.
    int pdfWriters = 0;
};

// The documents of a run to e-mail whose customer has no document e-mail address, which go to the
// printer instead: those the printer took, and those it did not (shown in the preview), with why.
struct PrintedInstead {
    struct NotPrinted {
        QString number;
        QString why;
    };
    QStringList printed;
    QList<NotPrinted> notPrinted;
};

class DocumentOutput {
public:
    DocumentOutput(DocumentWriter& writer, OutputPorts ports, int destination);
    // The export dialog switch is set back on, whatever happened; files still being written are
    // finished first (those not begun yet are not written).
    ~DocumentOutput();
    DocumentOutput(const DocumentOutput&) = delete;
    DocumentOutput& operator=(const DocumentOutput&) = delete;

    int destination() const { return m_destination; }

    // Clears what billing runs that were stopped left in the PDF folder (RunFiles), whatever the
    // destination; clears the report and its pages and loads the layout (a missing template gives an
    // empty report); registers the documents' datasets.
    void Start(const DocumentLayout& layout);
    // Makes sure the report registry holds the layout's row (GetReportFile).
    static void RegisterLayout(const DocumentLayout& layout);
    // Loads another layout for the documents that follow (the reprint's free-text documents); the
    // pages collected so far stay.
    void UseLayout(const DocumentLayout& layout);
    // Before a run writes any PDF (3 and 4): raises, naming them and why, when files of their names
    // may not be overwritten (see Document).
    void ClaimFiles(const QStringList& billNos);
    // One document, after its rows are written: 0, 1 and 2 append it to the collected pages; 3 and 4
    // prepare it alone and export it as PDF folder + trimmed number + ".pdf", written whole under a
    // name of its own and then put in place; 4 then queues it for the customer's document address,
    // or prints it without a dialog when the customer has none (shown in the preview when no
    // printer takes it; PrintedForWantOfAddress). A file of that name is overwritten only when it is
    // a plain file of the user's own with no other name (maker::WhyNotReplaceable) and this company
    // database wrote it for that number, or it is a file left unfinished by a run that was stopped
    // and no document of the company has the number; otherwise the document fails. Failures raise.
    // The PDFs are written while the next documents are prepared, pdfWriters at once: a file that
    // cannot be written raises at the latest from Finish.
    void Document(const QString& billNo, const QString& account, int recType, std::optional<qint64> attachmentGroup);
    // After the last document: 0 shows the collected pages, 1 prints them (the preview when printing
    // does not happen), 2 exports them as PDF folder + prefix + yyyymmddhhnnss + ".pdf" (put in place
    // of what has that name only as WholeFile allows) and opens it;
    // 3 and 4 wait until every document's file is in place, and raise the failure of the first
    // document (in output order) whose file could not be written.
    void Finish(const QString& combinedPrefix = QStringLiteral("Bill_"));
    // The caller committed the documents: the PDF files stay. Without it, the files written go when
    // the output ends, unless a committed document holds their numbers (a reprint's).
    void Committed();

    // The documents sent to the printer because their customer has no document e-mail address.
    const PrintedInstead& PrintedForWantOfAddress() const { return m_printedInstead; }
    // The PDF files written, in order (for 3 and 4 once Finish has returned).
    const QStringList& Files() const { return m_files; }

    // The SQL of a layout's document lines (dbBillings), by :BILLNO; the dataset the layouts get also
    // carries each line's amounts (DocumentTotals).
    static QString DocumentLinesSQL(bool credit);

private:
    void readDocument(const QString& billNo, const QString& account);
    void exportDocument(const QString& billNo, const QString& file);
    // Exports the prepared pages as the PDF file of the documents, put in place once it is whole.
    void writeWhole(const QString& file, const QList<RunDocument>& documents);
    // The same on a writer thread, from a copy of the pages, with the documents queued before and
    // after it (kDocumentsPerWriter at a time, so that each font's subset is built once for them);
    // Finish names the file in Files().
    void queueWhole(const QString& file, const QString& billNo);
    // Hands the documents queued so far to a writer thread.
    void writeBatch();
    void printAlone(const QString& billNo);
    QString targetOf(const QString& billNo) const;
    RunFiles& runFiles();
    CommittedDocument committed() const;
    // The document as the run holds it: its number and one of its rows.
    RunDocument runDocument(const QString& billNo);
    // The marks this company database leaves in its PDFs, the current one first.
    QStringList companyMarks();
    // Why the file may not be written for the document (a phrase); empty when it may.
    QString whyNotWritten(const QString& billNo, const QString& file);

    DocumentWriter& m_writer;
    OutputPorts m_ports;
    int m_destination;
    DocumentLayout m_layout = kBillLayout;
    QStringList m_companyMarks;
    // The numbers whose files ClaimFiles found free to write, with the files then (invalid when
    // there was none).
    QHash<QString, maker::FileIdentity> m_claimed;
    QString m_account; // whose customer and contracts the tables hold
    bool m_layoutFound = false;
    PrintedInstead m_printedInstead;
    QStringList m_files;
    // A document whose file is to be written, with a copy of its pages.
    struct QueuedDocument {
        QString file;
        RunDocument document;
        platform::report::PreparedReport pages;
    };
    static constexpr size_t kDocumentsPerWriter = 8;
    std::vector<QueuedDocument> m_batch; // not handed to m_writers yet
    QStringList m_queuedFiles;           // being written by m_writers
    QList<RunDocument> m_documents; // collected into the combined file (2) so far
    std::unique_ptr<RunFiles> m_runFiles;
    platform::report::MemoryTable m_lines, m_notes, m_customer, m_contracts;
    // After the run's files, so that the writers have ended before those go.
    std::unique_ptr<platform::report::ExportQueue> m_writers;
};

} // namespace desktop
