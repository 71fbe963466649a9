#pragma once
// Documents made as a practice makes them (a bill run with the document's discount, a bill written
// down to a new total, the credit note of a bill), and the totals each printed document shows beside
// its labels, read from the pages the report prepared.
#include "desktop/billing/BillReversal.h"
#include "desktop/billing/BillRun.h"
#include "desktop/billing/InvoiceSummary.h"
#include "desktop/billing/InvoiceWriteDown.h"
#include "desktop/core/ufbData.h"

#include "OutputRecorder.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMap>
#include <QRandomGenerator>

#include <cmath>
#include <functional>

// The figures a printed document shows beside "VAT" and "Total" ("Total credited").
struct Printed {
    double tax = 0;
    double total = 0;
    double goods() const { return total - tax; }
};

inline double PrintedNumber(QString text)
{
    text = text.trimmed().remove(u',');
    if (text == u"-")
        return 0;
    const bool negative = text.startsWith(u'(');
    const double value = text.remove(u'(').remove(u')').toDouble();
    return negative ? -value : value;
}

inline Printed PrintedTotals(const QStringList& texts)
{
    Printed p;
    for (int i = 0; i + 1 < texts.size(); ++i) {
        if (texts[i] == u"VAT")
            p.tax = PrintedNumber(texts[i + 1]);
        else if (texts[i] == u"Total" || texts[i] == u"Total credited")
            p.total = PrintedNumber(texts[i + 1]);
    }
    return p;
}

// Keeps the texts of the documents shown in the preview (not those of the summary list).
class DocumentPreviews : public OutputRecorder {
public:
    QList<QStringList> documents;
    void ShowPreview(platform::report::Report& report) override
    {
        OutputRecorder::ShowPreview(report);
        if (report.Name() == u"Summary List")
            return;
        QStringList texts;
        for (int page = 0; page < report.PreparedPages().PageCount(); ++page)
            texts << report.PreparedPages().PageTexts(page);
        documents << texts;
    }
};

// Makes the documents of one company, each shown in the preview, every question answered Yes.
// Writes the account's entries up to the date down (or up) to the total by the method, as the
// wizard does when the user answers its questions; gives the new document's number.
inline QString WriteDown(desktop::TfbData& data, const QString& account, const QDate& date, double total, int method,
                         const desktop::OutputPorts& ports)
{
    desktop::InvoiceWriteDown wd(data);
    wd.account = account;
    wd.upTo = date;
    wd.freeText = "Agreed fee";
    wd.method = method;
    EXPECT_TRUE(wd.LoadEntries());
    wd.EnterAmounts(false);
    wd.invoiceDate = date;
    wd.SetNewTotal(total);
    wd.BuildRateGroups();
    maker::ScriptedTaskMessages yes;
    yes.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
    EXPECT_TRUE(wd.Finish(ports));
    return wd.billNumber();
}

class DocumentMaker {
public:
    DocumentMaker(desktop::TfbData& data, const QDate& billDate) : m_data(data), m_billDate(billDate) {}

    desktop::OutputPorts ports()
    {
        const QDate day = m_billDate;
        return {report, pdf, previews, [day] { return QDateTime(day, QTime(9, 0)); }};
    }

    // Bills every unbilled entry of the account with the document discount; gives the number.
    QString bill(const QString& account, double discount)
    {
        desktop::BillRun run(m_data);
        run.billDate = m_billDate;
        run.destination = desktop::bdWindow;
        run.Load();
        for (desktop::BillAccount& a : run.accounts) {
            a.bill = a.account == account;
            a.discount = discount;
        }
        maker::ScriptedTaskMessages yes;
        yes.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
        EXPECT_TRUE(run.Create(ports()));
        return run.lastNumber();
    }

    // Bills every unbilled entry of the accounts in one run, each with its discount.
    void billAccounts(const QMap<QString, double>& discounts)
    {
        desktop::BillRun run(m_data);
        run.billDate = m_billDate;
        run.destination = desktop::bdWindow;
        run.Load();
        for (desktop::BillAccount& a : run.accounts) {
            a.bill = discounts.contains(a.account);
            a.discount = discounts.value(a.account);
        }
        maker::ScriptedTaskMessages yes;
        yes.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
        EXPECT_TRUE(run.Create(ports()));
    }

    // Writes the account's unbilled entries down (or up) to the total by the method; gives the number.
    QString writeDown(const QString& account, double total, int method)
    {
        return WriteDown(m_data, account, m_billDate, total, method, ports());
    }

