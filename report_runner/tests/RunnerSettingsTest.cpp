/*
 * Checks the runner's rules on plain values, without a database or a mail server: reading a task's
 * stored text, building the connection path, naming output files and making the mail message. The
 * settings are written by hand with Lines and read by ReadRunnerSettings, so the tests hold the
 * stored format itself and not just a round trip. File names are tried in a temporary folder under
 * a clock that stands still, with Touch marking a name as taken.
 */
#include "report_runner/OutputFileName.h"
#include "report_runner/RunnerMail.h"
#include "report_runner/RunnerSettings.h"

#include "maker/ZYNCommon.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace runner;

namespace {

const QString kPhrase = QStringLiteral("settings phrase");

// The last line gets its CR LF too, as in a stored task: ReadReportSettings takes what follows the
// last line break as no setting.
QByteArray Lines(std::initializer_list<QByteArray> lines)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return text;
}

void Touch(const QString& path)
{
    // Opening for writing creates the empty file, and it is closed when `f` goes out of scope. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(RunnerSettings, RunnerKeysAndThePasswordInEveryForm)
{
    const QByteArray enciphered = maker::EncryptText(kPhrase, QStringLiteral("pa=ss")).toLatin1();
    // The blank at the end is scrambled along with the rest, so it shows up again on reading and
    // has to be trimmed there.
    const QByteArray scrambled = maker::ScrambleText(QByteArray("old secret "));
    const struct {
        QByteArray passwordLine;
        const char* password;
    } passwords[] = {
        {"DataPasssword=" + enciphered, "pa=ss"},
        {"datapasssword=" + enciphered, "pa=ss"}, // names match in any case
        {"DATAPASSSWORD=" + scrambled, "old secret"}, // the scrambled form of older tasks, trimmed
    };
    for (const auto& p : passwords) {
        const RunnerSettings s = ReadRunnerSettings(
            Lines({"DataLocation=db:/data/x.fdb", p.passwordLine, "Destination=4", "XLS= /reports/out ",
                   "ParamCount=0", "PastelLink=/pastel/abc ", "systemid=SYS1", "SavePreview=Yes", "ReportID=x12",
                   "dlg_edtNote=a=b", "Dlg_ChkTotals=1"}),
            kPhrase);
        EXPECT_EQ(s.report.connection.password, QLatin1String(p.password));
        EXPECT_EQ(s.report.options.Destination, 4);
        EXPECT_EQ(s.xlsFolder, QStringLiteral("/reports/out"));
        EXPECT_EQ(s.pastelLink, QStringLiteral("/pastel/abc"));
        EXPECT_EQ(s.systemId, QStringLiteral("SYS1"));
        EXPECT_TRUE(s.savePreview);
        EXPECT_EQ(s.reportId, -1); // not a number
        // The names lose their "dlg_" prefix in any case and are kept in lower case:
        // "Dlg_ChkTotals" is found as "chktotals".
        EXPECT_EQ(s.dialogValues.value(QStringLiteral("edtnote")), QStringLiteral("a=b")); // only the first "=" splits
        EXPECT_EQ(s.dialogValues.value(QStringLiteral("chktotals")), QStringLiteral("1"));
        EXPECT_FALSE(s.hasVariableCount);
    }
    // The stored number is the last index, so -1 means "no variables" and still counts as given.
    // Text that is no number counts as not given.
    for (const auto& [line, given] : {std::pair{"Variables=-1", true}, {"Variables=2", true}, {"Variables=two", false}}) {
        const RunnerSettings s = ReadRunnerSettings(Lines({"Destination=2", "ParamCount=0", line}), kPhrase);
        EXPECT_EQ(s.hasVariableCount, given) << line;
    }
}

TEST(RunnerSettings, ConnectionPathAndBody)
{
    // The server is put in front only when the location names none. "other:" is already a server,
    // but the "C:" of a Windows path is a drive, so that path still gets "fbhost:".
    const struct {
        const char* location;
        const char* server;
        const char* path;
    } cases[] = {
        {"/data/tb.fdb", "", "/data/tb.fdb"},
        {"/data/tb.fdb", "fbhost", "fbhost:/data/tb.fdb"},
        {"other:/data/tb.fdb", "fbhost", "other:/data/tb.fdb"},
        {"C:\\data\\tb.fdb", "fbhost", "fbhost:C:\\data\\tb.fdb"},
    };
    for (const auto& c : cases) {
        RunnerSettings s;
        s.report.connection.location = QString::fromLatin1(c.location);
        s.dataServer = QString::fromLatin1(c.server);
        EXPECT_EQ(ConnectionPath(s), QLatin1String(c.path)) << c.location;
    }
    // The marker after "Bye" ends the last line and does not start another, so the text has no
    // line break at its end.
    const RunnerSettings s = ReadRunnerSettings(Lines({"Destination=3", "ParamCount=0", "EmailBody=Hello<cr>Bye<cr>"}), kPhrase);
    EXPECT_EQ(EmailBodyText(s), QStringLiteral("Hello\r\nBye"));
}

TEST(OutputFileName, NamesPerRunAndCollisions)
{
    QTemporaryDir dir;
    const QDateTime at(QDate(2024, 3, 13), QTime(10, 15, 30));
    const auto clock = [&at] { return at; };
    QString name = QStringLiteral("/templates/Time Spent.fr3");
    // The name goes in as the template's path and comes out as the full output path: folder and
    // extension of the template are dropped, and the blanks around the prefix are trimmed.
    ASSERT_TRUE(MakeOutputFileName(name, QStringLiteral(" zyn_ "), dir.path(), QStringLiteral(".pdf"), clock));
    EXPECT_EQ(name, dir.filePath(QStringLiteral("zyn_20240313101530_Time Spent.pdf")));
    Touch(name);

    // A second run in the same second.
    QString second = QStringLiteral("Time Spent.fr3");
    // The slash at the end of the folder must not be doubled in the result.
    ASSERT_TRUE(MakeOutputFileName(second, QStringLiteral("zyn_"), dir.path() + QLatin1Char('/'), QStringLiteral(".pdf"), clock));
    EXPECT_EQ(second, dir.filePath(QStringLiteral("zyn_20240313101530_1_Time Spent.pdf")));

    // Every name of that second taken: nothing is given.
    for (int i = 1; i <= 999; ++i)
        Touch(dir.filePath(QStringLiteral("zyn_20240313101530_%1_Time Spent.pdf").arg(i)));
    // The plain name and the numbers 1 to 999 are now taken, 1000 names in all. A refused call
    // leaves the name as it was passed in.
    QString full = QStringLiteral("Time Spent.fr3");
    EXPECT_FALSE(MakeOutputFileName(full, QStringLiteral("zyn_"), dir.path(), QStringLiteral(".pdf"), clock));
    EXPECT_EQ(full, QStringLiteral("Time Spent.fr3"));

    // No folder: refused instead of writing into the working folder.
    QString bare = QStringLiteral("report.fr3");
    EXPECT_FALSE(MakeOutputFileName(bare, QStringLiteral("zyn_"), QStringLiteral("  "), QStringLiteral(".pdf"), clock));
}

TEST(RunnerMailRules, CodesAndMessage)
{
    using platform::mail::AuthKind;
    using platform::mail::TlsMode;
    // Both columns are read from the same number but are separate mappings: 2 is a login in one
    // and implicit TLS in the other. Codes 0 and 5 give None in both.
    const struct {
        int code;
        AuthKind auth;
        TlsMode tls;
    } cases[] = {
        {0, AuthKind::None, TlsMode::None},     {1, AuthKind::None, TlsMode::None},
        {2, AuthKind::Login, TlsMode::Implicit}, {3, AuthKind::Login, TlsMode::Required},
        {4, AuthKind::None, TlsMode::Explicit},  {5, AuthKind::None, TlsMode::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapAuthType(c.code), c.auth) << c.code;
        EXPECT_EQ(MapUseTLS(c.code), c.tls) << c.code;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("eml_1_report.pdf"));
    Touch(file);
    const RunnerSettings s = ReadRunnerSettings(
        Lines({"Destination=3", "ParamCount=0", "EmailFrom=reports@zyn.test", "EmailRealName=Reports",
               "EmailTo=a@zyn.test;b@zyn.test", "Emailcc=\"Lee, Ann\" <ann@zyn.test>", "Emailbcc=",
               "EmailSubject=Weekly", "EmailBody=Line one<cr>Line two<cr>"}),
        kPhrase);
    const platform::mail::MailMessage m = ReportMessage(s, file, QDateTime(QDate(2024, 3, 13), QTime(10, 0)));
    ASSERT_EQ(m.recipients.size(), 2);
    EXPECT_EQ(m.recipients[0].address, QStringLiteral("a@zyn.test"));
    EXPECT_EQ(m.recipients[1].address, QStringLiteral("b@zyn.test"));
    // The comma inside the quotes belongs to the name; splitting there would give two entries.
    ASSERT_EQ(m.ccList.size(), 1);
    EXPECT_EQ(m.ccList[0].name, QStringLiteral("Lee, Ann"));
    // A key with an empty value gives an empty list, not one entry without an address.
    EXPECT_TRUE(m.bccList.isEmpty());
    EXPECT_EQ(m.from.address, QStringLiteral("reports@zyn.test"));
    EXPECT_EQ(m.replyTo.address, QStringLiteral("reports@zyn.test"));
    EXPECT_EQ(m.body, QStringLiteral("Line one\r\nLine two"));
    ASSERT_EQ(m.parts.size(), 1);
    // The attachment is named by the file alone, so the folder it was exported to does not reach
    // the recipient.
    EXPECT_EQ(m.parts[0].fileName, QStringLiteral("eml_1_report.pdf"));
}
