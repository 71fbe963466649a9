#pragma once
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <functional>

namespace platform::security {

// Fills the list with one tickable row per name, ticked where checked says so; the rows can be
// ticked only when editable.
inline void FillCheckList(QListWidget* list, const QStringList& names, const std::function<bool(const QString&)>& checked,
                          bool editable)
{
    const int row = list->currentRow();
    list->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, list);
        item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable : Qt::ItemIsSelectable);
        item->setCheckState(checked(name) ? Qt::Checked : Qt::Unchecked);
    }
    list->setCurrentRow(std::min(std::max(row, 0), list->count() - 1));
}

// Enter in the dialog's editors belongs to them (it adds what was typed): no button of the dialog
// takes Enter as its default.
inline void NoDefaultButton(QDialog* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

} // namespace platform::security
