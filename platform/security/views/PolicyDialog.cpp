/*
 * Shows the policy of one form as a grid of check boxes and keeps the ticks in m_editor until OK.
 * fill builds the grid from the editor, ticked carries each change by the user back to it, and
 * addPermission extends the editor and has fill build the grid anew. Rows follow the order of
 * Items() and permission columns that of Permissions(), so position alone links a cell to its
 * data. m_filling tells the program's own cell changes from the user's.
 */
#include "platform/security/views/PolicyDialog.h"
#include "platform/security/views/CheckList.h"

#include "maker/zynTaskDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

namespace platform::security {

namespace {
// Without Qt::ItemIsEditable the cell can be ticked, but no text can be typed into it.
QTableWidgetItem* tick(bool on)
{
    auto* cell = new QTableWidgetItem;
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    cell->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return cell;
}

void showError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
}
} // namespace

PolicyDialog::PolicyDialog(SecurityStore& store, const QString& formName, QList<FormItem> items, const QString& caption,
                           QWidget* parent)
    : QDialog(parent), m_editor(store, formName, std::move(items))
{
    setObjectName(QStringLiteral("PolicyDialog"));
    setWindowTitle(caption);
    grdPolicy = new QTableWidget(this);
    grdPolicy->setObjectName(QStringLiteral("grdPolicy"));
    grdPolicy->verticalHeader()->hide();
    grdPolicy->setSelectionMode(QAbstractItemView::SingleSelection);
    edtPermission = new QLineEdit(this);
    edtPermission->setObjectName(QStringLiteral("edtPermission"));
    edtPermission->setMaxLength(255);
    btnAddPermission = new QPushButton(QStringLiteral("&Add permission"), this);
    btnAddPermission->setObjectName(QStringLiteral("btnAddPermission"));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);

    auto* label = new QLabel(QStringLiteral("Tick the &permissions that allow each item; a user without any of them finds "
                                            "it disabled, or hidden where ticked so."),
                             this);
    label->setWordWrap(true);
    label->setBuddy(grdPolicy);
    auto* add = new QHBoxLayout;
    auto* newLabel = new QLabel(QStringLiteral("&New permission"), this);
    newLabel->setBuddy(edtPermission);
    add->addWidget(newLabel);
    add->addWidget(edtPermission, 1);
    add->addWidget(btnAddPermission);
    auto* root = new QVBoxLayout(this);
    root->addWidget(label);
    root->addWidget(grdPolicy, 1);
    root->addLayout(add);
    root->addLayout(buttons);

    // Connected before the first fill, so m_filling has to keep that fill's own changes out of
    // ticked.
    connect(grdPolicy, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) { ticked(cell); });
    connect(btnAddPermission, &QPushButton::clicked, this, [this] { addPermission(); });
    connect(edtPermission, &QLineEdit::returnPressed, this, [this] { addPermission(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return in edtPermission adds the permission. QDialog also clicks its default button on that
    // key; were that btnOK, the policy would be saved and the dialog closed.
    NoDefaultButton(this);
    resize(760, 520);
    fill();
    grdPolicy->setFocus();
    grdPolicy->setCurrentCell(0, kHideColumn);
}

void PolicyDialog::fill()
{
    // Setting a cell raises itemChanged; the flag makes ticked ignore it, and the rollback resets
    // the flag however fill ends.
    const QScopedValueRollback filling(m_filling, true);
    const QStringList& permissions = m_editor.Permissions();
    const QList<FormItem>& items = m_editor.Items();
    grdPolicy->clear();
    // With 3 permissions the grid has 2 + 3 = 5 columns, and permission p stands in column 2 + p.
    grdPolicy->setColumnCount(kFirstPermissionColumn + static_cast<int>(permissions.size()));
    grdPolicy->setRowCount(static_cast<int>(items.size()));
    QStringList headers = {QStringLiteral("Item"), QStringLiteral("Hide when refused")};
    headers += permissions;
    grdPolicy->setHorizontalHeaderLabels(headers);
    for (int row = 0; row < items.size(); ++row) {
        const FormItem& item = items[row];
        // An item without a caption is listed by its object name, which the tooltip gives for the
        // others too.
        auto* caption = new QTableWidgetItem(item.caption.isEmpty() ? item.name : item.caption);
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        caption->setToolTip(item.name);
        grdPolicy->setItem(row, kItemColumn, caption);
        grdPolicy->setItem(row, kHideColumn, tick(m_editor.Action(item.name) == RefusedAction::Hide));
        for (int p = 0; p < permissions.size(); ++p)
            grdPolicy->setItem(row, kFirstPermissionColumn + p, tick(m_editor.Allows(item.name, permissions[p])));
    }
    grdPolicy->resizeColumnsToContents();
}

void PolicyDialog::ticked(QTableWidgetItem* cell)
{
    if (m_filling || cell->column() == kItemColumn)
        return;
    // The row number serves as the index into Items(), so the grid must stay unsorted.
    const QString item = m_editor.Items().at(cell->row()).name;
    const bool on = cell->checkState() == Qt::Checked;
    // The permission branch undoes the column offset of fill: column 4 is Permissions().at(4 - 2),
    // the third one. An unticked hide column means Disable.
    if (cell->column() == kHideColumn)
        m_editor.SetAction(item, on ? RefusedAction::Hide : RefusedAction::Disable);
    else
        m_editor.SetAllows(item, m_editor.Permissions().at(cell->column() - kFirstPermissionColumn), on);
}

void PolicyDialog::addPermission()
{
    try {
        m_editor.AddPermission(edtPermission->text());
    } catch (const SecurityError& e) {
        showError(e);
        edtPermission->setFocus(); // what was typed stays for correcting
        return;
    }
    edtPermission->clear();
    // Read before fill, which may drop the current cell. Without a current cell currentRow is -1,
    // and the first row is used.
    const int row = std::max(grdPolicy->currentRow(), 0);
    fill();
    grdPolicy->setFocus();
    grdPolicy->setCurrentCell(row, grdPolicy->columnCount() - 1);
}

void PolicyDialog::save()
{
    try {
        m_editor.Save();
    } catch (const std::exception& e) {
        showError(e); // the dialog stays open with every tick
        return;
    }
    // Reached only when Save did not throw, so an accepted dialog means a stored policy.
    accept();
}

} // namespace platform::security
