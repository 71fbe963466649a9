/*
 * Supplies the table rules for brackets and phrases, the pick list of brackets, and the reading
 * and storing behind the phrase bar. The two specs are plain data with callbacks for a MasterTable
 * to run. Lists are read through CoreReads or TransRead, while the notes write goes through
 * TransWrite. AppendPhrase only builds text, so a clicked phrase reaches the database when its
 * result is passed to WriteEntryNotes.
 */
#include "desktop/timecapture/Phrases.h"

#include "desktop/core/BillingEntry.h"
#include "desktop/core/ufbData.h"
#include "maker/ZYNCommon.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::Query;

MasterTableSpec BracketListSpec()
{
    return {
        .selectSQL = QStringLiteral("SELECT ID, BRACKETNAME, ORDERSEQ, BLOCKED FROM TXTBRACKETS ORDER BY ORDERSEQ, BRACKETNAME"),
        .tableName = QStringLiteral("TXTBRACKETS"),
        .keyField = QStringLiteral("ID"),
        .deleteQuestion = QStringLiteral("Delete the selected bracket. Are you sure"),
        .deleteGuard =
            [](const Dataset& d) {
                // One matching phrase settles the question, so the query stops at the first row. A
                // non-empty return text refuses the delete and is its reason; an empty one lets it
                // go ahead.
                const bool used = CoreReads().First(QStringLiteral("SELECT ID FROM QUICKTXT WHERE BRACKETID = :BRACKETID ROWS 1"),
                                                    {{QStringLiteral("BRACKETID"), d.FieldByName(QStringLiteral("ID")).Value()}},
                                                    [](const Query& q) { return !q.Eof(); });
                return used ? QStringLiteral("Sorry, this bracket is assigned to at least one quick text entry\r\r"
                                             "Please remove the quick text entries before removing this bracket")
                            : QString();
            },
        .deleteNoPreselected = true,
    };
}

MasterTableSpec PhraseListSpec()
{
    // The LEFT JOIN keeps phrases without a bracket in the list; an inner join would hide them.
    return {
        .selectSQL = QStringLiteral("SELECT Q.ID, Q.TEXTCODE, Q.BRACKETID, Q.ORDERSEQ, B.BRACKETNAME FROM QUICKTXT Q "
                                    "LEFT JOIN TXTBRACKETS B ON B.ID = Q.BRACKETID ORDER BY Q.BRACKETID, Q.ORDERSEQ"),
        .tableName = QStringLiteral("QUICKTXT"),
        .keyField = QStringLiteral("ID"),
        .newRow = [](Dataset& d) { d.SetField(QStringLiteral("ID"), maker::NewGuidKey()); },
        .deleteQuestion = QStringLiteral("Delete the selected Text / phrase. Are you sure"),
        .deleteNoPreselected = true,
    };
}

PickList OfferedBrackets()
{
    return ReadPickList(fbData().zynDB, fbData().TransRead,
                        QStringLiteral("SELECT ID, BRACKETNAME FROM TXTBRACKETS WHERE BLOCKED = 0 ORDER BY ORDERSEQ, BRACKETNAME"));
}

QList<PhrasePanel> ReadPhrasePanels()
{
    QList<PhrasePanel> panels;
    CoreReads().Rows(QStringLiteral("SELECT A.TEXTCODE, B.BRACKETNAME FROM QUICKTXT A "
                                    "LEFT OUTER JOIN TXTBRACKETS B ON B.ID = A.BRACKETID "
                                    "ORDER BY B.ORDERSEQ, B.BRACKETNAME, A.ORDERSEQ, A.TEXTCODE"),
                     {}, [&](const Query& q) {
                         // Grouping goes by title, not by bracket ID: brackets titled "Fees" and
                         // "Fees " share one panel.
                         const QString bracket = q.Fields(1).AsString().trimmed();
                         auto panel = std::find_if(panels.begin(), panels.end(), [&](const PhrasePanel& p) { return p.caption == bracket; });
                         // Inserting may move the list's storage, so the iterator is replaced by
                         // the one insert returns before it is used below.
                         if (panel == panels.end())
                             panel = panels.insert(panels.end(), PhrasePanel{bracket, {}});
                         panel->phrases << q.Fields(0).AsString();
                     });
    return panels;
}

QString AppendPhrase(const QString& notes, const QString& phrase)
{
    // The trailing blank separates this phrase from the next: "" and " Call " give "Call ", then
    // "client" gives "Call client ". The existing notes are taken untrimmed.
    return notes + phrase.trimmed() + QLatin1Char(' ');
}

void WriteEntryNotes(qint64 entryId, const QString& notes, const QString& workText)
{
    auto& tr = fbData().TransWrite;
    // Both texts are saved inside one transaction, the same one that SaveBillingNotes receives.
    platform::firebird::InTransaction(tr, [&] { SaveBillingNotes(tr, entryId, notes, workText); });
}

} // namespace desktop
