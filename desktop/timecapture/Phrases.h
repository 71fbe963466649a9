#pragma once
// Phrases and their brackets: the two lists' table rules (a bracket still holding phrases is not
// deleted; a phrase gets its key as soon as it starts), the rows of the timesheet window's phrase
// bar grouped into its panels, and the text a phrase click leaves in a notes editor.
#include "desktop/core/MasterData.h"
#include "desktop/core/MasterTable.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace desktop {

// "Quick Text Brackets": TXTBRACKETS by order and title; the database draws a new row's key.
MasterTableSpec BracketListSpec();
// "Quick Text": QUICKTXT by bracket and order; a new row's key is a fresh NewGuidKey.
MasterTableSpec PhraseListSpec();
// The brackets a phrase may be given: those not blocked, by order and title.
PickList OfferedBrackets();

// One panel of the phrase bar: its caption (the bracket's title, empty for phrases without one)
// and its phrases in the order they are shown.
struct PhrasePanel {
    QString caption;
    QStringList phrases;
};
// Every phrase with its bracket's title, blocked brackets included, grouped by the trimmed title;
// panels come in the order of their first phrase.
QList<PhrasePanel> ReadPhrasePanels();

// The notes text after a phrase was clicked into it: the phrase, trimmed, and one blank.
QString AppendPhrase(const QString& notes, const QString& phrase);
// Writes the texts of an entry's notes row at once (the row is made when missing).
void WriteEntryNotes(qint64 entryId, const QString& notes, const QString& workText);

} // namespace desktop
