/*
 * Turns the document rows a billing run has written into a preview, a printout, PDF files or
 * queued e-mails. Start loads a report template and binds four in-memory tables to it; Document
 * refills those tables and prepares the pages, which either pile up in the report until Finish or
 * are copied and handed in batches to writer threads. What the writer tasks need from the database
 * is read beforehand on the calling thread. The caller's order is Start, ClaimFiles, Document for
 * each number, Finish, commit, Committed.
 */
#include "desktop/billing/DocumentOutput.h"
#include "desktop/core/DocumentTotals.h"
#include "desktop/core/RunFiles.h"

#include "desktop/core/Rating.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/MailQueue.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/MasterData.h"

#include "maker/EZYNError.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace desktop {

using platform::report::MemoryTable;

QStringList BillDestinationItems()
{
    // An item's position is its BillDestination value, so "Email PDF" at index 4 is bdEmailPdf;
    // reordering this list means changing the enum with it.
    return {QStringLiteral("Window"), QStringLiteral("Printer"), QStringLiteral("PDF combined"), QStringLiteral("PDF individual"),
            QStringLiteral("Email PDF")};
}

DocumentOutput::DocumentOutput(DocumentWriter& writer, OutputPorts ports, int destination)
    : m_writer(writer), m_ports(std::move(ports)), m_destination(destination)
{
    // The clock may be left empty by the caller; calling an empty std::function would throw when
    // Finish names the combined file.
    if (!m_ports.now)
        m_ports.now = [] { return QDateTime::currentDateTime(); };
}

DocumentOutput::~DocumentOutput()
{
    m_writers.reset(); // before the run's files are looked at
    m_ports.pdf.Options().showDialog = true;
    // The report is held by reference and can outlive this object, while the datasets registered
    // with it are pointers to member tables, so the names must go before the tables do.
    for (const char* name : {"dbBillings", "dbBillNotes", "dbCustomer", "dbContractHeader"})
        m_ports.report.UnregisterDataset(QString::fromLatin1(name));
}

