/*
 * Sets up the general master table window for expense codes: ExpenseCodesSpec describes the table,
 * and the constructor adds the columns, the editors and the report. All further work is left to
 * the base class.
 */
#include "desktop/timecapture/views/ufrmExpenseCode.h"

#include "desktop/timecapture/CodesAndRates.h"
#include "desktop/timecapture/views/CodeChoices.h"

namespace desktop {

using platform::ui::ColumnKind;

TfrmExpenseCode::TfrmExpenseCode(QWidget* parent)
    : TMasterTableWindow(std::make_unique<MasterTable>(ExpenseCodesSpec()), QStringLiteral("frmExpensecode"),
                         QStringLiteral("Expense Codes"), parent)
{
    // The rows are opened during construction, as nothing has to be chosen first.
    table().Open();
    // EXPLINKTITLE, EXPLINKDESCR and TAXDESCR are shown for reading only. The editors below write
    // EXPLINKTO, EXPLINKCODE and TAXCODE in their place.
    setColumns({{.field = "EXPCODE", .caption = "Expense Code", .width = 90},
                {.field = "EXPDESCRIPTION", .caption = "Description", .width = 200},
                {.field = "EXPLINKTITLE", .caption = "Link to Code Type", .width = 100},
                {.field = "EXPLINKDESCR", .caption = "Link to Code", .width = 160},
                {.field = "UOM", .caption = "Unit of Measure", .width = 80},
                {.field = "TAXDESCR", .caption = "Tax Code", .width = 120},
                {.field = "BLOCKED", .caption = "Blocked", .width = 60, .kind = ColumnKind::Check}});
    // EXPLINKTO is posted at once because the list for EXPLINKCODE is tied to it by name through
    // LinkCodeChoices. Renaming the field means changing both entries.
    setEditors({{.field = "EXPCODE", .caption = "Expense Code", .kind = FieldEditor::Upper},
                {.field = "EXPDESCRIPTION", .caption = "Description"},
                {.field = "EXPLINKTO", .caption = "Link to Code Type", .kind = FieldEditor::Choice, .choices = LinkTypeChoices(), .postAtOnce = true},
                {.field = "EXPLINKCODE", .caption = "Link to Code", .kind = FieldEditor::Choice, .readChoices = LinkCodeChoices(this, "EXPLINKTO")},
                {.field = "UOM", .caption = "Unit of Measure"},
                {.field = "TAXCODE", .caption = "Tax Code", .kind = FieldEditor::Choice, .readChoices = ValidTaxCodeChoices},
                {.field = "BLOCKED", .caption = "Blocked", .kind = FieldEditor::Check}});
    setPrint({"Expense Codes", "expensecodes.fr3", "repExpensecode", true});
}

} // namespace desktop
