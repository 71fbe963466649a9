/*
 * Shows a table of ledger codes in the master table window. The kind selects the table's spec, and
 * the presence of an accounts link decides whether internal codes and retrieval are offered.
 * TLedgerCodeWindow opens the table and handles retrieving and bulk removal, while Tfrmaccproduct
 * adds the columns, editors and report for items. The link is looked up during construction only,
 * so an open window keeps its first answer.
 */
#include "desktop/timecapture/views/ufrmaccProduct.h"

#include "desktop/core/CoreSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace desktop {

using platform::ui::ColumnKind;

namespace {

// Tax codes break out to the final return, which also covers a value outside the three kinds, so
// every path yields a spec.
MasterTableSpec specOf(LedgerCodeKind kind, bool hasLink)
{
    switch (kind) {
    case LedgerCodeKind::Items:
        return ItemCodesSpec(hasLink);
    case LedgerCodeKind::GLCodes:
        return GLCodesSpec(hasLink);
    case LedgerCodeKind::TaxCodes:
        break;
    }
    return TaxCodesSpec(hasLink);
}

} // namespace

// The base is constructed before m_hasLink, so the spec cannot use the member and the link is
// asked for a second time.
TLedgerCodeWindow::TLedgerCodeWindow(LedgerCodeKind kind, const QString& objectName, const QString& caption, QWidget* parent)
    : TMasterTableWindow(std::make_unique<MasterTable>(specOf(kind, HasAccountsLink())), objectName, caption, parent),
      m_kind(kind), m_hasLink(HasAccountsLink())
{
    table().Open();
}

void TLedgerCodeWindow::addRetrieveButton(const QString& caption)
{
    QPushButton* b = addButton(caption, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        RetrieveCodes(table(), m_kind);
        QApplication::restoreOverrideCursor();
        reloadRows();
    });
    // Without a link the button still exists but is hidden.
    b->setVisible(m_hasLink);
}

void TLedgerCodeWindow::keyPressEvent(QKeyEvent* event)
{
    // For items and GL codes the key is consumed even when nothing was removed; for tax codes F11
    // goes on to the base window.
    if (event->key() == Qt::Key_F11 && m_kind != LedgerCodeKind::TaxCodes) {
        if (RemoveAllCodes(table(), m_kind))
            reloadRows();
        return;
    }
    TMasterTableWindow::keyPressEvent(event);
}

Tfrmaccproduct::Tfrmaccproduct(QWidget* parent)
    : TLedgerCodeWindow(LedgerCodeKind::Items, QStringLiteral("frmAccProduct"), QStringLiteral("Product Codes"), parent)
{
    setStandardCaptions(QStringLiteral("&Add"), QStringLiteral("&Delete..."), QStringLiteral("Close"));
    setColumns({{.field = "ITEMCODE", .caption = "Product Code", .width = 100},
                {.field = "DESCRIPTION", .caption = "Item Details", .width = 250},
                {.field = "INTERNAL", .caption = "Internal Code", .width = 60, .visible = m_hasLink, .kind = ColumnKind::Check},
                {.field = "BLOCKED", .caption = "Blocked", .width = 60, .kind = ColumnKind::Check}});
    QList<FieldEditor> editors{{.field = "ITEMCODE", .caption = "Product Code"}, {.field = "DESCRIPTION", .caption = "Item Details"}};
    // The grid keeps a hidden INTERNAL column without a link, whereas the editor is left out
    // altogether.
    if (m_hasLink)
        editors.append({.field = "INTERNAL", .caption = "Internal Code", .kind = FieldEditor::Check});
    editors.append({.field = "BLOCKED", .caption = "Blocked", .kind = FieldEditor::Check});
    setEditors(editors);
    setPrint({"Item Codes", "itemcodes.fr3", "dbReportItems", false});
    addRetrieveButton(QStringLiteral("Retrieve from Accounts..."));
}

} // namespace desktop
