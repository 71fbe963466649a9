#pragma once
#include "desktop/reports/TaskWizard.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace components {
class TTaskItem;
class TTaskScheduler;
} // namespace components

namespace desktop {

// "Details for Email": sender, addresses, subject and message of a report sent by e-mail.
class TfrmTaskEmail : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTaskEmail(QWidget* parent = nullptr);

    QLineEdit* edtSender;
    QLineEdit* edtFrom;
    QLineEdit* edtTo;
    QLineEdit* edtCc;
    QLineEdit* edtBcc;
    QLineEdit* edtSubject;
    QPlainTextEdit* edtMessage;
};

// "<task> Properties": the task's schedule and settings pages, shown by "&Advanced..." of the wizard.
// OK sets what they show on the task (ApplyTaskProperties).
class TfrmTaskProperties : public QDialog {
    Q_OBJECT
public:
    TfrmTaskProperties(components::TTaskItem& task, const QString& caption, QWidget* parent = nullptr);
    TaskProperties Properties() const;

    QLabel* lblSchedule;
    QTimeEdit* edtStartTime;
    QDateEdit* edtStartDate;
    QCheckBox* chkStopAfter;
    QSpinBox* edtStopHours;
    QSpinBox* edtStopMinutes;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    TaskProperties m_properties;
};

// "Scheduled task wizard": makes (or replaces) the task that runs the report runner for the report
// about to be scheduled, with its trigger, account and output destination. The pages come one at a
// time: Start Page, Custom Data, Task Name, Trigger Details, Account Info, Finish.
class TNewTaskWizard : public QDialog {
    Q_OBJECT
public:
    enum Page { pgStart, pgCustomData, pgTaskName, pgTrigger, pgAccount, pgFinish };

    TNewTaskWizard(components::TTaskScheduler& scheduler, QWidget* parent = nullptr);

    Page CurrentPage() const;
    // The task being built; nullptr before the Task Name page has been passed.
    components::TTaskItem* Task() const { return m_task; }

    QStackedWidget* pages;
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnCancel;
    // Custom Data
    QLineEdit* edtApplication;
    QLineEdit* edtParameters;
    QLineEdit* edtCreator;
    QLineEdit* edtReport;
    QComboBox* cbDestination;
    QLabel* lblDestination;
    QPushButton* btnDestination;
    // Task Name
    QLineEdit* edtTaskName;
    QRadioButton* rbTrigger[wtAtLogon + 1] = {}; // by trigger type; wtMonthlyDow (4) and 5 have none
    // Trigger Details
    QStackedWidget* panels;
    QTimeEdit* edtTime;
    QDateEdit* edtDate;
    QWidget* grpEveryDay; // daily triggers only
    QRadioButton* rbEveryDay;
    QRadioButton* rbEveryNDays;
    QSpinBox* edtEveryDays;
    QSpinBox* edtEveryWeeks;
    QCheckBox* cbWeekDay[7];   // Sunday .. Saturday
    QRadioButton* rbMonthDay;
    QSpinBox* edtMonthDay;
    QRadioButton* rbMonthThe;
    QComboBox* cbWhichWeek;
    QComboBox* cbWeekDayName;
    QCheckBox* cbMonth[12];
    // Account Info
    QLineEdit* edtUserName;
    QLineEdit* edtPassword;
    QLineEdit* edtConfirm;
    // Finish
    QLabel* lblTaskName;
    QLabel* lblSchedule;
    QPushButton* btnAdvanced;

public slots:
    void Next();
    void Back();
    void UpdateButtons();

protected:
    void done(int result) override;

private:
    QWidget* startPage();
    QWidget* customDataPage();
    QWidget* taskNamePage();
    QWidget* triggerPage();
    QWidget* accountPage();
    QWidget* finishPage();
    void destinationChanged(int index);
    void destinationClicked();
    int chosenTriggerType() const;
    WizardTrigger trigger() const;
    bool createTask();
    void dropTask();
    void showPage(Page page);
    void fillFinish();
    void showAdvanced();
    bool nextEnabled() const;

    components::TTaskScheduler& m_scheduler;
    components::TTaskItem* m_task = nullptr;
    QString m_sharedFolder;
    int m_destination = 1;
    QString m_destinationName;
    QStringList m_email; // sender name, sender address, to, cc, bcc, subject, message
};

// Shows the wizard; the saved task, or nullptr when it was cancelled (nothing unsaved survives).
components::TTaskItem* ExecuteNewTaskWizard(components::TTaskScheduler& scheduler, QWidget* parent);

} // namespace desktop
