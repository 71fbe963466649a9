/*
 * Checks the permission rules on plain data and their effect on real Qt actions and buttons. The
 * Permissions tests share one small directory and go through SecurityManager or the free
 * functions. The FormPolicyEffectsTest tests build a form in memory, apply verdicts by object name
 * and check that the form gets its own state back.
 */
#include "platform/security/Permissions.h"
#include "platform/security/views/FormPolicyEffects.h"

#include <QAction>
#include <QMdiArea>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform::security;

namespace {

// ANNA holds "Rates" herself and "Billing" through her group; BEN is in no group and holds nothing.
SecurityDirectory directory()
{
    SecurityDirectory d;
    d.users = {{"ANNA", "Anna Smit"}, {"BEN", "Ben Botha"}};
    d.groups = {{"Billers", "Who may bill"}};
    d.userPermissions["ANNA"] = {"Rates"};
    d.groupPermissions["Billers"] = {"Billing"};
    d.memberships["ANNA"] = {"Billers"};
    return d;
}

// The form name plays no part in the verdicts; Refuse reads only the rules.
FormPolicy policy(QList<PolicyRule> rules) { return {"frmOrders", std::move(rules)}; }

} // namespace

TEST(Permissions, AUserHoldsHisOwnAndHisGroupsPermissions)
{
    EXPECT_EQ(GrantedPermissions(directory(), "ANNA"), QSet<QString>({"Rates", "Billing"}));
    EXPECT_TRUE(GrantedPermissions(directory(), "BEN").isEmpty());
    // NOBODY is not in the directory at all, which must give an empty set just as for BEN, who is
    // listed without grants.
    EXPECT_TRUE(GrantedPermissions(directory(), "NOBODY").isEmpty());
}

TEST(Permissions, RefusedItemsFollowTheRules)
{
    // Each row names its rules, the user who logs in and the exact verdicts expected. In the "any
    // one permission" row the Partners rule first refuses actBill, then ANNA's Billing allows it
    // and the refusal is dropped.
    const struct {
        const char* name;
        QList<PolicyRule> rules;
        const char* user;
        RefusedItems refused;
    } cases[] = {
        {"no rules refuse nothing", {}, "BEN", {}},
        {"direct permission allows", {{"actRates", "Rates", RefusedAction::Disable}}, "ANNA", {}},
        {"group permission allows", {{"actBill", "Billing", RefusedAction::Hide}}, "ANNA", {}},
        {"without the permission: disabled", {{"actRates", "Rates", RefusedAction::Disable}}, "BEN",
         {{"actRates", RefusedAction::Disable}}},
        {"without the permission: hidden", {{"actBill", "Billing", RefusedAction::Hide}}, "BEN", {{"actBill", RefusedAction::Hide}}},
        {"any one permission of the item allows",
         {{"actBill", "Partners", RefusedAction::Hide}, {"actBill", "Billing", RefusedAction::Hide}}, "ANNA", {}},
        {"hiding wins when the rules disagree",
         {{"actBill", "Partners", RefusedAction::Disable}, {"actBill", "Owners", RefusedAction::Hide}}, "BEN",
         {{"actBill", RefusedAction::Hide}}},
        {"other items untouched", {{"actRates", "Rates", RefusedAction::Disable}, {"actBill", "Partners", RefusedAction::Hide}},
         "ANNA", {{"actBill", RefusedAction::Hide}}},
    };
    for (const auto& c : cases) {
        SecurityManager manager;
        manager.Activate(directory());
        manager.Login(c.user);
        // The row's name is printed on failure, as the loop alone would not tell which case broke.
        EXPECT_EQ(manager.Refused(policy(c.rules)), c.refused) << c.name;
    }
}

TEST(Permissions, NothingIsRefusedUntilAUserIsLoggedIn)
{
    const FormPolicy p = policy({{"actBill", "Billing", RefusedAction::Hide}});
    SecurityManager manager;
    manager.Login("BEN");
    EXPECT_TRUE(manager.Refused(p).isEmpty()); // not active
    // Activate picks up the user named by the earlier Login, so BEN is refused actBill without
    // logging in again.
    manager.Activate(directory());
    EXPECT_EQ(manager.Refused(p).size(), 1);
    manager.Logout();
    // The manager is still active here; the empty user name alone ends the refusals.
    EXPECT_TRUE(manager.Refused(p).isEmpty());
}

