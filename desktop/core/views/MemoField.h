#pragma once
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace desktop {

// A long text edited in a pop-up: the field shows the text's first line; the button, F2 or a
// double-click opens an editor 800 pixels wide with a vertical scroll bar, and closing it hands the
// whole text on. Typing in the field opens the editor with what was typed added at the end of the
// text, so that no keystroke is lost. Delete in the field clears the text; Enter moves on to the
// next control.
//
//   auto* body = new MemoField(QStringLiteral("Message Body Text"), this);
//   connect(body, &MemoField::valueEdited, this, [](const QString& text) { ... });
class MemoField : public QWidget {
    Q_OBJECT
public:
    explicit MemoField(const QString& caption, QWidget* parent = nullptr);

    // Shows the text without signalling an edit.
    void setText(const QString& text);
    QString text() const { return m_text; }
    // Opens the pop-up editor, with `typed` added at the end of the text; what it holds when it closes
    // is signalled when it changed.
    void openEditor(const QString& typed = QString());
    // The pop-up editor while it is open (tests type into it), else nullptr.
    QPlainTextEdit* popupEditor() const { return m_popupEdit; }

signals:
    void valueEdited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSummary();

    QString m_caption;
    QString m_text;
    QLineEdit* m_summary = nullptr;
    QToolButton* m_open = nullptr;
    QPlainTextEdit* m_popupEdit = nullptr;
};

} // namespace desktop
