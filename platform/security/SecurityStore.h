#pragma once
#include "platform/security/Permissions.h"

namespace platform::security {

// Where the permission layer keeps its rows. The program binds it to its own tables; the dialogs
// read and change security only through it. Every change is saved when the call returns; a failure
// is raised and leaves the stored rows as they were.
class SecurityStore {
public:
    virtual ~SecurityStore() = default;

    virtual SecurityDirectory ReadDirectory() = 0;
    virtual FormPolicy ReadPolicy(const QString& formName) = 0;
    // The policies of every form.
    virtual QList<FormPolicy> ReadPolicies() = 0;
    // Replaces every rule of the form with the policy's.
    virtual void WritePolicy(const FormPolicy& policy) = 0;

    virtual void AddGroup(const Group& group) = 0;
    // Takes the group's permissions and memberships with it.
    virtual void DeleteGroup(const QString& name) = 0;
    virtual void SetMember(const QString& user, const QString& group, bool member) = 0;
    virtual void SetUserPermission(const QString& user, const QString& permission, bool granted) = 0;
    virtual void SetGroupPermission(const QString& group, const QString& permission, bool granted) = 0;
};

} // namespace platform::security
