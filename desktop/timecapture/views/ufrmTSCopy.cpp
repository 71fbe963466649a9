/*
 * Runs the dialog that copies a timesheet entry. LoadEntry reads the source entry into
 * m_copy.values and showValues puts those into the editors; CopyTimesheet goes the other way, has
 * m_copy check the values and then write them through the timesheet window's rules. The dialog
 * keeps only a reference to those rules, so the TSEntry passed in must outlive it. Enter, F5 and
 * Delete are handled here instead of by the standard dialog keys.
 */
#include "desktop/timecapture/views/ufrmTSCopy.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/Finder.h"
#include "desktop/core/views/SpellCheckEditors.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/core/views/ufrmFinder.h"
#include "maker/zynTaskDialog.h"
#include "platform/security/views/FormPolicyEffects.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace desktop {

namespace {

// Makes a line editor that turns typing into capitals as it goes. setText puts the cursor at the
// end, so its place is saved and restored: typing x between AB and CD gives ABxCD with the cursor
// at 3, and after the change ABXCD still has it at 3. setText does not emit textEdited, so the
// handler does not call itself.
QLineEdit* upperCaseEditor(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
        const int cursor = e->cursorPosition();
        e->setText(text.toUpper());
        e->setCursorPosition(cursor);
    });
    return e;
}

// Does not look at whether the text read as a value, so it is meant for use after AcceptTyped has
// passed the dialog.
template <class T>
Nullable<T> typedValue(const TypedEdit* editor)
{
    return Nullable<T>::fromVariant(editor->typed().value);
}

} // namespace

TfrmTSCopy::TfrmTSCopy(TSEntry& window, QWidget* parent) : QDialog(parent), m_window(window)
{
    setObjectName(QStringLiteral("frmTSCopy"));
    setWindowTitle(QStringLiteral("Copy Timesheet Entry"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* form = new QFormLayout;
    edtEmployee = upperCaseEditor(this, "edtEmployee", 20);
    // Lets eventFilter below see F5 and Delete before the line editor handles them.
    edtEmployee->installEventFilter(this);
    btnFindEmployee = new QToolButton(this);
    btnFindEmployee->setObjectName(QStringLiteral("btnFindEmployee"));
    btnFindEmployee->setText(QStringLiteral("..."));
    // Keeps the button out of the Tab and Enter path, and a click on it leaves the focus in the
    // editor.
    btnFindEmployee->setFocusPolicy(Qt::NoFocus);
    auto* employeeRow = new QHBoxLayout;
    employeeRow->addWidget(edtEmployee);
    employeeRow->addWidget(btnFindEmployee);
    form->addRow(QStringLiteral("Employee ID: "), employeeRow);
    edtBillNo = upperCaseEditor(this, "edtBillNo", 8);
    form->addRow(QStringLiteral("Bill Nr: "), edtBillNo);
    edtWorkDate = new TypedEdit(ValueKind::Date, QStringLiteral("Work date: "), this);
    edtWorkDate->setObjectName(QStringLiteral("edtWorkDate"));
    edtStart = new TypedEdit(ValueKind::Time, QStringLiteral("Start time: "), this);
    edtStart->setObjectName(QStringLiteral("edtStart"));
    edtEnd = new TypedEdit(ValueKind::Time, QStringLiteral("End Time: "), this);
    edtEnd->setObjectName(QStringLiteral("edtEnd"));
    for (TypedEdit* e : {edtWorkDate, edtStart, edtEnd})
        form->addRow(e->caption(), e);
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    memNotes->setLineWrapMode(QPlainTextEdit::NoWrap); // both scroll bars
    memNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form->addRow(QStringLiteral("Notes: "), memNotes);
    CheckSpellingAsYouType(memNotes);

    btnCopy = new QPushButton(QStringLiteral("Copy Timesheet..."), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnCopy, btnCancel})
        b->setAutoDefault(false); // Enter moves between the editors
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnFindEmployee, &QToolButton::clicked, this, [this] { FindEmployee(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { CopyTimesheet(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 360);
}

// The spelling check is detached here, while memNotes still exists; child widgets are deleted only
// later, by the QWidget destructor.
TfrmTSCopy::~TfrmTSCopy() { StopCheckingSpelling(memNotes); }

void TfrmTSCopy::LoadEntry(qint64 id)
{
    try {
        m_copy.LoadEntry(id);
    } catch (const std::exception& error) {
        maker::ShowTaskMessage(QString(), QString::fromUtf8(error.what()), QString(), maker::cbOK, maker::tiInformation, 0);
    }
    // Runs after a failed read as well, so the editors show whatever m_copy.values holds then.
    showValues();
}

void TfrmTSCopy::showValues()
{
    const TSCopyValues& v = m_copy.values;
    edtEmployee->setText(v.employeeId);
    edtBillNo->setText(v.billNo);
    edtWorkDate->setValue(v.workDate.toVariant());
    edtStart->setValue(v.timeStart.toVariant());
    edtEnd->setValue(v.timeEnd.toVariant());
    memNotes->setPlainText(v.notes);
}

void TfrmTSCopy::FindEmployee()
{
    // FinderSelection is shared between finders, so it is emptied first; otherwise an earlier
    // choice could be taken for this one.
    FinderSelection.clear();
    TfrmFinder finder(this);
    finder.SetFinderType(fkEmployees);
    if (finder.exec() != QDialog::Accepted || FinderSelection.isEmpty())
        return;
    // The ID is taken before its name is looked up; a failing lookup costs only the tooltip.
    edtEmployee->setText(FinderSelection);
    try {
        edtEmployee->setToolTip(GetEmployeeName(FinderSelection));
    } catch (const std::exception& error) {
        edtEmployee->setToolTip(QString());
        maker::ShowTaskMessage(QString(), QString::fromUtf8(error.what()), QString(), maker::cbOK, maker::tiInformation, 0);
    }
}

void TfrmTSCopy::CopyTimesheet()
{
    if (!AcceptTyped(this))
        return; // the refused text stays to be put right
    TSCopyValues& v = m_copy.values;
    v.employeeId = edtEmployee->text();
    v.billNo = edtBillNo->text();
    v.workDate = typedValue<QDate>(edtWorkDate);
    v.timeStart = typedValue<QTime>(edtStart);
    v.timeEnd = typedValue<QTime>(edtEnd);
    v.notes = memNotes->toPlainText();
    // Check works on m_copy.values and may change them, which is why the bill number is shown
    // again before a refusal returns. On a refusal the dialog stays open with the typed values.
    const bool go = m_copy.Check();
    edtBillNo->setText(v.billNo); // a number assigned on the way shows
    if (!go)
        return;
    // Override cursors stack, so this call needs exactly one matching restore after the write.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_copy.Write(m_window); // its outcome is shown; the dialog closes either way
    QGuiApplication::restoreOverrideCursor();
    accept();
}

// Enter presses a focused button or moves on to the next editor. It is swallowed in each case, so
// QDialog never gets to press a default button with it.
void TfrmTSCopy::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            platform::security::PressAsUser(button);
        else if (!qobject_cast<QPlainTextEdit*>(focusWidget()))
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes
}

// Delete empties the whole employee ID with its tooltip, not just one character. Returning true
// stops the editor from handling the key as well.
bool TfrmTSCopy::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtEmployee && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F5) {
            FindEmployee();
            return true;
        }
        if (key == Qt::Key_Delete) {
            edtEmployee->clear();
            edtEmployee->setToolTip(QString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace desktop
