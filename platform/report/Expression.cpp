/*
 * Turns expression text into a tree of ExprNode and evaluates that tree against an
 * ExpressionContext, which supplies identifiers, aggregates and functions. Parser reads one token
 * ahead and descends through one method per precedence level; Evaluate then walks the tree
 * recursively and works on QVariant values. TextTemplate builds on this for text with expressions
 * in square brackets. Errors in parsing and evaluation are raised as ReportError quoting the
 * expression. Dates take part in arithmetic as day numbers, converted by the two functions at the
 * end.
 */
#include "platform/report/Expression.h"

#include "platform/report/Format.h"
#include "platform/report/ReportError.h"

#include <QDateTime>
#include <QSet>
#include <cmath>

namespace platform::report {

namespace {

// The names are in upper case because ParsePrimary converts a function name to upper case before
// looking it up here.
const QSet<QString>& AggregateNames()
{
    static const QSet<QString> names{QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                     QStringLiteral("MIN"), QStringLiteral("MAX")};
    return names;
}

// One lexical unit. For quoted tokens, text holds the content without the quotes; value is filled
// for numbers and quoted tokens. pos is the zero-based start in the expression, used for error
// messages.
struct Token {
    enum class Type { End, Number, String, Name, QuotedName, Op };
    Type type = Type::End;
    QString text;
    QVariant value;
    int pos = 0;
};

// Recursive descent parser. From loosest to tightest the levels are OR, AND, NOT, comparison, +
// and -, then * / DIV MOD, sign, primary. m_token is the next token not yet consumed, and each
// parse method leaves it on the first token after its own part. For 1 + 2 * 3, ParseAdditive takes
// 1, and ParseMultiplicative returns 2 * 3 as the right operand.
class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) { Advance(); }

