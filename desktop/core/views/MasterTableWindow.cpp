/*
 * Builds an editing window from a list of field specs: a grid over the table's dataset, generated
 * editors for the focused row, and a row of buttons. A change in an editor goes through
 * setFieldFromEditor into the dataset, and saveClick hands the row to the MasterTable and reads
 * the list again. The way back runs through showRows, which reloads the grid, and refreshEditors,
 * which calls loadEditor for each spec while m_loading keeps the widgets from writing into the
 * dataset. m_editors and m_editorWidgets are matched by index, so the two lists must stay the same
 * length and order.
 */
#include "desktop/core/views/MasterTableWindow.h"

#include "desktop/core/ufbData.h"
#include "desktop/core/views/MasterDataPrint.h"
#include "desktop/core/views/MemoField.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/core/views/WindowPlacement.h"
#include "platform/report/Dataset.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace desktop {

using platform::firebird::Dataset;

Choices ReadChoices(const QString& sql, const QVariantMap& params)
{
    return ReadPickList(fbData().zynDB, fbData().TransRead, sql, params);
}

void ChoiceBox::showPopup()
{
    if (beforePopup)
        beforePopup();
    // The base call comes last, so the list opens with the entries the callback has just filled
    // in.
    QComboBox::showPopup();
}

namespace {

// Rebuilds the entries and keeps the chosen key. Entry 0 is a blank one with an invalid key that
// stands for no value. If key 7 was chosen and the new list still has it, it is chosen again at
// its new place; if it is gone, the box falls back to entry 0. Signals are blocked, since clearing
// and refilling would otherwise report index changes.
void fillChoices(QComboBox* box, const Choices& choices)
{
    const QVariant current = box->currentData();
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QString(), QVariant());
    for (const auto& [key, text] : choices)
        box->addItem(text, key);
    const int at = box->findData(current);
    box->setCurrentIndex(at < 0 ? 0 : at);
}

// The typed kind of an editor, none for text, tick boxes and choices.
std::optional<ValueKind> typedKind(FieldEditor::Kind kind)
{
    switch (kind) {
    case FieldEditor::Number:
        return ValueKind::Quantity;
    case FieldEditor::Percent:
        return ValueKind::Percent;
    case FieldEditor::Integer:
        return ValueKind::Integer;
    case FieldEditor::Date:
        return ValueKind::Date;
    case FieldEditor::Time:
        return ValueKind::Time;
    default:
        return std::nullopt;
    }
}

} // namespace

TMasterTableWindow::TMasterTableWindow(std::unique_ptr<MasterTable> table, const QString& objectName, const QString& caption,
                                       QWidget* parent)
    : QWidget(parent), m_table(std::move(table))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_topRow = new QHBoxLayout;
    layout->addLayout(m_topRow);
    m_grid = new platform::ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid"));
    layout->addWidget(m_grid, 1);
    m_editorLayout = new QGridLayout;
    layout->addLayout(m_editorLayout);
    m_buttonRow = new QHBoxLayout;
    layout->addLayout(m_buttonRow);
    // The order of these calls matters: setStandardCaptions addresses the buttons by their place
    // in m_buttons, with append at 0, delete at 3 and close at 5.
    addButton(QStringLiteral("&Append"), [this] { appendClick(); });
    addButton(QStringLiteral("Cancel"), [this] { cancelClick(); });
    addButton(QStringLiteral("&Save"), [this] { saveClick(); });
    addButton(QStringLiteral("&Delete..."), [this] { deleteClick(); });
    addButton(QStringLiteral("Print List"), [this] { printClick(); });
    m_buttonRow->addStretch();
    closeWindow = [this] { platform::ui::ChildFrame(this)->close(); };
    // The lambda looks closeWindow up when it is clicked, so a function assigned after
    // construction takes effect for this button too.
    addButton(QStringLiteral("&Close"), [this] { closeWindow(); });
    connect(m_grid, &platform::ui::DataGrid::focusedRowChanged, this, [this] { onFocusedRowChanged(); });
}

TMasterTableWindow::~TMasterTableWindow() = default;

