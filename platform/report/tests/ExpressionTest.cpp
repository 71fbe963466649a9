/*
 * Runs small expressions and text templates against a fixed set of names and compares what comes
 * out, as text, with the expected wording. Eval is the path for single expressions: it parses the
 * text, evaluates it against a fresh MapContext, which answers the names and passes function calls
 * on to the real built-ins, and turns the result into a string. The error cases go the same way
 * but must end in a ReportError. The template cases use their own context and a plain formatter.
 */
#include "platform/report/Expression.h"
#include "platform/report/Functions.h"
#include "platform/report/ReportError.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace platform::report;

namespace {

// Names from a map ("ds.FIELD" or "NAME"), the built-in functions, aggregates unused.
class MapContext : public ExpressionContext {
public:
    // Keys must be in upper case, because Identifier upper-cases what it looks up. DS.EMPTY is
    // present with an invalid value, which stands for an empty field and not for an unknown name.
    QVariantMap names{{QStringLiteral("DS.QTY"), 3},
                      {QStringLiteral("DS.RATE"), 12.5},
                      {QStringLiteral("DS.NAME"), QStringLiteral("O'Brien")},
                      {QStringLiteral("DS.LINE TOTAL"), 37.5},
                      {QStringLiteral("DS.WORKDATE"), QDate(2024, 2, 28)},
                      {QStringLiteral("DS.EMPTY"), QVariant()},
                      {QStringLiteral("FLAG"), true}};

