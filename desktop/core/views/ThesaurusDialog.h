#pragma once
#include <QDialog>
#include <QList>

#include "desktop/core/Spelling.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace desktop {

// "Thesaurus": the meanings of the word at the cursor of a text control and their synonyms;
// "Replace" puts the chosen synonym in place of the word.
class TThesaurusDialog : public QDialog {
    Q_OBJECT
public:
    // `editor` is a QLineEdit, QTextEdit or QPlainTextEdit.
    TThesaurusDialog(QWidget* editor, TSpellChecker& checker, QWidget* parent = nullptr);

    QLineEdit* edtWord;
    QListWidget* lstMeanings;
    QListWidget* lstSynonyms;
    QPushButton* btnLookUp;
    QPushButton* btnReplace;

    void LookUp();
    void accept() override;

private:
    void showSynonyms(int meaning);

    QWidget* m_editor;
    TSpellChecker& m_checker;
    WordSpan m_span;
    QList<ThesaurusMeaning> m_meanings;
};

// The thesaurus for the focused control; nullptr when it is no text control.
QWidget* MakeThesaurusDialog(QWidget* focused, TSpellChecker& checker, QWidget* parent);

} // namespace desktop
