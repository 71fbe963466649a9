/*
 * Collects a database name, two folders and a grid of first users, and runs
 * TCreateDatabase::Create on them. During the run the creator reports through its log callback,
 * and addLine puts each line at the top of the memo and lets it paint. Create works on local
 * copies of the name and users, which are written back to the form afterwards so that changes to
 * them show. setBusy encloses the run and disables the buttons, so a second run cannot be started
 * from them meanwhile.
 */
#include "desktop/core/views/ufrmCreateDB.h"
#include "desktop/core/views/BrowseField.h"
#include "desktop/core/FBDefaultLibrary.h"

#include "maker/FolderDialog.h"
#include "maker/ZYNFiles.h"
#include "maker/ZYNForms.h"
#include "maker/zynTaskDialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace desktop {

namespace {
// The order has to match the header labels in the constructor and the field order gridUsers uses
// to fill InitialUser.
enum Column { colUserID, colPassword, colUserName, colEmail };

// The user grid's editors: the user id in upper case (30), the password hidden (20), the name (80).
class UserDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The length limits and upper case hold for what is typed in an editor; text that code puts in
    // a cell, as showUsers does, bypasses them.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Qt's default editor factory gives a line edit for text and for empty cells, but other
        // editors for numbers or booleans. The cast therefore needs the grid to hold text only.
        auto* edit = static_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!edit)
            return edit;
        switch (index.column()) {
        case colUserID:
            edit->setMaxLength(30);
            // textEdited fires for the user's edits and not for setText, so the handler does not
            // call itself. setText moves the cursor to the end, hence the saved position: typing x
            // between AB and CD gives ABXCD with the cursor still at 3, after the X.
            QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
                const int at = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(at);
            });
            break;
        case colPassword:
            edit->setMaxLength(20);
            edit->setEchoMode(QLineEdit::Password);
            break;
        case colUserName:
            edit->setMaxLength(80);
            break;
        default:
            break;
        }
        return edit;
    }

    // Shows one dot per character, so "abc" appears as three dots. Only the painting changes: the
    // cell keeps the real text, which gridUsers reads.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return m_hidden ? QString(value.toString().size(), QChar(0x25CF)) : QStyledItemDelegate::displayText(value, locale);
    }

    // Set only on the password column's delegate; the one for the other columns shows its text as
    // it is.
    bool m_hidden = false;
};

} // namespace

