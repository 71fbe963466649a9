/*
 * Holds the connection to the company database, its transactions and the six security datasets,
 * and carries a session from log-in to log-out. Connect opens the database, checks the user and
 * only then runs the work that follows a log-in, which ends with opening the security tables and
 * activating the security manager. Disconnect goes the other way: tables, open transactions,
 * connection. What the windows have to do is called through the functions in steps, which may be
 * left unset. Other code reaches the module through fbData and CoreReads, which use the instance
 * created last.
 */
#include "desktop/core/ufbData.h"
#include "desktop/core/BillingIndexes.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/Login.h"
#include "desktop/core/MailQueue.h"
#include "desktop/core/RunFiles.h"
#include "desktop/core/SchemaUpgrade.h"
#include "desktop/core/SecurityTables.h"

#include "maker/ZYNCommon.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"

#include <QDebug>
#include <QThread>

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::FbError;
using platform::firebird::Query;
using platform::firebird::TransactionKind;

namespace {
// Does not own the module: the constructor sets it and the destructor clears it.
TfbData* g_instance = nullptr;

// Calling an empty std::function throws, so a step that nobody has set is passed over here.
void runStep(const std::function<void()>& step)
{
    if (step)
        step();
}
} // namespace

// Throws instead of returning null, so callers need no check, but a TfbData must exist before the
// first call.
TfbData& fbData()
{
    if (!g_instance)
        throw FbError(QStringLiteral("The data module has not been created"));
    return *g_instance;
}

// Pass the open transaction to read what it has changed but not yet committed; without one the
// read goes through the shared TransRead.
platform::firebird::Reader CoreReads(platform::firebird::Transaction* within)
{
    TfbData& data = fbData();
    return platform::firebird::Reader(data.zynDB, within ? *within : data.TransRead);
}

// Nothing is opened yet; the members only learn their connection and transaction. The six datasets
// both read and write in TransPermission, which keeps their work apart from TransRead and
// TransWrite.
TfbData::TfbData()
    : TransRead(zynDB, TransactionKind::Read), TransWrite(zynDB, TransactionKind::Write),
      UpdateTrans(zynDB, TransactionKind::Write), TransPermission(zynDB, TransactionKind::Write),
      tblUserDetails(zynDB, TransPermission, TransPermission), tblUserAccess(zynDB, TransPermission, TransPermission),
      tblGroups(zynDB, TransPermission, TransPermission), tblGrpAccess(zynDB, TransPermission, TransPermission),
      tblGrpMember(zynDB, TransPermission, TransPermission), tblPermission(zynDB, TransPermission, TransPermission)
{
    prepareSecurityDatasets();
    g_instance = this;
}

TfbData::~TfbData()
{
    // Cleared only if it still points here: when a second module was created after this one,
    // destroying the first must leave the second in place.
    if (g_instance == this)
        g_instance = nullptr;
}

