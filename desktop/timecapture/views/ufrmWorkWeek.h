#pragma once
#include "desktop/core/views/MasterTableWindow.h"
#include "platform/report/Dataset.h"

namespace platform::ui {
class DataGrid;
}

namespace desktop {

// "Work Week": the work weeks with their working days and hours, and beside them the out-of-hours
// bands of the focused week.
class TfrmWorkWeek : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmWorkWeek(QWidget* parent = nullptr);

    platform::ui::DataGrid* grdOutHours = nullptr;
    void btnOutHoursClick();

private:
    void showBands();
    platform::report::MemoryTable m_printBands; // "repOutHours" while the list prints
};

} // namespace desktop
