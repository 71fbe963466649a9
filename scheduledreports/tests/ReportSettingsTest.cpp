/*
 * Checks the settings text of a scheduled report in both directions: WriteReportSettings makes the
 * lines, ReportSettingsText joins them into the stored bytes, and ReadReportSettings builds the
 * report from those bytes again. The writer's tests fix the exact lines and their order for a
 * report window and for a user report. The reader's tests cover round trips, name matching,
 * incomplete last lines and counts that are absent, malformed or too large. Most tests start from
 * the same two-dataset report and change the one part they are about.
 */
#include "scheduledreports/ReportSettings.h"
#include "scheduledreports/ReportSettingsKeys.h"

#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"

#include <gtest/gtest.h>

using namespace scheduledreports;

namespace {

// Writer and reader must be given the same phrase, or the password would not come back from its
// enciphered form.
const QString kPhrase = QStringLiteral("test pass phrase");

// The first dataset has no parameters and the second has one, so a single report exercises both
// the keys without a number and the keys ending in "_1".
ReportSettings TimeSummarySettings()
{
    ReportSettings s;
    // The equals sign inside the password matters for clear text and enciphered text alike: the
    // value may contain the character that also ends the name.
    s.connection = {QStringLiteral("localhost:/data/zyn.fdb"), QStringLiteral("SYSDBA"), QStringLiteral("pa=ss"),
                    QStringLiteral("libfbclient.so.2")};
    s.options.Destination = 2;
    s.options.DestinationName = QStringLiteral("/srv/pdf/");
    s.options.ReportPath = QStringLiteral("/srv/reports/");
    s.options.EmailBody = {QStringLiteral("Hello"), QString(), QStringLiteral("Bye")};
    s.datasets = {{QStringLiteral("dbActivity"), QStringLiteral("SELECT A FROM B WHERE D >= ?MonthStart "), {}},
                  {QStringLiteral("dbSummary"), QStringLiteral("SELECT C FROM D WHERE W >= :DATESTART "),
                   {{QStringLiteral("DATESTART"), QStringLiteral("2024-03-01")}}}};
    // Variable values are expression texts, so the path carries its own quotes while the number
    // stands bare.
    s.variables = {{QStringLiteral("ReportFullName"), QStringLiteral("'/srv/reports/Summarytb.fr3'")},
                   {QStringLiteral("OverValue"), QStringLiteral("12.50")}};
    return s;
}

} // namespace

TEST(ReportSettings, WindowWriterLinesInOrder)
{
    const QStringList lines = WriteReportSettings(TimeSummarySettings(), kPhrase);
    // The enciphered password is computed here with the same phrase, so this comparison needs
    // EncryptText to give the same result for the same input. In this layout the variables are
    // repeated for each dataset, with "Var_0" for the first and "Var_1_0" for the second.
    QStringList expected{
        "DataLocation=localhost:/data/zyn.fdb", "DataUserName=SYSDBA",
        "DataPasssword=" + maker::EncryptText(kPhrase, "pa=ss"), "DataClientDll=libfbclient.so.2",
        "Destination=2", "DestinationName=/srv/pdf/", "ReportPath=/srv/reports/", "EmailFrom=", "EmailTo=",
        "Emailcc=", "Emailbcc=", "EmailSubject=", "EmailRealName=", "EmailBody=Hello<cr><cr>Bye<cr>",
        "PDF=/srv/pdf/", "RepDBNo=2",
        "ParamCount=0", "SQL=SELECT A FROM B WHERE D >= ?MonthStart ", "Variables=1",
        "Var_0='/srv/reports/Summarytb.fr3'", "VName_0=ReportFullName", "Var_1=12.50", "VName_1=OverValue",
        "repDB=dbActivity",
        "ParamCount_1=1", "SQL_1=SELECT C FROM D WHERE W >= :DATESTART ", "Variables_1=1",
        "Var_1_0='/srv/reports/Summarytb.fr3'", "VName_1_0=ReportFullName", "Var_1_1=12.50", "VName_1_1=OverValue",
        "Param_1_0=DATESTART", "VParam_1_0=2024-03-01", "repDB_1=dbSummary"};
    EXPECT_EQ(lines, expected);
}

