/*
 * Shows the entry window for a new customer and leaves the account code in m_result once the
 * customer is created. The constructor builds the boxes and puts this dialog as event filter on
 * them; the filter proposes an account code through m_form when the name box is left. The create
 * button gathers the boxes with Entry and passes them to m_form, which does the creation. Only
 * success closes the window as accepted, so a caller runs the dialog first and reads Result
 * afterwards.
 */
#include "ledger_pastel/finder/TfrmNewCustomer.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "maker/zynTaskDialog.h"

#include <exception>

namespace pastel {

namespace {

// The parent owns the new box, so nothing here deletes it; the object name is what lookups by name
// use.
QLineEdit* Edit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TfrmNewCustomer::TfrmNewCustomer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewCustomer"));
    setWindowTitle(QStringLiteral("Customer Creation"));
    auto* intro = new QLabel(QStringLiteral("Complete the basic details to create the Pastel customer account"), this);
    intro->setObjectName(QStringLiteral("Label9"));
    auto* form = new QFormLayout;
    edtName = Edit("edtName", this);
    edtAccountNo = Edit("edtAccountNo", this);
    form->addRow(QStringLiteral("Please enter customer/company name: "), edtName);
    form->addRow(QStringLiteral("Customer Account no: "), edtAccountNo);
    // Labels and object names count from 1 while the arrays count from 0: n = 0 gives
    // AddressLabel(1), "lblAddress1" and "edtAddress01".
    for (int n = 0; n < 5; ++n) {
        lblAddress[size_t(n)] = new QLabel(m_form.AddressLabel(n + 1), this);
        lblAddress[size_t(n)]->setObjectName(QStringLiteral("lblAddress%1").arg(n + 1));
        edtAddress[size_t(n)] = Edit("", this);
        edtAddress[size_t(n)]->setObjectName(QStringLiteral("edtAddress0%1").arg(n + 1));
        form->addRow(lblAddress[size_t(n)], edtAddress[size_t(n)]);
    }
    edtContact = Edit("edtContact", this);
    edtPhone = Edit("edtPhone", this);
    edtCell = Edit("edtCell", this);
    edtFaxNo = Edit("edtFaxNo", this);
    edtEmail = Edit("edtEmail", this);
    edtVatNo = Edit("edtVatNo", this);
    form->addRow(QStringLiteral("Contact name: "), edtContact);
    form->addRow(QStringLiteral("Telephone: "), edtPhone);
    form->addRow(QStringLiteral("Mobile nr: "), edtCell);
    form->addRow(QStringLiteral("Fax nr: "), edtFaxNo);
    form->addRow(QStringLiteral("Email address:"), edtEmail);
    form->addRow(QStringLiteral("VAT Reference: "), edtVatNo);

    btnOK = new QPushButton(QStringLiteral("Create..."), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // A QDialog presses an auto-default button when Enter is hit. Turning that off on both buttons
    // keeps Enter free for moving between boxes and prevents an early creation.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    // Has to come after the last box is made, since findChildren sees only those that exist; a box
    // added below this loop would miss the Enter handling.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &TfrmNewCustomer::CreateClicked);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_result.clear();
        reject();
    });
}

bool TfrmNewCustomer::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the name proposes the account code, replacing what the code box held; another
    // window taking the focus for a while is no leaving.
    if (watched == edtName && event->type() == QEvent::FocusOut) {
        // The reason tells a real move to another control from a switch of window or an opening
        // popup. Without the test, coming back from another program would find a hand-typed code
        // overwritten.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            edtAccountNo->setText(m_form.SuggestFor(edtName->text()));
    }
    // Enter in a box moves on to the next control, as in the other windows of the ledger.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Answering true swallows the key, so neither the box nor the dialog acts on it as
            // well. The focus event above is not swallowed and goes on to the box as usual.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Texts are passed on exactly as typed, without trimming or checks; judging them is left to
// m_form.
NewCustomerEntry TfrmNewCustomer::Entry() const
{
    NewCustomerEntry e;
    e.name = edtName->text();
    e.account = edtAccountNo->text();
    for (size_t n = 0; n < 5; ++n)
        e.address[n] = edtAddress[n]->text();
    e.contact = edtContact->text();
    e.phone = edtPhone->text();
    e.cell = edtCell->text();
    e.fax = edtFaxNo->text();
    e.email = edtEmail->text();
    e.vatNo = edtVatNo->text();
    return e;
}

void TfrmNewCustomer::CreateClicked()
{
    // Clearing first means that a failed attempt cannot leave a code behind for Result.
    m_result.clear();
    try {
        // Any outcome but Created keeps the window open with the boxes untouched, so the user can
        // correct the entry and try again. An exception does the same after showing its text.
        if (m_form.Create(Entry()) != NewCustomerOutcome::Created)
            return;
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
        return;
    }
    // Set before accept, because the caller reads Result as soon as exec returns.
    m_result = edtAccountNo->text();
    accept();
}

} // namespace pastel
