#include "desktop/core/views/TypedEdit.h"

#include "maker/zynTaskDialog.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace desktop {

namespace {

const char* const kDiscardsTyped = "discardsTyped";

bool discardsTyped(const QWidget* control) { return control && control->property(kDiscardsTyped).toBool(); }

} // namespace

void SetDiscardsTyped(QWidget* control) { control->setProperty(kDiscardsTyped, true); }

TypedEdit::TypedEdit(ValueKind kind, const QString& caption, QWidget* parent)
    : QLineEdit(parent), m_kind(kind), m_caption(caption)
{
    if (kind != ValueKind::Date && kind != ValueKind::Time)
        setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::textEdited, this, [this] {
        const TypedValue value = typed();
        if (value.ok)
            emit valueEdited(value.value);
    });
    if (kind == ValueKind::Date) {
        setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
        QAction* calendar = addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QLineEdit::TrailingPosition);
        calendar->setObjectName(QStringLiteral("actCalendar"));
        calendar->setToolTip(QStringLiteral("Calendar"));
        connect(calendar, &QAction::triggered, this, &TypedEdit::openCalendar);
    } else if (kind == ValueKind::Time) {
        setPlaceholderText(QStringLiteral("hh:mm"));
    }
}

void TypedEdit::setValue(const QVariant& value) { setText(ShowTyped(m_kind, value)); }

TypedValue TypedEdit::typed() const { return ReadTyped(m_kind, text(), m_caption); }

bool TypedEdit::accept()
{
    const TypedValue value = typed();
    if (value.ok)
        return true;
    m_refusing = true;
    maker::ShowTaskMessage(QString(), value.message, QString(), maker::cbOK, maker::tiError, 0);
    m_refusing = false;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

void TypedEdit::openCalendar()
{
    auto* popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* calendar = new QCalendarWidget(popup);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setGridVisible(true);
    const TypedValue value = typed();
    const QDate shown = value.ok && value.value.isValid() ? value.value.toDate() : QDate::currentDate();
    calendar->setSelectedDate(shown);
    (new QVBoxLayout(popup))->addWidget(calendar);
    connect(calendar, &QCalendarWidget::activated, this, [this, popup](QDate date) {
        setValue(date);
        emit valueEdited(date);
        popup->close();
    });
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    calendar->setFocus();
}

void TypedEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_refusing || event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (typed().ok)
        return;
    // Refused once the focus has moved on: a save that was clicked meanwhile has refused it already
    // and given the focus back.
    // A save clicked meanwhile may be showing its refusal of this same text right now (its message
    // runs the event loop): one refusal is enough.
    // The focus moving to a control that throws the text away (a cancel button, pressed and not yet
    // released) refuses nothing: the refusal would stop the control's own click.
    QTimer::singleShot(0, this, [this] {
        const QWidget* focused = window()->focusWidget();
        if (!m_refusing && isVisible() && focused != this && !discardsTyped(focused) && !typed().ok)
            accept();
    });
}

namespace {

// The first editor of the window the user can type into whose text is no value.
TypedEdit* firstUnread(QWidget* window)
{
    for (TypedEdit* edit : window->findChildren<TypedEdit*>())
        if (edit->isVisibleTo(window) && edit->isEnabled() && !edit->isReadOnly() && !edit->typed().ok)
            return edit;
    return nullptr;
}

} // namespace

bool AcceptTyped(QWidget* window)
{
    TypedEdit* edit = firstUnread(window);
    return !edit || edit->accept();
}

bool HoldsUnreadText(QWidget* window) { return firstUnread(window) != nullptr; }

} // namespace desktop
