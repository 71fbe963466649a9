/*
 * Edits one customer on six tabs that share a single Customers object, which holds the datasets
 * and does the saving and deleting. A caller constructs the window, calls OpenCustomer, and runs
 * exec only when that returned true. Button clicks go through addButton, which reports exceptions
 * and then calls ShowAll, so every tab follows a change made on one of them. Closing goes through
 * done, which can refuse while typed text or a row cannot be accepted.
 */
#include "desktop/timecapture/views/ufrmCustomers.h"

#include "desktop/core/Finder.h"
#include "desktop/core/views/ChoiceTexts.h"
#include "desktop/timecapture/CodesAndRates.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/GridLayouts.h"
#include "desktop/core/views/ufrmFinder.h"
#include "desktop/core/views/FieldEditors.h"
#include "desktop/core/views/TypedEdit.h"
#include "platform/ui/GridExport.h"
#include "desktop/core/views/MasterDataPrint.h"
#include "desktop/timecapture/views/ufrmContractCode.h"
#include "desktop/timecapture/views/ufrmDefaultItem.h"
#include "desktop/timecapture/views/ufrmTstRate.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/report/Dataset.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

using platform::ui::ColumnKind;
using platform::ui::DataGrid;
using platform::ui::GridColumn;
using platform::ui::GridSummary;

namespace {
// Points to the most recently constructed customer window, and is null when there is none or that
// window has been destroyed.
TfrmCustomers* g_open = nullptr;

// The address and contact fields a customer and each of its delivery addresses have alike.
void addAddressFields(FieldEditors* e)
{
    // The fields are numbered from 1, so the first pass binds ADDRESS1 with the caption "Address
    // 1:" and the last binds ADDRESS5.
    for (int i = 1; i <= 5; ++i)
        e->text(QStringLiteral("ADDRESS%1").arg(i), QStringLiteral("Address %1:").arg(i));
    e->text("CONTACT", QStringLiteral("Contact: "));
    e->text("TELEPHONE", QStringLiteral("Telephone: "));
    e->text("FAX", QStringLiteral("Fax:"));
    e->text("CELLPHONE", QStringLiteral("Cell phone: "));
    e->text("EMAIL", QStringLiteral("Email address: "));
}

} // namespace

// Callers must expect null, as the window need not exist. The pointer stays owned by whoever
// created the window.
TfrmCustomers* frmCustomers() { return g_open; }

TfrmCustomers::TfrmCustomers(QWidget* parent) : QDialog(parent), m_customers(fbData())
{
    setObjectName(QStringLiteral("frmCustomers"));
    setWindowTitle(QStringLiteral("Customers Information"));
    resize(980, 640);
    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages);
    // The order of these calls is the order of the tabs. All six must run before ShowAll, which
    // uses the grids and editors they create without checking for null.
    buildMainPage();
    buildDeliveryPage();
    buildRatesPage();
    buildContractPage();
    buildFeePage();
    buildActivityPage();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnPrint = addButton(bottom, QStringLiteral("Print Details..."), [this] { PrintDetails(); });
    btnClose = addButton(bottom, QStringLiteral("&Close"), [this] { close(); });
    layout->addLayout(bottom);
    pages->setCurrentIndex(0);
    // Connected only after the tabs are built: adding the first tab already changes the current
    // index, and ShowAll would then meet pages that do not exist yet.
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
        const QString caption = pages->tabText(index);
        // The test looks at the tab being entered, so LeaveFee also runs on a move from Customer
        // Rates to Contract Hours. It compares captions, so this text must stay equal to the one
        // buildFeePage passes to makePage.
        if (caption != QLatin1String("Contract Fee"))
            m_customers.Contracts.LeaveFee();
        ShowAll();
    });
    // Layouts are loaded once all the grids have their object names and designed columns.
    LoadGridLayouts(this);
    g_open = this;
}

TfrmCustomers::~TfrmCustomers()
{
    // A window constructed later may have taken over the pointer, and destroying this one must not
    // clear it.
    if (g_open == this)
        g_open = nullptr;
}

