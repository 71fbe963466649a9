/*
 * Offers four calculation functions to report templates and answers the calls to them.
 * RegisterReportFunctions gives the report their declarations and sets zynReportUserFunction as
 * the one handler, which picks the calculation by name. A function needs both a declaration in the
 * list and a branch in the handler, with the same name and argument count, as nothing else ties
 * the two together.
 */
#include "desktop/core/ReportFunctions.h"
#include "desktop/core/CoreRoutines.h"
#include "desktop/core/DocumentAmounts.h"

#include "maker/ZYNCommon.h"
#include "platform/firebird/Field.h"
#include "platform/report/ReportError.h"

#include <QDate>
#include <QDateTime>

namespace desktop {

namespace {

const QString kCategory = QStringLiteral("Zyn Tolvan");

// Must run before a branch indexes args, because QVariantList does not report an index past its
// end as an error that could be caught.
void expectArguments(const QString& name, const QVariantList& args, int count)
{
    if (args.size() != count)
        throw platform::report::ReportError(
            QStringLiteral("The report function %1 takes %2 argument(s), not %3").arg(name).arg(count).arg(args.size()));
}

// A date argument: a date, a date and time, or a TDateTime number.
QDate dateArgument(const QVariant& value)
{
    // The stored type decides, not the declared one: a time of day is dropped, and whatever is
    // neither QDate nor QDateTime is read as a day number.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    default:
        return platform::firebird::FromTDateTime(value.toDouble()).date();
    }
}

} // namespace

const std::vector<platform::report::ReportFunctionInfo>& DesktopReportFunctions()
{
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<platform::report::ReportFunctionInfo> functions = {
        {QStringLiteral("function WeekoftheYear( aDate : TDateTime) : integer"), kCategory, QStringLiteral("Week Nr")},
        {QStringLiteral("function SimpleRound( aValue : Double; Digit : integer ) : double"), kCategory,
         QStringLiteral("Simple Round to Function ")},
        {QStringLiteral("function ZynRound( aValue : Double; aDecimalStart: integer; aDecimalEnd : integer ) : double"),
         kCategory, QStringLiteral("Round from starting decimals to ending decimals")},
        {QStringLiteral("function getDefaultTaxRate : Double"), kCategory, QStringLiteral("Return default tax rate %")},
    };
    return functions;
}

void RegisterReportFunctions(platform::report::Report& report)
{
    for (const platform::report::ReportFunctionInfo& function : DesktopReportFunctions())
        report.AddFunction(function);
    report.SetUserFunctionHandler(zynReportUserFunction);
}

bool zynReportUserFunction(const QString& name, const QVariantList& args, QVariant& result)
{
    // Template authors may write the name in any case. The spelling they used is kept in name for
    // the error text.
    const QString upper = name.toUpper();
    if (upper == QLatin1String("WEEKOFTHEYEAR")) {
        expectArguments(name, args, 1);
        result = ReportWeekOfTheYear(dateArgument(args[0]));
    } else if (upper == QLatin1String("SIMPLEROUND")) {
        expectArguments(name, args, 2);
        result = maker::RoundHalfUp(args[0].toDouble(), args[1].toInt());
    } else if (upper == QLatin1String("ZYNROUND")) {
        expectArguments(name, args, 3);
        // The arguments follow the declaration: value, starting decimals, ending decimals.
        result = maker::RoundStepwise(args[0].toDouble(), args[1].toInt(), args[2].toInt());
    } else if (upper == QLatin1String("GETDEFAULTTAXRATE")) {
        expectArguments(name, args, 0);
        result = GetDefaultTaxRate();
    } else {
        return false;
    }
    return true;
}

} // namespace desktop
