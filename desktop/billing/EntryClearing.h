#pragma once
// Clearing entries without a document: the entries are marked billed so that they leave every
// unbilled list, with no BILLINGDOCS row, no project actual and no number. Each clearing runs in one
// write transaction; a failure rolls it back and is raised to the caller.
//
//   EntryClearing clearing(fbData());
//   QList<ClearEntry> entries = clearing.LoadActivityAndExpenses(from, to); // to tick and untick
//   const int cleared = clearing.ClearEntries(ticked ids);
//   clearing.ClearAdmin(from, to);                                         // admin time of no customer
#include "desktop/core/BillingEntry.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

namespace desktop {

class TfbData;

// One unbilled activity or expense entry as the do-not-bill window lists it.
struct ClearEntry {
    bool flag = true; // "Flag as Billed"
    qint64 id = 0;
    QString billNo;
    QString reference;
    QString account;
    QString accountName;
    QString externalRef;
    QString empId;
    QString empName;
    QDate workDate;
    int billType = 0;
    int rateType = 0;
    Nullable<QTime> timeStart;
    Nullable<QTime> timeEnd;
    double hours = 0;
    double hoursNoCharge = 0;
    double qty = 0;
    double rate = 0;
    QString brief;

    double totalCharge() const { return qty * rate; }
};

// "Billable", "Do Not Charge", "Do Not Bill" by bill type (rate types: RateTypeText in BillReversal.h).
QString ClearBillTypeText(int billType);

class EntryClearing {
public:
    explicit EntryClearing(TfbData& data);

    // The unbilled (BILLED = 0) activity and expense entries worked from..to, every bill type, by
    // employee and work date.
    QList<ClearEntry> LoadActivityAndExpenses(const QDate& from, const QDate& to);
    // Marks the entries billed; gives the number of rows changed.
    int ClearEntries(const QList<qint64>& ids);
    // Marks billed the admin entries worked from..to that belong to no customer and are not billed
    // yet; gives the number of rows changed.
    int ClearAdmin(const QDate& from, const QDate& to);

private:
    TfbData& m_data;
};

} // namespace desktop