    std::unique_ptr<ExprNode> ParseAll()
    {
        // ParseOr stops at the first token it can't use, so anything left over is an error: 1 2
        // fails at the 2.
        auto node = ParseOr();
        if (m_token.type != Token::Type::End)
            Fail(QStringLiteral("unexpected \"%1\"").arg(m_token.text));
        return node;
    }

private:
    [[noreturn]] void Fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("Expression error in \"%1\" at position %2: %3")
                              .arg(m_text)
                              .arg(m_token.pos + 1)
                              .arg(what));
    }

    void Advance()
    {
        const int n = m_text.size();
        while (m_pos < n && m_text[m_pos].isSpace())
            ++m_pos;
        // The position is set before anything is read, so that a Fail further down points at the
        // start of the offending token.
        m_token = Token{};
        m_token.pos = m_pos;
        if (m_pos >= n)
            return;
        const QChar c = m_text[m_pos];
        // A point starts a number when a digit follows, as in .5; otherwise it is the operator
        // between the two parts of a name.
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < n && m_text[m_pos + 1].isDigit())) {
            int end = m_pos;
            bool isFloat = false;
            // Points are collected without counting them, so 1.2.3 is taken as one token, and the
            // conversion below rejects it as a bad number.
            while (end < n && (m_text[end].isDigit() || m_text[end] == QLatin1Char('.'))) {
                isFloat |= m_text[end] == QLatin1Char('.');
                ++end;
            }
            // The exponent belongs to the number if at least one digit follows the e and its
            // optional sign. Otherwise end stays put: 2e3 is one number, while 2e is the number 2
            // followed by the name e.
            if (end < n && (m_text[end] == QLatin1Char('e') || m_text[end] == QLatin1Char('E'))) {
                int e = end + 1;
                if (e < n && (m_text[e] == QLatin1Char('+') || m_text[e] == QLatin1Char('-')))
                    ++e;
                if (e < n && m_text[e].isDigit()) {
                    isFloat = true;
                    end = e;
                    while (end < n && m_text[end].isDigit())
                        ++end;
                }
            }
            m_token.type = Token::Type::Number;
            m_token.text = m_text.mid(m_pos, end - m_pos);
            bool ok = false;
            if (isFloat) {
                m_token.value = m_token.text.toDouble(&ok);
            } else {
                const qlonglong v = m_token.text.toLongLong(&ok);
                // Whole numbers stay 64-bit integers; those too large for that become doubles
                // instead of failing.
                m_token.value = ok ? QVariant(v) : QVariant(m_token.text.toDouble(&ok));
            }
            if (!ok)
                Fail(QStringLiteral("bad number \"%1\"").arg(m_token.text));
            m_pos = end;
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            int i = m_pos + 1;
            for (;;) {
                if (i >= n)
                    Fail(QStringLiteral("unterminated text"));
                if (m_text[i] == c) {
                    // A doubled quote stands for one quote character in the content, so 'it''s'
                    // gives it's.
                    if (i + 1 < n && m_text[i + 1] == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    break;
                }
                value += m_text[i++];
            }
            // Single quotes make a text literal, double quotes a name. ParsePrimary accepts a
            // quoted name after a point, not at the start of an operand.
            m_token.type = c == QLatin1Char('\'') ? Token::Type::String : Token::Type::QuotedName;
            m_token.text = value;
            m_token.value = value;
            m_pos = i + 1;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int end = m_pos;
            while (end < n && (m_text[end].isLetterOrNumber() || m_text[end] == QLatin1Char('_') ||
                               m_text[end] == QLatin1Char('#') || m_text[end] == QLatin1Char('$')))
                ++end;
            m_token.type = Token::Type::Name;
            m_token.text = m_text.mid(m_pos, end - m_pos);
            m_pos = end;
            return;
        }
        // Two-character operators are tried first; otherwise <= would be read as < followed by =.
        static const QStringList twoChar{QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
        const QString two = m_text.mid(m_pos, 2);
        m_token.type = Token::Type::Op;
        if (twoChar.contains(two)) {
            m_token.text = two;
            m_pos += 2;
        } else if (QStringLiteral("+-*/=<>(),.").contains(c)) {
            m_token.text = c;
            ++m_pos;
        } else {
            Fail(QStringLiteral("unexpected character \"%1\"").arg(c));
        }
    }

    bool IsOp(const char* op) const { return m_token.type == Token::Type::Op && m_token.text == QLatin1String(op); }
    bool IsWord(const char* word) const
    {
        return m_token.type == Token::Type::Name && m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void Expect(const char* op)
    {
        if (!IsOp(op))
            Fail(QStringLiteral("\"%1\" expected").arg(QLatin1String(op)));
        Advance();
    }

    static std::unique_ptr<ExprNode> MakeBinary(const QString& op, std::unique_ptr<ExprNode> l, std::unique_ptr<ExprNode> r)
    {
        auto node = std::make_unique<ExprNode>();
        node->kind = ExprNode::Kind::Binary;
        node->name = op;
        node->args.push_back(std::move(l));
        node->args.push_back(std::move(r));
        return node;
    }

    // The binary levels loop and make the tree so far the left operand, so operators of equal rank
    // group from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
    std::unique_ptr<ExprNode> ParseOr()
    {
        auto left = ParseAnd();
        while (IsWord("or")) {
            Advance();
            left = MakeBinary(QStringLiteral("OR"), std::move(left), ParseAnd());
        }
        return left;
    }
    std::unique_ptr<ExprNode> ParseAnd()
    {
        auto left = ParseNot();
        while (IsWord("and")) {
            Advance();
            left = MakeBinary(QStringLiteral("AND"), std::move(left), ParseNot());
        }
        return left;
    }
    // NOT takes a whole comparison as its operand, so not a = b means not (a = b). Calling itself
    // allows repeated NOTs.
    std::unique_ptr<ExprNode> ParseNot()
    {
        if (IsWord("not")) {
            Advance();
            auto node = std::make_unique<ExprNode>();
            node->kind = ExprNode::Kind::Unary;
            node->name = QStringLiteral("NOT");
            node->args.push_back(ParseNot());
            return node;
        }
        return ParseComparison();
    }
    // Comparisons can be chained, but each works on the result of the one before: 3 > 2 > 1
    // becomes true > 1, which compares 1 with 1 and gives false.
    std::unique_ptr<ExprNode> ParseComparison()
    {
        auto left = ParseAdditive();
        while (IsOp("=") || IsOp("<>") || IsOp("<") || IsOp(">") || IsOp("<=") || IsOp(">=")) {
            const QString op = m_token.text;
            Advance();
            left = MakeBinary(op, std::move(left), ParseAdditive());
        }
        return left;
    }
    std::unique_ptr<ExprNode> ParseAdditive()
    {
        auto left = ParseMultiplicative();
        while (IsOp("+") || IsOp("-")) {
            const QString op = m_token.text;
            Advance();
            left = MakeBinary(op, std::move(left), ParseMultiplicative());
        }
        return left;
    }
    std::unique_ptr<ExprNode> ParseMultiplicative()
    {
        auto left = ParseUnary();
        while (IsOp("*") || IsOp("/") || IsWord("div") || IsWord("mod")) {
            // The operator is stored in upper case because EvaluateBinary looks for DIV and MOD,
            // while the text may spell them in either case.
            const QString op = m_token.text.toUpper();
            Advance();
            left = MakeBinary(op, std::move(left), ParseUnary());
        }
        return left;
    }
    // A sign binds tighter than multiplication and may be repeated. A plus leaves no node, so its
    // operand is not checked for being a number.
    std::unique_ptr<ExprNode> ParseUnary()
    {
        if (IsOp("-") || IsOp("+")) {
            const QString op = m_token.text;
            Advance();
            auto operand = ParseUnary();
            if (op == QLatin1String("+"))
                return operand;
            auto node = std::make_unique<ExprNode>();
            node->kind = ExprNode::Kind::Unary;
            node->name = op;
            node->args.push_back(std::move(operand));
            return node;
        }
        return ParsePrimary();
    }
    // Parses a literal, a parenthesized expression, a call or an identifier. An operand that
    // starts with anything else, or is absent, ends in the Fail at the bottom.
    std::unique_ptr<ExprNode> ParsePrimary()
    {
        auto node = std::make_unique<ExprNode>();
        switch (m_token.type) {
        case Token::Type::Number:
        case Token::Type::String:
            node->kind = ExprNode::Kind::Literal;
            node->value = m_token.value;
            Advance();
            return node;
        case Token::Type::Op:
            if (IsOp("(")) {
                Advance();
                auto inner = ParseOr();
                Expect(")");
                return inner;
            }
            break;
        case Token::Type::Name: {
            const QString name = m_token.text;
            Advance();
            // The constant words are tested before calls and identifiers, so a plain field with
            // such a name can't be reached, though it can be named after a point.
            if (name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                node->kind = ExprNode::Kind::Literal;
                node->value = name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                return node;
            }
            if (name.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0) {
                // The value stays an invalid QVariant, which the evaluator treats as null.
                node->kind = ExprNode::Kind::Literal;
                return node;
            }
            if (IsOp("(")) {
                Advance();
                // Upper case makes function names independent of case; identifiers keep their
                // spelling for the context to resolve.
                node->name = name.toUpper();
                node->kind = AggregateNames().contains(node->name) ? ExprNode::Kind::Aggregate : ExprNode::Kind::Call;
                if (!IsOp(")")) {
                    node->args.push_back(ParseOr());
                    while (IsOp(",")) {
                        Advance();
                        node->args.push_back(ParseOr());
                    }
                }
                Expect(")");
                return node;
            }
            // An identifier has one or two parts. With a.b.c the second point is left over, and
            // ParseAll reports it.
            node->kind = ExprNode::Kind::Identifier;
            node->parts.append(name);
            if (IsOp(".")) {
                Advance();
                if (m_token.type != Token::Type::Name && m_token.type != Token::Type::QuotedName)
                    Fail(QStringLiteral("field name expected after \"%1.\"").arg(name));
                node->parts.append(m_token.text);
                Advance();
            }
            return node;
        }
        case Token::Type::QuotedName:
        case Token::Type::End:
            break;
        }
        Fail(m_token.type == Token::Type::End ? QStringLiteral("unexpected end") : QStringLiteral("unexpected \"%1\"").arg(m_token.text));
    }

    QString m_text;
    int m_pos = 0;
    Token m_token;
};

bool IsDateType(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime;
}

// Booleans count as integers, so true + 1 gives 2.
bool IsIntegerType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool IsNumberType(const QVariant& v)
{
    return IsIntegerType(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool IsTextType(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar || v.typeId() == QMetaType::QByteArray;
}

// Converts an operand for arithmetic. Null and blank text count as 0, dates become day numbers,
// and text that doesn't read as a number raises an error naming the expression.
double ToNumber(const QVariant& v, const QString& expr)
{
    if (!v.isValid() || v.isNull())
        return 0.0;
    if (IsDateType(v))
        return ToDateTimeNumber(v);
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) {
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return 0.0;
        throw ReportError(QStringLiteral("Expression error in \"%1\": \"%2\" is not a number").arg(expr, text));
    }
    return d;
}

// Returns -1, 0 or 1 for numbers, and a negative, zero or positive value for text, so callers
// should test just the sign. Two nulls are equal; a null against a number counts as 0, and against
// text as empty text.
int Compare(const QVariant& a, const QVariant& b, const QString& expr)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull && bNull)
        return 0;
    // Two texts are compared by character, so '10' sorts before '9'. A text against a number is
    // compared numerically if it can be read as one: '10' is greater than 9. If it can't, both
    // sides are compared as text.
    if (IsTextType(a) || IsTextType(b)) {
        if ((IsTextType(a) || aNull) && (IsTextType(b) || bNull))
            return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        // A number or date against text: compare as numbers when the text reads as one.
        bool ok = false;
        (IsTextType(a) ? a : b).toString().trimmed().toDouble(&ok);
        if (!ok)
            return QString::compare(ValueToText(a), ValueToText(b), Qt::CaseSensitive);
    }
    const double x = ToNumber(a, expr);
    const double y = ToNumber(b, expr);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QVariant Evaluate(const ExprNode& node, ExpressionContext& ctx, const QString& expr);

QVariant EvaluateBinary(const ExprNode& node, ExpressionContext& ctx, const QString& expr)
{
    const QString& op = node.name;
    // AND and OR evaluate the right side just when the left doesn't settle the result, so n <> 0
    // and 10 / n > 1 does not divide when n is 0. The result is a plain boolean whatever the
    // operand types.
    if (op == QLatin1String("AND")) {
        if (!ToBool(Evaluate(*node.args[0], ctx, expr)))
            return false;
        return ToBool(Evaluate(*node.args[1], ctx, expr));
    }
    if (op == QLatin1String("OR")) {
        if (ToBool(Evaluate(*node.args[0], ctx, expr)))
            return true;
        return ToBool(Evaluate(*node.args[1], ctx, expr));
    }
    const QVariant a = Evaluate(*node.args[0], ctx, expr);
    const QVariant b = Evaluate(*node.args[1], ctx, expr);
    if (op == QLatin1String("=")) return Compare(a, b, expr) == 0;
    if (op == QLatin1String("<>")) return Compare(a, b, expr) != 0;
    if (op == QLatin1String("<")) return Compare(a, b, expr) < 0;
    if (op == QLatin1String(">")) return Compare(a, b, expr) > 0;
    if (op == QLatin1String("<=")) return Compare(a, b, expr) <= 0;
    if (op == QLatin1String(">=")) return Compare(a, b, expr) >= 0;
    if (op == QLatin1String("+")) {
        // One text operand is enough to make + a join, even if the text looks like a number: '1' +
        // 2 is joined, not added.
        if (IsTextType(a) || IsTextType(b))
            return (IsTextType(a) ? a.toString() : ValueToText(a)) + (IsTextType(b) ? b.toString() : ValueToText(b));
        // A date and a number give a date moved by that many days. Two dates fall through and are
        // added as day numbers.
        if (IsDateType(a) != IsDateType(b))
            return FromDateTimeNumber(ToNumber(a, expr) + ToNumber(b, expr));
    }
    // A date minus a number is a date. A date minus a date falls through to the subtraction of
    // doubles below and gives the days between them, with the time of day as a fraction.
    if (op == QLatin1String("-") && IsDateType(a) && !IsDateType(b))
        return FromDateTimeNumber(ToNumber(a, expr) - ToNumber(b, expr));
    // Null counts as integer 0 here, so null + 5 stays an integer.
    const bool integers = (IsIntegerType(a) || a.isNull()) && (IsIntegerType(b) || b.isNull());
    if (op == QLatin1String("DIV") || op == QLatin1String("MOD")) {
        // Operands lose their fraction before the division, and the quotient is cut towards zero:
        // 7.9 DIV 2 is 3, and -7 MOD 2 is -1. A divisor such as 0.5 becomes 0 and raises the
        // error.
        const qlonglong x = static_cast<qlonglong>(ToNumber(a, expr));
        const qlonglong y = static_cast<qlonglong>(ToNumber(b, expr));
        if (y == 0)
            throw ReportError(QStringLiteral("Expression error in \"%1\": division by zero").arg(expr));
        return op == QLatin1String("DIV") ? x / y : x % y;
    }
    // Integer operands keep full 64-bit precision, which doubles would lose for large values.
    // Division is left out so that 7 / 2 gives 3.5.
    if (integers && op != QLatin1String("/")) {
        const qlonglong x = a.toLongLong();
        const qlonglong y = b.toLongLong();
        if (op == QLatin1String("+")) return x + y;
        if (op == QLatin1String("-")) return x - y;
        if (op == QLatin1String("*")) return x * y;
    }
    const double x = ToNumber(a, expr);
    const double y = ToNumber(b, expr);
    if (op == QLatin1String("+")) return x + y;
    if (op == QLatin1String("-")) return x - y;
    if (op == QLatin1String("*")) return x * y;
    if (y == 0.0)
        throw ReportError(QStringLiteral("Expression error in \"%1\": division by zero").arg(expr));
    return x / y;
}

// Evaluates one node and, as needed, its arguments. expr is the source text and serves error
// messages alone.
QVariant Evaluate(const ExprNode& node, ExpressionContext& ctx, const QString& expr)
{
    switch (node.kind) {
    case ExprNode::Kind::Literal:
        return node.value;
    case ExprNode::Kind::Identifier:
        return ctx.Identifier(node);
    case ExprNode::Kind::Aggregate:
        // The node goes to the context with its arguments unevaluated, so the context decides how
        // and when to evaluate them.
        return ctx.Aggregate(node);
    case ExprNode::Kind::Unary: {
        const QVariant v = Evaluate(*node.args[0], ctx, expr);
        if (node.name == QLatin1String("NOT"))
            return !ToBool(v);
        // Negating an integer keeps it an integer; other values go through ToNumber and give a
        // double.
        if (IsIntegerType(v))
            return -v.toLongLong();
        return -ToNumber(v, expr);
    }
    case ExprNode::Kind::Binary:
        return EvaluateBinary(node, ctx, expr);
    case ExprNode::Kind::Call: {
        // IIF is handled before the arguments are evaluated, so that just the chosen branch runs:
        // IIF(n = 0, 0, 10 / n) gives 0 for n = 0 instead of a division error.
        if (node.name == QLatin1String("IIF")) {
            if (node.args.size() != 3)
                throw ReportError(QStringLiteral("Expression error in \"%1\": IIF takes three arguments").arg(expr));
            return Evaluate(*node.args[ToBool(Evaluate(*node.args[0], ctx, expr)) ? 1 : 2], ctx, expr);
        }
        QVariantList args;
        args.reserve(static_cast<int>(node.args.size()));
        for (const auto& arg : node.args)
            args.append(Evaluate(*arg, ctx, expr));
        QVariant result;
        // A false return means that the context doesn't know the name, which becomes an error.
        if (!ctx.Function(node.name, args, result))
            throw ReportError(QStringLiteral("Expression error in \"%1\": unknown function %2").arg(expr, node.name));
        return result;
    }
    }
    return {};
}

// Calls the visitor on a node before its arguments, from left to right.
void Visit(const ExprNode& node, const std::function<void(const ExprNode&)>& visit)
{
    visit(node);
    for (const auto& arg : node.args)
        Visit(*arg, visit);
}

} // namespace

