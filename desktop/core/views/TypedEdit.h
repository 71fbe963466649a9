#pragma once
// The one editor for money, quantities, hours, whole numbers, dates and times.
//
// It shows a value in the program's format and reads what is typed with ReadTyped (TypedValues.h).
// Each edit that reads as a value is signalled; a text that does not is never passed on. Leaving the
// editor with such a text shows a message naming the field and puts the focus back, and windows ask
// AcceptTyped before they save, so nothing typed is lost or silently changed. A date editor may be
// left empty and has a calendar that opens at its date, or at today when it has none.
//
//   auto* hours = new TypedEdit(ValueKind::Hours, QStringLiteral("Hours: "), this);
//   connect(hours, &TypedEdit::valueEdited, this, [](const QVariant& v) { ... });
//   if (!AcceptTyped(this)) return; // before a save
#include "desktop/core/TypedValues.h"

#include <QLineEdit>

namespace desktop {

class TypedEdit : public QLineEdit {
    Q_OBJECT
public:
    TypedEdit(ValueKind kind, const QString& caption, QWidget* parent = nullptr);

    ValueKind kind() const { return m_kind; }
    const QString& caption() const { return m_caption; }
    // Shows the value (null: empty) without signalling an edit.
    void setValue(const QVariant& value);
    // The text as it stands, read.
    TypedValue typed() const;
    // False, after the message and with the focus back here, when the text is no value.
    bool accept();
    // Opens the calendar of a date editor (at its date, else today).
    void openCalendar();

signals:
    void valueEdited(const QVariant& value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    ValueKind m_kind;
    QString m_caption;
    bool m_refusing = false;
};

// A control that throws away what is typed (a cancel button): the focus may move to it from an
// editor whose text is no value without that text being refused first.
void SetDiscardsTyped(QWidget* control);

// Checks every typed editor of the window; the first refused one keeps the focus.
bool AcceptTyped(QWidget* window);
// Whether a typed editor of the window holds a text that is no value (no message shown); rules
// that show the row again wait until it is put right.
bool HoldsUnreadText(QWidget* window);

} // namespace desktop