// Adds a button whose action may throw: the exception is shown as a failure and does not escape
// into Qt's event handling. The action is kept as long as the button, so what it captures by
// reference must live as long as the window.
QPushButton* TfrmCustomers::addButton(QHBoxLayout* row, const QString& caption, std::function<void()> action)
{
    auto* b = new QPushButton(caption);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, action] {
        try {
            action();
        } catch (const std::exception& e) {
            ShowFailure(QString::fromUtf8(e.what()));
        }
        // Runs after a failure too, so the page shows what the datasets really hold after a
        // half-finished action.
        ShowAll();
    });
    row->addWidget(b);
    return b;
}

// Builds a tab with the grid on top, a form for the focused row below it and an empty button row
// at the bottom. The caller adds the fields and buttons. The returned struct holds plain pointers
// to objects that belong to the Qt parents, so copying it is harmless.
TfrmCustomers::DetailPage TfrmCustomers::makePage(const QString& caption, platform::firebird::Dataset& ds,
                                                  const QString& gridName, const QList<GridColumn>& columns)
{
    DetailPage p;
    p.page = new QWidget;
    auto* v = new QVBoxLayout(p.page);
    p.grid = new DataGrid(p.page);
    p.grid->setObjectName(gridName);
    p.grid->showDataset(ds, columns);
    v->addWidget(p.grid, 1);
    auto* form = new QFormLayout;
    v->addLayout(form);
    p.editors = new FieldEditors(ds, form, this);
    p.buttons = new QHBoxLayout;
    v->addLayout(p.buttons);
    // The form follows the grid: each change of the focused row loads that row's values into the
    // editors.
    connect(p.grid, &DataGrid::focusedRowChanged, p.editors, &FieldEditors::Load);
    pages->addTab(p.page, caption);
    return p;
}

// The name must be the object name that was given to makePage, for example "cxGridTS" for the
// activity grid.
void TfrmCustomers::resetGrid(const QString& gridName) { RestoreFactoryGridLayout(this, gridName); }

void TfrmCustomers::buildMainPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    lblAccount = new QLabel(page);
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Customer Account: ")));
    head->addWidget(lblAccount, 1);
    addButton(head, QStringLiteral("Create new account..."), [this] { CreateNewAccount(); });
    v->addLayout(head);
    auto* columns = new QHBoxLayout;
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    v->addLayout(columns);
    v->addStretch();
    auto& c = m_customers.Customer;
    // Both columns of this tab edit the same Customer dataset through two FieldEditors, one for
    // each form layout. ShowAll therefore has to load both, which is why the second is kept in
    // m_secondEditors.
    customerEditors = new FieldEditors(c, left, this);
    auto* e = customerEditors;
    e->text("NAME", QStringLiteral("Customer name: "));
    addAddressFields(e);
    // the second column shares the same row
    auto* second = new FieldEditors(c, right, this);
    second->text("SALESCODE", QStringLiteral("Sales code: "));
    second->text("VATNO", QStringLiteral("Customer Vat Nr:"));
    second->pick("RATEID", QStringLiteral("Rate Group:"), [this] { return m_customers.RateGroups(); });
    second->pick("TERMCODE", QStringLiteral("Term code: "), [this] { return m_customers.TermCodes(); });
    second->number("FIXEDFEE", QStringLiteral("Fixed Invoice Fee: "));
    second->check("BLOCKED", QStringLiteral("Blocked"));
    second->check("INTERNAL", QStringLiteral("Internal"));
    second->check("NOOTHRS", QStringLiteral("Out-of-hours does not apply to customer"));
    second->check("GRPACCOUNT", QStringLiteral("Account is linked to a group of companies"))
        ->setToolTip(QStringLiteral("If ticked then user will be informed, to make sure they have used the correct account"));
    // The group account cannot be typed. It changes only through the search icon in the field,
    // which opens the finder.
    QLineEdit* group = second->readOnly("GRPCODE", QStringLiteral("Main group account: "));
    auto* find = group->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    connect(find, &QAction::triggered, this, [this] { ChooseGroupAccount(); });
    right->addRow(new QLabel(QStringLiteral("Document Contact Details")));
    second->text("DOCSCONTACT", QStringLiteral("Contact: "));
    second->text("DOCSEMAIL", QStringLiteral("Email: "));
    m_secondEditors = second;
    pages->addTab(page, QStringLiteral("Customer Main Contact"));
}

