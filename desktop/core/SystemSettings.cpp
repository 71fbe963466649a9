/*
 * Keeps the single SYSTEMOPT row and the REPORTS list open for editing, and tests the mail and
 * ledger settings held in them. Edits go through SetValue into the row, while four credentials
 * live in plain form in members: loadCredentials fills them from the row and beforePost writes
 * them back in stored form. Open therefore has to come first, and CancelAll reloads them. Posts
 * pass through postOrNotice, which turns exceptions into messages and leaves a refused row in
 * edit. PostRow then hands folders chosen here to the workstation's own settings.
 */
#include "desktop/core/SystemSettings.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/MailQueue.h"
#include "desktop/core/MailSetup.h"
#include "desktop/core/SchemaUpgrade.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/StoredSecret.h"
#include "desktop/core/ufbData.h"

#include "maker/ZYNCommon.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/mail/Pop3Client.h"
#include "platform/mail/SmtpClient.h"
#include "platform/report/Dataset.h"

#include <QDir>

#include <functional>
#include <utility>

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::Query;
using platform::firebird::TransactionKind;

// Shown by beforePost when it turns down a billing number shorter than 8 characters.
const QString kPastelBillNumberMessage = QStringLiteral(
    "As your integrating with Pastel please make your \rnext billing nr 8 characters in length\rIt just saves a lot of problems");

namespace {

// Raised by the post check to abandon a post without a further message; column: the field to put right.
struct PostAbandoned : std::exception {
    // Carries the refused column up through Dataset::Post to postOrNotice, which passes it on to
    // the caller without a second message.
    explicit PostAbandoned(QString column) : column(std::move(column)) {}
    QString column;
};

// The Palladium ledger's edition that document transfers need.
constexpr int kPalladiumEnterprise = 3;

// The folders this workstation takes as its own when its user chooses or types them here.
const QStringList kWorkstationFolders = {QStringLiteral("PDFFOLDER"), QStringLiteral("SHAREDREPORT")};

// SetValue turns text for these columns into capitals, so "cn001" typed as CREDITNO becomes
// "CN001" and meets the case-sensitive "CN" test in Save.
const QStringList kUpperCaseColumns = {QStringLiteral("NEXTBILLNO"), QStringLiteral("BILLINGNO"), QStringLiteral("CREDITNO"),
                                       QStringLiteral("GLTAXADJ")};

void notice(const QString& text, const QString& title = QString(), maker::TTaskDialogIcon icon = maker::tiInformation)
{
    maker::ShowTaskMessage(title, QString(), text, maker::cbOK, icon, 0);
}

// Runs a query in a read transaction of its own and lets the callback turn the current record into
// a Choice. The callback must return values and not keep the query, which ends with this call.
template <typename Read>
QList<SystemSettings::Choice> readChoices(const QString& sql, Read&& read)
{
    TfbData& data = fbData();
    platform::firebird::Transaction tr(data.zynDB, TransactionKind::Read);
    Query q(data.zynDB, tr, sql);
    q.ExecQuery();
    QList<SystemSettings::Choice> choices;
    for (; !q.Eof(); q.Next())
        choices << read(q);
    tr.Commit();
    return choices;
}

// Posts a pending edit; a value that does not fit is shown as a warning naming its field, a refusal
// of the database with its text (the post check shows its own). The row stays in edit either way,
// to be put right. True when nothing is left in edit; `refused` gets the column of a value that
// does not fit.
bool postOrNotice(Dataset& dataset, QString* refused = nullptr)
{
    // The order of the handlers matters: PostAbandoned derives from std::exception and would show
    // a second, meaningless message if the general handler came first. Only the first two handlers
    // fill `refused`; after a general database error it keeps whatever the caller put there.
    try {
        dataset.Post();
    } catch (const PostAbandoned& e) {
        // the post check has told the user why
        if (refused)
            *refused = e.column;
    } catch (const platform::firebird::FieldRefusal& e) {
        notice(e.message(), QString(), maker::tiWarning);
        if (refused)
            *refused = e.column();
    } catch (const std::exception& e) {
        notice(QString::fromUtf8(e.what()));
    }
    // The result comes from the dataset's state and not from whether an exception was caught, so a
    // dataset with nothing pending counts as done.
    return dataset.state() == Dataset::State::Browse || dataset.state() == Dataset::State::Inactive;
}

// A credential whose stored form would not fit its column is refused as typed, naming the field, with
// the characters that fit: an enciphered one is stored longer than typed, a scrambled one as long.
void refuseCredentialTooLong(Dataset& row, const QString& column, const QString& plain, bool enciphered)
{
    // Without a rule for the column there is no known length, and the value goes on unchecked.
    const platform::firebird::ColumnRule* rule = row.Rules().column(column);
    if (!rule)
        return;
    // For a column of 50 characters an enciphered value may have (50 - 1) / 4 * 3 = 36 characters,
    // a scrambled one the full 50.
    const int fits = enciphered ? SecretPlainLength(rule->length) : rule->length;
    if (plain.size() > fits)
        throw platform::firebird::FieldRefusal(platform::firebird::TextTooLong(row.DisplayLabel(column), fits, plain.size()), column);
}

} // namespace

