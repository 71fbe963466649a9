#pragma once
#include "desktop/timecapture/CustomerList.h"

#include "platform/ui/ChildForm.h"

class QPushButton;

namespace platform::ui {
class DataGrid;
}

namespace desktop {

// "Customer List": every customer, with the ledger retrieval (or "Create Customer" without a
// ledger link), printing and the customer window for one account. An MDI child of the main window.
class TfrmCustomerList : public platform::ui::ChildForm {
    Q_OBJECT
public:
    explicit TfrmCustomerList(QWidget* parent = nullptr);
    ~TfrmCustomerList() override;

    platform::ui::DataGrid* grid = nullptr;
    QPushButton* btnRetrieve = nullptr;

    // Shows the customer window modally for the account and reads the list again after it.
    void ShowCustomer(const QString& account);

public slots:
    void CustomerDetails();
    void RetrieveAccounts();
    void RefreshList();
    void PrintList();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool EnterMovesFocus() const override;

private:
    CustomerList m_list;
    bool m_placed = false;
};

} // namespace desktop
