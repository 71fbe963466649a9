#include "desktop/timecapture/views/MasterListPrint.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Dataset.h"
#include "platform/report/Dataset.h"
#include "platform/report/PreviewWidget.h"

#include <QApplication>

namespace desktop {

namespace {

void copyRows(platform::firebird::Dataset& rows, platform::report::MemoryTable& table)
{
    table.Clear();
    table.SetFields(rows.FieldNames());
    const int at = rows.RecNo();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QVariantList values;
        for (const QString& field : rows.FieldNames())
            values << rows.FieldByName(field).Value();
        table.AppendRow(values);
    }
    if (at >= 0)
        rows.MoveTo(at);
}

} // namespace

void PrintMasterList(const QString& reportId, const QString& templateFile, const QString& datasetName,
                     platform::firebird::Dataset& rows, QWidget* parent)
{
    // The report component keeps its datasets and the preview its ui until the next print.
    static platform::report::MemoryTable listRows;
    static platform::report::Report ownReport;
    static platform::report::WidgetOutputUi ui;
    platform::report::Report& report = frmDesktop() ? frmDesktop()->zynReport : ownReport;
    try {
        QString file = templateFile;
        QString title;
        GetReportFile(reportId, file, title);
        copyRows(rows, listRows);
        report.Clear();
        report.LoadFromFile(file);
        report.SetName(title);
        SetReportFullName(&report, file);
        report.RegisterDataset(datasetName, &listRows);
        report.Prepare();
        platform::report::ShowPreview(report, ui, parent);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString::fromUtf8(e.what()), QString(), maker::cbOK, maker::tiInformation, 0);
    }
}

} // namespace desktop