// Each dataset gets a write transaction of its own, handed over for both of its transaction
// parameters. Members are built in the order the class declares them, whatever the order here, so
// the transactions must stay declared ahead of the datasets that take them.
SystemSettings::SystemSettings()
    : m_rowTransaction(fbData().zynDB, TransactionKind::Write), m_reportTransaction(fbData().zynDB, TransactionKind::Write),
      m_row(fbData().zynDB, m_rowTransaction, m_rowTransaction), m_reports(fbData().zynDB, m_reportTransaction, m_reportTransaction)
{
    m_row.SelectSQL = QStringLiteral("SELECT * FROM SYSTEMOPT ORDER BY ID");
    m_row.TableName = QStringLiteral("SYSTEMOPT");
    m_row.KeyFields = QStringList{QStringLiteral("ID")};
    m_row.AutoCommit = true;
    // The table is used as one row with the fixed key 1; Open appends it when the table is empty.
    m_row.OnNewRecord = [](Dataset& row) { row.SetField(QStringLiteral("ID"), 1); };
    // The hook holds `this`, so it is valid only while this object stays at its address.
    m_row.BeforePost = [this](Dataset& row) { beforePost(row); };

    m_reports.SelectSQL = QStringLiteral("SELECT REPORTID, REPORTNAME, REPORTTITLE FROM REPORTS ORDER BY REPORTID");
    m_reports.TableName = QStringLiteral("REPORTS");
    m_reports.KeyFields = QStringList{QStringLiteral("REPORTID")};
    m_reports.AutoCommit = true;
}

SystemSettings::~SystemSettings() = default;

// Opens both datasets and creates the settings row on first use, stamped with the current database
// and program versions.
void SystemSettings::Open()
{
    m_row.Open();
    if (m_row.IsEmpty()) {
        m_row.Append();
        m_row.SetField(QStringLiteral("DBVERSION"), kCurrentDBVersion);
        m_row.SetField(QStringLiteral("APVERSION"), maker::GetExeVersion());
        postOrNotice(m_row);
    }
    // Must come before any further post: beforePost writes these members into the row, and posting
    // with them unloaded would replace the stored credentials.
    loadCredentials();
    m_chosenFolders.clear();
    // A missing WARNJOBNR is set to 1 through SetValue, which leaves the row in edit; the value
    // reaches the database with the next post.
    if (m_row.FieldByName(QStringLiteral("WARNJOBNR")).IsNull())
        SetValue(QStringLiteral("WARNJOBNR"), 1);
    m_reports.Open();
}

// The ledger's user and password may be in either stored form, and RevealSecret tells them apart
// by the mark. The mail passwords are always scrambled, and ScrambleText serves both to write and
// to read them.
void SystemSettings::loadCredentials()
{
    const auto plain = [this](const char* column) { return maker::ScrambleText(m_row.FieldByName(QString::fromLatin1(column)).AsString()); };
    ledgerUser = RevealSecret(m_row.FieldByName(QStringLiteral("ACCOUNTUSER")).AsString());
    ledgerPassword = RevealSecret(m_row.FieldByName(QStringLiteral("ACCOUNTPWD")).AsString());
    smtpPassword = plain("SMTPPWD");
    pop3Password = plain("POP3PWD");
}

