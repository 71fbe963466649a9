/*
 * Copies billing data for one employee to a handheld device as a series of table files. Run does
 * the checks, then sends the ticked entries of tables() through writeTable, and finally the fixed
 * rate types and the combined codes. Each table takes the same path: a working file is emptied,
 * filled with rows, converted, and the converted file sent. An ordinary table that cannot be made,
 * filled or sent leaves a log line and the run goes on to the next one. The link, converter and
 * table file are shared by the whole run, so tables are handled strictly one after another.
 */
#include "desktop/timecapture/WindowsCETransfer.h"

#include "desktop/core/Rating.h"
#include "desktop/core/ufbData.h"
#include "maker/EZYNError.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace desktop {

using platform::firebird::Field;
using platform::firebird::Query;

namespace {

using K = CeColumn::Kind;

// Lets a table's columns be written as plain name and kind pairs. Their order is kept, because
// values are matched to columns by position.
QList<CeColumn> columns(std::initializer_list<std::pair<const char*, K>> list)
{
    QList<CeColumn> out;
    for (const auto& [name, kind] : list)
        out.push_back({QLatin1String(name), kind});
    return out;
}

// A billing value in the form its device column takes; NULL stays NULL.
QVariant deviceValue(const Field& f, K kind)
{
    // Tested before any conversion, so that a missing value stays different from 0, false or an
    // empty text on the device.
    if (f.IsNull())
        return {};
    switch (kind) {
    case K::Flag:
        // Any number other than 0 counts as set, so 1 and -1 both give true.
        return f.AsInteger() != 0;
    case K::Whole: {
        // Numeric columns are taken as they are; a text column goes through the parsing below,
        // where " 15 " gives 15 and "15a" gives an empty value.
        if (f.Value().typeId() != QMetaType::QString)
            return f.AsInt64();
        bool ok = false;
        const qint64 n = f.AsString().trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(); // a text column that holds no number (MOBILEBILL) is left empty
    }
    case K::Decimal:
        return f.AsDouble();
    case K::Time:
        // Times go over as text with seconds, so half past eight in the morning becomes
        // "08:30:00".
        return f.Value().toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return f.AsString();
    }
}

void inform(const QString& text) { maker::ShowTaskMessage(QString(), text, QString(), maker::cbOK, maker::tiInformation, 0); }

} // namespace

// One device table of items 0 to 10: its select gives the device columns in order.
struct WindowsCETransfer::Table {
    // The text of the item's check box, handed out by ItemCaptions.
    const char* caption;
    // The file in the work folder that is emptied and filled. The converter is given this name
    // alone, so deviceFile must be the name under which the converter leaves its result.
    const char* workingFile;
    const char* deviceFile;
    // Logged instead of sending anything when the select returns no rows.
    const char* warning;
    // The start of the log line that fill writes and later replaces with the row count.
    const char* progress;
    // May name the parameters :EMPID, :USERKEY, :WEB and :TODAY; writeTable binds those it finds
    // in the text.
    const char* sql;
    // Must match the select field for field: value number i is converted by the kind of column
    // number i, whatever the two are called.
    QList<CeColumn> columns;
};

// The three interfaces are kept as references and not owned, so they must outlive this object. The
// log and replaceLast callbacks have to be set before Run, since calling an empty std::function
// throws.
WindowsCETransfer::WindowsCETransfer(CeTableFile& tables, CeConverter& converter, CeDeviceLink& link, QString workFolder)
    : m_tables(tables), m_converter(converter), m_link(link), m_folder(std::move(workFolder))
{
}

QStringList WindowsCETransfer::ItemCaptions()
{
    // Built from the same list that Run indexes, so the position of a caption is also the item's
    // index in CeItems.
    QStringList captions;
    for (const Table& t : tables())
        captions << QLatin1String(t.caption);
    return captions;
}

CeItems WindowsCETransfer::InitialItems()
{
    CeItems items;
    // A std::array of bool starts with undefined values here, so all are set before the two
    // exceptions are cleared.
    items.fill(true);
    // Both indexes are positions in tables(); inserting or moving an entry there means changing
    // them here as well.
    items[7] = false; // Expense Rates
    items[8] = false; // Work Week
    return items;
}

