// Stands in for a workstation's bill run in the tests that stop one at a random point or run two at
// once: bills every unbilled entry of the company database named by its arguments (database, user,
// password, and optionally the role), one PDF per document, answering Yes to every question. After
// the role: "wait" writes "loaded" once its account list is read and starts the run when a line comes
// on its input; "combined" writes all documents to one PDF; "hold" writes "confirm" when the run asks
// to confirm the bills and then waits for good (to be stopped there). Ends with 0 when the run was
// confirmed.
#include "desktop/billing/BillRun.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/Output.h"

#include <QApplication>

#include <cstdio>
#include <optional>

namespace {

// Answers Yes to every question, but holds the run at its confirmation: says so and waits on its input.
class Holder : public maker::TaskMessagePresenter {
public:
    Holder() : m_previous(maker::CurrentTaskMessagePresenter()) { maker::SetTaskMessagePresenter(this); }
    ~Holder() override { maker::SetTaskMessagePresenter(m_previous); }
    int present(const maker::TaskMessage& message) override
    {
        if (message.content.startsWith(QLatin1String("Bills have been created"))) {
            std::fputs("confirm\n", stdout);
            std::fflush(stdout);
            char line[16];
            while (std::fgets(line, sizeof line, stdin)) {
            }
        }
        return maker::mrYes;
    }

private:
    maker::TaskMessagePresenter* m_previous;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString role = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    QByteArrayList options;
    for (int i = 5; i < argc; ++i)
        options << QByteArray(argv[i]);
    const bool wait = options.contains("wait");
    desktop::FBServerAddress.clear();
    desktop::TfbData data;
    data.zynDB.Connect(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), role);
    maker::ScriptedTaskMessages yes;
    for (int i = 0; i < 5; ++i)
        yes.answer(maker::mrYes);
    std::optional<Holder> hold;
    if (options.contains("hold"))
        hold.emplace();
    desktop::BillRun run(data);
    run.readyToBillOnly = false;
    run.destination = options.contains("combined") ? desktop::bdPdfCombined : desktop::bdPdfIndividual;
    run.Load();
    if (wait) {
        std::fputs("loaded\n", stdout);
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
    }
    platform::report::Report report;
    platform::report::PdfExport pdf;
    platform::report::OutputUi headless;
    const bool confirmed = run.Create({report, pdf, headless, {}});
    // What the run said, for the test to read.
    for (const maker::TaskMessage& message : yes.asked())
        std::fprintf(stderr, "message: %s\n", qPrintable(QString(message.content).replace(u'\r', u' ')));
    return confirmed ? 0 : 1;
}
