/*
 * Edits a dataset of attachment rows through a two-level tree and three editors below it. The
 * dataset inside m_rules holds the state: what is typed goes straight into its current row, and
 * the tree and editors are redrawn from it after an action. Moving to another entry, refreshing
 * and closing first post the pending edit, and a refused post stops them with the same row still
 * current. While the widgets are being filled, m_loading keeps their signals from being taken for
 * user actions.
 */
#include "desktop/reports/views/ufrmEmlAttachment.h"

#include "desktop/core/MasterData.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace desktop {

using platform::firebird::Dataset;

namespace {
// The item data role that holds an entry's SUBID, the link from a tree item back to its dataset
// row.
constexpr int kSubIdRole = Qt::UserRole;
} // namespace

TfrmEmlAttachment::TfrmEmlAttachment(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEmlAttachment"));
    setWindowTitle(QStringLiteral("Email Attachments"));
    chooseFile = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("Select file to attach to emails"), QString(),
                                            QStringLiteral("Any File (*)"));
    };
    auto* layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvAttachments"));
    m_tree->setHeaderLabels({QStringLiteral("Attachment Name")});
    m_tree->setRootIsDecorated(true);
    layout->addWidget(m_tree, 1);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_details = new QLineEdit(this);
    m_details->setObjectName(QStringLiteral("edtDetails"));
    form->addRow(QStringLiteral("Attachment Name:"), m_details);
    auto* fileRow = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtAttachment"));
    fileRow->addWidget(m_file, 1);
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Select file to attach to emails (F5)"));
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("Attachment File: "), fileRow);
    m_blocked = new QCheckBox(QStringLiteral("Block"), this);
    m_blocked->setObjectName(QStringLiteral("chkBlocked"));
    form->addRow(QString(), m_blocked);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    // Auto-default is switched off because a QDialog otherwise lets Enter press such a button.
    // Each button also goes into m_buttons, where button() finds it by caption, so changing a
    // caption changes the key for that lookup.
    const auto button = [this, buttons](const QString& caption, void (TfrmEmlAttachment::*slot)(), const QString& hint = {}) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        m_buttons.append(b);
    };
    button(QStringLiteral("Add Parent"), &TfrmEmlAttachment::AddParent, QStringLiteral("Add a parent or single attachment file"));
    button(QStringLiteral("Add Child"), &TfrmEmlAttachment::AddChild, QStringLiteral("Add an additional attachment to parent entry"));
    button(QStringLiteral("Save"), &TfrmEmlAttachment::Save);
    button(QStringLiteral("Cancel"), &TfrmEmlAttachment::Cancel);
    button(QStringLiteral("Delete..."), &TfrmEmlAttachment::Delete);
    button(QStringLiteral("Refresh"), &TfrmEmlAttachment::Refresh);
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(close);
    m_buttons.append(close);

    // textEdited comes from typing and not from setText(), so filling the editors in showEditors()
    // does not start an edit. A name cleared to nothing is written as null, not as an empty
    // string.
    connect(m_details, &QLineEdit::textEdited, this, [this](const QString& text) {
        setField(QStringLiteral("DETAILS"), text.isEmpty() ? QVariant() : QVariant(text));
    });
    // The file goes through m_rules instead of setField(), so the two guards of setField() are
    // repeated here.
    connect(m_file, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_loading && currentSubId() != 0)
            m_rules.SetAttachmentText(text);
    });
    for (QLineEdit* edit : {m_details, m_file})
        connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    // clicked is not sent by setChecked(), so only the user gets here. Save() posts the whole row,
    // which includes a name or file typed but not yet posted.
    connect(m_blocked, &QCheckBox::clicked, this, [this](bool on) {
        setField(QStringLiteral("BLOCKED"), on ? 1 : 0);
        Save(); // a click is stored at once
    });
    connect(browse, &QToolButton::clicked, this, &TfrmEmlAttachment::ChooseFile);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &TfrmEmlAttachment::ChooseFile);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { treeMoved(); });

    // The dataset has to be open and on its first row before showTree(), which takes the item to
    // select from the current row.
    m_rules.Open();
    m_rules.data().First();
    m_rules.FollowCurrentRow();
    showTree();
    resize(560, 460);
}

// Compares the caption exactly, with its dots, as in "Delete...", and gives null when none
// matches.
QPushButton* TfrmEmlAttachment::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// A new row that is still being inserted may have a negative record number, so the Insert state
// counts as having a row too. Callers take 0 to mean that there is nothing to edit.
qint64 TfrmEmlAttachment::currentSubId()
{
    const Dataset& d = m_rules.data();
    if (!d.Active() || (d.RecNo() < 0 && d.state() != Dataset::State::Insert))
        return 0;
    return d.FieldByName(QStringLiteral("SUBID")).AsInt64();
}

