/*
 * Checks that projects and templates keep their memos, stages and stage notes in step when they
 * are created, copied, edited and deleted. Projects holds the open rows as datasets, and
 * SetTemplateMode points the same calls at the template tables. The tests edit through those
 * datasets and then query the tables separately, so stored values are compared and not just values
 * in memory. Where a call asks a question, the answer is queued before it, and messages.asked()
 * tells afterwards what was asked.
 */
#include "desktop/timecapture/Projects.h"

#include "MasterDataFixture.h"

using namespace desktop;
using platform::firebird::Dataset;
using timecapture_tests::MasterDataTest;

namespace {

class ProjectsTest : public MasterDataTest {
protected:
    // A template with notes and two stages, one of them with notes.
    void makeTemplate()
    {
        // The old creation date and user are there so that a copy taking them over would be
        // noticed.
        run("INSERT INTO PROJECTTEMPLATE (ID, ACCOUNTNR, PROJECTCODE, PROJECTTITLE, STARTDATE, EXPEND, BUDGETHRS, "
            "BUDGETVALUE, COMPLETE, CREATEDON, CREATEDBY) VALUES (500, 'TEMP', 'T1', 'Annual audit', '2026-01-01', "
            "'2026-06-30', 40, 4000, 0, '2020-01-01 08:00', 'OLDUSER')");
        run("INSERT INTO PROJECTTEMPLATEMEMO (ID, NOTES) VALUES (500, 'Audit plan')");
        run("INSERT INTO PROJECTTEMPLATESTAGE (ID, PROJECTID, STAGECODE, STAGETITLE, STARTDATE, BUDGETHRS, CREATEDON) "
            "VALUES (501, 500, 'S1', 'Planning', '2026-01-01', 10, '2020-01-01 08:00')");
        // This stage has neither notes nor a creation date, so the copy also has to cope with both
        // missing.
        run("INSERT INTO PROJECTTEMPLATESTAGE (ID, PROJECTID, STAGECODE, STAGETITLE, STARTDATE, BUDGETHRS) "
            "VALUES (502, 500, 'S2', 'Fieldwork', '2026-02-01', 30)");
        run("INSERT INTO PROJECTTEMPLATESTAGEMEMO (ID, NOTES) VALUES (501, 'Plan first')");
    }
    // Built on the database of the base class, which exists before this member. Each test gets a
    // new object with no project open.
    Projects projects{data};
};

} // namespace

TEST_F(ProjectsTest, ANewProjectStartsWithItsMemoAndANewTemplateCarriesTEMP)
{
    // The same steps run for both kinds of table. The mode is set at the start of a round, while
    // nothing is open.
    for (bool templateMode : {false, true}) {
        projects.SetTemplateMode(templateMode);
        messages.answer(maker::mrNo);
        EXPECT_FALSE(projects.CreateNewProject());
        EXPECT_FALSE(projects.IsOpen());
        messages.answer(maker::mrYes);
        ASSERT_TRUE(projects.CreateNewProject());
        // The key is already known before the first save, which lets the memo row carry the same
        // one. An account that is not set reads as an empty text.
        const qint64 id = projects.Project().FieldByName("ID").AsInt64();
        EXPECT_EQ(projects.ProjectMemo().FieldByName("ID").AsInt64(), id);
        EXPECT_EQ(projects.Project().FieldByName("ACCOUNTNR").AsString(), templateMode ? "TEMP" : "");
        projects.Project().SetField("PROJECTTITLE", "New work");
        ASSERT_TRUE(projects.SaveProject());
        const QString table = templateMode ? "PROJECTTEMPLATE" : "PROJECTS";
        const QString memo = templateMode ? "PROJECTTEMPLATEMEMO" : "PROJECTMEMO";
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + table + " WHERE ID = :ID", {{"ID", id}}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + memo + " WHERE ID = :ID", {{"ID", id}}), 1);
        // The next round expects no open project after its No, so this one has to be closed first.
        projects.CloseAll();
    }
}

