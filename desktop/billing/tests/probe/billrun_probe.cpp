// Stands in for a workstation's bill run in the tests that stop one at a random point or run two at
// once: bills every unbilled entry of the company database named by its arguments (database, user,
// password, and optionally the role), one PDF per document, answering Yes to every question. After
// the role: "wait" writes "loaded" once its account list is read and starts the run when a line comes
// on its input; "combined" writes all documents to one PDF; "hold" writes "confirm" when the run asks
// to confirm the bills and then waits for good (to be stopped there); "preview" runs to the window
// as a user at a display does (the main window maximised, the program's own previews) and writes
// "confirm over <title>" when asked to confirm and "after <title>" once the run is over, with the
// title of the window then active. Ends with 0 when the run was confirmed.
#include "desktop/billing/BillRun.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewWidget.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTest>

#include <cstdio>
#include <memory>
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

// The title of the active window, once it is `expected` or a few seconds have passed; the window is
// kept as the screenshot `shot` in the working folder's "screenshots".
QString ActiveWindow(const QString& expected, const QString& shot = QString())
{
    const auto title = [] { return QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle() : QString(); };
    QTest::qWaitFor([&] { return title() == expected; }, 5000);
    if (!shot.isEmpty() && QApplication::activeWindow()) {
        QDir().mkpath(QStringLiteral("screenshots"));
        QApplication::activeWindow()->grab().save(QStringLiteral("screenshots/") + shot + QStringLiteral(".png"));
    }
    return title();
}

// Answers Yes to every question and says which window is active when asked to confirm the bills.
class Watcher : public maker::TaskMessagePresenter {
public:
    Watcher() : m_previous(maker::CurrentTaskMessagePresenter()) { maker::SetTaskMessagePresenter(this); }
    ~Watcher() override { maker::SetTaskMessagePresenter(m_previous); }
    int present(const maker::TaskMessage& message) override
    {
        if (message.content.startsWith(QLatin1String("Bills have been created")))
            std::printf("confirm over %s\n", qPrintable(ActiveWindow(QStringLiteral("Billing Document"), QStringLiteral("billrun_documents_preview"))));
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
    std::unique_ptr<platform::report::OutputUi> ui = std::make_unique<platform::report::OutputUi>();
    std::optional<QMainWindow> mainWindow;
    std::optional<Watcher> watcher;
    if (options.contains("preview")) {
        mainWindow.emplace();
        mainWindow->setWindowTitle(QStringLiteral("Main window"));
        mainWindow->showMaximized();
        mainWindow->activateWindow();
        if (ActiveWindow(QStringLiteral("Main window")) != QLatin1String("Main window"))
            return 2;
        ui = std::make_unique<platform::report::WidgetOutputUi>(&*mainWindow);
        run.destination = desktop::bdWindow;
        watcher.emplace();
    }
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
    const bool confirmed = run.Create({report, pdf, *ui, {}});
    if (mainWindow) {
        std::printf("after %s\n", qPrintable(ActiveWindow(QStringLiteral("Summary List"), QStringLiteral("billrun_summary_preview"))));
        std::fflush(stdout);
    }
    // What the run said, for the test to read.
    for (const maker::TaskMessage& message : yes.asked())
        std::fprintf(stderr, "message: %s\n", qPrintable(QString(message.content).replace(u'\r', u' ')));
    return confirmed ? 0 : 1;
}