QString DocumentOutput::DocumentLinesSQL(bool credit)
{
    // Bills and credit notes share this select, which ends in an open AND for
    // DocumentLineCondition to complete. RATEID is looked up in three code tables and RATETYPE
    // picks the one that gives unit and description. The customer's own terms win over those from
    // the rate join. LINETOTAL ignores the bill type but ACTUALVALUE does not: 2 units at 50 give
    // 100 in both for bill type 1, but 100 and 0 for bill type 2.
    const QString sql = QStringLiteral(
        "SELECT B.ID, B.BILLNO AS TSBILLNO, B.EXTREF, B.ACCOUNTNR, B.EMPID, B.WORKDATE, B.REFERENCE, B.TIMESTART, "
        "B.TIMEEND, B.MINCHARGE, B.HOURS, B.HOURSNOCHARGE, B.RATEID, B.QTY, B.RATE, B.TERMSPAYMENT, B.BRFDESCR, "
        "B.RATETYPE, B.READYTOBILL, B.OTRATE, B.BILLSEP, B.BILLTYPE, B.CONTRACTTIME, B.QTYWOFF, B.RATEWOFF, C.NAME, "
        "B.QTY * B.RATE AS LINETOTAL, "
        "TRIM(CASE B.BILLTYPE WHEN 1 THEN 'Billable' WHEN 2 THEN 'Not Chargeable' WHEN 3 THEN 'Do Not Bill' "
        "  WHEN 4 THEN 'Correction' END) AS BILLTYPEDESCR, "
        "TRIM(CASE B.RATETYPE WHEN 1 THEN 'Activity' WHEN 2 THEN 'Expense' WHEN 3 THEN 'Admin' END) AS RATETYPEDESCR, "
        "CASE B.RATETYPE WHEN 1 THEN A.UOM WHEN 2 THEN E.UOM WHEN 3 THEN M.UOM END AS RATEUOM, "
        "CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN E.EXPDESCRIPTION WHEN 3 THEN M.DESCRIPTION END AS RATEDESCR, "
        "U.FULLNAME AS EMPNAME, P.PROJECTTITLE, S.STAGETITLE, "
        "CASE WHEN B.BILLTYPE = 1 THEN B.QTY * B.RATE ELSE 0 END AS ACTUALVALUE, "
        "D.BILLNO, D.BILLDATE, D.BILLDISCOUNT, D.BILLINFO, D.ADJUSTTOTAL, D.BILLTOTAL, D.NEWTOTAL, D.INVOICETYPE, "
        "D.FREETEXT, D.DOCTYPE, X.TAXRATE, "
        "COALESCE(T.TERMPERCENT, F.TERMPERCENT) AS CLIENTPERCENT, COALESCE(T.TERMDAYS, F.TERMDAYS) AS CLIENTDAYS, "
        "COALESCE(T.TERMTYPE, F.TERMTYPE) AS CLIENTTYPE "
        // From the document's rows to their entries: the outer join keeps that order whatever the
        // index statistics say (the conditions on B below leave out rows without an entry).
        "FROM BILLINGDOCS D LEFT JOIN BILLING B ON B.ID = D.BILLID "
        "LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
        "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = B.RATEID "
        "LEFT JOIN EXPENSECODE E ON E.EXPCODE = B.RATEID "
        "LEFT JOIN ADMINCODE M ON M.ADMINCODE = B.RATEID "
        "LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID "
        "LEFT JOIN PROJECTS P ON P.ID = B.PROJECTID "
        "LEFT JOIN PROJECTSTAGE S ON S.ID = B.PROJECTSTAGE "
        "LEFT JOIN ACCTAXCODES X ON X.TAXCODE = B.TAXCODE "
        "LEFT JOIN TERMCODES T ON T.ID = C.TERMCODE ")
        + GroupActivityRateJoin(QStringLiteral("R"), QStringLiteral("B"), QStringLiteral("C")) + QStringLiteral(
        "LEFT JOIN TERMCODES F ON F.ID = R.TERMCODE "
        "WHERE D.BILLNO = :BILLNO AND ");
    // Rate types in the order activity, admin, expense.
    const QString rateOrder = QStringLiteral("CASE B.RATETYPE WHEN 1 THEN 1 WHEN 3 THEN 2 ELSE 3 END");
    // Credit lines sort by employee straight after the work date; a bill puts the start and end
    // times in between.
    if (credit)
        return sql + DocumentLineCondition(true) + QStringLiteral(" ORDER BY D.BILLNO, B.WORKDATE, B.EMPID, ") + rateOrder
               + QStringLiteral(", B.BILLTYPE");
    return sql + DocumentLineCondition(false) + QStringLiteral(" ORDER BY D.BILLNO, B.WORKDATE, B.TIMESTART, B.TIMEEND, B.EMPID, ")
           + rateOrder + QStringLiteral(", B.BILLTYPE");
}

void DocumentOutput::Start(const DocumentLayout& layout)
{
    // What runs that were stopped left in the PDF folder goes first, whatever this run's destination.
    RunFiles::ClearStoppedRuns(PdfFolderFor(GetSystemOption(QStringLiteral("PDFFOLDER"))), committed());
    // Prepare(false) adds to the pages already there, so those of an earlier run must go first.
    // UseLayout leaves pages alone, which is why they are cleared here.
    m_ports.report.Clear();
    m_ports.report.PreparedPages().Clear();
    UseLayout(layout);
}

void DocumentOutput::RegisterLayout(const DocumentLayout& layout)
{
    QString file = QString::fromLatin1(layout.file);
    QString title = QString::fromLatin1(layout.title);
    GetReportFile(QString::fromLatin1(layout.reportId), file, title);
}

