/*
 * Keeps a project, or a project template, in five linked datasets: the row, its memo, the stages,
 * their memos and the booked entries. The mode flag picks table names and write transaction when
 * the datasets are built, so switching modes closes and rebuilds them. Opening goes from the
 * project row to its details by project ID, and memos share the ID of the row they belong to. New
 * rows draw their key on append, which lets memos and stages refer to a parent that is not yet
 * posted. CloseAll guards each change of project by posting pending rows first.
 */
#include "desktop/timecapture/Projects.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/MasterData.h"
#include "maker/EZYNError.h"
#include "platform/firebird/Query.h"

#include <exception>

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::Query;
using platform::firebird::TransactionKind;

namespace {

// An undone entry stays listed but counts as zero: QTY 2 at RATE 500 gives a BILLTOTAL of 1000,
// and 0 once BILLUNDONE is 1. RATEID is looked up in both the activity and the expense table, and
// RATETYPE decides which description is shown; a type other than 1 or 2 gives NULL. The LEFT JOINs
// keep entries whose stage, user or customer is not found.
const char* kTransactionsSQL =
    "SELECT B.*, S.STAGECODE, S.STAGETITLE, U.FULLNAME, C.NAME, "
    "CASE WHEN B.BILLUNDONE = 1 THEN 0 ELSE B.QTY * B.RATE END AS BILLTOTAL, "
    "CASE WHEN B.BILLUNDONE = 1 THEN 0 ELSE B.HOURS END AS ADJHOURS, "
    "CASE WHEN B.BILLUNDONE = 1 THEN 0 ELSE B.HOURSNOCHARGE END AS ADJHOURSNOCHARGE, "
    "CASE WHEN B.BILLUNDONE = 1 THEN 0 ELSE B.QTY END AS ADJQTY, "
    "CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN E.EXPDESCRIPTION END AS RATEDESCRIPTION "
    "FROM BILLING B "
    "LEFT JOIN PROJECTSTAGE S ON S.ID = B.PROJECTSTAGE "
    "LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID "
    "LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
    "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = B.RATEID "
    "LEFT JOIN EXPENSECODE E ON E.EXPCODE = B.RATEID "
    "WHERE B.PROJECTID = :PROJECTID ORDER BY B.BILLNO";

// Copies every column of the query's row into the field of the same name; others are skipped.
void CopyColumns(const Query& from, Dataset& to)
{
    // The copy includes ID and, for stages, PROJECTID, so the caller has to put the new row's own
    // keys back afterwards. Checking the target's names first lets the two tables differ in
    // columns.
    const QStringList target = to.FieldNames();
    for (const QString& name : from.FieldNames())
        if (target.contains(name))
            to.SetField(name, from.FieldByName(name).Value());
}

// A copied row is a new row: its stamps are its own, not those of the template.
void ResetStamps(Dataset& ds, const QVariant& id)
{
    // The key is passed in because CopyColumns has just overwritten it with the template's;
    // callers save it before copying.
    ds.SetField("ID", id);
    ds.SetField("CREATEDON", QVariant());
    ds.SetField("CREATEDBY", QVariant());
    ds.SetField("UPDATEDON", QVariant());
    ds.SetField("UPDATEDBY", QString());
}

} // namespace

// The datasets are built in the body, once m_write exists, because they are given a reference to
// it. They are declared after m_write and are therefore destroyed before it.
Projects::Projects(TfbData& data) : m_data(data), m_write(data.zynDB, TransactionKind::Write) { makeDatasets(); }

Projects::~Projects() = default;

QString Projects::table(const char* projectTable, const char* templateTable) const
{
    return QString::fromLatin1(m_templateMode ? templateTable : projectTable);
}

// The choice is made when a dataset is built. Changing m_templateMode alone would leave existing
// datasets on the former transaction and tables.
platform::firebird::Transaction& Projects::updateTransaction() { return m_templateMode ? m_data.TransWrite : m_write; }