void TfrmCustomers::buildDeliveryPage()
{
    delivery = makePage(QStringLiteral("Additional Contacts"), m_customers.Delivery, QStringLiteral("cxGridDelivery"),
                        {{.field = "DELCODE", .caption = "Delivery Code", .width = 100},
                         {.field = "NAME", .caption = "Name", .width = 240},
                         {.field = "CONTACT", .caption = "Contact", .width = 180}});
    auto* e = delivery.editors;
    e->text("DELCODE", QStringLiteral("Delivey Code: "));
    e->text("NAME", QStringLiteral("Name: "));
    addAddressFields(e);
    addButton(delivery.buttons, QStringLiteral("&Append"), [this] { m_customers.AppendDelivery(); });
    addButton(delivery.buttons, QStringLiteral("&Cancel"), [this] { m_customers.Delivery.Cancel(); });
    // Typed text has to be accepted before the row is saved. When AcceptTyped returns false the
    // save is skipped and the user stays on the page. The Save buttons of the rates, contract and
    // fee pages work the same way.
    addButton(delivery.buttons, QStringLiteral("&Save"), [this] {
        if (AcceptTyped(this))
            m_customers.SaveDelivery();
    });
    addButton(delivery.buttons, QStringLiteral("&Delete..."), [this] { m_customers.DeleteDelivery(); });
}

void TfrmCustomers::buildRatesPage()
{
    // The texts for rate types and employees are put together once, while the page is built. The
    // entry -1 is placed before the employees so that a rate for any employee shows an empty cell
    // instead of the number.
    rates = makePage(QStringLiteral("Customer Rates"), m_customers.Rates, QStringLiteral("cxGridCustomerRates"),
                     {{.field = "RATETYPE", .caption = "Rate Type", .width = 70, .text = ChoiceTexts(RateTypeChoices())},
                      {.field = "RATEDESCRIPTION", .caption = "Rate Code", .width = 200},
                      // -1: any employee, shown blank
                      {.field = "EMPID", .caption = "Link to Employee", .width = 160,
                       .text = ChoiceTexts(PickList{{-1, QString()}} + m_customers.Employees())},
                      {.field = "DEFAULTQTY", .caption = "Default Qty", .width = 80},
                      {.field = "UOM", .caption = "U.O.M", .width = 60},
                      {.field = "RATEVALUE", .caption = "Rate Value", .width = 90},
                      {.field = "HRMIN", .caption = "Hr. Min", .width = 60},
                      {.field = "HRMAX", .caption = "Hr. Max", .width = 60},
                      {.field = "OTRATE", .caption = "Overtime Rate", .width = 80, .kind = ColumnKind::Check},
                      {.field = "DEFAULTBILL", .caption = "Add Item to bill", .width = 90, .kind = ColumnKind::Check}});
    auto* e = rates.editors;
    e->pick("RATETYPE", QStringLiteral("Rate Type"), [] { return RateTypeChoices(); });
    e->pick("RATEID", QStringLiteral("Rate Code"), [this] { return m_customers.RateCodeList(); });
    e->pick("EMPID", QStringLiteral("Link to Employee"), [this] { return m_customers.Employees(); });
    e->number("DEFAULTQTY", QStringLiteral("Default Qty"));
    e->number("RATEVALUE", QStringLiteral("Rate Value"));
    e->number("HRMIN", QStringLiteral("Hr. Min"));
    e->number("HRMAX", QStringLiteral("Hr. Max"));
    e->check("OTRATE", QStringLiteral("Overtime Rate"));
    e->check("DEFAULTBILL", QStringLiteral("Add Item to bill"));
    connect(e, &FieldEditors::edited, this, [this](const QString& field) {
        // Only a change of the rate code saves at once; the other fields wait for the Save button.
        // The row is read again only after a successful save, because the description and unit
        // come with the chosen code. ShowAll is called here since this signal does not pass
        // through addButton.
        if (field == QLatin1String("RATEID")) { // choosing a code saves the row
            if (m_customers.SaveRate())
                m_customers.Rates.Refresh(); // the code's description and unit
            ShowAll();
        }
    });
    addButton(rates.buttons, QStringLiteral("&Append"), [this] { m_customers.AppendRate(); });
    addButton(rates.buttons, QStringLiteral("Cancel"), [this] { m_customers.Rates.Cancel(); });
    addButton(rates.buttons, QStringLiteral("&Save"), [this] {
        if (AcceptTyped(this))
            m_customers.SaveRate();
    });
    addButton(rates.buttons, QStringLiteral("&Delete"), [this] { m_customers.DeleteRate(); });
    addButton(rates.buttons, QStringLiteral("Add default rates..."), [this] { AddDefaultRates(); });
    addButton(rates.buttons, QStringLiteral("Reset Grid"), [this] { resetGrid(QStringLiteral("cxGridCustomerRates")); });
}

