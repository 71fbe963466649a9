/*
 * Finds the word at the editor's cursor, looks it up in the checker's thesaurus and writes the
 * chosen synonym back over it. LookUp fills the meanings, selecting a meaning fills its synonyms
 * through showSynonyms, and accept replaces the word. The position of the word is read once, on
 * opening, so the editor must outlive the dialog and its text must stay unchanged until then.
 */
#include "desktop/core/views/ThesaurusDialog.h"
#include "desktop/core/views/SpellCheckEditors.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TThesaurusDialog::TThesaurusDialog(QWidget* editor, TSpellChecker& checker, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_checker(checker)
{
    setObjectName(QStringLiteral("frmThesaurus"));
    setWindowTitle(QStringLiteral("Thesaurus"));
    const EditorText text = ReadEditorText(editor);
    // For "big" in "a big dog" the span is start 2, length 3. Looking up another word later leaves
    // it alone, so a replacement still lands on the word the dialog was opened for.
    m_span = WordAt(text.text, text.cursor);
    edtWord = new QLineEdit(text.text.mid(m_span.start, m_span.length), this);
    btnLookUp = new QPushButton(QStringLiteral("Look Up"), this);
    lstMeanings = new QListWidget(this);
    lstSynonyms = new QListWidget(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    btnReplace = buttons->addButton(QStringLiteral("Replace"), QDialogButtonBox::AcceptRole);
    // Without a word at the cursor there is nothing to replace, but words typed by hand can still
    // be looked up.
    btnReplace->setEnabled(m_span.length > 0);

    auto* word = new QHBoxLayout;
    word->addWidget(new QLabel(QStringLiteral("Word:"), this));
    word->addWidget(edtWord, 1);
    word->addWidget(btnLookUp);
    auto* lists = new QHBoxLayout;
    auto* meanings = new QVBoxLayout;
    meanings->addWidget(new QLabel(QStringLiteral("Meanings:"), this));
    meanings->addWidget(lstMeanings);
    auto* synonyms = new QVBoxLayout;
    synonyms->addWidget(new QLabel(QStringLiteral("Synonyms:"), this));
    synonyms->addWidget(lstSynonyms);
    lists->addLayout(meanings);
    lists->addLayout(synonyms);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(word);
    layout->addLayout(lists, 1);
    layout->addWidget(buttons);

    connect(btnLookUp, &QPushButton::clicked, this, &TThesaurusDialog::LookUp);
    connect(edtWord, &QLineEdit::returnPressed, this, &TThesaurusDialog::LookUp);
    connect(lstMeanings, &QListWidget::currentRowChanged, this, &TThesaurusDialog::showSynonyms);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(520, 320);
    // Runs after the connections are made, because the first meaning's synonyms appear only
    // through currentRowChanged.
    LookUp();
}

void TThesaurusDialog::LookUp()
{
    m_meanings = m_checker.Thesaurus(edtWord->text());
    // Both lists are emptied here: when the word has no meanings, no row is selected below and
    // nothing else would remove the old synonyms.
    lstMeanings->clear();
    lstSynonyms->clear();
    for (const ThesaurusMeaning& meaning : m_meanings)
        lstMeanings->addItem(meaning.definition);
    if (!m_meanings.isEmpty())
        lstMeanings->setCurrentRow(0);
}

void TThesaurusDialog::showSynonyms(int meaning)
{
    lstSynonyms->clear();
    // The list reports row -1 when it has no current item.
    if (meaning < 0 || meaning >= m_meanings.size())
        return;
    lstSynonyms->addItems(m_meanings[meaning].synonyms);
    if (lstSynonyms->count() > 0)
        lstSynonyms->setCurrentRow(0);
}

void TThesaurusDialog::accept()
{
    const QListWidgetItem* chosen = lstSynonyms->currentItem();
    // With no synonym selected or no word at the cursor, the dialog closes and leaves the editor's
    // text untouched.
    if (chosen && m_span.length > 0)
        ReplaceEditorText(m_editor, m_span, SynonymWord(chosen->text()));
    QDialog::accept();
}

QWidget* MakeThesaurusDialog(QWidget* focused, TSpellChecker& checker, QWidget* parent)
{
    if (!IsTextEditor(focused))
        return nullptr;
    return new TThesaurusDialog(focused, checker, parent);
}

} // namespace desktop
