/*
 * Provides the functions that report templates may call in a scheduled run, most of them lookups
 * in a Pastel company's files. RegisterRunnerFunctions declares the signatures to the report
 * engine and installs a handler; the engine's calls then pass through zynReportUserFunction, which
 * guards against exceptions, to Call, which picks the code by upper-case name. File lookups go
 * through OpenedFile, so a Pastel file is open only while one call lasts. The Pastel library keeps
 * its tables and their current records in shared state, so a seek has to succeed before a field is
 * read. Failures become empty or zero results, so the report can go on.
 */
#include "report_runner/RunnerFunctions.h"

#include "report_runner/RunnerLog.h"

#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/MasterReaders.h"
#include "ledger_pastel/core/PastelCommon.h"
#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/PastelDefineu.h"
#include "ledger_pastel/core/SharedReaders.h"
#include "maker/ZYNCommon.h"
#include "maker/ZYNFiles.h"
#include "platform/firebird/Field.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>

#include <exception>

namespace runner {

namespace {

using pastel::PastelFile;
using pastel::TableOf;

const QString kCategory = QStringLiteral("Zyn Tolvan");

// Opens one Pastel file (with the files its open routine adds) for the length of a call and closes
// them with the file's close routine whatever happens.
class OpenedFile {
public:
    using Open = bool (*)(const QString&, int16_t);
    using Close = void (*)();
    // A negative data version means no company was found, and nothing is opened then. The result
    // of the open routine is not kept here; callers learn it from table().
    OpenedFile(const PastelCompany& company, PastelFile file, Open open, Close close)
        : m_file(file), m_close(close)
    {
        if (company.dataVersion >= 0)
            open(company.path, int16_t(company.dataVersion));
    }
    // Runs the close routine even when the constructor opened nothing.
    ~OpenedFile() { m_close(); }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    // The file's object when it opened; nullptr otherwise.
    pastel::PastelTable* table() const
    {
        // The table is looked up by file kind at each call, as the object belongs to the Pastel
        // library and not to this class.
        pastel::PastelTable* t = TableOf(m_file);
        return t && t->IsOpen() ? t : nullptr;
    }

private:
    PastelFile m_file;
    Close m_close;
};

// A missing argument becomes an invalid QVariant, which converts to an empty text, 0 or 0.0, so
// functions can be called with fewer arguments than declared.
QVariant Arg(const QVariantList& args, int i) { return i < args.size() ? args[i] : QVariant(); }

QDate DateArg(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate();
    case QMetaType::QDateTime: return value.toDateTime().date();
    // Anything that is not a date type is taken as a TDateTime number, the form in which the
    // declared signatures pass dates.
    default: return platform::firebird::FromTDateTime(value.toDouble()).date();
    }
}

// Days of payment-terms entry t (1 to 99) of the customer parameters; 0 when there is none.
int AgeingDays(const PastelCompany& company, int terms)
{
    // Checked before the file is opened, so an entry outside the table costs no file access.
    if (terms < 1 || terms > 99)
        return 0;
    OpenedFile file(company, PastelFile::AccPrmDc, pastel::OpenAccPrmDc, pastel::CloseAccPrmDc);
    pastel::PastelTable* t = file.table();
    // The terms are read from the first record of the file; an unopened file, a missing field or
    // an empty file all count as no terms.
    if (!t || !t->hasField("PTermDays") || t->GetFirst() != 0)
        return 0;
    // An entry is two bytes, lowest byte first: bytes 1E 00 give 30 days.
    return qFromLittleEndian<quint16>(t->record().element("PTermDays", terms, 2).constData());
}

// With `monthly` equal to "1" the start lies the terms' days back: 30 days from 2024-05-31 gives
// 2024-05-01, and terms of 0 count as one day. With any other value it is the first of the month
// that holds the day before: 2024-05-01 gives 2024-04-01, while 2024-05-02 gives 2024-05-01.
QVariant AgeStartDate(const PastelCompany& company, int terms, const QString& monthly, const QDate& date)
{
    if (!date.isValid())
        return 0.0;
    if (monthly == QLatin1String("1")) {
        const int days = AgeingDays(company, terms);
        return date.addDays(-(days == 0 ? 1 : days));
    }
    const QDate dayBefore = date.addDays(-1);
    return QDate(dayBefore.year(), dayBefore.month(), 1);
}

QString AgeingTermsText(const PastelCompany& company, int terms, int titleNo, const QString& monthly)
{
    if (monthly == QLatin1String("1")) {
        const int days = AgeingDays(company, terms);
        // With 30-day terms, title 3 reads "90 Days" and title 5 reads "149+ Days", one less than
        // 5 * 30 because that column is open-ended. Missing terms count as 1 day, as in
        // AgeStartDate.
        const int n = titleNo * (days == 0 ? 1 : days);
        return titleNo == 5 ? QString::number(n - 1) + QStringLiteral("+ Days") : QString::number(n) + QStringLiteral(" Days");
    }
    static const QStringList titles = {QStringLiteral("Current"), QStringLiteral("30 days"), QStringLiteral("60 days"),
                                       QStringLiteral("90 days"), QStringLiteral("120+ days")};
    // The fixed titles ignore the terms; a title number outside 1 to 5 gives an empty text.
    return titleNo >= 1 && titleNo <= 5 ? titles[titleNo - 1] : QString();
}

QString PriceName(const PastelCompany& company, int priceNo)
{
    OpenedFile file(company, PastelFile::AccPrmSt, pastel::OpenAccPrmSt, pastel::CloseAccPrmSt);
    pastel::PastelTable* t = file.table();
    // No readable parameter file gives an empty text, whereas a readable one without the wanted
    // price gives "<unknown>".
    if (!t || t->GetLastStatus() != 0 || t->GetFirst() != 0)
        return {};
    // Data versions up to 2 are read as 3 names of 12 characters, later ones as 10 names of 20.
    // Count and width must change together, or the names are cut at the wrong places.
    const bool older = t->dataVersion() <= 2;
    const int count = older ? 3 : 10;
    if (priceNo < 1 || priceNo > count || !t->hasField("RegimeDescription"))
        return QStringLiteral("<unknown>");
    return pastel::TrimPastel(t->record().elementText("RegimeDescription", priceNo, older ? 12 : 20));
}

QString UserName(const PastelCompany& company, int userId)
{
    OpenedFile file(company, PastelFile::AccUser, pastel::OpenAccUser, pastel::CloseAccUser);
    pastel::PastelTable* t = file.table();
    // The key is a single byte. Without the range check the cast would wrap, and user 256 would be
    // looked up as user 0.
    if (!t || userId < 0 || userId > 255 || pastel::SeekPastelUser(uint8_t(userId)) != 0)
        return {};
    return pastel::TrimPastel(t->record().text("Desc"));
}

// The file kind and the four routines must all belong to the same file: `seek` moves that file's
// current record and `read` takes its text from there. When the seek fails the read is skipped,
// since the current record would not be the one asked for.
QString MasterName(const PastelCompany& company, PastelFile kind, OpenedFile::Open open, OpenedFile::Close close,
                   int16_t (*seek)(const QString&), QString (*read)(), const QString& code)
{
    OpenedFile file(company, kind, open, close);
    if (!file.table() || seek(code) != 0)
        return {};
    return pastel::TrimPastel(read());
}

QString ImagesFolder(const PastelCompany& company)
{
    return maker::FixTrailingBackslash(company.path, 0) + QStringLiteral("Images/");
}

// Gives the path back only when a file is there, so a report gets an empty text in place of a path
// that leads nowhere.
QString ExistingFile(const QString& path) { return QFileInfo(path).isFile() ? path : QString(); }

QString ProductImage(const PastelCompany& company, const QString& code)
{
    OpenedFile file(company, PastelFile::AccPrd, pastel::OpenAccPrd, pastel::CloseAccPrd);
    pastel::PastelTable* t = file.table();
    // The seek comes before the field is read, because the record buffer holds the product only
    // after a successful seek.
    if (!t || pastel::SeekProduct(code) != 0 || !t->hasField("Picture"))
        return {};
    const QString picture = pastel::TrimPastel(t->record().text("Picture"));
    return picture.isEmpty() ? QString() : ExistingFile(ImagesFolder(company) + picture);
}

// Writes the five ageing balances of one customer back to the Pastel file in a transaction. False
// means nothing was tried: file not open, customer not found, fields absent or transaction not
// started. A failed write throws instead, which zynReportUserFunction logs and turns into false.
bool SetPastelAgeing(const PastelCompany& company, RunLog& log, const QString& account, const double ages[5])
{
    OpenedFile file(company, PastelFile::AccMasd, pastel::OpenAccMasd, pastel::CloseAccMasd);
    pastel::PastelTable* t = file.table();
    if (!t)
        return false;
    // Taken before the seek below, which moves the current customer.
    const QString before = pastel::ReadCustomerAccount();
    // Seeks the earlier customer again on every way out, exceptions included. It is declared after
    // `file` and so destroyed first, while the file is still open. A blank account means there is
    // no position to go back to.
    struct Reposition {
        QString account;
        ~Reposition()
        {
            if (!account.trimmed().isEmpty())
                pastel::SeekCustomer(account);
        }
    } reposition{before};
    if (pastel::SeekCustomer(account) != 0)
        return false;
    // The order must match `ages`, which runs from current to 120 days.
    static const char* const fields[5] = {"AgeingBalCurrent", "AgeingBal30Days", "AgeingBal60Days", "AgeingBal90Days",
                                          "AgeingBal120Days"};
    // All five fields are checked before the transaction starts, so a data version that lacks one
    // is left without a half-filled record.
    for (const char* field : fields) {
        if (!t->hasField(field))
            return false; // this data version keeps no ageing balances
    }
    if (t->BeginTran() != 0)
        return false;
    try {
        for (int i = 4; i >= 0; --i)
            t->record().setFloat64(fields[i], ages[i]);
        // Both calls must give 0: Update writes the record and EndTran completes the transaction.
        // Otherwise control falls through to the abort below, and the note is not logged.
        if (t->Update() == 0 && t->EndTran() == 0) {
            log.Note(QStringLiteral("SetPastelAgeing: customer %1 of %2 now has the ageing balances %3, %4, %5, %6, %7")
                         .arg(account.trimmed(), company.path)
                         .arg(ages[0]).arg(ages[1]).arg(ages[2]).arg(ages[3]).arg(ages[4]));
            return true;
        }
    } catch (const std::exception&) {
        // The transaction is given up below; the caller logs the failure.
    }
    // A transaction may no longer be running at this point, so it is aborted only if it is.
    if (t->InTransaction())
        t->AbortTran();
    throw std::runtime_error("the customer record could not be written back (status " +
                             std::to_string(t->GetLastStatus()) + ")");
}

// Comma text: items between commas, an item may be quoted with "" standing for one quote.
QString OptionList(const QString& text)
{
    // For example a,"b,c","d""e" gives the three lines a then b,c then d"e, each ended by a
    // carriage return and line feed.
    QStringList items;
    QString item;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                item += c;
                // Steps over the second quote of the pair, which would otherwise be taken as the
                // closing one.
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                item += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            items << item;
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item has no comma after it and is added here. "a," therefore gives two lines, the
    // second empty, while an empty text gives none.
    if (!text.isEmpty())
        items << item;
    QString lines;
    for (const QString& line : items)
        lines += line + QStringLiteral("\r\n");
    return lines;
}

QString PriorityText(int priority)
{
    static const QStringList texts = {QStringLiteral("Lowest"), QStringLiteral("Low"),      QStringLiteral("Normal"),
                                      QStringLiteral("High"),   QStringLiteral("Highest"),  QStringLiteral("Elevated"),
                                      QStringLiteral("Critical")};
    // 0 is "Lowest" and 6 is "Critical"; a number outside the list gives an empty text.
    return priority >= 0 && priority < texts.size() ? texts[priority] : QString();
}

// What a function gives when it fails: by the kind of its result.
QVariant FailedResult(const QString& upper)
{
    // Names are compared in upper case, as zynReportUserFunction passes them. A new function whose
    // result is not text needs its own case here, or a failure hands the report an empty text.
    if (upper == QLatin1String("SETPASTELAGEING"))
        return false;
    if (upper == QLatin1String("SIMPLEROUND") || upper == QLatin1String("ACCOUNTSROUNDDECIMAL") ||
        upper == QLatin1String("AGESTARTDATE"))
        return 0.0;
    return QString();
}

// `upper` must already be in upper case, or no branch matches. Arguments are converted on use
// through Arg, so a missing or unreadable one acts as empty or zero.
QVariant Call(const PastelCompany& company, RunLog& log, const QString& upper, const QVariantList& args)
{
    const auto text = [&args](int i) { return Arg(args, i).toString(); };
    const auto integer = [&args](int i) { return Arg(args, i).toInt(); };
    const auto number = [&args](int i) { return Arg(args, i).toDouble(); };
    if (upper == QLatin1String("SIMPLEROUND"))
        return maker::SimpleRound(number(0), integer(1));
    if (upper == QLatin1String("ACCOUNTSROUNDDECIMAL"))
        return maker::RoundStepwise(number(0), integer(1), integer(2));
    if (upper == QLatin1String("SETPASTELAGEING")) {
        const double ages[5] = {number(1), number(2), number(3), number(4), number(5)};
        return SetPastelAgeing(company, log, text(0), ages);
    }
    if (upper == QLatin1String("AGESTARTDATE"))
        return AgeStartDate(company, integer(0), text(1), DateArg(Arg(args, 2)));
    if (upper == QLatin1String("GETAGEINGTERMSTEXT"))
        return AgeingTermsText(company, integer(0), integer(1), text(2));
    if (upper == QLatin1String("GETPRICENAME"))
        return PriceName(company, integer(0));
    if (upper == QLatin1String("GETUSERNAME"))
        return UserName(company, integer(0));
    if (upper == QLatin1String("OPTIONLIST"))
        return OptionList(text(0));
    if (upper == QLatin1String("GETCUSTOMERNAME"))
        return MasterName(company, PastelFile::AccMasd, pastel::OpenAccMasd, pastel::CloseAccMasd, pastel::SeekCustomer,
                          pastel::ReadCustomerName, text(0));
    if (upper == QLatin1String("GETSUPPLIERNAME"))
        return MasterName(company, PastelFile::AccMasc, pastel::OpenAccMasc, pastel::CloseAccMasc, pastel::SeekSupplier,
                          pastel::ReadSupplierName, text(0));
    if (upper == QLatin1String("GETSALESCODENAME"))
        return MasterName(company, PastelFile::AccSale, pastel::OpenAccSale, pastel::CloseAccSale, pastel::SeekSalesCode,
                          pastel::ReadSalesCodeDescription, text(0));
    if (upper == QLatin1String("GETPRIORITYTXT"))
        return PriorityText(integer(0));
    if (upper == QLatin1String("OPENFILE")) {
        // An unattended run has nobody to look at what it would open, and must not start programs.
        log.Note(QStringLiteral("openFile: %1 is not opened by a scheduled run").arg(text(0).trimmed()));
        // An invalid QVariant still counts as handled; only the null pointer at the end of this
        // function means the name is unknown.
        return QVariant();
    }
    if (upper == QLatin1String("GETPRODUCTIMAGE"))
        return ProductImage(company, text(0));
    // The thumbnail is found by name alone, without opening a Pastel file: "ITEM0001" and "PNG"
    // lead to ITEM0001thmb.PNG in the images folder, or to an empty text when no such file is
    // there.
    if (upper == QLatin1String("GETPRODUCTIMGTHUMB"))
        return ExistingFile(ImagesFolder(company) + text(0).trimmed() + QStringLiteral("thmb.") + text(1));
    // Answered with an empty text whatever the arguments, so a template that calls it still gets a
    // text result.
    if (upper == QLatin1String("PASTELFINDER"))
        return QString();
    // Marks a name that no branch took. An invalid QVariant could not serve, because openFile
    // returns one.
    return QVariant::fromValue(nullptr);
}

} // namespace

