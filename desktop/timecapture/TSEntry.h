#pragma once
// The timesheet window without its widgets: the employee whose unbilled entries are shown, the day
// list, the look-up lists, new-entry defaults, the bill-number assignment, the account checks, delete
// and the day-list panel width kept in "vozurev.ini". Saves go through the posting pipeline.
#include "desktop/timecapture/EntryPosting.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

namespace desktop {

// One line of the day list.
struct DayListRow {
    qint64 id = 0;
    QDate workDate;
    QTime start, end;
    QString name;          // the customer
    QString rateDescr;     // the code's description
    QString rateTypeDescr; // "Activity", "Expense", "Admin"
    int rateType = 0;
    double billTotal = 0;  // QTY * RATE
};

// One choice of a look-up list.
struct LookupItem {
    QVariant key;
    QString code;
    QString description;
    QStringList more; // further columns of the look-up (a rate code's unit and tax code)
};

class TSEntry {
public:
    explicit TSEntry(QString employeeId = {}, QString employeeName = {});

    QString EmployeeID;
    QString EmployeeName;
    bool noEmployee() const { return m_noEmployee; }

    // On show: the given employee, else the logged-in user's; false when there is none.
    bool LoadEmployee();
    // The employee chosen in the finder becomes the window's.
    void SwitchEmployee(const QString& employeeId);

    // The employee's unbilled entries, newest day first, then activities, admin, expenses.
    QList<DayListRow> DayList() const;
    // A new entry of the employee for today, with its key already drawn.
    EntryRecord NewEntry();

    QList<LookupItem> RateCodes(int rateType) const;
    QList<LookupItem> TaxCodes(const QDate& date) const;
    QList<LookupItem> Projects(const QString& account) const;
    QList<LookupItem> Stages(qint64 projectId) const;

    // Remembers a non-empty bill number met in the entries or typed.
    void SeeBillNo(const QString& billNo);
    const QString& lastBillNo() const { return m_lastBillNo; }
    // "Assign next Bill Nr...": the last bill number seen when the user wants it, else the next one.
    void AssignNextBillNo(EntryRecord& e);

    // The account as the customer row keeps it: accounts are typed in upper case, and one kept in
    // another case (made before accounts were, or taken from a ledger) is found whatever the case
    // typed, unless two accounts differ only by case and the typed one names neither exactly. The
    // typed account, trimmed, when no customer has it.
    static QString StoredAccount(const QString& typed);
    // Leaving the account editor: false after "Account number entered is not valid"; a group account
    // gets its notice.
    bool CheckAccount(const QString& account) const;
    static bool ShowsBlocked(const QString& account);

    // "Delete Entry...": asks, then runs the delete rule; true when the entry is gone.
    bool DeleteEntry(qint64 id);
    // "Hello, would you like to create an empty timesheet now"
    static bool OfferNewEntry();
    // Tells a log-in without an employee what to set up before time can be recorded.
    static void ShowNoEmployeeAdvice();

    static int LoadPanelWidth();
    static void SavePanelWidth(int width);

    EntryPosting& posting() { return m_posting; }

private:
    bool m_noEmployee = false;
    QString m_lastBillNo;
    EntryPosting m_posting;
};

} // namespace desktop
