/*
 * Saves and restores the column layouts of a window's grids as files. All three public operations
 * go through gridsOf, which picks the named grids belonging to the window, and fileOf, which
 * builds the path from both object names. Those names must therefore be set before loading and
 * stay the same between runs, or the stored layouts are no longer found.
 */
#include "desktop/core/views/GridLayouts.h"

#include "maker/SpecialFolders.h"
#include "platform/ui/DataGrid.h"

#include <QDir>

using platform::ui::DataGrid;

namespace desktop {

namespace {

// True when the grid sits in the window itself, not in a window of its own inside it.
bool ownedBy(const QWidget* grid, const QWidget* window)
{
    for (const QWidget* w = grid->parentWidget(); w; w = w->parentWidget()) {
        // Tested before isWindow, since the window sought is normally a top-level window itself
        // and would otherwise end the walk with false.
        if (w == window)
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

QList<DataGrid*> gridsOf(QWidget* window)
{
    QList<DataGrid*> grids;
    // findChildren searches all levels, so grids of nested dialogs turn up here and are sorted out
    // by ownedBy. A grid without a name has no file name of its own and is left out.
    for (DataGrid* grid : window->findChildren<DataGrid*>())
        if (!grid->objectName().trimmed().isEmpty() && ownedBy(grid, window))
            grids << grid;
    return grids;
}

QString fileOf(const QWidget* window, const DataGrid* grid, bool user)
{
    return GridLayoutFolder() + GridLayoutFileName(window->objectName(), grid->objectName(), user);
}

bool makeFolder() { return QDir().mkpath(GridLayoutFolder()); }

} // namespace

QString GridLayoutFolder() { return maker::SettingsFolder() + QStringLiteral("grids/"); }

QString GridLayoutFileName(const QString& windowName, const QString& viewName, bool user)
{
    // A window "frmJobs" with the view "grdList" gives "frmJobs_grdList_User.dat" for the user's
    // layout.
    return windowName.trimmed() + QLatin1Char('_') + viewName.trimmed() +
           (user ? QStringLiteral("_User.dat") : QStringLiteral("_Factory.dat"));
}

void LoadGridLayouts(QWidget* window)
{
    if (!makeFolder())
        return;
    for (DataGrid* grid : gridsOf(window)) {
        // The factory file must be written before the user's layout is applied; afterwards
        // currentLayout would return the user's columns as the designed ones.
        platform::ui::SaveGridLayoutFile(fileOf(window, grid, false), grid->currentLayout(false));
        if (const auto user = platform::ui::LoadGridLayoutFile(fileOf(window, grid, true)))
            grid->applyLayout(*user);
    }
}

void SaveGridLayouts(QWidget* window)
{
    if (!makeFolder())
        return;
    for (DataGrid* grid : gridsOf(window))
        platform::ui::SaveGridLayoutFile(fileOf(window, grid, true), grid->currentLayout(true));
}

void RestoreFactoryGridLayout(QWidget* window, const QString& viewName)
{
    for (DataGrid* grid : gridsOf(window)) {
        if (grid->objectName().compare(viewName, Qt::CaseInsensitive) != 0)
            continue;
        if (const auto factory = platform::ui::LoadGridLayoutFile(fileOf(window, grid, false)))
            grid->applyLayout(*factory);
    }
}

} // namespace desktop
