#pragma once
#include <QMap>
#include <QString>
#include <QList>
#include <optional>

namespace platform::ui {

// What a footer cell shows for its column.
enum class GridSummary { None, Sum, Count };

// The arrangement of one grid view as the layout files keep it: per column (by field name) its
// place, width and visibility, the sort, and in a user layout also the filter row texts and the
// footer summaries. Stored as a small JSON document of our own ("format": "zyngrid").
struct GridLayout {
    struct Column {
        QString field;
        int position = 0; // visual place, 0 = leftmost
        int width = 100;
        bool visible = true;
    };
    QList<Column> columns;
    QString sortField; // empty: unsorted
    bool sortDescending = false;
    bool hasFilterAndSummary = false; // false for a designed (factory) layout
    QMap<QString, QString> filters;   // field -> filter row text
    QMap<QString, GridSummary> summaries;

    QByteArray toBytes() const;
    // Empty when the bytes are no grid layout of this format.
    static std::optional<GridLayout> fromBytes(const QByteArray& bytes);
};

// File cycle; both report failure instead of raising (callers ignore a layout they cannot keep).
bool SaveGridLayoutFile(const QString& path, const GridLayout& layout);
std::optional<GridLayout> LoadGridLayoutFile(const QString& path);

} // namespace platform::ui
