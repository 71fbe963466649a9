// Installation registers both ledger servers for the installing user; the program's create calls
// then find them.
#include "desktop/core/LedgerServers.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "testing/TestPaths.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the install step that registers the servers, with the user's data folder in home.
int RunRegistration(const QTemporaryDir& home, const QStringList& arguments, QString* output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(arguments.first(), arguments.mid(1));
    if (!process.waitForFinished(120000))
        return -1;
    *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

TEST(ServerRegistration, TheInstallStepRegistersBothLedgerServersForTheUser)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    const QString bin = QDir(testing_support::BinDir()).absolutePath();

    const struct {
        const char* name;
        std::function<bool()> create;
        platform::com::CLSID clsid;
        QString library;
    } servers[] = {
        {"Pastel", [] { return bool(desktop::CreatePastel()); }, ledger::CLSID_zynTBPastel, "libzyntbaccounts.so"},
        {"Palladium", [] { return bool(desktop::CreatePalladium()); }, ledger::CLSID_zyntbpalladium,
         "libzyntbpalladium.so"},
    };
    // Before installation the program cannot create them.
    for (const auto& server : servers)
        EXPECT_THROW(server.create(), platform::com::ComError) << server.name;

    QString output;
    ASSERT_EQ(RunRegistration(home, {"bash", testing_support::SourceDir() + "/scripts/register-servers.sh", bin}, &output), 0)
        << output.toStdString();
    for (const auto& server : servers) {
        EXPECT_EQ(platform::com::ClassRegistry().modulePath(server.clsid), bin + "/" + server.library) << server.name;
        EXPECT_TRUE(server.create()) << server.name;
    }

    // Taken out again with -u; a file that is no server library is refused with a non-zero exit.
    ASSERT_EQ(RunRegistration(home, {bin + "/zynregsvr", "-u", bin + "/libzyntbpalladium.so"}, &output), 0)
        << output.toStdString();
    EXPECT_THROW(desktop::CreatePalladium(), platform::com::ComError);
    EXPECT_EQ(RunRegistration(home, {bin + "/zynregsvr", bin + "/zynregsvr"}, &output), 1);
    EXPECT_TRUE(output.contains("cannot be loaded")) << output.toStdString();
    EXPECT_EQ(RunRegistration(home, {bin + "/zynregsvr"}, &output), 2);
}