void Projects::makeDatasets()
{
    auto make = [this](const QString& sql, const QString& tableName) {
        auto ds = std::make_unique<Dataset>(m_data.zynDB, m_data.TransRead, updateTransaction());
        ds->SelectSQL = sql;
        ds->TableName = tableName;
        ds->KeyFields = {QStringLiteral("ID")};
        return ds;
    };
    const QString project = table("PROJECTS", "PROJECTTEMPLATE");
    const QString stage = table("PROJECTSTAGE", "PROJECTTEMPLATESTAGE");
    // Both variants deliver a NAME column, a fixed text for templates and the customer's name for
    // projects, so users of the dataset find the same field in either mode.
    const QString projectSQL =
        m_templateMode
            ? QStringLiteral("SELECT A.*, 'TEMPLATES' AS NAME FROM PROJECTTEMPLATE A WHERE A.ID = :ID")
            : QStringLiteral("SELECT A.*, C.NAME FROM PROJECTS A LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = A.ACCOUNTNR "
                             "WHERE A.ID = :ID");
    m_project = make(projectSQL, project);
    m_projectMemo = make(QStringLiteral("SELECT * FROM %1 WHERE ID = :ID").arg(table("PROJECTMEMO", "PROJECTTEMPLATEMEMO")),
                         table("PROJECTMEMO", "PROJECTTEMPLATEMEMO"));
    m_stages = make(QStringLiteral("SELECT * FROM %1 WHERE PROJECTID = :PROJECTID ORDER BY STARTDATE").arg(stage), stage);
    const QString stageMemo = table("PROJECTSTAGEMEMO", "PROJECTTEMPLATESTAGEMEMO");
    // A stage memo has the ID of its stage and is found through the stage table. Loading all memos
    // of the project at once lets the other methods reach one with Locate instead of a new query.
    m_stageMemo = make(QStringLiteral("SELECT M.* FROM %1 M WHERE M.ID IN (SELECT S.ID FROM %2 S WHERE S.PROJECTID = :PROJECTID)")
                           .arg(stageMemo, stage),
                       stageMemo);
    // The rows are a join with computed columns, so the dataset gets no table name and no key
    // field. CloseAll leaves it out when posting.
    m_transactions = make(QString::fromLatin1(kTransactionsSQL), QString());
    m_transactions->KeyFields.clear();

    // The key is drawn on append rather than on post, because the memo and the stages need it
    // while the project row is still unsaved.
    m_project->OnNewRecord = [this](Dataset& ds) {
        ds.SetField("ID", m_data.zynDB.GenId(QStringLiteral("GEN_PROJECTS")));
        if (m_templateMode)
            ds.SetField("ACCOUNTNR", QStringLiteral("TEMP"));
    };
    // The stage takes the project's ID from the current project row, so a project must be open or
    // started before a stage is appended.
    m_stages->OnNewRecord = [this](Dataset& ds) {
        ds.SetField("ID", m_data.zynDB.GenId(QStringLiteral("GEN_PROJECTSTAGE")));
        ds.SetField("PROJECTID", m_project->FieldByName("ID").Value());
    };
}

bool Projects::SetTemplateMode(bool on)
{
    if (on == m_templateMode)
        return true;
    // Pending rows must be posted before makeDatasets replaces the datasets that hold them. A
    // refusal leaves mode and datasets as they were.
    if (!CloseAll())
        return false;
    m_templateMode = on;
    makeDatasets();
    return true;
}

// A project just started counts as open through Editing, although its select found no row.
bool Projects::IsOpen() const { return m_project->Active() && (!m_project->IsEmpty() || Editing(*m_project)); }

void Projects::openDetails(qint64 id)
{
    for (Dataset* ds : {m_stages.get(), m_stageMemo.get(), m_transactions.get()}) {
        ds->SetParam("PROJECTID", id);
        // Templates have no booked entries, so in template mode the transactions dataset gets its
        // parameter but stays closed.
        if (ds != m_transactions.get() || !m_templateMode)
            ds->Open();
    }
}

void Projects::OpenProject(qint64 id)
{
    if (!CloseAll())
        return;
    m_project->SetParam("ID", id);
    m_project->Open();
    m_projectMemo->SetParam("ID", id);
    m_projectMemo->Open();
    // The started memo holds only its ID and is not written here; SaveProject or CloseAll posts it
    // later.
    if (m_projectMemo->IsEmpty()) {
        m_projectMemo->Append();
        m_projectMemo->SetField("ID", id);
    }
    openDetails(id);
}

void Projects::startProjectRow()
{
    // Generated keys are not expected to be -1, so this opens both datasets empty, ready for
    // Append.
    m_project->SetParam("ID", -1);
    m_project->Open();
    m_projectMemo->SetParam("ID", -1);
    m_projectMemo->Open();
    m_project->Append();
    // OnNewRecord has already set this key, and the memo takes it over so that the two rows belong
    // together.
    const QVariant id = m_project->FieldByName("ID").Value();
    m_projectMemo->Append();
    m_projectMemo->SetField("ID", id);
}

