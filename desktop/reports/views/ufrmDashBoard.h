#pragma once
#include "desktop/reports/Dashboard.h"

#include "platform/ui/ChildForm.h"

#include <QWidget>

class QChartView;
class QLabel;
class QPieSeries;
class QProgressBar;
class QPushButton;
class QSplitter;

namespace platform::ui {
class MonthNotesCalendar;
}

namespace desktop {

class TfbData;
class TypedEdit;

// "Employee Dashboard": one employee's month: a calendar with a note per day, the month's figures
// (money only for users who may see billing values), two gauges and a pie of the hours.
class TfrmDashBoard : public platform::ui::ChildForm {
    Q_OBJECT
public:
    explicit TfrmDashBoard(TfbData& data, QWidget* parent = nullptr);

    // Shows the employee (id and name) without loading.
    Q_INVOKABLE void SetEmployee(const QString& employeeId);
    QString Employee() const { return m_employee; }
    // The figure shown beside a caption ("Total Billings: ", ...); the second of two equal
    // captions with `second`.
    QLabel* Figure(const QString& caption, bool second = false) const;

    QLabel* lblEmployee;
    TypedEdit* edtDate;
    QPushButton* btnLoad;
    QPushButton* btnClose;
    platform::ui::MonthNotesCalendar* calendar;
    QProgressBar* gaugeCommitted;
    QProgressBar* gaugeProjected;
    QChartView* pieView;
    QPieSeries* pie;

public slots:
    void LoadData();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildFigures();
    void applyVisibility();
    void showFigures(const DashboardFigures& f);
    void showPie(const std::vector<PieSlice>& slices);

    TfbData& m_data;
    QString m_employee;
    QSplitter* m_splitter;
    QHash<QString, QPair<QLabel*, QLabel*>> m_figures;     // caption -> caption label, value
    QHash<QString, QPair<QLabel*, QLabel*>> m_secondFigures;
    QList<QWidget*> m_billingOnly;
    bool m_painted = false;
};

} // namespace desktop
