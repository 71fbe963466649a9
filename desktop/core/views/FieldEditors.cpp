/*
 * Binds form editors to the fields of a dataset's current row in both directions. Each factory
 * method makes an editor, connects its change signal to write and hands add a loader that fetches
 * the value again through valueOf. Load runs all loaders with m_loading set, which keeps write
 * from storing values that are merely being shown. The dataset is asked for anew through m_source
 * on each access, so a window may exchange it and then call Load.
 */
#include "desktop/core/views/FieldEditors.h"

#include "desktop/core/views/TypedEdit.h"

#include "maker/ZYNForms.h"
#include "platform/firebird/Dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <exception>

namespace desktop {

namespace {

// A combo box that asks for its entries each time its list is about to open.
class PickCombo : public QComboBox {
public:
    std::function<void()> beforePopup;
    using QComboBox::QComboBox;
    void showPopup() override
    {
        // Runs before the base class opens the list, so the popup already shows the fresh entries.
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

} // namespace

// Wraps the reference in a function, so the dataset must outlive these editors.
FieldEditors::FieldEditors(platform::firebird::Dataset& dataset, QFormLayout* layout, QObject* parent)
    : FieldEditors([&dataset]() -> platform::firebird::Dataset& { return dataset; }, layout, parent)
{
}

FieldEditors::FieldEditors(std::function<platform::firebird::Dataset&()> dataset, QFormLayout* layout, QObject* parent)
    : QObject(parent), m_source(std::move(dataset)), m_layout(layout)
{
}

void FieldEditors::add(const QString& caption, QWidget* editor, std::function<void()> load)
{
    // The object name comes from the caption without spaces, colons and dots: "Tel. No.:" gives
    // "edtTelNo". Changing a caption here therefore changes the name by which the editor can be
    // found.
    editor->setObjectName(QStringLiteral("edt") + caption.simplified().remove(' ').remove(':').remove('.'));
    m_layout->addRow(caption, editor);
    m_editors.push_back(editor);
    m_loaders.push_back(std::move(load));
}

platform::firebird::Field FieldEditors::valueOf(const QString& field) const
{
    const platform::firebird::Dataset& d = ds();
    return d.Active() ? d.FieldByName(field) : platform::firebird::Field();
}

void FieldEditors::write(const QString& field, const QVariant& value)
{
    // Dropped while loaders run, because some editors signal a change made by code as well, and
    // while the dataset is closed.
    if (m_loading || !ds().Active())
        return;
    try {
        platform::firebird::Dataset& d = ds();
        if (!Editing(d)) {
            // An empty dataset that is not being edited has no row to put into edit, so the value
            // is dropped.
            if (d.IsEmpty())
                return;
            d.Edit();
        }
        d.SetField(field, value);
        // Set on every write, so a caption changed by SetCaption reaches the dataset with the next
        // edit.
        for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it) // messages name the fields as shown here
            d.SetDisplayLabel(it.key(), it.value());
        emit edited(field);
    } catch (const std::exception& e) {
        ShowWriteFailure(e);
    }
}

QLineEdit* FieldEditors::text(const QString& field, const QString& caption)
{
    auto* e = new QLineEdit; // a text too long for its column is refused naming the field when the row is saved
    // textEdited is sent for typing but not for setText, so loading the field does not come back
    // as a write.
    connect(e, &QLineEdit::textEdited, this, [this, field](const QString& t) { write(field, t); });
    connect(e, &QLineEdit::returnPressed, e, [e] { maker::PostNextControl(e->window()); });
    add(caption, e, [this, e, field] { e->setText(valueOf(field).AsString()); });
    name(field, caption);
    m_byField.insert(field.toUpper(), e);
    return e;
}

TypedEdit* FieldEditors::typed(const QString& field, const QString& caption, ValueKind kind)
{
    auto* e = new TypedEdit(kind, caption);
    connect(e, &TypedEdit::valueEdited, this, [this, field](const QVariant& value) { write(field, value); });
    connect(e, &QLineEdit::returnPressed, e, [e] { maker::PostNextControl(e->window()); });
    add(caption, e, [this, e, field] {
        const auto f = valueOf(field);
        // A null field clears the editor instead of showing a converted zero or empty date.
        e->setValue(f.IsNull() ? QVariant() : f.Value());
    });
    name(field, caption);
    m_byField.insert(field.toUpper(), e);
    return e;
}

TypedEdit* FieldEditors::number(const QString& field, const QString& caption, ValueKind kind) { return typed(field, caption, kind); }

QLineEdit* FieldEditors::readOnly(const QString& field, const QString& caption)
{
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    add(caption, e, [this, e, field] { e->setText(valueOf(field).AsString()); });
    return e;
}

QCheckBox* FieldEditors::check(const QString& field, const QString& caption)
{
    auto* e = new QCheckBox(caption);
    // toggled is also sent when setChecked changes the box during a load; m_loading in write stops
    // that from putting the row into edit. The field gets 1 or 0, and the loader ticks the box for
    // 1 only.
    connect(e, &QCheckBox::toggled, this, [this, field](bool on) { write(field, on ? 1 : 0); });
    add(QString(), e, [this, e, field] { e->setChecked(valueOf(field).AsInteger() == 1); });
    // Replaces the name given by add, which would be a bare "edt" for every tick box because their
    // row caption is empty.
    e->setObjectName(QStringLiteral("chk") + field);
    name(field, caption);
    m_byField.insert(field.toUpper(), e);
    return e;
}

TypedEdit* FieldEditors::date(const QString& field, const QString& caption) { return typed(field, caption, ValueKind::Date); }

QComboBox* FieldEditors::pick(const QString& field, const QString& caption, std::function<PickList()> list)
{
    auto* e = new PickCombo;
    auto fill = [this, e, list, field] {
        // The fill runs inside Load as well as before a popup. Putting the former value back,
        // instead of false, keeps the guard up for the loaders that follow.
        const bool was = m_loading;
        m_loading = true;
        const QVariant current = valueOf(field).Value();
        e->clear();
        e->addItem(QString(), QVariant());
        for (const PickItem& item : list())
            e->addItem(item.key.toString() + QStringLiteral("  ") + item.text, item.key);
        // Entry 0 is the blank one and stays chosen when the field is null or its key is not in
        // the list; showing it writes nothing. Keys are compared as text, so a number 3 matches a
        // key stored as "3".
        int shown = 0;
        for (int i = 1; i < e->count() && !current.isNull(); ++i)
            if (e->itemData(i).toString() == current.toString())
                shown = i;
        e->setCurrentIndex(shown);
        m_loading = was;
    };
    e->beforePopup = fill;
    // activated is sent only for a choice by the user, unlike currentIndexChanged, which refilling
    // the list would trigger.
    connect(e, &QComboBox::activated, this, [this, e, field](int i) { write(field, e->itemData(i)); });
    add(caption, e, [e, fill] { fill(); });
    name(field, caption);
    m_byField.insert(field.toUpper(), e);
    return e;
}

void FieldEditors::Load()
{
    m_loading = true;
    for (auto& load : m_loaders)
        load();
    m_loading = false;
    // A new row in an otherwise empty dataset counts as editable, hence the second test.
    SetEnabled(ds().Active() && (!ds().IsEmpty() || Editing(ds())));
}

// Field names are looked up in upper case, as they were stored. Editors made by readOnly are not
// entered there and give nullptr.
QWidget* FieldEditors::editorOf(const QString& field) const { return m_byField.value(field.toUpper()); }

void FieldEditors::SetCaption(QWidget* editor, const QString& caption)
{
    for (auto it = m_byField.cbegin(); it != m_byField.cend(); ++it)
        if (it.value() == editor)
            name(it.key(), caption); // messages name the field as it reads now
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        box->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(m_layout->labelForField(editor)))
        label->setText(caption);
}

void FieldEditors::SetRowVisible(QWidget* editor, bool visible)
{
    editor->setVisible(visible);
    if (QWidget* label = m_layout->labelForField(editor))
        label->setVisible(visible);
}

void FieldEditors::SetEnabled(bool enabled)
{
    for (QWidget* e : m_editors)
        e->setEnabled(enabled);
}

} // namespace desktop
