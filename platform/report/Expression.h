#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace platform::report {

// One node of a parsed expression.
struct ExprNode {
    enum class Kind { Literal, Identifier, Unary, Binary, Call, Aggregate };
    Kind kind = Kind::Literal;
    QVariant value;       // Literal
    QStringList parts;    // Identifier: a name, or a dataset/control and its field/property
    QString name;         // Call/Aggregate: function name in capitals; Unary/Binary: the operator
    std::vector<std::unique_ptr<ExprNode>> args;
    mutable int slot = -1; // free for the evaluating context (resolved field, aggregate state)
};

// What an expression sees of the report while it is evaluated.
class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    // The value of a name or dataset field; raises ReportError when nothing has that name.
    virtual QVariant Identifier(const ExprNode& node) = 0;
    // A function by its name in capitals with evaluated arguments; false when it is unknown.
    virtual bool Function(const QString& name, const QVariantList& args, QVariant& result) = 0;
    // The running value of SUM, COUNT, AVG, MIN or MAX.
    virtual QVariant Aggregate(const ExprNode& node) = 0;
};

// An expression of the template language (see README.md): literals ('O''Brien', 12.5, True),
// names and dataset fields (dbBillings.QTY, dbBillings."LINE TOTAL"), arithmetic, comparisons,
// and/or/not, function calls and aggregates. Parsed once, evaluated many times.
class Expression {
public:
    Expression() = default;
    static Expression Parse(const QString& text); // raises ReportError naming the text and position

    QVariant Evaluate(ExpressionContext& context) const;
    const QString& Text() const { return m_text; }
    bool IsEmpty() const { return !m_root; }
    void ForEachNode(const std::function<void(const ExprNode&)>& visit) const;
    // Evaluates one node of this expression (an aggregate's argument, for instance).
    QVariant EvaluateNode(const ExprNode& node, ExpressionContext& context) const;

private:
    QString m_text;
    std::shared_ptr<const ExprNode> m_root;
};

// A text with embedded [expressions]; "[[" stands for a literal "[".
class TextTemplate {
public:
    static TextTemplate Parse(const QString& text);

    bool IsConstant() const { return m_expressions.empty(); }
    // The text with every expression replaced by its value through `format`. When the text is
    // exactly one expression, `singleValue` (if given) receives its value (exports keep numbers).
    QString Evaluate(ExpressionContext& context, const std::function<QString(const QVariant&)>& format,
                     QVariant* singleValue = nullptr) const;
    const std::vector<Expression>& Expressions() const { return m_expressions; }

private:
    std::vector<QString> m_literals; // literal before each expression, plus the tail
    std::vector<Expression> m_expressions;
};

// Truth of a value the way the expressions use it.
bool ToBool(const QVariant& value);
// A date value to days since 1899-12-30 (and back).
double ToDateTimeNumber(const QVariant& value);
QDateTime FromDateTimeNumber(double days);

} // namespace platform::report