QString WindowsCETransfer::working(const QString& fileName) const { return QDir(m_folder).filePath(fileName); }

// Runs the checks from cheapest to most specific: an employee ID, the user's consent, a
// connection, then the application's folder. Each failed check ends the run before any table is
// written. The employee ID is trimmed first, so an ID of blanks counts as none.
void WindowsCETransfer::Run(const QString& empId, const QString& webAddress, const CeItems& items, const QDate& today)
{
    const QString employee = empId.trimmed();
    if (employee.isEmpty()) {
        inform(QStringLiteral("Please specify an employee ID to process for"));
        return;
    }
    QDir().mkpath(m_folder); // a folder that cannot be made shows in the first table's log line
    // Closes the link from its destructor, so that each return below and also an exception passes
    // through it. It stands before the question, which means that answering No or failing to
    // connect calls RemoteDeInit too.
    struct DeInit {
        CeDeviceLink& link;
        ~DeInit() { link.RemoteDeInit(); }
    } deInit{m_link};

    if (maker::ShowTaskMessage(QString(),
                               QStringLiteral("Please make sure you have connected your device\rand the Vaza vud Udurivo application is "
                                              "closed\r\rWould you like to continue"),
                               QString(), maker::cbYes | maker::cbNo, maker::tiQuestion, maker::mrYes) == maker::mrNo)
        return;
    log(QStringLiteral("Checking connection"));
    if (!m_link.RemoteInit(3000)) {
        inform(QStringLiteral("Connection can not be made to your device\r") + m_link.NotConnectedHint());
        log(QStringLiteral("Failed:Connection check"));
        return;
    }
    log(QStringLiteral("Checking for valid CE app folder ") + kDeviceFolder);
    if (!m_link.CeDirectoryExists(kDeviceFolder)) {
        inform(QStringLiteral("The time billing application does not appear to be installed on your device. Please install it to ") +
               kDeviceFolder);
        log(QStringLiteral("Failed:CE App folder does not exist"));
        return;
    }
    // The employee is known in two forms: EMPID is the typed ID, matched against ZYNUSERS.EMPID,
    // while USERKEY is the user's key, matched against ZYNUSERS.ID and CUSTOMERRATE.EMPID.
    const QVariantMap params{{QStringLiteral("EMPID"), employee},
                             {QStringLiteral("USERKEY"), GetUserKey(employee)},
                             {QStringLiteral("WEB"), webAddress},
                             {QStringLiteral("TODAY"), today}};
    // Item i is entry i of tables(), so CeItems and that list must keep the same length and order.
    for (int i = 0; i < kCeItemCount; ++i)
        if (items[size_t(i)])
            writeTable(tables()[size_t(i)], params);
    // These two ignore the ticks. The codes come last because an error from sending them leaves
    // Run, and then the closing log line is not written either.
    writeRateTypes();
    writeCodes();
    log(QStringLiteral("Finished"));
}

// Reads the rows before touching the working file, so a select without rows leaves that file as it
// was. The read stands outside the try block: a database error ends the whole run, while an error
// in filling, converting or sending is logged and costs just this table.
void WindowsCETransfer::writeTable(const Table& t, const QVariantMap& params)
{
    const QString sql = QLatin1String(t.sql);
    QVariantMap bound;
    // Binds the parameters whose ":NAME" occurs in the statement. The customers select gets none,
    // the user information select gets EMPID and WEB. The test is a plain text search, so a new
    // parameter name must not be the beginning of another one.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (sql.contains(QLatin1Char(':') + it.key()))
            bound.insert(it.key(), it.value());
    std::vector<QVariantList> rows;
    CoreReads().Rows(sql, bound, [&](const Query& q) {
        QVariantList row;
        // The column list sets how many fields are read, so the select has to return at least that
        // many.
        for (int i = 0; i < t.columns.size(); ++i)
            row << deviceValue(q.Fields(i), t.columns[i].kind);
        rows.push_back(row);
    });
    if (rows.empty()) {
        log(QLatin1String(t.warning));
        return;
    }
    // The failure is already in the log when this returns false.
    if (!prepareEmptyTable(QLatin1String(t.workingFile), t.columns))
        return;
    try {
        fill(QLatin1String(t.workingFile), t.columns, rows, QLatin1String(t.progress));
        convertAndSend(QLatin1String(t.workingFile), QLatin1String(t.deviceFile));
    } catch (const std::exception& e) {
        log(QString::fromUtf8(e.what()));
    }
}

