/*
 * Sets up the ledger code window for general ledger codes, with one column and one editor that
 * depend on whether there is a link.
 */
#include "desktop/timecapture/views/ufrmGLCodes.h"

namespace desktop {

using platform::ui::ColumnKind;

TfrmGLCodes::TfrmGLCodes(QWidget* parent)
    : TLedgerCodeWindow(LedgerCodeKind::GLCodes, QStringLiteral("frmGLCodes"), QStringLiteral("General Ledger Codes"), parent)
{
    // The base constructor has run by now, so m_hasLink can be used. Without a link the INTERNAL
    // column stays in the list but is hidden.
    setColumns({{.field = "GLCODE", .caption = "GL Code", .width = 100},
                {.field = "GLDESCRIPTION", .caption = "GL Description", .width = 250},
                {.field = "INTERNAL", .caption = "Internal code", .width = 60, .visible = m_hasLink, .kind = ColumnKind::Check},
                {.field = "BLOCKED", .caption = "Blocked", .width = 60, .kind = ColumnKind::Check}});
    QList<FieldEditor> editors{{.field = "GLCODE", .caption = "GL Code"}, {.field = "GLDESCRIPTION", .caption = "GL Description"}};
    // An editor is left out altogether instead of hidden. BLOCKED is appended afterwards and so
    // comes last in both cases.
    if (m_hasLink)
        editors.append({.field = "INTERNAL", .caption = "Internal code", .kind = FieldEditor::Check});
    editors.append({.field = "BLOCKED", .caption = "Blocked", .kind = FieldEditor::Check});
    setEditors(editors);
    setPrint({"GL Codes", "glcodes.fr3", "repGLCodes", false});
    addRetrieveButton(QStringLiteral("Retrieve GL Codes..."));
}

} // namespace desktop
