/*
 * Shows a long text as one read-only line and edits it in a pop-up frame. An event filter on the
 * line turns keys and double-clicks into openEditor, and the same filter on the pop-up sees its
 * Hide event and calls editorClosed, which takes the text over and emits valueEdited if it
 * changed. m_popup and m_popupEdit are set together and cleared together, and m_text holds the
 * full text while the line shows just a part of it.
 */
#include "desktop/core/views/MemoField.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace desktop {

namespace {
// Upper limits: placePopup makes the pop-up smaller on a screen with less room.
constexpr int kPopupWidth = 800;
constexpr int kPopupHeight = 300;
} // namespace

MemoField::MemoField(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_summary = new QLineEdit(this);
    m_summary->setReadOnly(true);
    m_summary->setObjectName(QStringLiteral("memoSummary"));
    m_summary->installEventFilter(this);
    layout->addWidget(m_summary, 1);
    m_open = new QToolButton(this);
    m_open->setText(QStringLiteral("..."));
    m_open->setToolTip(caption);
    layout->addWidget(m_open);
    setFocusProxy(m_summary);
    connect(m_open, &QToolButton::clicked, this, [this] { openEditor(); });
}

// The pop-up is a child, deleted by the QWidget base when this class's members are already gone,
// so its Hide event must no longer reach editorClosed.
MemoField::~MemoField()
{
    if (m_popup)
        m_popup->removeEventFilter(this); // going with the field, it hands nothing on
}

void MemoField::setText(const QString& text)
{
    m_text = text;
    showSummary();
}

void MemoField::showSummary()
{
    // Empty lines at the start are skipped: a blank line followed by "Dear" and "Sir" shows as
    // "Dear ...". Any line break adds the dots, even one at the very end.
    const QString first = m_text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0, QString::SectionSkipEmpty);
    m_summary->setText(m_text.contains(u'\n') || m_text.contains(u'\r') ? first + QStringLiteral(" ...") : first);
    m_summary->setCursorPosition(0);
}

QPlainTextEdit* MemoField::popupEditor() const { return m_popup ? m_popupEdit : nullptr; }

void MemoField::openEditor(const QString& typed, bool replace)
{
    if (!isEnabled())
        return;
    if (m_popup) { // already open: what was typed goes on in it
        m_popupEdit->insertPlainText(typed);
        return;
    }
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("memoPopup"));
    popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popup);
    layout->addWidget(new QLabel(m_caption, popup));
    m_popupEdit = new QPlainTextEdit(popup);
    m_popupEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_popupEdit->setPlainText(replace ? typed : m_text + typed);
    m_popupEdit->moveCursor(QTextCursor::End); // typing goes on where it began
    layout->addWidget(m_popupEdit, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, popup);
    connect(buttons, &QDialogButtonBox::accepted, popup, &QWidget::close);
    layout->addWidget(buttons);
    popup->setFocusProxy(m_popupEdit);
    // OK, Esc and a click elsewhere all end in a Hide event, so this one filter catches every way
    // of closing. m_popup must be set before placePopup, which moves it.
    popup->installEventFilter(this);
    m_popup = popup;
    placePopup();
    popup->show(); // a pop-up takes the keyboard at once
    m_popupEdit->setFocus(Qt::PopupFocusReason);
}

// Below the field, or above it where the screen ends first; never past the screen's edges.
void MemoField::placePopup()
{
    const QScreen* screen = this->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, kPopupWidth, kPopupHeight);
    const QSize size(qMin(kPopupWidth, room.width()), qMin(kPopupHeight, room.height()));
    const QPoint below = mapToGlobal(QPoint(0, height()));
    int y = below.y();
    // QRect's bottom() and right() are the last pixel inside, hence the + 1. On a screen 1080
    // high, a field from 876 to 900 would need 900 + 300 = 1200, so the pop-up goes above it, at
    // 876 - 300 = 576.
    if (y + size.height() > room.bottom() + 1)
        y = mapToGlobal(QPoint(0, 0)).y() - size.height();
    // The size was cut to the room above, so the upper bound is never below the lower one, as
    // qBound requires.
    const int x = qBound(room.left(), below.x(), room.right() + 1 - size.width());
    y = qBound(room.top(), y, room.bottom() + 1 - size.height());
    m_popup->setGeometry(QRect(QPoint(x, y), size));
}

void MemoField::editorClosed()
{
    const QString edited = m_popupEdit->toPlainText(); // closed in any way, the text is kept as typed
    m_popup->removeEventFilter(this);
    // This runs inside the pop-up's own Hide event, so the pop-up may not be deleted on the spot.
    m_popup->deleteLater();
    m_popup = nullptr;
    m_popupEdit = nullptr;
    if (edited == m_text)
        return;
    // Stored before the signal goes out, so a receiver that calls text() gets the new text.
    setText(edited);
    emit valueEdited(edited);
}

// Compares with the shown line, which stands for the whole text even when that has more lines. An
// empty field has no selection and gives false.
bool MemoField::wholeFieldSelected() const
{
    return m_summary->hasSelectedText() && m_summary->selectedText() == m_summary->text();
}

bool MemoField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popup && event->type() == QEvent::Hide) {
        editorClosed();
        // The event is let through, so the pop-up finishes hiding as usual.
        return false;
    }
    if (watched == m_summary && event->type() == QEvent::MouseButtonDblClick) {
        openEditor();
        return true;
    }
    if (watched == m_summary && event->type() == QEvent::KeyPress) {
        const auto* keys = static_cast<QKeyEvent*>(event);
        const int key = keys->key();
        if (key == Qt::Key_F2) {
            openEditor();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextPrevChild(true);
            return true;
        }
        if (key == Qt::Key_Delete && isEnabled() && !m_text.isEmpty()) {
            setText(QString());
            emit valueEdited(QString());
            return true;
        }
        // Combinations such as Ctrl+C are left to the line edit; a plain printable character opens
        // the editor and is handed on as its first input.
        const bool command = keys->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!command && !keys->text().isEmpty() && keys->text().at(0).isPrint()) {
            openEditor(keys->text(), wholeFieldSelected());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace desktop
