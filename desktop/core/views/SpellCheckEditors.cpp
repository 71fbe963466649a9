/*
 * Adds spell checking to line edits and text edits. CheckSpellingAsYouType hangs a SpellAttachment
 * on the editor, which underlines misspelt words through a highlighter where the editor has a
 * QTextDocument and sends context menu requests to ShowSpellMenu. That function finds the word at
 * the place clicked, offers suggestions through TSpellPopup, and either replaces the word or
 * passes it to the checker. The checker is held by reference throughout, so it must outlive the
 * checking of each editor.
 */
#include "desktop/core/views/SpellCheckEditors.h"

#include "maker/zynTaskDialog.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace desktop {

namespace {

// The attachment is found again by this object name among the editor's direct children, so no
// other child may bear it.
const char* const kAttachment = "zynSpellAttachment";

// Underlines the misspelt words of a document.
class SpellHighlighter : public QSyntaxHighlighter {
public:
    SpellHighlighter(QTextDocument* document, TSpellChecker& checker) : QSyntaxHighlighter(document), m_checker(checker)
    {
        m_misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        m_misspelt.setUnderlineColor(Qt::red);
    }

protected:
    // Called by Qt for one text block at a time. The underline is display formatting and does not
    // change the document's contents.
    void highlightBlock(const QString& text) override
    {
        for (const WordSpan& w : m_checker.Words(text))
            if (!m_checker.IsCorrect(text.mid(w.start, w.length)))
                setFormat(w.start, w.length, m_misspelt);
    }

private:
    TSpellChecker& m_checker;
    QTextCharFormat m_misspelt;
};

// A line edit has no document and gives nullptr, so it gets the spelling menu but no underlines.
QTextDocument* documentOf(QWidget* editor)
{
    if (auto* edit = qobject_cast<QTextEdit*>(editor))
        return edit->document();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        return plain->document();
    return nullptr;
}

// The editor must be one of the three kinds IsTextEditor accepts: the last cast is used without a
// test.
int positionAt(QWidget* editor, const QPoint& pos)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->cursorPositionAt(pos);
    if (auto* edit = qobject_cast<QTextEdit*>(editor))
        return edit->cursorForPosition(pos).position();
    return qobject_cast<QPlainTextEdit*>(editor)->cursorForPosition(pos).position();
}

void showStandardMenu(QWidget* editor, const QPoint& screenPos)
{
    QMenu* menu = nullptr;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        menu = line->createStandardContextMenu();
    else if (auto* edit = qobject_cast<QTextEdit*>(editor))
        menu = edit->createStandardContextMenu();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        menu = plain->createStandardContextMenu();
    if (!menu)
        return;
    menu->exec(screenPos);
    // Qt leaves a menu made by createStandardContextMenu to the caller, so it is deleted once exec
    // returns.
    delete menu;
}

// Lives as a child of the control while it is checked; its end ends the checking.
class SpellAttachment : public QObject {
public:
    SpellAttachment(QWidget* editor, TSpellChecker& checker) : QObject(editor)
    {
        setObjectName(QString::fromLatin1(kAttachment));
        if (QTextDocument* document = documentOf(editor))
            m_highlighter = new SpellHighlighter(document, checker);
        // The editor's own policy is kept for Detach. With the custom policy Qt emits
        // customContextMenuRequested instead of showing its own menu.
        m_policy = editor->contextMenuPolicy();
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, this, [editor, &checker](const QPoint& pos) {
            // scroll areas report the place in their viewport
            const auto* area = qobject_cast<QAbstractScrollArea*>(editor);
            const QWidget* origin = area ? area->viewport() : editor;
            // The screen place is worked out from the viewport, while positionAt gets the position
            // unchanged, since cursorForPosition also counts from the viewport.
            ShowSpellMenu(editor, checker, origin->mapToGlobal(pos), positionAt(editor, pos));
        });
    }
    // Needed when checking stops while the editor lives on. If the editor is destroyed, the
    // attachment goes with it as its child and no policy is put back.
    void Detach(QWidget* editor)
    {
        editor->setContextMenuPolicy(m_policy);
        // The highlighter belongs to the document; if that went first, the QPointer is null and
        // the delete does nothing.
        delete m_highlighter.data();
    }

private:
    QPointer<QSyntaxHighlighter> m_highlighter;
    Qt::ContextMenuPolicy m_policy = Qt::DefaultContextMenu;
};

} // namespace

// A null widget gives false, which CheckSpellingAsYouType relies on for its own null test.
bool IsTextEditor(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

EditorText ReadEditorText(const QWidget* editor)
{
    if (auto* line = qobject_cast<const QLineEdit*>(editor))
        return {line->text(), line->cursorPosition()};
    if (auto* edit = qobject_cast<const QTextEdit*>(editor))
        return {edit->toPlainText(), edit->textCursor().position()};
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(editor))
        return {plain->toPlainText(), plain->textCursor().position()};
    return {};
}

void ReplaceEditorText(QWidget* editor, const WordSpan& span, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Inserting into a line edit replaces the selection, so the word is selected first. The
        // branch for documents does the same with a cursor of its own: a span starting at 4 with
        // length 3 selects positions 4 to 7.
        line->setSelection(span.start, span.length);
        line->insert(text);
        return;
    }
    if (QTextDocument* document = documentOf(editor)) {
        QTextCursor cursor(document);
        cursor.setPosition(span.start);
        cursor.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }
}

