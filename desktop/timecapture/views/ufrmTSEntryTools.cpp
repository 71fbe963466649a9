// The timesheet window's phrase bar and tools: the parts of TfrmTSEntry that work on the current
// entry from beside its editors.
#include "desktop/timecapture/views/ufrmTSEntry.h"

#include "desktop/timecapture/Phrases.h"
#include "desktop/timecapture/views/PhraseBar.h"

#include <QBoxLayout>
#include <QPlainTextEdit>

namespace desktop {

void TfrmTSEntry::buildTools(QBoxLayout* root, QBoxLayout* /*buttons*/)
{
    m_phraseBar = new PhraseBar(this);
    root->addWidget(m_phraseBar);
    connect(m_phraseBar, &PhraseBar::phraseClicked, this, [this](const QString& phrase) { PhraseButtonClick(phrase); });
    m_phraseBar->LoadQuickTextBar();
}

void TfrmTSEntry::PhraseButtonClick(const QString& phrase)
{
    QPlainTextEdit* memo = focusWidget() == m_notes ? m_notes : focusWidget() == m_workText ? m_workText : nullptr;
    if (!memo || m_entry.isEmpty())
        return;
    const bool wasEditing = m_editing;
    memo->setPlainText(AppendPhrase(memo->toPlainText(), phrase));
    memo->moveCursor(QTextCursor::End);
    m_entry.notes = m_notes->toPlainText();
    m_entry.workText = m_workText->toPlainText();
    m_editing = true;
    // An entry not written yet takes its notes with it when it is saved: a notes row of its own
    // would be left behind if the entry were cancelled.
    if (!m_entry.stored)
        return;
    try {
        WriteEntryNotes(m_entry.ID, m_entry.notes, m_entry.workText);
        m_editing = wasEditing;
    } catch (const std::exception&) {
        // Not written now: the entry stays in edit and its next save writes the notes with it.
    }
}

} // namespace desktop
