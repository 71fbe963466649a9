/*
 * Lists the program's scheduled tasks and lets the user delete them or look at their parameters.
 * The first show queues Refresh, which activates the scheduler when needed and fills the tree from
 * ProgramTasks. The task name in the first column is the key by which deleting and viewing find
 * the task again. The scheduler stays active between these calls and is switched off in the
 * destructor.
 */
#include "desktop/reports/views/ufrmTaskList.h"

#include "desktop/reports/TaskList.h"
#include "maker/zynTaskDialog.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

namespace {

void ShowError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
}

} // namespace

// Long parameter lines are not wrapped, so each stays on one line and is read by scrolling
// sideways.
TfrmViewInfo::TfrmViewInfo(const QString& text, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmViewInfo"));
    setWindowTitle(QStringLiteral("View Task / Report Parameters"));
    auto* layout = new QVBoxLayout(this);
    memInfo = new QPlainTextEdit(text);
    memInfo->setReadOnly(true);
    memInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memInfo);
    resize(620, 480);
}

TfrmTaskList::TfrmTaskList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTaskList"));
    setWindowTitle(QStringLiteral("Scheduled Reports"));
    m_scheduler.SetUseTaskScheduler1Only(true);
    m_scheduler.SetDuplicate(components::tdActivateFirst);
    auto* layout = new QVBoxLayout(this);
    lvTasks = new QTreeWidget;
    lvTasks->setRootIsDecorated(false);
    lvTasks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvTasks->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Schedule"), QStringLiteral("Next Run Time"),
                              QStringLiteral("Last Run Time"), QStringLiteral("Status"), QStringLiteral("Creator")});
    // The creator is still filled in for each row, but only the other five columns are shown.
    lvTasks->setColumnHidden(colCreator, true);
    layout->addWidget(lvTasks);
    btnDelete = new QPushButton(QStringLiteral("&Delete Task"));
    btnRefresh = new QPushButton(QStringLiteral("&Refresh "));
    btnView = new QPushButton(QStringLiteral("View run parameters for selected task..."));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnDelete, btnRefresh, btnView}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmTaskList::DeleteSelected);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmTaskList::Refresh);
    connect(btnView, &QPushButton::clicked, this, &TfrmTaskList::ViewSelected);
    resize(900, 420);
}

TfrmTaskList::~TfrmTaskList() { m_scheduler.SetActive(false); }

// Only the first show loads the list. The zero timer runs Refresh once control is back in the
// event loop, so the window can appear before a slow listing starts.
void TfrmTaskList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    QTimer::singleShot(0, this, &TfrmTaskList::Refresh);
}

void TfrmTaskList::Refresh()
{
    // Cleared before the tasks are read: after a failure the list is empty or holds the rows added
    // so far, not the earlier ones.
    lvTasks->clear();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (!m_scheduler.Active())
            m_scheduler.SetActive(true);
        QFileIconProvider icons;
        for (const TaskListRow& row : ProgramTasks(m_scheduler)) {
            auto* item = new QTreeWidgetItem(lvTasks, {row.name, row.schedule, row.nextRunTime, row.lastRunTime,
                                                       row.status, row.creator});
            item->setIcon(colName, icons.icon(QFileInfo(row.program)));
        }
        // Every column as wide as its longest text: names and run times are read whole.
        for (int column = colName; column < colCreator; ++column)
            lvTasks->resizeColumnToContents(column);
    } catch (const std::exception& e) {
        // The wait cursor goes before the message appears, so that the user doesn't answer it
        // under an hourglass.
        QGuiApplication::restoreOverrideCursor();
        ShowError(e);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

void TfrmTaskList::DeleteSelected()
{
    if (maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Are you sure that you wish to delete the selected task"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0) != maker::mrYes)
        return;
    // Names and items are gathered first and deleted later, because deleting an item inside this
    // loop would shift the indexes still to be visited.
    QStringList names;
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < lvTasks->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* item = lvTasks->topLevelItem(i); item->isSelected()) {
            names << item->text(colName);
            rows << item;
        }
    // DeleteTasks returns the names it could not delete. With A, B and C selected and B returned,
    // the rows of A and C go and B stays. Deleting a QTreeWidgetItem also takes it out of the
    // tree.
    const QStringList failed = DeleteTasks(m_scheduler, names);
    for (QTreeWidgetItem* item : rows)
        if (!failed.contains(item->text(colName)))
            delete item;
}

void TfrmTaskList::ViewSelected()
{
    QTreeWidgetItem* item = lvTasks->currentItem();
    // With extended selection the current item can be unselected, for example after a Ctrl+click
    // on it; then nothing is shown.
    if (!item || !item->isSelected())
        return;
    try {
        components::TTaskItem* task = m_scheduler.ActivateTask(item->text(colName));
        if (!task)
            return;
        TfrmViewInfo viewer(TaskParametersText(*task), this);
        viewer.exec();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

} // namespace desktop