void TMasterTableWindow::setColumns(const QList<platform::ui::GridColumn>& columns)
{
    m_grid->showDataset(m_table->data(), columns);
}

// Makes one widget per spec and connects it to setFieldFromEditor; each handler holds its own copy
// of the spec. The widgets are appended to m_editorWidgets while m_editors is replaced, so the
// indexes match only when this is called once per window.
void TMasterTableWindow::setEditors(const QList<FieldEditor>& editors)
{
    m_editors = editors;
    int at = 0;
    for (const FieldEditor& spec : m_editors) {
        m_table->data().SetDisplayLabel(spec.field, FieldName(spec.caption));
        QWidget* w = nullptr;
        if (spec.kind == FieldEditor::Check) {
            auto* box = new QCheckBox(spec.caption, this);
            // A tick is stored as 1 and its absence as 0; loadEditor shows a tick for 1 alone.
            connect(box, &QCheckBox::toggled, this, [this, spec](bool on) { setFieldFromEditor(spec, on ? 1 : 0); });
            w = box;
        } else if (spec.kind == FieldEditor::Choice) {
            auto* box = new ChoiceBox(this);
            if (spec.readChoices)
                box->beforePopup = [box, spec] { fillChoices(box, spec.readChoices()); };
            fillChoices(box, spec.readChoices ? spec.readChoices() : spec.choices);
            // The activated signal comes from the user's choice and not from setCurrentIndex, so
            // loading a row does not write it back. Choosing the blank entry hands on an invalid
            // QVariant.
            connect(box, &QComboBox::activated, this, [this, box, spec] { setFieldFromEditor(spec, box->currentData()); });
            w = box;
        } else if (spec.kind == FieldEditor::Memo) {
            auto* memo = new MemoField(spec.caption, this);
            connect(memo, &MemoField::valueEdited, this, [this, spec](const QString& text) {
                setFieldFromEditor(spec, text.isEmpty() ? QVariant() : QVariant(text));
            });
            w = memo;
        } else if (const auto kind = typedKind(spec.kind)) {
            // Check, Choice and Memo are handled above, so typedKind finds no kind here just for
            // Text and Upper, which get the plain line edit below.
            auto* edit = new TypedEdit(*kind, spec.caption, this);
            connect(edit, &TypedEdit::valueEdited, this, [this, spec](const QVariant& value) { setFieldFromEditor(spec, value); });
            connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
            w = edit;
        } else {
            auto* edit = new QLineEdit(this);
            if (spec.masked)
                edit->setEchoMode(QLineEdit::Password);
            // Runs on every keystroke, so the dataset follows the typing. A text of blanks alone
            // is written as an empty QVariant, not as a string; Upper fields are stored in
            // capitals.
            connect(edit, &QLineEdit::textEdited, this, [this, spec](const QString& text) {
                if (text.trimmed().isEmpty())
                    setFieldFromEditor(spec, QVariant());
                else
                    setFieldFromEditor(spec, spec.kind == FieldEditor::Upper ? QVariant(text.toUpper()) : QVariant(text));
            });
            connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
            w = edit;
        }
        w->setObjectName(QStringLiteral("edt") + spec.field);
        // Three editors share a grid row, each with a label column and a widget column. The fifth
        // one (at = 4) gets row 1, its label in column 2 and its widget in column 3. A tick box
        // carries its own caption, so its label column stays empty.
        if (spec.kind != FieldEditor::Check)
            m_editorLayout->addWidget(new QLabel(spec.caption, this), at / 3, (at % 3) * 2);
        m_editorLayout->addWidget(w, at / 3, (at % 3) * 2 + 1);
        m_editorWidgets.append(w);
        ++at;
    }
    refreshEditors();
}

