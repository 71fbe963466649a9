/*
 * Sets up the general master table window for expense rates, with the table described by
 * ExpenseRatesSpec and opened during construction. The constructor supplies columns, editors,
 * report and layout file; the base class does the rest.
 */
#include "desktop/timecapture/views/ufrmExpenseRates.h"

#include "desktop/timecapture/CodesAndRates.h"
#include "desktop/timecapture/views/CodeChoices.h"
#include "maker/SpecialFolders.h"
#include "platform/ui/DataGrid.h"

namespace desktop {

using platform::ui::ColumnKind;

TfrmExpenseRates::TfrmExpenseRates(QWidget* parent)
    : TMasterTableWindow(std::make_unique<MasterTable>(ExpenseRatesSpec()), QStringLiteral("frmExpenseRates"),
                         QStringLiteral("Expense Rates"), parent)
{
    table().Open();
    grid()->setObjectName(QStringLiteral("Expense Rates"));
    // ID and UOM are shown but have no editor below. The rate group is shown by RATEDESCRIPTION
    // and changed through RATEID.
    setColumns({{.field = "ID", .caption = "ID", .width = 50},
                {.field = "EXPCODE", .caption = "Expense Code", .width = 90},
                {.field = "RATEDESCRIPTION", .caption = "Rate Group", .width = 150},
                {.field = "RATE", .caption = "Rate", .width = 80},
                {.field = "UOM", .caption = "U.O.M", .width = 60},
                {.field = "BILLABLE", .caption = "Billable", .width = 60, .kind = ColumnKind::Check},
                {.field = "BLOCKED", .caption = "Blocked", .width = 60, .kind = ColumnKind::Check}});
    // Expense codes and rate groups are passed as functions, not as lists read here, so the
    // choices are not fixed at construction.
    setEditors({{.field = "EXPCODE", .caption = "Expense Code", .kind = FieldEditor::Choice, .readChoices = ExpenseCodeChoices, .postAtOnce = true},
                {.field = "RATEID", .caption = "Rate Group", .kind = FieldEditor::Choice, .readChoices = RateGroupChoices},
                {.field = "RATE", .caption = "Rate", .kind = FieldEditor::Number},
                {.field = "BILLABLE", .caption = "Billable", .kind = FieldEditor::Check},
                {.field = "BLOCKED", .caption = "Blocked", .kind = FieldEditor::Check}});
    setPrint({"Expense Rates", "expenserates.fr3", "repExpenseRate", true});
    // The settings folder is shared with other windows, such as the one that keeps
    // EmployeeRates.grid, so the file name must be unique to this grid.
    keepGridLayout(maker::SettingsFolder() + QStringLiteral("ExpenseRates.grid"));
}

} // namespace desktop
