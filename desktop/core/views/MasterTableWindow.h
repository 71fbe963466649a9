#pragma once
#include "desktop/core/MasterData.h"
#include "desktop/core/MasterTable.h"
#include "platform/ui/GridModel.h"

#include <QComboBox>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

namespace platform::report {
class Dataset;
}

class QBoxLayout;
class QGridLayout;
class QPushButton;

namespace platform::ui {
class DataGrid;
}

namespace desktop {

// The choices of a pick list: the stored key and the text shown.
using Choices = PickList;
// The first two columns of a read-only statement as choices, read in the read transaction.
Choices ReadChoices(const QString& sql, const QVariantMap& params = {});

// A combo box that reads its entries again each time its list opens.
class ChoiceBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override;
};

// How the row editor edits one field of the focused row.
struct FieldEditor {
    enum Kind { Text, Upper, Check, Number, Percent, Integer, Date, Time, Choice, Memo };
    QString field;
    QString caption;
    Kind kind = Text;
    Choices choices = {};                      // Choice: fixed entries
    std::function<Choices()> readChoices = {}; // Choice: entries read again whenever the list opens
    bool postAtOnce = false;                   // choosing posts the row at once
    bool masked = false;                       // Text/Upper: typed behind "*"
};

// The shared window of the master-data lists: the shared grid over the table, a row editor with
// one editor per field for the focused row, and the buttons "&Append", "Cancel", "&Save",
// "&Delete...", "Print List" and "&Close" (captions per window). Esc closes it as the close button does
// (its frame with it);
// Enter in an editor moves to the next one. Its place and size are kept (WindowPlacement.h). Numbers, dates and times are typed editors
// (TypedEdit.h): a text that is no value is refused and never written. A row the database refuses
// keeps the window open until it is put right or cancelled. The rules live in the MasterTable; this
// only shows and forwards.
class TMasterTableWindow : public QWidget {
    Q_OBJECT
public:
    TMasterTableWindow(std::unique_ptr<MasterTable> table, const QString& objectName, const QString& caption,
                       QWidget* parent = nullptr);
    ~TMasterTableWindow() override;

    MasterTable& table() { return *m_table; }
    platform::ui::DataGrid* grid() const { return m_grid; }
    QPushButton* button(const QString& caption) const; // by its caption, nullptr when none
    QWidget* editor(const QString& field) const;

    // Reads the editors again from the focused row (after the rows changed underneath).
    void refreshEditors();
    // Reads the list again from the database.
    void reloadRows();
    // Shows the rows the list holds now (after it was opened or moved) and the focused row's values.
    void showRows();

    // The printed list: report id and default template, the datasets the template reads.
    struct PrintSpec {
        QString reportId;
        QString templateFile;
        QString datasetName;
        bool reread = true; // read the list again before printing
    };

    void setColumns(const QList<platform::ui::GridColumn>& columns);
    void setEditors(const QList<FieldEditor>& editors);
    void setPrint(const PrintSpec& print) { m_print = print; }
    QPushButton* addButton(const QString& caption, std::function<void()> onClick);
    QBoxLayout* topRow() const { return m_topRow; }
    void setStandardCaptions(const QString& append, const QString& del, const QString& close);
    // Keeps the grid's designed layout, then applies the user's layout file when there is one; the
    // file is written when the window closes, and "Reset Grid" puts the designed layout back.
    void keepGridLayout(const QString& fileName);
    // What the close button and Esc do (default: closes this window and its frame).
    std::function<void()> closeWindow;
    // Where the window's top edge goes in the main window's client area at its first showing.
    int firstTop = 10;
    // Further datasets the printed list's template reads, filled when it prints (the window keeps them).
    std::function<QList<QPair<QString, platform::report::Dataset*>>()> morePrintDatasets;

    void appendClick();
    void saveClick();
    void cancelClick();
    void deleteClick();
    void printClick();

protected:
    virtual void beforeClose() {}
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onFocusedRowChanged();
    void setFieldFromEditor(const FieldEditor& spec, const QVariant& value);
    void loadEditor(const FieldEditor& spec, QWidget* w);

    std::unique_ptr<MasterTable> m_table;
    platform::ui::DataGrid* m_grid = nullptr;
    QBoxLayout* m_topRow = nullptr;
    QGridLayout* m_editorLayout = nullptr;
    QBoxLayout* m_buttonRow = nullptr;
    QList<FieldEditor> m_editors;
    QList<QWidget*> m_editorWidgets;
    QList<QPushButton*> m_buttons;
    PrintSpec m_print;
    bool m_loading = false;
    bool m_shown = false;
    QString m_layoutFile;
    platform::ui::GridLayout m_designedLayout;
};

} // namespace desktop
