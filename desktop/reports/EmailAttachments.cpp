/*
 * Maintains the e-mail attachment table as a two-level tree of parents and children on top of
 * MasterTable. Entries turns the flat rows into display order, and MoveToEntry and
 * FollowCurrentRow keep m_currentParent in step with the selected row, which AddChild relies on.
 * Choosing a file goes through choose, which remembers the row and text; once the row is posted,
 * keepChosenFolder records the file's folder in this workstation's settings.
 */
#include "desktop/reports/EmailAttachments.h"

#include "desktop/core/MasterData.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"

#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"

#include <QFileInfo>

#include <algorithm>

namespace desktop {

using platform::firebird::Dataset;

namespace {

// The MAINID of a top-level entry; a child holds its parent's SUBID there.
constexpr qint64 kRoot = -1;

MasterTableSpec attachmentSpec()
{
    return {
        .selectSQL = QStringLiteral("SELECT * FROM EMLATTACHMENT ORDER BY DETAILS"),
        .tableName = QStringLiteral("EMLATTACHMENT"),
        .keyField = QStringLiteral("SUBID"),
        .generator = QStringLiteral("GEN_EMAILATTACHMENT"),
        .deleteQuestion = kAttachmentDeleteQuestion,
        .deleteGuard =
            [](const Dataset& row) {
                // Children pass without a query. A parent that still has rows under it yields
                // kAttachmentChildrenFirst, since deleting it would leave them without a parent.
                if (row.FieldByName(QStringLiteral("MAINID")).AsInt64() != kRoot)
                    return QString();
                const bool hasChildren = CoreReads().Any(QStringLiteral("SELECT MAINID FROM EMLATTACHMENT WHERE MAINID = :SUBID"),
                                                         {{QStringLiteral("SUBID"), row.FieldByName(QStringLiteral("SUBID")).Value()}});
                return hasChildren ? kAttachmentChildrenFirst : QString();
            },
        .deleteNoPreselected = true,
    };
}

} // namespace

EmailAttachments::EmailAttachments() : MasterTable(attachmentSpec())
{
    // Set here and not in attachmentSpec because the hook needs this object. It holds the object's
    // address, so it is valid only as long as the object lives there.
    m_spec.afterPost = [this](Dataset& row) { keepChosenFolder(row); };
}

void EmailAttachments::choose(const QString& file)
{
    if (!Editing(m_data))
        m_data.Edit();
    // An empty choice is stored as null, not as an empty text.
    m_data.SetField(QStringLiteral("ATTACHMENT"), file.isEmpty() ? QVariant() : QVariant(file));
    // Row and text are kept together so that keepChosenFolder can tell whether the posted row
    // still carries this choice.
    m_chosenRow = m_data.FieldByName(QStringLiteral("SUBID")).AsInt64();
    m_chosen = file;
}

void EmailAttachments::keepChosenFolder(const Dataset& row)
{
    const QString file = m_chosen.trimmed();
    // Both must match: posting another row, or this one after its text has changed, must not
    // record the folder.
    const bool given = row.FieldByName(QStringLiteral("SUBID")).AsInt64() == m_chosenRow
                       && row.FieldByName(QStringLiteral("ATTACHMENT")).AsString() == m_chosen;
    if (!given || file.isEmpty())
        return;
    // Cleared before the attempt, so posting the row again neither adds the folder twice nor
    // repeats the warning.
    m_chosen.clear();
    try {
        AddAttachmentFolder(SettingsFileName(), QFileInfo(file).absolutePath());
    } catch (const std::exception& e) {
        // The row is already posted, so a failure here becomes a warning and does not make the
        // save look failed.
        maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("The attachment is saved, but this workstation could not keep its folder as one "
                                              "it sends attachments from: ")
                                   + QString::fromUtf8(e.what()),
                               maker::cbOK, maker::tiWarning, 0);
    }
}

AttachmentEntry EmailAttachments::currentEntry() const
{
    return {m_data.FieldByName(QStringLiteral("MAINID")).AsInt64(), m_data.FieldByName(QStringLiteral("SUBID")).AsInt64(),
            m_data.FieldByName(QStringLiteral("DETAILS")).AsString(), m_data.FieldByName(QStringLiteral("BLOCKED")).AsInteger() == 1};
}