void DocumentOutput::UseLayout(const DocumentLayout& layout)
{
    m_layout = layout;
    platform::report::Report& report = m_ports.report;
    QString file = QString::fromLatin1(layout.file);
    QString title = QString::fromLatin1(layout.title);
    GetReportFile(QString::fromLatin1(layout.reportId), file, title);
    m_layoutFound = QFileInfo::exists(file);
    if (m_layoutFound)
        report.LoadFromFile(file);
    else // a missing layout gives an empty report
        report.LoadFromText(QByteArrayLiteral("<zreport><page/></zreport>"), file);
    report.SetName(title);
    SetReportFullName(&report, file);
    // The tables are members that readDocument refills in place, so one registration per layout
    // serves the documents that follow.
    report.RegisterDataset(QStringLiteral("dbBillings"), &m_lines);
    report.RegisterDataset(QStringLiteral("dbBillNotes"), &m_notes);
    report.RegisterDataset(QStringLiteral("dbCustomer"), &m_customer);
    report.RegisterDataset(QStringLiteral("dbContractHeader"), &m_contracts);
}

void DocumentOutput::readDocument(const QString& billNo, const QString& account)
{
    const QVariantMap number{{QStringLiteral("BILLNO"), billNo}};
    const QVariantMap customer{{QStringLiteral("ACCOUNTNR"), account}};
    ReadDocumentLines(m_writer.Prepared(m_layout.credit ? QStringLiteral("out.creditlines") : QStringLiteral("out.billlines"),
                                        DocumentLinesSQL(m_layout.credit)),
                      number, m_lines);
    QueryToMemoryTable(m_writer.Prepared(QStringLiteral("out.notes"),
                                         QStringLiteral("SELECT N.* FROM BILLINGDOCS D LEFT JOIN BILLINGNOTES N ON N.ID = D.BILLID "
                                                        "WHERE D.BILLNO = :BILLNO AND N.ID IS NOT NULL ORDER BY N.ID")),
                       number, m_notes);
    // Consecutive documents of one customer share the two reads below: accounts A, A, B cause them
    // twice, but A, B, A three times, as just the latest account is remembered.
    if (account == m_account)
        return; // the account's customer and contracts are read already
    m_account = account;
    QueryToMemoryTable(m_writer.Prepared(QStringLiteral("out.customer"),
                                         QStringLiteral("SELECT * FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNTNR")),
                       customer, m_customer);
    QueryToMemoryTable(m_writer.Prepared(QStringLiteral("out.contracts"),
                                         QStringLiteral("SELECT H.*, X.TAXRATE FROM CONTRACTHEADER H LEFT JOIN ACCTAXCODES X ON "
                                                        "X.TAXCODE = H.TAXCODE WHERE H.ACCOUNTNO = :ACCOUNTNR ORDER BY H.ID")),
                       customer, m_contracts);
}

// The company database's mark in the PDFs it writes. The database's creation moment is kept in its
// header, so the mark stays when the file is moved or renamed; the mark of older versions (a digest of
// the database's path) still counts as this company's.
QStringList DocumentOutput::companyMarks()
{
    // Worked out on first use and then kept. A mark is the 7-character prefix plus 16 hex digits
    // (the first 8 bytes of the SHA-1), 23 characters in total.
    if (m_companyMarks.isEmpty()) {
        platform::firebird::Transaction& tr = m_writer.transaction();
        const auto digest = [](const QString& text) {
            return QStringLiteral("ZYN719 ")
                   + QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        };
        platform::firebird::Query q(tr.database(), tr,
                                    QStringLiteral("SELECT MON$CREATION_DATE, RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM MON$DATABASE"));
        q.ExecQuery();
        // The order counts: writeBatch stamps new files with the first mark, while whyNotWritten
        // accepts either.
        m_companyMarks << digest(QStringLiteral("created ") + q.Fields(0).AsDateTime().toString(Qt::ISODateWithMs))
                       << digest(q.Fields(1).AsString());
    }
    return m_companyMarks;
}