TEST_F(ProjectsTest, OpeningAProjectWithoutMemoCreatesOne)
{
    // Written directly, so the project has no memo row, unlike one made by CreateNewProject.
    run("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTTITLE) VALUES (77, 'ACME', 'Old project')");
    projects.OpenProject(77);
    EXPECT_TRUE(projects.IsOpen());
    EXPECT_EQ(projects.Project().FieldByName("PROJECTTITLE").AsString(), "Old project");
    projects.CloseAll();
    // Nothing was typed into the memo, so the row has to come from opening and closing alone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTMEMO WHERE ID = 77"), 1);
}

TEST_F(ProjectsTest, SaveKeepsTheNotesWhenTheProjectRowIsRefused)
{
    run("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTTITLE) VALUES (77, 'ACME', 'Old project')");
    projects.OpenProject(77);
    // A dataset has to be in edit state before a field is set. Both the memo and the project now
    // have changes waiting for one save.
    projects.ProjectMemo().Edit();
    projects.ProjectMemo().SetField("NOTES", "Call the client first");
    projects.Project().Edit();
    projects.Project().SetField("PROJECTCODE", "FAR-TOO-LONG-CODE"); // more than the column holds
    messages.answer(maker::mrOK);
    EXPECT_FALSE(projects.SaveProject());
    ASSERT_EQ(messages.asked().size(), 1); // the refused row is reported
    // The notes are stored although the save as a whole reports failure, while the project row
    // keeps its empty code. The two are not undone together.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTMEMO WHERE ID = 77 AND NOTES = 'Call the client first'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTS WHERE ID = 77 AND PROJECTCODE IS NULL"), 1);
    // Gives up the refused change, because CloseAll would otherwise try to save it again and fail.
    projects.Project().Cancel();
    projects.CloseAll();
}

TEST_F(ProjectsTest, StagesKeepTheirNotesAndDeletingOneRemovesItsMemoFirst)
{
    run("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTTITLE) VALUES (77, 'ACME', 'Old project')");
    projects.OpenProject(77);
    // The new stage has its key and the key of its project before it is saved.
    projects.AddStage();
    const qint64 stage = projects.Stages().FieldByName("ID").AsInt64();
    EXPECT_EQ(projects.Stages().FieldByName("PROJECTID").AsInt64(), 77);
    projects.Stages().SetField("STAGECODE", "S1");
    // The stage is saved before its notes are opened, since the notes are stored under the stage's
    // key.
    ASSERT_TRUE(projects.SaveStage());
    projects.EditStageNotes();
    projects.StageMemo().SetField("NOTES", "Stage text");
    ASSERT_TRUE(projects.SaveStageNotes());
    EXPECT_EQ(value("SELECT NOTES FROM PROJECTSTAGEMEMO WHERE ID = :ID", {{"ID", stage}}).toString(), "Stage text");

    // No must leave the stage in place, or the second call would have nothing to delete. After Yes
    // neither the stage nor its notes may remain.
    messages.answer(maker::mrNo);
    EXPECT_FALSE(projects.DeleteStage());
    messages.answer(maker::mrYes);
    EXPECT_TRUE(projects.DeleteStage());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTSTAGE"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTSTAGEMEMO"), 0);
}

