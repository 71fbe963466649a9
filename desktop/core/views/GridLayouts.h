#pragma once
// The grid layouts of a window. Every grid view (platform::ui::DataGrid) of a window keeps two files
// in SettingsFolder + "grids/", named by the window's and the view's object names:
// "<window>_<view>_Factory.dat", the designed layout, rewritten each time the window is created, and
// "<window>_<view>_User.dat", the user's layout with filter row and summaries, written when it closes.
// A grid inside a window of its own (a dialog the window opened) belongs to that window. File
// failures are ignored for the view concerned; the layouts are a convenience.
#include <QString>

class QWidget;

namespace desktop {

QString GridLayoutFolder(); // SettingsFolder + "grids/"
QString GridLayoutFileName(const QString& windowName, const QString& viewName, bool user);

// When the window is created, after its grids have their columns: writes every view's factory
// file, then applies its user file when there is one.
void LoadGridLayouts(QWidget* window);
// When the window closes: writes every view's user file.
void SaveGridLayouts(QWidget* window);
// "Reset Grid": the view of that name (case ignored) goes back to its factory file.
void RestoreFactoryGridLayout(QWidget* window, const QString& viewName);

} // namespace desktop
