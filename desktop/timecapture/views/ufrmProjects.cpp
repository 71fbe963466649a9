/*
 * Shows one project, or one template, on pages for its details, its stages and its transactions,
 * all fed by the datasets of m_projects. Most actions change m_projects first and then call
 * ShowAll, which loads the editors, grids and notes again. SetTemplateMode switches the same
 * window between projects and templates: it binds the grids to the new datasets and lets
 * applyCaptions hide or rename what differs. Choices made in the finder come back through the
 * shared FinderSelection, and closeEvent lets the window go only when everything typed has been
 * accepted and closed.
 */
#include "desktop/timecapture/views/ufrmProjects.h"
#include "platform/ui/ChildWindow.h"

#include "desktop/core/Finder.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/views/GridLayouts.h"
#include "desktop/core/views/SpellCheckEditors.h"
#include "desktop/core/views/ufrmFinder.h"
#include "desktop/core/MasterData.h"
#include "desktop/core/views/FieldEditors.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/core/views/WindowPlacement.h"
#include "desktop/core/views/MasterDataPrint.h"
#include "desktop/timecapture/views/ufrmViewNote.h"
#include "platform/report/Dataset.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

using platform::ui::DataGrid;
using platform::ui::GridSummary;

namespace {

// An exception must not travel out of a slot into Qt's event loop, so the action runs in a try
// block and a std::exception is shown to the user. The owner is the context of the connection,
// which ends with it; the action may therefore capture the owner's this.
QPushButton* AddButton(QWidget* owner, QHBoxLayout* row, const QString& caption, std::function<void()> action)
{
    auto* b = new QPushButton(caption, owner);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, owner, [action] {
        try {
            action();
        } catch (const std::exception& e) {
            ShowFailure(QString::fromUtf8(e.what()));
        }
    });
    row->addWidget(b);
    return b;
}

// The finder's button on an editor, also reached with F5.
void AddFinderButton(QWidget* owner, QLineEdit* editor, std::function<void()> find)
{
    auto* action = editor->addAction(owner->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    QObject::connect(action, &QAction::triggered, owner, find);
    // WidgetShortcut limits F5 to the editor that has the focus. With the default window-wide
    // context the project's and the account's F5 would be ambiguous and neither finder would open.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), editor, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(f5, &QShortcut::activated, owner, find);
}

} // namespace

TfrmProjects::TfrmProjects(QWidget* parent) : ChildForm(parent), m_projects(fbData())
{
    setObjectName(QStringLiteral("frmProjects"));
    setWindowTitle(QStringLiteral("Project Information"));
    // Closing deletes the window, so it must be created with new, and a pointer to it is no longer
    // valid after an accepted close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 600);
    auto* v = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    v->addWidget(pages, 1);
    pages->addTab(buildDetailsPage(), QStringLiteral("Project Details"));
    pages->addTab(buildStagePage(), QStringLiteral("Stage Details"));
    pages->addTab(buildTransPage(), QStringLiteral("Project Transactions"));
    auto* buttons = new QHBoxLayout;
    v->addLayout(buttons);
    // Turns a member function into a button action followed by ShowAll, so the functions need not
    // refresh the window themselves. If one throws, ShowAll is skipped and AddButton reports the
    // failure.
    auto wrap = [this](void (TfrmProjects::*slot)()) {
        return [this, slot] {
            (this->*slot)();
            ShowAll();
        };
    };
    AddButton(this, buttons, QStringLiteral("Create new project..."), wrap(&TfrmProjects::CreateNewProject));
    AddButton(this, buttons, QStringLiteral("Save project..."), wrap(&TfrmProjects::SaveProject));
    AddButton(this, buttons, QStringLiteral("Print Project details..."), wrap(&TfrmProjects::PrintProject));
    btnFromTemplate = AddButton(this, buttons, QStringLiteral("Create project from template..."),
                                wrap(&TfrmProjects::CreateFromTemplate));
    // applyCaptions hides everything collected in m_projectOnly while templates are shown.
    m_projectOnly << btnFromTemplate;
    buttons->addStretch();
    AddButton(this, buttons, QStringLiteral("&Close"), [this] {
        // In an MDI area the surrounding frame is closed. It asks this widget to close first, so
        // closeEvent can still refuse.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    // No button of this window leads to DeleteProject; this key combination does.
    auto* del = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), this);
    connect(del, &QShortcut::activated, this, &TfrmProjects::DeleteProject);
    // The layouts, the spelling check and ShowAll need the grids, the editors and the notes field,
    // so they come after the pages are built.
    LoadGridLayouts(this);
    CheckSpellingAsYouType(m_memoEditor);
    ShowAll();
}

