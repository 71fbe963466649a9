/*
 * Runs the transfer of billing tables to a mobile device from start to end, with a temporary
 * folder as the device and a shell script as the converter. SetUp() adds rows that must be sent
 * next to rows that must be held back. transfer() joins the table writer, the converter command
 * and the device link, answers the question and runs for a fixed day. The tests then compare the
 * log lines, the SQLite tables left in "devicefile/" and the files that reached the device folder.
 * Where a run fails, they check that no file arrived. The scripts need a POSIX shell.
 */
#include "EntryFixture.h"

#include "desktop/timecapture/WindowsCETransfer.h"
#include "platform/sqlite/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace desktop;

namespace {

// Handed to the run as its current day, so which tax codes are valid does not depend on the clock.
const QDate kToday{2026, 3, 2};

// A program folder's "devicefile/", a folder standing for the device with the application's folder
// on it, and a converter script that records its arguments and leaves the device file (the working
// file's name in capitals after "EZYN90100_") beside the working file.
class WindowsCETransferTest : public EntryFixture {
protected:
    void SetUp() override
    {
        EntryFixture::SetUp();
        QDir(root.path()).mkpath("device/Program files/zyntimebill");
        // The third argument is the path of the working file. For devicefile/tblcustomer.MDB, base
        // is tblcustomer.MDB, name becomes TBLCUSTOMER, and the copy is
        // devicefile/EZYN90100_TBLCUSTOMER.PDB.
        converterScript = writeScript("convert.sh", "base=$(basename \"$3\")\n"
                                                    "name=$(echo \"${base%.*}\" | tr '[:lower:]' '[:upper:]')\n"
                                                    "cp \"$3\" \"$(dirname \"$3\")/EZYN90100_$name.PDB\"\n");
        insert("RATECODE", {{"RATEID", "G1"}, {"DESCRIPTION", "Group one"}});
        // Of the three tax codes only the first is valid on 2 March 2026: the second starts on 3
        // March and the third ended on 1 March. They sit one day either side to catch a comparison
        // that is off by a day.
        insert("ACCTAXCODES", {{"TAXCODE", 1}, {"TAXDESCR", "Standard"}, {"TAXRATE", 15.0}, {"TAXSTART", QDate(2018, 4, 1)}, {"TAXEND", QDate(2099, 1, 1)}});
        insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Tomorrow"}, {"TAXRATE", 16.0}, {"TAXSTART", kToday.addDays(1)}, {"TAXEND", QDate(2099, 1, 1)}});
        insert("ACCTAXCODES", {{"TAXCODE", 3}, {"TAXDESCR", "Yesterday"}, {"TAXRATE", 14.0}, {"TAXSTART", QDate(2018, 1, 1)}, {"TAXEND", kToday.addDays(-1)}});
        run("UPDATE ZYNUSERS SET MOBILEBILL = '17' WHERE EMPID = 'E1'");
        // CUSTOMERRATE names the employee by the number in ZYNUSERS.ID and not by the text "E1",
        // so the numbers are looked up first.
        const int e1 = scalar("SELECT ID FROM ZYNUSERS WHERE EMPID = 'E1'").toInt();
        const int e2 = scalar("SELECT ID FROM ZYNUSERS WHERE EMPID = 'E2'").toInt();
        // For employee E1, rates 1 (EMPID -1, for everyone) and 2 (his own) are to be sent. Rate 3
        // belongs to E2 and rate 4 to the account BLOCK, so both must stay behind.
        insert("CUSTOMERRATE", {{"ID", 1}, {"ACCOUNTNR", "C1"}, {"EMPID", -1}, {"RATETYPE", 1}, {"RATEID", "A1"}, {"RATEVALUE", 110.0}});
        insert("CUSTOMERRATE", {{"ID", 2}, {"ACCOUNTNR", "C1"}, {"EMPID", e1}, {"RATETYPE", 2}, {"RATEID", "X1"}, {"RATEVALUE", 5.0}});
        insert("CUSTOMERRATE", {{"ID", 3}, {"ACCOUNTNR", "C1"}, {"EMPID", e2}, {"RATETYPE", 1}, {"RATEID", "A1"}, {"RATEVALUE", 99.0}});
        insert("CUSTOMERRATE", {{"ID", 4}, {"ACCOUNTNR", "BLOCK"}, {"EMPID", -1}, {"RATETYPE", 1}, {"RATEID", "A1"}, {"RATEVALUE", 1.0}});
    }

