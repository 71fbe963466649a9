#pragma once
#include <QString>

class QWidget;

namespace platform::firebird {
class Dataset;
}

namespace desktop {

// Prints a master-data list: the report registry gives the template and title of the report id
// (with the default template file), the list's rows become the template's dataset, and the main
// window's report component shows the prepared report in the preview. A failure shows its text.
void PrintMasterList(const QString& reportId, const QString& templateFile, const QString& datasetName,
                     platform::firebird::Dataset& rows, QWidget* parent);

} // namespace desktop