// Relies on Entries() giving a parent directly before its children, since an entry is compared
// only with the latest top-level item. With SUBIDs 1, 2, 3, 4 and main ids 1, 1, 1, 4, entries 2
// and 3 go under 1, and 4 starts a new top-level item. A child that does not follow its parent is
// shown at the top level.
void TfrmEmlAttachment::showTree()
{
    // Clearing the tree and selecting an item both emit currentItemChanged; without the flag
    // treeMoved() would post and move rows in the middle of the rebuild.
    m_loading = true;
    m_tree->clear();
    const qint64 current = currentSubId();
    QTreeWidgetItem* parentItem = nullptr;
    QTreeWidgetItem* currentItem = nullptr;
    for (const AttachmentEntry& e : m_rules.Entries()) {
        const bool child = parentItem && e.mainId == parentItem->data(0, kSubIdRole).toLongLong();
        auto* item = child ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
        item->setText(0, e.details);
        item->setData(0, kSubIdRole, e.subId);
        if (!child)
            parentItem = item;
        if (e.subId == current)
            currentItem = item;
    }
    m_tree->expandAll();
    if (currentItem)
        m_tree->setCurrentItem(currentItem);
    m_loading = false;
    // Called after the flag is cleared, because showEditors() sets and clears the same flag itself
    // and does not restore an earlier value.
    showEditors();
}

void TfrmEmlAttachment::showEditors()
{
    m_loading = true;
    const Dataset& d = m_rules.data();
    const bool hasRow = currentSubId() != 0;
    for (QWidget* w : {static_cast<QWidget*>(m_details), static_cast<QWidget*>(m_file), static_cast<QWidget*>(m_blocked)})
        w->setEnabled(hasRow);
    m_details->setText(hasRow ? d.FieldByName(QStringLiteral("DETAILS")).AsString() : QString());
    m_file->setText(hasRow ? d.FieldByName(QStringLiteral("ATTACHMENT")).AsString() : QString());
    m_blocked->setChecked(hasRow && d.FieldByName(QStringLiteral("BLOCKED")).AsInteger() == 1);
    m_loading = false;
}

// Turns a move in the tree into a move in the dataset, posting the row being left first. Going
// from SUBID 5 to 8 saves 5, moves to 8 and redraws; if the save is refused, the redraw selects 5
// again, because the dataset never left it.
void TfrmEmlAttachment::treeMoved()
{
    if (m_loading)
        return;
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    // Kept as a number because showTree() deletes the items.
    const qint64 target = item->data(0, kSubIdRole).toLongLong();
    if (target == currentSubId() && !Editing(m_rules.data()))
        return;
    if (!m_rules.Save()) { // the refused row keeps the focus, its error shown
        showTree();
        return;
    }
    m_rules.MoveToEntry(target);
    showTree();
}

// Puts the row into edit mode at the first change and leaves an edit already under way alone.
// Nothing is posted here; that waits for Save() or for one of the actions that save first.
void TfrmEmlAttachment::setField(const QString& field, const QVariant& value)
{
    if (m_loading || currentSubId() == 0)
        return;
    Dataset& d = m_rules.data();
    if (!Editing(d))
        d.Edit();
    d.SetField(field, value);
}

void TfrmEmlAttachment::AddParent()
{
    m_rules.AddParent();
    showTree();
    m_details->setFocus();
}

void TfrmEmlAttachment::AddChild()
{
    m_rules.AddChild();
    showTree();
    m_details->setFocus();
}

void TfrmEmlAttachment::Save()
{
    m_rules.Save();
    showTree();
}

void TfrmEmlAttachment::Cancel()
{
    m_rules.Cancel();
    m_rules.FollowCurrentRow();
    showTree();
}

void TfrmEmlAttachment::Delete()
{
    // The current row is followed again only when the deletion was really carried out.
    if (m_rules.DeleteAsked())
        m_rules.FollowCurrentRow();
    showTree();
}

void TfrmEmlAttachment::Refresh()
{
    // The pending edit is posted before the rows are read again. If it is refused, the dataset is
    // not refreshed and the row stays current for correction.
    if (!m_rules.Save()) {
        showTree();
        return;
    }
    m_rules.data().Refresh();
    m_rules.data().First();
    m_rules.FollowCurrentRow();
    showTree();
}

void TfrmEmlAttachment::ChooseFile()
{
    if (currentSubId() == 0)
        return;
    const QString file = chooseFile(this);
    if (file.isEmpty())
        return; // a cancelled dialog changes nothing
    m_rules.SetAttachmentFile(file);
    showTree();
}

// The Close button, the window's close box and Esc all end up here through QDialog. Returning
// without calling the base method is what keeps the window open after a refused post, and the
// dataset is closed only once nothing is pending.
void TfrmEmlAttachment::done(int result)
{
    if (!m_rules.Save()) { // what was typed stays to be put right
        showTree();
        return;
    }
    m_rules.Close();
    QDialog::done(result);
}

void TfrmEmlAttachment::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild(); // Enter never closes this window
        return;
    }
    QDialog::keyPressEvent(event);
}

// Only the first showing places the window, 30 pixels below the top of the parent's area, with its
// horizontal position kept: a parent at screen height 100 gives 130. Later showings leave it where
// the user put it.
void TfrmEmlAttachment::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        if (parentWidget())
            move(x(), parentWidget()->mapToGlobal(QPoint(0, 30)).y());
    }
}

} // namespace desktop