TfrmProjects::~TfrmProjects() = default;

QWidget* TfrmProjects::buildDetailsPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    v->addLayout(form);
    auto& p = m_projects;
    // The dataset is given as a function because Project() can return another one after
    // SetTemplateMode. The editors ask again and need not be rebuilt.
    projectEditors = new FieldEditors([&p]() -> platform::firebird::Dataset& { return p.Project(); }, form, this);
    auto* e = projectEditors;
    edtID = e->readOnly("ID", QStringLiteral("Project ID: "));
    AddFinderButton(this, edtID, [this] {
        FindProject();
        ShowAll();
    });
    // Each entry pairs an editor with its caption for a project and its caption for a template;
    // applyCaptions picks one of the two.
    m_captions.append({edtID, "Project ID: ", "Template ID: "});
    m_captions.append({e->text("PROJECTCODE", QStringLiteral("Your Project code: ")), "Your Project code: ", "Template code: "});
    m_captions.append({e->text("PROJECTTITLE", QStringLiteral("Project Title")), "Project Title", "Template Project Title"});
    edtAccount = e->readOnly("ACCOUNTNR", QStringLiteral("Invoice to Account Nr:"));
    AddFinderButton(this, edtAccount, [this] {
        ChooseAccount();
        ShowAll();
    });
    e->date("STARTDATE", QStringLiteral("Start Date: "));
    e->date("EXPEND", QStringLiteral("Expected end date: "));
    m_projectOnly << e->date("ACTUALEND", QStringLiteral("Actual end date:"));
    e->number("BUDGETHRS", QStringLiteral("Budgeted hours:"));
    e->number("BUDGETVALUE", QStringLiteral("Budgeted value:"));
    // The same field reads "Completed" on a project and "Blocked" on a template.
    m_captions.append({e->check("COMPLETE", QStringLiteral("Completed")), "Completed", "Blocked"});
    const struct {
        const char* field;
        const char* caption;
    } figures[] = {{"ACTUALHRS", "Actual hours:"},       {"ACTUALVALUE", "Actual value:"},
                   {"NOCHARGEHRS", "No charge hours: "}, {"NOCHARGEVALUE", "No charge value: "},
                   {"NOBILLHRS", "No Bill hours:"},      {"NOBILLVALUE", "No bill value: "}};
    // These figures are for display only and, like the account below, leave the page in template
    // mode.
    for (const auto& f : figures)
        m_projectOnly << e->readOnly(f.field, f.caption);
    m_projectOnly << edtAccount;
    auto* memoForm = new QFormLayout;
    v->addLayout(memoForm);
    auto* memo = new QPlainTextEdit(page);
    memo->setObjectName(QStringLiteral("memProjectNotes"));
    memoForm->addRow(QStringLiteral("Project Notes: "), memo);
    // The notes lie outside the FieldEditors, so this handler carries typed text to ProjectMemo.
    // ShowAll sets "loading" while it fills the field; without that test, merely showing a project
    // would put its memo into edit. The first keystroke calls Edit, and later ones find the
    // dataset already editing.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
        auto& ds = m_projects.ProjectMemo();
        if (!memo->property("loading").toBool() && ds.Active()) {
            if (!Editing(ds))
                ds.Edit();
            ds.SetField("NOTES", memo->toPlainText());
        }
    });
    m_memoEditor = memo;
    return page;
}

