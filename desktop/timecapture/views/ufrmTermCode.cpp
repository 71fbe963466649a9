#include "desktop/timecapture/views/ufrmTermCode.h"

#include "desktop/timecapture/LedgerCodes.h"
#include "platform/ui/DataGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QVBoxLayout>

namespace desktop {

TfrmTermCode::TfrmTermCode(QWidget* parent)
    : TMasterTableWindow(std::make_unique<MasterTable>(TermCodesSpec()), QStringLiteral("frmTermCode"), QStringLiteral("Term Codes"), parent)
{
    table().Open();
    setStandardCaptions(QStringLiteral("&Append"), QStringLiteral("&Delete..."), QStringLiteral("&Close"));
    setColumns({{.field = "ID", .caption = "ID", .width = 50},
                {.field = "TERMPERCENT", .caption = "Percentage", .width = 80, .decimals = 3},
                {.field = "TERMDAYS", .caption = "Days", .width = 60},
                {.field = "TERMTYPE", .caption = "Calculate date from", .width = 80}});
    setEditors({{.field = "TERMPERCENT", .caption = "Percentage", .kind = FieldEditor::Number},
                {.field = "TERMDAYS", .caption = "Days", .kind = FieldEditor::Integer},
                {.field = "TERMTYPE", .caption = "Calculate date from", .kind = FieldEditor::Choice,
                 .choices = {{1, "From Invoice Date"}, {2, "From end of Month"}}}});
    setPrint({"Term Codes", "Termcodes.fr3", "repTermcodes", false});
    lblNarrative = new QLabel(this);
    lblNarrative->setObjectName(QStringLiteral("lblNarrative"));
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, lblNarrative);
    connect(grid(), &platform::ui::DataGrid::focusedRowChanged, this, [this] { showNarrative(); });
    for (const char* field : {"TERMPERCENT", "TERMDAYS"})
        connect(static_cast<QLineEdit*>(editor(field)), &QLineEdit::textEdited, this, [this] { showNarrative(); });
    connect(static_cast<QComboBox*>(editor("TERMTYPE")), &QComboBox::activated, this, [this] { showNarrative(); });
    showNarrative();
}

void TfrmTermCode::showNarrative()
{
    const auto& d = table().data();
    const bool hasRow = d.Active() && (d.RecNo() >= 0 || d.state() == platform::firebird::Dataset::State::Insert);
    lblNarrative->setText(hasRow ? QStringLiteral("Narrative: ")
                                       + TermNarrative(d.FieldByName("TERMPERCENT").AsDouble(), d.FieldByName("TERMDAYS").AsInteger(),
                                                       d.FieldByName("TERMTYPE").AsInteger())
                                 : QString());
}

} // namespace desktop
