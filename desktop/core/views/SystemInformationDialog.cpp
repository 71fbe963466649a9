/*
 * Takes the list of name and value pairs once, when the dialog is built, and shows it in a
 * read-only table that is not refreshed while open.
 */
#include "desktop/core/views/SystemInformationDialog.h"

#include "components/sysinfo/ExeInfo.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desktop {

SystemInformationDialog::SystemInformationDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSystemInformation"));
    setWindowTitle(QStringLiteral("System Information"));
    const QList<std::pair<QString, QString>> facts = components::ExeInfoFacts(components::TExeInfo());
    // The row count is fixed here from the list, so the loop below only fills cells; the table
    // owns the items given to it.
    grdFacts = new QTableWidget(int(facts.size()), 2, this);
    grdFacts->setObjectName(QStringLiteral("grdFacts"));
    grdFacts->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Value")});
    grdFacts->verticalHeader()->hide();
    grdFacts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < facts.size(); ++row) {
        grdFacts->setItem(row, 0, new QTableWidgetItem(facts[row].first));
        grdFacts->setItem(row, 1, new QTableWidgetItem(facts[row].second));
    }
    // Columns are fitted after filling because their widths come from the cell texts; the last one
    // then stretches over the remaining width.
    grdFacts->resizeColumnsToContents();
    grdFacts->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so pressing it emits rejected and never accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdFacts);
    layout->addWidget(buttons);
    resize(640, 480);
}

} // namespace desktop