// Runs inside the post of the settings row; throwing here stops the post. With accounts link 1 the
// trimmed billing number needs 8 characters: "INV0001" has 7 and is refused, "INV00001" passes.
void SystemSettings::beforePost(Dataset& row)
{
    if (GetAccountsLink() == 1 && row.FieldByName(QStringLiteral("BILLINGNO")).AsString().trimmed().size() < 8) {
        notice(kPastelBillNumberMessage);
        throw PostAbandoned(QStringLiteral("BILLINGNO"));
    }
    // all are checked before any is written, so that a refused post leaves no stored form behind
    refuseCredentialTooLong(row, QStringLiteral("SMTPPWD"), smtpPassword, false);
    refuseCredentialTooLong(row, QStringLiteral("POP3PWD"), pop3Password, false);
    refuseCredentialTooLong(row, QStringLiteral("ACCOUNTUSER"), ledgerUser, true);
    refuseCredentialTooLong(row, QStringLiteral("ACCOUNTPWD"), ledgerPassword, true);
    // The members win over whatever these four columns hold, so a value set directly in the column
    // is lost. A ledger credential read in the older scrambled form is enciphered from this post
    // on; an empty one stays empty.
    row.SetField(QStringLiteral("SMTPPWD"), maker::ScrambleText(smtpPassword));
    row.SetField(QStringLiteral("POP3PWD"), maker::ScrambleText(pop3Password));
    row.SetField(QStringLiteral("ACCOUNTUSER"), StoreSecret(ledgerUser));
    row.SetField(QStringLiteral("ACCOUNTPWD"), StoreSecret(ledgerPassword));
}

// Changing a credential member does not touch the row. Putting the row in edit first gives the
// next post something to store, and with it beforePost.
void SystemSettings::EditRow()
{
    m_row.Edit();
}

// Sets a field of the row, entering edit first. Folder columns are noted under their capital
// names, since keepChosenFolders looks them up that way; a write that bypasses this method is not
// taken as a choice made here.
void SystemSettings::SetValue(const QString& column, const QVariant& value)
{
    m_row.Edit();
    if (kWorkstationFolders.contains(column.toUpper()))
        m_chosenFolders.insert(column.toUpper());
    // Only text is put in capitals; a number or a null value is passed on as it is.
    const bool upper = kUpperCaseColumns.contains(column.toUpper()) && value.typeId() == QMetaType::QString;
    m_row.SetField(column, upper ? QVariant(value.toString().toUpper()) : value);
}

void SystemSettings::SetLabel(const QString& column, const QString& label)
{
    m_row.SetDisplayLabel(column, label);
}

// The chosen folders are kept only once the row is posted. After a refusal they stay noted, so a
// later successful post still handles them. A failure to keep one shows a notice but does not
// change the result.
bool SystemSettings::PostRow(QString* refused)
{
    if (!postOrNotice(m_row, refused))
        return false;
    keepChosenFolders();
    return true;
}

void SystemSettings::keepChosenFolders()
{
    // Only a folder this workstation's user chose: the row's own values are any database user's to set.
    const QSet<QString> chosen = std::exchange(m_chosenFolders, {});
    // Each folder has its own handler, so trouble with the PDF folder does not stop the shared
    // report folder from being kept. The set was emptied beforehand, so a failed one is not tried
    // again until it is chosen anew.
    const auto keep = [&](const QString& column, const QString& what, const std::function<void(const QString&)>& store) {
        if (!chosen.contains(column))
            return;
        try {
            store(m_row.FieldByName(column).AsString());
        } catch (const std::exception& e) {
            notice(QStringLiteral("The %1 is saved, but this workstation could not keep it as its own: %2")
                       .arg(what, QString::fromUtf8(e.what())));
        }
    };
    keep(QStringLiteral("PDFFOLDER"), QStringLiteral("PDF folder"),
         [](const QString& value) { AddMailFolder(SettingsFileName(), PdfFolderFor(value)); });
    keep(QStringLiteral("SHAREDREPORT"), QStringLiteral("shared report folder"),
         [](const QString& value) { AcceptSharedReportFolder(value); });
}

// Cancelling restores only the fields, so the credentials typed into the members have to be read
// again from the row.
void SystemSettings::CancelAll()
{
    m_row.Cancel();
    m_reports.Cancel();
    m_chosenFolders.clear();
    loadCredentials();
}

QList<SystemSettings::Choice> SystemSettings::RateGroups()
{
    // IS DISTINCT FROM keeps rates whose BLOCKED is null; with "<> 1" the comparison would yield
    // null and drop them.
    return readChoices(QStringLiteral("SELECT RATEID, DESCRIPTION FROM RATECODE WHERE BLOCKED IS DISTINCT FROM 1 ORDER BY RATEID"),
                       [](const Query& q) {
                           const QString id = q.FieldByName(QStringLiteral("RATEID")).AsString();
                           return Choice{id, q.FieldByName(QStringLiteral("DESCRIPTION")).AsString(), id};
                       });
}

