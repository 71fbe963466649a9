/*
 * Shows a master data report in a preview, using the main window's one report component. The
 * datasets are lent to that component for a single run: load the report, register them, output,
 * unregister. Failures are shown to the user and not passed on to the caller.
 */
#include "desktop/core/views/MasterDataPrint.h"

#include "desktop/core/frreportlib.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/core/MasterData.h"
#include "maker/EZYNError.h"
#include "platform/report/PreviewWidget.h"

#include <exception>

namespace desktop {

void ShowMasterReport(QWidget* parent, const QString& reportId, const QString& defaultFile, const QString& defaultTitle,
                      const QList<QPair<QString, platform::report::Dataset*>>& datasets,
                      const QMap<QString, QString>& variables)
{
    TfrmDesktop* desk = frmDesktop();
    if (!desk) {
        ShowFailure(QStringLiteral("The main window's report component is not available"));
        return;
    }
    platform::report::Report& report = desk->zynReport;
    try {
        LoadMasterReport(report, reportId, defaultFile, defaultTitle, variables);
        for (const auto& [name, dataset] : datasets)
            report.RegisterDataset(name, dataset);
        platform::report::WidgetOutputUi ui(parent);
        OutputReport(report, desk->zynPDFExport, omWindow, report.FileName(), QString(), ui);
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
    }
    // Reached after a failure too. The report component outlives this call, so it must not keep
    // pointers to the caller's datasets.
    for (const auto& entry : datasets)
        report.UnregisterDataset(entry.first);
}

} // namespace desktop