    QVariant Identifier(const ExprNode& node) override
    {
        // A quoted field name is joined like the others, so ds."LINE TOTAL" becomes the key
        // DS.LINE TOTAL.
        const QString key = node.parts.join(QLatin1Char('.')).toUpper();
        // Asks for the key and not for a valid value; testing the value would make DS.EMPTY raise
        // as if it were unknown.
        if (!names.contains(key))
            throw ReportError(QStringLiteral("Unknown name \"%1\"").arg(key));
        return names.value(key);
    }
    bool Function(const QString& name, const QVariantList& args, QVariant& result) override
    {
        return CallBuiltinFunction(name, args, result);
    }
    QVariant Aggregate(const ExprNode&) override { return 0; }
};

// Dates and date-times are written differently, so an expected text also pins the result's type:
// 2024-03-28 is a date, 2024-03-01T00:00:00 a date-time. Booleans are spelled out because QVariant
// would write them in lower case.
QString Eval(const char* text)
{
    MapContext ctx;
    const QVariant v = Expression::Parse(QString::fromUtf8(text)).Evaluate(ctx);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

} // namespace

TEST(Expression, EvaluatesTheLanguage)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Several values are picked to tell two readings apart. -ds.QTY + 1 gives -2 only if the minus
    // binds before the plus; otherwise it would be -4. 28 February 2024 plus 2 days crosses the
    // leap day to 1 March. That date is a Wednesday, so DayOfWeek giving 4 means Sunday counts as
    // 1.
    const Case cases[] = {
        // literals
        {"'O''Brien'", "O'Brien"},
        {"12", "12"},
        {"12.5", "12.5"},
        {"True", "True"},
        // fields, quoted field names and precedence
        {"ds.QTY * ds.RATE", "37.5"},
        {"ds.\"LINE TOTAL\" - 7.5", "30"},
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"-ds.QTY + 1", "-2"},
        {"7 / 2", "3.5"},
        {"7 div 2", "3"},
        {"7 mod 2", "1"},
        // text
        {"'Mr ' + ds.NAME", "Mr O'Brien"},
        {"'n=' + 5", "n=5"},
        {"ds.EMPTY + 'x'", "x"},
        // comparisons and logic
        {"ds.QTY = 3", "True"},
        {"ds.QTY <> 3", "False"},
        {"ds.RATE >= 12.5 and ds.QTY < 4", "True"},
        {"ds.QTY > 5 or not FLAG", "False"},
        {"'abc' < 'abd'", "True"},
        {"ds.EMPTY = 0", "True"}, // an empty field counts as 0 or as empty text
        {"ds.EMPTY = ''", "True"},
        {"ds.WORKDATE > EncodeDate(2024, 1, 1)", "True"},
        // dates
        {"ds.WORKDATE + 2", "2024-03-01T00:00:00"},
        {"IncMonth(ds.WORKDATE, 1)", "2024-03-28"},
        {"FormatDateTime('dd/mm/yyyy', ds.WORKDATE)", "28/02/2024"},
        {"DayOfWeek(ds.WORKDATE)", "4"},
        {"YearOf(ds.WORKDATE) * 100 + MonthOf(ds.WORKDATE)", "202402"},
        // functions in any letter case
        {"IIF(ds.QTY > 2, 'many', 'few')", "many"},
        {"iif(ds.QTY > 2, 'many', 1 / 0)", "many"}, // only the chosen branch is evaluated
        {"Copy('Invoice', 1, 3)", "Inv"},
        {"Length(ds.NAME)", "7"},
        {"UpperCase(ds.NAME)", "O'BRIEN"},
        {"Trim('  x  ')", "x"},
        {"Pos('B', ds.NAME)", "3"},
        {"FORMATFLOAT('#,##0.00;(#,##0.00);-', -1234.5)", "(1,234.50)"},
        {"formatfloat('0.00', 0)", "0.00"},
        {"Round(2.5)", "3"},
        {"Round(2.675, 2)", "2.68"},
        {"StrToInt(' 42 ')", "42"},
        {"IntToStr(7) + '%'", "7%"},
        {"QuotedStr(ds.NAME)", "'O''Brien'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.text).toStdString(), c.expected) << c.text;
}

TEST(Expression, ReportsErrorsWithTheExpression)
{
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Some of these fail while parsing, such as the open quote, and others only while evaluating,
    // such as the unknown field. Eval does both steps, so the table does not care which one
    // raises.
    const Case cases[] = {
        {"1 +", "unexpected end"},
        {"'open", "unterminated text"},
        {"(1 + 2", "\")\" expected"},
        {"1 # 2", "unexpected character"},
        {"ds.NOPE", "Unknown name"},
        {"NoSuchFunction(1)", "unknown function NOSUCHFUNCTION"},
        {"1 / 0", "division by zero"},
        {"ds.NAME * 2", "is not a number"},
        {"Copy('x')", "COPY takes 3 argument(s), 1 given"},
        {"StrToInt('abc')", "not an integer"},
    };
    for (const Case& c : cases) {
        try {
            Eval(c.text);
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ReportError& e) {
            EXPECT_NE(e.message().indexOf(QString::fromUtf8(c.mentions)), -1) << c.text << ": " << e.what();
        }
    }
}

TEST(TextTemplate, ReplacesBracketsAndKeepsSingleValues)
{
    MapContext ctx;
    // Turns a value into the text put in place of its bracket.
    const auto plain = [](const QVariant& v) { return v.toString(); };
    EXPECT_EQ(TextTemplate::Parse(QStringLiteral("Qty [ds.QTY] at [ds.RATE]")).Evaluate(ctx, plain).toStdString(),
              "Qty 3 at 12.5");
    // A doubled opening bracket stands for one literal bracket, and brackets inside a quoted text
    // do not end the expression around them.
    EXPECT_EQ(TextTemplate::Parse(QStringLiteral("[[literal] [IIF(ds.QTY = 3, '[x]', '')]")).Evaluate(ctx, plain).toStdString(),
              "[literal] [x]");
    // Receives the raw value when the template is one expression with nothing but blanks around
    // it, so 12.5 stays a number. With other text beside it, as in the next template, it is left
    // invalid.
    QVariant single;
    TextTemplate::Parse(QStringLiteral(" [ds.RATE] ")).Evaluate(ctx, plain, &single);
    EXPECT_EQ(single.toDouble(), 12.5);
    QVariant none;
    TextTemplate::Parse(QStringLiteral("R [ds.RATE]")).Evaluate(ctx, plain, &none);
    EXPECT_FALSE(none.isValid());
    // Parsing alone must raise for an unclosed bracket; nothing is evaluated here.
    EXPECT_THROW(TextTemplate::Parse(QStringLiteral("open [ds.QTY")), ReportError);
}
