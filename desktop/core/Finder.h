#pragma once
// The look-ups of the finder dialog (TfrmFinder): per kind its rows, its grid view and the key it
// returns in FinderSelection.
#include <QList>
#include <QString>

namespace desktop {

// The key of the row chosen in the last finder; emptied when a finder window is created.
extern QString FinderSelection;

enum FinderKind : int {
    fkCustomers = 1,
    fkProjects = 2, // project templates in template mode
    fkGLCodes = 3,
    fkBillNumbers = 4,
    fkEmployees = 5,
    fkItemCodes = 6,
};

struct FinderColumn {
    QString field;
    QString caption;
    bool visible = true;
    bool check = false; // a 0/1 flag shown as a tick box
};

struct FinderLookup {
    QString viewName;    // the grid view (and its layout files)
    QString selectSQL;   // empty for a kind outside 1 to 6
    QString keyField;    // the column returned as the selection
    QList<FinderColumn> columns;
    bool filterRow = false;
    QString sortedField; // the view's designed ascending sort; empty: the query's order
};

// The look-up of a kind. templateMode: kind 2 lists project templates ("Completed" then reads
// "Blocked"); unblockedOnly: in template mode only templates not marked complete.
FinderLookup GetFinderLookup(int kind, bool templateMode, bool unblockedOnly);

// The names of the six grid views, in kind order.
QList<QString> FinderViewNames();

} // namespace desktop