void TfrmCustomers::buildContractPage()
{
    // A reference to a member of this window, so the button actions that capture it stay valid
    // after this method has returned.
    auto& k = m_customers.Contracts;
    contracts = makePage(QStringLiteral("Contract Hours"), k.Contracts, QStringLiteral("cxGridContracts"),
                         {{.field = "CONTRACTTYPE", .caption = "Contract Type", .width = 80, .text = ChoiceTexts(CustomerContracts::ContractTypes())},
                          {.field = "FULLNAME", .caption = "Link to Employee", .width = 150},
                          {.field = "BILLABLE", .caption = "Hrs Starting", .width = 80},
                          {.field = "BILLHIGH", .caption = "Hrs Ending", .width = 80},
                          {.field = "RATEDEFAULT", .caption = "Rate for Contract Hrs.", .width = 120},
                          {.field = "RATEOVERHRS", .caption = "Rate over contract hrs", .width = 120},
                          {.field = "CONTRACTSTART", .caption = "Contract Start", .width = 90},
                          {.field = "CONTRACTEND", .caption = "Contract End", .width = 90},
                          {.field = "BLOCKED", .caption = "Block", .width = 50, .kind = ColumnKind::Check}});
    auto* e = contracts.editors;
    // The employee is edited by EMPID, while the grid shows the FULLNAME that belongs to it.
    e->pick("EMPID", QStringLiteral("Link to Employee"), [this] { return m_customers.EmployeeIds(); });
    e->number("BILLABLE", QStringLiteral("Hrs Starting"));
    e->number("BILLHIGH", QStringLiteral("Hrs Ending"));
    e->number("RATEDEFAULT", QStringLiteral("Rate for Contract Hrs."));
    e->number("RATEOVERHRS", QStringLiteral("Rate over contract hrs"))
        ->setToolTip(QStringLiteral("Leave as zero to use customers default rates"));
    e->date("CONTRACTSTART", QStringLiteral("Contract Start"));
    e->date("CONTRACTEND", QStringLiteral("Contract End"));
    e->check("BLOCKED", QStringLiteral("Block"));
    // Comes in addition to the connection made in makePage. Qt calls the slots in the order they
    // were connected, so the editors load the row first and the contracts object is told of the
    // change after that.
    connect(contracts.grid, &DataGrid::focusedRowChanged, this, [this] { m_customers.Contracts.ContractChanged(); });
    addButton(contracts.buttons, QStringLiteral("&Append"), [&k] { k.AppendContract(); });
    addButton(contracts.buttons, QStringLiteral("Cancel"), [&k] { k.Contracts.Cancel(); });
    addButton(contracts.buttons, QStringLiteral("&Save"), [this, &k] {
        if (AcceptTyped(this))
            k.SaveContract();
    });
    addButton(contracts.buttons, QStringLiteral("&Delete"), [&k] { k.DeleteContract(); });
    addButton(contracts.buttons, QStringLiteral("Reset Grid"), [this] { resetGrid(QStringLiteral("cxGridContracts")); });
    addButton(contracts.buttons, QStringLiteral("Link Activity codes..."), [this] { LinkActivityCodes(); });
    addButton(contracts.buttons, QStringLiteral("Test Contract Rate..."), [this] { TestContractRate(); });
}

