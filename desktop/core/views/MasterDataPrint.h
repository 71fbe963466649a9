#pragma once
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class QWidget;

namespace platform::report {
class Dataset;
}

namespace desktop {

// Prints a list or a record through the main window's report component: the template registered
// for the report id is loaded, given the datasets and shown in the preview. A failure shows its
// text (information icon, OK) and nothing is printed.
void ShowMasterReport(QWidget* parent, const QString& reportId, const QString& defaultFile, const QString& defaultTitle,
                      const QList<QPair<QString, platform::report::Dataset*>>& datasets,
                      const QMap<QString, QString>& variables = {});

} // namespace desktop