QWidget* TfrmProjects::buildStagePage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    gridStage = new DataGrid(page);
    gridStage->setObjectName(QStringLiteral("cxGridStage"));
    gridStage->showDataset(m_projects.Stages(), {{.field = "STAGECODE", .caption = "Stage code", .width = 70},
                                                 {.field = "STAGETITLE", .caption = "Stage Title", .width = 200},
                                                 {.field = "STARTDATE", .caption = "Start Date", .width = 85},
                                                 {.field = "EXPEND", .caption = "Expected End", .width = 85},
                                                 {.field = "ACTUALEND", .caption = "Actual End", .width = 85},
                                                 {.field = "BUDGETHRS", .caption = "Budget Hrs", .width = 75},
                                                 {.field = "BUDGETVALUE", .caption = "Budget Value", .width = 85},
                                                 {.field = "ACTUALHRS", .caption = "Actual Hrs", .width = 75},
                                                 {.field = "ACTUALVALUE", .caption = "Actual Value", .width = 85}});
    v->addWidget(gridStage, 1);
    auto* form = new QFormLayout;
    v->addLayout(form);
    // Asks for Stages() anew, as on the details page, so the editors follow a change of mode.
    stageEditors = new FieldEditors([this]() -> platform::firebird::Dataset& { return m_projects.Stages(); }, form, this);
    stageEditors->text("STAGECODE", QStringLiteral("Stage code"));
    stageEditors->text("STAGETITLE", QStringLiteral("Stage Title"));
    stageEditors->date("STARTDATE", QStringLiteral("Start Date"));
    stageEditors->date("EXPEND", QStringLiteral("Expected End"));
    // The editor joins the same list as those of the details page. applyCaptions recognises it by
    // its parent, the stage page, and must find it there to hide the right row.
    m_projectOnly << stageEditors->date("ACTUALEND", QStringLiteral("Actual End"));
    stageEditors->number("BUDGETHRS", QStringLiteral("Budget Hrs"));
    stageEditors->number("BUDGETVALUE", QStringLiteral("Budget Value"));
    // Moving to another stage loads its values, so the editors show the row that the grid has in
    // focus.
    connect(gridStage, &DataGrid::focusedRowChanged, stageEditors, &FieldEditors::Load);
    auto* buttons = new QHBoxLayout;
    v->addLayout(buttons);
    auto& p = m_projects;
    // Does for a plain function what wrap in the constructor does for a member function.
    auto then = [this](std::function<void()> f) {
        return [this, f] {
            f();
            ShowAll();
        };
    };
    AddButton(this, buttons, QStringLiteral("Add Stage"), then([&p] { p.AddStage(); }));
    AddButton(this, buttons, QStringLiteral("Cancel"), then([&p] { p.CancelStage(); }));
    // The stage is saved only if AcceptTyped agrees, so a value still being typed is taken in
    // first.
    AddButton(this, buttons, QStringLiteral("Save Stage"), then([this, &p] {
        if (AcceptTyped(this))
            p.SaveStage();
    }));
    AddButton(this, buttons, QStringLiteral("Delete Stage..."), then([&p] { p.DeleteStage(); }));
    AddButton(this, buttons, QStringLiteral("Stage Notes"), then([this] { EditStageNotes(); }));
    // Goes without ShowAll because only the layout changes, not the data. The name must match the
    // object name given to the grid above.
    AddButton(this, buttons, QStringLiteral("Reset Grid"), [this] { RestoreFactoryGridLayout(this, QStringLiteral("cxGridStage")); });
    return page;
}

// Unlike the stage page, this one has a grid without editors. The hours, quantity and total
// columns also ask for a sum.
QWidget* TfrmProjects::buildTransPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    gridTrans = new DataGrid(page);
    gridTrans->setObjectName(QStringLiteral("cxGridTrans"));
    gridTrans->showDataset(m_projects.Transactions(),
                           {{.field = "BILLNO", .caption = "Bill No", .width = 80},
                            {.field = "WORKDATE", .caption = "Date", .width = 80},
                            {.field = "FULLNAME", .caption = "Employee", .width = 120},
                            {.field = "STAGECODE", .caption = "Stage", .width = 60},
                            {.field = "RATEDESCRIPTION", .caption = "Description", .width = 160},
                            {.field = "ADJHOURS", .caption = "Hours", .width = 70, .summary = GridSummary::Sum},
                            {.field = "ADJHOURSNOCHARGE", .caption = "No charge", .width = 70, .summary = GridSummary::Sum},
                            {.field = "ADJQTY", .caption = "Qty", .width = 60, .summary = GridSummary::Sum},
                            {.field = "BILLTOTAL", .caption = "Total", .width = 80, .summary = GridSummary::Sum},
                            {.field = "BRFDESCR", .caption = "Brief description", .width = 200}});
    v->addWidget(gridTrans, 1);
    auto* buttons = new QHBoxLayout;
    v->addLayout(buttons);
    AddButton(this, buttons, QStringLiteral("View Notes..."), [this] { ViewNotes(); });
    AddButton(this, buttons, QStringLiteral("Reset Grid"), [this] { RestoreFactoryGridLayout(this, QStringLiteral("cxGridTrans")); });
    return page;
}

