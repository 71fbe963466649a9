// Between two calls of one server object other programs change, replace, rebuild, secure or remove
// the company's files: every call works on the files as they stand then, and between calls the
// server holds nothing that stops another program.
#include "PastelServerFixture.h"

#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/PastelSettings.h"
#include "ledger_pastel/core/testing/Workstation.h"
#include "maker/FileStamp.h"

#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <optional>

namespace doc = pastel::testing::documents;
using pastel::PastelFile;
using pastel::testing::Workstation;

namespace {

const QString Document = QStringLiteral("D1");

class CallsAndFiles : public PastelServer {
protected:
    void SetUp() override
    {
        PastelServer::SetUp();
        folder = Company(8, "company", [](CompanyBuilder& c) { c.AddDocumentRecords(); });
        object = Create();
        SetPath(object.get(), folder);
        VARIANT_BOOL done = 7;
        ASSERT_EQ(object->CreateDocumentHeader(Variant(doc::HomeCustomer).value(), pastel::ToOleDate(doc::InPeriod4), 103, 3,
                                               VARIANT_TRUE, Variant(Document).value(), Variant(QString()).value(),
                                               Variant(QString()).value(), &done),
                  S_OK);
        ASSERT_EQ(done, VARIANT_TRUE);
    }

    // The tax rates file of another company, tax code 1 at `hundredths`, to be put in this one's place.
    QString RatesFile(int hundredths)
    {
        const QString other = Company(8, QString("rates%1").arg(hundredths), [&](CompanyBuilder& c) {
            c.Edit(PastelFile::AccPrmTx, 0, [&](pastel::PastelRecord& r) { r.setInt16("TaxRate", int16_t(hundredths), 1); });
        });
        return other + "accprmtx.dat";
    }

    static void WriteMarker(const QString& path)
    {
        QFile marker(path);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }

    static void Move(const QString& from, const QString& to)
    {
        ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0)
            << from.toStdString();
    }

    // A line of 100.00 at tax code 1 through the object, then the document totalled: the document's
    // tax, or -1 when the line was refused (error then holds why).
    double LineTax(QString* error = nullptr)
    {
        VARIANT_BOOL done = 7;
        EXPECT_EQ(object->CreateDocumentLine(Variant(doc::HomeCustomer).value(), pastel::ToOleDate(doc::InPeriod4),
                                             Variant(Document).value(), 103, 3,
                                             Variant(QStringLiteral("1000000|6|1|100.00|1|Fees")).value(),
                                             Variant(QString()).value(), &done),
                  S_OK);
        if (error)
            *error = Text(object.get(), &IzynTBPastel::getErrorMsg);
        if (done != VARIANT_TRUE)
            return -1;
        VARIANT_BOOL totalled = 7;
        EXPECT_EQ(object->DocumentTotal(Variant(Document).value(), 103, &totalled), S_OK);
        EXPECT_EQ(totalled, VARIANT_TRUE);
        return Tax();
    }

    double Tax()
    {
        double tax = -2;
        EXPECT_EQ(object->DocumentHCTax(Variant(Document).value(), 103, &tax), S_OK);
        return tax;
    }

    QString folder;
    ComPtr<IzynTBPastel> object;
};

} // namespace

TEST_F(CallsAndFiles, EachCallReadsTheFilesAsAnotherProgramLeftThem)
{
    Workstation other(QStringLiteral(PASTEL_WRITER));
    const struct {
        const char* what;
        std::function<void()> change;
        double rate;
    } steps[] = {
        {"as the company was made", [] {}, 15.0},
        {"the rate written by another program", [&] { ASSERT_EQ(other.send("tax-rate " + folder + " 1 1400"), "written"); },
         14.0},
        {"the rates file replaced by another one", [&] { Move(RatesFile(1250), folder + "accprmtx.dat"); }, 12.5},
        {"the rates file under an upper-case name, as copied from Windows",
         [&] { Move(folder + "accprmtx.dat", folder + "ACCPRMTX.DAT"); }, 12.5},
        {"a file under the exact name beside it", [&] { Move(RatesFile(1000), folder + "accprmtx.dat"); }, 10.0},
        {"the rate written again, to the file of the exact name",
         [&] { ASSERT_EQ(other.send("tax-rate " + folder + " 1 900"), "written"); }, 9.0},
    };
    double tax = 0;
    for (const auto& step : steps) {
        step.change();
        tax += step.rate;
        QString error;
        EXPECT_NEAR(LineTax(&error), tax, 0.001) << step.what << ": " << error.toStdString();
    }
}

TEST_F(CallsAndFiles, AFileGoneSecuredOrAPayrollMarkerStopsTheNextCallAndNothingIsWritten)
{
    Workstation other(QStringLiteral(PASTEL_WRITER));
    ASSERT_NEAR(LineTax(), 15.0, 0.001);
    const QString away = home.filePath("away.dat");
    const struct {
        const char* what;
        std::function<void()> change, undo;
    } steps[] = {
        {"a file the documents never read removed", [&] { Move(folder + "accsale.dat", away); },
         [&] { Move(away, folder + "accsale.dat"); }},
        {"a file the documents read removed", [&] { Move(folder + "accprmtx.dat", away); },
         [&] { Move(away, folder + "accprmtx.dat"); }},
        {"a payroll marker in upper case added", [&] { WriteMarker(folder + "PAYUSERS.DAT"); },
         [&] { ASSERT_EQ(std::remove(QFile::encodeName(folder + "PAYUSERS.DAT").constData()), 0); }},
        {"a file the documents read secured with an owner name by another program",
         [&] { ASSERT_EQ(other.send("owner " + folder + " accprmtx.dat SECRET1"), "secured"); },
         [&] { Move(RatesFile(1500), folder + "accprmtx.dat"); }},
    };
    double tax = 15.0;
    for (const auto& step : steps) {
        step.change();
        QString error;
        EXPECT_EQ(LineTax(&error), -1) << step.what;
        EXPECT_EQ(error, "Failed to open required Pastel tables") << step.what;
        step.undo();
        tax += 15.0;
        EXPECT_NEAR(LineTax(&error), tax, 0.001)
            << step.what << ", then put right: one line more, the refused one was not written " << error.toStdString();
    }
}

