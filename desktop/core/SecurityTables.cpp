/*
 * Reads and changes users, groups, memberships and form policies through the data module's open
 * datasets. Those datasets are shared cursors: the methods move them about and do not restore the
 * position. Permissions are reached in two stages, where selectUser or selectGroup finds the
 * owner's row and then opens the dependent dataset for that owner. Names are compared trimmed,
 * whereas the key passed to a dependent dataset is the stored value. Only WritePolicy groups
 * several row changes into one commit.
 */
#include "desktop/core/SecurityTables.h"
#include "desktop/core/ufbData.h"


#include <algorithm>

namespace desktop {

using platform::firebird::Dataset;
using namespace platform::security;

namespace {
QString text(const Dataset& ds, const char* field) { return ds.FieldByName(QLatin1String(field)).AsString().trimmed(); }

// Calls visit on every row of the dataset, from the first.
template <typename Visit>
void eachRow(Dataset& ds, Visit visit)
{
    for (ds.First(); !ds.Eof(); ds.Next())
        visit(ds);
}

// Positions on the first row whose trimmed fields equal the values; false when none does.
bool locateTrimmed(Dataset& ds, const QStringList& fields, const QStringList& values)
{
    // A linear scan in which fields[i] is paired with values[i], so values needs at least as many
    // entries as fields. If several rows match, the first wins; if none does, the dataset is left
    // at its end.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        bool same = true;
        for (qsizetype i = 0; i < fields.size() && same; ++i)
            same = ds.FieldByName(fields[i]).AsString().trimmed() == values[i];
        if (same)
            return true;
    }
    return false;
}

// Runs several posts and deletes of one dataset as one commit: a failure rolls every one back and
// reads the rows again, so the dataset shows what is stored.
template <typename Work>
void asOneChange(Dataset& ds, platform::firebird::Transaction& tr, Work work)
{
    // With AutoCommit on, the posts and deletes would not wait for the common commit. It is
    // switched back on both paths, because the dataset is used for single changes afterwards.
    ds.AutoCommit = false;
    try {
        platform::firebird::InTransaction(tr, work);
    } catch (...) {
        ds.AutoCommit = true;
        // A row still being edited when the failure came is dropped before the rows are read
        // again.
        ds.Cancel();
        ds.Refresh();
        throw;
    }
    ds.AutoCommit = true;
}
} // namespace

// Must run before any use of tblUserAccess, which afterwards shows this user's rows. An unknown
// user throws SecurityError before the parameter is changed, so callers write nothing.
void SecurityTables::selectUser(const QString& user)
{
    if (!locateTrimmed(m_data.tblUserDetails, {QStringLiteral("CRMID")}, {user}))
        throw SecurityError(QStringLiteral("The user %1 does not exist").arg(user));
    m_data.tblUserAccess.SetParam(QStringLiteral("CRMID"), m_data.tblUserDetails.FieldByName(QStringLiteral("CRMID")).Value());
    m_data.tblUserAccess.Open();
}

void SecurityTables::selectGroup(const QString& group)
{
    if (!locateTrimmed(m_data.tblGroups, {QStringLiteral("GROUPNAME")}, {group}))
        throw SecurityError(QStringLiteral("The group %1 does not exist").arg(group));
    m_data.tblGrpAccess.SetParam(QStringLiteral("GROUPNAME"), m_data.tblGroups.FieldByName(QStringLiteral("GROUPNAME")).Value());
    m_data.tblGrpAccess.Open();
}

SecurityDirectory SecurityTables::ReadDirectory()
{
    SecurityDirectory d;
    eachRow(m_data.tblUserDetails, [&](Dataset& ds) { d.users.append({text(ds, "CRMID"), text(ds, "FULLNAME")}); });
    // A second pass over the collected list, not a nested loop: selectUser moves the
    // tblUserDetails cursor, which would upset a walk still running on it. A user without
    // permission rows gets no entry in userPermissions. Groups follow the same pattern below.
    for (const UserAccount& user : std::as_const(d.users)) {
        selectUser(user.name);
        eachRow(m_data.tblUserAccess, [&](Dataset& ds) { d.userPermissions[user.name].insert(text(ds, "PERMISSION")); });
    }
    eachRow(m_data.tblGroups, [&](Dataset& ds) { d.groups.append({text(ds, "GROUPNAME"), text(ds, "DESCRIPTION")}); });
    for (const Group& group : std::as_const(d.groups)) {
        selectGroup(group.name);
        eachRow(m_data.tblGrpAccess, [&](Dataset& ds) { d.groupPermissions[group.name].insert(text(ds, "GRPPERMISSION")); });
    }
    eachRow(m_data.tblGrpMember, [&](Dataset& ds) { d.memberships[text(ds, "USERNAME")].insert(text(ds, "GROUPNAME")); });
    return d;
}

