/*
 * Lists queued and sent e-mails in a grid, lets the user tick them as sent, opens their documents
 * and starts the sending. Choosing a mailbox sets m_box and calls Reload, which fills m_names and
 * m_rows; showRows then passes these copies to the grid. The "Email Sent" box mirrors the focused
 * row, and a click on it or the space bar in the grid stores the opposite state through
 * setFocusedSent.
 */
#include "desktop/reports/views/ufrmEmailSend.h"

#include "desktop/core/MasterData.h"
#include "desktop/core/QueuedEmail.h"
#include "desktop/core/views/GridLayouts.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace desktop {

using platform::ui::ColumnKind;

namespace {

constexpr int kHeaderHeight = 38;
// Names the grid object and also tells ResetGrid which layout to restore, so both uses must stay
// the same.
const QString kGridName = QStringLiteral("cxGridEmail");

QList<platform::ui::GridColumn> queueColumns()
{
    return {{.field = "EMAILSENT", .caption = "Email Sent", .width = 60, .kind = ColumnKind::Check},
            {.field = "ACCOUNT", .caption = "Account Nr", .width = 80},
            {.field = "NAME", .caption = "Name", .width = 160},
            {.field = "DOCSEMAIL", .caption = "Email address for Documents", .width = 170},
            {.field = "EMAIL", .caption = "Email Address", .width = 150},
            {.field = "DOCUMENTTYPE", .caption = "Document type", .width = 90},
            {.field = "ATTACHFILE", .caption = "Fee Document", .width = 220},
            {.field = "EMAILDATE", .caption = "Email Date", .width = 80},
            {.field = "DETAILS", .caption = "Email Attachment", .width = 120},
            {.field = "CREATEDBY", .caption = "Created by ", .width = 80},
            {.field = "CREATEDON", .caption = "Created On", .width = 120}};
}

const QString kNoAddress = QStringLiteral("No e-mail address: not sent");

// The rows of the grid; the e-mail date shows as dd/mm/yyyy, and a queued row whose customer has no
// address says so in place of the document address.
std::vector<QVariantList> gridRows(const platform::firebird::ReadTable& table)
{
    // Columns are found by name, so their order in the read does not matter. EMAILSENT, DOCSEMAIL
    // and EMAIL must be among them, as their positions are used below without a check.
    std::vector<QVariantList> rows;
    const int dateColumn = static_cast<int>(table.names().indexOf(QStringLiteral("EMAILDATE")));
    const int sentColumn = static_cast<int>(table.names().indexOf(QStringLiteral("EMAILSENT")));
    const int docsColumn = static_cast<int>(table.names().indexOf(QStringLiteral("DOCSEMAIL")));
    const int emailColumn = static_cast<int>(table.names().indexOf(QStringLiteral("EMAIL")));
    for (int r = 0; r < table.size(); ++r) {
        QVariantList row;
        for (int c = 0; c < table.names().size(); ++c) {
            const auto field = table.field(r, c);
            if (c == dateColumn && !field.IsNull())
                row << field.Value().toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
            else
                row << (field.IsNull() ? QVariant() : field.Value());
        }
        // Both address fields must be blank: a row with only EMAIL filled keeps its empty document
        // address. The text goes into the grid's copy, not into the table read.
        if (table.field(r, sentColumn).AsInteger() == 0 && table.field(r, docsColumn).AsString().trimmed().isEmpty()
            && table.field(r, emailColumn).AsString().trimmed().isEmpty())
            row[docsColumn] = kNoAddress;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TfrmEmailSend::TfrmEmailSend(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmEmailSend"));
    setWindowTitle(QStringLiteral("Fee eMail Documents"));
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);

    m_mailboxes = new QListWidget(this);
    m_mailboxes->setObjectName(QStringLiteral("lstMailbox"));
    m_mailboxes->addItems({QStringLiteral("Outbox"), QStringLiteral("Sent Items")});
    m_mailboxes->setMaximumWidth(140);
    body->addWidget(m_mailboxes);

    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    m_grid = new platform::ui::DataGrid(this);
    m_grid->setObjectName(kGridName);
    // Gives the grid its columns before there are any rows, so that LoadGridLayouts finds them
    // further down and showRows can hand them on.
    m_grid->showRows({}, {}, queueColumns());
    m_grid->setFilterRowVisible(true);
    m_grid->view()->horizontalHeader()->setMinimumHeight(kHeaderHeight);
    // The view gets key presses before this window does, so the space bar has to be caught by a
    // filter.
    m_grid->view()->installEventFilter(this);
    right->addWidget(m_grid, 1);
    m_sent = new QCheckBox(QStringLiteral("Email Sent"), this);
    m_sent->setObjectName(QStringLiteral("chkEmailSent"));
    right->addWidget(m_sent);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [this, buttons](const QString& caption, auto slot) {
        auto* b = new QPushButton(caption, this);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("Send emails..."), &TfrmEmailSend::SendEmails)->setObjectName(QStringLiteral("btnSend"));
    button(QStringLiteral("Open selected document..."), &TfrmEmailSend::OpenDocument)->setObjectName(QStringLiteral("btnOpen"));
    QPushButton* reset = button(QString(), &TfrmEmailSend::ResetGrid);
    reset->setObjectName(QStringLiteral("btnReset"));
    reset->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    reset->setToolTip(QStringLiteral("Reset Grid"));
    m_saveLocal = new QCheckBox(QStringLiteral("Save emails as local EML file"), this);
    m_saveLocal->setObjectName(QStringLiteral("chkSaveLocal"));
    m_saveLocal->setChecked(LoadSaveEmlLocal());
    buttons->addWidget(m_saveLocal);
    buttons->addStretch();
    button(QStringLiteral("Close"), [this] { platform::ui::ChildFrame(this)->close(); })->setObjectName(QStringLiteral("btnClose"));

    connect(m_mailboxes, &QListWidget::currentRowChanged, this, [this] { mailboxChanged(); });
    connect(m_grid, &platform::ui::DataGrid::focusedRowChanged, this, [this] { showFocusedRow(); });
    // clicked comes from the user only, not from setChecked, so moving to another row does not
    // write to the database.
    connect(m_sent, &QCheckBox::clicked, this, [this](bool on) { setFocusedSent(on); });
    LoadGridLayouts(this);
    // Must come after the connections: the change of row from none to 0 calls mailboxChanged,
    // which does the first read.
    m_mailboxes->setCurrentRow(0); // the Outbox first
    resize(1100, 480);
}

void TfrmEmailSend::mailboxChanged()
{
    for (int i = 0; i < m_mailboxes->count(); ++i)
        m_mailboxes->item(i)->setIcon(style()->standardIcon(i == m_mailboxes->currentRow() ? QStyle::SP_DirOpenIcon
                                                                                          : QStyle::SP_DirClosedIcon));
    // The mailbox is derived from the caption shown in the list, so renaming an item there also
    // affects MailboxOf.
    if (QListWidgetItem* item = m_mailboxes->currentItem())
        m_box = MailboxOf(item->text());
    Reload();
}

void TfrmEmailSend::Reload()
{
    try {
        // Names and rows are replaced only after the read has succeeded. If it fails, the error is
        // shown and the earlier rows stay in the grid.
        const platform::firebird::ReadTable rows = ReadMailbox(m_box);
        m_names = rows.names();
        m_rows = gridRows(rows);
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
    }
    showRows();
}

void TfrmEmailSend::showRows()
{
    // Hands back the columns the grid has now instead of queueColumns(), so a reload does not
    // start again from the built-in list.
    m_grid->showRows(m_names, m_rows, m_grid->model()->columns());
    showFocusedRow();
}

void TfrmEmailSend::showFocusedRow()
{
    // The box is only being set to match the row here, so its signals are held back.
    const QSignalBlocker block(m_sent);
    m_sent->setEnabled(m_grid->hasFocusedRow());
    m_sent->setChecked(m_grid->focusedValue(QStringLiteral("EMAILSENT")).toInt() == 1);
}

// Stores the new state first and changes the grid's copy only when that has worked.
void TfrmEmailSend::setFocusedSent(bool sent)
{
    if (!m_grid->hasFocusedRow())
        return;
    const QVariant id = m_grid->focusedValue(QStringLiteral("ID"));
    try {
        SetEmailSent(id, sent);
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
        // The click has already changed the box, so it is set back to the value the row still has.
        showFocusedRow();
        return;
    }
    // The row stays in this mailbox, ticked as stored, until the mailbox is read again.
    const qsizetype idColumn = m_names.indexOf(QStringLiteral("ID"));
    const qsizetype sentColumn = m_names.indexOf(QStringLiteral("EMAILSENT"));
    for (QVariantList& row : m_rows)
        if (row[idColumn] == id)
            row[sentColumn] = sent ? 1 : 0;
    // showRows refills the grid, so the shown position is noted and focused again. It is checked
    // against the new count because the filter row may now hide the changed row: with the last of
    // 5 shown rows gone, position 4 no longer exists.
    const int shownRow = m_grid->view()->currentIndex().row();
    showRows();
    if (shownRow >= 0 && shownRow < m_grid->shownRowCount())
        m_grid->focusRow(shownRow);
    showFocusedRow();
}

void TfrmEmailSend::SendEmails()
{
    if (!HasQueuedEmails()) {
        ShowNothingToSend();
        return;
    }
    SendQueuedEmails(m_saveLocal->isChecked(), mailContext); // shows its own errors
    // Sending changes what is queued, so an open Outbox is read again; Sent Items is read when it
    // is next chosen.
    if (m_box == Mailbox::Outbox)
        Reload();
}

void TfrmEmailSend::OpenDocument()
{
    const QString file = m_grid->focusedValue(QStringLiteral("ATTACHFILE")).toString().trimmed();
    if (file.isEmpty() || !QFile::exists(file))
        return; // a document no longer there is not opened
    // An empty reason means the document may be opened; otherwise the reason is shown and nothing
    // is started.
    if (const QString reason = RefusedDocumentReason(file); !reason.isEmpty()) {
        ShowFailure(reason);
        return;
    }
    maker::ShellExecuteVerb(file, QString(), QString(), QStringLiteral("open"));
}

void TfrmEmailSend::ResetGrid()
{
    RestoreFactoryGridLayout(this, kGridName);
}

void TfrmEmailSend::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        platform::ui::ChildFrame(this)->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmEmailSend::eventFilter(QObject* watched, QEvent* event)
{
    // The box is enabled only with a focused row and shows that row's state, so its opposite is
    // the state to store. Returning true keeps the view from also handling the key.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && m_sent->isEnabled()) {
        setFocusedSent(!m_sent->isChecked());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmEmailSend::closeEvent(QCloseEvent* event)
{
    // The choice is read back by the constructor next time. A failure is reported, but the grid
    // layout is still saved and the window closes.
    try {
        StoreSaveEmlLocal(m_saveLocal->isChecked());
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
    }
    SaveGridLayouts(this);
    QWidget::closeEvent(event);
}

void TfrmEmailSend::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    platform::ui::PlaceAtTop(this, &m_shown);
}

} // namespace desktop
