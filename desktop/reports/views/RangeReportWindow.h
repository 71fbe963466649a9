#pragma once
#include "components/taskscheduler/TTaskScheduler.h"
#include "desktop/reports/RangeReportRun.h"

#include <QComboBox>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QFormLayout;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace desktop {

class TfbData;

// A drop-down list over a select (first column the key, the others shown), read again each time
// it drops down; the first entry may be empty.
class LookupCombo : public QComboBox {
public:
    LookupCombo(std::function<QList<QPair<QString, QString>>()> rows, bool withEmpty, QWidget* parent = nullptr);
    void Reload();
    QString Value() const { return currentData().toString(); }
    void SetValue(const QString& key);
    QString LastKey() const;

protected:
    void showPopup() override;

private:
    std::function<QList<QPair<QString, QString>>()> m_rows;
    bool m_withEmpty;
};

// The form the seven range reports share (TfrmRepDaySummary, TfrmRepSummary, ...): the range
// inputs of its kind, the destination, "Generate Report" and "&Close"; its system menu (or, outside
// the main window, its own context menu) carries "Schedule Report".
class RangeReportWindow : public QWidget {
    Q_OBJECT
public:
    RangeReportWindow(RangeReportKind kind, TfbData& data, platform::report::Report& report,
                      platform::report::PdfExport& pdf, platform::report::OutputUi* ui = nullptr, QWidget* parent = nullptr);
    ~RangeReportWindow() override;

    const RangeReportDef& Definition() const { return m_run.Definition(); }
    RangeReportRun& Run() { return m_run; }
    // The inputs as typed; false (with a message naming the field) when one cannot be read.
    bool ReadInputs(RangeInputs& inputs);

    // Daily summary: an id fixes the employee range to that employee.
    void SetEmployee(const QString& employeeId);
    bool RunOnShow = false;

    // How "Schedule Report" runs the wizard; the program's wizard unless a caller sets another.
    std::function<components::TTaskItem*(components::TTaskScheduler&)> RunWizard;
    components::TTaskScheduler& Scheduler() { return m_scheduler; }

    QDateEdit* edtDateStart = nullptr;
    QDateEdit* edtDateEnd = nullptr;
    LookupCombo* cbEmpStart = nullptr;
    LookupCombo* cbEmpEnd = nullptr;
    QLineEdit* edtAccountStart = nullptr;
    QLineEdit* edtAccountEnd = nullptr;
    QPushButton* btnAccountStart = nullptr;
    QPushButton* btnAccountEnd = nullptr;
    QComboBox* cbOrder = nullptr;
    LookupCombo* cbProject = nullptr;
    QDateEdit* edtDueDate = nullptr;
    QLineEdit* edtValue = nullptr;
    QListWidget* lstAdmin = nullptr;
    QListWidget* lstActivity = nullptr;
    QComboBox* cbDestination;
    QPushButton* btnStart;
    QPushButton* btnClose;
    QAction* actSchedule;

public slots:
    void btnStartClick();
    void ScheduleReport();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildInputs(QFormLayout* form);
    void addDateRange(QFormLayout* form, const QString& caption);
    void addEmployeeRange(QFormLayout* form, const QString& caption);
    void addCodeLists(QFormLayout* form);
    void addCustomerRange(QFormLayout* form);
    void setDefaults();
    void chooseCustomer(QLineEdit* box);
    void wholeMonth(QDateEdit* from);

    TfbData& m_data;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    RangeReportRun m_run;
    components::TTaskScheduler m_scheduler;
    bool m_painted = false;
    QString m_fixedEmployee;
};

} // namespace desktop