FormPolicy SecurityTables::ReadPolicy(const QString& formName)
{
    for (const FormPolicy& policy : ReadPolicies())
        if (SameForm(policy.formName, formName))
            return {formName, policy.rules};
    return {formName, {}};
}

QList<FormPolicy> SecurityTables::ReadPolicies()
{
    QList<FormPolicy> policies;
    eachRow(m_data.tblPermission, [&](Dataset& ds) {
        const QString form = text(ds, "FORMNAME");
        // Rows of one form need not be adjacent: each row looks for a policy already begun and
        // joins it. The first row met gives the policy its spelling of the name.
        auto policy = std::find_if(policies.begin(), policies.end(), [&](const FormPolicy& p) { return SameForm(p.formName, form); });
        if (policy == policies.end())
            policy = policies.insert(policies.end(), FormPolicy{form, {}});
        policy->rules.append({text(ds, "ITEMS"), text(ds, "PERMISSION"), ParseActionType(text(ds, "ACTIONTYPE"))});
    });
    return policies;
}

void SecurityTables::WritePolicy(const FormPolicy& policy)
{
    Dataset& ds = m_data.tblPermission;
    // Replaces the whole policy: old rows go first, then one row per rule is added. An empty rule
    // list therefore just removes the policy, and a failure at the third rule brings the old rows
    // back.
    asOneChange(ds, m_data.TransPermission, [&] {
        ds.First();
        while (!ds.Eof()) {
            if (SameForm(text(ds, "FORMNAME"), policy.formName))
                ds.Delete(); // the next row moves up
            else
                ds.Next();
        }
        for (const PolicyRule& rule : policy.rules) {
            ds.Append();
            ds.SetField(QStringLiteral("FORMNAME"), policy.formName);
            ds.SetField(QStringLiteral("ITEMS"), rule.item);
            ds.SetField(QStringLiteral("PERMISSION"), rule.permission);
            ds.SetField(QStringLiteral("ACTIONTYPE"), ActionTypeText(rule.action));
            ds.Post();
        }
    });
}

void SecurityTables::AddGroup(const Group& group)
{
    Dataset& ds = m_data.tblGroups;
    ds.Append();
    ds.SetField(QStringLiteral("GROUPNAME"), group.name);
    ds.SetField(QStringLiteral("DESCRIPTION"), group.description);
    ds.Post();
}

void SecurityTables::DeleteGroup(const QString& name)
{
    // A group that is already gone counts as deleted; selectGroup, by contrast, throws for an
    // unknown name.
    if (!locateTrimmed(m_data.tblGroups, {QStringLiteral("GROUPNAME")}, {name}))
        return;
    m_data.tblGroups.Delete();
    m_data.tblGrpMember.Refresh(); // the delete took the group's memberships with it
}

void SecurityTables::SetMember(const QString& user, const QString& group, bool member)
{
    Dataset& ds = m_data.tblGrpMember;
    // Writes only when the wish differs from what is stored: adding an existing member or removing
    // an absent one does nothing, so repeated calls make no duplicate row.
    const bool stored = locateTrimmed(ds, {QStringLiteral("USERNAME"), QStringLiteral("GROUPNAME")}, {user, group});
    if (member && !stored) {
        ds.Append();
        ds.SetField(QStringLiteral("USERNAME"), user);
        ds.SetField(QStringLiteral("GROUPNAME"), group);
        ds.Post();
    } else if (!member && stored) {
        ds.Delete();
    }
}

void SecurityTables::SetUserPermission(const QString& user, const QString& permission, bool granted)
{
    selectUser(user);
    Dataset& ds = m_data.tblUserAccess;
    // The search needs only the permission, since selectUser has already narrowed the dataset to
    // one user.
    const bool stored = locateTrimmed(ds, {QStringLiteral("PERMISSION")}, {permission});
    if (granted && !stored) {
        ds.Append();
        // The row is keyed by the user's stored CRMID, taken from the row selectUser has just
        // positioned on; the argument may differ from it in surrounding blanks.
        ds.SetField(QStringLiteral("LOGINID"), m_data.tblUserDetails.FieldByName(QStringLiteral("CRMID")).Value());
        ds.SetField(QStringLiteral("PERMISSION"), permission);
        ds.Post();
    } else if (!granted && stored) {
        ds.Delete();
    }
}

void SecurityTables::SetGroupPermission(const QString& group, const QString& permission, bool granted)
{
    selectGroup(group);
    Dataset& ds = m_data.tblGrpAccess;
    const bool stored = locateTrimmed(ds, {QStringLiteral("GRPPERMISSION")}, {permission});
    if (granted && !stored) {
        ds.Append();
        // Relies on selectGroup having left tblGroups on this group's row.
        ds.SetField(QStringLiteral("GROUPNAME"), m_data.tblGroups.FieldByName(QStringLiteral("GROUPNAME")).Value());
        ds.SetField(QStringLiteral("GRPPERMISSION"), permission);
        ds.Post();
    } else if (!granted && stored) {
        ds.Delete();
    }
}

} // namespace desktop
