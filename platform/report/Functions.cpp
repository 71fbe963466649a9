/*
 * Provides the functions that expressions can call by name. A table maps each name in capitals to
 * its allowed argument counts and a lambda; CallBuiltinFunction looks the name up, checks the
 * count and runs the lambda. The lambdas read their arguments through the small converters above
 * the table, which accept values of several types, so a date may serve as a number and a number as
 * a date. Input that a strict converter cannot read is raised as a ReportError.
 */
#include "platform/report/Functions.h"

#include "platform/report/Expression.h"
#include "platform/report/Format.h"
#include "platform/report/ReportError.h"

#include <QDateTime>
#include <QHash>
#include <cmath>
#include <functional>

namespace platform::report {

namespace {

using Args = const QVariantList&;

// Both bounds are inclusive. A lambda may index its arguments up to minArgs without a check, but
// must look at a.size() before it reads an optional one.
struct Builtin {
    int minArgs;
    int maxArgs;
    std::function<QVariant(Args)> call;
};

// Strings pass as they are; other types get the same neutral text as a report field without a
// format.
QString Text(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : ValueToText(v);
}

// Dates and times become days since 1899-12-30, so they can take part in arithmetic. Text that is
// not a number counts as 0 here, whereas ToFloat raises an error for it.
double Number(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QTime)
        return ToDateTimeNumber(v);
    return v.toDouble();
}

QDateTime DateTime(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        // The whole text must match one of these forms, and the first match wins. The two forms
        // without a time give midnight.
        for (const char* f : {"dd/MM/yyyy", "yyyy-MM-dd", "dd/MM/yyyy hh:mm:ss", "yyyy-MM-dd hh:mm:ss"}) {
            const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
            if (dt.isValid())
                return dt;
        }
        throw ReportError(QStringLiteral("\"%1\" is not a date").arg(t));
    }
    default:
        // Other types count as a number of days, the reverse of what Number does with a date.
        return FromDateTimeNumber(v.toDouble());
    }
}

QDate DateOf(const QVariant& v)
{
    return DateTime(v).date();
}

qlonglong ToInteger(const QVariant& v)
{
    bool ok = false;
    const QString t = Text(v).trimmed();
    const qlonglong i = t.toLongLong(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("\"%1\" is not an integer").arg(t));
    return i;
}

// A date is refused here, because its text "05/03/2024" is no number; Number would have turned it
// into days.
double ToFloat(const QVariant& v)
{
    bool ok = false;
    const QString t = Text(v).trimmed();
    const double d = t.toDouble(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("\"%1\" is not a number").arg(t));
    return d;
}