QString DocumentOutput::whyNotWritten(const QString& billNo, const QString& file)
{
    // The path is judged first, so a refusal or a missing file settles the matter before any
    // content is read into memory. An empty phrase means the file may be written.
    const QString why = maker::WhyNotReplaceable(file);
    if (!why.isEmpty() || !QFileInfo::exists(file))
        return why;
    // A plain file of the user's own: an earlier copy of the document is overwritten.
    QFile existing(file);
    const QByteArray content = existing.open(QIODevice::ReadOnly) ? existing.readAll() : QByteArray();
    const QStringList marks = companyMarks();
    // Mark and number must both be found; this company's PDF of another number does not count as a
    // reprint.
    for (const QString& mark : marks)
        if (content.contains(platform::report::PdfInfoText(mark)) && content.contains(platform::report::PdfInfoText(billNo)))
            return {}; // this company's document: a reprint, or the file of a run that was not confirmed
    // What a run that was stopped while writing left behind (an unfinished file without a mark) is
    // taken over while no document of this company has the number.
    const bool finished = content.right(1024).contains("%%EOF");
    // The end marker is sought in the last 1024 bytes. The file is taken over when three things
    // hold together: no end marker there, no mark prefix and no committed document with the
    // number.
    if (!finished && !content.contains(platform::report::PdfInfoText(QStringLiteral("ZYN719 ")))
        && !IsCommittedDocument(m_writer.transaction().database(), {billNo}))
        return {};
    return QStringLiteral("it is not this company's document %1").arg(billNo);
}

RunFiles& DocumentOutput::runFiles()
{
    // Created on first need, so a run that is shown or printed has none; Committed tests for that.
    if (!m_runFiles)
        m_runFiles = std::make_unique<RunFiles>(GetPDFFolder(), committed());
    return *m_runFiles;
}

CommittedDocument DocumentOutput::committed() const
{
    // The callback refers to the database, not to the run's transaction, so the database must stay
    // alive as long as the callback is in use.
    return [&db = m_writer.transaction().database()](const RunDocument& document) { return IsCommittedDocument(db, document); };
}

RunDocument DocumentOutput::runDocument(const QString& billNo)
{
    // A document can have several rows, and one id is enough to go with its number: rows 40, 41
    // and 42 give 42. The rows must be written before this runs.
    platform::firebird::Query& q = m_writer.Prepared(QStringLiteral("out.row"),
                                                     QStringLiteral("SELECT MAX(ID) FROM BILLINGDOCS WHERE BILLNO = :BILLNO"));
    q.SetParam(QStringLiteral("BILLNO"), billNo);
    q.ExecQuery();
    const RunDocument document{billNo, q.Eof() ? 0 : q.Fields(0).AsInt64()};
    q.Close();
    return document;
}

void DocumentOutput::Committed()
{
    if (m_runFiles)
        m_runFiles->Keep();
}

void DocumentOutput::ClaimFiles(const QStringList& billNos)
{
    // The combined file cannot be claimed, because its name holds the time at which Finish runs.
    if (m_destination != bdPdfIndividual && m_destination != bdEmailPdf)
        return;
    // Refusals are gathered over the whole list, so that one message names them all.
    QStringList refused;
    for (const QString& billNo : billNos) {
        const QString file = targetOf(billNo);
        const QString why = whyNotWritten(billNo.trimmed(), file);
        if (why.isEmpty())
            m_claimed.insert(billNo.trimmed(), maker::IdentityOf(file));
        else
            refused << QDir::toNativeSeparators(file) + QStringLiteral(": ") + why;
    }
    if (!refused.isEmpty())
        throw maker::EZYNError(QStringLiteral("These files in the PDF folder are not the run's to overwrite:\r%1\r"
                                              "Nothing was written. Move or rename them, then run again.")
                                   .arg(refused.join(u'\r')));
}