void TfbData::prepareSecurityDatasets()
{
    struct Spec {
        Dataset& ds;
        const char* sql;
        const char* table;
        QStringList keys;
    };
    // The parameters :CRMID and :GROUPNAME are filled in OpenSecurityTables, just before the
    // dataset is opened. Users without a CRMID are left out, as they have no log-in name. Access
    // and membership rows of groups have no single key column here, so two fields together name
    // the row.
    const Spec specs[] = {
        {tblUserDetails, "SELECT * FROM ZYNUSERS WHERE CRMID IS NOT NULL AND CRMID <> '' ORDER BY ID", "ZYNUSERS", {"ID"}},
        {tblUserAccess, "SELECT * FROM TBLUSERACCESS WHERE LOGINID = :CRMID", "TBLUSERACCESS", {"ID"}},
        {tblGroups, "SELECT * FROM TBLGROUPS", "TBLGROUPS", {"ID"}},
        {tblGrpAccess, "SELECT * FROM TBLGRPACCESS WHERE GROUPNAME = :GROUPNAME", "TBLGRPACCESS", {"GROUPNAME", "GRPPERMISSION"}},
        {tblGrpMember, "SELECT * FROM TBLGRPMEMBER", "TBLGRPMEMBER", {"USERNAME", "GROUPNAME"}},
        {tblPermission, "SELECT * FROM TBLPERMISSION", "TBLPERMISSION", {"ID"}},
    };
    for (const Spec& s : specs) {
        s.ds.SelectSQL = QString::fromLatin1(s.sql);
        s.ds.TableName = QString::fromLatin1(s.table);
        s.ds.KeyFields = s.keys;
        s.ds.AutoCommit = true;
    }
    // New security rows take a GUID text as their key.
    for (Dataset* ds : {&tblUserAccess, &tblGroups, &tblPermission})
        ds->OnNewRecord = [](Dataset& d) { d.SetField(QStringLiteral("ID"), maker::NewGuidText()); };
    // Deleting a group takes its permissions and memberships with it.
    tblGroups.BeforeDelete = [this](Dataset& d) {
        const QString group = d.FieldByName(QStringLiteral("GROUPNAME")).AsString().trimmed();
        try {
            // Runs in TransWrite, not in the datasets' TransPermission, so both deletes are
            // committed together before the group's own row is deleted.
            platform::firebird::InTransaction(TransWrite, [&] {
                for (const char* table : {"TBLGRPACCESS", "TBLGRPMEMBER"}) {
                    // A table name cannot be an SQL parameter, so it is put into the text; it
                    // comes only from the fixed list above, while the group name is passed as a
                    // parameter.
                    Query q(zynDB, TransWrite, QStringLiteral("DELETE FROM %1 WHERE GROUPNAME = :GROUPNAME").arg(QLatin1String(table)));
                    q.SetParam(QStringLiteral("GROUPNAME"), group);
                    q.ExecQuery();
                }
            });
        } catch (const FbError&) {
            // the group row goes all the same; its leftovers grant nothing without the group
        }
    };
}

void TfbData::zynDBBeforeConnect(QString* path) const { *path = BuildConnectionPath(DatabaseName); }

// Returns true after a complete log-in and false for a refused user; failures to connect or to
// read the user come as exceptions.
bool TfbData::Connect()
{
    QString path;
    zynDBBeforeConnect(&path);
    ConnectCompanyDatabase(zynDB, path, LoginUserID, LoginPassword);
    bool valid = false;
    try {
        valid = ValidateLoginUser(LoginUserID);
    } catch (const ELoginRead&) {
        // Closes zynDB directly and not through TfbData::Disconnect: no step has run and no table
        // is open, so there is nothing else to take back.
        zynDB.Disconnect();
        throw;
    }
    if (!valid) {
        zynDB.Disconnect(); // before any step: a refused user leaves the database as it was
        return false;
    }
    zynDBAfterConnect();
    return true;
}

// The order matters: the window is told first, then the version check may end the session, and
// only if the connection is still there does the work on the database and its folders follow.
// Problems with the mail or report folders are shown as messages and do not stop the log-in.
void TfbData::zynDBAfterConnect()
{
    runStep(steps.registerReportDataSource);
    runStep(steps.showConnected);
    if (steps.enableActions)
        steps.enableActions(true);
    runStep(steps.showAccountsLinkActions);
    runStep(steps.checkDBVersion);
    if (!Connected()) // the version check may log out (upgrade) or end the program
        return;
    AddBillingIndexesWhenAlone(zynDB);
    try {
        SetUpMailFolders();
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QStringLiteral("The folders this workstation mails documents from could not be kept"),
                               QString::fromUtf8(e.what()), maker::cbOK, maker::tiWarning, 0);
    }
    ClearStoppedBillingRuns(zynDB); // what billing runs stopped on the way left in the PDF folder
    try {
        if (const QString notice = UnacceptedReportFolderNotice(); !notice.isEmpty())
            maker::ShowTaskMessage(QString(), QStringLiteral("The shared report folder is not this workstation's"), notice,
                                   maker::cbOK, maker::tiInformation, 0);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QStringLiteral("The shared report folder could not be read"), QString::fromUtf8(e.what()),
                               maker::cbOK, maker::tiWarning, 0);
    }
    runStep(steps.setSpellingFiles);
    runStep(steps.checkProgramVersion);
    // Before the tables are opened, so that tblUserDetails reads the user's row with this access
    // already counted.
    keepUserAccess();
    OpenSecurityTables();
}