// Built on the first call and then shared. A new entry needs its name in capitals, since the
// lookup compares names exactly.
const QHash<QString, Builtin>& Builtins()
{
    static const QHash<QString, Builtin> table{
        {QStringLiteral("COPY"), {3, 3, [](Args a) {
             // Positions start at 1 and lower ones are raised to 1: COPY('Invoice', 3, 2) takes
             // mid(2, 2), "vo". The count is held at 0 or more because mid() reads a negative
             // length as the rest of the string.
             const qlonglong start = std::max<qlonglong>(1, a[1].toLongLong());
             return QVariant(Text(a[0]).mid(start - 1, std::max<qlonglong>(0, a[2].toLongLong())));
         }}},
        {QStringLiteral("LENGTH"), {1, 1, [](Args a) { return QVariant(qlonglong(Text(a[0]).size())); }}},
        {QStringLiteral("UPPERCASE"), {1, 1, [](Args a) { return QVariant(Text(a[0]).toUpper()); }}},
        {QStringLiteral("LOWERCASE"), {1, 1, [](Args a) { return QVariant(Text(a[0]).toLower()); }}},
        {QStringLiteral("TRIM"), {1, 1, [](Args a) { return QVariant(Text(a[0]).trimmed()); }}},
        {QStringLiteral("TRIMLEFT"), {1, 1, [](Args a) {
             const QString t = Text(a[0]);
             int i = 0;
             while (i < t.size() && t[i].isSpace())
                 ++i;
             return QVariant(t.mid(i));
         }}},
        {QStringLiteral("TRIMRIGHT"), {1, 1, [](Args a) {
             QString t = Text(a[0]);
             while (!t.isEmpty() && t.back().isSpace())
                 t.chop(1);
             return QVariant(t);
         }}},
        {QStringLiteral("POS"), {2, 2, [](Args a) { return QVariant(qlonglong(Text(a[1]).indexOf(Text(a[0])) + 1)); }}},
        {QStringLiteral("QUOTEDSTR"), {1, 1, [](Args a) {
             QString t = Text(a[0]);
             // Doubles the inner quotes, the way the expression language writes its own literals:
             // O'Brien becomes 'O''Brien'.
             t.replace(QLatin1String("'"), QLatin1String("''"));
             return QVariant(QLatin1Char('\'') + t + QLatin1Char('\''));
         }}},
        {QStringLiteral("INTTOSTR"), {1, 1, [](Args a) { return QVariant(QString::number(a[0].toLongLong())); }}},
        {QStringLiteral("FLOATTOSTR"), {1, 1, [](Args a) { return QVariant(QString::number(Number(a[0]), 'g', 15)); }}},
        {QStringLiteral("VARTOSTR"), {1, 1, [](Args a) { return QVariant(Text(a[0])); }}},
        {QStringLiteral("STRTOINT"), {1, 1, [](Args a) { return QVariant(ToInteger(a[0])); }}},
        {QStringLiteral("STRTOFLOAT"), {1, 1, [](Args a) { return QVariant(ToFloat(a[0])); }}},
        {QStringLiteral("STRTODATE"), {1, 1, [](Args a) { return QVariant(DateOf(a[0])); }}},
        {QStringLiteral("FORMATFLOAT"), {2, 2, [](Args a) { return QVariant(FormatFloat(Text(a[0]), Number(a[1]))); }}},
        {QStringLiteral("FORMATDATETIME"), {2, 2, [](Args a) {
             // A null date prints as nothing. Without this test an untyped null would reach
             // DateTime as the number 0 and print as day zero.
             return a[1].isNull() ? QVariant(QString()) : QVariant(FormatDateTime(Text(a[0]), DateTime(a[1])));
         }}},
        {QStringLiteral("DATETOSTR"), {1, 1, [](Args a) { return QVariant(DateOf(a[0]).toString(QStringLiteral("dd/MM/yyyy"))); }}},
        {QStringLiteral("TIMETOSTR"), {1, 1, [](Args a) { return QVariant(DateTime(a[0]).time().toString(QStringLiteral("hh:mm:ss"))); }}},
        {QStringLiteral("DATE"), {0, 0, [](Args) { return QVariant(QDate::currentDate()); }}},
        {QStringLiteral("TIME"), {0, 0, [](Args) { return QVariant(QTime::currentTime()); }}},
        {QStringLiteral("NOW"), {0, 0, [](Args) { return QVariant(QDateTime::currentDateTime()); }}},
        {QStringLiteral("YEAROF"), {1, 1, [](Args a) { return QVariant(qlonglong(DateOf(a[0]).year())); }}},
        {QStringLiteral("MONTHOF"), {1, 1, [](Args a) { return QVariant(qlonglong(DateOf(a[0]).month())); }}},
        {QStringLiteral("DAYOF"), {1, 1, [](Args a) { return QVariant(qlonglong(DateOf(a[0]).day())); }}},
        // Sunday is 1, as the templates' authors know it.
        {QStringLiteral("DAYOFWEEK"), {1, 1, [](Args a) { return QVariant(qlonglong(DateOf(a[0]).dayOfWeek() % 7 + 1)); }}},
        {QStringLiteral("ENCODEDATE"), {3, 3, [](Args a) {
             // The order is year, month, day. A day the calendar lacks, such as 30 February, is an
             // error and does not roll into the next month.
             const QDate d(a[0].toInt(), a[1].toInt(), a[2].toInt());
             if (!d.isValid())
                 throw ReportError(QStringLiteral("ENCODEDATE: invalid date"));
             return QVariant(d);
         }}},
        {QStringLiteral("INCMONTH"), {1, 2, [](Args a) { return QVariant(DateOf(a[0]).addMonths(a.size() > 1 ? a[1].toInt() : 1)); }}},
        {QStringLiteral("ROUND"), {1, 2, [](Args a) {
             // Rounds on the decimal digits, halves away from zero: ROUND(2.5) gives 3 and
             // ROUND(2.675, 2) gives 2.68. With one argument the result is an integer; with two it
             // stays a double, even for 0 decimals.
             const double v = RoundDecimal(Number(a[0]), a.size() > 1 ? a[1].toInt() : 0);
             return a.size() > 1 ? QVariant(v) : QVariant(qlonglong(v));
         }}},
        {QStringLiteral("TRUNC"), {1, 1, [](Args a) { return QVariant(qlonglong(std::trunc(Number(a[0])))); }}},
        {QStringLiteral("INT"), {1, 1, [](Args a) { return QVariant(std::trunc(Number(a[0]))); }}},
        {QStringLiteral("FRAC"), {1, 1, [](Args a) {
             // The sign is kept: -2.75 gives -0.75, as trunc cuts towards zero.
             const double v = Number(a[0]);
             return QVariant(v - std::trunc(v));
         }}},
        {QStringLiteral("ABS"), {1, 1, [](Args a) { return QVariant(std::fabs(Number(a[0]))); }}},
    };
    return table;
}

} // namespace

// False means only that the name is unknown, and leaves result untouched so that the caller can
// look elsewhere. A known name with a wrong number of arguments raises an error instead.
bool CallBuiltinFunction(const QString& name, const QVariantList& args, QVariant& result)
{
    const auto it = Builtins().constFind(name);
    if (it == Builtins().constEnd())
        return false;
    // Must precede the call, since the lambdas index their arguments without checking. The message
    // gives one number for a fixed count and a range otherwise, such as "1 to 2" for ROUND.
    if (args.size() < it->minArgs || args.size() > it->maxArgs)
        throw ReportError(QStringLiteral("%1 takes %2 argument(s), %3 given")
                              .arg(name)
                              .arg(it->minArgs == it->maxArgs ? QString::number(it->minArgs)
                                                              : QStringLiteral("%1 to %2").arg(it->minArgs).arg(it->maxArgs))
                              .arg(args.size()));
    result = it->call(args);
    return true;
}

} // namespace platform::report
