#pragma once
// A fresh company database with the data module attached, and a few words to seed and read it.
#include "desktop/core/ufbData.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace timecapture_tests {

class MasterDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        company.connect(data.zynDB);
        run("INSERT INTO SYSTEMOPT (ID, DEFAULTRATE, ACCOUNTSLINK) VALUES (1, 'STD', 0)");
        run("INSERT INTO RATECODE (RATEID, DESCRIPTION, BLOCKED) VALUES ('STD', 'Standard', 0)");
    }
    void TearDown() override
    {
        for (auto* tr : {&data.TransRead, &data.TransWrite, &data.UpdateTrans})
            if (tr->InTransaction())
                tr->Rollback();
    }

    // Runs a statement in a connection of its own, as another workstation would.
    void run(const QString& sql, const QVariantMap& params = {})
    {
        platform::firebird::Database db;
        company.connect(db);
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
        platform::firebird::Query q(db, tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        tr.Commit();
    }

    // The first column of the first row, read in a connection of its own (null without a row).
    QVariant value(const QString& sql, const QVariantMap& params = {})
    {
        platform::firebird::Database db;
        company.connect(db);
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(db, tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        return q.Eof() ? QVariant() : q.Fields(0).Value();
    }
    int count(const QString& sql, const QVariantMap& params = {}) { return value(sql, params).toInt(); }

    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    desktop::TfbData data;
    maker::ScriptedTaskMessages messages;
};

} // namespace timecapture_tests
