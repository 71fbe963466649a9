#pragma once
// A company database with the data module connected to it, and small writers for the rows that the
// rating, contract, out-of-hours, numbering and amount tests build their cases from.
#include "desktop/core/ufbData.h"

#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include <QDate>
#include <QTime>
#include <QVariantMap>
#include <gtest/gtest.h>

class RatingFixture : public ::testing::Test {
protected:
    void SetUp() override { company.connect(data.zynDB); }

    // Runs one statement in a transaction of its own, committed.
    void exec(const QString& sql, const QVariantMap& params = {})
    {
        platform::firebird::Transaction tr(data.zynDB, platform::firebird::TransactionKind::Write);
        platform::firebird::Query q(data.zynDB, tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        tr.Commit();
    }

    void insert(const QString& table, const QVariantMap& row)
    {
        QStringList names, values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << it.key();
            values << QLatin1Char(':') + it.key();
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), values.join(',')), row);
    }

    QVariant scalar(const QString& sql, const QVariantMap& params = {})
    {
        platform::firebird::Transaction tr(data.zynDB, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(data.zynDB, tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        const QVariant v = q.Fields(0).Value();
        tr.Commit();
        return v;
    }

    // An employee; gives its user key.
    int addEmployee(const QString& empId, const QVariantMap& more = {})
    {
        QVariantMap row = more;
        row.insert("EMPID", empId);
        row.insert("FULLNAME", empId);
        insert("ZYNUSERS", row);
        return scalar("SELECT ID FROM ZYNUSERS WHERE EMPID = :E", {{"E", empId}}).toInt();
    }

    void addCustomer(const QString& account, const QVariantMap& more = {})
    {
        QVariantMap row = more;
        row.insert("ACCOUNTNR", account);
        insert("ACCCUSTOMER", row);
    }

    // A work week from 08:00 to 16:00 Monday to Friday; Saturday and Sunday off.
    void addWorkWeek(int id)
    {
        QVariantMap row{{"ID", id}, {"DESCRIPTION", QString("Week %1").arg(id)}, {"WORKHOURS", 40.0}};
        for (int d = 1; d <= 7; ++d) {
            row.insert(QString("DAY0%1").arg(d), d <= 5 ? 1 : 0);
            row.insert(QString("DAY0%1START").arg(d), QTime(8, 0));
            row.insert(QString("DAY0%1END").arg(d), QTime(16, 0));
        }
        insert("WORKWEEK", row);
    }

    // One BILLING row; gives its id.
    qint64 addEntry(const QVariantMap& row)
    {
        const qint64 id = data.zynDB.GenId("GEN_BILLING");
        QVariantMap r = row;
        r.insert("ID", id);
        insert("BILLING", r);
        return id;
    }

    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    desktop::TfbData data;
};

// A time of day as a day fraction.
inline double dayFraction(int h, int m = 0) { return (h * 60 + m) / 1440.0; }
