#pragma once
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace desktop {

// A long text edited in a pop-up: the field shows the text's first line; the button, F2 or a
// double-click drops an editor 800 pixels wide with a vertical scroll bar below the field, and
// closing it (OK, Esc or a click elsewhere) hands the whole text on. Typing in the field opens the
// editor with what was typed added at the end of the text, or in its place when the whole field is
// selected (Ctrl+A). Delete in the field clears the text; Enter moves on to the next control.
//
// The editor is a pop-up of the field's own window, not a window of its own that the window
// manager has to activate first: the keys typed while it opens reach it, none is lost.
//
//   auto* body = new MemoField(QStringLiteral("Message Body Text"), this);
//   connect(body, &MemoField::valueEdited, this, [](const QString& text) { ... });
class MemoField : public QWidget {
    Q_OBJECT
public:
    explicit MemoField(const QString& caption, QWidget* parent = nullptr);
    ~MemoField() override;

    // Shows the text without signalling an edit.
    void setText(const QString& text);
    QString text() const { return m_text; }
    // Opens the pop-up editor holding the text with `typed` added at its end, or `typed` alone when
    // `replace`. It stays open while the user types; what it holds when it closes is signalled
    // when it changed.
    void openEditor(const QString& typed = QString(), bool replace = false);
    // The pop-up editor while it is open, else nullptr.
    QPlainTextEdit* popupEditor() const;
    // The pop-up itself while it is open (its OK button closes it), else nullptr.
    QWidget* popup() const { return m_popup; }

signals:
    void valueEdited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSummary();
    void editorClosed();
    void placePopup();
    bool wholeFieldSelected() const;

    QString m_caption;
    QString m_text;
    QLineEdit* m_summary = nullptr;
    QToolButton* m_open = nullptr;
    QPointer<QWidget> m_popup;
    QPlainTextEdit* m_popupEdit = nullptr;
};

} // namespace desktop
