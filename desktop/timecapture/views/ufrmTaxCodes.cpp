/*
 * Sets up the tax code window on top of the shared ledger code window and hooks into its closing.
 * The constructor hands the base its captions, grid columns, edit fields and print details; the
 * internal rate is offered only when the base's m_hasLink is set. On closing, beforeClose saves
 * what was edited and then has the default tax code checked on the same table data.
 */
#include "desktop/timecapture/views/ufrmTaxCodes.h"

#include <QApplication>

namespace desktop {

using platform::ui::ColumnKind;

TfrmTaxCodes::TfrmTaxCodes(QWidget* parent)
    : TLedgerCodeWindow(LedgerCodeKind::TaxCodes, QStringLiteral("frmTaxCodes"), QStringLiteral("Tax/VAT Codes"), parent)
{
    setColumns({{.field = "TAXCODE", .caption = "Tax code", .width = 60},
                {.field = "TAXDESCR", .caption = "Tax Title", .width = 200},
                {.field = "EXTCODE", .caption = "External Code", .width = 80},
                {.field = "TAXSTART", .caption = "Date Start", .width = 90},
                {.field = "TAXEND", .caption = "Date End", .width = 90},
                {.field = "TAXRATE", .caption = "Tax Rate", .width = 70, .decimals = 3},
                {.field = "INTERNAL", .caption = "Internal Rate", .width = 60, .visible = m_hasLink, .kind = ColumnKind::Check},
                {.field = "DEFAULTTAX", .caption = "Default Rate", .width = 60, .kind = ColumnKind::Check}});
    // Built as a list rather than passed directly because the internal rate editor is optional.
    // Without the link the column above stays defined but hidden, while its editor is left out
    // altogether.
    QList<FieldEditor> editors{{.field = "TAXCODE", .caption = "Tax code", .kind = FieldEditor::Integer},
                               {.field = "TAXDESCR", .caption = "Tax Title"},
                               {.field = "EXTCODE", .caption = "External Code"},
                               {.field = "TAXSTART", .caption = "Date Start", .kind = FieldEditor::Date},
                               {.field = "TAXEND", .caption = "Date End", .kind = FieldEditor::Date},
                               {.field = "TAXRATE", .caption = "Tax Rate", .kind = FieldEditor::Percent}};
    if (m_hasLink)
        editors.append({.field = "INTERNAL", .caption = "Internal Rate", .kind = FieldEditor::Check});
    editors.append({.field = "DEFAULTTAX", .caption = "Default Rate", .kind = FieldEditor::Check});
    setEditors(editors);
    setPrint({"Tax Codes", "taxcodes.fr3", "repTaxCodes", false});
    addRetrieveButton(QStringLiteral("Retrieve Tax Codes..."));
}

void TfrmTaxCodes::beforeClose()
{
    // With no open table there is nothing to save or check, so closing goes straight on.
    if (!table().data().Active())
        return;
    // Save comes first so that the check sees the last edit, such as a Default Rate tick just
    // changed.
    table().Save();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CheckDefaultTaxCode(table().data());
    QApplication::restoreOverrideCursor();
}

} // namespace desktop
