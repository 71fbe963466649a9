#pragma once
#include "desktop/core/MasterTable.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace desktop {

// The standard e-mail attachments (EMLATTACHMENT): a two-level list of parents (MAINID -1; a single
// file or the head of a group) and their children (MAINID = the parent's SUBID). A queued e-mail
// that names a parent sends it with its unblocked children; one that names a child sends that child.

inline const QString kAttachmentDeleteQuestion = QStringLiteral("Delete the selected attachment file");
inline const QString kAttachmentChildrenFirst = QStringLiteral("Please delete the child attachments before deleting the parent entry");
inline const QString kAttachmentNoParent = QStringLiteral("Please add or select a parent entry before adding a child attachment.");

// One entry of the tree.
struct AttachmentEntry {
    qint64 mainId = -1;
    qint64 subId = 0;
    QString details;
    bool blocked = false;
};

class EmailAttachments : public MasterTable {
public:
    EmailAttachments();

    // The rows as the tree shows them: parents, each followed by its children, in the locale's order
    // of DETAILS; a child whose parent is gone is listed as a parent so that it can be seen and
    // removed. The row being edited shows as it stands.
    QList<AttachmentEntry> Entries();

    // The entry the dataset stands on; false when the entry is not there (any more).
    bool MoveToEntry(qint64 subId);
    // The parent under which "Add Child" adds: a parent's own SUBID, a child's MAINID; 0 when none.
    qint64 currentParent() const { return m_currentParent; }
    // Follows the current row: called after every move.
    void FollowCurrentRow();

    // Appends a parent and posts it; it becomes the current parent. False when the post was refused.
    bool AddParent();
    // Posts a pending edit, then appends a child of the current parent and posts it. Without a parent
    // the user is told and nothing is added. False when nothing was added.
    bool AddChild();
    // Stores a chosen file (in the form other workstations reach it) into the current row and posts.
    bool SetAttachmentFile(const QString& path);
    // Puts a typed file into the current row (posted with the row).
    void SetAttachmentText(const QString& text);

private:
    // Once the row is posted with the file given in this window, the file's folder becomes one this
    // workstation sends standard attachments from (Attachment_Folders): a file some other database
    // user put into a row is not.
    void keepChosenFolder(const platform::firebird::Dataset& row);
    void choose(const QString& file);
    bool hasRow() const; // a row to put a file into
    bool appendPosted(qint64 mainId);
    AttachmentEntry currentEntry() const;
    qint64 m_currentParent = 0;
    qint64 m_chosenRow = 0; // the row given a file in this window, and the file
    QString m_chosen;
    QList<AttachmentEntry> m_rows; // the rows as last read while nothing was being edited
};

} // namespace desktop
