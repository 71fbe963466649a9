#pragma once
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "testing/firebird/TempDatabase.h"

#include <gtest/gtest.h>
#include <memory>

// A fresh company database, the data module's connection attached to it as the administrator (who also
// manages the engine's server users), and scripted answers for every question asked.
class CompanyData : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop::FBServerAddress.clear();
        desktop::FBAdminUser = testing_support::TempDatabase::user();
        desktop::FBAdminPassword = testing_support::TempDatabase::password();
        data = std::make_unique<desktop::TfbData>();
        company.connect(data->zynDB);
    }

    void run(const QString& sql)
    {
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        platform::firebird::Query q(data->zynDB, tr, sql);
        q.ExecQuery();
        tr.Commit();
    }

    QStringList column(const QString& sql)
    {
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(data->zynDB, tr, sql);
        QStringList values;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            values << q.Fields(0).AsString();
        tr.Commit();
        return values;
    }

    QString scalar(const QString& sql) { return column(sql).value(0); }

    // The instructions of every message shown so far.
    QStringList shown() const
    {
        QStringList texts;
        for (const auto& m : messages.asked())
            texts << m.instruction;
        return texts;
    }

    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    std::unique_ptr<desktop::TfbData> data;
    maker::ScriptedTaskMessages messages;
};
