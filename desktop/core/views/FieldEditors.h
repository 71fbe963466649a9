#pragma once
#include "desktop/core/MasterData.h"
#include "desktop/core/TypedValues.h"
#include "platform/firebird/Field.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QWidget;

namespace platform::firebird {
class Dataset;
}

namespace desktop {

class TypedEdit;

// Editors bound to the fields of a dataset's current row: Load shows the row, and every change the
// user makes puts the row into edit and writes the field. Enter in a line editor moves on to the
// next control. Numbers, dates and times are typed editors: what does not read as a value is never
// written, and is refused with a message when the editor is left (TypedEdit.h).
class FieldEditors : public QObject {
    Q_OBJECT
public:
    FieldEditors(platform::firebird::Dataset& dataset, QFormLayout* layout, QObject* parent = nullptr);
    // For a window whose dataset is replaced (the project window's template mode).
    FieldEditors(std::function<platform::firebird::Dataset&()> dataset, QFormLayout* layout, QObject* parent = nullptr);

    QLineEdit* text(const QString& field, const QString& caption);
    TypedEdit* number(const QString& field, const QString& caption, ValueKind kind = ValueKind::Money);
    QLineEdit* readOnly(const QString& field, const QString& caption);
    QCheckBox* check(const QString& field, const QString& caption);
    TypedEdit* date(const QString& field, const QString& caption);
    // A picker over a pick list, read afresh each time it is about to open; empty choice stores null.
    QComboBox* pick(const QString& field, const QString& caption, std::function<PickList()> list);

    // Shows the current row (or empty editors when the dataset has none); enables the editors.
    void Load();
    void SetEnabled(bool enabled);
    // The editor of a field (nullptr when none), for the focus after a refusal.
    QWidget* editorOf(const QString& field) const;
    // The caption of an editor of this form (a tick box carries its own), and its row shown or hidden.
    void SetCaption(QWidget* editor, const QString& caption);
    void SetRowVisible(QWidget* editor, bool visible);

signals:
    void edited(const QString& field);

private:
    void write(const QString& field, const QVariant& value);
    platform::firebird::Field valueOf(const QString& field) const; // empty while the dataset is closed
    void add(const QString& caption, QWidget* editor, std::function<void()> load);
    void name(const QString& field, const QString& caption) { m_captions.insert(field, FieldName(caption)); }
    TypedEdit* typed(const QString& field, const QString& caption, ValueKind kind);

    platform::firebird::Dataset& ds() const { return m_source(); }
    std::function<platform::firebird::Dataset&()> m_source;
    QFormLayout* m_layout;
    std::vector<std::function<void()>> m_loaders;
    std::vector<QWidget*> m_editors;
    QHash<QString, QWidget*> m_byField;
    QHash<QString, QString> m_captions; // field -> the name messages give it
    bool m_loading = false;
};

} // namespace desktop