// m_projects can refuse the switch, and the window then stays as it was.
void TfrmProjects::SetTemplateMode(bool on)
{
    if (!m_projects.SetTemplateMode(on))
        return;
    // A grid is bound to the dataset it was given, so both must be bound again to what m_projects
    // now returns. Passing the model's own columns back saves listing them a second time.
    gridStage->showDataset(m_projects.Stages(), gridStage->model()->columns());
    gridTrans->showDataset(m_projects.Transactions(), gridTrans->model()->columns());
    // the editors follow the new datasets
    applyCaptions();
    ShowAll();
}

void TfrmProjects::applyCaptions()
{
    const bool t = m_projects.TemplateMode();
    for (QWidget* w : m_projectOnly) {
        // A button stands alone and is hidden by itself. An editor shares a form row with its
        // caption, so the row is hidden through the FieldEditors that built it: those of the
        // stages if the parent is page 1, otherwise those of the project.
        if (qobject_cast<QPushButton*>(w))
            w->setVisible(!t);
        else
            (w->parentWidget() == pages->widget(1) ? stageEditors : projectEditors)->SetRowVisible(w, !t);
    }
    // Page 2 holds the transactions. This index and the 1 above follow the order of addTab in the
    // constructor, so inserting a page means changing them.
    pages->setTabVisible(2, !t);
    // The columns are found by field name, so their order in buildStagePage may change.
    for (const char* field : {"ACTUALEND", "ACTUALHRS", "ACTUALVALUE"})
        gridStage->view()->setColumnHidden(gridStage->model()->columnOf(QString::fromLatin1(field)), t);
    // projectEditors can be used throughout because m_captions is filled only by buildDetailsPage.
    for (const Caption& c : m_captions)
        projectEditors->SetCaption(c.editor, QString::fromLatin1(t ? c.templateCaption : c.projectCaption));
}

// Can be called with no project open, as the constructor does: the notes are then empty and
// disabled.
void TfrmProjects::ShowAll()
{
    projectEditors->Load();
    stageEditors->Load();
    gridStage->reload();
    gridTrans->reload();
    auto* memo = static_cast<QPlainTextEdit*>(m_memoEditor);
    // setPlainText emits textChanged, so the flag has to be up around it and down again before the
    // user types.
    memo->setProperty("loading", true);
    memo->setPlainText(m_projects.ProjectMemo().Active() ? m_projects.ProjectMemo().FieldByName("NOTES").AsString() : QString());
    memo->setProperty("loading", false);
    memo->setEnabled(m_projects.IsOpen());
}

// CloseAll comes first and may refuse, in which case the present project stays and no finder
// opens. Once it has succeeded, leaving the finder without a choice leaves no project open.
void TfrmProjects::FindProject()
{
    if (!m_projects.CloseAll())
        return;
    // FinderSelection is shared and may hold an earlier choice; cleared here, it is still empty if
    // nothing is picked.
    FinderSelection.clear();
    TfrmFinder finder(this);
    finder.TemplateMode = m_projects.TemplateMode();
    finder.SetFinderType(fkProjects);
    finder.exec();
    if (!FinderSelection.isEmpty())
        m_projects.OpenProject(FinderSelection.toLongLong());
}

void TfrmProjects::CreateNewProject() { m_projects.CreateNewProject(); }

void TfrmProjects::ChooseAccount()
{
    if (!m_projects.IsOpen())
        return;
    TfrmFinder finder(this);
    finder.SetFinderType(fkCustomers);
    finder.exec();
    m_projects.SetAccount(FinderSelection);
}

void TfrmProjects::SaveProject()
{
    if (AcceptTyped(this))
        m_projects.SaveProject();
}

