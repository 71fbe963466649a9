#pragma once
// What the tests of the Pastel core share: a temporary home (settings and log folders) and company
// folders per test, and a clean process-wide Pastel state.
#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/testing/CompanyBuilder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pastel::testing {

inline void ResetPastelState()
{
    for (const PastelFile f : AllPastelFiles())
        ClosePastelFile(f);
    Pastel().PastelDataVersion = 0;
    Pastel().PastelCompanyName.clear();
    Pastel().PastelLastStatus = 0;
    Pastel().PastelUserID = 0;
    Pastel().SharedNumbering = false;
}

class PastelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        QDir().mkpath(home.filePath("config"));
        ResetPastelState();
    }
    void TearDown() override { ResetPastelState(); }

    // A company folder of the version with the standard records.
    QString Company(int version, const QString& name = QStringLiteral("company"))
    {
        const QString folder = home.filePath(name) + "/";
        CompanyBuilder builder(folder, version);
        builder.AddStandardRecords();
        builder.Write();
        return folder;
    }

    QTemporaryDir home;
};

// The versions that start a layout group.
inline const std::vector<int> kGroupVersions{1, 2, 3, 4, 5, 6, 7, 8, 20};

} // namespace pastel::testing
