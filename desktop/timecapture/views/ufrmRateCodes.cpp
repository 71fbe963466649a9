/*
 * Sets up the shared master-table window for rate codes: it passes the base class a table made
 * from RateCodesSpec, opens it, then describes grid columns, editors and printout.
 */
#include "desktop/timecapture/views/ufrmRateCodes.h"

#include "desktop/timecapture/CodesAndRates.h"

namespace desktop {

using platform::ui::ColumnKind;

TfrmRateCodes::TfrmRateCodes(QWidget* parent)
    : TMasterTableWindow(std::make_unique<MasterTable>(RateCodesSpec()), QStringLiteral("frmRateCodes"), QStringLiteral("Rate Codes"), parent)
{
    table().Open();
    setColumns({{.field = "RATEID", .caption = "Rate Code", .width = 90},
                {.field = "DESCRIPTION", .caption = "Rate Description", .width = 250},
                {.field = "BLOCKED", .caption = "Blocked", .width = 60, .kind = ColumnKind::Check}});
    // Names the same three fields as the grid above; a new field needs an entry in both lists to
    // be shown and edited.
    setEditors({{.field = "RATEID", .caption = "Rate Code", .kind = FieldEditor::Upper},
                {.field = "DESCRIPTION", .caption = "Rate Description"},
                {.field = "BLOCKED", .caption = "Blocked", .kind = FieldEditor::Check}});
    setPrint({"Rate Codes", "ratecodes.fr3", "repRateCodes", false});
}

} // namespace desktop
