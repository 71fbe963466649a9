#pragma once
// Invoice write-down and write-up ("Invoice Write Down/Up Free Text..."): one customer's entries are
// billed for an agreed total instead of their sum. The difference is spread over the billed hours
// (the entries keep their rate and get a quantity adjustment), over the rates, or not at all; the
// entries get their adjusted rate and their QTYWOFF/RATEWOFF, and one free-text document carries the
// new total. Everything the finish writes is one write transaction that the user confirms; declined or
// failed, nothing stays, the number counter included. Only the "Ready to bill" flags set on the way are
// saved at once.
//
//   InvoiceWriteDown wd(fbData());
//   wd.account = "C1"; wd.upTo = {2026, 3, 31};
//   wd.LoadEntries();                       // the unbilled entries up to the date
//   wd.SetReadyToBill({0, 2}, true);        // saved at once
//   wd.EnterAmounts(false);                 // selected amount, new total = the customer's fixed fee
//   wd.SetNewTotal(800);                    // or SetAdjustment(-200)
//   if (wd.AcceptAmounts()) { wd.BuildRateGroups(); wd.Finish({report, pdf, ui, clock}); }
#include "desktop/billing/DocumentOutput.h"
#include "desktop/core/MailQueue.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace desktop {

class TfbData;

// The write-down methods, by their index in the method list.
enum WriteDownMethod { wdHours = 0, wdRate = 1, wdLeave = 2 };
QStringList WriteDownMethodItems();

// One row of the entry list.
struct WriteDownEntry {
    qint64 id = 0;
    bool readyToBill = false;
    QString timesheetNr;
    QDate workDate;
    QString empId;
    QString empName;
    int rateType = 0;
    QString rateId;
    QString rateDescr;
    int billType = 0;
    QString brief;
    double qty = 0;
    double rate = 0;
    double actualValue = 0; // QTY x RATE for billable entries, else 0
};

// One employee's entries at one rate.
struct RateGroup {
    QString empId;
    double hours = 0;
    double newHours = 0;
    double oldRate = 0;
    double newRate = 0;
    double oldTotal = 0;
    double newTotal = 0;
    double ratePercent = 0; // share of the selected amount, 3 decimals
    double hourPercent = 0; // new hours as a percentage of the hours, 3 decimals
};

class InvoiceWriteDown {
public:
    explicit InvoiceWriteDown(TfbData& data);

    // First page.
    QString account;
    QDate upTo;
    // The entry list.
    QList<WriteDownEntry> entries;
    // Amounts page.
    QDate invoiceDate;
    QString freeText;
    int method = wdHours;
    int destination = bdWindow;
    bool saveEmlLocal = true;
    bool summary = true; // "Include summary activity sheets"
    std::optional<qint64> attachmentGroup;
    // Final page.
    QList<RateGroup> groups;

    // The account's unbilled entries dated up to upTo; false when there are none.
    bool LoadEntries();
    // Sets "Ready to bill" of the rows (indexes into entries) and saves it at once.
    void SetReadyToBill(const QList<int>& rows, bool ready);

    double selectedAmount() const { return m_selected; }
    double adjustment() const { return m_adjustment; }
    double newTotal() const { return m_newTotal; }
    // On entering the amounts page: the selected amount, today as the invoice date and, unless the
    // user comes back from the final page (the amounts then stay), no adjustment and the customer's
    // fixed fee as the new total.
    void EnterAmounts(bool backFromFinal);
    // Each sets the other: new total = selected + adjustment.
    void SetAdjustment(double adjustment);
    void SetNewTotal(double total);
    // False, with the reason through the message routine, while the new total is 0.
    bool AcceptAmounts() const;

    // The rate groups of the ready billable entries by employee, worked out by the method. A group without hours
    // cannot be written down by hours: it keeps its values, and the message routine says so.
    void BuildRateGroups();
    // The user's new total of a group sets its new rate (new total / hours).
    void SetGroupNewTotal(int group, double total);

    // Bills the ready entries as one free-text document. False when nothing was committed.
    bool Finish(OutputPorts output, const MailContext& mail = {});
    QString billNumber() const { return m_billNo; }
    // True when the last Finish went past its first question (the run began, whatever its end).
    bool Started() const { return m_started; }

private:
    QList<WriteDownEntry> readEntries(platform::firebird::Transaction* within) const;
    const RateGroup* FindRateGroup(const QString& empId, double rate) const;
    void adjustEntry(DocumentWriter& writer, const WriteDownEntry& entry);
    QString billEntries(DocumentWriter& writer);
    void output(DocumentOutput& documents, OutputPorts& ports, const QString& number);

    TfbData& m_data;
    double m_selected = 0;
    double m_adjustment = 0;
    double m_newTotal = 0;
    QString m_billNo;
    bool m_started = false;
};

} // namespace desktop
