#pragma once
// The record finder without its window: the options a caller sets, the list of one kind of
// Pastel record built from the process-wide table objects, the search filter and the pick.
//
//   FinderOptions options;
//   options.FindType = 7;
//   options.Ordertype = 1;
//   FinderList list = BuildFinderList(options);      // after the item files were opened
//   if (!list.closeAtOnce) { ... show list.rows, filter with RowMatches ... }
//   QString picked = PickedValue(list, options, row);
#include <QList>
#include <QString>
#include <QStringList>

namespace pastel {

struct FinderOptions {
    bool LoadAll = false; // also set through LoadFields
    bool incExclPrice = false;
    bool incInclPrice = false;
    QString StoragePath;
    bool exclBlocked = false;
    int FindType = 0;
    QString AccountNo;
    bool ExcZeroDocument = false;
    bool SuppressMoney = false;
    int DocumentType = 0;
    int DocumentType01 = 0;
    bool IncludeStock = false;
    QString StockStore;
    int Ordertype = 0;
    int FinancialCode = 0;
    bool Segment = false;
    int SegStart = 0;
    int SegLength = 0;
    bool ShowCreate = false;
    bool ItemDescOrder = false;
};

struct FinderColumn {
    QString caption;
    bool visible = true;
};

struct FinderList {
    QList<FinderColumn> columns;
    QList<QStringList> rows;
    // The list's table object does not exist: the window closes at once, nothing picked.
    bool closeAtOnce = false;
    // The file of the grid layout under the finder folder; empty for lists without one.
    QString layoutFile;
    // The column whose value a pick answers.
    int pickColumn = 0;
};

// Builds the list of options.FindType; kinds without a list give an empty grid.
FinderList BuildFinderList(const FinderOptions& options);

// The document types a document list takes for the two type filters.
QList<int> DocumentTypesOf(int documentType, int documentType01);

// True when some column of the row holds the search text, without regard to case; the text is
// taken as it stands (no wildcards). An empty search keeps every row.
bool RowMatches(const QStringList& row, const QString& search);

// The value a pick of the row answers; empty for a row outside the list.
QString PickedValue(const FinderList& list, int row);

// The folder of the finder's layout files: "Zyn Tolvan/Finder/" under the user's application data
// folder in a remote session, else under the common application data folder; made when missing.
QString FinderFolder();

// The section of the settings file for the kind: "PastelFinder08" and the kind's number.
QString FinderSection(int findType);

} // namespace pastel
