/*
 * Checks how a company folder's data version is detected and how its files are opened in the
 * layout of that version. The detection tests write a parameter record of a chosen length, version
 * byte and set of marker files, then ask GetPastelDataVersion, in part again after a change to the
 * folder. The open tests build whole companies, call the open routines and look at the table
 * objects and the last status, both of which are process-wide. That shared state is why the
 * fixture closes the files before and after a test.
 */
#include "ledger_pastel/core/PastelSettings.h"
#include "ledger_pastel/core/testing/PastelTestSupport.h"

#include "platform/btrieve/fixture/DataFileBuilder.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>


using namespace pastel;
using namespace pastel::testing;

namespace {

class PastelDataFiles : public PastelTest {};

// Whether a client still has the file open: an open file cannot be replaced (status 85).
bool OpenByAClient(const QString& path)
{
    // The probe tries to create a small new file over the path. When nobody holds the file this
    // succeeds and the old content is gone, so a test may ask only when it no longer needs the
    // data.
    try {
        platform::btrieve::fixture::CreateDataFile(path, {16, {{{{0, 4}}}}});
        return false;
    } catch (const platform::btrieve::fixture::FixtureError& e) {
        // Another status means that the probe itself failed; passing it on keeps it from being
        // taken for an answer.
        if (e.status() != 85)
            throw;
        return true;
    }
}

// A ledger parameter file of the given record length with one record from the bytes.
void WriteParameters(const QString& folder, int length, const std::function<void(QByteArray&)>& fill)
{
    // The record starts as zeros, so whatever the callback leaves alone, the version byte
    // included, reads as 0.
    QDir().mkpath(folder);
    const QString path = folder + "accprmgl.dat";
    platform::btrieve::fixture::CreateDataFile(path, {length, {{{{0, 1}}}}});
    QByteArray record(length, '\0');
    fill(record);
    platform::btrieve::fixture::FillRecords(path, {record});
}

// As many bytes are taken out as are put in, so the record keeps its length as long as the name
// fits behind the offset.
void PutName(QByteArray& record, int offset, const QByteArray& name) { record.replace(offset, name.size(), name); }

// Dates the file's last write an hour back, as a file written long ago (or copied with its times) has it.
void WrittenLongAgo(const QString& path)
{
    // The first entry is the access time and the second the modification time; both are set to
    // 3600 seconds before now.
    timespec times[2]{};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Rewrites the version byte of the parameter record in place, as an upgrade of the company does.
void RewriteVersionByte(const QString& folder, int length, char versionByte)
{
    // The data length must be the record length of the file, and longer than 3941 for the version
    // byte to exist. Update writes to the record that GetFirst has read, so the order of the two
    // calls matters, and the table is closed at the end so that this helper does not keep the file
    // open.
    TACCPRMGL table;
    table.Init();
    table.SetFilePath(folder + "accprmgl.dat");
    table.SetDataBuffer(table.buffer());
    table.SetDataLength(uint16_t(length));
    table.SetKey(0);
    ASSERT_EQ(table.Open(), 0);
    ASSERT_EQ(table.GetFirst(), 0);
    table.buffer()[3941] = versionByte;
    EXPECT_EQ(table.Update(), 0);
    table.Close();
}

} // namespace

TEST_F(PastelDataFiles, EveryVersionIsRecognisedWithItsCompanyName)
{
    for (const int version : LayoutVersions()) {
        const QString folder = Company(version, QString("v%1").arg(version));
        const DetectedVersion found = GetPastelDataVersion(folder);
        EXPECT_EQ(found.version, version);
        EXPECT_EQ(found.companyName, standard::CompanyName) << "version " << version;
    }
}

TEST_F(PastelDataFiles, DetectionFallbacksAndErrors)
{
    // The record length decides first: 3851 bytes is version 1 and the marker files are not
    // considered. A version byte that stands for a known version comes next, and the markers
    // settle the rest, whatever the case of their names: none gives 2, Accrecpt 3, Accusstr beside
    // it 4. So byte 150, which stands for no version, falls back to 4. A payroll marker overrides
    // even a valid byte.
    struct Case {
        const char* what;
        int length;
        int versionByte;
        QStringList markers;
        int expected;
    } cases[] = {
        {"version 1 record, whatever the markers", 3851, 0, {"Accusstr.dat", "Accrecpt.dat"}, 1},
        {"longer record without markers", 3883, 0, {}, 2},
        {"longer record and Accrecpt", 3883, 0, {"ACCRECPT.DAT"}, 3},
        {"longer record, Accrecpt and Accusstr", 3944, 0, {"Accrecpt.dat", "Accusstr.dat"}, 4},
        {"version byte 200 in a long record", 4044, 200, {"Accusstr.dat"}, 20},
        {"version byte of a version that does not exist", 3944, 150, {"Accusstr.dat"}, 4},
        {"payroll data set beside ledger files", 4044, 120, {"Payusers.dat"}, 99},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString folder = home.filePath(QString("case%1").arg(n++)) + "/";
        WriteParameters(folder, c.length, [&](QByteArray& r) {
            // The company name moves with the record length: offset 3484 in 3851 bytes, 3516 in
            // 3883, and 3524 in the longer ones.
            const int nameAt = c.length == 3851 ? 3484 : c.length == 3883 ? 3516 : 3524;
            // The name is read up to the zero byte and trimmed, so neither the blanks around it
            // nor the text behind the zero may appear in the result.
            PutName(r, nameAt, QByteArray("  Rand Traders  ") + QByteArray(1, '\0') + "after the zero");
            // The shorter records end before offset 3941 and have no version byte to set.
            if (c.length > 3941)
                r[3941] = char(c.versionByte);
        });
        for (const QString& marker : c.markers)
            WriteMarkerFile(folder, marker);
        const DetectedVersion found = GetPastelDataVersion(folder);
        EXPECT_EQ(found.version, c.expected) << c.what;
        EXPECT_EQ(found.companyName, c.expected == 99 ? "Payroll Data set" : "Rand Traders") << c.what;
    }

    const DetectedVersion missing = GetPastelDataVersion(home.filePath("nowhere"));
    EXPECT_EQ(missing.version, -1);
    EXPECT_EQ(missing.companyName, "Error opening Pastel Data");
}

TEST_F(PastelDataFiles, ADetectionIsRepeatedWhenTheCompanysFilesChange)
{
    constexpr int length = 4044;
    // The file is dated an hour back, so a replacement made the same way carries no newer time
    // than the test run; a detection that looked only for a recent write would miss it.
    auto parameters = [&](const QString& folder, char versionByte) {
        WriteParameters(folder, length, [&](QByteArray& r) {
            PutName(r, 3524, "Rand Traders");
            r[3941] = versionByte;
        });
        WrittenLongAgo(folder + "accprmgl.dat");
    };
    struct Case {
        const char* what;
        std::function<void(const QString& folder)> change;
        int expected;
    } cases[] = {
        {"the version byte rewritten in place", [&](const QString& folder) { RewriteVersionByte(folder, length, char(140)); }, 9},
        {"the parameter file replaced by one written long ago",
         [&](const QString& folder) {
             // The replacement is built in a folder of its own and then renamed over the old file.
             // A rename keeps the file's times, which copying the bytes would not.
             const QString other = home.filePath("other") + "/";
             parameters(other, char(200));
             ASSERT_EQ(std::rename(QFile::encodeName(other + "accprmgl.dat").constData(),
                                   QFile::encodeName(folder + "accprmgl.dat").constData()), 0);
         }, 20},
        {"a payroll data set added", [&](const QString& folder) { WriteMarkerFile(folder, "Payusers.dat"); }, 99},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString folder = home.filePath(QString("kept%1").arg(n++)) + "/";
        parameters(folder, char(120));
        // The version is asked for twice before the change, so that an answer kept from the first
        // call is in place when the folder changes. Byte 120 stands for version 8, 140 for 9 and
        // 200 for 20.
        EXPECT_EQ(GetPastelDataVersion(folder).version, 8) << c.what;
        EXPECT_EQ(GetPastelDataVersion(folder).version, 8) << c.what;
        c.change(folder);
        EXPECT_EQ(GetPastelDataVersion(folder).version, c.expected) << c.what;
    }
}

TEST_F(PastelDataFiles, AParameterFileOfTheExactNameAppearingBesideAnotherIsDetectedAnew)
{
    auto parameters = [&](const QString& folder, char versionByte) {
        WriteParameters(folder, 4044, [&](QByteArray& r) { r[3941] = versionByte; });
        WrittenLongAgo(folder + "accprmgl.dat");
    };
    // Two names that differ only in case can lie side by side here, as the file system tells them
    // apart. The upper-case file is found while it is alone; once the lower-case one arrives it
    // wins, although the first file has not changed at all.
    const QString folder = home.filePath("upper") + "/", other = home.filePath("exact") + "/";
    parameters(folder, char(120));
    ASSERT_EQ(std::rename(QFile::encodeName(folder + "accprmgl.dat").constData(),
                          QFile::encodeName(folder + "ACCPRMGL.DAT").constData()), 0);
    EXPECT_EQ(GetPastelDataVersion(folder).version, 8) << "the file copied from Windows";
    EXPECT_EQ(GetPastelDataVersion(folder).version, 8);
    parameters(other, char(200));
    ASSERT_EQ(std::rename(QFile::encodeName(other + "accprmgl.dat").constData(),
                          QFile::encodeName(folder + "accprmgl.dat").constData()), 0);
    EXPECT_EQ(GetPastelDataVersion(folder).version, 20) << "the file of the exact name is the one opened";
}

TEST_F(PastelDataFiles, OpenRoutinesUseTheRecordLengthOfTheVersion)
{
    for (const int version : kGroupVersions) {
        // Files of the previous round are closed and the data version cleared before the next
        // company is built, so no table keeps the earlier layout.
        ResetPastelState();
        const QString folder = Company(version, QString("v%1").arg(version));
        // OpenAccICat goes by this process-wide version and not just by its argument, so it has to
        // be set before the calls below.
        Pastel().PastelDataVersion = version;
        const auto v = int16_t(version);
        struct Open {
            bool (*open)(const QString&, int16_t);
            PastelFile file;
        } opens[] = {
            {OpenAccPrmSy, PastelFile::AccPrmSy}, {OpenAccMasd, PastelFile::AccMasd}, {OpenAccDeliv, PastelFile::AccDeliv},
            {OpenAccMasc, PastelFile::AccMasc},   {OpenAccMas, PastelFile::AccMas},   {OpenAccPrmGl, PastelFile::AccPrmGl},
            {OpenAccFCurr, PastelFile::AccFCurr}, {OpenAccPrmTx, PastelFile::AccPrmTx}, {OpenAccPrdQ, PastelFile::AccPrdQ},
            {OpenAccUser, PastelFile::AccUser},   {OpenAccOI, PastelFile::AccOI},     {OpenAccPrmDc, PastelFile::AccPrmDc},
            {OpenAccPrmSt, PastelFile::AccPrmSt}, {OpenAccGrp, PastelFile::AccGrp},   {OpenAccSale, PastelFile::AccSale},
            {OpenAccTDesc, PastelFile::AccTDesc}, {OpenAccPrd, PastelFile::AccPrd},   {OpenAccHist, PastelFile::AccHistH},
        };
        for (const Open& o : opens) {
            EXPECT_TRUE(o.open(folder, v)) << PastelFileName(o.file).toStdString() << " v" << version;
            EXPECT_EQ(Pastel().PastelLastStatus, 0);
            // The next lines follow the pointer, so a missing table must end the test here.
            ASSERT_NE(TableOf(o.file), nullptr);
            EXPECT_EQ(TableOf(o.file)->GetRecLen(), RecordLength(o.file, version));
            EXPECT_EQ(TableOf(o.file)->GetDataLength(), RecordLength(o.file, version));
        }
        // AccStkSt and AccHistL have no row in the table above; they are opened along with another
        // file. In version 1 the stock table object exists but stays closed.
        EXPECT_EQ(TableOf(PastelFile::AccStkSt)->IsOpen(), version != 1) << "stock from version 2";
        EXPECT_EQ(TableOf(PastelFile::AccHistL)->IsOpen(), true);
        EXPECT_EQ(OpenAccStore(folder, v), version != 1);
        EXPECT_EQ(Pastel().PastelLastStatus, version == 1 ? -1 : 0);
        // A company of version 1 has no category file, and that counts as success: the routine
        // returns true without making an object.
        EXPECT_TRUE(OpenAccICat(folder, v));
        EXPECT_EQ(TableOf(PastelFile::AccICat) != nullptr, version != 1) << "nothing made for process version 1";
        EXPECT_EQ(TableOf(PastelFile::AccPrmSt)->HasRecord(), true) << "the inventory parameters are read at once";
    }
}

TEST_F(PastelDataFiles, FailuresAndUnknownVersions)
{
    const QString folder = Company(8);
    EXPECT_FALSE(OpenAccMasd(folder, 99)) << "no customer layout for an unknown version";
    EXPECT_EQ(Pastel().PastelLastStatus, -1);
    EXPECT_NE(TableOf(PastelFile::AccMasd), nullptr) << "the object stays until its close routine";
    for (auto open : {OpenAccDeliv, OpenAccPrdQ, OpenAccGrp})
        EXPECT_TRUE(open(folder, 99)) << "three files have a layout for every version";
    EXPECT_EQ(TableOf(PastelFile::AccDeliv)->GetDataLength(), 288);

    EXPECT_FALSE(OpenAccSale(home.filePath("missing"), 8));
    EXPECT_EQ(Pastel().PastelLastStatus, 12) << "Btrieve's file-not-found status";

    // A missing file in a folder whose path holds a blank: the open fails with -1 and reports it.
    EXPECT_FALSE(OpenAccMas(home.filePath("Pastel Data") + "/", 8));
    EXPECT_EQ(Pastel().PastelLastStatus, -1);

    // Categories are optional in the later versions too, but here the object is made and just
    // stays closed, unlike for version 1, where there is none.
    QFile::remove(folder + "accicat.dat");
    Pastel().PastelDataVersion = 8;
    EXPECT_TRUE(OpenAccICat(folder, 8)) << "a folder without categories";
    EXPECT_FALSE(TableOf(PastelFile::AccICat)->IsOpen());

    // Closing twice, or closing a file that was not opened in this test, must do no harm.
    CloseAccMasd();
    CloseAccMasd();
    CloseAccHist();
    EXPECT_EQ(TableOf(PastelFile::AccMasd), nullptr);
}

TEST_F(PastelDataFiles, OpeningAgainClosesTheFileFirst)
{
    const QString folder = Company(8);
    const QString path = folder + "accmasd.dat";
    // Three opens in a row replace the table object twice. If a replaced object kept its hold on
    // the file, the single close below would not free it and the second probe would still report
    // it open. That second probe overwrites the file, so it comes last.
    ASSERT_TRUE(OpenAccMasd(folder, 8));
    ASSERT_TRUE(OpenAccMasd(folder, 8));
    ASSERT_TRUE(OpenAccMasd(folder, 8));
    EXPECT_TRUE(OpenByAClient(path));
    CloseAccMasd();
    EXPECT_FALSE(OpenByAClient(path)) << "the replaced objects were closed when they were replaced";
}

TEST_F(PastelDataFiles, TaxDescriptionsOpenWithTheOwnerNameOfTheSettings)
{
    const QString folder = Company(8);
    EXPECT_EQ(TaxDescriptionOwner(), "KRAZPLU");
    ASSERT_TRUE(OpenAccTDesc(folder, 8));
    ASSERT_EQ(TableOf(PastelFile::AccTDesc)->GetFirst(), 0);
    CloseAccTDesc();

    // The owner name is asked for before and after the settings file is written, which shows that
    // the first answer is not kept for the life of the process.
    QDir().mkpath(QFileInfo(PastelSettingsFile()).path());
    QFile settings(PastelSettingsFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Pastel]\nTaxDescOwner=OTHERNM\n");
    settings.close();
    EXPECT_EQ(TaxDescriptionOwner(), "OTHERNM");
    EXPECT_FALSE(OpenAccTDesc(folder, 8)) << "a file secured with another owner name";
    EXPECT_EQ(Pastel().PastelLastStatus, 51);
}