    // Credits the lines of the bill (all when none are named); gives the credit note's number.
    QString reverse(const QString& billNo, const QList<int>& lines = {})
    {
        desktop::BillReversal undo(m_data);
        undo.undoDate = m_billDate;
        undo.destination = desktop::bdWindow;
        maker::ScriptedTaskMessages yes; // a free-text bill says first that it is credited whole
        yes.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
        undo.Load(billNo);
        for (int i = 0; i < undo.lines.size(); ++i)
            undo.lines[i].undo = undo.lines[i].undo || lines.isEmpty() || lines.contains(i);
        EXPECT_TRUE(undo.Undo(ports()));
        return undo.creditNumber();
    }

    // The totals of the document printed last.
    Printed lastPrinted()
    {
        EXPECT_FALSE(previews.documents.isEmpty());
        return previews.documents.isEmpty() ? Printed{} : PrintedTotals(previews.documents.takeLast());
    }

    // The open (not yet posted) document's row of the invoice summary.
    desktop::SummaryDocument summaryRow(const QString& billNo)
    {
        for (const desktop::SummaryDocument& d : desktop::InvoiceSummary(m_data).LoadOpenDocuments())
            if (d.billNo.trimmed() == billNo)
                return d;
        ADD_FAILURE() << billNo.toStdString() << " is not listed";
        return {};
    }

    platform::report::Report report;
    platform::report::PdfExport pdf;
    DocumentPreviews previews;

private:
    desktop::TfbData& m_data;
    QDate m_billDate;
};

// A document as a ledger must hold it: its goods and tax in cents, a credit note's without sign.
struct LedgerDocument {
    QString number;
    int docType = 0;
    qint64 goods = 0;
    qint64 tax = 0;
};

// A month of one customer's documents, as a practice makes them (tax codes 1 at 15 %, 2 at 14.5 %
// and 3 exempt): a bill of two rates with an exempt disbursement, a correction and a 10 % discount;
// a bill of three rates written down to 250.00; a bill of which one line is credited before it is
// transferred; then, after `transfer`, the credit notes of the first two, and `transfer` again.
// Each printed document and its row of the invoice summary are checked to agree; gives what the
// ledger must hold of every document it receives.
inline QList<LedgerDocument> MakeMonthOfDocuments(DocumentMaker& make, const QString& account,
                                                  const std::function<void(const QVariantMap&)>& addEntry,
                                                  const std::function<void()>& transfer)
{
    QList<LedgerDocument> documents;
    const auto cents = [](double amount) { return std::llround(amount * 100); };
    // As printed; the summary lists the same, a credit note's negative.
    const auto printed = [&](const QString& number) {
        const Printed p = make.lastPrinted();
        const desktop::SummaryDocument listed = make.summaryRow(number);
        const qint64 sign = listed.docType == desktop::kDocCreditNote ? -1 : 1;
        EXPECT_EQ(cents(listed.goods), sign * cents(p.goods())) << number.toStdString() << " in the summary";
        EXPECT_EQ(cents(listed.tax), sign * cents(p.tax)) << number.toStdString() << " in the summary";
        documents.append({number, listed.docType, cents(p.goods()), cents(p.tax)});
    };
    const QVariantMap expense{{"RATETYPE", 2}, {"RATEID", "X1"}, {"QTY", 1.0}};
    const auto with = [](QVariantMap row, const QVariantMap& changes) {
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            row.insert(it.key(), it.value());
        return row;
    };

    addEntry({{"QTY", 1.15}, {"RATE", 103.33}});                      // 118.83 at 15 %
    addEntry({{"QTY", 0.75}, {"RATE", 850.50}, {"TAXCODE", 2}});      // 637.875 to 637.88 at 14.5 %
    addEntry(with(expense, {{"RATE", 33.33}, {"TAXCODE", 3}}));       // exempt
    addEntry({{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -40.0}});        // a correction at 15 %
    const QString bill = make.bill(account, 10);
    printed(bill);

    addEntry({{"QTY", 1.0}, {"RATE", 100.0}});
    addEntry({{"QTY", 1.0}, {"RATE", 100.0}, {"TAXCODE", 2}});
    addEntry(with(expense, {{"RATE", 100.0}, {"TAXCODE", 3}}));
    const QString freeText = make.writeDown(account, 250, desktop::wdHours);
    printed(freeText);

    addEntry({{"QTY", 2.0}, {"RATE", 100.0}});
    addEntry(with(expense, {{"RATE", 50.0}, {"TAXCODE", 3}}));
    const QString partly = make.bill(account, 0);
    make.lastPrinted();
    make.reverse(partly, {0});             // the fee is credited before the bill reaches the ledger
    make.lastPrinted();
    const desktop::SummaryDocument left = make.summaryRow(partly);
    EXPECT_EQ(cents(left.goods), 5000) << "the credited fee is out of the summary";
    documents.append({partly, desktop::kDocInvoice, cents(left.goods), cents(left.tax)});

    transfer();
    printed(make.reverse(bill));
    printed(make.reverse(freeText));
    transfer();
    return documents;
}

