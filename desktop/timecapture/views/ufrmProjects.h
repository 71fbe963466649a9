/*
 * Declares a child window that owns one Projects object and shows it through tab pages, field
 * editors and two grids. The data lives in m_projects, while the widgets are reached through
 * public pointers that start out null, so code outside the window can use them only once they have
 * been set. Template mode reuses the same window by hiding some widgets and exchanging captions.
 */
#pragma once
#include "desktop/timecapture/Projects.h"

#include "platform/ui/ChildForm.h"

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace platform::ui {
class DataGrid;
}

namespace desktop {

class FieldEditors;

// "Project Information": projects with their stages and transactions; switched into template mode
// it keeps project templates instead. An MDI child of the main window.
class TfrmProjects : public platform::ui::ChildForm {
    Q_OBJECT
public:
    explicit TfrmProjects(QWidget* parent = nullptr);
    ~TfrmProjects() override;

    void SetTemplateMode(bool on);
    // Refers to a member of this window, so the reference must not be kept after the window is
    // destroyed.
    Projects& Data() { return m_projects; }

    QTabWidget* pages = nullptr;
    FieldEditors* projectEditors = nullptr;
    FieldEditors* stageEditors = nullptr;
    platform::ui::DataGrid* gridStage = nullptr;
    platform::ui::DataGrid* gridTrans = nullptr;
    QLineEdit* edtID = nullptr;
    QLineEdit* edtAccount = nullptr;
    QPushButton* btnFromTemplate = nullptr;

    void ShowAll();

public slots:
    void FindProject();
    void CreateNewProject();
    void ChooseAccount();
    void SaveProject();
    void PrintProject();
    void CreateFromTemplate();
    void EditStageNotes();
    void ViewNotes();
    void DeleteProject();

protected:
    void showEvent(QShowEvent* event) override;
    bool EnterMovesFocus() const override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildDetailsPage();
    QWidget* buildStagePage();
    QWidget* buildTransPage();
    void applyCaptions();

    Projects m_projects;
    QWidget* m_memoEditor = nullptr;
    QList<QWidget*> m_projectOnly; // hidden in template mode
    struct Caption {
        // Pairs an editor with its two texts; the struct owns neither the widget nor the strings,
        // so the texts must outlive the list, as string literals do.
        QWidget* editor;
        const char* projectCaption;
        const char* templateCaption;
    };
    QList<Caption> m_captions;
    bool m_placed = false;
};

} // namespace desktop