// Blank text gives an expression without a tree, which evaluates to null instead of failing.
// Leading blanks are removed first, so error positions count from the first visible character.
Expression Expression::Parse(const QString& text)
{
    Expression e;
    e.m_text = text.trimmed();
    if (e.m_text.isEmpty())
        return e;
    Parser parser(e.m_text);
    e.m_root = parser.ParseAll();
    return e;
}

QVariant Expression::Evaluate(ExpressionContext& context) const
{
    if (!m_root)
        return {};
    return platform::report::Evaluate(*m_root, context, m_text);
}

// Evaluates a single node, such as the argument of an aggregate, with errors still quoting the
// whole expression.
QVariant Expression::EvaluateNode(const ExprNode& node, ExpressionContext& context) const
{
    return platform::report::Evaluate(node, context, m_text);
}

void Expression::ForEachNode(const std::function<void(const ExprNode&)>& visit) const
{
    if (m_root)
        Visit(*m_root, visit);
}

// Splits text into literals and expressions that alternate, beginning and ending with a literal,
// so there is one more literal than expressions. Total: [a + 1] EUR gives the literals "Total: "
// and " EUR" around the expression a + 1. Literals may be empty.
TextTemplate TextTemplate::Parse(const QString& text)
{
    TextTemplate t;
    QString literal;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text[i];
        // Two opening brackets stand for one in the output. A closing bracket outside an
        // expression needs no doubling and is copied as ordinary text.
        if (c == QLatin1Char('[') && i + 1 < n && text[i + 1] == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the closing bracket outside quoted text.
        int j = i + 1;
        // A null character means outside quotes. Inside them brackets are skipped, so ['a]b'] ends
        // at the last bracket. A doubled quote closes and reopens the quoting, which leaves the
        // state right.
        QChar quote;
        int depth = 0;
        for (; j < n; ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char('[')) {
                ++depth;
            } else if (d == QLatin1Char(']')) {
                if (depth == 0)
                    break;
                --depth;
            }
        }
        if (j >= n)
            throw ReportError(QStringLiteral("Expression error in \"%1\": \"[\" without \"]\"").arg(text));
        t.m_literals.push_back(literal);
        literal.clear();
        t.m_expressions.push_back(Expression::Parse(text.mid(i + 1, j - i - 1)));
        i = j + 1;
    }
    // The text after the last expression is stored even if empty, because Evaluate reads a literal
    // after each expression.
    t.m_literals.push_back(literal);
    return t;
}

