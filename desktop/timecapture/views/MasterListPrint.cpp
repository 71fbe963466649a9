/*
 * Copies a list's rows into memory, loads the report template registered for the list and shows
 * the prepared result in a preview. The table, the fallback report and the preview ui are static,
 * so successive prints share them and each one replaces the rows of the last.
 */
#include "desktop/timecapture/views/MasterListPrint.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/timecapture/MasterData.h"
#include "platform/firebird/Dataset.h"
#include "platform/report/Dataset.h"
#include "platform/report/PreviewWidget.h"

#include <QApplication>

namespace desktop {

void PrintMasterList(const QString& reportId, const QString& templateFile, const QString& datasetName,
                     platform::firebird::Dataset& rows, QWidget* parent)
{
    // The report component keeps its datasets and the preview its ui until the next print.
    static platform::report::MemoryTable listRows;
    // Used only when there is no main window to supply its report.
    static platform::report::Report ownReport;
    static platform::report::WidgetOutputUi ui;
    platform::report::Report& report = frmDesktop() ? frmDesktop()->zynReport : ownReport;
    try {
        QString file = templateFile;
        QString title;
        GetReportFile(reportId, file, title);
        CopyToMemoryTable(rows, listRows);
        // The report object is reused, so it is emptied before the next template is loaded.
        report.Clear();
        report.LoadFromFile(file);
        report.SetName(title);
        SetReportFullName(&report, file);
        // The rows must be registered before Prepare, which fills the template from them.
        report.RegisterDataset(datasetName, &listRows);
        report.Prepare();
        platform::report::ShowPreview(report, ui, parent);
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
    }
}

} // namespace desktop