// The button goes to the end of the row and of m_buttons. The constructor puts a stretch before
// the close button, so buttons added later stand to the right of it.
QPushButton* TMasterTableWindow::addButton(const QString& caption, std::function<void()> onClick)
{
    auto* b = new QPushButton(caption, this);
    connect(b, &QPushButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
    m_buttonRow->addWidget(b);
    m_buttons.append(b);
    return b;
}

// Works on the fixed places set by the constructor. From here on button() finds these three by
// their new captions, since it compares the text shown at the moment.
void TMasterTableWindow::setStandardCaptions(const QString& append, const QString& del, const QString& close)
{
    m_buttons[0]->setText(append);
    m_buttons[3]->setText(del);
    m_buttons[5]->setText(close);
}

QPushButton* TMasterTableWindow::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Field names are compared without regard to case. An empty name gives nullptr, so saveClick can
// pass the refused column on without testing it first.
QWidget* TMasterTableWindow::editor(const QString& field) const
{
    for (int i = 0; i < m_editors.size(); ++i)
        if (!field.isEmpty() && m_editors[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return m_editorWidgets[i];
    return nullptr;
}

void TMasterTableWindow::loadEditor(const FieldEditor& spec, QWidget* w)
{
    Dataset& d = m_table->data();
    // A row being inserted counts as a row even when RecNo is negative. With no row the editors
    // are disabled and show the values of a default Field.
    const bool hasRow = d.Active() && (d.RecNo() >= 0 || d.state() == Dataset::State::Insert);
    const auto field = hasRow ? d.FieldByName(spec.field) : platform::firebird::Field();
    w->setEnabled(hasRow);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setChecked(field.AsInteger() == 1);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        int at = field.IsNull() ? 0 : combo->findData(field.Value());
        if (at < 0 && !field.IsNull()) // keys come back from the database as another type
            for (int i = 1; i < combo->count() && at < 0; ++i)
                if (combo->itemData(i).toString() == field.AsString())
                    at = i;
        // A key found in no entry, neither by value nor by text, shows as the blank entry; the
        // field itself keeps its value until the user chooses something.
        combo->setCurrentIndex(at < 0 ? 0 : at);
    } else if (auto* memo = qobject_cast<MemoField*>(w)) {
        memo->setText(field.AsString());
    } else if (auto* typed = qobject_cast<TypedEdit*>(w)) {
        // A TypedEdit is a QLineEdit too, so it has to be tested before the plain line edit, which
        // would otherwise take it and show the raw string.
        typed->setValue(field.IsNull() ? QVariant() : field.Value());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(field.AsString());
    }
}

void TMasterTableWindow::refreshEditors()
{
    // While this is set, setFieldFromEditor returns at once, so showing a row cannot put it into
    // edit. The signal blocker below covers just the editor widget itself, not the widgets inside
    // it.
    m_loading = true;
    for (int i = 0; i < m_editors.size(); ++i) {
        const QSignalBlocker block(m_editorWidgets[i]);
        // The entries are filled before loadEditor looks for the field's key among them. The
        // static cast holds only if readChoices is given for Choice specs alone, since other kinds
        // create other widgets.
        if (m_editors[i].readChoices) // lists that depend on the focused row
            fillChoices(static_cast<QComboBox*>(m_editorWidgets[i]), m_editors[i].readChoices());
        loadEditor(m_editors[i], m_editorWidgets[i]);
    }
    m_loading = false;
}

// Writes one value into the focused row. The first change to a row in Browse state puts it into
// edit; a row already in edit or insert takes the value directly. Without an open dataset or a
// focused row the value is dropped. With postAtOnce the row then goes through the same steps as
// the save button.
void TMasterTableWindow::setFieldFromEditor(const FieldEditor& spec, const QVariant& value)
{
    if (m_loading)
        return;
    Dataset& d = m_table->data();
    if (!d.Active())
        return;
    if (d.state() == Dataset::State::Browse) {
        if (d.RecNo() < 0)
            return;
        d.Edit();
    }
    d.SetField(spec.field, value);
    if (spec.postAtOnce)
        saveClick();
}

void TMasterTableWindow::showRows()
{
    m_grid->reload();
    refreshEditors();
}

void TMasterTableWindow::reloadRows()
{
    // Changes not yet saved are dropped here, before the rows are read again.
    m_table->data().Cancel();
    m_table->data().Refresh();
    showRows();
}

// Leaving a row that is being edited saves it. The grid is reloaded when that save succeeds; the
// editors are read again in either case.
void TMasterTableWindow::onFocusedRowChanged()
{
    if (Editing(m_table->data()) && m_table->Save())
        m_grid->reload();
    refreshEditors();
}

void TMasterTableWindow::appendClick()
{
    if (!m_table->data().Active())
        return;
    m_table->Append();
    showRows();
    // showRows has to run first: it enables the editors for the new row, and the first enabled one
    // takes the focus.
    for (QWidget* w : m_editorWidgets)
        if (w->isEnabled()) {
            w->setFocus();
            break;
        }
}

void TMasterTableWindow::saveClick()
{
    // Text still standing in a typed editor is settled before the row is saved; if it is refused,
    // neither the save nor the refresh happens.
    if (!AcceptTyped(this))
        return;
    if (!m_table->Save()) {
        // The editors keep what was typed, to be put right where it was refused.
        if (QWidget* refused = editor(m_table->refusedColumn()); refused && refused->isEnabled())
            refused->setFocus();
        return;
    }
    if (m_table->data().Active())
        m_table->data().Refresh(); // the looked-up columns of the saved row
    showRows();
}

void TMasterTableWindow::cancelClick()
{
    // AcceptTyped is not asked here, so a text that is no value cannot stand in the way of
    // cancelling.
    m_table->Cancel();
    showRows();
}

void TMasterTableWindow::deleteClick()
{
    if (!m_table->data().Active())
        return;
    m_table->DeleteAsked();
    showRows();
}

void TMasterTableWindow::printClick()
{
    if (!m_table->data().Active() || m_print.reportId.isEmpty())
        return;
    m_table->Save();
    if (m_print.reread)
        m_table->data().Refresh();
    showRows();
    // The report reads a copy of the list. The datasets hold a plain pointer to this local table,
    // so it must live until ShowMasterReport returns.
    platform::report::MemoryTable rows;
    CopyToMemoryTable(m_table->data(), rows);
    QList<QPair<QString, platform::report::Dataset*>> datasets{{m_print.datasetName, &rows}};
    if (morePrintDatasets)
        datasets += morePrintDatasets();
    ShowMasterReport(this, m_print.reportId, m_print.templateFile, QString(), datasets);
}

void TMasterTableWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc takes the same path as the close button, including a replaced closeWindow, and is
        // not passed on to the base class.
        closeWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Both checks that can keep the window open come before anything is put away. beforeClose then
// runs while the table is still open, and the layout file is written only if keepGridLayout named
// one, its folder being created when needed.
void TMasterTableWindow::closeEvent(QCloseEvent* event)
{
    if (!AcceptTyped(this)) {
        event->ignore(); // what was typed stays to be put right
        return;
    }
    if (!m_table->Save()) {
        event->ignore(); // the refused row stays in edit, its error shown
        return;
    }
    beforeClose();
    SavePlacement(this);
    m_table->Close();
    if (!m_layoutFile.isEmpty()) {
        QDir().mkpath(QFileInfo(m_layoutFile).path());
        platform::ui::SaveGridLayoutFile(m_layoutFile, m_grid->currentLayout(true));
    }
    QWidget::closeEvent(event);
}

void TMasterTableWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceOnFirstShow(this, &m_shown, firstTop);
}

void TMasterTableWindow::keepGridLayout(const QString& fileName)
{
    m_layoutFile = fileName;
    // Taken before the user's file is applied, so the reset button has the designed layout to go
    // back to. The columns must therefore be set before this method is called. A reset does not
    // touch the file; closing the window writes whatever layout the grid has then.
    m_designedLayout = m_grid->currentLayout(true);
    if (const auto layout = platform::ui::LoadGridLayoutFile(fileName))
        m_grid->applyLayout(*layout);
    auto* reset = addButton(QStringLiteral("Reset Grid"), [this] { m_grid->applyLayout(m_designedLayout); });
    reset->setToolTip(QStringLiteral("Reset Grid"));
}

} // namespace desktop
