#pragma once
// The Android timesheet import: the ticked rows of a device file become BILLING entries through the
// timesheet window's posting pipeline (EntryPosting in its device form: no questions, the row's own
// employee), and the device's pick lists are filled from the billing database.
//
// A transfer is all or nothing: every entry, its notes, its out-of-hours parts, its contract remainder
// rows and its bill reference are written in one transaction, committed once at the end; the device
// rows are marked as transferred in the device file in step with it, so a second transfer of the same
// rows (the same file, or a copy of it) skips them and says which.
//
// Device values are read in one fixed form, whatever the workstation's regional settings: dates
// "yyyy-MM-dd", times "HH:mm" or "HH:mm:ss", numbers with a point for decimals and no grouping.
// A row with a value in another form, an unknown or disabled employee, no rate code, or (for an
// activity or expense) no account is refused, with the reason, and written nowhere.
#include "desktop/timecapture/AndroidDeviceFile.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace desktop {

struct TransferOutcome {
    int transferred = 0;  // device rows written as entries
    QStringList skipped;  // rows transferred before, one line each
    QStringList refused;  // rows refused, one line each with its reason
};

class AndroidImport {
public:
    // Shown for the row being written ("E1 / 2026-03-02").
    std::function<void(const QString&)> status;

    // Writes the ticked rows of the loaded file at path. Raises on a failure of either database;
    // nothing of the transfer is kept then.
    TransferOutcome Transfer(const QString& path, const std::vector<DeviceTimesheetRow>& rows);
};

// "Row 3 (E1 / 2026-03-02)": a device row in messages.
QString DescribeDeviceRow(const DeviceTimesheetRow& row);

// The device's pick lists: every enabled employee (or, unless allEmployees, only the logged-in
// user's employee when there is one), then the activity, expense and admin codes not blocked.
std::vector<DeviceRateCode> DeviceDefaultLists(bool allEmployees);

// Activity code -> description, for showing the device's codes.
QHash<QString, QString> ActivityTitles();

} // namespace desktop
