// Stands in for a workstation's ledger transfer in the tests that stop one at a random point, run two
// at once or run one as an ordinary user: transfers every listed document of the company database
// into the ledger its settings row links, answering Yes to the question.
//
//   transfer_probe pastel|palladium <settings file> <document date yyyy-MM-dd> <database> <user> <password> [role]
//
// Writes each step of the run as a line "step <text>" and each message shown as "message <text>" on
// its standard output as it goes; ends with 0 when the run went through, 1 when it did not.
#include "desktop/billing/PalladiumTransfer.h"
#include "desktop/billing/PastelTransfer.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"

#include <QApplication>
#include <QDate>

#include <cstdio>

namespace {

void Say(const char* kind, QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::printf("%s %s\n", kind, text.toUtf8().constData());
    std::fflush(stdout);
}

// Answers Yes to every question and writes every message out.
class Presenter : public maker::TaskMessagePresenter {
public:
    Presenter() : m_previous(maker::CurrentTaskMessagePresenter()) { maker::SetTaskMessagePresenter(this); }
    ~Presenter() override { maker::SetTaskMessagePresenter(m_previous); }
    int present(const maker::TaskMessage& message) override
    {
        Say("message", message.content);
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
    if (argc < 7)
        return 2;
    const QString ledger = QString::fromLocal8Bit(argv[1]);
    const QString settings = QString::fromLocal8Bit(argv[2]);
    const QDate date = QDate::fromString(QString::fromLocal8Bit(argv[3]), Qt::ISODate);
    desktop::FBServerAddress.clear();
    desktop::TfbData data;
    const QString user = QString::fromLocal8Bit(argv[5]);
    data.zynDB.Connect(QString::fromLocal8Bit(argv[4]), user, QString::fromLocal8Bit(argv[6]),
                       argc > 7 ? QString::fromLocal8Bit(argv[7]) : QString());
    desktop::LoginUserID = user;
    Presenter presenter;
    const auto step = [](const QString& text) {
        if (!text.isEmpty())
            Say("step", text);
    };
    if (ledger == QLatin1String("pastel")) {
        desktop::PastelTransferOptions options = desktop::ReadPastelInvoiceSettings(settings, date);
        desktop::PastelTransfer transfer(data, options);
        return transfer.Create(desktop::LoadTransferDocuments(), step) ? 0 : 1;
    }
    desktop::PalladiumTransfer transfer(data, settings);
    transfer.documentDate = date;
    transfer.LoadDocuments();
    return transfer.Run(step) == desktop::PalladiumTransfer::Outcome::Completed ? 0 : 1;
}
