/*
 * Takes timesheet rows from a device's SQLite file into BILLING and checks the entries that come
 * out, then the upkeep of the device file. The usual path is to load the rows as text, tick the
 * ones to send, hand them to Transfer and read the entries back. Transfer writes to two places:
 * the entries go to the company database and marks for the rows taken go to the device file. Those
 * marks decide what a later transfer skips and what emptying the file may remove, so a failure
 * must undo both sides.
 */
#include "AndroidDevice.h"
#include "EntryFixture.h"

#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/timecapture/AndroidImport.h"
#include "platform/sqlite/SqliteFile.h"

#include <QFile>

using namespace desktop;

namespace {

class AndroidImportTest : public EntryFixture {
protected:
    // Made anew for every test along with the fixture object, and deleted with its temporary
    // folder.
    AndroidDevice device;

    // Loads the device file, ticks every row and transfers them.
    TransferOutcome transferAll()
    {
        // Reads the file again on each call, so a second call offers the same rows once more and
        // leaves it to Transfer to recognise them.
        std::vector<DeviceTimesheetRow> rows = LoadDeviceTimesheets(device.path());
        // Loaded rows start unticked, and without this step nothing would be asked to go across.
        for (DeviceTimesheetRow& r : rows)
            r.transfer = true;
        return AndroidImport().Transfer(device.path(), rows);
    }

    // The only entry written, or the one with that start time.
    EntryRecord entryAt(const QString& where = "1 = 1")
    {
        // If several entries match, the one with the lowest ID is returned. Tests that expect more
        // than one entry therefore pass a condition, which is pasted into the SQL as it stands.
        return ReadEntry(scalar("SELECT FIRST 1 ID FROM BILLING WHERE " + where + " ORDER BY ID").toLongLong());
    }
};

} // namespace

TEST_F(AndroidImportTest, LoadReadsEveryRowAsText)
{
    device.add({{"Accountnr", "  C1  "}, {"SentTs", "1"}});
    // Covers the odd values: a NULL note is read as an empty string, and a SentTs of "yes" counts
    // as not sent where "1" counts as sent.
    device.add({{"ID", 7}, {"worknotes", QVariant()}, {"SentTs", "yes"}});
    const std::vector<DeviceTimesheetRow> rows = LoadDeviceTimesheets(device.path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].accountnr, "C1");
    EXPECT_EQ(rows[0].workDate, "2026-03-02");
    EXPECT_EQ(rows[0].timeStart, "09:00");
    EXPECT_EQ(rows[0].sent, true);
    EXPECT_EQ(rows[1].id, "7");
    EXPECT_EQ(rows[1].notes, "");
    EXPECT_EQ(rows[1].sent, false);
    EXPECT_FALSE(rows[0].transfer);

    // Without the SentTs column the flag has no value at all, which keeps "not known" apart from
    // "not sent".
    AndroidDevice older(false);
    older.add();
    EXPECT_FALSE(LoadDeviceTimesheets(older.path()).at(0).sent.has_value());
}

TEST_F(AndroidImportTest, LoadFailsWithTheDatabaseText)
{
    // The temporary object closes the file at the end of the statement, before the loader opens
    // it.
    platform::sqlite::SqliteFile(device.path(), platform::sqlite::SqliteFile::OpenExisting).Exec("ALTER TABLE Timesheet DROP COLUMN JobNr");
    const struct {
        QString path;
        const char* text;
    } cases[] = {
        {device.folder() + "/missing.db", "does not exist"},
        {device.path(), "no such column: JobNr"},
    };
    for (const auto& c : cases) {
        try {
            LoadDeviceTimesheets(c.path);
            // Reached only if the load did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << c.text;
        } catch (const platform::sqlite::SqliteError& e) {
            EXPECT_TRUE(e.message().contains(c.text)) << e.what();
        }
    }
    // SQLite's ordinary open creates a missing file, so a mistyped path must not leave an empty
    // database behind.
    EXPECT_FALSE(QFile::exists(device.folder() + "/missing.db"));
}

