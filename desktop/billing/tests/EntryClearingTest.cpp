/*
 * Checks how EntryClearing picks and marks billing entries, against rows written to the fixture's
 * database. The tests add entries that differ in a few columns, run the loading or clearing call
 * over March 2026, and then compare ids, counts or the stored BILLED mark. Activities and expenses
 * are loaded first and cleared by id, while admin time is cleared straight from a date range.
 */
#include "desktop/billing/EntryClearing.h"

#include "BillingFixture.h"

using namespace desktop;

namespace {

const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

class EntryClearingTest : public BillingFixture {
protected:
    // A NULL mark comes back as the text "null", so a test can tell it from a stored 0.
    QString billed(qint64 id) { return scalar(QString("SELECT COALESCE(CAST(BILLED AS VARCHAR(5)), 'null') FROM BILLING WHERE ID = %1").arg(id)); }
};

} // namespace

TEST_F(EntryClearingTest, LoadsUnbilledActivityAndExpenseEntriesOfTheRangeOnly)
{
    struct Case {
        const char* what;
        QVariantMap changes;
        bool loaded;
    };
    // BILLTYPE plays no part in the choice: what counts is the rate type, a BILLED of exactly 0
    // and the work date. NULL is not taken as unbilled, and the last day of the range still
    // belongs to it.
    const QList<Case> cases{
        {"a billable activity", {}, true},
        {"a do-not-bill expense", {{"RATETYPE", 2}, {"RATEID", "X1"}, {"BILLTYPE", 3}}, true},
        {"a do-not-charge activity", {{"BILLTYPE", 2}}, true},
        {"an admin entry", {{"RATETYPE", 3}, {"RATEID", "AD1"}}, false},
        {"a billed entry", {{"BILLED", 1}}, false},
        {"an entry with an empty billed mark", {{"BILLED", QVariant()}}, false},
        {"an entry of the day before the range", {{"WORKDATE", kFrom.addDays(-1)}}, false},
        {"an entry of the range's last day", {{"WORKDATE", kTo}}, true},
    };
    // The map points into cases, so that list has to stay alive and unchanged until the last
    // check.
    QMap<qint64, const Case*> byId;
    for (const Case& c : cases)
        byId.insert(addEntry("C1", c.changes), &c);

    EntryClearing clearing(*data);
    QSet<qint64> loaded;
    for (const ClearEntry& e : clearing.LoadActivityAndExpenses(kFrom, kTo)) {
        loaded.insert(e.id);
        EXPECT_TRUE(e.flag);
        EXPECT_EQ(e.accountName, "First Customer");
        EXPECT_EQ(e.empName, "Eve Employee");
    }
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
        EXPECT_EQ(loaded.contains(it.key()), it.value()->loaded) << it.value()->what;
}

TEST_F(EntryClearingTest, ClearsTheGivenEntriesAndCountsThem)
{
    const qint64 a = addEntry("C1");
    const qint64 b = addEntry("C1", {{"BILLTYPE", 3}});
    const qint64 c = addEntry("C2");
    EntryClearing clearing(*data);
    EXPECT_EQ(clearing.ClearEntries({}), 0);
    EXPECT_EQ(clearing.ClearEntries({a, b}), 2);
    // Sorting by ID gives the order of insertion, a, b, c. The third entry was not passed in and
    // has to keep its 0.
    EXPECT_EQ(column("SELECT ID || ':' || BILLED FROM BILLING ORDER BY ID"),
              QStringList({QString("%1:1").arg(a), QString("%1:1").arg(b), QString("%1:0").arg(c)}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGDOCS"), "0") << "clearing writes no document";
}

TEST_F(EntryClearingTest, ClearsAdminTimeOfNoCustomerInTheRangeOnly)
{
    struct Case {
        const char* what;
        QString account;
        QVariantMap changes;
        QString after;
    };
    const QVariantMap admin{{"RATETYPE", 3}, {"RATEID", "AD1"}};
    auto with = [&admin](const QVariantMap& more) {
        QVariantMap row = admin;
        row.insert(more);
        return row;
    };
    // An entry is cleared when it is admin time, has an empty or blank account, carries a BILLED
    // of 0 and lies in the range. Each row after the first two breaks one of these conditions.
    const QList<Case> cases{
        {"admin time with no account", QString(), admin, "1"},
        {"admin time with a blank account", "  ", admin, "1"},
        {"admin time with a customer", "C1", admin, "0"},
        {"admin time with an empty billed mark", QString(), with({{"BILLED", QVariant()}}), "null"},
        {"admin time after the range", QString(), with({{"WORKDATE", kTo.addDays(1)}}), "0"},
        {"an activity with no account", QString(), {}, "0"},
    };
    QList<qint64> ids;
    for (const Case& c : cases)
        ids << addEntry(c.account, c.changes);

    EntryClearing clearing(*data);
    EXPECT_EQ(clearing.ClearAdmin(kFrom, kTo), 2);
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(billed(ids[i]), cases[i].after) << cases[i].what;
    // The first run set both marks to 1, so the same range no longer matches anything.
    EXPECT_EQ(clearing.ClearAdmin(kFrom, kTo), 0) << "nothing is left to clear";
}