void TfrmCustomers::buildFeePage()
{
    auto& k = m_customers.Contracts;
    // This tab edits two datasets: the contract header at the top and its rate lines in the grid.
    // The fields of the header are bound to ContractHeader and those under the grid to
    // ContractLines, so each set needs its own FieldEditors.
    feeLines = makePage(QStringLiteral("Contract Fee"), k.ContractLines, QStringLiteral("cxGridContractLines"),
                        {{.field = "HRSSTART", .caption = "Hrs Start", .width = 90},
                         {.field = "HRSEND", .caption = "Hrs End", .width = 90},
                         {.field = "RATETOUSE", .caption = "Rate", .width = 90}});
    // The cast relies on makePage giving each page a QVBoxLayout. That layout holds grid, form and
    // buttons at 0, 1 and 2; after the two inserts the header form is at 0, its buttons at 1, and
    // the grid, line form and line buttons at 2, 3 and 4.
    auto* v = static_cast<QVBoxLayout*>(feeLines.page->layout());
    auto* headerForm = new QFormLayout;
    v->insertLayout(0, headerForm);
    feeEditors = new FieldEditors(k.ContractHeader, headerForm, this);
    feeEditors->text("CONTRACTTXT", QStringLiteral("Contract text: "));
    feeEditors->date("EXPIREDATE", QStringLiteral("Contract expires: "));
    feeEditors->number("FEE", QStringLiteral("Fee:"));
    feeEditors->number("HOURS", QStringLiteral("for the first (hrs)"));
    feeEditors->pick("TAXCODE", QStringLiteral("Tax Code: "), [&k] { return k.TaxCodes(); });
    feeEditors->check("EXCLCALLOUT", QStringLiteral("Exclude Call out activities in time calculation"));
    feeEditors->check("CALLOUTZERO", QStringLiteral("Call out charges are set to zero"));
    auto* headerButtons = new QHBoxLayout;
    v->insertLayout(1, headerButtons);
    addButton(headerButtons, QStringLiteral("Create Contract"), [&k] { k.CreateContract(); });
    addButton(headerButtons, QStringLiteral("Delete Contract..."), [&k] { k.DeleteContractFee(); });
    auto* e = feeLines.editors;
    e->number("HRSSTART", QStringLiteral("Hrs Start"));
    e->number("HRSEND", QStringLiteral("Hrs End"));
    e->number("RATETOUSE", QStringLiteral("Rate"));
    addButton(feeLines.buttons, QStringLiteral("&Add Rate"), [&k] { k.AddRate(); });
    addButton(feeLines.buttons, QStringLiteral("&Save"), [this, &k] {
        if (AcceptTyped(this))
            k.SaveRate();
    });
    addButton(feeLines.buttons, QStringLiteral("Cancel"), [&k] { k.ContractLines.Cancel(); });
    addButton(feeLines.buttons, QStringLiteral("Delete..."), [&k] { k.DeleteRate(); });
}

void TfrmCustomers::buildActivityPage()
{
    // A page for viewing only: no fields are added to its editors, and its buttons export, print
    // or reset. Quantity, total and actual billed value carry a sum.
    activity = makePage(QStringLiteral("Customer Activity"), m_customers.Activity, QStringLiteral("cxGridTS"),
                        {{.field = "WORKDATE", .caption = "Date", .width = 80},
                         {.field = "EMPID", .caption = "Employee", .width = 60},
                         {.field = "FULLNAME", .caption = "Name", .width = 120},
                         {.field = "RATETYPETXT", .caption = "Rate Type", .width = 70},
                         {.field = "RATEDESCRIPTION", .caption = "Description", .width = 150},
                         {.field = "BILLTYPETXT", .caption = "Bill Type", .width = 90},
                         {.field = "ADJQTY", .caption = "Qty", .width = 60, .summary = GridSummary::Sum},
                         {.field = "RATE", .caption = "Rate", .width = 70},
                         {.field = "LINETOTAL", .caption = "Total", .width = 80, .summary = GridSummary::Sum},
                         {.field = "ACTUALVALUE", .caption = "Actual billed", .width = 90, .summary = GridSummary::Sum},
                         {.field = "PROJECTTITLE", .caption = "Project", .width = 120},
                         {.field = "STAGETITLE", .caption = "Stage", .width = 100},
                         {.field = "INVOICENR", .caption = "Invoice", .width = 80},
                         {.field = "DOCBILLNO", .caption = "Bill No", .width = 80},
                         {.field = "BILLDATE", .caption = "Bill Date", .width = 80},
                         {.field = "BRFDESCR", .caption = "Brief description", .width = 200}});
    activity.grid->setFilterRowVisible(true);
    addButton(activity.buttons, QStringLiteral("Export to Excel..."), [this] { ExportActivity(); });
    addButton(activity.buttons, QStringLiteral("Re-print activity summary"), [this] { ReprintActivity(); });
    addButton(activity.buttons, QStringLiteral("Reset Grid"), [this] { resetGrid(QStringLiteral("cxGridTS")); });
}