bool Projects::CreateNewProject()
{
    // Closing comes before the question, so after a No the previous project is saved and closed,
    // not still on screen.
    if (!CloseAll())
        return false;
    if (!AskYes(QStringLiteral("This will create a new project record. Do you wish to continue")))
        return false;
    startProjectRow();
    openDetails(m_project->FieldByName("ID").Value().toLongLong());
    return true;
}

bool Projects::CloseAll()
{
    // Posting and closing are separate passes. In a single pass, a refusal at the project row
    // would come after the stages and memos were already closed.
    for (Dataset* ds : {m_stageMemo.get(), m_stages.get(), m_projectMemo.get(), m_project.get()})
        if (ds->Active() && !PostOrReport(*ds))
            return false;
    for (Dataset* ds : {m_stageMemo.get(), m_stages.get(), m_projectMemo.get(), m_project.get(), m_transactions.get()})
        ds->Close();
    return true;
}

void Projects::SetAccount(const QString& chosen)
{
    // An empty choice leaves the account unchanged.
    if (chosen.isEmpty() || !IsOpen())
        return;
    m_project->Edit();
    m_project->SetField("ACCOUNTNR", chosen);
    PostOrReport(*m_project);
}

bool Projects::SaveProject()
{
    if (!IsOpen())
        return false;
    const bool saved = PostOrReport(*m_project);
    PostOrReport(*m_projectMemo); // the notes are kept even when the project row is refused
    return saved;
}

void Projects::startStageRow()
{
    // Append draws the stage's key and sets its PROJECTID through OnNewRecord; the memo is then
    // started under the same key.
    m_stages->Append();
    const QVariant id = m_stages->FieldByName("ID").Value();
    m_stageMemo->Append();
    m_stageMemo->SetField("ID", id);
}

void Projects::AddStage()
{
    if (IsOpen() && m_stages->Active())
        startStageRow();
}

void Projects::CancelStage() { m_stages->Cancel(); }

bool Projects::SaveStage() { return PostOrReport(*m_stages); }

bool Projects::DeleteStage()
{
    if (m_stages->IsEmpty() || !ConfirmDelete(QStringLiteral("Delete the selected stage. Are you sure")))
        return false;
    // The key is read while the stage row still exists. Unsaved notes are dropped first, so that
    // Locate does not start from a pending memo row.
    const QVariant id = m_stages->FieldByName("ID").Value();
    m_stageMemo->Cancel();
    if (m_stageMemo->Locate({QStringLiteral("ID")}, {id})) {
        try {
            m_stageMemo->Delete();
        } catch (const std::exception&) {
            // the stage's own delete below shows a refusal; a note left behind is never read again
        }
    }
    return DeleteOrReport(*m_stages);
}

void Projects::EditStageNotes()
{
    // An unposted first stage can have notes too, hence the test for a row in edit besides the
    // empty list.
    if (m_stages->IsEmpty() && !Editing(*m_stages))
        return;
    const QVariant id = m_stages->FieldByName("ID").Value();
    // Notes already being edited for this stage are left alone, so calling this again does not
    // disturb the typed text.
    if (Editing(*m_stageMemo) && m_stageMemo->FieldByName("ID").Value() == id)
        return;
    if (m_stageMemo->Locate({QStringLiteral("ID")}, {id})) {
        m_stageMemo->Edit();
    } else {
        m_stageMemo->Append();
        m_stageMemo->SetField("ID", id);
    }
}

bool Projects::SaveStageNotes() { return PostOrReport(*m_stageMemo); }

bool Projects::DeleteCurrentProject()
{
    if (m_templateMode || !IsOpen() || !AskYes(QStringLiteral("Delete the selected project. Are you sure"), true))
        return false;
    // The ID is needed after the datasets are closed, both to delete and to reopen after a
    // failure. Cancel discards pending edits, so nothing is posted for a project about to go.
    const qint64 id = m_project->FieldByName("ID").Value().toLongLong();
    for (Dataset* ds : {m_stageMemo.get(), m_stages.get(), m_projectMemo.get(), m_project.get(), m_transactions.get()}) {
        ds->Cancel();
        ds->Close();
    }
    QString failure;
    if (!DeleteProject(id, &failure)) {
        ShowFailure(failure);
        OpenProject(id); // nothing was deleted: the project stays on screen
        return false;
    }
    return true;
}