// The third part of each choice is the rate with three decimals: 15 gives "15.000".
QList<SystemSettings::Choice> SystemSettings::TaxCodes()
{
    return readChoices(QStringLiteral("SELECT TAXCODE, TAXDESCR, TAXRATE FROM ACCTAXCODES ORDER BY TAXCODE"), [](const Query& q) {
        return Choice{q.FieldByName(QStringLiteral("TAXCODE")).AsString(), q.FieldByName(QStringLiteral("TAXDESCR")).AsString(),
                      QString::number(q.FieldByName(QStringLiteral("TAXRATE")).AsDouble(), 'f', 3)};
    });
}

// A listen port of 0 rules OAuth out. SendTestMessage decides by the same test, so the two should
// change together.
bool SystemSettings::OAuthButtonVisible(const QString& smtpServer)
{
    const int port = GetOAuthListenPort();
    return port != 0 && maker::IsOffice365Host(smtpServer, port);
}

SystemSettings::FolderDialogText SystemSettings::FolderDialogFor(const QString& column)
{
    const QString c = column.toUpper();
    if (c == u"SHAREDREPORT")
        return {QStringLiteral("Selected shared reports folder"), QStringLiteral("Shared Reports folder")};
    if (c == u"PDFFOLDER")
        return {QStringLiteral("Selected PDF Export folder"), QStringLiteral("Shared PDF Export folder")};
    if (c == u"ACCOUNTSDB")
        return {QStringLiteral("Select Accounts software Data folder"), QStringLiteral("Select Accounts Data Folder")};
    // Any column not named above gets the dictionary folder's texts.
    return {QStringLiteral("Select shared dictionary folder"), QStringLiteral("Shared dictionary folder")};
}

// The accounts folder is stored as given, the others after PathToUNC. The post is immediate and
// takes the row's other pending edits with it.
void SystemSettings::StoreFolder(const QString& column, const QString& folder)
{
    SetValue(column, column.toUpper() == u"ACCOUNTSDB" ? folder : maker::PathToUNC(folder));
    PostRow();
}

void SystemSettings::SendTestMessage(const QString& recipient, const QString& sender, const MailContext& context)
{
    // ConfigureSmtp is not handed the row, so pending edits are posted before it is called. This
    // happens even when an address is blank and no message is sent.
    EditRow();
    PostRow();
    if (recipient.trimmed().isEmpty() || sender.trimmed().isEmpty())
        return;
    // Set only after the early return above; the handler below takes the errors of the sending, so
    // the matching reset at the end is reached.
    if (context.setBusy)
        context.setBusy(true);
    try {
        const SmtpSetup setup = ConfigureSmtp(context.caFile);
        platform::mail::MailMessage message;
        message.charset = QStringLiteral("iso-8859-1");
        message.from = {QStringLiteral("Zyn Tolvan Vaza vud Udurivo"), sender.trimmed()};
        message.replyTo = message.from;
        message.subject = QStringLiteral("Test email from ");
        message.date = QDateTime::currentDateTime();
        message.recipients = {{QString(), recipient.trimmed()}};
        QStringList lines = {QStringLiteral("Welcome to ZYN Time & Billing"),
                             QStringLiteral("If you have received this email then your SMTP settings are correct"),
                             QStringLiteral("Thank you for using ZYN Time & Billing"), QStringLiteral(" "),
                             QStringLiteral("Vaza vud Udurivo by ZYN Tolvan - www.zyntolvan.co.za - support.zyntolvan.co.za")};
        if (m_row.FieldByName(QStringLiteral("USEIMAP")).AsBoolean())
            lines << QStringLiteral("Message added using IMAP");
        message.body = lines.join(QStringLiteral("\r\n"));

        const int port = GetOAuthListenPort();
        QString error;
        // An Office 365 host with a listen port goes through OAuth, which reports failure by its
        // result and `error`; the plain SMTP client below reports it by exceptions.
        if (port != 0 && maker::IsOffice365Host(setup.smtp.host, port)) {
            components::Office365Options options = context.office365;
            if (options.caFile.isEmpty())
                options.caFile = context.caFile;
            if (components::SendMailOAuth2(setup.smtp, message, QDir::tempPath() + u'/', error, m_row, options))
                notice(QStringLiteral("Email message has been sent, please check your email inbox "));
            else
                notice(error);
        } else {
            platform::mail::SmtpClient client(setup.smtp);
            client.connect();
            client.send(message);
            client.disconnect();
            notice(QStringLiteral("Email message has been sent, please check your email inbox "));
        }
    } catch (const std::exception& e) {
        notice(QString::fromStdString(e.what()));
    }
    if (context.setBusy)
        context.setBusy(false);
}