// The security component's record of the log-in on the user's row: one more access, and its date
// and time. Only a record: a failure is logged and the log-in goes on.
void TfbData::keepUserAccess()
{
    // Two workstations logging the same user in at once conflict on the row: the later tries again.
    for (int attempt = 1;; ++attempt) {
        try {
            platform::firebird::InTransaction(TransWrite, [&] {
                // COALESCE makes the first access count as 1; without it a null ACCESSCOUNT plus 1
                // would stay null.
                Query q(zynDB, TransWrite,
                        QStringLiteral("UPDATE ZYNUSERS SET ACCESSCOUNT = COALESCE(ACCESSCOUNT, 0) + 1, LASTACCESS = CURRENT_DATE, "
                                       "LASTACCTIME = CURRENT_TIME WHERE CRMID = :CRMID"));
                q.SetParam(QStringLiteral("CRMID"), LoginUserID);
                q.ExecQuery();
            });
            return;
        } catch (const FbError& e) {
            // The first two failures go round the loop again and the third gives up. A lost
            // connection gives up at once, since another try on it would fail as well.
            if (attempt == 3 || e.isConnectionLost()) {
                qWarning().noquote() << "The access count of" << LoginUserID << "was not kept:" << e.message();
                return;
            }
        }
    }
}

// Empties the stored passwords and enables users whose ENABLED is null; an explicit 0 stays as it
// is. Both updates share a transaction, so they take effect together or not at all.
void TfbData::clearUserPasswords()
{
    try {
        platform::firebird::InTransaction(TransWrite, [&] {
            Query clear(zynDB, TransWrite, QStringLiteral("UPDATE ZYNUSERS SET PASSWD = ''"));
            clear.ExecQuery();
            Query enable(zynDB, TransWrite, QStringLiteral("UPDATE ZYNUSERS SET ENABLED = 1 WHERE ENABLED IS NULL"));
            enable.ExecQuery();
        });
    } catch (const FbError&) {
        // the server checks passwords; a stale copy here changes nothing
    }
}

// The order is needed: the access tables take their parameter from the current row of the users
// and of the groups, so those two must be open first. Security is activated last, when all six are
// open.
void TfbData::OpenSecurityTables()
{
    clearUserPasswords();
    tblUserDetails.Open();
    tblUserAccess.SetParam(QStringLiteral("CRMID"), tblUserDetails.FieldByName(QStringLiteral("CRMID")).Value());
    tblUserAccess.Open();
    tblGroups.Open();
    tblGrpAccess.SetParam(QStringLiteral("GROUPNAME"), tblGroups.FieldByName(QStringLiteral("GROUPNAME")).Value());
    tblGrpAccess.Open();
    tblGrpMember.Open();
    tblPermission.Open();
    ActivateSecurity();
}

// The manager gets its directory before the user is logged in to it, and the step for the windows
// comes last, when PolicyMain is read and the log-in done.
void TfbData::ActivateSecurity()
{
    SecurityTables tables(*this);
    zynSecurityManager.Activate(tables.ReadDirectory());
    PolicyMain = tables.ReadPolicy(QLatin1String(kMainFormName));
    zynSecurityManager.Login(LoginUserID);
    runStep(steps.activateSecurity);
}