QString DocumentOutput::targetOf(const QString& billNo) const { return GetPDFFolder() + billNo.trimmed() + QStringLiteral(".pdf"); }

void DocumentOutput::exportDocument(const QString& billNo, const QString& file)
{
    // A file claimed by the run is looked at again only when it changed since.
    const auto claim = m_claimed.constFind(billNo);
    const maker::FileIdentity now = maker::IdentityOf(file);
    // A claimed file with the same identity, or a claimed absence that is still one, passes
    // without the content being read again. A number without a claim, or a file that appeared,
    // vanished or changed since, takes the full check.
    const bool unchanged = claim != m_claimed.cend() && (now.valid ? now == *claim : !claim->valid);
    const QString why = unchanged ? QString() : whyNotWritten(billNo, file);
    if (!why.isEmpty())
        throw maker::EZYNError(QStringLiteral("The file %1 was not overwritten: %2. Move or rename it, then run again.")
                                   .arg(QDir::toNativeSeparators(file), why));
    queueWhole(file, billNo);
}

void DocumentOutput::writeWhole(const QString& file, const QList<RunDocument>& documents)
{
    // Written whole under no name and put in place: a run stopped while writing leaves no cut-off
    // document behind, and a run that does not commit leaves none at all (RunFiles).
    runFiles().Write(QFileInfo(file).fileName(), documents, maker::WholeFile::Existing::Replace, [&](QIODevice& device) {
        m_ports.pdf.ExportTo(m_ports.report.PreparedPages(), device, QDir::toNativeSeparators(file), m_ports.ui);
    });
    m_files << file;
}

void DocumentOutput::queueWhole(const QString& file, const QString& billNo)
{
    // The pages are copied because the next Prepare(true) replaces those in the report while a
    // writer may still be busy with these.
    m_batch.push_back({file, runDocument(billNo), m_ports.report.PreparedPages()});
    m_queuedFiles << file;
    // With 20 documents the batches are 8, 8 and 4: two are handed over here and the rest by
    // Finish.
    if (m_batch.size() == kDocumentsPerWriter)
        writeBatch();
}

void DocumentOutput::writeBatch()
{
    if (m_batch.empty())
        return;
    if (!m_writers)
        m_writers = std::make_unique<platform::report::ExportQueue>(m_ports.pdfWriters);
    // The main export's settings, for these files alone; each file is marked as this company's
    // document of its number (the title), so that a later run may overwrite it.
    platform::report::PdfExport pdf;
    // Read on this thread, since the first call runs a query in the run's transaction. Settings of
    // the main export other than pdfA are not carried over.
    pdf.author = companyMarks().first();
    pdf.pdfA = m_ports.pdf.pdfA;
    // runFiles() is evaluated here, so the object exists before a writer uses it. The exchange
    // moves the batch into the task and leaves m_batch empty for the next documents.
    m_writers->Add([&files = runFiles(), batch = std::exchange(m_batch, {}), pdf]() mutable {
        // Holds pointers to the pages in batch, so batch must not be changed before the export is
        // over.
        std::vector<platform::report::PdfExport::Document> documents;
        for (const QueuedDocument& d : batch)
            documents.push_back({&d.pages, d.document.number});
        const QList<QByteArray> written = pdf.ExportEach(documents, QDir::toNativeSeparators(batch.front().file));
        for (size_t i = 0; i < batch.size(); ++i) {
            const QByteArray& content = written[qsizetype(i)];
            // Each file is recorded with its own document rather than with the batch. A failure
            // ends the loop, and the later files of the batch are then not written.
            files.Write(QFileInfo(batch[i].file).fileName(), {batch[i].document}, maker::WholeFile::Existing::Replace, [&](QIODevice& device) {
                // A short write has to raise, or a cut-off PDF would be put in place as if it were
                // whole.
                if (device.write(content) != content.size())
                    throw maker::EZYNError(QStringLiteral("The PDF file \"%1\" cannot be written: %2")
                                               .arg(QDir::toNativeSeparators(batch[i].file), device.errorString()));
            });
        }
    });
}

