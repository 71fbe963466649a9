#pragma once
// Bill reversal ("Undo Bill..."): the ticked lines of one bill are credited on a new credit note in
// one write transaction. Each credited line marks its bill row reversed (and closed when it was never
// posted), marks its entry undone, takes the entry back out of the project actuals and creates a fresh
// unbilled copy of the entry with its notes, so that the time can be billed again. The credit note is
// output (DocumentOutput) and the user confirms; a declined confirmation or any failure leaves the
// database as it was, the credit-note counter included.
//
//   BillReversal undo(fbData());
//   undo.Load("BI000012");                  // the bill's lines not reversed yet
//   undo.lines[1].undo = true;              // a free-text bill comes ticked whole and locked
//   undo.Undo({report, pdf, ui, clock});
#include "desktop/billing/DocumentOutput.h"
#include "desktop/core/MailQueue.h"

#include <QDate>
#include <QList>
#include <QString>

namespace desktop {

class TfbData;

// One listed line of the bill: its BILLINGDOCS row and its entry.
struct ReversalLine {
    bool undo = false; // "Undo bill"
    qint64 id = 0;     // the BILLINGDOCS row
    qint64 billId = 0; // the entry
    QDate billDate;
    QString billNo;
    QString invoiceNr;
    bool posted = false;
    bool reversedBefore = false;
    QString timesheetNr;
    double discount = 0;
    QString discountInfo;
    QString account;
    QString customerName;
    QString feeDetails; // the entry's notes
    QString empId;
    QString rateTitle;
    QDate workDate;
    int billType = 0;
    int rateType = 0;
    QString brief;
    double qty = 0;
    double rate = 0;
    // The document's values, repeated on each of its rows.
    Nullable<int> invoiceType;
    Nullable<double> adjustTotal;
    Nullable<double> billTotal;
    Nullable<double> newTotal;
    Nullable<QString> freeText;
    qint64 projectId = 0;
    qint64 projectStage = 0;
};

// "Billable", "Not Chargeable", "Do not Bill" by bill type, as the reversal's list shows them.
QString ReversalBillTypeText(int billType);
// "Activity", "Expense", "Admin" by rate type.
QString RateTypeText(int rateType);

class BillReversal {
public:
    explicit BillReversal(TfbData& data);

    // The window's choices.
    QDate undoDate;
    int destination = bdWindow;
    bool saveEmlLocal = true;

    // The listed lines (emptied after every reversal, whatever its end).
    QList<ReversalLine> lines;
    // True when the listed bill is a free-text document: every line is ticked and must stay so.
    bool WholeDocumentLocked() const { return m_locked; }

    // Lists the bill's lines that are billed and not reversed yet, by bill date and work date (a
    // blank number lists nothing). A free-text bill comes with every line ticked and locked, and says
    // so through the message routine.
    void Load(const QString& billNo);

    // The reversal of the ticked lines. False when nothing was committed (nothing ticked, declined,
    // failed).
    bool Undo(OutputPorts output, const MailContext& mail = {});
    // The credit note of the last committed reversal.
    QString creditNumber() const { return m_creditNo; }

private:
    void creditLine(DocumentWriter& writer, const ReversalLine& line, const QString& creditNo);
    // The unbilled copy of a credited entry and of its notes.
    void RecreateTimesheetEntry(DocumentWriter& writer, qint64 entryId);
    void output(DocumentOutput& documents, const QString& creditNo);

    TfbData& m_data;
    bool m_locked = false;
    QString m_creditNo;
};

} // namespace desktop
