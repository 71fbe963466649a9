#pragma once
#include "desktop/billing/NonBilledList.h"

#include "platform/report/Dataset.h"

#include "platform/ui/ChildForm.h"

class QLabel;
class QPushButton;

namespace platform::report {
class OutputUi;
class Report;
} // namespace platform::report

namespace platform::ui {
class DataGrid;
}

namespace desktop {

class TfbData;

// "Client Billing": one customer's unbilled entries. Ready to bill, the charge quantity, the rate and
// the quick payment are edited in the grid and written at once; the customer billing list is
// printed from here and the customer's monthly hour-band rates applied. Modal; Esc closes it.
class TfrmClientBill : public platform::ui::DialogForm {
    Q_OBJECT
public:
    TfrmClientBill(TfbData& data, platform::report::Report& report, platform::report::OutputUi* ui = nullptr,
                   QWidget* parent = nullptr);
    ~TfrmClientBill() override;

    // Loads the account's entries (before the dialog is shown).
    void LoadAccount(const QString& account);
    QString Account() const { return m_account; }

    QLabel* lblCustomer;
    QPushButton* cxButton2; // "Print Customer List"
    QPushButton* cxButton1; // "Apply client monthly hours rate... "
    QPushButton* btnReset;
    platform::ui::DataGrid* cxGridBilling;

    void PrintCustomerList();
    void ApplyMonthlyRates();
    void ResetGrid();

protected:
    void done(int result) override;
    bool EnterMovesFocus() const override;

private:
    void reload();
    void postPendingEdit();

    NonBilledList m_list;
    platform::report::Report& m_report;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    QString m_account;
    QStringList m_fields;
    platform::report::MemoryTable m_printed;
    platform::report::MemoryTable m_notes;
    platform::report::MemoryTable m_customer;
};

} // namespace desktop
