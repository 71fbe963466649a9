#pragma once
// The copy of a timesheet entry without its dialog: the entry copied, the values the user may change
// (employee, bill number, date, times, work text), the checks and questions before the copy, and the
// copy itself, written through the timesheet window's rules so that it is rated and cut like any save.
#include "desktop/timecapture/TSEntry.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace desktop {

// What the dialog shows and the copy takes over.
struct TSCopyValues {
    QString employeeId;
    QString billNo;
    Nullable<QDate> workDate;
    Nullable<QTime> timeStart;
    Nullable<QTime> timeEnd;
    QString notes; // becomes the copy's "Work carried out"
};

class TSCopy {
public:
    // Reads the entry and its notes; the values start as the entry's own. Raises when the database
    // cannot be read.
    void LoadEntry(qint64 id);
    bool found() const { return !m_source.isEmpty(); }
    const EntryRecord& source() const { return m_source; }

    TSCopyValues values;

    // "Copy Timesheet...", first the checks and questions: false when one stops the copy (nothing is
    // written; the dialog stays open). A bill number assigned on the way is put into values.
    bool Check();
    // Then the copy, saved through the window's rules, with its outcome shown: true when it is
    // written; false when the rules refused it or the write failed, and then nothing of it is written.
    bool Write(TSEntry& window);

    // The new entry as it goes into the pipeline: the window's new-entry defaults, every column of
    // the source but its key, the values, and the marks of a fresh entry (not ready, unbilled, no
    // minimum charge, not after hours, rate and prompt-payment value 0). No internal notes.
    EntryRecord MakeCopy(TSEntry& window) const;

private:
    bool checked(); // Check, raising when the database fails

    EntryRecord m_source;
};

} // namespace desktop
