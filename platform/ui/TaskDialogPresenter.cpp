/*
 * Shows a message as a modal dialog and returns the result value of the button that ended it. The
 * presenter picks an owner window, builds the dialog on the stack, hands it the area to centre on
 * and runs it. The dialog lays out icon, texts and buttons in its constructor, then shrinks itself
 * to the screen if the text is too tall, and moves to its place when it is shown. Buttons are
 * found again by an object name made from their caption.
 */
#include "platform/ui/TaskDialogPresenter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace platform::ui {

using namespace maker;

namespace {

// Callers break lines with carriage returns.
QString PlainLines(QString text)
{
    // The pair has to go first: "a\r\nb" becomes "a\nb", while replacing the single '\r' first
    // would leave two line breaks.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QIcon IconOf(TTaskDialogIcon icon, const QStyle* style)
{
    switch (icon) {
    case tiWarning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case tiQuestion: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case tiError: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case tiInformation: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case tiShield: return style->standardIcon(QStyle::SP_VistaShield);
    case tiBlank:
    case tiNotUsed: break;
    }
    // A blank or unused icon ends as a null QIcon, for which the constructor adds no icon label,
    // so the texts start at the left edge.
    return {};
}

QLabel* TextLabel(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    // Plain text keeps characters such as '<' in a message from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TaskDialog::TaskDialog(const TaskMessage& message, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_buttons(message.buttons)
{
    setObjectName("TaskDialog");
    setWindowTitle(message.title);
    setModal(true);

    auto* body = new QHBoxLayout;
    const QIcon icon = IconOf(message.icon, style());
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel;
        iconLabel->setObjectName("imgIcon");
        iconLabel->setPixmap(icon.pixmap(32, 32));
        iconLabel->setAlignment(Qt::AlignTop);
        body->addWidget(iconLabel);
    }
    auto* texts = new QVBoxLayout;
    if (!message.instruction.isEmpty()) {
        QLabel* instruction = TextLabel("lblInstruction", PlainLines(message.instruction));
        QFont large = instruction->font();
        large.setPointSizeF(large.pointSizeF() * 1.4);
        instruction->setFont(large);
        instruction->setStyleSheet("color: #003399;");
        texts->addWidget(instruction);
    }
    QLabel* content = TextLabel("lblContent", PlainLines(message.content));
    texts->addWidget(content);
    texts->addStretch();
    body->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const TaskButton& b : TaskButtonsOf(message.buttons)) {
        auto* push = new QPushButton(b.caption);
        push->setObjectName("btn" + b.caption);
        push->setProperty("taskResult", b.result);
        // With autoDefault off, the default role stays with the button chosen by defaultButton
        // instead of moving along with the focus.
        push->setAutoDefault(false);
        push->setDefault(b.result == message.defaultButton);
        // The result is captured by value because b is gone once the loop has moved on.
        connect(push, &QPushButton::clicked, this, [this, result = b.result] { done(result); });
        buttons->addWidget(push);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    setMaximumWidth(640);
    // keepToScreen compares the dialog's height, so the size has to be settled before it is
    // called.
    adjustSize();
    keepToScreen(content, texts);

    // The search for a button goes through the dialog's children, and the buttons became children
    // only when their layout was added above.
    for (const TaskButton& b : TaskButtonsOf(message.buttons))
        if (b.result == message.defaultButton)
            button(b.button)->setFocus(Qt::OtherFocusReason);
}

// A text taller than the screen allows (a long list of names, say) scrolls inside the dialog, so
// that the dialog and its buttons stay on the screen.
void TaskDialog::keepToScreen(QLabel* content, QBoxLayout* texts)
{
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    if (!screen)
        return;
    // Room for the window's title bar and frame, which the window system adds.
    const int highest = screen->availableGeometry().height() * 4 / 5;
    // On a screen with 1000 usable pixels the limit is 800; a dialog up to that height keeps its
    // plain label.
    if (height() <= highest)
        return;
    auto* scroll = new QScrollArea;
    scroll->setObjectName("sbContent");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // replaceWidget returns the old layout item, which is the caller's to delete. The label itself
    // lives on and is given to the scroll area below.
    delete texts->replaceWidget(content, scroll);
    texts->setStretchFactor(scroll, 1);
    scroll->setWidget(content);
    layout()->activate(); // the dialog's least height is now the scroll area's
    resize(width(), highest);
}

QPushButton* TaskDialog::button(TCommonButton which) const
{
    // Returns in the first pass, so of a set of several buttons just the first is looked up; an
    // empty set gives nullptr.
    for (const TaskButton& b : TaskButtonsOf(which))
        return findChild<QPushButton*>("btn" + b.caption);
    return nullptr;
}

void TaskDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_centreArea.isValid()) {
        QRect frame = frameGeometry();
        frame.moveCenter(m_centreArea.center());
        // Centred on a window near the screen's edge, it still keeps to the screen.
        if (const QScreen* s = screen()) {
            const QRect room = s->availableGeometry();
            // Right and bottom are limited first, left and top last, so a dialog larger than the
            // room keeps its title bar in view. With a room from 0 to 999, a frame from 800 to
            // 1199 moves to 600 to 999.
            frame.moveBottomRight(QPoint(std::min(frame.right(), room.right()), std::min(frame.bottom(), room.bottom())));
            frame.moveTopLeft(QPoint(std::max(frame.left(), room.left()), std::max(frame.top(), room.top())));
        }
        move(frame.topLeft());
    }
}

void TaskDialog::reject()
{
    // Passing the button's own result to done makes Escape return the same value as a press of
    // that button. Cancel wins when both are there.
    if (m_buttons & cbCancel)
        done(mrCancel);
    else if (m_buttons & cbClose)
        done(mrClose);
}

QWidget* TaskDialogPresenter::ownerWindow() const
{
    // The active window may itself be a dialog, and the message then belongs to that one. The main
    // window is held by a QPointer, which turns null if the window is destroyed.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return m_mainWindow;
}

int TaskDialogPresenter::present(const TaskMessage& message)
{
    QWidget* owner = ownerWindow();
    TaskDialog dialog(message, owner);
    // Without an owner or a screen the rectangle stays invalid, and showEvent then leaves the
    // position alone.
    const QRect area = owner ? owner->frameGeometry()
                             : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                              : QRect());
    dialog.setCentreArea(area);
    return dialog.exec();
}

} // namespace platform::ui
