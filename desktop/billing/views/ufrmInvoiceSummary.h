#pragma once
#include "desktop/billing/InvoiceSummary.h"

#include "platform/report/Dataset.h"

#include "platform/ui/ChildForm.h"

#include <memory>

class QPushButton;
class QTableWidget;

namespace platform::report {
class OutputUi;
class Report;
} // namespace platform::report

namespace desktop {

// "Invoice / Credit Summary Listing": the documents waiting for transfer where no ledger is linked,
// with their totals; the user types the accounts' number of each and marks the ticked ones posted
// (InvoiceSummary), or prints the list. Modal; Esc closes it.
class TfrmInvoiceSummary : public platform::ui::DialogForm {
    Q_OBJECT
public:
    TfrmInvoiceSummary(TfbData& data, platform::report::Report& report, platform::report::OutputUi* ui = nullptr,
                       QWidget* parent = nullptr);
    ~TfrmInvoiceSummary() override;

    enum Column { colBillNo, colBillDate, colAccountnr, colCustomerName, colDocType, colGoodsValue, colTax, colTotal,
                  colComplete, colInvNo, colCount };

    QTableWidget* cxGridInvoice;
    QPushButton* btnRefresh;
    QPushButton* btnCreate;
    QPushButton* btnPrint;
    QPushButton* btnClose;

    void LoadOpenDocuments();
    void btnCreateClick();
    void btnPrintClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool EnterMovesFocus() const override;

private:
    // The documents as the grid shows them (ticks and typed numbers included).
    QList<SummaryDocument> shownDocuments() const;

    InvoiceSummary m_summary;
    platform::report::Report& m_report;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    QList<SummaryDocument> m_documents;
    platform::report::MemoryTable dbDocSummary;
    bool m_painted = false;
};

} // namespace desktop
