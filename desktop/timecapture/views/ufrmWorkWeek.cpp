/*
 * Feeds the master table window with the columns, editors and print settings of the work weeks,
 * and adds a second grid for the out-of-hours bands of the focused week. showBands refills that
 * grid when the focus moves to another row and again after the bands dialog closes. Printing does
 * not use the grid's rows: it reads the bands of the current week afresh into m_printBands.
 */
#include "desktop/timecapture/views/ufrmWorkWeek.h"

#include "desktop/timecapture/WorkWeeks.h"
#include "desktop/timecapture/views/ufrmOutHours.h"
#include "desktop/core/ufbData.h"
#include "platform/report/Dataset.h"
#include "platform/ui/DataGrid.h"

#include <QVBoxLayout>

namespace desktop {

using platform::ui::ColumnKind;
using platform::ui::GridColumn;

TfrmWorkWeek::TfrmWorkWeek(QWidget* parent)
    : TMasterTableWindow(std::make_unique<TWorkWeekList>(), QStringLiteral("frmWorkWeek"), QStringLiteral("Work Week"), parent)
{
    // Opened before anything else, because showBands at the end of the constructor skips reading
    // while the table is inactive.
    table().Open();
    QList<GridColumn> columns{{.field = "ID", .caption = "", .width = 40},
                              {.field = "DESCRIPTION", .caption = "Description", .width = 160},
                              {.field = "BLOCKED", .caption = "Blocked", .width = 50, .kind = ColumnKind::Check}};
    QList<FieldEditor> editors{{.field = "DESCRIPTION", .caption = "Description"},
                               {.field = "BLOCKED", .caption = "Blocked", .kind = FieldEditor::Check},
                               {.field = "DEDUCTTIME", .caption = "Allowable deduction", .kind = FieldEditor::Number}};
    // The zero in the field name is literal, so the pattern holds for one-digit days only: n = 3
    // gives DAY03, DAY03START and DAY03END.
    for (int n = 1; n <= 7; ++n) {
        const QString day = WeekdayName(n);
        const QString field = QStringLiteral("DAY0%1").arg(n);
        columns.append({.field = field, .caption = day, .width = 40, .kind = ColumnKind::Check});
        columns.append({.field = field + "START", .caption = "Start", .width = 55});
        columns.append({.field = field + "END", .caption = "End", .width = 55});
        editors.append({.field = field, .caption = day + " Workday", .kind = FieldEditor::Check});
        editors.append({.field = field + "START", .caption = day + " Start", .kind = FieldEditor::Time});
        editors.append({.field = field + "END", .caption = day + " End", .kind = FieldEditor::Time});
    }
    // Added after the loop so that both stand to the right of the seven days. WORKHOURS gets a
    // column but no editor here.
    columns.append({.field = "DEDUCTTIME", .caption = "Allowable deduction", .width = 70});
    columns.append({.field = "WORKHOURS", .caption = "Total Work hrs", .width = 70});
    setColumns(columns);
    setEditors(editors);
    setPrint({"Work Weeks", "Workweek.fr3", "repWorkWeek", false});
    // The returned pointer is used after this call ends, so the bands go into a member, not a
    // local. Without a current row the week is 0.
    morePrintDatasets = [this] {
        const auto& d = table().data();
        ReadOutHoursOfWeek(d.RecNo() >= 0 ? d.FieldByName("ID").AsInt64() : 0, m_printBands);
        return QList<QPair<QString, platform::report::Dataset*>>{{QStringLiteral("repOutHours"), &m_printBands}};
    };
    addButton(QStringLiteral("Out of hours..."), [this] { btnOutHoursClick(); });
    firstTop = 2;

    grdOutHours = new platform::ui::DataGrid(this);
    grdOutHours->setObjectName(QStringLiteral("grdOutHours"));
    grdOutHours->setMaximumHeight(140);
    // The cast is unchecked: it relies on the base window having a QVBoxLayout. Index 2 makes the
    // grid its third item.
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, grdOutHours);
    connect(grid(), &platform::ui::DataGrid::focusedRowChanged, this, [this] { showBands(); });
    // The table was opened before the signal was connected, so the first fill is done by hand.
    showBands();
}

void TfrmWorkWeek::showBands()
{
    const auto& d = table().data();
    platform::report::MemoryTable bands;
    // Without a focused week the table stays empty, and showRows below then clears the bands of
    // the previous one.
    if (d.Active() && d.RecNo() >= 0)
        ReadOutHoursOfWeek(d.FieldByName("ID").AsInt64(), bands);
    std::vector<QVariantList> rows;
    // Values are taken by position, so 2, 3 and 4 must stay the day, start and end columns of what
    // ReadOutHoursOfWeek fills.
    for (bool more = bands.First(); more; more = bands.Next())
        rows.push_back({bands.Value(2), bands.Value(3), bands.Value(4)});
    grdOutHours->showRows({"DAY", "HRSSTART", "HRSEND"}, std::move(rows),
                          {{.field = "DAY", .caption = "Day", .width = 90},
                           {.field = "HRSSTART", .caption = "Hours starting", .width = 90},
                           {.field = "HRSEND", .caption = "Hours Ending", .width = 90}});
}

void TfrmWorkWeek::btnOutHoursClick()
{
    const auto& d = table().data();
    if (!d.Active() || d.RecNo() < 0)
        return;
    TfrmOutHours dialog(this);
    dialog.SetWorkWeek(d.FieldByName("ID").AsInt64());
    dialog.exec();
    // The dialog does not move the grid's focus, so no signal would bring its changes into view.
    showBands();
}

} // namespace desktop
