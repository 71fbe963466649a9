#pragma once
#include "platform/report/Dataset.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Template.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace platform::report {

// Opens a template query over a database the program connects to (Firebird, ODBC). The values
// of the query's parameters arrive by name and are bound, never spliced into the SQL.
class QueryProvider {
public:
    virtual ~QueryProvider() = default;
    virtual std::unique_ptr<Dataset> OpenQuery(const DatabaseDef* database, const QueryDef& query,
                                               const QVariantMap& parameters) = 0;
};

// A cross-tab while the report prepares: the program (or the template's dataset) adds values.
// A row or column header seen again adds to the same cell: numbers are summed, texts appended.
class CrossTab {
public:
    void Clear();
    void AddValue(const QVariantList& rows, const QVariantList& columns, const QVariantList& cells);

    QVariantList RowHeaders(bool sorted) const;
    QVariantList ColumnHeaders(bool sorted) const;
    QVariant Cell(const QVariant& row, const QVariant& column) const;

private:
    QVariantList m_rows;
    QVariantList m_columns;
    QMap<QPair<QString, QString>, QVariant> m_cells;
};

// What a registered report function looks like to the template's author.
struct ReportFunctionInfo {
    QString declaration; // "function SimpleRound( aValue : Double; Digit : integer ) : double"
    QString category;
    QString description;
    QString Name() const; // the function's name taken from the declaration
};

struct PrintOptions {
    QString printerName;   // empty: the default printer
    bool showDialog = true;
    int copies = 1;
};

// Stage, pages or rows done, total (0 when not known yet).
using ProgressHandler = std::function<void(const QString& stage, int done, int total)>;
// A registered function by its name in capitals; false leaves the call unanswered.
using UserFunctionHandler = std::function<bool(const QString& name, const QVariantList& args, QVariant& result)>;
// Called for every object just before it is printed; `crossTab` is set for cross-tabs.
using BeforePrintHandler = std::function<void(const ReportObject& object, CrossTab* crossTab)>;
// Shows a dialog page of the template so the user can fill it in; false cancels the report.
using DialogRunner = std::function<bool(DialogPageDef& page)>;

// The report component: a loaded template with its variables, datasets and functions, and the
// pages it prepared. One component serves many runs: Clear, load, set, Prepare, output.
class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Forgets the template, its variables and the file name; prepared pages stay.
    void Clear();
    // Loads a template file (raises ReportError when it is missing or not a template of ours).
    void LoadFromFile(const QString& fileName);
    void LoadFromText(const QByteArray& xml, const QString& sourceName);
    QString FileName() const { return m_fileName; }

    // The report's name, shown as its title (the expression name ReportTitle).
    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    // The loaded template; callers may change queries, parameters and dialog values before Prepare.
    ReportTemplate& Definition() { return m_template; }

    // Variables hold expression texts: 'O''Brien' is a text, 12.5 a number.
    void SetVariable(const QString& name, const QString& expression);
    QString Variable(const QString& name) const;
    bool HasVariable(const QString& name) const;
    QStringList VariableNames() const;

    // Host datasets by name (matched without regard to case); the program keeps ownership.
    void RegisterDataset(const QString& name, Dataset* dataset);
    void UnregisterDataset(const QString& name);
    Dataset* FindHostDataset(const QString& name) const;

    // Template queries of a database kind ("firebird", "odbc") are opened through this provider.
    void SetQueryProvider(const QString& kind, QueryProvider* provider);
    QueryProvider* FindQueryProvider(const QString& kind) const;

    void AddFunction(const ReportFunctionInfo& function);
    const std::vector<ReportFunctionInfo>& Functions() const { return m_functions; }
    void SetUserFunctionHandler(UserFunctionHandler handler) { m_userFunctions = std::move(handler); }
    bool CallUserFunction(const QString& name, const QVariantList& args, QVariant& result) const;

    void SetBeforePrint(BeforePrintHandler handler) { m_beforePrint = std::move(handler); }
    const BeforePrintHandler& BeforePrint() const { return m_beforePrint; }
    void SetProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    const ProgressHandler& Progress() const { return m_progress; }
    void ReportProgress(const QString& stage, int done, int total) const;
    void SetDialogRunner(DialogRunner runner) { m_dialogRunner = std::move(runner); }
    const DialogRunner& Dialogs() const { return m_dialogRunner; }

    // Loaded from the template's printer, printdialog and copies; the program may change them.
    PrintOptions& Print() { return m_print; }

    // Prepares the pages. With `clearPrevious` false the new pages are appended to those already
    // prepared (documents collected into one report). Returns false when a dialog page was
    // cancelled. Raises ReportError on a failure; the pages prepared before the call stay.
    bool Prepare(bool clearPrevious = true);
    PreparedReport& PreparedPages() { return m_prepared; }
    const PreparedReport& PreparedPages() const { return m_prepared; }

private:
    void TakeTemplateSettings();

    ReportTemplate m_template;
    QString m_fileName;
    QString m_name;
    QMap<QString, QPair<QString, QString>> m_variables; // lower-case name -> (name, expression)
    QMap<QString, Dataset*> m_datasets;
    QMap<QString, QueryProvider*> m_providers;
    std::vector<ReportFunctionInfo> m_functions;
    UserFunctionHandler m_userFunctions;
    BeforePrintHandler m_beforePrint;
    ProgressHandler m_progress;
    DialogRunner m_dialogRunner;
    PrintOptions m_print;
    PreparedReport m_prepared;
};

} // namespace platform::report
