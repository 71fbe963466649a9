#pragma once
// The cells of the billing windows' grids.
#include <QDate>
#include <QLocale>
#include <QTableWidget>
#include <QTableWidgetItem>

namespace desktop {

inline QTableWidgetItem* readOnlyItem(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(align);
    return item;
}

inline QString money(double value) { return QLocale().toString(value, 'f', 2); }

inline QTableWidgetItem* numberItem(double value) { return readOnlyItem(money(value), Qt::AlignRight | Qt::AlignVCenter); }

inline QTableWidgetItem* dateItem(const QDate& date) { return readOnlyItem(QLocale().toString(date, QLocale::ShortFormat)); }

// A tick box cell; editable unless told otherwise.
inline QTableWidgetItem* tickItem(bool ticked, bool editable = true)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | (editable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled));
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Columns as wide as their headers and cells (long texts at most 300 pixels), each cell on one line.
inline void fitColumns(QTableWidget* grid)
{
    grid->setWordWrap(false);
    grid->resizeColumnsToContents();
    for (int column = 0; column < grid->columnCount(); ++column)
        grid->setColumnWidth(column, std::min(grid->columnWidth(column), 300));
}

} // namespace desktop