const std::vector<platform::report::ReportFunctionInfo>& RunnerReportFunctions()
{
    // Built once and kept for the program's life, so the returned reference stays valid. The
    // entries only declare the signatures: a function listed here without a branch in Call is
    // reported as not handled.
    static const std::vector<platform::report::ReportFunctionInfo> functions = {
        {QStringLiteral("function SimpleRound( aValue : Double; Digit : integer ) : double"), kCategory,
         QStringLiteral("Simple Round to Function ")},
        {QStringLiteral("function AccountsRoundDecimal( aValue : double; aFrom : integer; aTo : integer ) : double"),
         kCategory, QStringLiteral("Decimal round decimals")},
        {QStringLiteral("function SetPastelAgeing( aCustomer: string; Current, Age30, Age60, Age90, Age120 : Double) : "
                        "Boolean"),
         kCategory, QStringLiteral("Set Customer Master Ageing Fields")},
        {QStringLiteral("function AgeStartDate( aTerms : integer; aMonthly : string; aDate : TDateTime ) : TDateTime"),
         kCategory, QStringLiteral("Returning starting date for payment terms")},
        {QStringLiteral("function getAgeingTermsText( aTerms : integer; aTitleNo : integer; aMonthly : string ) : string"),
         kCategory, QStringLiteral("Get Ageing title")},
        {QStringLiteral("function getPriceName( aPriceNo : integer ) : string"), kCategory, QStringLiteral("Price list name")},
        {QStringLiteral("function getUserName( aUserID : integer ) : string"), kCategory, QStringLiteral("User name")},
        {QStringLiteral("function OptionList( aText : string) : string"), kCategory, QStringLiteral("Convert comma text")},
        {QStringLiteral("function getCustomerName( aAccount : string ) : string"), kCategory, QStringLiteral("Customer Name")},
        {QStringLiteral("function getSupplierName( aAccount : string ) : string"), kCategory, QStringLiteral("Supplier Name")},
        {QStringLiteral("function getSalescodeName( aSalesCode : string ) : string"), kCategory,
         QStringLiteral("Sales code Name")},
        {QStringLiteral("function getPriorityTxt( aPriority : integer ) : integer"), kCategory,
         QStringLiteral("Task Priority Text")},
        {QStringLiteral("procedure openFile( aFilename : string )"), kCategory, QStringLiteral("Open File")},
        {QStringLiteral("function getProductImage( aProductcode : string   ) : string"), kCategory,
         QStringLiteral("Get the product image file including full path")},
        {QStringLiteral("function getProductImgthumb( aProductCode: string; aExtension : string ) : string"), kCategory,
         QStringLiteral("Retrieve the product image based on item code and text thmb at the end. Images should be "
                        "stored in the company image folder, the extension should exclude the dot. Example: "
                        "ITEM0001THMB.PNG")},
        {QStringLiteral("function PastelFinder( aFindType : integer; aDocType : integer; aDocType01 : integer; aServer "
                        ": string ) : string"),
         kCategory, QStringLiteral("Call Pastel Finder")},
    };
    return functions;
}

