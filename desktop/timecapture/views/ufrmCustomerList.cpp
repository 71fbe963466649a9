/*
 * Lists the customers in a grid and leads from a row to the modal customer window. The constructor
 * opens the list, binds it to the grid and lays the user's saved columns over the designed ones;
 * the destructor writes the columns back. Whatever may change customers, such as the customer
 * window or a ledger retrieval, ends in RefreshList, which reads the data again before the grid
 * redraws. Printing takes the rows from the grid while a filter is set, and otherwise from the
 * dataset.
 */
#include "desktop/timecapture/views/ufrmCustomerList.h"

#include "desktop/core/views/WindowPlacement.h"
#include "platform/ui/ChildWindow.h"

#include "desktop/core/LedgerLink.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/MasterData.h"
#include "desktop/core/views/MasterDataPrint.h"
#include "maker/zynTaskDialog.h"
#include "desktop/timecapture/views/ufrmCustomers.h"
#include "maker/SpecialFolders.h"
#include "platform/report/Dataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

using platform::ui::ColumnKind;

namespace {
QString LayoutFile() { return maker::SettingsFolder() + QStringLiteral("CustomerList.grid"); }
} // namespace

TfrmCustomerList::TfrmCustomerList(QWidget* parent) : ChildForm(parent), m_list(fbData())
{
    setObjectName(QStringLiteral("frmCustomerList"));
    setWindowTitle(QStringLiteral("Customer List"));
    // Closing deletes the form, and so runs the destructor that saves the grid layout.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    grid = new platform::ui::DataGrid(this);
    grid->setObjectName(QStringLiteral("cxGridCustomers"));
    m_list.Open();
    grid->showDataset(m_list.List, {{.field = "ACCOUNTNR", .caption = "Account", .width = 90},
                                    {.field = "INTERNAL", .caption = "Internal", .width = 55, .kind = ColumnKind::Check},
                                    {.field = "NAME", .caption = "Name", .width = 220},
                                    {.field = "CONTACT", .caption = "Contact", .width = 140},
                                    {.field = "TELEPHONE", .caption = "Telephone", .width = 100},
                                    {.field = "CELLPHONE", .caption = "Cell phone", .width = 100},
                                    {.field = "EMAIL", .caption = "Email", .width = 180},
                                    {.field = "SALESCODE", .caption = "Sales code", .width = 70},
                                    {.field = "DESCRIPTION", .caption = "Rate Group", .width = 120},
                                    {.field = "BLOCKED", .caption = "Blocked", .width = 55, .kind = ColumnKind::Check}});
    grid->setFilterRowVisible(true);
    v->addWidget(grid, 1);
    // The designed layout must be taken before a saved one is applied, since Reset Grid returns to
    // this copy. When no saved layout can be loaded, the grid simply keeps the designed columns.
    const platform::ui::GridLayout designed = grid->currentLayout(false); // "Customer List"
    if (auto saved = platform::ui::LoadGridLayoutFile(LayoutFile()))
        grid->applyLayout(*saved);
    connect(grid, &platform::ui::DataGrid::rowChosen, this, &TfrmCustomerList::CustomerDetails);

    auto* buttons = new QHBoxLayout;
    v->addLayout(buttons);
    auto add = [this, buttons](const QString& caption, std::function<void()> action) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
        return b;
    };
    add(QStringLiteral("Customer Details..."), [this] { CustomerDetails(); });
    // The caption depends on HasAccountsLink, the same test that RetrieveAccounts makes when the
    // button is clicked.
    btnRetrieve = add(CustomerList::RetrieveCaption(HasAccountsLink()), [this] { RetrieveAccounts(); });
    add(QStringLiteral("&Refresh"), [this] { RefreshList(); });
    add(QStringLiteral("Print customer list..."), [this] { PrintList(); });
    add(QStringLiteral("Reset Grid"), [this, designed] { grid->applyLayout(designed); });
    buttons->addStretch();
    // Inside the main window the parent is the MDI frame, so the frame is closed together with the
    // form. Without such a parent the form closes itself.
    add(QStringLiteral("Close"), [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
}

// The grid is a child widget and is destroyed only after this body, so its layout can still be
// read here.
TfrmCustomerList::~TfrmCustomerList() { platform::ui::SaveGridLayoutFile(LayoutFile(), grid->currentLayout(true)); }

void TfrmCustomerList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceOnFirstShow(this, &m_placed);
}

void TfrmCustomerList::closeEvent(QCloseEvent* event)
{
    SavePlacement(this);
    QWidget::closeEvent(event);
}

// Enter stays with the focused control.
bool TfrmCustomerList::EnterMovesFocus() const { return false; }

void TfrmCustomerList::ShowCustomer(const QString& account)
{
    {
        // The inner block destroys the customer window before the list is read again. A refused
        // account returns early and skips the refresh.
        TfrmCustomers customer(this);
        if (!customer.OpenCustomer(account))
            return; // refused, and the user was told why: no window opens
        customer.exec();
    }
    RefreshList();
}

void TfrmCustomerList::CustomerDetails()
{
    if (grid->hasFocusedRow())
        ShowCustomer(grid->focusedValue("ACCOUNTNR").toString());
}

void TfrmCustomerList::RetrieveAccounts()
{
    // With a ledger link the customers are retrieved and the list is read again. Without one the
    // user is asked for a new account number, and an empty answer ends the action.
    if (HasAccountsLink()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        RetrieveCustomers();
        QApplication::restoreOverrideCursor();
        RefreshList();
        return;
    }
    const QString account = AskNewCustomerAccount(this);
    if (!account.isEmpty())
        ShowCustomer(account);
}

void TfrmCustomerList::RefreshList()
{
    m_list.Refresh();
    grid->reload();
}

void TfrmCustomerList::PrintList()
{
    platform::report::MemoryTable rows;
    bool filtered = false;
    // One filter text among the printable fields is enough to switch to the filtered print.
    for (const QString& field : CustomerList::PrintFields())
        filtered = filtered || !grid->filterText(field).isEmpty();
    if (filtered) {
        std::vector<QVariantList> shown;
        const QStringList fields = m_list.List.FieldNames();
        for (int r = 0; r < grid->shownRowCount(); ++r) {
            QVariantList row;
            // The grid gives values of the focused row only, so each shown row is focused in turn.
            // Values are added in the order of the field names, which CopyFilteredRows receives
            // beside them: 3 shown rows of 12 fields give 3 lists of 12 values.
            grid->focusRow(r);
            for (const QString& f : fields)
                row << grid->focusedValue(f);
            shown.push_back(row);
        }
        CustomerList::CopyFilteredRows(fields, shown, rows);
    } else {
        CopyToMemoryTable(m_list.List, rows);
    }
    ShowMasterReport(this, QStringLiteral("Customer List"), QStringLiteral("customerlist.fr3"), QStringLiteral("Customer List"),
                     {{QStringLiteral("dbCustomerList"), &rows}});
}

} // namespace desktop
