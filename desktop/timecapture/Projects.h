#pragma once
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Transaction.h"

#include <QString>
#include <memory>
#include <optional>

namespace desktop {

class TfbData;

// The headless part of the project window, which keeps both projects and project templates: the
// project (or template) row, its memo, its stages with their memos and, for a project, the
// timesheet entries booked to it. Each post commits at once: projects in the window's own write
// transaction, templates in the data module's TransWrite.
class Projects {
public:
    explicit Projects(TfbData& data);
    ~Projects();

    platform::firebird::Dataset& Project() { return *m_project; }
    platform::firebird::Dataset& ProjectMemo() { return *m_projectMemo; }
    platform::firebird::Dataset& Stages() { return *m_stages; }
    platform::firebird::Dataset& StageMemo() { return *m_stageMemo; } // every stage memo of the project
    platform::firebird::Dataset& Transactions() { return *m_transactions; }

    // Switches the datasets between PROJECTS* and PROJECTTEMPLATE* tables; closes what is open.
    // False when the open rows could not be saved (see CloseAll).
    bool SetTemplateMode(bool on);
    bool TemplateMode() const { return m_templateMode; }
    bool IsOpen() const;

    // Opens a project (or template) by ID (nothing when the open one cannot be closed) with its memo (started when it has none), stages, stage
    // memos and transactions.
    void OpenProject(qint64 id);
    // "Create new project...": asks, then opens the datasets with a new row. False on No.
    bool CreateNewProject();
    // Closes every dataset, posting pending rows first. A row that cannot be saved is shown with
    // its error and stays in edit with everything open: false (nothing typed is lost).
    bool CloseAll();

    // The customer finder's choice goes into ACCOUNTNR and the row is posted (a refusal is shown).
    void SetAccount(const QString& chosen);
    // "Save project...": the project row, then the memo (each refusal shown), also when
    // the row failed. True when the row was saved.
    bool SaveProject();

    void AddStage();
    void CancelStage();
    bool SaveStage();   // a refusal is shown
    bool DeleteStage(); // asks; the memo goes first
    // Positions the stage memos on the focused stage's memo, starting one when it has none.
    void EditStageNotes();
    bool SaveStageNotes(); // a refusal is shown

    // Ctrl+Shift+F12: asks (No preselected) and deletes the open project with its stages and memos.
    // Templates are not deleted (they are blocked instead): nothing happens in template mode.
    bool DeleteCurrentProject();

    // "View Notes...": the NOTES of a timesheet entry's BILLINGNOTES row; nothing when it has none.
    std::optional<QString> EntryNotes(qint64 billingId);

    // "Create project from template...": the question before the finder runs.
    static bool AskCreateFromTemplate();
    // Makes a new project from the template: row, memo, stages and their memos under new keys. A
    // failure is shown, the half-made project removed and the datasets closed: false.
    bool CreateFromTemplate(qint64 templateId);

private:
    void makeDatasets();
    void startProjectRow();
    void startStageRow();
    void openDetails(qint64 id);
    platform::firebird::Transaction& updateTransaction();
    QString table(const char* projectTable, const char* templateTable) const;

    TfbData& m_data;
    platform::firebird::Transaction m_write;
    bool m_templateMode = false;
    std::unique_ptr<platform::firebird::Dataset> m_project, m_projectMemo, m_stages, m_stageMemo, m_transactions;
};

} // namespace desktop
