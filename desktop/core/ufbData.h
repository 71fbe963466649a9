#pragma once
#include "platform/firebird/Database.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"
#include "platform/security/Permissions.h"

#include <functional>

namespace platform::firebird {
class FbError;
}

namespace desktop {

class RatingScope;

// The data module: the program's one connection to the company database, its transactions and the
// datasets behind user, group and permission security. One instance lives while the program runs
// (fbData()); tests make their own.
class TfbData {
public:
    TfbData();
    ~TfbData();
    TfbData(const TfbData&) = delete;
    TfbData& operator=(const TfbData&) = delete;

    platform::firebird::Database zynDB;
    platform::firebird::Transaction TransRead;       // write, nowait, read committed, record versions
    platform::firebird::Transaction TransWrite;      // write, read committed, wait, no record versions
    platform::firebird::Transaction UpdateTrans;     // as TransWrite, for work that commits apart
    platform::firebird::Transaction TransPermission; // as TransWrite, for the security datasets

    platform::firebird::Dataset tblUserDetails;
    platform::firebird::Dataset tblUserAccess;
    platform::firebird::Dataset tblGroups;
    platform::firebird::Dataset tblGrpAccess;
    platform::firebird::Dataset tblGrpMember;
    platform::firebird::Dataset tblPermission;

    // The steps every connection runs after it is made, in this order. Each is filled by the part
    // of the program that owns it; an empty step is skipped.
    struct AfterConnectSteps {
        std::function<void()> registerReportDataSource; // ODBC data source for the external report writer
        std::function<void()> showConnected;            // status bar: database and user
        std::function<void(bool)> enableActions;        // main window actions (also on disconnect)
        std::function<void()> showAccountsLinkActions;  // ledger actions of the configured link
        std::function<void()> checkDBVersion;           // schema upgrade or end of the program
        std::function<void()> setSpellingFiles;
        std::function<void()> checkProgramVersion;
        std::function<void()> activateSecurity;         // the main window applies PolicyMain for the user
        std::function<void()> clearFormPolicies;        // the main window gives back what PolicyMain changed
        std::function<void()> showDisconnected;         // status bar cleared
    } steps;

    // Connects to DatabaseName (through BuildConnectionPath) as LoginUserID with LoginPassword.
    // The user is checked first (ValidateLoginUser): a user the company database does not know or
    // has disabled is detached again before any after-connect step ran, so nothing changes, and the
    // result is false. Otherwise the after-connect steps run and the result is true.
    // A connect failure, and a user check that fails to read (ELoginRead, after detaching), are
    // raised to the caller.
    bool Connect();
    // Closes the security datasets, detaches, and runs the after-disconnect steps.
    void Disconnect();
    bool Connected() const { return zynDB.Connected(); }

    // Clears the stored passwords of ZYNUSERS, opens the security datasets and activates security.
    void OpenSecurityTables();
    // Logs the security component out, posts (a refused post is shown and dropped) and closes the
    // security datasets, clears the main window's policies and deactivates the component.
    void CloseSecurityTables();
    // Loads users, groups and the main window's policy into the security component and logs it in as
    // LoginUserID with no password of its own (the database server checked the password at log-in);
    // then the main window applies the policy.
    void ActivateSecurity();
    void ClearFormPolicies();
    // The items of a form that the logged-in user may not use, from the form's stored policy.
    platform::security::RefusedItems FormRefusals(const QString& formName);

    // The security component: the users and groups in use and the logged-in user.
    platform::security::SecurityManager zynSecurityManager;
    // The main window's policy, loaded by ActivateSecurity.
    platform::security::FormPolicy PolicyMain;

    // Asks what to do about a lost connection: Retry waits for the server and connects again
    // (true when that worked; a failure is shown with the server's text), Cancel closes the connection.
    bool zynDBLostConnect(const platform::firebird::FbError& error);

    // Milliseconds to wait before connecting again after a lost connection.
    int ReconnectWaitMs = 3000;

    // The save being rated, whose look-ups are read once (RatingScope.h); null between saves.
    RatingScope* openRatingScope = nullptr;

private:
    void zynDBBeforeConnect(QString* path) const;
    void zynDBAfterConnect();
    void zynDBAfterDisconnect();
    void prepareSecurityDatasets();
    void clearUserPasswords();
    void keepUserAccess();
};

// The program's data module; raises when none exists.
TfbData& fbData();

// Reads on the data module's connection (platform/firebird/Reader.h): in TransRead, or in the
// transaction given when the caller's own rows not yet committed must be seen.
platform::firebird::Reader CoreReads(platform::firebird::Transaction* within = nullptr);

} // namespace desktop