// Brings the whole window in line with the datasets, whichever tab is visible. In each page the
// grid is reloaded before its editors. The main contact and fee header editors are not part of a
// DetailPage and are loaded separately.
void TfrmCustomers::ShowAll()
{
    lblAccount->setText(m_customers.CurrentAccount());
    for (DetailPage* p : {&delivery, &rates, &contracts, &activity, &feeLines}) {
        p->grid->reload();
        p->editors->Load();
    }
    customerEditors->Load();
    m_secondEditors->Load();
    feeEditors->Load();
}

bool TfrmCustomers::OpenCustomer(const QString& account)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool opened = false;
    try {
        // An exception is reported and leaves opened false, so the caller sees one result for a
        // refusal and for an error. Catching it here also makes sure the wait cursor is restored.
        opened = m_customers.OpenCustomer(account);
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
    }
    QApplication::restoreOverrideCursor();
    // The test is on the dataset and not on opened. If account A is shown and B is refused, A is
    // drawn again and the result is still false; if nothing was open, there is nothing to draw.
    if (m_customers.Customer.Active())
        ShowAll(); // the account opened, or the one shown before that stays
    return opened;
}

// The Close button, Escape and the window frame all end here, as QDialog turns a close into a
// reject. Typed text is accepted first, because CloseCustomer can only save what has reached the
// dataset; if either step fails the window stays open.
void TfrmCustomers::done(int result)
{
    if (!AcceptTyped(this) || !m_customers.CloseCustomer())
        return; // the row that could not be saved stays in edit
    // Reached only when the window really closes, so a refused close writes no layouts.
    SaveGridLayouts(this);
    QDialog::done(result);
}

namespace {

// "New Customer Account": Yes with an account that cannot be a customer's says why and stays open
// with the typed text, for the user to correct it.
class NewCustomerAccountDialog : public QInputDialog {
public:
    using QInputDialog::QInputDialog;

    void done(int result) override
    {
        // The text is converted exactly as AskNewCustomerAccount converts it afterwards, so the
        // account checked is the account returned. Pressing No skips the check and closes at once.
        if (result == QDialog::Accepted && !acceptable(Customers::AccountFromInput(maker::mrYes, textValue()))) {
            if (auto* edit = findChild<QLineEdit*>())
                edit->setFocus();
            return;
        }
        QInputDialog::done(result);
    }

private:
    // An empty refusal text means the account can be used. A refusal or an exception is shown to
    // the user and counts as not acceptable, which keeps the prompt open.
    static bool acceptable(const QString& account)
    {
        try {
            const QString refusal = Customers::AccountRefusal(account);
            if (refusal.isEmpty())
                return true;
            ShowRefusal(refusal);
        } catch (const std::exception& e) {
            ShowFailure(QString::fromUtf8(e.what()));
        }
        return false;
    }
};

} // namespace

QString AskNewCustomerAccount(QWidget* parent)
{
    NewCustomerAccountDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("New Customer Account"));
    dialog.setLabelText(QStringLiteral("Enter customer account nr"));
    dialog.setOkButtonText(QStringLiteral("&Yes"));
    dialog.setCancelButtonText(QStringLiteral("&No"));
    dialog.setInputMode(QInputDialog::TextInput);
    // The button is translated to mrYes or mrNo for AccountFromInput, which decides what is
    // returned. Callers take an empty account as no answer. The dialog object still exists after
    // exec, so its text can be read.
    const int pressed = dialog.exec() == QDialog::Accepted ? maker::mrYes : maker::mrNo;
    return Customers::AccountFromInput(pressed, dialog.textValue());
}

