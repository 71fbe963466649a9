/*
 * Checks how outside values are put into a report template held in memory: dialog values, query
 * parameters, a swapped database server and date macros in SQL. Each test builds its template in
 * code, changes it in place with the functions under test and reads the fields back. The dialog
 * and parameter tests also pass a run log in a temporary folder, whose Failed() tells whether a
 * value was reported as unreadable.
 */
#include "report_runner/ReportSetup.h"
#include "report_runner/RunnerLog.h"

#include "platform/report/Template.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace runner;
using platform::report::DialogControl;
using Kind = DialogControl::Kind;

namespace {

// Builds one page with a control for each of eight kinds, left at their defaults apart from kind
// and name. The page starts visible so that a test can see it being hidden.
platform::report::ReportTemplate Dialogs()
{
    platform::report::ReportTemplate t;
    platform::report::DialogPageDef page;
    page.name = QStringLiteral("DialogPage1");
    page.visible = true;
    const std::pair<Kind, const char*> controls[] = {
        {Kind::DateEdit, "dtFrom"},   {Kind::Edit, "edtNote"},        {Kind::Memo, "memText"},
        {Kind::CheckBox, "chkTotals"}, {Kind::RadioButton, "rbFirst"}, {Kind::ComboBox, "cbOrder"},
        {Kind::ListBox, "lbKind"},    {Kind::LookupComboBox, "lcbEmp"},
    };
    for (const auto& [kind, name] : controls) {
        DialogControl c;
        c.kind = kind;
        c.name = QString::fromLatin1(name);
        page.controls.push_back(c);
    }
    t.dialogs.push_back(page);
    return t;
}

// Finds a control by its exact name on the first page. The reference points into the template,
// which must outlive it; an unknown name throws, so a misspelt one fails the test.
const DialogControl& Control(const platform::report::ReportTemplate& t, const char* name)
{
    for (const DialogControl& c : t.dialogs[0].controls)
        if (c.name == QLatin1String(name))
            return c;
    throw std::runtime_error(name);
}

} // namespace

TEST(ReportSetup, DialogValuesByKindAndTheValuesThatDoNotRead)
{
    QTemporaryDir dir;
    RunLog log(dir.path());
    platform::report::ReportTemplate t = Dialogs();
    // The keys are lower case and the control names mixed, so these values arrive only if case is
    // ignored.
    ApplyDialogValues(t,
                      {{"dtfrom", "2024-02-29"}, {"edtnote", "a=b"}, {"memtext", "two words"}, {"chktotals", "TRUE"},
                       {"rbfirst", "0"}, {"cborder", "2"}, {"lbkind", "first"}, {"lcbemp", "E1"}},
                      log);
    EXPECT_EQ(Control(t, "dtFrom").date, QDate(2024, 2, 29));
    EXPECT_EQ(Control(t, "edtNote").text, QStringLiteral("a=b"));
    EXPECT_EQ(Control(t, "memText").text, QStringLiteral("two words"));
    EXPECT_TRUE(Control(t, "chkTotals").checked);
    EXPECT_FALSE(Control(t, "rbFirst").checked);
    EXPECT_EQ(Control(t, "cbOrder").itemIndex, 2);
    EXPECT_EQ(Control(t, "lbKind").itemIndex, -1); // not a number: kept, and logged
    EXPECT_EQ(Control(t, "lcbEmp").keyValue, QStringLiteral("E1"));
    EXPECT_FALSE(t.dialogs[0].visible);
    EXPECT_TRUE(log.Failed());

    // A check box from a dialog value: true and false in any case or a number; another text is logged.
    const struct {
        const char* value;
        bool checked;
        bool logged;
    } checks[] = {{"true", true, false}, {"False", false, false}, {"7", true, false}, {"yes", false, true}};
    for (const auto& c : checks) {
        // A new log and template for each value keep the outcomes apart: the failure logged for
        // "yes" cannot show up in another case.
        RunLog one(dir.filePath(QString::fromLatin1(c.value)));
        platform::report::ReportTemplate fresh = Dialogs();
        ApplyDialogValues(fresh, {{"chktotals", c.value}}, one);
        EXPECT_EQ(Control(fresh, "chkTotals").checked, c.checked) << c.value;
        EXPECT_EQ(one.Failed(), c.logged) << c.value;
    }
}