TEST_F(ProjectsTest, AProjectFromATemplateCopiesItUnderNewKeysWithItsOwnStamps)
{
    makeTemplate();
    // The titles and budget are taken over, but the project code and the account TEMP are not:
    // both read as empty until the user fills them in.
    ASSERT_TRUE(projects.CreateFromTemplate(500));
    Dataset& p = projects.Project();
    const qint64 id = p.FieldByName("ID").AsInt64();
    EXPECT_NE(id, 500);
    EXPECT_EQ(p.FieldByName("PROJECTTITLE").AsString(), "Annual audit");
    EXPECT_EQ(p.FieldByName("PROJECTCODE").AsString(), "");
    EXPECT_EQ(p.FieldByName("ACCOUNTNR").AsString(), "");
    EXPECT_DOUBLE_EQ(p.FieldByName("BUDGETVALUE").AsDouble(), 4000);
    projects.SetAccount("ACME"); // the customer finder follows and posts the project

    const QVariantMap key{{"ID", id}};
    EXPECT_EQ(value("SELECT ACCOUNTNR FROM PROJECTS WHERE ID = :ID", key).toString(), "ACME");
    EXPECT_EQ(value("SELECT COMPLETE FROM PROJECTS WHERE ID = :ID", key).toInt(), 0);
    EXPECT_EQ(value("SELECT EXPEND FROM PROJECTS WHERE ID = :ID", key).toDate(), QDate(2026, 6, 30));
    // The template's stamp is from 2020, so a later year proves a new one without depending on the
    // day the test runs.
    EXPECT_GT(value("SELECT CREATEDON FROM PROJECTS WHERE ID = :ID", key).toDateTime().date().year(), 2020);
    EXPECT_NE(value("SELECT CREATEDBY FROM PROJECTS WHERE ID = :ID", key).toString(), "OLDUSER");
    projects.CloseAll();
    EXPECT_EQ(value("SELECT NOTES FROM PROJECTMEMO WHERE ID = :ID", key).toString(), "Audit plan");

    // The template's own stage keys are shut out of the count, so 2 is reached only if both stages
    // were copied under new keys.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTSTAGE WHERE PROJECTID = :ID AND ID NOT IN (501, 502)", key), 2);
    // The join goes through the new stage's key, so notes still filed under 501 would not be
    // found.
    EXPECT_EQ(value("SELECT M.NOTES FROM PROJECTSTAGE S JOIN PROJECTSTAGEMEMO M ON M.ID = S.ID "
                    "WHERE S.PROJECTID = :ID AND S.STAGECODE = 'S1'", key).toString(),
              "Plan first");
    EXPECT_GT(value("SELECT CREATEDON FROM PROJECTSTAGE WHERE PROJECTID = :ID AND STAGECODE = 'S1'", key)
                  .toDateTime().date().year(), 2020);
    // the template is untouched
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTTEMPLATESTAGE WHERE PROJECTID = 500"), 2);
}