void TfrmCustomers::CreateNewAccount()
{
    const QString account = AskNewCustomerAccount(this);
    // The new account opens in this same window. The result is not needed, because OpenCustomer
    // reports a problem itself and keeps the former customer on screen.
    if (!account.isEmpty())
        OpenCustomer(account);
}

void TfrmCustomers::ChooseGroupAccount()
{
    TfrmFinder finder(this);
    finder.SetFinderType(fkCustomers);
    finder.exec();
    // The finder leaves its choice in the global FinderSelection, so it is read only after exec
    // has returned.
    m_customers.SetGroupAccount(FinderSelection);
    // The search icon is an action and not a button from addButton, so the refresh has to be made
    // here.
    ShowAll();
}

void TfrmCustomers::AddDefaultRates()
{
    // Default rates need an account to belong to; with an empty account label nothing happens.
    if (lblAccount->text().trimmed().isEmpty())
        return;
    TfrmDefaultItem dialog(this);
    dialog.LoadAccount(m_customers.CurrentAccount());
    dialog.exec();
    // Reads the rates again, since the dialog may have added some. The grid itself is redrawn by
    // the ShowAll of the button that called this method.
    m_customers.Rates.Refresh();
}

void TfrmCustomers::LinkActivityCodes()
{
    // A contract row still in edit must be posted before codes are linked to it. If no contracts
    // are open or the post fails, the dialog is not shown.
    if (!m_customers.Contracts.Contracts.Active() || !PostOrReport(m_customers.Contracts.Contracts))
        return;
    // Called before the dialog is built, so that its grid starts with the codes of the contract
    // focused now.
    m_customers.Contracts.ContractChanged();
    TfrmContractCode dialog(m_customers.Contracts, this);
    dialog.exec();
}

void TfrmCustomers::TestContractRate()
{
    PostOrReport(m_customers.Contracts.Contracts);
    TfrmTstRate dialog(this);
    dialog.SetAccount(lblAccount->text());
    dialog.exec();
}

void TfrmCustomers::ExportActivity()
{
    // The helper receives three steps: ask for a file name, write the grid to it, and open it with
    // the program registered for it. A cancelled file dialog gives an empty name.
    platform::ui::ExportAndOfferToOpen(
        [this] {
            return QFileDialog::getSaveFileName(this, QStringLiteral("Export to Excel"), QString(),
                                                QStringLiteral("Excel (*.xlsx);;All Files (*)"));
        },
        [this](const QString& file) { platform::ui::ExportGridToXlsx(*activity.grid, file); },
        [](const QString& file) { maker::ShellExecuteVerb(file, QString(), QString(), QStringLiteral("open")); });
}

void TfrmCustomers::ReprintActivity()
{
    if (!activity.grid->hasFocusedRow())
        return;
    // The document type and invoice type of the focused row choose the report, so an invoice and
    // another kind of document can use different templates.
    const auto choice = Customers::ReprintTemplate(activity.grid->focusedValue("DOCTYPE").toInt(),
                                                   activity.grid->focusedValue("INVOICETYPE").toInt());
    platform::report::MemoryTable lines, notes, customer;
    // One bill number fills all three tables. They are local and handed to the report by address,
    // so they must stay in scope until ShowMasterReport returns.
    m_customers.ReadDocument(activity.grid->focusedValue("DOCBILLNO").toString(), lines, notes, customer);
    ShowMasterReport(this, choice.reportId, choice.file, choice.reportId,
                     {{QStringLiteral("dbBillings"), &lines}, {QStringLiteral("dbBillNotes"), &notes},
                      {QStringLiteral("dbCustomer"), &customer}});
}

void TfrmCustomers::PrintDetails()
{
    const QList<Customers::PrintDataset> print = m_customers.ReadDetailsPrint();
    if (print.isEmpty())
        return;
    QList<QPair<QString, platform::report::Dataset*>> datasets;
    // The report list only borrows raw pointers, while the rows stay owned by the entries of
    // print. That list must therefore live until the report call has returned.
    for (const Customers::PrintDataset& d : print)
        datasets.append({d.name, d.rows.get()});
    ShowMasterReport(this, QStringLiteral("Customer Details"), QStringLiteral("customerdetails.fr3"),
                     QStringLiteral("Customer Details"), datasets);
}

} // namespace desktop
