/*
 * Builds a Qt form from the control descriptions of a report dialog page and moves the edited
 * values back into them. The constructor creates the editors with MakeEditor, and accept reads
 * them with ReadEditor. Both switch on the control's kind, so the widget class made for a kind
 * must be the one cast to when reading. Editors and controls are paired by index, and the page is
 * held by reference, so it must outlive the window and keep its controls in place while the window
 * is open.
 */
#include "platform/report/DialogPageWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace platform::report {

namespace {

QWidget* MakeEditor(const DialogControl& c, QWidget* parent)
{
    using Kind = DialogControl::Kind;
    switch (c.kind) {
    case Kind::Label:
        // The caption wins; the text is shown when there is no caption.
        return new QLabel(c.caption.isEmpty() ? c.text : c.caption, parent);
    case Kind::Edit:
    case Kind::MaskEdit:
    case Kind::LookupComboBox:
        // A lookup is edited as its raw key in a plain line, which ReadEditor puts back into
        // keyValue instead of text.
        return new QLineEdit(c.kind == Kind::LookupComboBox ? c.keyValue : c.text, parent);
    case Kind::Memo: {
        auto* memo = new QPlainTextEdit(c.text, parent);
        memo->setMaximumHeight(80);
        return memo;
    }
    case Kind::DateEdit: {
        // An invalid date is shown as today, so pressing OK without touching the field stores
        // today's date in the page.
        auto* edit = new QDateEdit(c.date.isValid() ? c.date : QDate::currentDate(), parent);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return edit;
    }
    case Kind::CheckBox: {
        auto* box = new QCheckBox(c.caption, parent);
        box->setChecked(c.checked);
        return box;
    }
    case Kind::RadioButton: {
        auto* radio = new QRadioButton(c.caption, parent);
        // Qt makes radio buttons with the same parent exclude each other, and here the dialog is
        // the parent of every one, so checking one would clear the rest.
        radio->setAutoExclusive(false);
        radio->setChecked(c.checked);
        return radio;
    }
    case Kind::ListBox: {
        auto* list = new QListWidget(parent);
        list->addItems(c.items);
        // The items must be in the list before a row can be made current.
        list->setCurrentRow(c.itemIndex);
        list->setMaximumHeight(100);
        return list;
    }
    case Kind::ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->addItems(c.items);
        combo->setCurrentIndex(c.itemIndex);
        return combo;
    }
    }
    return new QLabel(parent);
}

void ReadEditor(QWidget* editor, DialogControl& c)
{
    using Kind = DialogControl::Kind;
    switch (c.kind) {
    case Kind::Label:
        break;
    case Kind::Edit:
    case Kind::MaskEdit:
        c.text = static_cast<QLineEdit*>(editor)->text();
        break;
    case Kind::LookupComboBox:
        c.keyValue = static_cast<QLineEdit*>(editor)->text();
        break;
    case Kind::Memo:
        c.text = static_cast<QPlainTextEdit*>(editor)->toPlainText();
        break;
    case Kind::DateEdit:
        c.date = static_cast<QDateEdit*>(editor)->date();
        break;
    case Kind::CheckBox:
    case Kind::RadioButton:
        c.checked = static_cast<QAbstractButton*>(editor)->isChecked();
        break;
    case Kind::ListBox:
        c.itemIndex = static_cast<QListWidget*>(editor)->currentRow();
        break;
    case Kind::ComboBox:
        c.itemIndex = static_cast<QComboBox*>(editor)->currentIndex();
        break;
    }
}

} // namespace

DialogPageWindow::DialogPageWindow(DialogPageDef& page, QWidget* parent) : QDialog(parent), m_page(page)
{
    setWindowTitle(page.caption.isEmpty() ? page.name : page.caption);
    auto* form = new QFormLayout(this);
    for (const DialogControl& c : page.controls) {
        QWidget* editor = MakeEditor(c, this);
        editor->setObjectName(c.name);
        // These kinds show their caption themselves, so the editor takes the whole row without a
        // label beside it.
        const bool captioned = c.kind == DialogControl::Kind::CheckBox || c.kind == DialogControl::Kind::RadioButton ||
                               c.kind == DialogControl::Kind::Label;
        if (captioned)
            form->addRow(editor);
        else
            form->addRow(c.caption.isEmpty() ? c.name : c.caption, editor);
        m_editors.push_back(editor);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void DialogPageWindow::accept()
{
    // The values are copied before the base class closes the dialog, so the page is up to date
    // when exec returns. Cancel goes through reject and leaves the page as it was.
    for (size_t i = 0; i < m_editors.size(); ++i)
        ReadEditor(m_editors[i], m_page.controls[i]);
    QDialog::accept();
}

bool RunDialogPage(DialogPageDef& page)
{
    DialogPageWindow window(page);
    return window.exec() == QDialog::Accepted;
}

} // namespace platform::report