// A busy month of five accounts' documents, drawn from a fixed seed, as a practice makes them (79
// documents): twelve bill runs with one to five entries per account at tax codes 1 (15 %), 2
// (14.5 %), 3 (exempt) and 4 (zero-rated), in quarter hours and odd minutes, with not-chargeable and
// contract-time entries, corrections (some taking a bill below zero) and a discount on some
// documents; a bill of not-chargeable entries only; eight bills written down to a new total (one
// below zero); then, after `transfer`, the credit notes of nineteen bills, and `transfer` again.
inline void MakeBusyMonth(DocumentMaker& make, const QStringList& accounts,
                          const std::function<void(const QString&, const QVariantMap&)>& addEntry,
                          const std::function<void()>& transfer)
{
    QRandomGenerator random(48);
    const auto money = [&](int from, int to) { return double(from * 100 + int(random.bounded((to - from) * 100))) / 100; };
    const auto entries = [&](const QString& account) {
        double value = 0;
        for (int n = 1 + int(random.bounded(5)); n > 0; --n) {
            const int taxCodes[] = {1, 1, 1, 1, 2, 2, 3, 4};
            QVariantMap entry{{"TAXCODE", taxCodes[random.bounded(8)]}};
            const int kind = int(random.bounded(20));
            const double qty = kind % 3 == 0 ? double(1 + random.bounded(480)) / 60 : double(1 + random.bounded(24)) / 4;
            entry.insert("QTY", std::round(qty * 100) / 100);
            entry.insert("RATE", money(50, 2500));
            if (kind == 0)
                entry.insert("BILLTYPE", 2); // not chargeable
            else if (kind == 1)
                entry.insert("CONTRACTTIME", 1);
            else if (kind <= 3)
                entry.insert({{"BILLTYPE", 4}, {"QTY", 1.0}, {"RATE", -money(10, kind == 2 ? 3000 : 200)}}); // a correction
            else
                value += entry.value("QTY").toDouble() * entry.value("RATE").toDouble();
            addEntry(account, entry);
        }
        return value;
    };
    const double discounts[] = {0, 0, 0, 5, 10, 12.5};
    QStringList bills;
    for (int round = 0; round < 12; ++round) {
        const bool writeDown = round % 3 != 0 || round == 9;
        const QString written = accounts[round % accounts.size()];
        if (writeDown) {
            const double value = entries(written);
            const double total = round == 7 ? -150.0 : std::round(value * (0.7 + random.bounded(0.4)) * 100) / 100;
            make.writeDown(written, total == 0 ? 100.0 : total, round % 2 == 0 ? desktop::wdHours : desktop::wdRate);
        }
        QMap<QString, double> discount;
        for (const QString& account : accounts) {
            if (writeDown && account == written)
                continue;
            if (round == 4 && account == accounts[0])
                addEntry(account, {{"BILLTYPE", 2}}); // a bill of one not-chargeable entry
            else
                entries(account);
            discount.insert(account, discounts[random.bounded(6)]);
        }
        make.billAccounts(discount);
    }
    transfer();
    QStringList numbers;
    desktop::CoreReads().Rows(QStringLiteral("SELECT DISTINCT BILLNO FROM BILLINGDOCS WHERE DOCTYPE = 103 AND "
                                             "COALESCE(INVOICETYPE, 1) = 1 ORDER BY BILLNO"),
                              {}, [&](const platform::firebird::Query& q) { numbers << q.Fields(0).AsString().trimmed(); });
    for (int i = 0; i < 19; ++i)
        make.reverse(numbers[(i * 7) % numbers.size()]);
    transfer();
}
