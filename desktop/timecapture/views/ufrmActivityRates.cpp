/*
 * Configures the generic master-table window for activity rates. The constructor passes the table
 * specification to the base class, opens the table, and then sets up columns, editors, printing
 * and a file for the grid layout. After that the base class does the work, calling back for the
 * choice lists it needs.
 */
#include "desktop/timecapture/views/ufrmActivityRates.h"

#include "desktop/timecapture/CodesAndRates.h"
#include "desktop/timecapture/views/CodeChoices.h"
#include "maker/SpecialFolders.h"
#include "platform/ui/DataGrid.h"

namespace desktop {

using platform::ui::ColumnKind;

TfrmActivityRates::TfrmActivityRates(QWidget* parent)
    : TMasterTableWindow(std::make_unique<MasterTable>(ActivityRatesSpec()), QStringLiteral("frmActivityRates"),
                         QStringLiteral("Activity Rates"), parent)
{
    table().Open();
    grid()->setObjectName(QStringLiteral("Activity Rates"));
    // Some columns have no editor of the same name. RATEDESCRIPTION and TERMTITLE are the readable
    // side of RATEID and TERMCODE, which the editors change, while ID and UOM can be seen here but
    // not edited.
    setColumns({{.field = "ID", .caption = "Internal ID", .width = 50},
                {.field = "ACTIVITYCODE", .caption = "Activity Code", .width = 90},
                {.field = "RATEDESCRIPTION", .caption = "Rate Group", .width = 150},
                {.field = "RATE", .caption = "Standard Rate", .width = 80},
                {.field = "OTRATE", .caption = "Over time rate", .width = 80},
                {.field = "OVERRIDE", .caption = "Allow rate override", .width = 60, .kind = ColumnKind::Check},
                {.field = "CHARGEUNIT", .caption = "Charge in units of", .width = 70},
                {.field = "UOM", .caption = "U.O.M", .width = 60},
                {.field = "MINCHARGE", .caption = "Minimum charge (units)", .width = 70},
                {.field = "TERMTITLE", .caption = "Term Codes", .width = 200},
                {.field = "BILLSEPERATE", .caption = "Bill separately", .width = 60, .kind = ColumnKind::Check},
                {.field = "BLOCKED", .caption = "Blocked", .width = 60, .kind = ColumnKind::Check}});
    // The choice lists are passed as functions, not as finished lists, so building the window
    // doesn't read them. The term list is wrapped in a lambda because ReadChoices needs its SQL as
    // an argument.
    setEditors({{.field = "ACTIVITYCODE", .caption = "Activity Code", .kind = FieldEditor::Choice, .readChoices = ActivityCodeChoices, .postAtOnce = true},
                {.field = "RATEID", .caption = "Rate Group", .kind = FieldEditor::Choice, .readChoices = RateGroupChoices},
                {.field = "RATE", .caption = "Standard Rate", .kind = FieldEditor::Number},
                {.field = "OTRATE", .caption = "Over time rate", .kind = FieldEditor::Number},
                {.field = "OVERRIDE", .caption = "Allow rate override", .kind = FieldEditor::Check},
                {.field = "CHARGEUNIT", .caption = "Charge in units of", .kind = FieldEditor::Number},
                {.field = "MINCHARGE", .caption = "Minimum charge (units)", .kind = FieldEditor::Number},
                {.field = "TERMCODE", .caption = "Term Codes", .kind = FieldEditor::Choice,
                 .readChoices = [] { return ReadChoices(TermListSQL()); }},
                {.field = "BILLSEPERATE", .caption = "Bill separately", .kind = FieldEditor::Check},
                {.field = "BLOCKED", .caption = "Blocked", .kind = FieldEditor::Check}});
    setPrint({"Activity Rates", "activityrates.fr3", "repActivityRates", true});
    // The file name is joined on without a separator, so SettingsFolder() has to end with one for
    // the file to land inside that folder.
    keepGridLayout(maker::SettingsFolder() + QStringLiteral("ActivityRates.grid"));
}

} // namespace desktop
