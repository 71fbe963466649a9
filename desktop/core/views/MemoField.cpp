#include "desktop/core/views/MemoField.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace desktop {

namespace {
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

void MemoField::setText(const QString& text)
{
    m_text = text;
    showSummary();
}

void MemoField::showSummary()
{
    const QString first = m_text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0, QString::SectionSkipEmpty);
    m_summary->setText(m_text.contains(u'\n') || m_text.contains(u'\r') ? first + QStringLiteral(" ...") : first);
    m_summary->setCursorPosition(0);
}

void MemoField::openEditor(const QString& typed)
{
    if (!isEnabled())
        return;
    QDialog popup(this);
    popup.setWindowTitle(m_caption);
    auto* layout = new QVBoxLayout(&popup);
    m_popupEdit = new QPlainTextEdit(&popup);
    m_popupEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_popupEdit->setPlainText(m_text + typed);
    m_popupEdit->moveCursor(QTextCursor::End); // typing goes on where it began
    layout->addWidget(m_popupEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &popup);
    connect(buttons, &QDialogButtonBox::accepted, &popup, &QDialog::accept);
    layout->addWidget(buttons);
    popup.resize(kPopupWidth, kPopupHeight);
    popup.exec(); // closed in any way, the text is kept as typed
    const QString edited = m_popupEdit->toPlainText();
    m_popupEdit = nullptr;
    if (edited == m_text)
        return;
    setText(edited);
    emit valueEdited(edited);
}

bool MemoField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_summary && event->type() == QEvent::MouseButtonDblClick) {
        openEditor();
        return true;
    }
    if (watched == m_summary && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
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
        const auto* keys = static_cast<QKeyEvent*>(event);
        const bool command = keys->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!command && !keys->text().isEmpty() && keys->text().at(0).isPrint()) {
            openEditor(keys->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace desktop