TEST(ReportSetup, ParametersReachTheNamedQueryAndControlsOfTheName)
{
    QTemporaryDir dir;
    RunLog log(dir.path());
    platform::report::ReportTemplate t = Dialogs();
    // The parameter starts with both a value and an expression, and the second query has the same
    // parameter name in upper case, so only the query name tells the two apart.
    t.queries.push_back({QStringLiteral("qryRows"), {}, QStringLiteral("SELECT 1"), {},
                         {{QStringLiteral("fromday"), QStringLiteral("date"), QStringLiteral("2000-01-01"),
                           QStringLiteral("dtFrom.Date")}}});
    t.queries.push_back({QStringLiteral("qryOther"), {}, QStringLiteral("SELECT 2"), {},
                         {{QStringLiteral("FROMDAY"), QStringLiteral("date"), QStringLiteral("2000-01-01"), {}}}});
    // Spaces around both names and the case of the parameter name do not matter. Setting the value
    // also empties the expression.
    ApplyReportParam(t, QStringLiteral(" FromDay "), QStringLiteral(" qryRows "), QStringLiteral("2024-03-01"), log);
    EXPECT_EQ(t.queries[0].params[0].value, QStringLiteral("2024-03-01"));
    EXPECT_TRUE(t.queries[0].params[0].expression.isEmpty());
    EXPECT_EQ(t.queries[1].params[0].value, QStringLiteral("2000-01-01")); // another query keeps its own

    // A check box from a parameter: checked only for "true" in any case.
    ApplyReportParam(t, QStringLiteral("CHKTOTALS"), QString(), QStringLiteral("tRuE"), log);
    EXPECT_TRUE(Control(t, "chkTotals").checked);
    // Here "1" unchecks the box and is not logged, whereas ApplyDialogValues takes a number such
    // as "7" as checked.
    ApplyReportParam(t, QStringLiteral("chkTotals"), QString(), QStringLiteral("1"), log);
    EXPECT_FALSE(Control(t, "chkTotals").checked);
    EXPECT_FALSE(log.Failed());
}

TEST(ReportSetup, ServerSwapAndDateMacros)
{
    platform::report::ReportTemplate t;
    t.databases = {{QStringLiteral("a"), QStringLiteral("odbc"), QStringLiteral("OldPastel"), {}, {}},
                   {QStringLiteral("b"), QStringLiteral("odbc"), QStringLiteral("Other"), {}, {}}};
    // A blank old server name counts as no match, so OldPastel stays; the next call finds it in
    // another case.
    SwapDatabaseServer(t, QStringLiteral("NewPastel"), QStringLiteral("  "));
    EXPECT_EQ(t.databases[0].server, QStringLiteral("OldPastel"));
    SwapDatabaseServer(t, QStringLiteral("NewPastel"), QStringLiteral("OLDPASTEL"));
    EXPECT_EQ(t.databases[0].server, QStringLiteral("NewPastel"));
    EXPECT_EQ(t.databases[1].server, QStringLiteral("Other"));

    t.queries.push_back({QStringLiteral("q"), {}, QStringLiteral("WHERE D >= ?LASTWEEKSTART AND D <= ?WeekEnd"), {}, {}});
    // 13 March 2024 is a Wednesday in the week from Monday 11 to Sunday 17 March, so the week
    // before starts on 4 March. The dates are put in with their SQL quotes.
    ApplyDateMacros(t, QDate(2024, 3, 13));
    EXPECT_EQ(t.queries[0].sql, QStringLiteral("WHERE D >= '2024-03-04' AND D <= '2024-03-17'"));
}