TEST(Permissions, ActionTypesReadBackAndUnknownTextsDisable)
{
    EXPECT_EQ(ParseActionType(ActionTypeText(RefusedAction::Hide)), RefusedAction::Hide);
    EXPECT_EQ(ParseActionType(ActionTypeText(RefusedAction::Disable)), RefusedAction::Disable);
    // Stored text is trimmed and compared without case, so a hand-typed " hide " still hides.
    EXPECT_EQ(ParseActionType(" hide "), RefusedAction::Hide);
    EXPECT_EQ(ParseActionType("readonly"), RefusedAction::Disable);
    EXPECT_TRUE(SameForm("FrmDesktop", "frmDesktop"));
}

TEST(Permissions, KnownPermissionsGatherEveryName)
{
    // Rates comes from a user, Billing from a group and Owners only from a policy; the list comes
    // back sorted.
    EXPECT_EQ(KnownPermissions(directory(), {policy({{"actX", "Owners", RefusedAction::Hide}})}),
              QStringList({"Billing", "Owners", "Rates"}));
}

TEST(FormPolicyEffectsTest, AppliesGivesBackAndKeepsTheFormsOwnChanges)
{
    QWidget form;
    auto* bill = new QAction("&Bill", &form);
    bill->setObjectName("actBill");
    auto* rates = new QAction("Rates", &form);
    rates->setObjectName("actRates");
    auto* ledger = new QAction("Ledger", &form);
    ledger->setObjectName("actLedger");
    ledger->setVisible(false); // the form's own choice
    auto* remove = new QPushButton("Delete", &form);
    remove->setObjectName("btnDelete");
    // A window inside the form's MDI area is a form of its own, with its own policy.
    auto* area = new QMdiArea(&form);
    // Shares its name with the outer button, so only the stop at the MDI area keeps it out of
    // reach of the verdict on btnDelete.
    auto* inner = new QPushButton("Delete");
    inner->setObjectName("btnDelete");
    area->addSubWindow(inner);
    form.show();

    FormPolicyEffects effects;
    // actLedger is already hidden, so the policy changes nothing there and records nothing to give
    // back. actMissing matches no item and is passed over.
    effects.Apply(&form, {{"actBill", RefusedAction::Hide},
                          {"actRates", RefusedAction::Disable},
                          {"actLedger", RefusedAction::Hide},
                          {"btnDelete", RefusedAction::Disable},
                          {"actMissing", RefusedAction::Hide}});
    EXPECT_FALSE(bill->isVisible()); // and so it cannot be triggered
    // Only Hide was asked for, but Qt reports a hidden action as disabled too.
    EXPECT_FALSE(bill->isEnabled());
    EXPECT_FALSE(rates->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(inner->isEnabled());

    // The form shows its ledger action and enables its rates: the policy keeps refusing rates.
    effects.Around([&] {
        // Runs while the policy is lifted, so the call works on the form's own state. The second
        // Apply then finds the ledger shown, hides it and records it, which is why Clear shows it
        // later.
        ledger->setVisible(true);
        rates->setEnabled(true);
    });
    EXPECT_FALSE(ledger->isVisible());
    EXPECT_FALSE(rates->isEnabled());

    effects.Clear();
    EXPECT_TRUE(bill->isVisible());
    EXPECT_TRUE(bill->isEnabled());
    EXPECT_TRUE(rates->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(ledger->isVisible()); // the form's change, given back as the form set it

    // Clearing gives back only what the policy changed.
    rates->setEnabled(false);
    // The form disabled rates itself beforehand, so Apply does not record it and Clear must leave
    // it disabled.
    effects.Apply(&form, {{"actRates", RefusedAction::Disable}});
    effects.Clear();
    EXPECT_FALSE(rates->isEnabled());
}

TEST(FormPolicyEffectsTest, PolicyItemsAreTheNamedActionsAndButtons)
{
    QWidget form;
    auto* bill = new QAction("&Bill...", &form);
    bill->setObjectName("actBill");
    // No object name means no policy could refer to it, so it must not be listed.
    new QAction("unnamed", &form);
    (new QAction("Clear", &form))->setObjectName("_q_qlineeditclearaction"); // Qt's own parts
    (new QPushButton("More", &form))->setObjectName("qt_menubar_ext_button");
    auto* remove = new QPushButton("Delete", &form);
    remove->setObjectName("btnDelete");
    const QList<FormItem> items = PolicyItems(&form);
    // Of five objects two remain; ASSERT stops the test here, before the indexing below could run
    // past the end.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, "actBill");
    // The mnemonic mark is stripped from "&Bill..." while the dots stay.
    EXPECT_EQ(items[0].caption, "Bill...");
    EXPECT_EQ(items[1].name, "btnDelete");
}
