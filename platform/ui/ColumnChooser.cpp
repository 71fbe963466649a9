/*
 * Builds a grid's chooser dialog on the first request and finds it again by object name among the
 * grid's direct children on later ones. The list is filled anew from the table's header at each
 * call. A changed tick goes straight to the table view, whose header holds the shown state, so the
 * list is just a picture of it.
 */
#include "platform/ui/ColumnChooser.h"

#include "platform/ui/DataGrid.h"

#include <QDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace platform::ui {

namespace {

const char* const kChooserName = "ColumnChooser";

// The columns in the order the grid shows them, each ticked when shown.
void fill(QListWidget& list, const DataGrid& grid)
{
    const QHeaderView* header = grid.view()->horizontalHeader();
    const GridModel* model = grid.model();
    list.clear();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        auto* item = new QListWidgetItem(model->columns()[c].caption.trimmed(), &list);
        item->setData(Qt::UserRole, c);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(header->isSectionHidden(c) ? Qt::Unchecked : Qt::Checked);
    }
}

} // namespace

QDialog* ShowColumnChooser(DataGrid& grid)
{
    auto* chooser = grid.findChild<QDialog*>(QLatin1String(kChooserName), Qt::FindDirectChildrenOnly);
    if (!chooser) {
        // Owned by the grid, so that it goes when the grid does.
        chooser = new QDialog(&grid, Qt::Tool);
        chooser->setObjectName(QLatin1String(kChooserName));
        chooser->setWindowTitle(QStringLiteral("Customise columns"));
        auto* list = new QListWidget(chooser);
        list->setObjectName(QStringLiteral("lstColumns"));
        auto* layout = new QVBoxLayout(chooser);
        layout->addWidget(list);
        QObject::connect(list, &QListWidget::itemChanged, chooser, [&grid](QListWidgetItem* item) {
            grid.view()->setColumnHidden(item->data(Qt::UserRole).toInt(), item->checkState() != Qt::Checked);
        });
        chooser->resize(220, 320);
    }
    auto* list = chooser->findChild<QListWidget*>(QStringLiteral("lstColumns"));
    {
        // Without this, setData on a new item would emit itemChanged before its tick is set; the
        // handler would read it as unticked and hide the column.
        const QSignalBlocker quiet(list);
        fill(*list, grid);
    }
    chooser->show();
    chooser->raise();
    chooser->activateWindow();
    return chooser;
}

} // namespace platform::ui