// True means the name was handled, also when the function failed; false leaves `result` untouched
// and tells the engine that the name is not known here.
bool zynReportUserFunction(const PastelCompany& company, RunLog& log, const QString& name, const QVariantList& args,
                           QVariant& result)
{
    const QString upper = name.toUpper();
    try {
        QVariant value = Call(company, log, upper, args);
        if (value.typeId() == QMetaType::Nullptr)
            return false;
        result = value;
    } catch (const std::exception& e) {
        log.Error(QStringLiteral("The report function %1 failed: %2").arg(name, QString::fromUtf8(e.what())));
        // The failure is logged and the report gets an empty value of the kind the function
        // normally gives, so one bad lookup does not end the run.
        result = FailedResult(upper);
    }
    return true;
}

void RegisterRunnerFunctions(platform::report::Report& report, const PastelCompany& company, RunLog& log)
{
    for (const platform::report::ReportFunctionInfo& function : RunnerReportFunctions())
        report.AddFunction(function);
    // The company is copied into the handler, but the log is held by reference, so the log must
    // outlive the report's use of these functions.
    report.SetUserFunctionHandler([company, &log](const QString& name, const QVariantList& args, QVariant& result) {
        return zynReportUserFunction(company, log, name, args, result);
    });
}

} // namespace runner