    // Puts a logging head before the body: the arguments are written with a "|" after each and a
    // line end after the call, so args.log holds one line per start. The file is closed before it
    // is made executable, so its whole text is on disk when it runs.
    QString writeScript(const QString& name, const QString& body)
    {
        const QString path = root.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\nprintf '%s|' \"$@\" >> \"" + root.filePath("args.log") + "\"\necho >> \"" + root.filePath("args.log") +
                 "\"\n" + body)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Runs the link as the window would with the user answering Yes; gives the log.
    QStringList transfer(const QString& converter, const QString& deviceFolder, const QString& empId = "E1",
                         CeItems items = WindowsCETransfer::InitialItems())
    {
        SqliteCeTableFile tables;
        CommandCeConverter command(converter);
        FolderCeDeviceLink link(deviceFolder);
        // Declared after the three parts it works with, so it is gone before them.
        WindowsCETransfer run(tables, command, link, root.filePath("devicefile"));
        // The log is a member and not just the return value, because a run that throws returns
        // nothing and the test still has to read what was logged.
        lines.clear();
        run.log = [&](const QString& line) { lines << line; };
        // Overwrites the last line, so of a running count only the final one stays, such as "total
        // transfered 2". A line must have been logged before.
        run.replaceLast = [&](const QString& line) { lines.last() = line; };
        // Run() asks its question while it is running, so the answer has to be waiting beforehand.
        messages.answer(maker::mrYes);
        run.Run(empId, "https://mail.example.org/tb_zyn/send_tb_email_single.php", items, kToday);
        return lines;
    }

    QString device() const { return root.filePath("device"); }
    // Sorted by name, so the comparison does not depend on the order of sending.
    QStringList sent() const { return QDir(device() + "/Program files/zyntimebill").entryList(QDir::Files, QDir::Name); }
    // Gives a row as its columns joined by "|", in the order the table yields them. The file name
    // has to match in case where the file system tells case apart, hence both .MDB and .mdb in the
    // calls.
    QStringList table(const QString& file, const QString& columns)
    {
        platform::sqlite::SqliteFile f(root.filePath("devicefile/" + file), platform::sqlite::SqliteFile::ReadOnly);
        platform::sqlite::SqliteStatement q(f, "SELECT " + columns + " FROM SFTable");
        QStringList out;
        while (q.Next()) {
            QStringList cols;
            for (int i = 0; i < q.ColumnCount(); ++i)
                cols << q.Text(i);
            out << cols.join('|');
        }
        return out;
    }

    QTemporaryDir root;
    QString converterScript;
    QStringList lines; // the log of the last run
};

} // namespace