// Makes the working file anew with the given columns and no rows. Callers give up the table on
// false, since fill appends and relies on an empty file of the right layout.
bool WindowsCETransfer::prepareEmptyTable(const QString& fileName, const QList<CeColumn>& columns)
{
    if (m_tables.PrepareEmpty(working(fileName), columns))
        return true;
    log(QStringLiteral("FAILED:To create empty table: ") + fileName);
    return false;
}

// Appends without emptying, which lets writeCodes call it several times for one file. If Append
// throws, the "please wait" line stays in the log and the caller's error line follows it.
void WindowsCETransfer::fill(const QString& fileName, const QList<CeColumn>& columns, const std::vector<QVariantList>& rows,
                             const QString& progress)
{
    log(progress + QStringLiteral(" ... please wait"));
    m_tables.Append(working(fileName), columns, rows);
    // Replaces the line logged above, so Append must not log in between. With 42 rows the
    // customers line ends in "total transfered 42".
    replaceLast(progress + QStringLiteral(" ... total transfered ") + QString::number(rows.size()));
}

// Takes a filled working file to the device. A missing converted file raises an EZYNError for the
// caller to handle, whereas a failed transfer is just logged with its error number.
void WindowsCETransfer::convertAndSend(const QString& fileName, const QString& deviceFileName)
{
    log(QStringLiteral("Creating CE mobile data table"));
    const QString devicePath = working(deviceFileName);
    // The converter's success is judged by whether this file exists afterwards. Without the
    // removal, a file left from an earlier run would pass for a new one and old data would be
    // sent.
    QFile::remove(devicePath);
    m_converter.Convert(QStringLiteral("-PCtoPDB"), working(fileName));
    if (!QFileInfo::exists(devicePath))
        throw maker::EZYNError(QStringLiteral("Failed to create CE Mobile file ") + devicePath);
    log(QStringLiteral("Sending file ") + deviceFileName + QStringLiteral(" to device"));
    // The device path needs backslashes, so it is joined by hand and not with QDir, which uses
    // forward slashes.
    const int result = m_link.SendFile(devicePath, kDeviceFolder + QLatin1Char('\\') + deviceFileName);
    log(result == 0 ? QStringLiteral("Data Transfered") : QStringLiteral("Failed to transfer - error: ") + QString::number(result));
}

// Sends three fixed rows that are not read from the database. Their numbers are the ones
// writeCodes puts beside each code, so both methods must change together. Errors after the file is
// prepared are logged, and the codes still follow.
void WindowsCETransfer::writeRateTypes()
{
    const QList<CeColumn> cols = columns({{"RATETYPE", K::Whole}, {"DETAILS", K::Text}});
    if (!prepareEmptyTable(QStringLiteral("tblRateType.mdb"), cols))
        return;
    try {
        log(QStringLiteral("Setting Rate Types"));
        m_tables.Append(working(QStringLiteral("tblRateType.mdb")), cols,
                        {{1, QStringLiteral("Activity")}, {2, QStringLiteral("Expenses")}, {3, QStringLiteral("Admin non chargeable")}});
        convertAndSend(QStringLiteral("tblRateType.mdb"), QStringLiteral("EZYN90100_TBLRATETYPE.PDB"));
    } catch (const std::exception& e) {
        log(QString::fromUtf8(e.what()));
    }
}

