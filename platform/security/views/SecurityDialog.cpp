/*
 * Edits users, groups and permissions on two tabs and passes each tick to m_model as it is made,
 * so Close has nothing left to store. fillUsers and fillGroups load the lists of names; a change
 * of the current row there calls showUser or showGroup, which read the check lists anew from the
 * model. Ticks go through userTicked and groupTicked to attempt, which reports a failure and
 * reloads the check lists of both pages. m_filling keeps such reloads from being taken for ticks.
 * Both pages have to be built before the filling starts, since fillGroups also refreshes the users
 * page.
 */
#include "platform/security/views/SecurityDialog.h"
#include "platform/security/views/CheckList.h"

#include "maker/zynTaskDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

namespace platform::security {

namespace {
QListWidget* list(const char* name, QWidget* parent)
{
    auto* w = new QListWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A list under its caption; the caption's mnemonic focuses the list.
QVBoxLayout* captioned(const QString& caption, QWidget* list)
{
    auto* column = new QVBoxLayout;
    // The label has no parent here; it gets the page as its parent when the caller adds this
    // column to the page's layout.
    auto* label = new QLabel(caption);
    label->setBuddy(list);
    column->addWidget(label);
    column->addWidget(list);
    return column;
}
} // namespace

SecurityDialog::SecurityDialog(SecurityStore& store, QWidget* parent) : QDialog(parent), m_model(store)
{
    setObjectName(QStringLiteral("ZYNSecurityDLG"));
    setWindowTitle(QStringLiteral("Users and Permissions Management"));
    pages = new QTabWidget(this);
    pages->addTab(buildUsersPage(), QStringLiteral("&Users"));
    pages->addTab(buildGroupsPage(), QStringLiteral("&Groups"));
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* root = new QVBoxLayout(this);
    root->addWidget(pages);
    root->addWidget(close);
    NoDefaultButton(this);
    resize(720, 440);
    fillUsers();
    fillGroups(QString());
    lstUsers->setFocus();
}

QWidget* SecurityDialog::buildUsersPage()
{
    auto* page = new QWidget(this);
    lstUsers = list("lstUsers", page);
    lstUserGroups = list("lstUserGroups", page);
    lstUserPermissions = list("lstUserPermissions", page);
    auto* row = new QHBoxLayout(page);
    row->addLayout(captioned(QStringLiteral("U&ser"), lstUsers), 2);
    row->addLayout(captioned(QStringLiteral("&Member of"), lstUserGroups), 1);
    row->addLayout(captioned(QStringLiteral("&Permissions of the user"), lstUserPermissions), 2);
    // Connected before the list is filled, so the first setCurrentRow in fillUsers already shows
    // that user.
    connect(lstUsers, &QListWidget::currentRowChanged, this, [this] { showUser(); });
    connect(lstUserGroups, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { userTicked(item); });
    connect(lstUserPermissions, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { userTicked(item); });
    return page;
}

QWidget* SecurityDialog::buildGroupsPage()
{
    auto* page = new QWidget(this);
    lstGroups = list("lstGroups", page);
    lstGroupPermissions = list("lstGroupPermissions", page);
    edtGroupName = new QLineEdit(page);
    edtGroupName->setObjectName(QStringLiteral("edtGroupName"));
    edtGroupName->setMaxLength(50);
    edtGroupDescription = new QLineEdit(page);
    edtGroupDescription->setObjectName(QStringLiteral("edtGroupDescription"));
    edtGroupDescription->setMaxLength(255);
    btnAddGroup = new QPushButton(QStringLiteral("&Add group"), page);
    btnAddGroup->setObjectName(QStringLiteral("btnAddGroup"));
    btnDeleteGroup = new QPushButton(QStringLiteral("&Delete group..."), page);
    btnDeleteGroup->setObjectName(QStringLiteral("btnDeleteGroup"));

    auto* groups = captioned(QStringLiteral("Gr&oup"), lstGroups);
    groups->addWidget(btnDeleteGroup);
    auto* add = new QFormLayout;
    add->addRow(QStringLiteral("&New group name"), edtGroupName);
    add->addRow(QStringLiteral("D&escription"), edtGroupDescription);
    add->addRow(QString(), btnAddGroup);
    groups->addLayout(add);
    auto* row = new QHBoxLayout(page);
    row->addLayout(groups, 1);
    row->addLayout(captioned(QStringLiteral("&Permissions of the group"), lstGroupPermissions), 1);

    connect(lstGroups, &QListWidget::currentRowChanged, this, [this] { showGroup(); });
    connect(lstGroupPermissions, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { groupTicked(item); });
    connect(btnAddGroup, &QPushButton::clicked, this, [this] { addGroup(); });
    connect(edtGroupName, &QLineEdit::returnPressed, this, [this] { addGroup(); });
    connect(edtGroupDescription, &QLineEdit::returnPressed, this, [this] { addGroup(); });
    connect(btnDeleteGroup, &QPushButton::clicked, this, [this] { deleteGroup(); });
    return page;
}

// A check box has already changed on the screen when its change runs. If the change throws, both
// pages are read again from the model, which takes a refused tick back; on success nothing is
// reloaded here. As a template defined in this source file, it can be called only from here.
template <typename Change>
bool SecurityDialog::attempt(Change change)
{
    try {
        change();
        return true;
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
    showUser();
    showGroup();
    return false;
}

QString SecurityDialog::currentUser() const
{
    const QListWidgetItem* item = lstUsers->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// The row's text is the key of the group, so fillGroups must put nothing but the name there.
// Without a current row the result is empty, which showGroup and deleteGroup take as no group.
QString SecurityDialog::currentGroup() const
{
    const QListWidgetItem* item = lstGroups->currentItem();
    return item ? item->text() : QString();
}

void SecurityDialog::fillUsers()
{
    lstUsers->clear();
    for (const UserAccount& user : m_model.Users()) {
        auto* item = new QListWidgetItem(user.fullName.isEmpty() ? user.name : user.name + QStringLiteral(" - ") + user.fullName, lstUsers);
        // The shown text may be "u1 - Full Name", while the model needs the bare "u1"; currentUser
        // reads it from here.
        item->setData(Qt::UserRole, user.name);
    }
    // Comes after the loop, when the rows carry their names, because the row change runs showUser.
    // In an empty list no row becomes current.
    lstUsers->setCurrentRow(0);
}

void SecurityDialog::fillGroups(const QString& select)
{
    lstGroups->clear();
    for (const Group& group : m_model.Groups()) {
        auto* item = new QListWidgetItem(group.name, lstGroups);
        item->setToolTip(group.description);
        // Only an exact match is selected. An empty select, or a name not in the list, leaves the
        // choice to the first row below.
        if (group.name == select)
            lstGroups->setCurrentItem(item);
    }
    if (!lstGroups->currentItem())
        lstGroups->setCurrentRow(0);
    // Needed when there are no groups: no row becomes current then, yet btnDeleteGroup has to be
    // disabled.
    showGroup();
    showUser(); // the user's group list follows
}

void SecurityDialog::showUser()
{
    const QString user = currentUser();
    // An itemChanged raised while the lists are filled would otherwise reach userTicked and be
    // passed to the model as a tick by the user.
    const QScopedValueRollback filling(m_filling, true);
    QStringList groups;
    for (const Group& g : m_model.Groups())
        groups << g.name;
    FillCheckList(lstUserGroups, groups, [&](const QString& group) { return m_model.IsMember(user, group); }, !user.isEmpty());
    FillCheckList(lstUserPermissions, m_model.Permissions(),
                  [&](const QString& permission) { return m_model.UserHolds(user, permission); }, !user.isEmpty());
}

void SecurityDialog::showGroup()
{
    const QString group = currentGroup();
    const QScopedValueRollback filling(m_filling, true);
    FillCheckList(lstGroupPermissions, m_model.Permissions(),
                  [&](const QString& permission) { return m_model.GroupHolds(group, permission); }, !group.isEmpty());
    btnDeleteGroup->setEnabled(!group.isEmpty());
}

void SecurityDialog::userTicked(QListWidgetItem* item)
{
    if (m_filling)
        return;
    const QString user = currentUser();
    const bool on = item->checkState() == Qt::Checked;
    // Both check lists of the users page end up here; the list that owns the item tells a
    // membership from a permission. The item's text is passed on as the name.
    if (item->listWidget() == lstUserGroups)
        attempt([&] { m_model.SetMember(user, item->text(), on); });
    else
        attempt([&] { m_model.SetUserPermission(user, item->text(), on); });
}

void SecurityDialog::groupTicked(QListWidgetItem* item)
{
    if (m_filling)
        return;
    const QString group = currentGroup();
    const bool on = item->checkState() == Qt::Checked;
    attempt([&] { m_model.SetGroupPermission(group, item->text(), on); });
}

void SecurityDialog::addGroup()
{
    // Trimmed once for both uses, so that " Night " is added as "Night" and fillGroups looks for
    // the new row under that same name.
    const QString name = edtGroupName->text().trimmed();
    if (!attempt([&] { m_model.AddGroup(name, edtGroupDescription->text()); })) {
        edtGroupName->setFocus(); // what was typed stays for correcting
        return;
    }
    edtGroupName->clear();
    edtGroupDescription->clear();
    fillGroups(name);
    lstGroups->setFocus();
}

void SecurityDialog::deleteGroup()
{
    const QString group = currentGroup();
    if (group.isEmpty())
        return;
    // Any answer but Yes keeps the group.
    if (maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("Delete the group %1 with its permissions and memberships?").arg(group),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0)
        != maker::mrYes)
        return;
    attempt([&] { m_model.DeleteGroup(group); });
    // Runs after a failed deletion as well, since the result of attempt is not looked at; the
    // first group becomes current either way.
    fillGroups(QString());
}

} // namespace platform::security
