#pragma once
#include "desktop/core/Spelling.h"

#include <QObject>
#include <QPoint>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace desktop {

// Spell checking as the user types in text controls (QLineEdit, QTextEdit, QPlainTextEdit): misspelt
// words are underlined in the multi-line controls, and the context menu of a misspelt word offers
// the checker's suggestions.

// Starts checking the control (the entry windows do this for their note fields when created).
void CheckSpellingAsYouType(QWidget* editor, TSpellChecker& checker = zynSpell());
// Stops checking it (the windows do this when they close).
void StopCheckingSpelling(QWidget* editor);

// A text control's text with the cursor position.
struct EditorText {
    QString text;
    int cursor = 0;
};
bool IsTextEditor(const QWidget* widget);
EditorText ReadEditorText(const QWidget* editor);
// Replaces that part of the control's text (undoable like typing).
void ReplaceEditorText(QWidget* editor, const WordSpan& span, const QString& text);

// The suggestion menu as a popup menu of the program: the checker's entries become items of the
// popup, the user's choice comes back as the chosen word and action.
class TSpellPopup : public QObject {
    Q_OBJECT
public:
    // A new popup owned by `owner`.
    QMenu* zynSpellPopupCreateMenu(QWidget* owner);
    // Adds one entry: "-" only marks that the next entry starts a group; an entry with children
    // becomes a sub-menu (returned); any other a button in `subMenu` or else the popup (returned).
    QObject* zynSpellPopupAddMenuItem(const SpellMenuEntry& entry, QMenu* subMenu = nullptr);
    // Shows the popup at the screen position; false when nothing was chosen.
    bool zynSpellPopupDoMenu(const QPoint& screenPos, QString& word, int& action);
    void SpellItemClick(QAction* item);
    // Adds the entries (and their children) one by one through zynSpellPopupAddMenuItem.
    void AddEntries(const QList<SpellMenuEntry>& entries, QMenu* subMenu = nullptr);

private:

    QMenu* m_popup = nullptr;
    QString m_chosenWord;
    int m_chosenAction = saNone;
    bool m_beginGroup = false;
};

// The suggestion menu of the misspelt word at `position` in the control, and what the user chose
// done: the word replaced, ignored or added. Other places show the control's own menu.
void ShowSpellMenu(QWidget* editor, TSpellChecker& checker, const QPoint& screenPos, int position);

} // namespace desktop