void TfrmProjects::PrintProject()
{
    if (!m_projects.IsOpen())
        return;
    // Pending changes to the project and the stage are saved before the rows are copied for the
    // report.
    m_projects.SaveProject();
    m_projects.SaveStage();
    // The report runs over copies in memory, so its way through the rows does not move the live
    // datasets. It receives pointers to these local tables, so ShowMasterReport must be finished
    // with them when it returns.
    platform::report::MemoryTable project, memo, stages, stageMemo, trans;
    CopyToMemoryTable(m_projects.Project(), project);
    CopyToMemoryTable(m_projects.ProjectMemo(), memo);
    CopyToMemoryTable(m_projects.Stages(), stages);
    CopyToMemoryTable(m_projects.StageMemo(), stageMemo);
    // With the transactions closed, trans stays empty but is still passed on, so the report finds
    // the name dbProjectTrans either way.
    if (m_projects.Transactions().Active())
        CopyToMemoryTable(m_projects.Transactions(), trans);
    ShowMasterReport(this, QStringLiteral("Project Details"), QStringLiteral("projectdetails.fr3"), QStringLiteral("Project Details"),
                     {{QStringLiteral("dbProjects"), &project}, {QStringLiteral("dbProjectMemo"), &memo},
                      {QStringLiteral("dbProjectStage"), &stages}, {QStringLiteral("dbProjectStageMemo"), &stageMemo},
                      {QStringLiteral("dbProjectTrans"), &trans}},
                     {{QStringLiteral("Template"), m_projects.TemplateMode() ? QStringLiteral("True") : QStringLiteral("False")}});
}

void TfrmProjects::CreateFromTemplate()
{
    if (!Projects::AskCreateFromTemplate())
        return;
    FinderSelection.clear();
    {
        // The block ends the finder's life before the project is created under the wait cursor.
        TfrmFinder finder(this);
        // Set to true whatever this window shows, since the source is a template, whereas
        // FindProject passes on the current mode.
        finder.TemplateMode = true;
        finder.UnblockedOnly = true;
        finder.SetFinderType(fkProjects);
        finder.exec();
    }
    if (FinderSelection.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool made = m_projects.CreateFromTemplate(FinderSelection.toLongLong());
    QApplication::restoreOverrideCursor();
    if (made) {
        // Shows the new project before the customer finder opens over it. The button's own ShowAll
        // follows later and shows the account.
        ShowAll();
        ChooseAccount();
    }
}

void TfrmProjects::EditStageNotes()
{
    m_projects.EditStageNotes();
    auto& memo = m_projects.StageMemo();
    // If the memo is not in edit after the call above, there is nothing to write to and no dialog
    // is shown.
    if (!Editing(memo))
        return;
    QDialog pop(this);
    pop.setWindowTitle(QStringLiteral("Stage Notes"));
    auto* v = new QVBoxLayout(&pop);
    auto* text = new QPlainTextEdit(memo.FieldByName("NOTES").AsString(), &pop);
    text->setObjectName(QStringLiteral("memStageNotes"));
    CheckSpellingAsYouType(text);
    v->addWidget(text);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, &pop);
    connect(box, &QDialogButtonBox::accepted, &pop, &QDialog::accept);
    v->addWidget(box);
    // The result is not looked at: the text is written back and saved whether the dialog ends with
    // OK or Esc.
    pop.exec();
    // Ends the check while the text field still exists; it is destroyed together with pop when the
    // function returns.
    StopCheckingSpelling(text);
    memo.SetField("NOTES", text->toPlainText());
    m_projects.SaveStageNotes();
}

void TfrmProjects::ViewNotes()
{
    if (!gridTrans->hasFocusedRow())
        return;
    const auto notes = m_projects.EntryNotes(gridTrans->focusedValue("ID").toLongLong());
    // An entry for which EntryNotes returns nothing opens no window.
    if (!notes)
        return;
    TfrmViewNote view(this);
    view.memNotes->setPlainText(*notes);
    view.exec();
}

void TfrmProjects::DeleteProject()
{
    m_projects.DeleteCurrentProject();
    ShowAll();
}

void TfrmProjects::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event can come more than once in a window's life. m_placed remembers the first, so a
    // later one does not undo where the user has moved the window.
    PlaceOnFirstShow(this, &m_placed);
}

// Enter stays with the focused control.
bool TfrmProjects::EnterMovesFocus() const { return false; }

void TfrmProjects::closeEvent(QCloseEvent* event)
{
    // AcceptTyped runs first, so text still in an editor reaches its dataset before CloseAll deals
    // with the rows. If it refuses, CloseAll is not called and the project stays open.
    if (!AcceptTyped(this) || !m_projects.CloseAll()) {
        event->ignore(); // the row that could not be saved stays in edit
        return;
    }
    // Nothing can stop the close from here on. The layouts and the placement are saved now, while
    // the grids still exist, because the accepted close deletes the window.
    StopCheckingSpelling(m_memoEditor);
    SaveGridLayouts(this);
    SavePlacement(this);
    QWidget::closeEvent(event);
}

} // namespace desktop
