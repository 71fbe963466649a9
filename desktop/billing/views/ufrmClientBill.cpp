/*
 * Shows one account's entries in an editable grid, prints them as a customer report and applies
 * monthly rates to them. LoadAccount and ApplyMonthlyRates both go through reload, which fills the
 * grid, the customer label and the field list that printing needs later. Printing and rate changes
 * first close an open cell editor, so the value being typed counts. Closing the dialog does the
 * same and then saves the grid layout. Load failures are shown in a message and leave the old rows
 * on screen.
 */
#include "desktop/billing/views/ufrmClientBill.h"
#include "desktop/billing/views/NonBillGrid.h"

#include "desktop/billing/RunMessages.h"
#include "desktop/core/views/GridLayouts.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace desktop {

namespace {

void showError(const QString& text) { maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiError, 0); }

} // namespace

// A caller may pass its own output ui. With null the dialog creates a widget one and owns it
// through m_ownUi; m_ownUi is declared before m_ui in the class, so it already exists when m_ui
// binds to it.
TfrmClientBill::TfrmClientBill(TfbData& data, platform::report::Report& report, platform::report::OutputUi* ui,
                               QWidget* parent)
    : DialogForm(parent), m_list(data), m_report(report),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)), m_ui(ui ? *ui : *m_ownUi)
{
    setObjectName(QStringLiteral("frmClientBill"));
    setWindowTitle(QStringLiteral("Client Billing"));
    lblCustomer = new QLabel;
    cxButton2 = new QPushButton(QStringLiteral("Print Customer List"));
    cxButton1 = new QPushButton(QStringLiteral("Apply client monthly hours rate... "));
    btnReset = new QPushButton(QStringLiteral("Reset Grid"));
    btnReset->setToolTip(QStringLiteral("Reset Grid"));
    // A QDialog makes its push buttons auto-default, and Enter would then press one of them
    // instead of serving the grid or moving the focus.
    for (QPushButton* b : {cxButton2, cxButton1, btnReset})
        b->setAutoDefault(false);
    cxGridBilling = new platform::ui::DataGrid;
    cxGridBilling->setObjectName(QStringLiteral("cxGridBilling"));
    // The first call has no rows; it gives the grid its columns before the editors are attached
    // and the saved layout is applied.
    cxGridBilling->showRows({}, {}, NonBillColumns(true));
    cxGridBilling->setFilterRowVisible(true);
    EditThroughList(*cxGridBilling, m_list);
    UseTypedEditors(*cxGridBilling);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblCustomer);
    buttons->addStretch();
    for (QPushButton* b : {cxButton2, cxButton1, btnReset})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(cxGridBilling, 1);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmClientBill::PrintCustomerList);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmClientBill::ApplyMonthlyRates);
    connect(btnReset, &QPushButton::clicked, this, &TfrmClientBill::ResetGrid);
    // Comes after the grid has its name, its columns and, through the layout, this dialog as
    // parent, since the dialog is the one thing passed in.
    LoadGridLayouts(this);
    resize(1100, 560);
}

TfrmClientBill::~TfrmClientBill() = default;

void TfrmClientBill::LoadAccount(const QString& account)
{
    m_account = account;
    reload();
}

// Both queries finish before anything on screen changes, so a failure in either leaves the grid,
// the label and m_fields as they were.
void TfrmClientBill::reload()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        EntryRows rows = m_list.LoadClient(m_account);
        const EntryRows customer = m_list.LoadCustomer(m_account);
        m_fields = rows.fields;
        cxGridBilling->showRows(rows.fields, std::move(rows.rows), NonBillColumns(true));
        // An account without a customer row gives an empty name, and the label then shows just the
        // account.
        const QString name = customer.rows.empty() ? QString()
                                                   : customer.rows.front().value(customer.indexOf(QStringLiteral("NAME"))).toString();
        lblCustomer->setText(m_account + QStringLiteral("  ") + name.trimmed());
    } catch (const std::exception& e) {
        // Override cursors stack, so each path needs exactly one restore; here it precedes the
        // message so that the box doesn't open under a wait cursor.
        QApplication::restoreOverrideCursor();
        showError(QString::fromUtf8(e.what()));
        return;
    }
    QApplication::restoreOverrideCursor();
}

// An item view commits a cell editor when the editor loses focus. Clearing the focus of a widget
// inside the view therefore posts the typed value; focus on the view itself or elsewhere is left
// alone.
void TfrmClientBill::postPendingEdit()
{
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused != cxGridBilling->view() && cxGridBilling->view()->isAncestorOf(focused))
        focused->clearFocus();
}

void TfrmClientBill::PrintCustomerList()
{
    postPendingEdit();
    try {
        // The entries come from the grid as it stands, while notes and customer are read again.
        // The three tables are members, so the pointers passed to the preview stay valid after
        // this method returns.
        FillReportTable(m_printed, *cxGridBilling, m_fields);
        FillReportTable(m_notes, m_list.LoadClientNotes(m_account));
        FillReportTable(m_customer, m_list.LoadCustomer(m_account));
        PreviewListReport(m_report, m_ui, QStringLiteral("Customer Billing Report"), QStringLiteral("customerbill.fr3"),
                          QStringLiteral("Customer Billing Report"),
                          {{QStringLiteral("dbCustomerBill"), &m_printed},
                           {QStringLiteral("dbBillNotes"), &m_notes},
                           {QStringLiteral("dbCustomer"), &m_customer}});
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void TfrmClientBill::ApplyMonthlyRates()
{
    postPendingEdit();
    if (!AskYes(QString(), QStringLiteral("This will check the hours worked at a client and update the rates as required") +
                               kTwoLines + QStringLiteral("Do you wish to continue")))
        return;
    int changed = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        changed = m_list.ApplyMonthlyHourRates(m_account);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        showError(QStringLiteral("ERROR: Updating Rates ") + kTwoLines + FailureText(e));
        return;
    }
    QApplication::restoreOverrideCursor();
    // Reads the entries again before the count is reported, so the new rates are already in the
    // grid behind the message.
    reload();
    maker::ShowTaskMessage(QString(), QString(),
                           QStringLiteral("Operation completed") + kTwoLines + QStringLiteral("Total rows updated ") +
                               QString::number(changed),
                           maker::cbOK, maker::tiInformation, 0);
}

void TfrmClientBill::ResetGrid() { RestoreFactoryGridLayout(this, QStringLiteral("cxGridBilling")); }

// Accepting and rejecting both end here, so the pending edit and the layout are dealt with however
// the dialog is closed, while the grid still exists.
void TfrmClientBill::done(int result)
{
    postPendingEdit();
    SaveGridLayouts(this);
    QDialog::done(result);
}

bool TfrmClientBill::EnterMovesFocus() const { return !cxGridBilling->view()->hasFocus(); }

} // namespace desktop
