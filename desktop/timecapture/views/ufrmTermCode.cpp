/*
 * Sets up the term code window: a master table opened on TermCodesSpec, shown in a grid and edited
 * through three fields. The percentage, days and start of the period are stored; the narrative is
 * worked out from them for each row.
 */
#include "desktop/timecapture/views/ufrmTermCode.h"

#include "desktop/core/views/ChoiceTexts.h"
#include "desktop/timecapture/LedgerCodes.h"

namespace desktop {

TfrmTermCode::TfrmTermCode(QWidget* parent)
    : TMasterTableWindow(std::make_unique<MasterTable>(TermCodesSpec()), QStringLiteral("frmTermCode"), QStringLiteral("Term Codes"), parent)
{
    table().Open();
    setStandardCaptions(QStringLiteral("&Append"), QStringLiteral("&Delete..."), QStringLiteral("&Close"));
    // One list serves both the grid and the editor, so a stored 2 reads "From end of Month" in
    // either place.
    const Choices termTypes{{1, "From Invoice Date"}, {2, "From end of Month"}};
    setColumns({{.field = "ID", .caption = "ID", .width = 50},
                {.field = "TERMPERCENT", .caption = "Percentage", .width = 80, .decimals = 3},
                {.field = "TERMDAYS", .caption = "Days", .width = 60},
                {.field = "TERMTYPE", .caption = "Calculate date from", .width = 120, .text = ChoiceTexts(termTypes)},
                // computed per row, not stored
                {.field = "NARRATIVE", .caption = "Narrative", .width = 320,
                 .text = [](const QVariant&, const platform::ui::GridColumn::RowField& row) {
                     // All three values come from the row being drawn, not from the NARRATIVE
                     // field; a blank one converts to 0.
                     return TermNarrative(row("TERMPERCENT").toDouble(), row("TERMDAYS").toInt(), row("TERMTYPE").toInt());
                 }}});
    setEditors({{.field = "TERMPERCENT", .caption = "Percentage", .kind = FieldEditor::Percent},
                {.field = "TERMDAYS", .caption = "Days", .kind = FieldEditor::Integer},
                {.field = "TERMTYPE", .caption = "Calculate date from", .kind = FieldEditor::Choice, .choices = termTypes}});
    setPrint({"Term Codes", "Termcodes.fr3", "repTermcodes", false});
}

} // namespace desktop
