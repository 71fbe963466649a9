/*
 * Turns a report's template into prepared pages. For each page definition it builds the tree of
 * data bands, compiles the bands with their expressions and aggregates, and then steps through the
 * rows, placing objects at a running height and breaking pages as needed. Expressions call back
 * into the builder for names, functions and aggregates, and it opens datasets when they are first
 * needed. Cursors, bindings and aggregate states are shared by the whole run, while the compiled
 * bands live for one page definition. The total page count is filled in at the very end.
 */
#include "platform/report/ReportBuilder.h"

#include "platform/report/Expression.h"
#include "platform/report/Functions.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/VirtualQuery.h"

#include <QDir>
#include <QSet>
#include <map>
#include <optional>

namespace platform::report {

namespace {

// Stands for the total page count until the run knows it.
const QString kTotalPagesMark = QStringLiteral("\x01TotalPages\x01");

// Null matches null and nothing else. Other values also match by their texts, so a key held as a
// number in one dataset can match the same key held as a text in another.
bool SameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b || ValueToText(a) == ValueToText(b);
}

QVariant ParameterValue(const QueryParam& p)
{
    const QString type = p.type.toLower();
    const bool typed = type == QLatin1String("integer") || type == QLatin1String("float") || type == QLatin1String("date") ||
                       type == QLatin1String("datetime");
    // A text parameter takes its value as it is, an empty one too; a number or a date without a value is NULL.
    if (!typed)
        return p.value.isNull() ? QVariant(QStringLiteral("")) : QVariant(p.value);
    const QString value = p.value.trimmed();
    if (value.isEmpty())
        return {};
    bool ok = true;
    QVariant result;
    if (type == QLatin1String("integer")) {
        result = value.toLongLong(&ok);
    } else if (type == QLatin1String("float")) {
        result = value.toDouble(&ok);
    } else if (type == QLatin1String("date")) {
        // Just the first ten characters are read, so a value with a time after the date is
        // accepted. Day-first text with slashes is tried when the ISO form fails.
        QDate d = QDate::fromString(value.left(10), Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(value.left(10), QStringLiteral("dd/MM/yyyy"));
        ok = d.isValid();
        result = d;
    } else if (type == QLatin1String("datetime")) {
        QDateTime dt = QDateTime::fromString(value, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        ok = dt.isValid();
        result = dt;
    }
    if (!ok)
        throw ReportError(QStringLiteral("The query parameter %1 has the value \"%2\", which is not of type %3")
                              .arg(p.name, p.value, p.type));
    return result;
}

class Builder : public ExpressionContext {
public:
    // The template is held by reference and can be written to: what the user enters in a dialog
    // page lands in its controls, where ControlValue reads it later.
    Builder(Report& report, PreparedReport& out) : m_report(report), m_out(out), m_template(report.Definition()) {}

    bool Run()
    {
        // Without a dialog runner the dialogs are skipped and expressions see the control values
        // as the template holds them. A cancelled dialog ends the run before a page is added or a
        // dataset opened.
        if (m_report.Dialogs()) {
            for (DialogPageDef& dialog : m_template.dialogs) {
                if (dialog.visible && !m_report.Dialogs()(dialog))
                    return false;
            }
        }
        for (const PageDef& page : m_template.pages)
            RunPage(page);
        ResolveTotalPages();
        // Cursors are shared by name between page definitions, so closing waits until the last of
        // these has run. One that was found but not opened is left alone.
        for (auto& entry : m_cursors) {
            if (entry.second->opened && entry.second->dataset)
                entry.second->dataset->Close();
        }
        return true;
    }

    // ---- expressions -------------------------------------------------------------------------

    QVariant Identifier(const ExprNode& node) override
    {
        // The name is looked up on the first evaluation and the node remembers the index of its
        // binding, so later rows skip the search. Parsed expressions therefore belong to the
        // builder that evaluated them.
        if (node.slot < 0) {
            m_bindings.push_back(Resolve(node));
            // Resolve can open a query whose parameter expressions add bindings of their own, so
            // the index is taken after the push and not before.
            node.slot = static_cast<int>(m_bindings.size()) - 1;
        }
        const Binding& b = m_bindings[node.slot];
        switch (b.kind) {
        case Binding::Kind::Field:
            EnsureOpen(*b.cursor);
            return b.cursor->hasRow ? b.cursor->row.value(b.field) : QVariant();
        case Binding::Kind::Variable:
            return EvaluateVariable(b.name);
        case Binding::Kind::Control:
            return ControlValue(*b.control, b.name);
        case Binding::Kind::System:
            return SystemValue(b.name);
        }
        return {};
    }

    bool Function(const QString& name, const QVariantList& args, QVariant& result) override
    {
        // The names are collected in capitals on the first call; functions added to the report
        // later in the same run are not seen here.
        if (!m_registeredKnown) {
            for (const ReportFunctionInfo& f : m_report.Functions())
                m_registered.insert(f.Name().toUpper());
            m_registeredKnown = true;
        }
        if (m_registered.contains(name)) {
            // A registered function hides a built-in one of the same name. The call counts as
            // answered even when the handler returns false, and there is no second try with the
            // built-in function.
            m_report.CallUserFunction(name, args, result);
            return true;
        }
        return CallBuiltinFunction(name, args, result);
    }

    QVariant Aggregate(const ExprNode& node) override
    {
        // For an aggregate the slot points into m_aggs, not m_bindings. BindAggregates sets it for
        // the texts of objects alone, so an aggregate in a filter, a group condition or a visible
        // expression ends here.
        if (node.slot < 0)
            throw ReportError(QStringLiteral("%1 can only be used in the text of a report object").arg(node.name));
        const AggState& a = m_aggs[node.slot];
        if (a.function == QLatin1String("COUNT"))
            return a.count;
        // Without rows AVG gives 0.0 instead of dividing by zero, and MIN and MAX below give 0.0
        // too.
        if (a.function == QLatin1String("AVG"))
            return a.count ? a.sum / a.count : 0.0;
        if (a.function == QLatin1String("SUM"))
            return a.sum;
        return a.count ? (a.function == QLatin1String("MIN") ? a.min : a.max) : QVariant(0.0);
    }

private:
    // ---- datasets ----------------------------------------------------------------------------

    struct Cursor {
        // The rows come from a host dataset, a template query or a virtual query, preferred in
        // that order when names collide.
        QString name;
        // Points to the host's dataset or into `owned`; for a template or virtual query it is null
        // until the first opening.
        Dataset* dataset = nullptr;
        std::unique_ptr<Dataset> owned;
        const QueryDef* query = nullptr;
        const VirtualQueryDef* virtualQuery = nullptr;
        bool opened = false;
        bool hasRow = false;
        int fieldCount = 0;
        // A copy of the current row. Expressions read this and not the dataset, which lets group
        // footers show an earlier row after the dataset has moved on.
        QVariantList row;
    };

    // Gives the run's single cursor for a name, made on first use but not opened. Returns null
    // when neither the program nor the template has such a dataset. The cursor points into the
    // template's query lists, so these must not change while the report prepares.
    Cursor* FindCursor(const QString& name)
    {
        const QString key = name.trimmed().toLower();
        const auto it = m_cursors.find(key);
        if (it != m_cursors.end())
            return it->second.get();
        auto cursor = std::make_unique<Cursor>();
        cursor->name = name.trimmed();
        cursor->dataset = m_report.FindHostDataset(key);
        if (!cursor->dataset) {
            for (const QueryDef& q : m_template.queries) {
                if (q.name.compare(cursor->name, Qt::CaseInsensitive) == 0)
                    cursor->query = &q;
            }
            for (const VirtualQueryDef& v : m_template.virtualQueries) {
                if (v.name.compare(cursor->name, Qt::CaseInsensitive) == 0)
                    cursor->virtualQuery = &v;
            }
            if (!cursor->query && !cursor->virtualQuery)
                return nullptr;
        }
        // The address is taken before the map receives the cursor. It stays the same as the map
        // grows, which bindings and data bands rely on.
        Cursor* raw = cursor.get();
        m_cursors.emplace(key, std::move(cursor));
        return raw;
    }

    // `user` says who asked for the dataset, such as a data band or a cross-tab, and opens the
    // error message.
    Cursor& RequireCursor(const QString& name, const QString& user)
    {
        Cursor* c = FindCursor(name);
        if (!c)
            throw ReportError(QStringLiteral("%1 names the dataset \"%2\", which the report does not have").arg(user, name));
        return *c;
    }

    void OpenQuery(Cursor& c)
    {
        const QueryDef& q = *c.query;
        const DatabaseDef* database = nullptr;
        for (const DatabaseDef& d : m_template.databases) {
            if (d.name.compare(q.database, Qt::CaseInsensitive) == 0)
                database = &d;
        }
        // A query whose database the template does not define counts as a Firebird one, and the
        // provider then gets a null database.
        const QString kind = database ? database->kind : QStringLiteral("firebird");
        QueryProvider* provider = m_report.FindQueryProvider(kind);
        if (!provider)
            throw ReportError(QStringLiteral("The query %1 needs a %2 connection, which the program has not given the report")
                                  .arg(q.name, kind));
        QVariantMap parameters;
        // A parameter with an expression takes the expression's result and ignores its fixed
        // value. The expression can name fields of other datasets, which are opened on the way;
        // this is how a detail query follows its master's current row.
        for (const QueryParam& p : q.params) {
            parameters.insert(p.name.trimmed().toUpper(), p.expression.trimmed().isEmpty()
                                                             ? ParameterValue(p)
                                                             : Expression::Parse(p.expression).Evaluate(*this));
        }
        try {
            c.owned = provider->OpenQuery(database, q, parameters);
        } catch (const ReportError& e) {
            // The one who runs it learns which report and which of its datasets to look at.
            const QString file = m_report.FileName().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_report.FileName());
            throw ReportError(QStringLiteral("The report \"%1\"%2 is not run. %3").arg(m_report.Name(), file, e.message()));
        }
        c.dataset = c.owned.get();
    }

    void OpenVirtualQuery(Cursor& c)
    {
        // A virtual query that cannot be built shows no rows; it does not stop the report.
        try {
            // The virtual query asks for its sources by name, and each is opened before it is
            // handed over. A failure to open a source is a ReportError too, so it also ends in the
            // empty table below.
            c.owned = RunVirtualQuery(*c.virtualQuery, [this](const QString& source) -> Dataset* {
                Cursor* s = FindCursor(source);
                // A virtual query naming itself as a source gets null. In a longer circle
                // EnsureOpen returns at once for the query already being opened, whose dataset is
                // still null, so the circle ends as well.
                if (!s || s == m_openingVirtual)
                    return nullptr;
                EnsureOpen(*s);
                return s->dataset;
            });
        } catch (const ReportError&) {
            c.owned = std::make_unique<MemoryTable>(); // no rows, as said above
        }
        c.dataset = c.owned.get();
    }

    void EnsureOpen(Cursor& c)
    {
        if (c.opened)
            return;
        // Set before the opening starts, because the steps below come back here: First calls
        // EnsureOpen, and so can parameter expressions and virtual sources. Set later, the calls
        // would go round without end.
        c.opened = true;
        if (c.query) {
            OpenQuery(c);
        } else if (c.virtualQuery) {
            m_openingVirtual = &c;
            OpenVirtualQuery(c);
            m_openingVirtual = nullptr;
        }
        // A host dataset skips both branches above and is opened here like the others.
        c.dataset->Open();
        c.fieldCount = c.dataset->FieldNames().size();
        First(c); // fields read before the data band runs (titles, headers) see the first row
    }

    // Runs the query afresh, with its parameters evaluated again, for a detail band whose master
    // has moved to another row. Bindings keep their field indexes across this, so the query has to
    // give the same fields in the same order each time.
    void Reopen(Cursor& c)
    {
        if (c.opened && c.dataset)
            c.dataset->Close();
        c.opened = false;
        // Until the new query has given a row, fields of this dataset read as invalid values and
        // not as those of the previous master's detail.
        c.hasRow = false;
        EnsureOpen(c);
    }

    void LoadRow(Cursor& c)
    {
        c.row.resize(c.fieldCount);
        for (int i = 0; i < c.fieldCount; ++i)
            c.row[i] = c.dataset->Value(i);
    }

    // Goes to the first row and copies it. With no rows the old copy stays in `row`, so readers
    // must check hasRow, as Identifier does.
    bool First(Cursor& c)
    {
        EnsureOpen(c);
        c.hasRow = c.dataset->First();
        if (c.hasRow)
            LoadRow(c);
        return c.hasRow;
    }

    // Moves on; at the end the last row stays readable for footers and summaries.
    bool Next(Cursor& c)
    {
        if (!c.dataset->Next())
            return false;
        LoadRow(c);
        return true;
    }

    // ---- names -------------------------------------------------------------------------------

    struct Binding {
        // The kind decides which members count: Field uses cursor and field index, Variable and
        // System use the name, Control uses the control with the property in `name`.
        enum class Kind { Field, Variable, Control, System };
        Kind kind = Kind::System;
        Cursor* cursor = nullptr;
        int field = -1;
        const DialogControl* control = nullptr;
        QString name;
    };

    const DialogControl* FindControl(const QString& name) const
    {
        for (const DialogPageDef& page : m_template.dialogs) {
            for (const DialogControl& c : page.controls) {
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &c;
            }
        }
        return nullptr;
    }

    Binding Resolve(const ExprNode& node)
    {
        Binding b;
        const QString first = node.parts.value(0);
        // In a name with a dot the dataset goes before a dialog control of the same name. Once the
        // dataset is found, a missing field is an error and the controls are not tried.
        if (node.parts.size() == 2) {
            if (Cursor* c = FindCursor(first)) {
                // The dataset has to be open before it is asked for the position of a field.
                EnsureOpen(*c);
                b.kind = Binding::Kind::Field;
                b.cursor = c;
                b.field = c->dataset->FieldIndex(node.parts[1]);
                if (b.field < 0)
                    throw ReportError(QStringLiteral("The dataset \"%1\" has no field \"%2\"").arg(first, node.parts[1]));
                return b;
            }
            if (const DialogControl* control = FindControl(first)) {
                b.kind = Binding::Kind::Control;
                b.control = control;
                b.name = node.parts[1].toUpper();
                return b;
            }
            throw ReportError(QStringLiteral("Unknown name \"%1\" in an expression: no dataset or dialog control has that name")
                                  .arg(node.parts.join(QLatin1Char('.'))));
        }
        // Variables are tried first, so a report variable named Date hides the system value of
        // that name.
        if (m_report.HasVariable(first)) {
            b.kind = Binding::Kind::Variable;
            b.name = first;
            return b;
        }
        static const QStringList system{QStringLiteral("PAGE"), QStringLiteral("TOTALPAGES"), QStringLiteral("LINE"),
                                        QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("NOW"),
                                        QStringLiteral("REPORTTITLE")};
        if (system.contains(first.toUpper())) {
            b.kind = Binding::Kind::System;
            b.name = first.toUpper();
            return b;
        }
        throw ReportError(QStringLiteral("Unknown name \"%1\" in an expression").arg(first));
    }

    QVariant EvaluateVariable(const QString& name)
    {
        // A variable's text is parsed once per run. If a handler changes the variable after its
        // first use, the rest of the run still works with the earlier text.
        const QString key = name.toLower();
        auto it = m_variableExpressions.find(key);
        if (it == m_variableExpressions.end()) {
            try {
                it = m_variableExpressions.emplace(key, Expression::Parse(m_report.Variable(name))).first;
            } catch (const ReportError& e) {
                throw ReportError(QStringLiteral("The variable %1: %2").arg(name, e.message()));
            }
        }
        // Counts how deeply variables are nested at this moment. With A defined as B and B as A,
        // the 33rd nested call throws; a chain of up to 32 different variables passes.
        if (++m_variableDepth > 32) {
            // The exception skips the decrements of the calls still open, so the counter is put
            // back by hand.
            m_variableDepth = 0;
            throw ReportError(QStringLiteral("The variable %1 refers to itself").arg(name));
        }
        // Nested variables can add entries to the map meanwhile; the iterators of a std::map stay
        // valid through that.
        const QVariant value = it->second.Evaluate(*this);
        --m_variableDepth;
        return value;
    }

    static QVariant ControlValue(const DialogControl& c, const QString& property)
    {
        // An empty text gives way to the chosen item: with the items North and South and an item
        // index of 1, an empty text reads as South. An index outside the list leaves the text
        // empty.
        if (property == QLatin1String("TEXT")) {
            if (c.text.isEmpty() && c.itemIndex >= 0 && c.itemIndex < c.items.size())
                return c.items[c.itemIndex];
            return c.text;
        }
        if (property == QLatin1String("DATE")) return c.date;
        if (property == QLatin1String("CHECKED")) return c.checked;
        if (property == QLatin1String("ITEMINDEX")) return c.itemIndex;
        if (property == QLatin1String("KEYVALUE")) return c.keyValue;
        if (property == QLatin1String("CAPTION")) return c.caption;
        throw ReportError(QStringLiteral("The dialog control %1 has no property %2").arg(c.name, property));
    }

    // Date and time are read from the clock at each evaluation, so they can move on during a long
    // run. The last return serves REPORTTITLE, the one name left after the tests.
    QVariant SystemValue(const QString& name) const
    {
        // Counts the pages of this run from 1, also when they are appended to pages prepared
        // earlier.
        if (name == QLatin1String("PAGE")) return m_runPage;
        // An expression sees this mark and not a number, so it suits a text like "1 of 12" but not
        // arithmetic.
        if (name == QLatin1String("TOTALPAGES")) return kTotalPagesMark;
        if (name == QLatin1String("LINE")) return m_line;
        if (name == QLatin1String("DATE")) return QDate::currentDate();
        if (name == QLatin1String("TIME")) return QTime::currentTime();
        if (name == QLatin1String("NOW")) return QDateTime::currentDateTime();
        return m_report.Name();
    }

    // ---- compiled template -------------------------------------------------------------------

    struct AggState {
        // One state per aggregate call in a text. The function name comes from the parsed node and
        // is compared in capitals.
        QString function;
        // Accumulate evaluates the argument through the expression that contains it, so the two
        // pointers belong together.
        const Expression* owner = nullptr;
        // Null for COUNT, which needs no value.
        const ExprNode* argument = nullptr;
        // An address used purely as a key: a data band, a group or the page scope. Null means that
        // the value runs on without a reset, as in row bands, titles and summaries.
        const void* resetScope = nullptr;
        double sum = 0;
        qlonglong count = 0;
        // Invalid until the first value arrives, which then becomes both the minimum and the
        // maximum.
        QVariant min, max;
    };

    struct CompiledObject {
        const ReportObject* def = nullptr;
        TextTemplate text;
        Expression visible;
        Expression picture;
        int style = 0;
        // Index of an image in the prepared report; -1 means there is nothing to draw.
        int image = -1;
        CrossTab crossTab;
        std::vector<Expression> crossExpr; // rows, columns, cells
    };

    struct CompiledBand {
        const Band* def = nullptr;
        Expression visible;
        // Held by pointer so that the objects stay where they are when the band is moved:
        // aggregate states keep the addresses of expressions in their texts.
        std::vector<std::unique_ptr<CompiledObject>> objects;
    };

    struct RunData;
    struct RunGroup {
        const GroupDef* def = nullptr;
        Expression condition;
        std::optional<CompiledBand> header, footer;
        QVariant last;
    };
    struct RunData {
        const DataBandDef* def = nullptr;
        Cursor* cursor = nullptr;
        RunData* master = nullptr;
        Expression filter;
        std::vector<std::pair<int, int>> link; // detail field, master field
        std::optional<CompiledBand> header, footer;
        CompiledBand row;
        std::vector<RunGroup> groups;
        std::vector<std::unique_ptr<RunData>> details;
        // Indexes into m_aggs. They can belong to texts in other bands: a summary's SUM is listed
        // here under the data band whose rows it adds up.
        std::vector<int> aggregates; // accumulated on each row
    };
    struct RunPageState {
        const PageDef* def = nullptr;
        std::optional<CompiledBand> title, pageHeader, columnHeader, summary, pageFooter;
        std::vector<std::unique_ptr<RunData>> data;
    };

    // Builds a data band and its details without compiling their bands yet. The whole tree must
    // exist first, since an aggregate may name a data band that comes later on the page.
    std::unique_ptr<RunData> BuildData(const DataBandDef& def, RunData* master)
    {
        auto d = std::make_unique<RunData>();
        d->def = &def;
        d->master = master;
        // A band without a dataset has no cursor and prints as many rows as its rowCount says.
        if (!def.dataset.trimmed().isEmpty())
            d->cursor = &RequireCursor(def.dataset, QStringLiteral("The data band \"%1\"").arg(def.name));
        d->filter = Expression::Parse(def.filter);
        for (const GroupDef& g : def.groups) {
            RunGroup rg;
            rg.def = &g;
            rg.condition = Expression::Parse(g.condition);
            d->groups.push_back(std::move(rg));
        }
        for (const DataBandDef& detail : def.details)
            d->details.push_back(BuildData(detail, d.get()));
        return d;
    }

    // Looks at the band itself and then into its details, depth first; the first band with the
    // name wins.
    RunData* FindData(RunData& d, const QString& name)
    {
        if (d.def->name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
        for (auto& detail : d.details) {
            if (RunData* found = FindData(*detail, name))
                return found;
        }
        return nullptr;
    }

    // Prepares a band for repeated output. `scopeData` is the data band that aggregates count over
    // when they name none, and `resetScope` tells what sets them back to zero.
    CompiledBand CompileBand(const Band& band, RunData* scopeData, const void* resetScope)
    {
        CompiledBand cb;
        cb.def = &band;
        cb.visible = Expression::Parse(band.visible);
        for (const ReportObject& o : band.objects) {
            auto co = std::make_unique<CompiledObject>();
            co->def = &o;
            co->visible = Expression::Parse(o.visible);
            ItemStyle style;
            style.font = o.font;
            style.color = o.color;
            style.fill = o.fill;
            style.align = o.align;
            style.wordWrap = o.wordWrap;
            style.html = o.html || (o.type == ReportObject::Type::CrossTab && o.crossTab.html);
            style.frame = o.frame;
            style.lineWidth = o.lineWidth;
            style.format = o.format;
            co->style = m_out.AddStyle(style);
            if (o.type == ReportObject::Type::Text)
                co->text = TextTemplate::Parse(o.text);
            if (o.type == ReportObject::Type::Picture)
                PreparePicture(*co);
            if (o.type == ReportObject::Type::CrossTab) {
                for (const QString* e : {&o.crossTab.rowExpr, &o.crossTab.columnExpr, &o.crossTab.cellExpr})
                    co->crossExpr.push_back(Expression::Parse(*e));
            }
            // Texts are the one place where aggregates get a state. The expressions of visible,
            // pictures and cross-tabs are left out.
            for (const Expression& e : co->text.Expressions())
                BindAggregates(e, scopeData, resetScope);
            cb.objects.push_back(std::move(co));
        }
        return cb;
    }

    void BindAggregates(const Expression& e, RunData* scopeData, const void* resetScope)
    {
        e.ForEachNode([&](const ExprNode& node) {
            if (node.kind != ExprNode::Kind::Aggregate)
                return;
            AggState a;
            a.function = node.name;
            a.owner = &e;
            a.resetScope = resetScope;
            RunData* band = scopeData;
            size_t bandArg = 1;
            // COUNT takes the band as its first argument, the others take it second, after the
            // value. SUM(x, Lines) has two arguments and bandArg 1, so Lines is looked up; SUM(x)
            // stays with scopeData.
            if (node.name == QLatin1String("COUNT")) {
                bandArg = 0;
            } else if (node.args.empty()) {
                throw ReportError(QStringLiteral("%1 needs the value to aggregate: \"%2\"").arg(node.name, e.Text()));
            } else {
                a.argument = node.args[0].get();
            }
            if (node.args.size() > bandArg) {
                const ExprNode& arg = *node.args[bandArg];
                const QString name = arg.parts.value(0);
                band = nullptr;
                // Searches the data bands of the current page definition, so RunPage must have
                // filled m_page->data before it compiles a band.
                for (auto& d : m_page->data) {
                    if (!band)
                        band = FindData(*d, name);
                }
                if (arg.kind != ExprNode::Kind::Identifier || !band)
                    throw ReportError(QStringLiteral("%1 names the data band \"%2\", which the page does not have: \"%3\"")
                                          .arg(node.name, name, e.Text()));
            }
            if (!band)
                throw ReportError(QStringLiteral("%1 has no data band to count over: \"%2\"").arg(node.name, e.Text()));
            // The node gets the position of its state, and the data band gets the same number so
            // that its rows feed the state.
            m_aggs.push_back(a);
            node.slot = static_cast<int>(m_aggs.size()) - 1;
            band->aggregates.push_back(node.slot);
        });
    }

    void CompileData(RunData& d)
    {
        // Header and footer use the band as their reset key. RunDataBand resets that key at its
        // start, so the totals of a detail band begin again for each row of the master.
        if (d.def->header)
            d.header = CompileBand(*d.def->header, &d, &d);
        // The addresses of the groups become reset keys here, so the list of groups must not grow
        // any more; BuildData has completed it.
        for (RunGroup& g : d.groups) {
            if (g.def->header)
                g.header = CompileBand(*g.def->header, &d, &g);
            if (g.def->footer)
                g.footer = CompileBand(*g.def->footer, &d, &g);
        }
        // Without a reset key, aggregates in the row itself are running totals. In a detail band
        // they run on from one master row to the next.
        d.row = CompileBand(d.def->row, &d, nullptr);
        for (auto& detail : d.details)
            CompileData(*detail);
        if (d.def->footer)
            d.footer = CompileBand(*d.def->footer, &d, &d);
    }

    void PreparePicture(CompiledObject& co)
    {
        const ReportObject& o = *co.def;
        // Embedded data goes before a file name. Unreadable data stops the report, while an
        // unreadable file leaves the index at -1 and the picture is not drawn.
        if (!o.pictureData.isEmpty()) {
            QImage image;
            if (!image.loadFromData(o.pictureData))
                throw ReportError(QStringLiteral("The picture %1 holds no readable image").arg(o.name));
            co.image = m_out.AddImage(image, QStringLiteral("data:%1").arg(qHash(o.pictureData)));
        } else if (!o.pictureFile.isEmpty()) {
            co.image = LoadImageFile(o.pictureFile);
        }
        co.picture = Expression::Parse(o.pictureExpr);
    }

    // A picture file relative to the template's folder; -1 when it cannot be read.
    int LoadImageFile(const QString& fileName)
    {
        // A name that is already absolute stays as it is.
        const QString path = QDir(m_template.folder).absoluteFilePath(fileName.trimmed());
        const auto it = m_imageFiles.find(path);
        if (it != m_imageFiles.end())
            return it->second;
        QImage image(path);
        const int index = image.isNull() ? -1 : m_out.AddImage(image, QStringLiteral("file:") + path);
        // A failure is remembered too, so a missing file named on a thousand rows is tried once.
        m_imageFiles.emplace(path, index);
        return index;
    }

    // ---- pages -------------------------------------------------------------------------------

    enum class Role { Body, PageHeader, PageFooter };

    void RunPage(const PageDef& def)
    {
        RunPageState page;
        page.def = &def;
        // Compiling reads m_page to find the bands that aggregates name, so it is set before the
        // first CompileBand.
        m_page = &page;
        for (const DataBandDef& d : def.data)
            page.data.push_back(BuildData(d, nullptr));
        // Bands outside the data bands count over the first top-level data band when an aggregate
        // names none. With no data bands there is nothing to count and BindAggregates throws.
        RunData* first = page.data.empty() ? nullptr : page.data.front().get();
        if (def.title) page.title = CompileBand(*def.title, first, nullptr);
        if (def.pageHeader) page.pageHeader = CompileBand(*def.pageHeader, first, &m_pageScope);
        if (def.columnHeader) page.columnHeader = CompileBand(*def.columnHeader, first, &m_pageScope);
        for (auto& d : page.data)
            CompileData(*d);
        if (def.summary) page.summary = CompileBand(*def.summary, first, nullptr);
        if (def.pageFooter) page.pageFooter = CompileBand(*def.pageFooter, first, &m_pageScope);

        StartPage(true);
        for (auto& d : page.data)
            RunDataBand(*d);
        if (page.summary)
            OutputBand(*page.summary, Role::Body);
        EndPage();
        // The page state is a local variable, so the pointer must not outlive this call.
        m_page = nullptr;
    }

    void StartPage(bool firstOfPageDef)
    {
        const PageDef& def = *m_page->def;
        m_out.Pages().emplace_back();
        m_out.Pages().back().size = def.paper;
        // Raised before the header bands print, so that they show the number of the new page.
        ++m_runPage;
        m_report.ReportProgress(QStringLiteral("Preparing"), m_runPage, 0);
        // The footer of the previous page has printed by now, so its page totals can go. The
        // header bands below already see the fresh values.
        ResetAggregates(&m_pageScope);
        m_y = def.margins.top();
        // Room for the footer is kept free from the start. With a paper height of 297, a bottom
        // margin of 10 and a footer of 15, body bands end at 272.
        const double footer = m_page->pageFooter ? m_page->def->pageFooter->height : 0.0;
        m_bottom = def.paper.height() - def.margins.bottom() - footer;
        // Says that nothing of the body is on the page yet. The overflow tests ask for it, so a
        // band taller than the page prints on a fresh one instead of asking for yet another.
        m_bodyOnPage = false;
        const bool title = firstOfPageDef && m_page->title;
        if (title && def.titleBeforeHeader)
            OutputBand(*m_page->title, Role::PageHeader);
        if (m_page->pageHeader)
            OutputBand(*m_page->pageHeader, Role::PageHeader);
        if (title && !def.titleBeforeHeader)
            OutputBand(*m_page->title, Role::PageHeader);
        if (m_page->columnHeader)
            OutputBand(*m_page->columnHeader, Role::PageHeader);
    }

    void EndPage()
    {
        if (!m_page->pageFooter)
            return;
        // The footer goes into the strip that StartPage kept free, however far the body came.
        m_y = m_bottom;
        OutputBand(*m_page->pageFooter, Role::PageFooter);
    }

    void NewPage()
    {
        // The order matters: the footer needs the page's totals, which StartPage sets back to
        // zero.
        EndPage();
        StartPage(false);
    }

    void ResetAggregates(const void* scope)
    {
        for (AggState& a : m_aggs) {
            if (a.resetScope == scope) {
                a.sum = 0;
                a.count = 0;
                a.min = a.max = QVariant();
            }
        }
    }

    // Page-wide aggregates count a row once it has its place, so a row that moves to the next
    // page counts there; the others count it before it prints (running totals include it).
    void Accumulate(RunData& d, bool pageWide)
    {
        for (int index : d.aggregates) {
            AggState& a = m_aggs[index];
            // RunDataBand calls this twice for a row, and the test lets each aggregate take part
            // in exactly one of the two calls.
            if ((a.resetScope == &m_pageScope) != pageWide)
                continue;
            // Rows count even when their value is null. A null adds 0 to the sum, so AVG over 4,
            // null and 5 is 9 / 3 = 3.
            ++a.count;
            if (!a.argument)
                continue;
            const QVariant v = a.owner->EvaluateNode(*a.argument, *this);
            if (a.function == QLatin1String("SUM") || a.function == QLatin1String("AVG")) {
                a.sum += v.toDouble();
            } else {
                // Both ends are tracked whichever of MIN and MAX is meant. A value that cannot be
                // compared with the current one changes neither.
                if (!a.min.isValid() || QVariant::compare(v, a.min) == QPartialOrdering::Less)
                    a.min = v;
                if (!a.max.isValid() || QVariant::compare(v, a.max) == QPartialOrdering::Greater)
                    a.max = v;
            }
        }
    }

    bool RowPasses(RunData& d)
    {
        // The link applies when both bands have a dataset. Detail rows that do not match the
        // master's current row are skipped here, before the filter is evaluated.
        if (!d.def->link.isEmpty() && d.master && d.master->cursor && d.cursor) {
            // Done at the first row and not when compiling, because finding the fields needs both
            // datasets open, and by now they are.
            if (d.link.empty())
                ResolveLink(d);
            for (const auto& [detailField, masterField] : d.link) {
                if (!SameValue(d.cursor->row.value(detailField), d.master->cursor->row.value(masterField)))
                    return false;
            }
        }
        return d.filter.IsEmpty() || ToBool(d.filter.Evaluate(*this));
    }

    void ResolveLink(RunData& d)
    {
        // Takes pairs such as "OrderId=Id;Year=Year", with the detail's field on the left and the
        // master's on the right. All the pairs must match for a row to pass.
        for (const QString& pair : d.def->link.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList sides = pair.split(QLatin1Char('='));
            const int detail = d.cursor->dataset->FieldIndex(sides.value(0).trimmed());
            const int master = d.master->cursor->dataset->FieldIndex(sides.value(1).trimmed());
            if (sides.size() != 2 || detail < 0 || master < 0)
                throw ReportError(QStringLiteral("The data band \"%1\" has the link \"%2\", which does not name a field "
                                                 "of each dataset").arg(d.def->name, pair));
            d.link.emplace_back(detail, master);
        }
    }

    // Prints the rows of one data band and calls itself for the details under each row. On the way
    // it handles group changes, aggregates and the line number.
    void RunDataBand(RunData& d)
    {
        Cursor* c = d.cursor;
        int fakeRows = 0;
        if (c) {
            // A query with a master runs again each time the band starts, since its parameters may
            // depend on the master's row. Other datasets stay open and just go back to their first
            // row.
            if (c->query && !c->query->master.isEmpty())
                Reopen(*c);
            else
                EnsureOpen(*c);
        }
        auto advance = [&](bool first) {
            bool ok;
            if (c)
                ok = first ? First(*c) : Next(*c);
            else
                ok = fakeRows++ < d.def->rowCount;
            // Rows that fail the link or the filter are passed over here, so the loop below deals
            // with accepted rows alone and they do not reach the aggregates.
            while (ok && !RowPasses(d))
                ok = c ? Next(*c) : fakeRows++ < d.def->rowCount;
            return ok;
        };
        // Comes before the first row is sought, so a band without rows leaves totals of zero and
        // not those of its last run.
        ResetAggregates(&d);
        bool ok = advance(true);
        // A band without accepted rows prints nothing, its header and footer included.
        if (!ok)
            return;
        if (d.header)
            OutputBand(*d.header, Role::Body);
        int line = 0;
        bool firstRow = true;
        QVariantList printed;
        while (ok) {
            // Index of the outermost group that changes; the number of groups means that none
            // does. Groups are listed from the outside in.
            size_t changed = d.groups.size();
            std::vector<QVariant> values;
            for (size_t i = 0; i < d.groups.size(); ++i) {
                // Evaluated for the groups after the changed one too, because their values are
                // stored below when those groups start again.
                values.push_back(d.groups[i].condition.Evaluate(*this));
                if (changed == d.groups.size() && (firstRow || !SameValue(values[i], d.groups[i].last)))
                    changed = i;
            }
            if (!firstRow && changed < d.groups.size()) {
                // Footers show the group that ended: put its last row back while they print.
                std::swap(c->row, printed);
                // Closes from the inside out. With three groups and a change in the middle one,
                // footers 2 and 1 print; then headers 1 and 2 print for the new row, and group 0
                // goes on.
                for (size_t i = d.groups.size(); i-- > changed;)
                    OutputGroupFooter(d.groups[i]);
                std::swap(c->row, printed);
            }
            for (size_t i = changed; i < d.groups.size(); ++i) {
                RunGroup& g = d.groups[i];
                g.last = values[i];
                // Follows the footers, which still needed the old totals, and comes before the new
                // row is counted.
                ResetAggregates(&g);
                // On the first row a new page is not forced, as the band has printed no group yet.
                // The room test adds the first row to the header: at 250 with a bottom of 265, a
                // header of 10 and a row of 8 need 268, so both move on.
                if (g.def->startNewPage && m_bodyOnPage && !firstRow)
                    NewPage();
                else if (g.header && m_bodyOnPage && m_y + g.header->def->height + d.row.def->height > m_bottom)
                    NewPage(); // a group header never stays alone at the foot of a page
                if (g.header)
                    OutputBand(*g.header, Role::Body);
            }
            firstRow = false;
            m_line = ++line;
            Accumulate(d, false);
            OutputBand(d.row, Role::Body);
            Accumulate(d, true);
            for (auto& detail : d.details) {
                RunDataBand(*detail);
                // The detail band counted its own lines in m_line, so this band's number is put
                // back.
                m_line = line;
            }
            // Copied before the move to the next row, which overwrites the cursor's row. The group
            // footers above need it.
            if (c)
                printed = c->row;
            ok = advance(false);
        }
        // At the end all groups close, from the inside out, and the band's own footer comes after
        // them.
        for (size_t i = d.groups.size(); i-- > 0;)
            OutputGroupFooter(d.groups[i]);
        if (d.footer)
            OutputBand(*d.footer, Role::Body);
    }

    void OutputGroupFooter(RunGroup& g)
    {
        if (g.footer)
            OutputBand(*g.footer, Role::Body);
    }

    // ---- bands and objects -------------------------------------------------------------------

    QString FormatValue(const ReportObject& o, const QVariant& v) const
    {
        // Texts skip the display format; it applies to numbers, dates and other typed values.
        if (v.typeId() == QMetaType::QString)
            return v.toString();
        return o.format.kind == DisplayFormat::Kind::None ? ValueToText(v) : o.format.Apply(v);
    }

    void AddText(std::vector<PreparedItem>& items, CompiledObject& co, double& bandHeight)
    {
        const ReportObject& o = *co.def;
        PreparedItem item;
        item.kind = PreparedItem::Kind::Text;
        item.style = co.style;
        item.rect = o.geometry;
        // A constant text is taken as written. Otherwise the parts are evaluated and formatted,
        // and a value the text delivers is kept beside it.
        item.text = co.text.IsConstant() ? o.text
                                         : co.text.Evaluate(*this, [&o, this](const QVariant& v) { return FormatValue(o, v); },
                                                            &item.value);
        // Keeps the typed value for numbers, dates and the like; for a text it would just repeat
        // item.text.
        if (item.value.typeId() == QMetaType::QString)
            item.value = QVariant();
        // A stretched text can grow but not shrink. With its top at 2 and a needed height of 12 it
        // ends at 14, and a band of height 10 becomes 14 high.
        if (o.stretch) {
            const double needed = MeasureTextHeight(item.text, m_out.Style(co.style), o.geometry.width());
            if (needed > item.rect.height())
                item.rect.setHeight(needed);
        }
        bandHeight = std::max(bandHeight, item.rect.bottom());
        items.push_back(std::move(item));
    }

    void AddPicture(std::vector<PreparedItem>& items, CompiledObject& co)
    {
        int image = co.image;
        // An expression overrides the fixed picture; it gives a file name, loaded through the same
        // cache.
        if (!co.picture.IsEmpty())
            image = LoadImageFile(ValueToText(co.picture.Evaluate(*this)));
        if (image < 0)
            return;
        PreparedItem item;
        item.kind = PreparedItem::Kind::Image;
        item.style = co.style;
        item.image = image;
        item.rect = co.def->geometry;
        // Scales the picture into its box without distortion and keeps the top left corner: 200 by
        // 100 in a box of 50 by 50 becomes 50 by 25.
        if (co.def->keepAspect) {
            const QSizeF natural = m_out.Image(image).size();
            const QSizeF fitted = natural.scaled(item.rect.size(), Qt::KeepAspectRatio);
            item.rect.setSize(fitted);
        }
        items.push_back(std::move(item));
    }

    // Prints a band in steps: collect the items relative to the band's top, settle the height,
    // break the page if needed, then place them. A band or object without a visible expression is
    // shown.
    void OutputBand(CompiledBand& band, Role role)
    {
        if (!band.visible.IsEmpty() && !ToBool(band.visible.Evaluate(*this)))
            return;
        if (band.def->startNewPage && m_bodyOnPage && role == Role::Body)
            NewPage();
        std::vector<PreparedItem> items;
        std::vector<size_t> growing; // texts that reach the band's bottom
        std::vector<CompiledObject*> crossTabs;
        double height = band.def->height;
        for (auto& co : band.objects) {
            if (!co->visible.IsEmpty() && !ToBool(co->visible.Evaluate(*this)))
                continue;
            // Remembers the position the text is about to get in `items`. AddText adds exactly one
            // item, so the index fits. The small tolerance absorbs rounding in the template's
            // measures.
            if (co->def->type == ReportObject::Type::Text && std::abs(co->def->geometry.bottom() - band.def->height) < 0.01)
                growing.push_back(items.size());
            PreparedItem item;
            item.style = co->style;
            item.rect = co->def->geometry;
            switch (co->def->type) {
            case ReportObject::Type::Text:
                AddText(items, *co, height);
                break;
            case ReportObject::Type::Line:
                item.kind = PreparedItem::Kind::Line;
                items.push_back(item);
                break;
            case ReportObject::Type::Rect:
                item.kind = PreparedItem::Kind::Rect;
                items.push_back(item);
                break;
            case ReportObject::Type::Picture:
                AddPicture(items, *co);
                break;
            case ReportObject::Type::CrossTab:
                // Cross-tabs wait until the band is placed, since they print row by row and break
                // pages themselves.
                crossTabs.push_back(co.get());
                break;
            }
        }
        // Objects that reach the band's bottom grow with it, so table cells keep their frames.
        for (size_t index : growing)
            items[index].rect.setBottom(height);
        // The tiny allowance keeps a band that fits exactly from moving because of rounding in the
        // sums.
        if (role == Role::Body && m_bodyOnPage && m_y + height > m_bottom + 1e-6)
            NewPage();
        Place(items, m_y);
        // Cross-tabs measure their position from the band's top, which m_y no longer tells after
        // the next line.
        const double top = m_y;
        m_y += height;
        if (role == Role::Body)
            m_bodyOnPage = true;
        for (CompiledObject* co : crossTabs)
            OutputCrossTab(*co, top);
    }

    // Turns positions relative to the band into positions on the page and moves the items out of
    // the list, which cannot be placed a second time.
    void Place(std::vector<PreparedItem>& items, double y)
    {
        PreparedPage& page = m_out.Pages().back();
        const double x = m_page->def->margins.left();
        for (PreparedItem& item : items) {
            item.rect.translate(x, y);
            if (item.kind == PreparedItem::Kind::Text && item.text.contains(kTotalPagesMark))
                m_totalPageItems.emplace_back(m_out.PageCount() - 1, static_cast<int>(page.items.size()));
            page.items.push_back(std::move(item));
        }
    }

    void FillCrossTabFromDataset(CompiledObject& co)
    {
        Cursor& c = RequireCursor(co.def->crossTab.dataset, QStringLiteral("The cross-tab \"%1\"").arg(co.def->name));
        // This steps the cursor that data bands share, and leaves it on the last row. The dataset
        // should therefore not be one that a band is running through at that moment.
        for (bool ok = First(c); ok; ok = Next(c)) {
            co.crossTab.AddValue({co.crossExpr[0].Evaluate(*this)}, {co.crossExpr[1].Evaluate(*this)},
                                 {co.crossExpr[2].Evaluate(*this)});
        }
    }

    void OutputCrossTab(CompiledObject& co, double bandTop)
    {
        const ReportObject& o = *co.def;
        const CrossTabDef& def = o.crossTab;
        // The same object prints again with each repetition of its band, so values from the
        // previous time are removed.
        co.crossTab.Clear();
        if (!def.dataset.isEmpty())
            FillCrossTabFromDataset(co);
        // The handler comes after the dataset's values, so the program can add to them or fill an
        // empty cross-tab.
        if (m_report.BeforePrint())
            m_report.BeforePrint()(o, &co.crossTab);
        const QVariantList rows = co.crossTab.RowHeaders(def.sortHeaders);
        const QVariantList columns = co.crossTab.ColumnHeaders(def.sortHeaders);
        ItemStyle headerStyle = m_out.Style(co.style);
        headerStyle.font.setBold(true);
        headerStyle.align = Qt::AlignHCenter | Qt::AlignVCenter;
        const int headerStyleIndex = m_out.AddStyle(headerStyle);
        const double left = o.geometry.left();

        // Builds one line of the table without placing it, because its height must be known before
        // the page break is decided. The cells start at height 0 and all get the height of the
        // tallest one at the end.
        auto emitRow = [&](const QVariant& rowHeader, bool header) {
            std::vector<PreparedItem> items;
            double height = header ? def.headerHeight : def.rowHeight;
            auto cell = [&](double x, double w, const QString& text, int style) {
                PreparedItem item;
                item.style = style;
                item.rect = QRectF(left + x, 0, w, 0);
                item.text = text;
                height = std::max(height, MeasureTextHeight(text, m_out.Style(style), w));
                items.push_back(std::move(item));
            };
            cell(0, def.rowHeaderWidth, header ? QString() : FormatValue(o, rowHeader), headerStyleIndex);
            for (int i = 0; i < columns.size(); ++i) {
                // With a row header of 40 and columns of 20, the third column starts at 40 + 2 *
                // 20 = 80.
                const double x = def.rowHeaderWidth + i * def.columnWidth;
                if (header)
                    cell(x, def.columnWidth, FormatValue(o, columns[i]), headerStyleIndex);
                else
                    cell(x, def.columnWidth, FormatValue(o, co.crossTab.Cell(rowHeader, columns[i])), co.style);
            }
            for (PreparedItem& item : items)
                item.rect.setHeight(height);
            return std::make_pair(std::move(items), height);
        };

        // The table starts below what the band has taken, or lower if its own top lies lower. A
        // second cross-tab in the band thus follows under the first.
        m_y = std::max(m_y, bandTop + o.geometry.top());
        auto header = emitRow(QVariant(), true);
        if (m_bodyOnPage && m_y + header.second > m_bottom)
            NewPage();
        Place(header.first, m_y);
        m_y += header.second;
        for (const QVariant& row : rows) {
            auto line = emitRow(row, false);
            if (m_y + line.second > m_bottom + 1e-6) {
                NewPage();
                // The header is built anew for the new page, since placing it the first time moved
                // its items away.
                auto again = emitRow(QVariant(), true);
                Place(again.first, m_y);
                m_y += again.second;
            }
            Place(line.first, m_y);
            m_y += line.second;
        }
        // NewPage cleared this, and rows placed here bypass OutputBand. Without it the next band
        // would skip its overflow test.
        m_bodyOnPage = true;
    }

    void ResolveTotalPages()
    {
        // The count covers the pages of this run, which is what PAGE counts too; pages prepared
        // earlier are not included.
        const QString total = QString::number(m_runPage);
        for (const auto& [page, item] : m_totalPageItems)
            m_out.Pages()[page].items[item].text.replace(kTotalPagesMark, total);
    }

    Report& m_report;
    PreparedReport& m_out;
    ReportTemplate& m_template;
    // Keyed by the lower-case dataset name and kept for the whole run.
    std::map<QString, std::unique_ptr<Cursor>> m_cursors;
    Cursor* m_openingVirtual = nullptr;
    // Identifier nodes hold indexes into this list, so entries are added and not removed.
    std::vector<Binding> m_bindings;
    std::map<QString, Expression> m_variableExpressions;
    int m_variableDepth = 0;
    QSet<QString> m_registered;
    bool m_registeredKnown = false;
    std::vector<AggState> m_aggs;
    std::map<QString, int> m_imageFiles;
    const int m_pageScope = 0; // reset key of page-wide aggregates
    RunPageState* m_page = nullptr;
    int m_runPage = 0;
    qlonglong m_line = 0;
    // Where the next band goes, measured from the top of the paper.
    double m_y = 0;
    // The lowest point body bands may reach; the page footer starts here.
    double m_bottom = 0;
    bool m_bodyOnPage = false;
    // Index of the page and of the item on it, for texts that contain the mark for the total.
    std::vector<std::pair<int, int>> m_totalPageItems;
};

} // namespace

bool BuildReport(Report& report, PreparedReport& target)
{
    // Each call gets a builder of its own, so cursors, parsed variables and page numbers start
    // afresh. Pages are added to the target as they are made; when the run fails, Prepare takes
    // them off again.
    Builder builder(report, target);
    return builder.Run();
}

} // namespace platform::report