TEST(ReportSettings, OneDatasetWithoutVariablesOrParameters)
{
    ReportSettings s;
    s.options.Destination = 1;
    s.options.DestinationName = QStringLiteral("Office");
    s.datasets = {{QStringLiteral("dbFees"), QStringLiteral("SELECT 1 FROM RDB$DATABASE "), {}}};
    const QStringList lines = WriteReportSettings(s, kPhrase);
    const QStringList tail = lines.mid(lines.indexOf("Printer=Office"));
    // "Variables" holds the index of the last variable, so a report without variables stores 0 - 1
    // = -1.
    EXPECT_EQ(tail, QStringList({"Printer=Office", "ParamCount=0", "SQL=SELECT 1 FROM RDB$DATABASE ", "Variables=-1",
                                 "repDB=dbFees"}));
    // The number of datasets is stored from two upwards; a single dataset goes without it.
    EXPECT_FALSE(lines.contains("RepDBNo=1"));
}

TEST(ReportSettings, UserReportWriterLinesInOrder)
{
    // The report is the same as in the window test and only the flag differs. The queries now
    // carry their number from 0 on, and the variables follow once after the last query instead of
    // once per dataset.
    ReportSettings s = TimeSummarySettings();
    s.userReport = true;
    const QStringList lines = WriteReportSettings(s, kPhrase);
    // Adding 1 starts the comparison just behind the last destination line, where the user-report
    // part begins.
    const QStringList tail = lines.mid(lines.indexOf("PDF=/srv/pdf/") + 1);
    EXPECT_EQ(tail, QStringList({"User_Report=Yes",
                                 "User_ParamCount_0=0", "User_SQL_0=SELECT A FROM B WHERE D >= ?MonthStart ",
                                 "User_repDB_0=dbActivity",
                                 "User_ParamCount_1=1", "User_SQL_1=SELECT C FROM D WHERE W >= :DATESTART ",
                                 "User_Param_1_0=DATESTART", "User_VParam_1_0=2024-03-01", "User_repDB_1=dbSummary",
                                 "Variables=1", "Var_0='/srv/reports/Summarytb.fr3'", "VName_0=ReportFullName",
                                 "Var_1=12.50", "VName_1=OverValue"}));
    EXPECT_FALSE(lines.contains("RepDBNo=2"));
}

TEST(ReportSettings, RoundTripGivesTheSameReport)
{
    // The flag selects one of two key layouts, and both must lead back to the same datasets and
    // variables.
    for (const bool user : {false, true}) {
        ReportSettings s = TimeSummarySettings();
        s.userReport = user;
        const QByteArray text = ReportSettingsText(WriteReportSettings(s, kPhrase));
        // The closing line break is required, because the reader drops whatever follows the last
        // one.
        ASSERT_TRUE(text.endsWith("\r\n"));
        const ReportSettings back = ReadReportSettings(text, kPhrase);
        EXPECT_EQ(back.userReport, user);
        EXPECT_EQ(back.connection.location, s.connection.location);
        EXPECT_EQ(back.connection.userName, s.connection.userName);
        EXPECT_EQ(back.connection.password, "pa=ss"); // only the first "=" separates name and value
        EXPECT_EQ(back.connection.clientLibrary, s.connection.clientLibrary);
        EXPECT_EQ(back.options.Destination, 2);
        EXPECT_EQ(back.options.DestinationName, s.options.DestinationName);
        EXPECT_EQ(back.options.ReportPath, s.options.ReportPath);
        EXPECT_EQ(back.options.EmailBody, s.options.EmailBody);
        EXPECT_EQ(back.datasets, s.datasets);
        // The window layout stores the two variables once per dataset, yet they must come back as
        // two entries and not four.
        EXPECT_EQ(back.variables, s.variables); // every variable, the first and the last included
    }
}