void CheckSpellingAsYouType(QWidget* editor, TSpellChecker& checker)
{
    // A second call for the same editor does nothing, so the checker given first stays in use.
    if (!IsTextEditor(editor) || editor->findChild<QObject*>(QString::fromLatin1(kAttachment), Qt::FindDirectChildrenOnly))
        return;
    new SpellAttachment(editor, checker);
}

void StopCheckingSpelling(QWidget* editor)
{
    if (!editor)
        return;
    // The cast rests on the object name alone, as the class has no meta-object of its own to test
    // against.
    auto* attachment = static_cast<SpellAttachment*>(
        editor->findChild<QObject*>(QString::fromLatin1(kAttachment), Qt::FindDirectChildrenOnly));
    if (!attachment)
        return;
    attachment->Detach(editor);
    delete attachment;
}

// The caller owns the returned menu, though the owner widget is its parent as well. A separator
// still pending from an earlier menu is forgotten.
QMenu* TSpellPopup::zynSpellPopupCreateMenu(QWidget* owner)
{
    m_popup = new QMenu(owner);
    m_popup->setObjectName(QStringLiteral("zynSpellPopup"));
    m_beginGroup = false;
    return m_popup;
}

// Returns the new submenu for an entry with children, the action for a plain entry, and nullptr
// for "-". A "-" is just remembered and drawn before the next entry, so two in a row give one line
// and one at the end gives none.
QObject* TSpellPopup::zynSpellPopupAddMenuItem(const SpellMenuEntry& entry, QMenu* subMenu)
{
    m_chosenAction = saNone;
    if (entry.caption == QLatin1String("-")) {
        m_beginGroup = true;
        return nullptr;
    }
    QMenu* target = subMenu ? subMenu : m_popup;
    if (m_beginGroup)
        target->addSeparator();
    m_beginGroup = false;
    if (!entry.children.isEmpty()) {
        QMenu* menu = target->addMenu(entry.caption);
        menu->menuAction()->setData(entry.tag);
        return menu;
    }
    QAction* item = target->addAction(entry.caption);
    item->setEnabled(entry.enabled);
    // An entry without a positive tag is not connected, so choosing it counts as no choice.
    if (entry.tag > 0) {
        item->setData(entry.tag);
        connect(item, &QAction::triggered, this, [this, item] { SpellItemClick(item); });
    }
    return item;
}

void TSpellPopup::AddEntries(const QList<SpellMenuEntry>& entries, QMenu* subMenu)
{
    for (const SpellMenuEntry& entry : entries) {
        QObject* item = zynSpellPopupAddMenuItem(entry, subMenu);
        // The returned object tells the kinds apart: only a submenu passes this cast and has its
        // children added in turn.
        if (auto* menu = qobject_cast<QMenu*>(item))
            AddEntries(entry.children, menu);
    }
}

void TSpellPopup::SpellItemClick(QAction* item)
{
    // The caption doubles as the new word: for saReplace, ShowSpellMenu puts this text into the
    // editor.
    m_chosenWord = item->text();
    m_chosenAction = item->data().toInt();
}

bool TSpellPopup::zynSpellPopupDoMenu(const QPoint& screenPos, QString& word, int& action)
{
    // The last choice is cleared before the menu opens, so closing it without choosing returns
    // false.
    m_chosenWord.clear();
    m_chosenAction = saNone;
    m_popup->exec(screenPos);
    // Events still queued when the menu closes are handled before the choice is read.
    QApplication::processEvents();
    word = m_chosenWord;
    action = m_chosenAction;
    return action != saNone;
}

void ShowSpellMenu(QWidget* editor, TSpellChecker& checker, const QPoint& screenPos, int position)
{
    const EditorText text = ReadEditorText(editor);
    const WordSpan span = WordAt(text.text, position);
    const QString word = text.text.mid(span.start, span.length);
    const QList<WordSpan> checked = checker.Words(text.text);
    // The word must also be one the checker picks out of the text, recognised by its start. Any
    // other word, a correct one, or a place with no word gets the editor's standard menu.
    const bool isChecked = std::any_of(checked.cbegin(), checked.cend(), [&span](const WordSpan& w) { return w.start == span.start; });
    if (span.length == 0 || !isChecked || checker.IsCorrect(word)) {
        showStandardMenu(editor, screenPos);
        return;
    }
    TSpellPopup popup;
    // Declared after popup and so destroyed before it, as the menu's actions call back into popup.
    std::unique_ptr<QMenu> menu(popup.zynSpellPopupCreateMenu(editor));
    popup.AddEntries(SpellMenuEntries(checker.Suggestions(word)));
    QString chosen;
    int action = saNone;
    if (!popup.zynSpellPopupDoMenu(screenPos, chosen, action))
        return;
    try {
        if (action == saReplace)
            ReplaceEditorText(editor, span, chosen);
        else if (action == saIgnoreAll)
            checker.IgnoreAll(word);
        else if (action == saAdd)
            checker.AddWord(word);
    } catch (const std::exception& e) {
        // An exception from the checker or the replacement ends in this message, and the
        // highlighting below is still brought up to date.
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
    // Ignoring or adding a word affects each place it occurs, so the whole document is checked
    // again. The highlighter is found as a child of the document.
    if (QTextDocument* document = documentOf(editor))
        if (auto* highlighter = document->findChild<QSyntaxHighlighter*>())
            highlighter->rehighlight();
}

} // namespace desktop