QList<AttachmentEntry> EmailAttachments::Entries()
{
    Dataset& d = m_data;
    if (!d.Active())
        return {};
    if (!Editing(d)) { // walking the rows would post a pending edit, so the rows are read only while none is
        m_rows.clear();
        // Reading moves the cursor, so the position is noted and restored; a negative one means
        // there was no current row.
        const int at = d.RecNo();
        for (int i = 0; i < d.RecordCount(); ++i) {
            d.MoveTo(i);
            m_rows.append(currentEntry());
        }
        if (at >= 0)
            d.MoveTo(at);
    }
    // During an edit this is the list from the last read without one, completed below with the
    // edited row.
    QList<AttachmentEntry> all = m_rows;
    if (Editing(d)) { // the row being edited as it stands now
        const AttachmentEntry edited = currentEntry();
        bool found = false;
        for (AttachmentEntry& e : all)
            if (e.subId == edited.subId) {
                e = edited;
                found = true;
            }
        // A newly inserted row is not in the earlier list yet.
        if (!found)
            all.append(edited);
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const AttachmentEntry& a, const AttachmentEntry& b) { return a.details.localeAwareCompare(b.details) < 0; });

    QList<AttachmentEntry> tree;
    // A child whose parent is missing counts as top level, so it still shows. With rows 1 (top), 2
    // (under 1) and 3 (under a missing 9), 3 gets a place of its own and 2 follows 1.
    const auto isParent = [&all](const AttachmentEntry& e) {
        if (e.mainId == kRoot)
            return true;
        for (const AttachmentEntry& p : all)
            if (p.mainId == kRoot && p.subId == e.mainId)
                return false;
        return true; // its parent is gone
    };
    for (const AttachmentEntry& parent : all) {
        if (!isParent(parent))
            continue;
        tree.append(parent);
        if (parent.mainId != kRoot)
            continue;
        // Walks the sorted list, so children come in the order of their details too.
        for (const AttachmentEntry& child : all)
            if (child.mainId == parent.subId)
                tree.append(child);
    }
    return tree;
}

bool EmailAttachments::MoveToEntry(qint64 subId)
{
    if (!m_data.Locate({QStringLiteral("SUBID")}, {subId}))
        return false;
    FollowCurrentRow();
    return true;
}

void EmailAttachments::FollowCurrentRow()
{
    if (!hasRow())
        return;
    const qint64 mainId = m_data.FieldByName(QStringLiteral("MAINID")).AsInt64();
    // With parent 5 or its child 8 current, the result is 5 either way, so a new child becomes a
    // sibling and not a third level.
    m_currentParent = mainId == kRoot ? m_data.FieldByName(QStringLiteral("SUBID")).AsInt64() : mainId;
}

bool EmailAttachments::appendPosted(qint64 mainId)
{
    m_data.Append();
    m_data.SetField(QStringLiteral("MAINID"), mainId);
    return Save();
}

bool EmailAttachments::AddParent()
{
    // Posts pending changes first; if that fails, no new row is started.
    if (!Save())
        return false;
    if (!appendPosted(kRoot))
        return false;
    FollowCurrentRow();
    return true;
}

bool EmailAttachments::AddChild()
{
    if (!Save())
        return false;
    if (m_currentParent <= 0) {
        ShowFailure(kAttachmentNoParent);
        return false;
    }
    // Copied first, because saving the new row may move m_currentParent.
    const qint64 parent = m_currentParent;
    const bool added = appendPosted(parent);
    m_currentParent = parent; // a child keeps the parent it was added under
    return added;
}

bool EmailAttachments::hasRow() const
{
    // A row being inserted counts even when the dataset has no record number for it.
    return m_data.Active() && (m_data.RecNo() >= 0 || m_data.state() == Dataset::State::Insert);
}

bool EmailAttachments::SetAttachmentFile(const QString& path)
{
    if (!hasRow())
        return false;
    // Converts the path before storing it and saves at once, while SetAttachmentText leaves the
    // edit pending.
    choose(maker::PathToUNC(path));
    return Save();
}

void EmailAttachments::SetAttachmentText(const QString& text)
{
    if (hasRow())
        choose(text);
}

} // namespace desktop