TEST(ReportSettings, ReaderAcceptsTheScrambledPasswordOfOlderTasks)
{
    QByteArray text = ReportSettingsText(WriteReportSettings(TimeSummarySettings(), kPhrase));
    // The name with its equals sign is 14 characters long, so start points at the first character
    // of the value.
    const qsizetype start = text.indexOf("DataPasssword=") + 14;
    const qsizetype end = text.indexOf("\r\n", start);
    // Only the value is exchanged and its line break stays. The blank at the end of "secret " must
    // be gone after reading.
    text.replace(start, end - start, maker::ScrambleText(QByteArray("secret ")));
    EXPECT_EQ(ReadReportSettings(text, kPhrase).connection.password, "secret");
}

TEST(ReportSettings, NamesMatchWithoutRegardToCase)
{
    // Without "RepDBNo" the reader takes one dataset, and without "Variables" it takes none of
    // those. The blank at the end of the SQL value is kept.
    const QByteArray text = "destination=3\r\nDESTINATIONNAME=x\r\nparamcount=0\r\nsql=SELECT 1 \r\n";
    const ReportSettings s = ReadReportSettings(text, kPhrase);
    EXPECT_EQ(s.options.Destination, 3);
    EXPECT_EQ(s.options.DestinationName, "x");
    ASSERT_EQ(s.datasets.size(), 1u);
    EXPECT_EQ(s.datasets[0].sql, "SELECT 1 ");
    EXPECT_TRUE(s.variables.empty());
}

TEST(ReportSettings, MissingNumbersAreRefusedByName)
{
    // A required number can be absent or not a number. With "RepDBNo=2" both "ParamCount" and
    // "ParamCount_1" are needed, so the error has to name the second one.
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"ParamCount=0\r\n", "Destination"},
        {"Destination=x\r\nParamCount=0\r\n", "Destination"},
        {"Destination=1\r\n", "ParamCount"},
        {"Destination=1\r\nRepDBNo=2\r\nParamCount=0\r\n", "ParamCount_1"},
        {"Destination=1\r\nUser_Report=Yes\r\nUser_ParamCount_0=two\r\n", "User_ParamCount_0"},
    };
    for (const auto& c : cases) {
        try {
            ReadReportSettings(c.text, kPhrase);
            // This line is reached when the reader threw nothing, which counts as a failure of the
            // case.
            ADD_FAILURE() << c.text;
        } catch (const maker::EZYNError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.key))) << e.what();
        }
    }
}

TEST(ReportSettings, LineBreakInAValueIsRefused)
{
    ReportSettings s = TimeSummarySettings();
    // A setting is one line of text, so this value would be read back as "two" followed by a stray
    // line "lines". The writer must refuse it rather than store a changed parameter.
    s.datasets[1].params[0].value = QStringLiteral("two\nlines");
    EXPECT_THROW(WriteReportSettings(s, kPhrase), maker::EZYNError);
}

TEST(ReportSettings, JoinsAndValueTexts)
{
    // Each line is trimmed and followed by one blank. The empty middle line leaves just its blank,
    // hence the two blanks between "A" and "FROM".
    EXPECT_EQ(JoinSqlLines(QStringLiteral("  SELECT A  \r\n\n FROM B ")), "SELECT A  FROM B ");
    EXPECT_EQ(ParamValueText(QDate(2024, 3, 13)), "2024-03-13");
    EXPECT_EQ(ParamValueText(QDateTime(QDate(2024, 3, 13), QTime(9, 5, 7))), "2024-03-13 09:05:07");
    EXPECT_EQ(ParamValueText(QVariant(12.5)), "12.5");
    EXPECT_EQ(ParamValueText(QVariant(42)), "42");
    // A null value becomes an empty text, so the stored line cannot tell it from an empty string.
    EXPECT_EQ(ParamValueText(QVariant()), "");
    EXPECT_EQ(ParamValueText(QStringLiteral("ABC")), "ABC");
}

