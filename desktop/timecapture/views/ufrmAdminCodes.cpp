/*
 * Configures the generic master-table window for admin codes: the constructor gives the base class
 * the table specification, opens the table and lists columns, editors and print settings, leaving
 * the behaviour to the base. Here grid and editors use the same four fields, so a new field needs
 * an entry in both lists.
 */
#include "desktop/timecapture/views/ufrmAdminCodes.h"

#include "desktop/timecapture/CodesAndRates.h"

namespace desktop {

using platform::ui::ColumnKind;

TfrmAdminCodes::TfrmAdminCodes(QWidget* parent)
    : TMasterTableWindow(std::make_unique<MasterTable>(AdminCodesSpec()), QStringLiteral("frmAdminCodes"), QStringLiteral("Admin codes"),
                         parent)
{
    table().Open();
    setColumns({{.field = "ADMINCODE", .caption = "Code", .width = 90},
                {.field = "DESCRIPTION", .caption = "Description", .width = 250},
                {.field = "UOM", .caption = "Unit of Measure", .width = 90},
                {.field = "BLOCKED", .caption = "Blocked", .width = 60, .kind = ColumnKind::Check}});
    setEditors({{.field = "ADMINCODE", .caption = "Code", .kind = FieldEditor::Upper},
                {.field = "DESCRIPTION", .caption = "Description"},
                {.field = "UOM", .caption = "Unit of Measure"},
                {.field = "BLOCKED", .caption = "Blocked", .kind = FieldEditor::Check}});
    setPrint({"Admin Codes", "admincodes.fr3", "repAdminCodes", false});
}

} // namespace desktop