TfrmCreateDB::TfrmCreateDB(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCreateDB"));
    setWindowTitle(QStringLiteral("Create Database"));
    edtDBName = new QLineEdit(this);
    edtReport = new QLineEdit(this);
    edtPDF = new QLineEdit(this);
    QToolButton* reportButton = nullptr;
    QToolButton* pdfButton = nullptr;

    auto* form = new QFormLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(edtDBName);
    nameRow->addWidget(new QLabel(QStringLiteral("on ") + FBServerAddress, this));
    form->addRow(QStringLiteral("Enter path and database filename relative to Firebird server"), nameRow);
    form->addRow(QStringLiteral("Path to common report folders (leave empty to use local reports)"), WithBrowseButton(edtReport, &reportButton, this));
    form->addRow(QStringLiteral("Path to save PDF documents to (leave empty to use local pdf folder)"), WithBrowseButton(edtPDF, &pdfButton, this));

    grdUsers = new QTableWidget(0, 4, this);
    grdUsers->setObjectName(QStringLiteral("grdUsers"));
    grdUsers->setHorizontalHeaderLabels(
        {QStringLiteral("User ID"), QStringLiteral("Password"), QStringLiteral("User name"), QStringLiteral("Email Address")});
    grdUsers->horizontalHeader()->setStretchLastSection(true);
    // The view does not take ownership of a delegate; the grid as parent deletes it.
    grdUsers->setItemDelegate(new UserDelegate(grdUsers));
    auto* hidden = new UserDelegate(grdUsers);
    hidden->m_hidden = true;
    // A column's delegate takes precedence over the general one. It also creates that column's
    // editor, so password typing is hidden by the same class.
    grdUsers->setItemDelegateForColumn(colPassword, hidden);

    btnAdd = new QPushButton(QStringLiteral("&Add new"), this);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnCreate = new QPushButton(QStringLiteral("Create Database"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnDelete, btnCreate, btnClose}) {
        // Enter is used to move between fields and to finish a cell, so no button may become the
        // default and take it.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    memResult = new QPlainTextEdit(this);
    memResult->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Create initial users"), this));
    layout->addWidget(grdUsers);
    layout->addLayout(buttons);
    layout->addWidget(memResult);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmCreateDB::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmCreateDB::btnDeleteClick);
    connect(btnCreate, &QPushButton::clicked, this, &TfrmCreateDB::btnCreateClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The button pointers were filled by WithBrowseButton above, so these connections have to come
    // after the form rows.
    connect(reportButton, &QToolButton::clicked, this, [this] { selectFolder(edtReport); });
    connect(pdfButton, &QToolButton::clicked, this, [this] { selectFolder(edtPDF); });
    for (QLineEdit* edit : {edtDBName, edtReport, edtPDF})
        edit->installEventFilter(this);
    // The callback holds this, which is sound because creator is a member and goes with the
    // dialog.
    creator.log = [this](const QString& line) { addLine(line); };
    resize(720, 560);
}

bool TfrmCreateDB::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            maker::PostNextControl(this);
            return true;
        }
        // F5 does the same as the browse button, in the two folder fields only. That test also
        // makes the cast below valid.
        if (key == Qt::Key_F5 && (watched == edtReport || watched == edtPDF)) {
            selectFolder(static_cast<QLineEdit*>(watched));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Serves both folder fields; the field passed in selects the titles and receives the result.
void TfrmCreateDB::selectFolder(QLineEdit* edit)
{
    const bool reports = edit == edtReport;
    maker::TFolderDialog dialog;
    dialog.Title = reports ? QStringLiteral("Selected shared reports folder") : QStringLiteral("Selected PDF Export folder");
    dialog.Caption = reports ? QStringLiteral("Shared Reports folder") : QStringLiteral("Shared PDF Export folder");
    dialog.Options = maker::fdoBrowseForComputer | maker::fdoNewDialogStyle;
    if (!edit->text().isEmpty())
        dialog.Directory = edit->text();
    // Cancelling leaves the field as it was. A chosen folder is stored in the form PathToUNC
    // returns, which may differ from what was picked.
    if (dialog.Execute(this))
        edit->setText(maker::PathToUNC(dialog.Directory));
}

void TfrmCreateDB::addLine(const QString& line)
{
    // A separate cursor on the document leaves the memo's own cursor and selection alone.
    // Inserting at the start puts the newest line first: "A" and then "B" give "B", "A".
    QTextCursor cursor(memResult->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(line + QLatin1Char('\n'));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // the memo shows progress during the script
}

void TfrmCreateDB::btnAddClick()
{
    // The row count is also the index of the row about to be added: with 2 rows, the new one is
    // row 2.
    const int row = grdUsers->rowCount();
    grdUsers->insertRow(row);
    grdUsers->setCurrentCell(row, colUserID);
}

void TfrmCreateDB::btnDeleteClick()
{
    // The current row is -1 when no cell is current, and then nothing is removed.
    if (grdUsers->currentRow() >= 0)
        grdUsers->removeRow(grdUsers->currentRow());
}

QList<InitialUser> TfrmCreateDB::gridUsers() const
{
    QList<InitialUser> users;
    // A cell that was never filled has no item, so it is read as an empty string. Rows left blank
    // are not skipped: they reach Create as four empty strings.
    auto cell = [this](int row, int column) {
        const QTableWidgetItem* item = grdUsers->item(row, column);
        return item ? item->text() : QString();
    };
    for (int row = 0; row < grdUsers->rowCount(); ++row)
        users << InitialUser{cell(row, colUserID), cell(row, colPassword), cell(row, colUserName), cell(row, colEmail)};
    return users;
}

// Writes back the passwords alone, matched by position, so the grid rows have to be in the order
// gridUsers read them. The double bound covers lists of unequal length. setItem deletes the item
// it replaces.
void TfrmCreateDB::showUsers(const QList<InitialUser>& users)
{
    for (int row = 0; row < users.size() && row < grdUsers->rowCount(); ++row)
        grdUsers->setItem(row, colPassword, new QTableWidgetItem(users[row].password));
}

void TfrmCreateDB::setBusy(bool busy)
{
    for (QPushButton* b : {btnAdd, btnDelete, btnClose, btnCreate})
        b->setEnabled(!busy);
    // Override cursors form a stack, so each setBusy(true) needs exactly one setBusy(false).
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmCreateDB::btnCreateClick()
{
    memResult->clear();
    // It has to come before gridUsers, which would miss the open cell's text, and before setBusy,
    // as a disabled button cannot take the focus.
    btnCreate->setFocus(); // an open cell editor posts its text
    setBusy(true);
    QString name = edtDBName->text();
    QList<InitialUser> users = gridUsers();
    const bool created = creator.Create(name, edtReport->text(), edtPDF->text(), users);
    edtDBName->setText(name);
    showUsers(users);
    setBusy(false);
    // A refused name is tested first and shown as information with the creator's own text, not as
    // a failed creation. The beep is added when the name is blank.
    if (creator.nameRefused) {
        if (name.trimmed().isEmpty())
            QApplication::beep();
        maker::ShowTaskMessage(QString(), QString(), creator.errorText, maker::cbOK, maker::tiInformation, 0);
        return;
    }
    // The run can be long enough for the user to turn to another window, so this one asks to come
    // forward before the result is shown.
    raise();
    activateWindow();
    maker::ShowTaskMessage(QString(), QString(),
                           created ? QStringLiteral("New database has been created") : QStringLiteral("Error: Creating new database"),
                           maker::cbOK, created ? maker::tiInformation : maker::tiError, 0);
}

} // namespace desktop
