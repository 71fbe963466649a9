#pragma once
#include "components/taskscheduler/TTaskScheduler.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace desktop {

// "View Task / Report Parameters": the settings stored in a task, read only; Esc closes it.
class TfrmViewInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmViewInfo(const QString& text, QWidget* parent = nullptr);
    QPlainTextEdit* memInfo;
};

// "Scheduled Reports": the tasks this program made, when they run and their state; deletes the
// selected tasks and shows the settings a task keeps.
class TfrmTaskList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTaskList(QWidget* parent = nullptr);
    ~TfrmTaskList() override;

    components::TTaskScheduler& Scheduler() { return m_scheduler; }

    QTreeWidget* lvTasks;
    QPushButton* btnDelete;
    QPushButton* btnRefresh;
    QPushButton* btnView;

    // Columns of the list.
    enum Column { colName, colSchedule, colNextRun, colLastRun, colStatus, colCreator };

public slots:
    void Refresh();
    void DeleteSelected();
    void ViewSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    components::TTaskScheduler m_scheduler;
    bool m_painted = false;
};

} // namespace desktop