// Gathers the activity, expense and admin codes in one table, each row marked with its rate type.
// The file is emptied once, filled by up to three appends and sent once at the end.
void WindowsCETransfer::writeCodes()
{
    const QString file = QStringLiteral("tblcodes.mdb");
    const QList<CeColumn> cols = columns({{"RateCode", K::Text}, {"RateDescr", K::Text}, {"RateType", K::Whole}});
    if (!prepareEmptyTable(file, cols))
        return;
    // The position gives the rate type: selects[0] is type 1, selects[1] type 2 and selects[2]
    // type 3.
    const char* const selects[] = {
        "SELECT ACTIVITYCODE, ACTDESCRIPTION FROM ACTIVITY WHERE BLOCKED <> 1 ORDER BY ACTIVITYCODE",
        "SELECT EXPCODE, EXPDESCRIPTION FROM EXPENSECODE WHERE BLOCKED <> 1 ORDER BY EXPCODE",
        "SELECT ADMINCODE, DESCRIPTION FROM ADMINCODE WHERE BLOCKED <> 1 ORDER BY ADMINCODE",
    };
    for (int rateType = 1; rateType <= 3; ++rateType) {
        std::vector<QVariantList> rows;
        CoreReads().Rows(QLatin1String(selects[rateType - 1]), {}, [&](const Query& q) {
            rows.push_back({q.Fields(0).AsString(), q.Fields(1).AsString(), rateType});
        });
        // A type without codes is passed over silently, and the other types still go into the
        // file.
        if (rows.empty())
            continue;
        // Caught per type, so a failed append does not keep the remaining types out of the file.
        try {
            fill(file, cols, rows, QStringLiteral("Creating Rate code file for device"));
        } catch (const std::exception& e) {
            log(QString::fromUtf8(e.what()));
        }
    }
    // Outside any try block, so a failed conversion reaches the caller of Run. It is also reached
    // when no type had codes, and the table then goes out with no rows from here.
    convertAndSend(file, QStringLiteral("EZYN90100_TBLCODES.PDB"));
}

