/*
 * Replaces date parameters in a report's SQL with date macros. ParamDateRows picks the parameters
 * taken for dates and gives each a row with choice 1, and ApplyParamDateChoices later writes the
 * macro of each row's choice into the statement. The choice number is the only link between a row
 * and ParamDateChoices.
 */
#include "desktop/reports/ParamDate.h"

#include "maker/ZYNCommon.h"
#include "scheduledreports/DateMacros.h"
#include "scheduledreports/ReportSettings.h"

#include <QRegularExpression>

namespace desktop {

using scheduledreports::DateMacro;
using scheduledreports::DateMacroText;

const std::vector<ParamDateChoice>& ParamDateChoices()
{
    // Choice 1 has an empty replacement, which ApplyParamDateChoices takes as a sign to leave the
    // parameter alone.
    static const std::vector<ParamDateChoice> choices{
        {1, QStringLiteral("Leave date as entered"), QString()},
        {2, QStringLiteral("?Week Start"), DateMacroText(DateMacro::WeekStart)},
        {3, QStringLiteral("?Week End"), DateMacroText(DateMacro::WeekEnd)},
        {4, QStringLiteral("?Month Start"), DateMacroText(DateMacro::MonthStart)},
        {5, QStringLiteral("?Month End"), DateMacroText(DateMacro::MonthEnd)},
        {6, QStringLiteral("?Year Start"), DateMacroText(DateMacro::YearStart)},
        {7, QStringLiteral("?Year End"), DateMacroText(DateMacro::YearEnd)},
    };
    return choices;
}

bool IsDateParameter(const StatementParam& param)
{
    // The name counts as well as the type, so a text parameter called DateStart is included, and
    // so is any name with "date" inside it, such as UPDATED. HasDateTypedParameters goes by the
    // type alone.
    return param.dateType || param.name.toUpper().contains(QLatin1String("DATE"));
}

bool HasDateParameters(const std::vector<StatementParam>& params)
{
    return std::any_of(params.begin(), params.end(), IsDateParameter);
}

bool HasDateTypedParameters(const std::vector<StatementParam>& params)
{
    return std::any_of(params.begin(), params.end(), [](const StatementParam& p) { return p.dateType; });
}

std::vector<ParamDateRow> ParamDateRows(const std::vector<StatementParam>& params)
{
    // Names pass through ProperCase and may differ in case from the SQL, which is why the later
    // replacement ignores case.
    std::vector<ParamDateRow> rows;
    for (const StatementParam& p : params)
        if (IsDateParameter(p))
            rows.push_back({maker::ProperCase(p.name), scheduledreports::ParamValueText(p.value), 1});
    return rows;
}

QString ApplyParamDateChoices(const QString& sql, const std::vector<ParamDateRow>& rows)
{
    QString text = sql;
    for (const ParamDateRow& row : rows) {
        const auto& choices = ParamDateChoices();
        const auto choice = std::find_if(choices.begin(), choices.end(),
                                         [&](const ParamDateChoice& c) { return c.value == row.choice; });
        // An unknown choice number is treated like choice 1: the parameter stays in the SQL.
        if (choice == choices.end() || choice->replacement.isEmpty())
            continue;
        // The lookahead demands that the name ends there, so a row for DATE does not damage
        // :DATEEND. Escaping keeps a $ in a name literal.
        const QRegularExpression name(QStringLiteral(":%1(?![A-Za-z0-9_$])").arg(QRegularExpression::escape(row.name)),
                                      QRegularExpression::CaseInsensitiveOption);
        // Every occurrence is replaced, so a parameter used twice gets the macro in both places.
        text.replace(name, choice->replacement);
    }
    return text;
}

} // namespace desktop
