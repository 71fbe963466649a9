#pragma once
// The permission layer's rows in the company database: users from ZYNUSERS (those with a CRMID),
// their permissions in TBLUSERACCESS, groups in TBLGROUPS with their permissions in TBLGRPACCESS,
// membership in TBLGRPMEMBER and form policies in TBLPERMISSION (one row per item and permission:
// FORMNAME, ITEMS the action or button, PERMISSION, ACTIONTYPE "Disable" or "Hide"). Everything
// goes through the data module's security datasets, so new rows get their GUID keys and a deleted
// group takes its permissions and memberships with it.
#include "platform/security/SecurityStore.h"

namespace desktop {

class TfbData;

// The form name of the main window's policy.
inline constexpr const char* kMainFormName = "frmDesktop";

class SecurityTables : public platform::security::SecurityStore {
public:
    // The security datasets must be open (TfbData::OpenSecurityTables).
    explicit SecurityTables(TfbData& data) : m_data(data) {}

    platform::security::SecurityDirectory ReadDirectory() override;
    platform::security::FormPolicy ReadPolicy(const QString& formName) override;
    QList<platform::security::FormPolicy> ReadPolicies() override;
    void WritePolicy(const platform::security::FormPolicy& policy) override;

    void AddGroup(const platform::security::Group& group) override;
    void DeleteGroup(const QString& name) override;
    void SetMember(const QString& user, const QString& group, bool member) override;
    void SetUserPermission(const QString& user, const QString& permission, bool granted) override;
    void SetGroupPermission(const QString& group, const QString& permission, bool granted) override;

private:
    void selectUser(const QString& user);
    void selectGroup(const QString& group);

    TfbData& m_data;
};

} // namespace desktop