void DocumentOutput::printAlone(const QString& billNo)
{
    // This refers to the report's own options, which later printing uses too, so the dialog switch
    // is put back both after a normal return and when printing throws.
    platform::report::PrintOptions& print = m_ports.report.Print();
    const bool dialog = print.showDialog;
    print.showDialog = false;
    bool printed = false;
    QString why;
    try {
        printed = platform::report::PrintReport(m_ports.report.PreparedPages(), print, m_ports.ui, &why);
    } catch (...) {
        print.showDialog = dialog;
        throw;
    }
    print.showDialog = dialog;
    if (printed) {
        m_printedInstead.printed << billNo;
        return;
    }
    // No printer took it: the user prints it from the preview, and is told so.
    m_printedInstead.notPrinted.append({billNo, why});
    m_ports.ui.ShowPreview(m_ports.report);
}

void DocumentOutput::Document(const QString& billNo, const QString& account, int recType,
                              std::optional<qint64> attachmentGroup)
{
    if (m_layoutFound) // the empty report of a missing layout shows none of the document
        readDocument(billNo, account);
    platform::report::Report& report = m_ports.report;
    if (m_destination != bdPdfIndividual && m_destination != bdEmailPdf) {
        // The combined file is written at the very end and stands for these documents together, so
        // their numbers and row ids are collected on the way.
        if (m_destination == bdPdfCombined)
            m_documents << runDocument(billNo.trimmed());
        // False keeps the pages prepared so far, so the documents follow one another; the true
        // below starts afresh because each document gets its own file.
        report.Prepare(false);
        return;
    }
    report.Prepare(true);
    const QString file = targetOf(billNo);
    exportDocument(billNo.trimmed(), file);
    if (m_destination != bdEmailPdf)
        return;
    // The PDF is already queued for writing, so a printed document has its file too. An address of
    // blanks counts as none. A queued e-mail names a file that may not be in place until Finish
    // returns, so the commit has to wait for Finish.
    if (GetCustomerDocEmail(account).trimmed().isEmpty())
        printAlone(billNo);
    else
        m_writer.QueueEmail({file, account, recType, attachmentGroup});
}

void DocumentOutput::Finish(const QString& combinedPrefix)
{
    platform::report::Report& report = m_ports.report;
    switch (m_destination) {
    case bdWindow:
        m_ports.ui.ShowPreview(report);
        return;
    case bdPrinter: {
        // A copy, so asking for the dialog here leaves the report's own options as they were.
        platform::report::PrintOptions options = report.Print();
        options.showDialog = true;
        if (!platform::report::PrintReport(report.PreparedPages(), options, m_ports.ui))
            m_ports.ui.ShowPreview(report);
        return;
    }
    case bdPdfCombined: {
        // With the default prefix, a run finished at 14:07:09 gets a name that starts with Bill_
        // and ends in 140709.pdf.
        const QString file = GetPDFFolder() + combinedPrefix + m_ports.now().toString(QStringLiteral("yyyyMMddhhmmss"))
                             + QStringLiteral(".pdf");
        writeWhole(file, m_documents);
        // Written without a dialog: the user is told where, then it opens.
        maker::ShowTaskMessage(QString(), QStringLiteral("The documents were written to one PDF file"),
                               QDir::toNativeSeparators(file), maker::cbOK, maker::tiInformation, maker::mrOK);
        m_ports.ui.OpenDocument(file);
        return;
    }
    default:
        writeBatch();
        if (m_writers)
            m_writers->Wait();
        // Wait raises if a file failed, so the names reach Files() once the whole run's files are
        // in place.
        m_files << m_queuedFiles;
        m_queuedFiles.clear();
        return;
    }
}

} // namespace desktop