TEST(ReportSettings, SettingsValueTakesTheFirstEqualsSign)
{
    const QStringList lines = SettingsLines("A=1\r\nb=x=y\r\n");
    EXPECT_EQ(lines, QStringList({"A=1", "b=x=y"}));
    EXPECT_EQ(SettingsValue(lines, "B"), "x=y");
    // A name that does not occur gives the same empty text as a name with an empty value.
    EXPECT_EQ(SettingsValue(lines, "c"), "");
    // The explicit length of 6 keeps the zero byte in the array; without it the text would end
    // before that byte.
    EXPECT_EQ(SettingsLines(QByteArray("A=1\r\n\0", 6)), QStringList({"A=1"})); // padding after the last line
}

TEST(ReportSettings, WhatFollowsTheLastLineBreakIsNoSetting)
{
    ReportSettings s = TimeSummarySettings();
    // With no variables the writer would still store "Variables=-1". That line is left out below,
    // so a tail of "Variables=0" would be the sole variable count if the reader took it.
    s.variables.clear();
    QByteArray text; // without a variable count
    for (const QString& line : WriteReportSettings(s, kPhrase)) {
        if (!line.startsWith("Variables="))
            text += line.toLatin1() + "\r\n";
    }
    // The tails range from a zero byte and a cut-off name to a whole setting without its line
    // break. The last one begins with a lone carriage return, which does not complete a line, so
    // the destination must stay 2.
    for (const QByteArray& tail : {QByteArray(1, '\0'), QByteArray("V"), QByteArray("Variables=0"), QByteArray("SavePreview=Yes"),
                                   QByteArray("\rDestination=3")}) {
        const ReportSettings back = ReadReportSettings(text + tail, kPhrase);
        EXPECT_TRUE(back.variables.empty()) << tail.constData();
        EXPECT_EQ(back.options.Destination, 2) << tail.constData();
        EXPECT_EQ(back.datasets, s.datasets) << tail.constData();
        EXPECT_EQ(SettingsLines(text + tail), SettingsLines(text)) << tail.constData();
    }
    EXPECT_TRUE(SettingsLines("A=1").isEmpty()); // no line break: no complete line
}

TEST(ReportSettings, ACountBeyondWhatTheTextHoldsIsRefusedByName)
{
    const QStringList lines = WriteReportSettings(TimeSummarySettings(), kPhrase);
    const struct {
        const char* line;
        // The quotes belong to the searched text: without them "ParamCount" would also be found in
        // a message about "ParamCount_1".
        const char* named;
    } cases[] = {
        {"ParamCount=2000000000", "\"ParamCount\""},   {"ParamCount_1=100", "\"ParamCount_1\""},
        {"Variables=2000000000", "\"Variables\""},     {"Variables=2147483647", "\"Variables\""},
        {"RepDBNo=2000000000", "\"RepDBNo\""},
    };
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.line).section('=', 0, 0);
        QByteArray text;
        // Comparing the whole name before the first equals sign replaces just the intended line:
        // "ParamCount" leaves "ParamCount_1" untouched.
        for (const QString& line : lines)
            text += (line.section('=', 0, 0) == key ? QString::fromLatin1(c.line) : line).toLatin1() + "\r\n";
        try {
            ReadReportSettings(text, kPhrase);
            ADD_FAILURE() << c.line << " was read";
        } catch (const maker::EZYNError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.named))) << e.message().toStdString();
        }
    }
    // counts the text holds are read as before
    EXPECT_EQ(ReadReportSettings(ReportSettingsText(lines), kPhrase).datasets.size(), 2u);
}

TEST(ReportSettings, BodyLinesAreKeptWithOrWithoutTheLastMarker)
{
    // A marker ends a line, so the one at the very end must not add an empty fourth line to the
    // first body.
    const struct {
        const char* body;
        QStringList lines;
    } cases[] = {
        {"Hello<cr><cr>Bye<cr>", {"Hello", "", "Bye"}},
        {"Hello<cr>Bye", {"Hello", "Bye"}}, // written by other means: the last line is not lost
        {"", {}},
    };
    for (const auto& c : cases) {
        const QByteArray text = QByteArray("Destination=3\r\nParamCount=0\r\nEmailBody=") + c.body + "\r\n";
        EXPECT_EQ(ReadReportSettings(text, kPhrase).options.EmailBody, c.lines) << c.body;
    }
}