TEST_F(AndroidImportTest, EntriesGoThroughThePostingRules)
{
    run("INSERT INTO CALENDAR (ID, CALDATE, HOLIDAYINFO, YEARNO) VALUES (1, '2026-03-03', 'Holiday', 2026)");
    // Gives A3 a billing type other than the device row's 1, so that the "bill type 0" case can
    // tell which of the two was used.
    run("UPDATE ACTIVITY SET BILLTYPE = 2 WHERE ACTIVITYCODE = 'A3'");
    // Each case overrides a few values of the standard row, 09:00 to 10:00 on code A3. Hours come
    // from the times: 22:00 to 01:30 gives 3.5 and 09:00 to 10:06 gives 1.1, charged as 1.25.
    // Hours without charge lower only the quantity: one hour less 0.5 leaves HOURS 1 and QTY 0.5,
    // and the device's own 7.5 is ignored.
    struct Case {
        const char* name;
        QVariantMap device;
        int rateType, billType, taxCode;
        double hours, qty, rate;
        bool overtime;
    } cases[] = {
        {"admin values are forced", {{"ratetype", "3"}, {"rateCode", "AD1"}, {"BillType", "1"}, {"Accountnr", ""}}, 3, 3, -1, 1, 1, 0, false},
        {"rate type 0 is an activity", {{"ratetype", "0"}}, 1, 1, 1, 1, 1, 60, false},
        {"empty rate type is an activity", {{"ratetype", ""}}, 1, 1, 1, 1, 1, 60, false},
        {"bill type 0 takes the code's", {{"BillType", "0"}}, 1, 2, 1, 1, 1, 60, false},
        {"holiday rated out of hours", {{"WorkDate", "2026-03-03"}, {"rateCode", "A1"}, {"TimeStart", "10:00"}, {"TimeEnd", "11:00"}},
         1, 1, 1, 1, 1, 150, true},
        {"past midnight wraps", {{"Accountnr", "NOOT"}, {"WorkDate", "2026-03-04"}, {"TimeStart", "22:00"}, {"TimeEnd", "01:30"}},
         1, 1, 1, 3.5, 3.5, 60, false},
        {"charge unit", {{"rateCode", "A1"}, {"TimeEnd", "10:06"}}, 1, 1, 1, 1.1, 1.25, 100, false},
        {"device hours are replaced", {{"Hours", "7.5"}, {"HoursNoCharge", "0.5"}}, 1, 1, 1, 1, 0.5, 60, false},
        {"seconds are read", {{"TimeStart", "09:00:00"}, {"TimeEnd", "09:30:00"}}, 1, 1, 1, 0.5, 0.5, 60, false},
    };
    for (const Case& c : cases) {
        // Each case starts with no entries and a device file of its own, so that the single entry
        // read back can only be its own.
        run("DELETE FROM BILLING");
        AndroidDevice one;
        one.add(c.device);
        std::vector<DeviceTimesheetRow> rows = LoadDeviceTimesheets(one.path());
        rows[0].transfer = true;
        const TransferOutcome out = AndroidImport().Transfer(one.path(), rows);
        // Stops the test here, as the checks below would otherwise read an entry that was never
        // written.
        ASSERT_EQ(out.transferred, 1) << c.name << ' ' << out.refused.join(';').toStdString();
        ASSERT_EQ(count(), 1) << c.name;
        const EntryRecord e = entryAt();
        EXPECT_EQ(e.RATETYPE, c.rateType) << c.name;
        EXPECT_EQ(e.BILLTYPE, c.billType) << c.name;
        EXPECT_EQ(e.TAXCODE, c.taxCode) << c.name;
        EXPECT_DOUBLE_EQ(e.HOURS, c.hours) << c.name;
        EXPECT_DOUBLE_EQ(e.QTY, c.qty) << c.name;
        EXPECT_DOUBLE_EQ(e.RATE, c.rate) << c.name;
        EXPECT_DOUBLE_EQ(e.TERMSPAYMENT, 0) << c.name; // no prompt-payment terms here
        EXPECT_EQ(e.OTRATE, c.overtime) << c.name;
        EXPECT_EQ(e.EMPID.value(), "E1") << c.name;
        EXPECT_EQ(e.REFERENCE.value(), "J1") << c.name;
        EXPECT_EQ(e.notes, "on site") << c.name;
    }
    EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
}

