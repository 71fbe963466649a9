#pragma once
#include "desktop/timecapture/Customers.h"

#include <QDialog>
#include <QList>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;

namespace platform::firebird {
class Dataset;
}
namespace platform::ui {
class DataGrid;
struct GridColumn;
} // namespace platform::ui

namespace desktop {

class FieldEditors;

// "Customers Information": one account on six pages (main contact, additional contacts, rates,
// contract hours, contract fee, activity). Created by the customer list, given an account with
// OpenCustomer, shown modally and freed by it.
class TfrmCustomers : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCustomers(QWidget* parent = nullptr);
    ~TfrmCustomers() override;

    // False when the account could not be opened (the user was told why); the window then shows nothing.
    bool OpenCustomer(const QString& account);
    Customers& Data() { return m_customers; }
    platform::firebird::Dataset& SourceContractCode() { return m_customers.Contracts.ContractCodes; }

    // One page with a grid over a dataset, editors for its focused row and a row of buttons.
    struct DetailPage {
        QWidget* page = nullptr;
        platform::ui::DataGrid* grid = nullptr;
        FieldEditors* editors = nullptr;
        QHBoxLayout* buttons = nullptr;
    };

    QTabWidget* pages = nullptr;
    FieldEditors* customerEditors = nullptr;
    DetailPage delivery, rates, contracts, activity, feeLines;
    FieldEditors* feeEditors = nullptr;
    QLabel* lblAccount = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnPrint = nullptr;

    // Reads every page of the dataset's rows again and shows its focused row.
    void ShowAll();

public slots:
    void CreateNewAccount();
    void ChooseGroupAccount();
    void AddDefaultRates();
    void LinkActivityCodes();
    void TestContractRate();
    void ExportActivity();
    void ReprintActivity();
    void PrintDetails();

protected:
    void done(int result) override;

private:
    void buildMainPage();
    void buildDeliveryPage();
    void buildRatesPage();
    void buildContractPage();
    void buildFeePage();
    void buildActivityPage();
    DetailPage makePage(const QString& caption, platform::firebird::Dataset& ds, const QString& gridName,
                        const QList<platform::ui::GridColumn>& columns);
    QPushButton* addButton(QHBoxLayout* row, const QString& caption, std::function<void()> action);
    void resetGrid(const QString& gridName);

    Customers m_customers;
    FieldEditors* m_secondEditors = nullptr; // the right-hand column of the main page
};

// The open customer window; nullptr while none is open.
TfrmCustomers* frmCustomers();

// "New Customer Account" (buttons Yes and No): the typed account, trimmed; empty after No.
QString AskNewCustomerAccount(QWidget* parent);

} // namespace desktop
