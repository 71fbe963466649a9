/*
 * Holds a loaded template with its variables and the program's datasets, providers and handlers,
 * and runs the builder over them to fill the prepared pages. Loading replaces the template and
 * then copies its name, variables and print options into the report, so the program's own changes
 * to these belong between loading and Prepare. Names of variables, datasets and query kinds are
 * stored in lower case and looked up the same way. The cross-tab part collects cell values under
 * the texts of their headers, for the builder to print.
 */
#include "platform/report/Report.h"

#include "platform/report/Format.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportError.h"

#include <QRegularExpression>
#include <algorithm>

namespace platform::report {

namespace {

QString HeaderKey(const QVariant& v)
{
    // Two headers are the same when their texts are equal, whatever their types; the cell map is
    // keyed by the same text.
    return ValueToText(v);
}

QVariantList SortedHeaders(QVariantList headers, bool sorted)
{
    if (sorted) {
        std::stable_sort(headers.begin(), headers.end(), [](const QVariant& a, const QVariant& b) {
            const QPartialOrdering order = QVariant::compare(a, b);
            // Values that cannot be compared with each other fall back to their texts, so a mixed
            // list still gets an order.
            if (order == QPartialOrdering::Unordered)
                return HeaderKey(a) < HeaderKey(b);
            return order == QPartialOrdering::Less;
        });
    }
    return headers;
}

void AddHeader(QVariantList& headers, const QVariant& value)
{
    for (const QVariant& h : headers) {
        if (HeaderKey(h) == HeaderKey(value))
            return;
    }
    // The first value seen stays as the header, and unsorted headers keep the order in which they
    // came.
    headers.append(value);
}

} // namespace

// ---- CrossTab ---------------------------------------------------------------------------------

void CrossTab::Clear()
{
    m_rows.clear();
    m_columns.clear();
    m_cells.clear();
}

void CrossTab::AddValue(const QVariantList& rows, const QVariantList& columns, const QVariantList& cells)
{
    // value(0) gives an invalid QVariant for an empty list, so a missing header or cell does not
    // fail. Further entries in the lists are ignored.
    const QVariant row = rows.value(0);
    const QVariant column = columns.value(0);
    const QVariant cell = cells.value(0);
    AddHeader(m_rows, row);
    AddHeader(m_columns, column);
    const auto key = qMakePair(HeaderKey(row), HeaderKey(column));
    auto it = m_cells.find(key);
    if (it == m_cells.end()) {
        // The first value keeps its type. Later ones turn the cell into a text or a double: 2 then
        // 3 gives 5.0, "a" then 1 gives "a1".
        m_cells.insert(key, cell);
    } else if (cell.typeId() == QMetaType::QString || it->typeId() == QMetaType::QString) {
        *it = it->toString() + cell.toString();
    } else {
        *it = it->toDouble() + cell.toDouble();
    }
}

QVariantList CrossTab::RowHeaders(bool sorted) const
{
    return SortedHeaders(m_rows, sorted);
}

QVariantList CrossTab::ColumnHeaders(bool sorted) const
{
    return SortedHeaders(m_columns, sorted);
}

QVariant CrossTab::Cell(const QVariant& row, const QVariant& column) const
{
    return m_cells.value(qMakePair(HeaderKey(row), HeaderKey(column)));
}

// ---- ReportFunctionInfo -----------------------------------------------------------------------

QString ReportFunctionInfo::Name() const
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(?:function|procedure)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(declaration);
    return match.hasMatch() ? match.captured(1) : declaration.trimmed();
}

// ---- Report -----------------------------------------------------------------------------------

Report::Report() = default;
Report::~Report() = default;

void Report::Clear()
{
    m_template = ReportTemplate();
    m_fileName.clear();
    m_name.clear();
    m_variables.clear();
}

void Report::LoadFromFile(const QString& fileName)
{
    // Reading comes first: if it throws, the report still has its former template. Clear also
    // empties the file name, so that is set after it.
    ReportTemplate loaded = ReadTemplateFile(fileName);
    Clear();
    m_template = std::move(loaded);
    m_fileName = fileName;
    TakeTemplateSettings();
}

void Report::LoadFromText(const QByteArray& xml, const QString& sourceName)
{
    ReportTemplate loaded = ReadTemplateText(xml, sourceName);
    Clear();
    m_template = std::move(loaded);
    TakeTemplateSettings();
}

void Report::TakeTemplateSettings()
{
    m_name = m_template.name;
    for (const VariableDef& v : m_template.variables)
        SetVariable(v.name, v.expression);
    m_print.printerName = m_template.printer;
    m_print.showDialog = m_template.printDialog;
    m_print.copies = m_template.copies;
}

void Report::SetVariable(const QString& name, const QString& expression)
{
    const QString key = name.trimmed().toLower();
    if (key.isEmpty())
        throw ReportError(QStringLiteral("A report variable needs a name"));
    const auto it = m_variables.constFind(key);
    // A variable set again keeps the spelling of its first name: "Total" and then "TOTAL" leaves
    // one entry, listed as Total, with the second expression.
    m_variables.insert(key, qMakePair(it == m_variables.constEnd() ? name.trimmed() : it->first, expression));
}

QString Report::Variable(const QString& name) const
{
    return m_variables.value(name.trimmed().toLower()).second;
}

bool Report::HasVariable(const QString& name) const
{
    return m_variables.contains(name.trimmed().toLower());
}

QStringList Report::VariableNames() const
{
    QStringList names;
    for (const auto& v : m_variables)
        names << v.first;
    return names;
}

void Report::RegisterDataset(const QString& name, Dataset* dataset)
{
    m_datasets.insert(name.trimmed().toLower(), dataset);
}

void Report::UnregisterDataset(const QString& name)
{
    m_datasets.remove(name.trimmed().toLower());
}

Dataset* Report::FindHostDataset(const QString& name) const
{
    return m_datasets.value(name.trimmed().toLower(), nullptr);
}

void Report::SetQueryProvider(const QString& kind, QueryProvider* provider)
{
    m_providers.insert(kind.toLower(), provider);
}

QueryProvider* Report::FindQueryProvider(const QString& kind) const
{
    return m_providers.value(kind.toLower(), nullptr);
}

void Report::AddFunction(const ReportFunctionInfo& function)
{
    m_functions.push_back(function);
}

bool Report::CallUserFunction(const QString& name, const QVariantList& args, QVariant& result) const
{
    return m_userFunctions && m_userFunctions(name.toUpper(), args, result);
}

void Report::ReportProgress(const QString& stage, int done, int total) const
{
    if (m_progress)
        m_progress(stage, done, total);
}

bool Report::Prepare(bool clearPrevious)
{
    if (clearPrevious)
        m_prepared.Clear();
    // A failure or a cancelled dialog leaves the pages prepared before the call.
    const size_t before = m_prepared.Pages().size();
    bool done = false;
    try {
        done = BuildReport(*this, m_prepared);
    } catch (...) {
        // The count was taken after the optional Clear, so this drops just the pages of this call:
        // 4 before it and 7 at the failure leaves 4.
        m_prepared.Pages().resize(before);
        throw;
    }
    if (!done)
        m_prepared.Pages().resize(before);
    return done;
}

} // namespace platform::report