// Posting first lets beforePost carry the typed password from its member into the row, which
// ConfigurePop3 reads.
void SystemSettings::TestPop3(const QString& caFile)
{
    EditRow();
    PostRow();
    try {
        platform::mail::testPop3Login(ConfigurePop3(m_row, caFile));
        notice(QStringLiteral("Connection made successfully to POP3 Server"));
    } catch (const std::exception& e) {
        notice(QString::fromStdString(e.what()));
    }
}

// User and password come from the members in plain form, because the row's columns hold them
// enciphered or scrambled.
SystemSettings::PalladiumConnection SystemSettings::PalladiumValues() const
{
    PalladiumConnection c;
    c.server = m_row.FieldByName(QStringLiteral("ACCOUNTSSERVER")).AsString();
    c.user = ledgerUser;
    c.password = ledgerPassword;
    c.database = m_row.FieldByName(QStringLiteral("ACCOUNTSDB")).AsString();
    c.port = PalladiumPort(m_row.FieldByName(QStringLiteral("ACCOUNTPORT")).AsString());
    return c;
}

// Copies the settings row and the report list into memory tables for a report, after posting what
// is pending and reading the row afresh.
void SystemSettings::FillReportTables(platform::report::MemoryTable& systemOpt, platform::report::MemoryTable& reports)
{
    PostRow();
    m_row.Refresh();
    postOrNotice(m_reports);
    const auto copy = [](Dataset& from, platform::report::MemoryTable& to, bool allRows) {
        to.Clear();
        to.SetFields(from.FieldNames());
        const auto row = [&] {
            QVariantList values;
            for (const QString& name : from.FieldNames())
                values << from.FieldByName(name).Value();
            to.AppendRow(values);
        };
        // For the settings only the current row is copied; an empty dataset still gives the table
        // its fields, with no row.
        if (!allRows) {
            if (!from.IsEmpty())
                row();
            return;
        }
        // Walking the records moves the cursor, so the user's position is noted and restored
        // afterwards; a negative number means there is none to return to.
        const int position = from.RecNo();
        for (from.First(); !from.Eof(); from.Next())
            row();
        if (position >= 0)
            from.MoveTo(position);
    };
    copy(m_row, systemOpt, false);
    copy(m_reports, reports, true);
}

// Posts the row, then the reports, stopping at the first refusal; `refused` can only name a column
// of the settings row. What follows for the Palladium link (2) is advice: the data is already
// saved, so the result stays true even when the ledger cannot be reached.
bool SystemSettings::Save(QString* refused)
{
    if (!PostRow(refused) || !postOrNotice(m_reports))
        return false;

    if (m_row.FieldByName(QStringLiteral("ACCOUNTSLINK")).AsInteger() != 2)
        return true;
    if (!m_row.FieldByName(QStringLiteral("CREDITNO")).AsString().startsWith(QStringLiteral("CN")))
        notice(QStringLiteral("Credit notes should begin CN, so that the correct title appears on the customer document screen"));
    try {
        auto server = CreatePalladium();
        ConnectPalladium(*server.get(), PalladiumValues());
        std::int32_t version = 0;
        CheckLedgerCall(server->Get_palDataversion(&version), "palDataversion");
        if (version != kPalladiumEnterprise)
            notice(QStringLiteral("Vaza vud Udurivo will only function correctly on transfering documents if you are using "
                                  "Palladium Enterprise Version"),
                   QStringLiteral("Warning"), maker::tiWarning);
    } catch (const std::exception& e) {
        notice(QString::fromStdString(e.what()));
    }
    return true;
}

// Posts like Save but without the ledger checks. A refusal leaves everything open so the user can
// put it right; on success only the report list is closed here.
bool SystemSettings::Close(QString* refused)
{
    if (!PostRow(refused) || !postOrNotice(m_reports))
        return false;
    m_reports.Close();
    return true;
}

} // namespace desktop