TEST_F(CallsAndFiles, BetweenCallsAnotherProgramMayRebuildEveryFile)
{
    ASSERT_NEAR(LineTax(), 15.0, 0.001);
    ASSERT_NEAR(LineTax(), 30.0, 0.001);
    Workstation other(QStringLiteral(PASTEL_WRITER));
    for (const PastelFile file : pastel::AllPastelFiles()) {
        const QString name = pastel::PastelFileName(file);
        if (name == QLatin1String("acctdesc.dat"))
            continue; // secured with an owner name, which a rebuild does not carry over
        EXPECT_EQ(other.send("rebuild " + folder + " " + name), "rebuilt") << name.toStdString() << " is held by the server";
    }
    EXPECT_NEAR(LineTax(), 45.0, 0.001) << "the rebuilt files serve the next call";
}

namespace {

// A company whose files were written just now, or seconds before the calls: the server trusts a file
// whose last open succeeded while it stands as it stood then, and must see every change of it.
class CallsAndUnreadFiles : public CallsAndFiles, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CallsAndFiles::SetUp();
        if (GetParam()) {
            // The clock alone is waited for: a file's times are trusted two seconds after its last change.
            const auto settled = [&] {
                const std::optional<maker::FileStamp> stamp = maker::FileStamp::Of(QFile::encodeName(folder + "accsale.dat"));
                return stamp && stamp->settled();
            };
            ASSERT_TRUE(QTest::qWaitFor(settled, 5000));
        }
        ASSERT_TRUE(QFile::copy(folder + "accsale.dat", home.filePath("accsale.kept")));
    }

    // A copy of the kept sales codes file in the company's file's place.
    void PutSalesCodesBack()
    {
        const QString copy = home.filePath("accsale.copy");
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(home.filePath("accsale.kept"), copy));
        Move(copy, folder + "accsale.dat");
    }

    static void WriteSettings(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(pastel::PastelSettingsFile()).path());
        QFile settings(pastel::PastelSettingsFile());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(text);
    }
};

INSTANTIATE_TEST_SUITE_P(Company, CallsAndUnreadFiles, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WrittenBefore" : "WrittenJustNow"; });

} // namespace

// The line member never reads the sales codes nor the tax descriptions, yet it opens them: a change
// between two calls that makes such an open fail stops the next call as the open would, and nothing
// is written.
TEST_P(CallsAndUnreadFiles, AChangeThatFailsTheOpenOfAFileTheLineDoesNotReadStopsTheNextCall)
{
    Workstation other(QStringLiteral(PASTEL_WRITER));
    ASSERT_NEAR(LineTax(), 15.0, 0.001);
    const QString away = home.filePath("away.dat");
    const struct {
        const char* what;
        std::function<void()> change, undo;
    } steps[] = {
        {"the sales codes secured with an owner name by another program",
         [&] { ASSERT_EQ(other.send("owner " + folder + " accsale.dat SECRET1"), "secured"); },
         [&] { PutSalesCodesBack(); }},
        {"the sales codes overwritten in place with a copy secured by an owner name",
         [&] {
             const QString secured = home.filePath("secured/");
             ASSERT_TRUE(QDir().mkpath(secured));
             ASSERT_TRUE(QFile::copy(home.filePath("accsale.kept"), secured + "accsale.dat"));
             ASSERT_EQ(other.send("owner " + secured + " accsale.dat SECRET1"), "secured");
             QFile source(secured + "accsale.dat"), target(folder + "accsale.dat");
             ASSERT_TRUE(source.open(QIODevice::ReadOnly));
             ASSERT_TRUE(target.open(QIODevice::ReadWrite)); // the same file, its contents replaced
             const QByteArray bytes = source.readAll();
             ASSERT_TRUE(target.resize(0));
             ASSERT_EQ(target.write(bytes), bytes.size());
         },
         [&] { PutSalesCodesBack(); }},
        {"the sales codes removed", [&] { Move(folder + "accsale.dat", away); }, [&] { Move(away, folder + "accsale.dat"); }},
        {"the tax descriptions' owner name changed in the settings", [&] { WriteSettings("[Pastel]\nTaxDescOwner=OTHERNM\n"); },
         [&] { WriteSettings("[Pastel]\nTaxDescOwner=KRAZPLU\n"); }},
    };
    double tax = 15.0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NEAR(LineTax(), tax += 15.0, 0.001) << "one call more with the files as they were";
        step.change();
        QString error;
        EXPECT_EQ(LineTax(&error), -1);
        EXPECT_EQ(error, "Failed to open required Pastel tables");
        step.undo();
        EXPECT_NEAR(LineTax(&error), tax += 15.0, 0.001) << "put right: one line more, the refused one was not written "
                                                         << error.toStdString();
    }
}