// With nobody logged in the result is empty and the form's policy is not read.
platform::security::RefusedItems TfbData::FormRefusals(const QString& formName)
{
    if (!zynSecurityManager.LoggedIn())
        return {};
    return zynSecurityManager.Refused(SecurityTables(*this).ReadPolicy(formName));
}

void TfbData::ClearFormPolicies()
{
    PolicyMain.rules.clear();
    runStep(steps.clearFormPolicies);
}

// Logs the user out first, then saves and closes the tables, and drops the policies at the end. It
// may be called when the tables were never opened.
void TfbData::CloseSecurityTables()
{
    zynSecurityManager.Logout();
    // Stands for all six, because OpenSecurityTables opens this one first and they are closed
    // together.
    if (tblUserDetails.Active()) {
        for (Dataset* ds : {&tblUserDetails, &tblUserAccess, &tblGroups, &tblGrpAccess, &tblGrpMember, &tblPermission}) {
            // Caught for each dataset separately, so that one edit that cannot be saved does not
            // keep the others from being posted and closed.
            try {
                ds->Post();
            } catch (const std::exception& e) {
                // the tables close: a pending edit that cannot be saved is dropped, and the user told why
                maker::ShowTaskMessage(QString(), QStringLiteral("A change of the security settings could not be saved"),
                                       QString::fromUtf8(e.what()), maker::cbOK, maker::tiInformation, maker::mrOK);
                ds->Cancel();
            }
            ds->Close();
        }
    }
    ClearFormPolicies();
    zynSecurityManager.Deactivate();
}

// Does nothing without a connection, so it may be called twice. The tables are closed first
// because their pending edits are still posted then; after the rollback and the disconnect there
// would be no way to save them.
void TfbData::Disconnect()
{
    if (!Connected())
        return;
    CloseSecurityTables();
    for (platform::firebird::Transaction* tr : {&TransRead, &TransWrite, &UpdateTrans, &TransPermission})
        if (tr->InTransaction()) {
            try {
                tr->Rollback();
            } catch (const FbError&) {
                // the connection is closing anyway
            }
        }
    try {
        zynDB.Disconnect();
    } catch (const FbError&) {
        // a lost connection cannot say goodbye
    }
    // Reached even if the server no longer answers, so that the windows show the disconnected
    // state in that case too.
    zynDBAfterDisconnect();
}

void TfbData::zynDBAfterDisconnect()
{
    runStep(steps.showDisconnected);
    if (steps.enableActions)
        steps.enableActions(false);
}

// Returns true only if the session was fully made again. It asks the user, and both answers close
// the old session first.
bool TfbData::zynDBLostConnect(const FbError& error)
{
    const int answer = maker::ShowTaskMessage(QString(), QString(),
                                              QStringLiteral("Connection Lost -> ") + zynDB.DatabaseName() + QStringLiteral("\r\r") +
                                                  QStringLiteral("Message: ") + error.message() + QStringLiteral("\r\r") +
                                                  QStringLiteral("What would you like to do "),
                                              maker::cbRetry | maker::cbCancel, maker::tiInformation, 2);
    // The value 4 is the answer that leads on to the new connection; any other, such as Cancel,
    // ends here.
    if (answer != 4) {
        Disconnect();
        return false;
    }
    Disconnect();
    // Blocks the calling thread for the whole wait.
    QThread::msleep(static_cast<unsigned long>(ReconnectWaitMs)); // give the server time to come back
    try {
        // A whole log-in with the LoginUserID and LoginPassword still held: the user is checked
        // again, the steps run again and one more access is counted. It can also return false, if
        // the user is now refused.
        return Connect();
    } catch (const FbError& e) {
        maker::ShowTaskMessage(QString(), QStringLiteral("The connection could not be made again"), e.message(), maker::cbOK,
                               maker::tiInformation, maker::mrOK);
        return false;
    }
}

} // namespace desktop
