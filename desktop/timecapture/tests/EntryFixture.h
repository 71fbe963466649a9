/*
 * Fills a fresh company database in SetUp and hands out EntryRecords that a test can adjust and
 * save. All rows but the SYSTEMOPT one go through insert, which commits each in its own
 * transaction, so they are visible to the code under test and to other connections. groupRate and
 * band add the keys that tie a row to group G1 or work week 1. entry only builds a record in
 * memory; count shows what has reached BILLING.
 */
#pragma once
// A company database for the timesheet entry tests: employee E1 with a Monday-to-Friday work week
// (08:00 to 16:00) and out-of-hours bands on Monday (00:00-08:00, 17:00-23:59); customers on rate
// group G1 (C1, and NOOT without out-of-hours work); activity codes with their group rates, an
// expense and an admin code.
#include "CompanyDataFixture.h"
#include "desktop/timecapture/EntryPosting.h"

#include <QTime>

class EntryFixture : public CompanyData {
protected:
    void SetUp() override
    {
        CompanyData::SetUp();
        run("INSERT INTO SYSTEMOPT (ID, WARNJOBNR, NEXTBILLNO) VALUES (1, 0, 'TB000001')");
        insert("WORKWEEK", week());
        // No ID is given for the employees, so a test that needs one reads it back by EMPID.
        for (const char* emp : {"E1", "E2"})
            insert("ZYNUSERS", {{"EMPID", emp}, {"FULLNAME", QString("Employee %1").arg(emp)}, {"WORKWEEK", 1}, {"ENABLED", 1}});
        insert("ACCCUSTOMER", {{"ACCOUNTNR", "C1"}, {"NAME", "First Customer"}, {"RATEID", "G1"}});
        insert("ACCCUSTOMER", {{"ACCOUNTNR", "NOOT"}, {"NAME", "No Overtime"}, {"RATEID", "G1"}, {"NOOTHRS", 1}});
        insert("ACCCUSTOMER", {{"ACCOUNTNR", "BLOCK"}, {"NAME", "Blocked"}, {"RATEID", "G1"}, {"BLOCKED", 1}});
        for (const char* code : {"A1", "A2", "A3"})
            insert("ACTIVITY", {{"ACTIVITYCODE", code}, {"ACTDESCRIPTION", QString("Activity %1").arg(code)}, {"TAXCODE", 1}});
        // Each code stands for one charge rule: A1 is charged in units of 0.25, A2 has a minimum
        // of 2 and A3 has neither. With 1.1 hours they give 1.25, 2 and 1.1.
        groupRate("A1", {{"RATE", 100.0}, {"OTRATE", 150.0}, {"CHARGEUNIT", 0.25}});
        groupRate("A2", {{"RATE", 80.0}, {"MINCHARGE", 2.0}});
        groupRate("A3", {{"RATE", 60.0}, {"OTRATE", 90.0}});
        insert("EXPENSECODE", {{"EXPCODE", "X1"}, {"EXPDESCRIPTION", "Travel"}, {"TAXCODE", 1}});
        insert("EXPENSERATE", {{"ID", 1}, {"RATEID", "G1"}, {"EXPCODE", "X1"}, {"RATE", 4.5}, {"BILLABLE", 1}});
        insert("ADMINCODE", {{"ADMINCODE", "AD1"}, {"DESCRIPTION", "Filing"}});
        // Between 16:00 and 17:00 the working day is over but no band has begun, so work from
        // 16:00 to 19:00 is cut at 17:00, not at 16:00.
        band(1, QTime(0, 0), QTime(8, 0));
        band(1, QTime(17, 0), QTime(23, 59));
    }

    // Days 6 and 7 carry the same times as the others but a flag of 0, so Saturday is a day off
    // through the flag and not through its hours.
    static QVariantMap week()
    {
        QVariantMap row{{"ID", 1}, {"DESCRIPTION", "Office"}, {"WORKHOURS", 40.0}};
        for (int d = 1; d <= 7; ++d) {
            row.insert(QString("DAY0%1").arg(d), d <= 5 ? 1 : 0);
            row.insert(QString("DAY0%1START").arg(d), QTime(8, 0));
            row.insert(QString("DAY0%1END").arg(d), QTime(16, 0));
        }
        return row;
    }

    // Column names and placeholders come from the same keys, so they always match. Values are
    // bound as parameters, which lets dates and times go in without formatting; table and column
    // names are put into the SQL as they are.
    void insert(const QString& table, const QVariantMap& row)
    {
        QStringList names, values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << it.key();
            values << QLatin1Char(':') + it.key();
        }
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        platform::firebird::Query q(data->zynDB, tr,
                                    QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), values.join(',')));
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        tr.Commit();
    }

    // The map is taken by value because the keys are added to it here.
    void groupRate(const QString& code, QVariantMap row)
    {
        row.insert("ID", data->zynDB.GenId("GEN_ACTIVITYRATE"));
        row.insert("RATEID", "G1");
        row.insert("ACTIVITYCODE", code);
        insert("ACTIVITYRATE", row);
    }

    void band(int day, QTime from, QTime to)
    {
        insert("WORKOUTHOURS", {{"ID", data->zynDB.GenId("GEN_OUTHOURS")}, {"WORKWEEK", 1}, {"DAYNO", day}, {"HRSSTART", from}, {"HRSEND", to}});
    }

    // A new activity entry of E1 as the window starts it, with a bill number so no question comes.
    desktop::EntryRecord entry(const QString& account, const QString& code, QTime start, QTime end, const QDate& day = kMonday)
    {
        desktop::EntryRecord e;
        // The ID is drawn before any save, so a test can read the row back by e.ID afterwards.
        // HOURS, QTY, RATE and TAXCODE are left unset for the save or the test to fill.
        e.ID = data->zynDB.GenId("GEN_BILLING");
        e.EMPID = "E1";
        e.ACCOUNTNR = account;
        e.RATEID = code;
        e.RATETYPE = 1;
        e.WORKDATE = day;
        e.TIMESTART = start;
        e.TIMEEND = end;
        e.BILLNO = "TB000001";
        e.BILLABLE = 1;
        e.BILLED = false;
        e.OTRATE = false;
        e.MINCHARGE = false;
        e.BILLSEP = false;
        e.SHOWBILL = false;
        e.READYTOBILL = false;
        e.BILLTYPE = 1;
        e.notes = "worked";
        e.workText = "internal";
        return e;
    }

    // The condition is pasted into the SQL as text; without one, all BILLING rows are counted.
    int count(const QString& where = "1 = 1") { return scalar("SELECT COUNT(*) FROM BILLING WHERE " + where).toInt(); }

    // The weekdays matter: bands exist for Monday alone, and Saturday is a day off in the work
    // week.
    static inline const QDate kMonday{2026, 3, 2};
    static inline const QDate kSaturday{2026, 3, 7};
};