TEST_F(WindowsCETransferTest, ChosenTablesReachTheDeviceFolder)
{
    const QStringList log = transfer(converterScript, device());
    EXPECT_EQ(sent(), QStringList({"EZYN90100_TBLACTIVITY.PDB", "EZYN90100_TBLACTIVITYRATE.PDB", "EZYN90100_TBLADMINCODE.PDB",
                                   "EZYN90100_TBLCODES.PDB", "EZYN90100_TBLCUSTOMER.PDB", "EZYN90100_TBLCUSTOMERRATE.PDB",
                                   "EZYN90100_TBLEXPCODE.PDB", "EZYN90100_TBLRATECODES.PDB", "EZYN90100_TBLRATETYPE.PDB",
                                   "EZYN90100_TBLTAXCODES.PDB", "EZYN90100_TBLUSERINFO.PDB"}));
    ASSERT_GE(log.size(), 8);
    // Only the start of the log is pinned: both checks come before the first table, and a table
    // goes through creating, converting, sending and confirming before the next one begins.
    EXPECT_EQ(log.mid(0, 8), QStringList({"Checking connection", "Checking for valid CE app folder \\Program files\\zyntimebill",
                                          "Creating customer file for device ... total transfered 2", "Creating CE mobile data table",
                                          "Sending file EZYN90100_TBLCUSTOMER.PDB to device", "Data Transfered",
                                          "Creating customer rate types file for device ... total transfered 1",
                                          "Creating CE mobile data table"}));
    EXPECT_EQ(log.last(), "Finished");
    // One confirmation for each of the eleven files found on the device.
    EXPECT_EQ(log.count("Data Transfered"), 11);
    EXPECT_EQ(messages.asked().size(), 1); // the question only

    // The converter was started with exactly these arguments, never through a shell.
    QFile args(root.filePath("args.log"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The text ends with a line end, which would otherwise give an empty twelfth call.
    const QStringList calls = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(calls.size(), 11);
    // The path comes third, where the script expects it, and the closing "|" is from the script's
    // own logging.
    EXPECT_EQ(calls[0], "-PCtoPDB|-filename|" + root.filePath("devicefile/tblcustomer.MDB") +
                            "|-creatorid|ZYN9|-versionmajor|1|-versionminor|0|-quiet|");

    // The account BLOCK is missing here, which is also why its rate is missing from the table
    // below.
    EXPECT_EQ(table("tblcustomer.MDB", "StrAccount, INTINTERNL, STRNAME, intBlocked, StrRateID, BolChanged"),
              QStringList({"C1|0|First Customer|0|G1|0", "NOOT|0|No Overtime|0|G1|0"}));
    // An EMPID of -1 is given the name General; the other row carries the number and name of E1.
    EXPECT_EQ(table("tblcustomerrate.mdb", "ID, EMPID, RateType, RateName, EMPName, RateValue"),
              QStringList({"1|-1|1|Activity A1|General|110.0", "2|" + scalar("SELECT ID FROM ZYNUSERS WHERE EMPID = 'E1'") +
                                                                 "|2|Travel|Employee E1|5.0"}));
    EXPECT_EQ(table("tbltaxcodes.mdb", "INTTAXCODE, STRDETAIL, INTRATE"), QStringList({"1|Standard|15.0"}));
    EXPECT_EQ(table("tbluserinfo.mdb", "EMPID, FULLNAME, WorkWeek, NextBillNo, WEBADDRESS"),
              QStringList({"E1|Employee E1|1|17|https://mail.example.org/tb_zyn/send_tb_email_single.php"}));
    EXPECT_EQ(table("tblcodes.mdb", "RateCode, RateType"), QStringList({"A1|1", "A2|1", "A3|1", "X1|2", "AD1|3"}));
    EXPECT_EQ(table("tblRateType.mdb", "RATETYPE, DETAILS"), QStringList({"1|Activity", "2|Expenses", "3|Admin non chargeable"}));
}

TEST_F(WindowsCETransferTest, UnknownEmployeeGetsWarningsAndGeneralRatesOnly)
{
    // The braces set all items to false, so only those switched on next are asked for.
    CeItems items{};
    items[2] = items[8] = items[9] = true;
    const QStringList log = transfer(converterScript, device(), "NOBODY", items);
    EXPECT_TRUE(log.contains("Warning: No Work week information to transfer"));
    EXPECT_TRUE(log.contains("Warning: No User information to transfer"));
    // NOBODY has no number in ZYNUSERS, so rate 2 of E1 drops out as well and only the rate for
    // everyone is left.
    EXPECT_EQ(table("tblcustomerrate.mdb", "ID, EMPID"), QStringList({"1|-1"}));
}

// The script ends with success but writes no file, so the exit code alone must not count as a
// conversion.
TEST_F(WindowsCETransferTest, ConverterWithoutOutputSendsNothing)
{
    const QString idle = writeScript("idle.sh", "exit 0\n");
    CeItems items{};
    items[0] = true;
    // A table without its device file is logged and the run goes on; the codes table ends the run.
    EXPECT_THROW(transfer(idle, device(), "E1", items), maker::EZYNError);
    const QString expected = "Failed to create CE Mobile file " + root.filePath("devicefile/EZYN90100_TBLCUSTOMER.PDB");
    const qsizetype at = lines.indexOf(expected);
    // Above 0 and not merely found, because the line before it is read next.
    ASSERT_GT(at, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[at - 1], "Creating CE mobile data table");
    // This later table shows that the run went on after the customer table had failed.
    EXPECT_TRUE(lines.contains("Failed to create CE Mobile file " + root.filePath("devicefile/EZYN90100_TBLRATETYPE.PDB")));
    EXPECT_FALSE(lines.contains("Data Transfered"));
    EXPECT_FALSE(lines.contains("Finished"));
    EXPECT_TRUE(sent().isEmpty());
}

// The cases fail at successive checks: no folder given, a folder that does not exist, and one that
// exists without the application in it. The last is root itself, where "Program files/zyntimebill"
// lies one level down, in "device".
TEST_F(WindowsCETransferTest, StopsAtTheChecksAndNeverReportsASendThatDidNotHappen)
{
    struct Case {
        const char* name;
        QString converter, folder;
        QString lastLine, message;
    } cases[] = {
        {"no device folder set", converterScript, "", "Failed:Connection check",
         "Connection can not be made to your device\rPlease set the folder that stands for your device (CE_DEVICE_FOLDER in the "
         "section MOBILE_INFO of vozurev.ini) and make sure your device is connected"},
        {"device folder missing", converterScript, root.filePath("gone"), "Failed:Connection check",
         "Connection can not be made to your device\rPlease make sure the folder of your device, " + root.filePath("gone") +
             ", is there and your device is connected"},
        {"application folder missing", converterScript, root.path(), "Failed:CE App folder does not exist", "does not appear to be installed"},
    };
    for (const Case& c : cases) {
        const int before = messages.asked().size();
        const QStringList log = transfer(c.converter, c.folder);
        EXPECT_EQ(log.last(), c.lastLine) << c.name;
        // Two messages per run: the question answered with Yes, and then the reason for stopping.
        ASSERT_EQ(messages.asked().size(), before + 2) << c.name;
        EXPECT_TRUE(messages.asked().last().instruction.contains(c.message)) << c.name;
    }
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(WindowsCETransferTest, ConverterIsNeverLookedUpOnThePath)
{
    // A bare "sh" is the telling case: a search of the path would find it and start it. The empty
    // name covers a converter that was never set.
    for (const QString& converter : {QString("SFConvertPDB.exe"), QString("sh"), QString()}) {
        CeItems items{};
        items[0] = true;
        // Caught by hand because the text is checked too: the error has to name the converter and
        // not fail for some other reason.
        try {
            transfer(converter, device(), "E1", items);
            ADD_FAILURE() << "the codes table was sent without a converter";
        } catch (const maker::EZYNError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("converter")) << e.what();
        }
        EXPECT_TRUE(sent().isEmpty()) << converter.toStdString();
        EXPECT_FALSE(QFile::exists(root.filePath("args.log")));
    }
}

// Built by hand instead of through transfer(), which would leave an answer waiting for a question
// that is never asked.
TEST_F(WindowsCETransferTest, NoEmployeeNoRun)
{
    SqliteCeTableFile tables;
    CommandCeConverter command(converterScript);
    FolderCeDeviceLink link(device());
    WindowsCETransfer run(tables, command, link, root.filePath("devicefile"));
    QStringList lines;
    run.log = [&](const QString& line) { lines << line; };
    // An employee of blanks only counts as none. The run stops before its first log line, so the
    // reason appears only as a message.
    run.Run("  ", QString(), WindowsCETransfer::InitialItems(), kToday);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(shown(), QStringList({"Please specify an employee ID to process for"}));
}
