// Stands in for a workstation's bill run in the tests that stop one at a random point: bills every
// unbilled entry of the company database named by its argument, one PDF per document, answering Yes
// to every question. Ends with 0 when the run was confirmed.
#include "desktop/billing/BillRun.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/Output.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    desktop::FBServerAddress.clear();
    desktop::TfbData data;
    data.zynDB.Connect(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    maker::ScriptedTaskMessages yes;
    for (int i = 0; i < 4; ++i)
        yes.answer(maker::mrYes);
    desktop::BillRun run(data);
    run.readyToBillOnly = false;
    run.destination = desktop::bdPdfIndividual;
    run.Load();
    platform::report::Report report;
    platform::report::PdfExport pdf;
    platform::report::OutputUi headless;
    return run.Create({report, pdf, headless, {}}) ? 0 : 1;
}