TEST_F(AndroidImportTest, EachRowTakesTheNextBillReference)
{
    // E3 has a counter of its own, while E1 draws on the one in SYSTEMOPT.
    run("INSERT INTO ZYNUSERS (EMPID, FULLNAME, WORKWEEK, ENABLED, NEXTBILLNO) VALUES ('E3', 'Own counter', 1, 1, 'TB000100')");
    for (const char* emp : {"E1", "E1", "E1", "E3", "E3"})
        device.add({{"EmpID", emp}});
    EXPECT_EQ(transferAll().transferred, 5);
    EXPECT_EQ(column("SELECT BILLNO FROM BILLING ORDER BY ID"),
              QStringList({"TB000001", "TB000002", "TB000003", "TB000100", "TB000101"}));
    // Moved on by E1's three rows only. E3's two rows advanced E3's own counter from TB000100.
    EXPECT_EQ(scalar("SELECT NEXTBILLNO FROM SYSTEMOPT"), "TB000004");
}

TEST_F(AndroidImportTest, StartInsideABandGivesTwoEntries)
{
    // The band ends at 08:00, so these three hours split into 07:00 to 08:00 at the out-of-hours
    // rate of 150 and 08:00 to 10:00 at the ordinary 100.
    device.add({{"rateCode", "A1"}, {"TimeStart", "07:00"}, {"TimeEnd", "10:00"}, {"worknotes", "early start"}});
    // Counts device rows, not entries: one row, although two entries are written.
    EXPECT_EQ(transferAll().transferred, 1);
    ASSERT_EQ(count(), 2);
    const EntryRecord part = entryAt("TIMESTART = '07:00'");
    const EntryRecord rest = entryAt("TIMESTART = '08:00'");
    EXPECT_EQ(part.TIMEEND.value(), QTime(8, 0));
    EXPECT_TRUE(part.OTRATE);
    EXPECT_DOUBLE_EQ(part.RATE, 150);
    EXPECT_DOUBLE_EQ(part.HOURS, 1);
    EXPECT_EQ(part.WORKDATE.value(), kMonday);
    EXPECT_EQ(part.notes, "early start");
    EXPECT_EQ(rest.TIMEEND.value(), QTime(10, 0));
    EXPECT_FALSE(rest.OTRATE);
    EXPECT_DOUBLE_EQ(rest.RATE, 100);
    EXPECT_DOUBLE_EQ(rest.HOURS, 2);
    // Both parts carry the full note, not just the first.
    EXPECT_EQ(rest.notes, "early start");
}