// Puts the literals and the formatted values together in order. If the template is one expression
// with nothing but blanks around it, singleValue also receives the unformatted value, so the
// caller keeps its type; otherwise singleValue is left unchanged.
QString TextTemplate::Evaluate(ExpressionContext& context, const std::function<QString(const QVariant&)>& format,
                               QVariant* singleValue) const
{
    QString out = m_literals[0];
    for (size_t i = 0; i < m_expressions.size(); ++i) {
        const QVariant value = m_expressions[i].Evaluate(context);
        if (singleValue && m_expressions.size() == 1 && m_literals[0].trimmed().isEmpty() &&
            m_literals[1].trimmed().isEmpty())
            *singleValue = value;
        out += format(value);
        out += m_literals[i + 1];
    }
    return out;
}

// Null is false and numbers are true unless zero. Text is true if it is the word true in any case
// or a number other than zero: '1' is true, while '0' and 'yes' are false.
bool ToBool(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d != 0.0;
    }
    if (IsNumberType(value))
        return value.toDouble() != 0.0;
    return value.toBool();
}

// Counts days from 30 December 1899 with the time of day as a fraction: 1 January 1900 at noon is
// 2.5. A time alone gives just the fraction.
double ToDateTimeNumber(const QVariant& value)
{
    static const QDate base(1899, 12, 30);
    switch (value.typeId()) {
    case QMetaType::QDate:
        return base.daysTo(value.toDate());
    case QMetaType::QTime:
        return value.toTime().msecsSinceStartOfDay() / 86400000.0;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return base.daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    default:
        return value.toDouble();
    }
}

// The reverse of ToDateTimeNumber. Rounding down keeps the time part positive for days before the
// base: -0.25 splits into day -1 and 0.75, which is 29 December 1899 at 18:00.
QDateTime FromDateTimeNumber(double days)
{
    static const QDate base(1899, 12, 30);
    const double whole = std::floor(days);
    // Rounded because a fraction of a day is rarely exact in a double; cutting it off could lose a
    // millisecond. If it rounds up to a full day, addMSecs carries into the next date.
    const qint64 msecs = std::llround((days - whole) * 86400000.0);
    return QDateTime(base.addDays(static_cast<qint64>(whole)), QTime(0, 0)).addMSecs(msecs);
}

} // namespace platform::report