std::optional<QString> Projects::EntryNotes(qint64 billingId)
{
    Query q(m_data.zynDB, m_data.TransRead, QStringLiteral("SELECT NOTES FROM BILLINGNOTES WHERE ID = :ID"));
    q.SetParam("ID", billingId);
    q.ExecQuery();
    // No row and a row with empty notes stay distinct: the first gives nullopt, the second an
    // empty string.
    if (q.Eof())
        return std::nullopt;
    return q.FieldByName("NOTES").AsString();
}

bool Projects::AskCreateFromTemplate()
{
    return AskYes(QStringLiteral("This will create a new project from the required template"), true);
}

bool Projects::CreateFromTemplate(qint64 templateId)
{
    // Template mode must be off here, since the new rows go through the datasets of the current
    // mode. On success the project row and its memo are left in edit, for SaveProject or CloseAll
    // to post, while the stages are posted one by one.
    if (!CloseAll())
        return false;
    QVariant newId;
    try {
        startProjectRow();
        // Kept outside the try block: while it is invalid, the handler knows that no project key
        // was drawn and there is nothing to delete.
        newId = m_project->FieldByName("ID").Value();
        openDetails(newId.toLongLong());

        Query project(m_data.zynDB, m_data.TransRead, QStringLiteral("SELECT * FROM PROJECTTEMPLATE WHERE ID = :ID"));
        project.SetParam("ID", templateId);
        project.ExecQuery();
        // The order matters: copy everything, restore the new key, then clear what must not come
        // from the template, namely account, code and completion.
        CopyColumns(project, *m_project);
        ResetStamps(*m_project, newId);
        m_project->SetField("ACCOUNTNR", QString());
        m_project->SetField("PROJECTCODE", QString());
        m_project->SetField("COMPLETE", 0);

        Query memo(m_data.zynDB, m_data.TransRead, QStringLiteral("SELECT * FROM PROJECTTEMPLATEMEMO WHERE ID = :ID"));
        memo.SetParam("ID", templateId);
        memo.ExecQuery();
        CopyColumns(memo, *m_projectMemo);
        ResetStamps(*m_projectMemo, newId);

        Query stages(m_data.zynDB, m_data.TransRead,
                     QStringLiteral("SELECT * FROM PROJECTTEMPLATESTAGE WHERE PROJECTID = :ID ORDER BY STARTDATE"));
        Query stageMemo(m_data.zynDB, m_data.TransRead, QStringLiteral("SELECT * FROM PROJECTTEMPLATESTAGEMEMO WHERE ID = :ID"));
        stages.SetParam("ID", templateId);
        for (stages.ExecQuery(); !stages.Eof(); stages.Next()) {
            startStageRow();
            const QVariant stageId = m_stages->FieldByName("ID").Value();
            // The copy brings the template's ID and PROJECTID. A stage 12 of template 3, copied
            // into project 77 under new key 845, must end as ID 845 and PROJECTID 77, which the
            // next two steps ensure.
            CopyColumns(stages, *m_stages);
            ResetStamps(*m_stages, stageId);
            m_stages->SetField("PROJECTID", newId);
            m_stages->Post();

            stageMemo.SetParam("ID", stages.FieldByName("ID").Value());
            stageMemo.ExecQuery();
            if (stageMemo.Eof())
                continue;
            // The memo begun by startStageRow is normally still in edit under this stage's key. If
            // it is not, it must be found among the loaded memos; failing both, the whole creation
            // is abandoned.
            const bool started = Editing(*m_stageMemo) && m_stageMemo->FieldByName("ID").Value() == stageId;
            if (!started && !m_stageMemo->Locate({QStringLiteral("ID")}, {stageId}))
                throw maker::EZYNError(QStringLiteral("Project stage notes record has not been created"));
            m_stageMemo->Edit();
            CopyColumns(stageMemo, *m_stageMemo);
            ResetStamps(*m_stageMemo, stageId);
            m_stageMemo->Post();
        }
        // Covers a last stage without template notes: the continue above left its memo started but
        // unposted.
        m_stageMemo->Post();
        return true;
    } catch (const std::exception& e) {
        ShowFailure(QStringLiteral("Project creation failed ") + QString::fromUtf8(e.what()));
        // Cancelling first keeps half-filled rows from being posted. Stages posted earlier are
        // already committed, so they have to be removed by the project's key.
        for (Dataset* ds : {m_stageMemo.get(), m_stages.get(), m_projectMemo.get(), m_project.get(), m_transactions.get()}) {
            ds->Cancel();
            ds->Close();
        }
        if (newId.isValid())
            DeleteProject(newId.toLongLong());
        return false;
    }
}

} // namespace desktop
