/*
 * Wraps a master-table list in a dialog and makes the ways of closing it meet in done(), which
 * lets the list close first and stays open if the list refuses. The base constructor builds the
 * list and opens its table; the two derived dialogs then only supply the table spec, captions,
 * columns and editors.
 */
#include "desktop/timecapture/views/QuickTextDialog.h"

#include "desktop/timecapture/Phrases.h"
#include "platform/ui/DataGrid.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

using platform::ui::ColumnKind;

QuickTextDialog::QuickTextDialog(MasterTableSpec spec, const QString& objectName, const QString& caption,
                                 const QString& deleteCaption, const QString& closeCaption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new TMasterTableWindow(std::make_unique<MasterTable>(std::move(spec)), objectName + QStringLiteral("List"), caption, this);
    layout->addWidget(m_list);
    m_list->setStandardCaptions(QStringLiteral("&New"), deleteCaption, closeCaption);
    m_list->button(QStringLiteral("Print List"))->hide();
    // The list's own close button is routed through reject(), which ends in done(), so a pending
    // row is dealt with there too.
    m_list->closeWindow = [this] { reject(); };
    // Esc in the list ends the dialog, not only the list inside it.
    m_list->installEventFilter(this);
    m_list->table().Open();
    // Push buttons in a QDialog are auto-default, so Enter pressed in an editor would otherwise
    // click one of them.
    for (QPushButton* b : m_list->findChildren<QPushButton*>())
        b->setAutoDefault(false);
    resize(560, 420);
}

bool QuickTextDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the key here, so the list never handles it and cannot close on its own
    // while the dialog stays up.
    if (watched == m_list && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Returning without calling the base class is what keeps the dialog open. The visibility test
// skips the list when it is not on screen, for instance when it has already closed.
void QuickTextDialog::done(int result)
{
    // The list saves its pending row as it closes; a typed value it cannot read, or a row the
    // database refuses, keeps it open.
    if (m_list->isVisible() && !m_list->close())
        return;
    QDialog::done(result);
}

TfrmTxtBracket::TfrmTxtBracket(QWidget* parent)
    : QuickTextDialog(BracketListSpec(), QStringLiteral("frmTxtBracket"), QStringLiteral("Quick Text Brackets"),
                      QStringLiteral("&Delete"), QStringLiteral("Close"), parent)
{
    list()->setColumns({{.field = "ORDERSEQ", .caption = "Order Seq. ", .width = 80},
                        {.field = "BRACKETNAME", .caption = "Bracket Title", .width = 280},
                        {.field = "BLOCKED", .caption = "Block", .width = 60, .kind = ColumnKind::Check}});
    list()->setEditors({{.field = "ORDERSEQ", .caption = "Order Seq. ", .kind = FieldEditor::Integer},
                        {.field = "BRACKETNAME", .caption = "Bracket Title"},
                        {.field = "BLOCKED", .caption = "Block", .kind = FieldEditor::Check}});
}

TfrmQuickText::TfrmQuickText(QWidget* parent)
    : QuickTextDialog(PhraseListSpec(), QStringLiteral("frmQuickText"), QStringLiteral("Quick Text"), QStringLiteral("&Delete..."),
                      QStringLiteral("&Close"), parent)
{
    list()->setColumns({{.field = "ORDERSEQ", .caption = "Order Seq. ", .width = 80},
                        {.field = "TEXTCODE", .caption = "Text / Phrase", .width = 300},
                        {.field = "BRACKETNAME", .caption = "Bracket", .width = 140}});
    // The grid shows the bracket's name, while the editor works on BRACKETID, with its choices
    // read through OfferedBrackets.
    list()->setEditors({{.field = "ORDERSEQ", .caption = "Order Seq. ", .kind = FieldEditor::Integer},
                        {.field = "TEXTCODE", .caption = "Text / Phrase"},
                        {.field = "BRACKETID", .caption = "Bracket", .kind = FieldEditor::Choice, .readChoices = OfferedBrackets}});
    // The unchecked cast relies on BRACKETID having a Choice editor, so this line must follow
    // setEditors and change along with that kind.
    static_cast<QComboBox*>(list()->editor(QStringLiteral("BRACKETID")))->setMaxVisibleItems(10);
    list()->grid()->setFilterRowVisible(true);
}

} // namespace desktop