TEST_F(AndroidImportTest, RowsThatCannotBeTakenAreRefusedAndNamed)
{
    // Exists but is disabled, which has to give a different reason from an unknown employee.
    run("INSERT INTO ZYNUSERS (EMPID, FULLNAME, WORKWEEK, ENABLED) VALUES ('GONE', 'Left', 1, 0)");
    const struct {
        QVariantMap device;
        const char* reason;
    } cases[] = {
        {{{"EmpID", "NOBODY"}}, "Employee ID \"NOBODY\" does not exist"},
        {{{"EmpID", "GONE"}}, "Employee ID \"GONE\" is disabled"},
        {{{"EmpID", ""}}, "Employee ID is empty"},
        {{{"Accountnr", " "}}, "No Account nr assigned"},
        {{{"ratetype", "2"}, {"rateCode", "X1"}, {"Accountnr", ""}}, "No Account nr assigned"},
        {{{"rateCode", ""}}, "Rate Code is empty"},
        {{{"WorkDate", "02/03/2026"}}, "Working Date \"02/03/2026\" is not a date (yyyy-mm-dd)"},
        {{{"WorkDate", ""}}, "Working Date \"\" is not a date (yyyy-mm-dd)"},
        {{{"TimeStart", "9.30"}}, "Time start \"9.30\" is not a time of day (hh:mm)"},
        {{{"TimeEnd", "25:00"}}, "Time end \"25:00\" is not a time of day (hh:mm)"},
        {{{"HoursNoCharge", "0,5"}}, "Hours No Charge \"0,5\" is not a number"},
        {{{"ratetype", "7"}}, "Rate Type \"7\" must be 1, 2 or 3"},
        {{{"BillType", "x"}}, "Billing Type \"x\" must be 1, 2 or 3"},
    };
    for (const auto& c : cases)
        device.add(c.device);
    // Added last, so it is reached only if the refusals before it do not end the transfer.
    device.add(); // one good row among them
    const TransferOutcome out = transferAll();
    EXPECT_EQ(out.transferred, 1);
    EXPECT_EQ(count(), 1);
    // Must hold before the loop, which pairs each refusal with the case at the same index.
    // Refusals come back in the order of the device rows.
    ASSERT_EQ(size_t(out.refused.size()), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(out.refused[int(i)].endsWith(QString(": ") + cases[i].reason)) << out.refused[int(i)].toStdString();
    // A row is named by its number, employee and work date, so that the user can find it on the
    // device.
    EXPECT_TRUE(out.refused[0].startsWith("Row 1 (NOBODY / 2026-03-02)")) << out.refused[0].toStdString();
}

TEST_F(AndroidImportTest, SecondTransferOfTheSameRowsWritesNothing)
{
    device.add();
    device.add({{"TimeStart", "11:00"}, {"TimeEnd", "12:00"}});
    EXPECT_EQ(transferAll().transferred, 2);
    // Copied after the transfer, so the copy holds the marks too. A renamed or copied file must
    // not bring the same work in twice.
    const QString copy = device.folder() + "/tbdata_copy.db";
    ASSERT_TRUE(QFile::copy(device.path(), copy));

    const TransferOutcome again = transferAll();
    EXPECT_EQ(again.transferred, 0);
    EXPECT_EQ(again.skipped, QStringList({"Row 1 (E1 / 2026-03-02)", "Row 2 (E1 / 2026-03-02)"}));
    std::vector<DeviceTimesheetRow> rows = LoadDeviceTimesheets(copy);
    rows[0].transfer = true;
    // The copy's first row is skipped although this path was never transferred from.
    EXPECT_EQ(AndroidImport().Transfer(copy, rows).skipped.size(), 1);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGNOTES"), "2");

    // Emptied and refilled by the device, whose keys start again: new rows.
    EXPECT_EQ(EmptyDeviceTimesheets(device.path(), {}), 0) << "every row was transferred";
    // The emptied table numbers from 1 again, so this row has the ID of one already taken. Its key
    // also covers its values, and the different date makes it a new row.
    device.add({{"WorkDate", "2026-03-04"}});
    const TransferOutcome next = transferAll();
    EXPECT_EQ(next.transferred, 1);
    EXPECT_TRUE(next.skipped.isEmpty());
    EXPECT_EQ(count(), 3);
}

TEST_F(AndroidImportTest, AFailureKeepsNothingOfTheTransfer)
{
    device.add();
    device.add({{"rateCode", "A1"}, {"TimeStart", "07:00"}, {"TimeEnd", "10:00"}}); // writes an out-of-hours part
    // The last of three rows, so the failure comes when the two before it have already been worked
    // through.
    device.add({{"JobNr", QString(60, 'J')}});                                       // longer than REFERENCE holds
    // Unlike a refused row, which is listed and passed over, a database error ends the whole
    // transfer with an exception.
    EXPECT_ANY_THROW(transferAll());
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGNOTES"), "0");
    // The bill references used by the first rows are given back, so the next transfer starts at
    // TB000001 again.
    EXPECT_EQ(scalar("SELECT NEXTBILLNO FROM SYSTEMOPT"), "TB000001");
    // The device file must hold no marks either. With marks but no entries, a retry would skip the
    // rows and their hours would be lost.
    EXPECT_TRUE(device.rows("SELECT name FROM sqlite_master WHERE name = 'ZYNTRANSFERRED'").isEmpty());
    // A transaction left open would take later, unrelated writes into itself.
    EXPECT_FALSE(fbData().TransWrite.InTransaction());
}

TEST_F(AndroidImportTest, EmptyKeepsTheRowsNotTransferredUnlessNamed)
{
    device.add();
    // The device's own sent flag does not hold a row back: this one is among the two transferred.
    device.add({{"SentTs", "1"}, {"TimeStart", "11:00"}, {"TimeEnd", "12:00"}});
    device.add({{"Accountnr", ""}}); // an activity without an account: refused by the transfer
    device.add({{"EmpID", "E2"}, {"TimeStart", "13:00"}, {"TimeEnd", "14:00"}});
    std::vector<DeviceTimesheetRow> rows = LoadDeviceTimesheets(device.path());
    rows[0].transfer = rows[1].transfer = rows[2].transfer = true; // the fourth is not ticked
    const TransferOutcome out = AndroidImport().Transfer(device.path(), rows);
    ASSERT_EQ(out.transferred, 2);
    ASSERT_EQ(out.refused.size(), 1);

    const std::vector<DeviceTimesheetRow> waiting = UntransferredDeviceRows(device.path());
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(DescribeDeviceRow(waiting[0]), "Row 3 (E1 / 2026-03-02)");
    EXPECT_EQ(DescribeDeviceRow(waiting[1]), "Row 4 (E2 / 2026-03-02)");

    // The result is the number of rows left in the file, not the number deleted: rows 3 and 4
    // stay.
    EXPECT_EQ(EmptyDeviceTimesheets(device.path(), {}), 2);
    rows = LoadDeviceTimesheets(device.path());
    ASSERT_EQ(rows.size(), 2u) << "only the transferred rows are gone";
    EXPECT_EQ(rows[0].id, "3");
    EXPECT_EQ(rows[1].id, "4");

    // Naming a row by its key lets it go without a transfer. Row 3 is removed and row 4 is the one
    // left.
    EXPECT_EQ(EmptyDeviceTimesheets(device.path(), {DeviceRowKey(waiting[0])}), 1);
    rows = LoadDeviceTimesheets(device.path());
    ASSERT_EQ(rows.size(), 1u) << "a row named to go, goes";
    EXPECT_EQ(rows[0].id, "4");
    EXPECT_EQ(EmptyDeviceTimesheets(device.path(), {DeviceRowKey(waiting[1])}), 0);
    EXPECT_TRUE(LoadDeviceTimesheets(device.path()).empty());
}

// The length counts bytes, not characters: the second row's note has 13 characters but 17 bytes in
// UTF-8. Putting it before each value keeps neighbours apart, so "1" and "23" do not hash like
// "12" and "3". The values are taken as text, which is why a date such as 2026-02-30 still has a
// key, and the row's ID is trimmed before the slash.
TEST(DeviceRowKeyTest, KeysAsTheDeviceFilesHoldThem)
{
    // The keys that marked rows keep in device files: the row's key, "/" and the SHA-256 of each value
    // as its UTF-8 length, ':' and its bytes (worked out apart from the program).
    struct Case {
        DeviceTimesheetRow row;
        const char* key;
    } cases[] = {
        {{" 17 ", "C1", "2026-01-05", "E1", "J1", "1", "A1", "1", "08:00", "09:00", "1.00", "0", "device entry", std::nullopt},
         "17/ea20921399d37df9b1c3c9df23672e857b063285a231788147d0d38b4077d6ed"},
        {{"4", "", "2026-02-30", "E2", "", "3", "ADM", "", "", "", "", "", QString::fromUtf8("Caf\u00e9 \u2013 stra\u00dfe"), std::nullopt},
         "4/b4e9ffdf53c86985c8cfd03bb5f0cbee0e75262a799c461796684a0e94ca7af3"},
    };
    // If the key's form changed, the marks already in device files would no longer match and their
    // rows could be transferred a second time.
    for (const Case& c : cases)
        EXPECT_EQ(DeviceRowKey(c.row), c.key);
}

TEST_F(AndroidImportTest, DefaultListsAreWrittenAsTheyStand)
{
    run("UPDATE ACTIVITY SET ACTDESCRIPTION = 'O''Neill''s \"review\"' WHERE ACTIVITYCODE = 'A2'");
    run("UPDATE ACTIVITY SET BLOCKED = 1 WHERE ACTIVITYCODE = 'A3'");
    run("INSERT INTO ZYNUSERS (EMPID, FULLNAME, WORKWEEK, ENABLED) VALUES ('GONE', 'Left', 1, 0)");
    // Must be gone afterwards: writing the lists replaces the table's contents and does not add to
    // them.
    platform::sqlite::SqliteFile(device.path(), platform::sqlite::SqliteFile::OpenExisting)
        .Exec("INSERT INTO RATECODES VALUES (1, 1, 'OLD', 'old row')");

    WriteDeviceRateCodes(device.path(), DeviceDefaultLists(true));
    const QStringList all = device.rows("SELECT ID, RateID, RateCode, RateTitle FROM RATECODES ORDER BY ID");
    // IDs run on from 1 across all lists, while RateID tells the lists apart: 1 for employees, 101
    // activities, 102 expenses and 103 admin codes. The blocked A3 and the disabled GONE are left
    // out.
    EXPECT_EQ(all, QStringList({"1|1|E1|Employee E1", "2|1|E2|Employee E2", "3|101|A1|Activity A1", "4|101|A2|O'Neill's \"review\"",
                                "5|102|X1|Travel", "6|103|AD1|Filing"}));

    // Only the logged-in user's employee; none for a user without one.
    run("UPDATE ZYNUSERS SET CRMID = 'clerk' WHERE EMPID = 'E2'");
    // A global that outlives this test, so it is kept here and put back at the end. Otherwise
    // later tests would run as "nobody".
    const QString login = LoginUserID;
    LoginUserID = "clerk";
    WriteDeviceRateCodes(device.path(), DeviceDefaultLists(false));
    // The login is matched through CRMID, so "clerk" gets E2 alone and the activities follow
    // straight after it.
    EXPECT_EQ(device.rows("SELECT ID, RateID, RateCode FROM RATECODES ORDER BY ID").mid(0, 2), QStringList({"1|1|E2", "2|101|A1"}));
    LoginUserID = "nobody";
    WriteDeviceRateCodes(device.path(), DeviceDefaultLists(false));
    EXPECT_EQ(device.rows("SELECT ID, RateID, RateCode FROM RATECODES ORDER BY ID").first(), "1|101|A1");
    LoginUserID = login;
}

TEST_F(AndroidImportTest, ContractRemainderAndBandUseStayInTheOneTransfer)
{
    // A band of 10 hours a month of which 8.5 are used: 1.5 of the first row's 4 fit, the rest is a
    // remainder row at the over-band rate.
    insert("BILLING", {{"ID", data->zynDB.GenId("GEN_BILLING")}, {"ACCOUNTNR", "NOOT"}, {"EMPID", "E2"}, {"RATEID", "A3"},
                       {"WORKDATE", kMonday}, {"BILLTYPE", 1}, {"RATETYPE", 1}, {"QTY", 8.5}, {"HOURS", 8.5}});
    // The band is shared: E2's 8.5 hours count against it although the device rows belong to E1.
    insert("CUSTCONTRACT", {{"ID", 1}, {"ACCOUNTNR", "NOOT"}, {"EMPID", "-1"}, {"BILLABLE", 0.0}, {"BILLHIGH", 10.0},
                            {"RATEDEFAULT", 200.0}, {"RATEOVERHRS", 90.0}, {"CONTRACTSTART", QDate(2026, 1, 1)},
                            {"CONTRACTEND", QDate(2026, 12, 31)}, {"BLOCKED", 0}});
    // With 1.5 hours free the first entry runs from 09:00 to 10:30, and the other 2.5 hours, 10:30
    // to 13:00, become the remainder at 90.
    device.add({{"Accountnr", "NOOT"}, {"TimeStart", "09:00"}, {"TimeEnd", "13:00"}, {"worknotes", "long job"}});
    device.add({{"Accountnr", "NOOT"}, {"TimeStart", "14:00"}, {"TimeEnd", "15:00"}, {"JobNr", "J2"}});
    EXPECT_EQ(transferAll().transferred, 2);

    const EntryRecord first = entryAt("EMPID = 'E1' AND TIMESTART = '09:00'");
    EXPECT_DOUBLE_EQ(first.QTY, 1.5);
    EXPECT_DOUBLE_EQ(first.RATE, 200);
    EXPECT_EQ(first.TIMEEND.value(), QTime(10, 30));
    const EntryRecord remainder = entryAt("EMPID = 'E1' AND TIMESTART = '10:30'");
    EXPECT_DOUBLE_EQ(remainder.QTY, 2.5);
    EXPECT_DOUBLE_EQ(remainder.RATE, 90);
    EXPECT_EQ(remainder.notes, "long job");
    // The second row sees the first one's hours, not yet committed: the band is full, so it takes the
    // ordinary rate (it would fit the band at 200 if only the committed 8.5 hours counted).
    EXPECT_DOUBLE_EQ(entryAt("REFERENCE = 'J2'").RATE, 60);
    // Two entries from the first row and one from the second, which starts with the band full and
    // is not split.
    EXPECT_EQ(count("EMPID = 'E1'"), 3);
}
