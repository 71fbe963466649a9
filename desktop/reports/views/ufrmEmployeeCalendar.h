#pragma once
#include "desktop/reports/EmployeeCalendar.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include "platform/ui/ChildForm.h"

#include <QWidget>
#include <memory>

class QPushButton;

namespace platform::ui {
class MonthNotesCalendar;
struct CalendarNote;
}

namespace desktop {

class TfbData;
class TypedEdit;

// "Employee Booked Hours": a month calendar with, on every day, a line per enabled employee and
// the hours booked that day; prints the month as a calendar.
class TfrmEmployeeCalendar : public platform::ui::ChildForm {
    Q_OBJECT
public:
    TfrmEmployeeCalendar(TfbData& data, platform::report::Report& report, platform::report::OutputUi* ui = nullptr,
                         QWidget* parent = nullptr);

    TypedEdit* edtDateStart;
    TypedEdit* edtDateEnd;
    QPushButton* btnLoad;
    QPushButton* btnPrint;
    platform::ui::MonthNotesCalendar* calendar;

public slots:
    void LoadData();
    void PrintCalendar();

protected:

private:
    void showNote(const platform::ui::CalendarNote& note);
    void fillCrossTab(platform::report::CrossTab& crossTab) const;

    TfbData& m_data;
    platform::report::Report& m_report;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    QMap<QDate, std::vector<CalendarLine>> m_lines;
};

} // namespace desktop
