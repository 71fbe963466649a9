#pragma once
#include "desktop/core/MasterTable.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace desktop {

// The users and employees (ZYNUSERS) as the users window edits them.
// After a post the row's log-in id gets a server user when it has none and the save is one that
// makes a log-in: a new row, a changed log-in id, an employee enabled again, or a retry after a
// failed creation. Disabled employees never get one, and a later plain save never re-creates a
// server user that an administrator removed.
class TUserList : public MasterTable {
public:
    TUserList();
    // The lines of the web user file for the enabled users with a web password, in list order.
    QStringList WebUserLines();

private:
    void rememberBeforePost(platform::firebird::Dataset& d);
    void addServerUser(platform::firebird::Dataset& d);
    void grantProgramRole(const QString& crmId);

    bool m_inserting = false;
    QString m_crmIdBefore;
    bool m_enabledBefore = false;
    QSet<qint64> m_retry; // user keys whose server user could not be created
};

// One line of the web user file: log-in id, realm and the digest of both with the password.
QString WebUserLine(const QString& crmId, const QString& password);
// Writes the lines (CR LF after each) to the file, replacing it; a name without an extension gets
// ".txt". Returns the file written; raises EZYNError when it cannot be written.
QString SaveWebUserFile(QString fileName, const QStringList& lines);

// The billable commitments of one user (the commitment dialog).
class TEmpCommitList : public MasterTable {
public:
    TEmpCommitList();
    void SetUser(qint64 userKey);

private:
    qint64 m_user = 0;
};

// The employee chooser: the enabled users (ID, EMPID, FULLNAME) ordered by EMPID.
QString EnabledEmployeesSQL();

// The rates of one employee (the employee rates window): choosing, then editing one employee.
class TEmployeeRateList : public MasterTable {
public:
    TEmployeeRateList();
    // Opens the rates of the user; false (and nothing changes) when no user is given.
    bool LoadRates(qint64 userKey);
    // Posts a pending row and closes the rates.
    void EndUpdate();
    bool Editing() const { return m_data.Active(); }

private:
    qint64 m_user = 0;
};

// The code list a rate row offers: non-blocked activity codes for rate type 1, otherwise
// non-blocked expense codes, as CODE and DESCRIPTION ordered by code.
QString RateCodeListSQL(int rateType);
// The description of a rate's code: the expense code's when the type is not 1, else the
// activity's; empty when there is no such code.
QString RateCodeDescription(int rateType, const QString& code);

} // namespace desktop