// The order of this list is the item numbering used by the check boxes, InitialItems and Run. It
// must hold exactly kCeItemCount entries, because Run indexes it up to that count.
const std::vector<WindowsCETransfer::Table>& WindowsCETransfer::tables()
{
    // Built once, on the first call, and shared afterwards; the texts are literals, so the stored
    // pointers stay valid. In each entry the select and the columns are paired by position, so a
    // field added to one needs its partner at the same place in the other. The constant 0 at the
    // end of the customers select, for instance, fills the BolChanged flag with false.
    static const std::vector<WindowsCETransfer::Table> list = {
        {"Customers", "tblcustomer.MDB", "EZYN90100_TBLCUSTOMER.PDB", "Warning: No customer records to transfer",
         "Creating customer file for device",
         "SELECT ACCOUNTNR, INTERNAL, NAME, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, ADDRESS5, CONTACT, TELEPHONE, FAX, CELLPHONE, "
         "EMAIL, BLOCKED, RATEID, SALESCODE, TERMCODE, 0 FROM ACCCUSTOMER WHERE BLOCKED <> 1 ORDER BY ACCOUNTNR",
         columns({{"StrAccount", K::Text}, {"INTINTERNL", K::Flag}, {"STRNAME", K::Text}, {"STRADDR1", K::Text}, {"STRADDR2", K::Text},
                  {"STRADDR3", K::Text}, {"STRADDR4", K::Text}, {"STRADDR5", K::Text}, {"StrContact", K::Text}, {"StrPhone", K::Text},
                  {"StrFax", K::Text}, {"strMobile", K::Text}, {"StrEmail", K::Text}, {"intBlocked", K::Flag}, {"StrRateID", K::Text},
                  {"strSales", K::Text}, {"strTerm", K::Whole}, {"BolChanged", K::Flag}})},
        {"Customer Rate Types", "tblratecodes.mdb", "EZYN90100_TBLRATECODES.PDB", "Warning: No Customer rate types to transfer",
         "Creating customer rate types file for device", "SELECT RATEID, DESCRIPTION FROM RATECODE WHERE BLOCKED <> 1 ORDER BY RATEID",
         columns({{"RATEID", K::Text}, {"DETAILS", K::Text}})},
        {"Customer Rates", "tblcustomerrate.mdb", "EZYN90100_TBLCUSTOMERRATE.PDB", "Warning: No Customer rates to transfer",
         "Creating customer rate file for device",
         "SELECT R.ID, R.ACCOUNTNR, R.EMPID, R.RATETYPE, R.RATEID, R.RATEVALUE, R.DEFAULTQTY, R.HRMIN, R.HRMAX, R.OTRATE, R.DEFAULTBILL, "
         "CASE R.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN X.EXPDESCRIPTION ELSE '' END, "
         "CASE WHEN R.EMPID < 0 THEN 'General' ELSE U.FULLNAME END "
         "FROM CUSTOMERRATE R JOIN ACCCUSTOMER C ON C.ACCOUNTNR = R.ACCOUNTNR "
         "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = R.RATEID LEFT JOIN EXPENSECODE X ON X.EXPCODE = R.RATEID "
         "LEFT JOIN ZYNUSERS U ON U.ID = R.EMPID "
         "WHERE C.BLOCKED <> 1 AND (R.EMPID = -1 OR R.EMPID = :USERKEY) ORDER BY R.ACCOUNTNR, R.RATETYPE, R.RATEID",
         columns({{"ID", K::Whole}, {"Accountnr", K::Text}, {"EMPID", K::Whole}, {"RateType", K::Whole}, {"RateID", K::Text},
                  {"RateValue", K::Decimal}, {"DefaultQty", K::Decimal}, {"HRMIN", K::Whole}, {"HRMAX", K::Whole}, {"OTRATE", K::Flag},
                  {"DEFBILL", K::Flag}, {"RateName", K::Text}, {"EMPName", K::Text}})},
        {"Activity Codes", "tblactivity.mdb", "EZYN90100_TBLACTIVITY.PDB", "Warning: No Activity codes to transfer",
         "Creating Activity code file for device",
         "SELECT ACTIVITYCODE, ACTDESCRIPTION, BILLABLE, BILLTYPE, UOM, TAXCODE FROM ACTIVITY WHERE BLOCKED <> 1 ORDER BY ACTIVITYCODE",
         columns({{"Code", K::Text}, {"Details", K::Text}, {"Billable", K::Flag}, {"BillType", K::Whole}, {"UOM", K::Text},
                  {"Taxcode", K::Whole}})},
        {"Activity Rates", "tblActivityRate.mdb", "EZYN90100_TBLACTIVITYRATE.PDB", "Warning: No Activity rates to transfer",
         "Creating Activity rate file for device",
         "SELECT R.ID, R.ACTIVITYCODE, R.RATEID, R.RATE, R.OTTYPE, R.OTRATE, R.OVERRIDE, R.CHARGEUNIT, R.MINCHARGE, R.TERMCODE, "
         "R.BILLTYPE, COALESCE(A.ACTDESCRIPTION, ''), COALESCE(G.DESCRIPTION, '') FROM ACTIVITYRATE R "
         "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = R.ACTIVITYCODE LEFT JOIN RATECODE G ON G.RATEID = R.RATEID "
         "WHERE R.BLOCKED <> 1 ORDER BY R.ACTIVITYCODE, R.RATEID",
         columns({{"ID", K::Whole}, {"Code", K::Text}, {"RateID", K::Text}, {"Rate", K::Decimal}, {"OTType", K::Whole},
                  {"OTRate", K::Decimal}, {"Override", K::Flag}, {"ChgUnit", K::Decimal}, {"MinCharge", K::Decimal}, {"Terms", K::Whole},
                  {"BillType", K::Whole}, {"Details", K::Text}, {"RateName", K::Text}})},
        {"Admin Codes", "tblAdmincode.mdb", "EZYN90100_TBLADMINCODE.PDB", "Warning: No Admin codes to transfer",
         "Creating Admin code file for device", "SELECT ADMINCODE, DESCRIPTION, UOM FROM ADMINCODE WHERE BLOCKED <> 1 ORDER BY ADMINCODE",
         columns({{"Code", K::Text}, {"Details", K::Text}, {"UOM", K::Text}})},
        {"Expense Codes", "tblexpcode.mdb", "EZYN90100_TBLEXPCODE.PDB", "Warning: No Expense information to transfer",
         "Creating expense code file for device",
         "SELECT EXPCODE, EXPDESCRIPTION, UOM, TAXCODE FROM EXPENSECODE WHERE BLOCKED <> 1 ORDER BY EXPCODE",
         columns({{"Expcode", K::Text}, {"ExpDetails", K::Text}, {"UOM", K::Text}, {"TaXCode", K::Whole}})},
        {"Expense Rates", "tblExpRate.mdb", "EZYN90100_TBLEXPRATE.PDB", "Warning: No Expense Rate information to transfer",
         "Creating expense rate file for device",
         "SELECT ID, EXPCODE, RATEID, RATE, BILLABLE FROM EXPENSERATE WHERE BLOCKED <> 1 ORDER BY EXPCODE",
         columns({{"ID", K::Whole}, {"EXPCODE", K::Text}, {"RATEID", K::Text}, {"RATE", K::Decimal}, {"BILLABLE", K::Flag}})},
        {"Work Week", "tblWeek.mdb", "EZYN90100_TBLWEEK.PDB", "Warning: No Work week information to transfer",
         "Creating work week file for device",
         "SELECT W.ID, W.DESCRIPTION, W.DAY01, W.DAY02, W.DAY03, W.DAY04, W.DAY05, W.DAY06, W.DAY07, W.DEDUCTTIME, W.WORKHOURS, "
         "W.DAY01START, W.DAY02START, W.DAY03START, W.DAY04START, W.DAY05START, W.DAY06START, W.DAY07START, "
         "W.DAY01END, W.DAY02END, W.DAY03END, W.DAY04END, W.DAY05END, W.DAY06END, W.DAY07END "
         "FROM WORKWEEK W JOIN ZYNUSERS U ON U.WORKWEEK = W.ID WHERE U.EMPID = :EMPID",
         columns({{"ID", K::Whole},         {"Details", K::Text},      {"DAY01", K::Flag},        {"DAY02", K::Flag},
                  {"DAY03", K::Flag},       {"DAY04", K::Flag},        {"DAY05", K::Flag},        {"DAY06", K::Flag},
                  {"DAY07", K::Flag},       {"Deduct", K::Decimal},    {"WorkHours", K::Decimal}, {"DAY01Start", K::Time},
                  {"DAY02Start", K::Time},  {"DAY03Start", K::Time},   {"DAY04Start", K::Time},   {"DAY05Start", K::Time},
                  {"DAY06Start", K::Time},  {"DAY07Start", K::Time},   {"DAy01End", K::Time},     {"DAy02End", K::Time},
                  {"DAy03End", K::Time},    {"DAy04End", K::Time},     {"DAy05End", K::Time},     {"DAy06End", K::Time},
                  {"DAy07End", K::Time}})},
        {"User Information", "tbluserinfo.mdb", "EZYN90100_TBLUSERINFO.PDB", "Warning: No User information to transfer",
         "Creating user info file for device",
         "SELECT ID, EMPID, FULLNAME, EMAIL, WORKWEEK, MOBILEBILL, CAST(:WEB AS VARCHAR(255)) FROM ZYNUSERS WHERE EMPID = :EMPID",
         columns({{"ID", K::Whole}, {"EMPID", K::Text}, {"FULLNAME", K::Text}, {"EMAIL", K::Text}, {"WorkWeek", K::Whole},
                  {"NextBillNo", K::Whole}, {"WEBADDRESS", K::Text}})},
        {"Tax Rates", "tbltaxcodes.mdb", "EZYN90100_TBLTAXCODES.PDB", "Warning: No Tax rates to transfer",
         "Creating Tax Rate file for device",
         "SELECT TAXCODE, TAXDESCR, TAXRATE FROM ACCTAXCODES WHERE TAXSTART <= :TODAY AND TAXEND >= :TODAY ORDER BY TAXCODE",
         columns({{"INTTAXCODE", K::Whole}, {"STRDETAIL", K::Text}, {"INTRATE", K::Decimal}})},
    };
    return list;
}

} // namespace desktop
