/*
 * Writes the stored settings of a scheduled report into its loaded template, in memory only.
 * Variables go to the report object, while datasets, parameters, date macros, dialog values and
 * server names change the template definition in place. ApplyDatasets hands its parameter values
 * to ApplyReportParam, which looks for the name among the query's parameters and among the dialog
 * controls. Both that path and ApplyDialogValues set controls through SetControl, but with
 * different rules for check boxes. Date macros are replaced in whatever select text the queries
 * hold at that moment, so stored texts have to be in place first.
 */
#include "report_runner/ReportSetup.h"

#include "report_runner/RunnerLog.h"

#include "maker/RegionalSettings.h"
#include "maker/EZYNError.h"
#include "platform/report/Report.h"
#include "scheduledreports/DateMacros.h"

#include <algorithm>
#include <optional>

namespace runner {

using platform::report::DialogControl;
using platform::report::ReportTemplate;

namespace {

// A date as the settings carry it: ISO ("2024-05-31", a time may follow) or the short date format.
std::optional<QDate> DateValue(const QString& text)
{
    const QString t = text.trimmed();
    // Ten characters are just the ISO date, so "2024-05-31 08:00" reads as 2024-05-31. Only when
    // that fails is the whole text tried in the short date format.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        d = maker::TextToDate(t);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// True and false in any case, or a number (0 false, any other true).
std::optional<bool> BoolValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // "0.0" gives false and "-1" true; a text that is no number, blank included, gives no value at
    // all.
    const double n = t.toDouble(&ok);
    return ok ? std::optional<bool>(n != 0) : std::nullopt;
}

std::optional<int> IndexValue(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// UpperTrue never fails: "true" in any case checks the control and any other text unchecks it.
// TrueFalseOrNumber goes through BoolValue and can refuse a text. So "1" checks a box when it
// comes from ApplyDialogValues and unchecks it when it comes from ApplyReportParam.
enum class BoolRule { TrueFalseOrNumber, UpperTrue };

// Sets a control from a text as its kind reads it; false when the text does not read as that kind.
bool SetControl(DialogControl& c, const QString& value, BoolRule boolRule)
{
    switch (c.kind) {
    case DialogControl::Kind::DateEdit: {
        const auto d = DateValue(value);
        if (d)
            c.date = *d;
        // The control is written only after the text has been read, so a refused value leaves the
        // template's own date standing.
        return d.has_value();
    }
    case DialogControl::Kind::Edit:
    case DialogControl::Kind::Memo:
    case DialogControl::Kind::MaskEdit:
        c.text = value;
        return true;
    case DialogControl::Kind::LookupComboBox:
        c.keyValue = value;
        return true;
    case DialogControl::Kind::CheckBox:
    case DialogControl::Kind::RadioButton: {
        if (boolRule == BoolRule::UpperTrue) {
            c.checked = value.toUpper() == QLatin1String("TRUE");
            return true;
        }
        const auto b = BoolValue(value);
        if (b)
            c.checked = *b;
        return b.has_value();
    }
    case DialogControl::Kind::ListBox:
    case DialogControl::Kind::ComboBox: {
        const auto i = IndexValue(value);
        if (i)
            c.itemIndex = *i;
        return i.has_value();
    }
    // A label takes no input, so the value is dropped without being reported as skipped.
    case DialogControl::Kind::Label:
        return true;
    }
    return true;
}

void LogSkipped(RunLog& log, const QString& what, const QString& name, const QString& value)
{
    log.Error(QStringLiteral("The %1 %2 cannot take the value \"%3\"; it keeps its own").arg(what, name, value));
}

} // namespace

void ApplyVariables(platform::report::Report& report, const std::vector<scheduledreports::ReportVariable>& variables,
                    RunLog& log)
{
    for (const scheduledreports::ReportVariable& v : variables) {
        if (v.name.trimmed().isEmpty()) {
            log.Error(QStringLiteral("A report variable without a name is skipped (value \"%1\")").arg(v.value));
            continue;
        }
        report.SetVariable(v.name.trimmed(), v.value);
    }
}

void SetReportFullName(platform::report::Report& report, const QString& reportFile)
{
    // Variables are expression texts, so the path must be a quoted literal with inner quotes
    // doubled: /r/O'Neil.fr3 becomes '/r/O''Neil.fr3'. The copy is needed because replace changes
    // the string it is called on.
    QString quoted = reportFile;
    report.SetVariable(QStringLiteral("ReportFullName"),
                       QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''));
}

void ApplyReportParam(ReportTemplate& definition, const QString& name, const QString& data, const QString& value,
                      RunLog& log)
{
    const QString paramName = name.trimmed().toUpper();
    for (platform::report::QueryDef& q : definition.queries) {
        if (q.name.trimmed() != data.trimmed())
            continue;
        for (platform::report::QueryParam& p : q.params) {
            if (p.name.trimmed().toUpper() == paramName) {
                p.value = value;
                p.expression.clear();
            }
        }
    }
    for (platform::report::DialogPageDef& page : definition.dialogs) {
        for (DialogControl& c : page.controls) {
            if (c.name.toUpper() == name.toUpper() && !SetControl(c, value, BoolRule::UpperTrue))
                LogSkipped(log, QStringLiteral("dialog control"), c.name, value);
        }
        // Pages are hidden whether or not a control matched, so an unattended run is not held up
        // by a dialog.
        page.visible = false;
    }
}

void ApplyDatasets(ReportTemplate& definition, const std::vector<scheduledreports::ReportDataset>& datasets, RunLog& log)
{
    for (const scheduledreports::ReportDataset& d : datasets) {
        const QString name = d.name.trimmed();
        // The first query of this name takes the stored select text, with upper and lower case
        // told apart; ApplyReportParam below sets the values in every query so named.
        auto query = std::find_if(definition.queries.begin(), definition.queries.end(),
                                  [&name](const platform::report::QueryDef& q) { return q.name.trimmed() == name; });
        if (query == definition.queries.end()) {
            if (name.isEmpty() || d.sql.trimmed().isEmpty()) {
                log.Error(QStringLiteral("A stored dataset names no template query and brings no select text (\"%1\")")
                              .arg(d.name));
                continue;
            }
            // The insert may move the whole list, so the iterator it returns replaces the old one.
            // The new query has only its name until the select text is set below.
            query = definition.queries.insert(definition.queries.end(), platform::report::QueryDef{name, {}, {}, {}, {}});
        }
        if (!d.sql.trimmed().isEmpty())
            query->sql = d.sql;
        for (const scheduledreports::ReportParameter& p : d.params) {
            const QString paramName = p.name.trimmed().toUpper();
            const bool known = std::any_of(query->params.begin(), query->params.end(), [&](const auto& qp) {
                return qp.name.trimmed().toUpper() == paramName;
            });
            // A parameter the query lacks is added without a value first, because ApplyReportParam
            // fills existing parameters and adds none. It changes no list sizes, so `query` stays
            // valid through the loop.
            if (!known)
                query->params.push_back({p.name.trimmed(), QStringLiteral("text"), {}, {}});
            ApplyReportParam(definition, p.name, name, p.value, log);
        }
    }
}

void ApplyDateMacros(ReportTemplate& definition, const QDate& today)
{
    for (platform::report::QueryDef& q : definition.queries)
        q.sql = scheduledreports::ReplaceDateMacros(q.sql, today);
}

void ApplyDialogValues(ReportTemplate& definition, const QMap<QString, QString>& values, RunLog& log)
{
    for (platform::report::DialogPageDef& page : definition.dialogs) {
        for (DialogControl& c : page.controls) {
            // The keys of `values` must already be in lower case; a key such as "dateFrom" would
            // match no control.
            const auto value = values.constFind(c.name.toLower());
            if (value != values.cend() && !SetControl(c, *value, BoolRule::TrueFalseOrNumber))
                LogSkipped(log, QStringLiteral("dialog control"), c.name, *value);
        }
        page.visible = false;
    }
}

void SwapDatabaseServer(ReportTemplate& definition, const QString& replacement, const QString& change)
{
    if (replacement.trimmed().isEmpty() || change.trimmed().isEmpty())
        return;
    for (platform::report::DatabaseDef& d : definition.databases) {
        // The whole server text must match apart from case: with change "OLDSRV", a server
        // "oldsrv" is replaced and "oldsrv:3050" is not.
        if (d.server.toUpper() == change.toUpper())
            d.server = replacement;
    }
}

} // namespace runner