TEST_F(ProjectsTest, AFailedCopyLeavesNothingOfTheNewProject)
{
    makeTemplate();
    run("CREATE EXCEPTION E_STAGE_REFUSED 'stage refused'");
    // Only S2 is refused, so the copy can fail when other rows of the new project are already
    // written. Those have to be taken back as well.
    run("CREATE TRIGGER T_REFUSE_S2 FOR PROJECTSTAGE BEFORE INSERT AS BEGIN "
        "IF (NEW.STAGECODE = 'S2') THEN EXCEPTION E_STAGE_REFUSED; END");
    EXPECT_FALSE(projects.CreateFromTemplate(500));
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked()[0].instruction.startsWith("Project creation failed "));
    EXPECT_FALSE(projects.IsOpen());
    // The set-up wrote to the template tables only, so a single row in one of these four would be
    // a remainder of the failed copy.
    for (const char* table : {"PROJECTS", "PROJECTMEMO", "PROJECTSTAGE", "PROJECTSTAGEMEMO"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
}

TEST_F(ProjectsTest, DeletingAProjectAsksWithNoPreselected)
{
    run("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTTITLE) VALUES (77, 'ACME', 'Old project')");
    run("INSERT INTO PROJECTSTAGE (ID, PROJECTID, STAGECODE) VALUES (78, 77, 'S1')");
    projects.OpenProject(77);
    // After No the project has to stay open, because the second call deletes the project that is
    // current.
    messages.answer(maker::mrNo);
    EXPECT_FALSE(projects.DeleteCurrentProject());
    EXPECT_EQ(messages.asked()[0].defaultButton, maker::mrNo);
    EXPECT_TRUE(projects.IsOpen());
    messages.answer(maker::mrYes);
    EXPECT_TRUE(projects.DeleteCurrentProject());
    EXPECT_FALSE(projects.IsOpen());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTSTAGE"), 0);
}

TEST_F(ProjectsTest, TransactionsAndEntryNotes)
{
    run("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTTITLE) VALUES (77, 'ACME', 'Old project')");
    // This entry counts in full: 2 x 50 = 100 in value, 2 hours and half an hour without charge.
    run("INSERT INTO BILLING (ID, ACCOUNTNR, PROJECTID, RATETYPE, QTY, RATE, HOURS, HOURSNOCHARGE, BILLUNDONE) "
        "VALUES (5, 'ACME', 77, 1, 2, 50, 2, 0.5, 0)");
    // An entry with BILLUNDONE set is still listed but adds nothing. If it counted, the sums would
    // be 250, 5 and 1.5 instead of 100, 2 and 0.5.
    run("INSERT INTO BILLING (ID, ACCOUNTNR, PROJECTID, RATETYPE, QTY, RATE, HOURS, HOURSNOCHARGE, BILLUNDONE) "
        "VALUES (6, 'ACME', 77, 1, 3, 50, 3, 1, 1)");
    run("INSERT INTO BILLINGNOTES (ID, NOTES) VALUES (5, 'Met the client')");
    projects.OpenProject(77);
    Dataset& t = projects.Transactions();
    ASSERT_EQ(t.RecordCount(), 2);
    double total = 0, hours = 0, noCharge = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        total += t.FieldByName("BILLTOTAL").AsDouble();
        hours += t.FieldByName("ADJHOURS").AsDouble();
        noCharge += t.FieldByName("ADJHOURSNOCHARGE").AsDouble();
    }
    EXPECT_DOUBLE_EQ(total, 100);
    EXPECT_DOUBLE_EQ(hours, 2);
    EXPECT_DOUBLE_EQ(noCharge, 0.5);
    EXPECT_EQ(projects.EntryNotes(5).value_or("none"), "Met the client");
    // An entry without a notes row gives no value at all, which keeps it apart from one whose
    // notes are empty.
    EXPECT_FALSE(projects.EntryNotes(6).has_value());
}

TEST_F(ProjectsTest, ARowThatCannotBeSavedKeepsTheWindowOpenInsteadOfLosingTheEdit)
{
    run("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTTITLE) VALUES (77, 'ACME', 'Old project')");
    projects.OpenProject(77);
    projects.Project().Edit();
    projects.Project().SetField("PROJECTCODE", QString(11, 'C')); // longer than the column
    // Closing tries to save first. When the row is refused the call returns false, and the dataset
    // stays in edit state with the typed code.
    EXPECT_FALSE(projects.CloseAll());
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(projects.Project().state(), Dataset::State::Edit);
    EXPECT_EQ(projects.Project().FieldByName("PROJECTCODE").AsString(), QString(11, 'C'));
    EXPECT_FALSE(projects.CreateNewProject()); // nothing else opens over it
    // No new Edit() is needed, because the row never left edit state. CloseAll then saves the
    // corrected code without a call to SaveProject.
    projects.Project().SetField("PROJECTCODE", "P77");
    EXPECT_TRUE(projects.CloseAll());
    EXPECT_EQ(value("SELECT PROJECTCODE FROM PROJECTS WHERE ID = 77").toString(), "P77");
}

TEST_F(ProjectsTest, TemplatesAreNotDeleted)
{
    run("INSERT INTO PROJECTTEMPLATE (ID, ACCOUNTNR, PROJECTTITLE) VALUES (500, 'TEMP', 'Annual audit')");
    // The mode is set before opening, so that key 500 is looked up among the templates and not
    // among the projects.
    projects.SetTemplateMode(true);
    projects.OpenProject(500);
    // The refusal comes without a question, so no answer is queued and the list of requests must
    // stay empty.
    EXPECT_FALSE(projects.DeleteCurrentProject());
    EXPECT_TRUE(messages.asked().isEmpty());
    EXPECT_TRUE(projects.IsOpen());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROJECTTEMPLATE"), 1);
}
