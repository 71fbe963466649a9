/*
 * Configures the generic master-table window for activity codes. The constructor hands the table
 * specification to the base class, opens the table, then describes the grid columns, the field
 * editors and the printed list; loading, editing and saving are left to the base. Grid and editors
 * are separate lists, and for the links and the tax code they name different fields: the grid
 * shows a readable text where the editor works on the code.
 */
#include "desktop/timecapture/views/ufrmActivityCodes.h"

#include "desktop/timecapture/CodesAndRates.h"
#include "desktop/core/views/ChoiceTexts.h"
#include "desktop/timecapture/views/CodeChoices.h"

namespace desktop {

using platform::ui::ColumnKind;

TfrmActivityCodes::TfrmActivityCodes(QWidget* parent)
    : TMasterTableWindow(std::make_unique<MasterTable>(ActivityCodesSpec()), QStringLiteral("frmActivityCodes"),
                         QStringLiteral("Activity Codes"), parent)
{
    table().Open();
    // One list serves both the grid text and the editor, so the two can't drift apart: a stored 3
    // reads "Do Not Bill" in both.
    const Choices billTypes{{1, "Billable"}, {2, "No Charge"}, {3, "Do Not Bill"}, {4, "Correction"}};
    setColumns({{.field = "ACTIVITYCODE", .caption = "Activity Code", .width = 90},
                {.field = "ACTDESCRIPTION", .caption = "Description", .width = 200},
                {.field = "CALLOUT", .caption = "Call Out / Travel", .width = 60, .kind = ColumnKind::Check},
                {.field = "DEFAULTRATE", .caption = "Default Commission", .width = 60, .kind = ColumnKind::Check},
                {.field = "BILLTYPE", .caption = "Default Bill Type", .width = 90, .text = ChoiceTexts(billTypes)},
                {.field = "ACTLINKTITLE", .caption = "Link to Code Type", .width = 100},
                {.field = "EXPLINKDESCR", .caption = "Link to Code", .width = 160},
                {.field = "UOM", .caption = "Unit of Measure", .width = 80},
                {.field = "TAXDESCR", .caption = "Tax Code", .width = 120},
                {.field = "BLOCKED", .caption = "Blocked", .width = 60, .kind = ColumnKind::Check}});
    // ACTLINKTO and ACTLINKCODE belong together: the choices for the code are built from the link
    // type named here, which is why the type is marked postAtOnce. Renaming ACTLINKTO means
    // changing the argument of LinkCodeChoices too.
    setEditors({{.field = "ACTIVITYCODE", .caption = "Activity Code", .kind = FieldEditor::Upper},
                {.field = "ACTDESCRIPTION", .caption = "Description"},
                {.field = "CALLOUT", .caption = "Call Out / Travel", .kind = FieldEditor::Check},
                {.field = "DEFAULTRATE", .caption = "Default Commission", .kind = FieldEditor::Check},
                {.field = "BILLTYPE", .caption = "Default Bill Type", .kind = FieldEditor::Choice, .choices = billTypes},
                {.field = "ACTLINKTO", .caption = "Link to Code Type", .kind = FieldEditor::Choice, .choices = LinkTypeChoices(), .postAtOnce = true},
                {.field = "ACTLINKCODE", .caption = "Link to Code", .kind = FieldEditor::Choice, .readChoices = LinkCodeChoices(this, "ACTLINKTO")},
                {.field = "UOM", .caption = "Unit of Measure"},
                {.field = "TAXCODE", .caption = "Tax Code", .kind = FieldEditor::Choice, .readChoices = ValidTaxCodeChoices},
                {.field = "BLOCKED", .caption = "Blocked", .kind = FieldEditor::Check}});
    setPrint({"Activity Codes", "activitycodes.fr3", "repActivityCode", true});
}

} // namespace desktop
