/*
 * Edits the single settings row, three passwords and a user name kept beside it, and the report
 * registry, all held by m_rules. Field builders such as textField and codeField create a widget,
 * add a loader that copies the stored value into it, and connect a handler that writes user
 * changes back at once. loadFields runs the loaders with m_loading set, so that signals raised by
 * loading are not taken for edits. Save, Cancel and Escape all end in done, which closes m_rules
 * before the window may go; a refused column leads the user back to its field.
 */
#include "desktop/core/views/ufrmSystemSettings.h"
#include "desktop/core/views/ufrmsetupAZOuth2.h"

#include "desktop/core/Finder.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/views/ufrmFinder.h"

#include "maker/FolderDialog.h"
#include "maker/ZYNForms.h"
#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace desktop {

using platform::firebird::Dataset;

namespace {

// An amount shown as ",0.00;(,0.00)": a negative one in brackets. Brackets typed around an amount
// read as a minus; anything else that is not an amount is refused while typing.
class BracketMoneyBox : public QDoubleSpinBox {
public:
    BracketMoneyBox()
    {
        // Two decimals are used by textFromValue as well, through decimals().
        setDecimals(2);
        setGroupSeparatorShown(true);
    }

    QString textFromValue(double value) const override
    {
        // The sign is dropped from the digits and shown by the brackets: with a comma as group
        // separator, -1234.5 becomes "(1,234.50)" and 1234.5 becomes "1,234.50". Zero has no
        // brackets.
        const QString amount = locale().toString(std::abs(value), 'f', decimals());
        return value < 0 ? QStringLiteral("(") + amount + QStringLiteral(")") : amount;
    }

    double valueFromText(const QString& text) const override { return parse(text).value_or(0); }

    QValidator::State validate(QString& input, int&) const override
    {
        // An unfinished entry must count as Intermediate, or the spin box would refuse the key
        // that starts it.
        const QString text = input.trimmed();
        if (text.isEmpty() || text == QStringLiteral("(") || text == QStringLiteral("-"))
            return QValidator::Intermediate;
        const std::optional<double> value = parse(text);
        // An open bracket is tried with its partner added: "(12" does not parse, but "(12)" gives
        // -12, so typing may go on. "(abc" fails both ways and is refused, and so is "12)".
        if (!value)
            return text.startsWith('(') && !text.endsWith(')') && parse(text + ')') ? QValidator::Intermediate
                                                                                     : QValidator::Invalid;
        return *value >= minimum() && *value <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
    }

private:
    // The one reading of typed text, shared by validate and valueFromText. "(12.50)" gives -12.5
    // and "12.50" gives 12.5. No value means the text is not an amount.
    std::optional<double> parse(QString text) const
    {
        text = text.trimmed();
        // The size test keeps "()" from being taken for a bracketed amount with nothing in it.
        const bool bracketed = text.startsWith('(') && text.endsWith(')') && text.size() > 2;
        if (bracketed)
            text = text.mid(1, text.size() - 2);
        bool ok = false;
        const double value = locale().toDouble(text, &ok);
        // Brackets already stand for the minus, so "(-5)" is refused; otherwise the two signs
        // would cancel out to 5.
        if (!ok || (bracketed && value < 0))
            return std::nullopt;
        return bracketed ? -value : value;
    }
};

// A drop-down list that reads its rows again whenever it opens.
class ReloadingComboBox : public QComboBox {
public:
    // Optional; runs before the list is drawn, so rows added by it are in the popup that opens.
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// The order is part of the stored data: the fields using this list store the position plus 1, so
// "No TLS Support" is 1 and "Explicit TLS" is 4. Moving a caption would change the meaning of
// saved rows.
const QStringList kSslCaptions = {"No TLS Support", "Implicit TLS Support", "Require TLS", "Explicit TLS"};
// The position here is the grid column; loadReports and reportEdited both rely on it, and column 0
// must stay the key.
const QStringList kReportColumns = {"REPORTID", "REPORTNAME", "REPORTTITLE"};

QWidget* withButton(QWidget* field, QPushButton* button)
{
    // Created without a parent; the form layout that takes the box in addRow gives it one. The
    // field is then a grandchild of the page, which captionOf allows for.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(field, 1);
    row->addWidget(button);
    return box;
}

// The caption a form gives the field (or the box that holds it), without its colon and accelerator.
QString captionOf(QWidget* field)
{
    // Climbs from the field through its parents until a form layout knows the widget. A field
    // inside a withButton box is not a row itself, but its box is. The first trim brings the colon
    // to the end where the pattern finds it: "Port Nr: " becomes "Port Nr". The label on screen is
    // not changed.
    for (QWidget* w = field; w && w->parentWidget(); w = w->parentWidget())
        if (auto* form = qobject_cast<QFormLayout*>(w->parentWidget()->layout()))
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(w)))
                return label->text().remove(QLatin1Char('&')).trimmed().remove(QRegularExpression(QStringLiteral(":$"))).trimmed();
    return QString();
}

// A value that does not fit is a warning; the database's own refusal shows with its text.
void showRefusal(const std::exception& refusal)
{
    const bool doesNotFit = dynamic_cast<const platform::firebird::FieldRefusal*>(&refusal) != nullptr;
    maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(refusal.what()), maker::cbOK,
                           doesNotFit ? maker::tiWarning : maker::tiInformation, 0);
}

// A registry row the database refuses is shown and stays in edit, to be put right.
void postReports(Dataset& reports)
{
    try {
        reports.Post();
    } catch (const std::exception& e) {
        showRefusal(e);
    }
}

} // namespace

TfrmSystemOpt::TfrmSystemOpt(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSystemOpt"));
    setWindowTitle(QStringLiteral("System Settings"));
    // text is both the suggestion and the answer. After a cancel it is empty and the result is
    // false, so callers test the result first.
    inputBox = [this](const QString& title, const QString& prompt, QString& text) {
        bool ok = false;
        text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, text, &ok);
        return ok;
    };
    // The dialog works on the same settings row as this window, which is why OpenOAuth2Settings
    // posts pending edits before calling this.
    openOAuth2Settings = [this](QWidget* owner) {
        TfrmSetupOAuth2 dialog(m_rules.settingsRow(), owner);
        dialog.exec();
    };
    // Override cursors stack up in Qt, so a call with true needs one with false after it, or the
    // wait cursor stays.
    mailContext.setBusy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };

    // Must come before the pages: reportsPage already sets labels on the registry dataset, and the
    // loaders read the settings row.
    m_rules.Open();

    m_pages = new QTabWidget;
    m_pages->addTab(generalPage(), QStringLiteral("General Settings"));
    m_pages->addTab(accountsPage(), QStringLiteral("Accounts Link"));
    m_pages->addTab(smtpPage(), QStringLiteral("SMTP Settings"));
    m_pages->addTab(pop3Page(), QStringLiteral("POP3 Settings"));
    m_pages->addTab(reportsPage(), QStringLiteral("Default Reports"));
    m_pages->setCurrentIndex(0);

    auto* save = new QPushButton(QStringLiteral("Save "));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* print = new QPushButton(QStringLiteral("Print Settings"));
    save->setObjectName(QStringLiteral("btnSave"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    print->setObjectName(QStringLiteral("btnPrint"));
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    print->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &TfrmSystemOpt::Save);
    connect(cancel, &QPushButton::clicked, this, &TfrmSystemOpt::Cancel);
    connect(print, &QPushButton::clicked, this, &TfrmSystemOpt::PrintSettings);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // Gives the text columns their on-screen captions, so that m_rules can name a field the way
    // the user sees it. This has to wait until the pages are built, because captionOf looks the
    // caption up in the finished form layouts. Fields without a caption are passed over.
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        if (const QString caption = captionOf(it.value()); !caption.isEmpty())
            m_rules.SetLabel(it.key(), caption);
    // Runs after all pages exist, since it ends by showing or hiding widgets on the accounts and
    // SMTP pages.
    loadFields();
    loadReports();
}

TfrmSystemOpt::~TfrmSystemOpt() = default;

void TfrmSystemOpt::showRefused(const QString& column)
{
    // Knows the columns made by textField and secretField. For another column value() returns
    // null, and neither page nor focus changes.
    QLineEdit* field = m_texts.value(column);
    if (!field)
        return;
    // The page holding the field is brought to the front first, because a widget on a hidden page
    // cannot take the visible focus.
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->isAncestorOf(field))
            m_pages->setCurrentIndex(i);
    field->setFocus();
}

// ---- fields bound to the settings row

QLineEdit* TfrmSystemOpt::textField(const QString& column)
{
    auto* edit = new QLineEdit; // a text too long for its column is refused naming the field when the row is saved
    edit->setObjectName(QStringLiteral("edt") + column);
    edit->installEventFilter(this);
    m_texts.insert(column, edit);
    // setText does not emit textEdited, so loading does not write back to the row and needs no
    // m_loading test, unlike the spin and check boxes.
    m_loaders << [this, edit, column] { edit->setText(m_rules.settingsRow().FieldByName(column).AsString()); };
    connect(edit, &QLineEdit::textEdited, this, [this, edit, column](const QString& text) {
        // The row is written at each key press and read back, so the field shows what the column
        // really holds: "ab" typed into an upper-case column comes back as "AB". The cursor is
        // restored because setText moves it to the end.
        m_rules.SetValue(column, text);
        const QString stored = m_rules.settingsRow().FieldByName(column).AsString();
        if (stored != text) { // upper-case columns
            const int cursor = edit->cursorPosition();
            edit->setText(stored);
            edit->setCursorPosition(cursor);
        }
    });
    return edit;
}

// Binds an edit to a member of SystemSettings, not to a column of the row. The column name still
// serves as its key in m_texts, for the caption and for showRefused. A maxLength of 0 or less
// leaves the edit's own limit.
QLineEdit* TfrmSystemOpt::secretField(const QString& column, QString SystemSettings::*field, bool hidden, int maxLength)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("edt") + column);
    m_texts.insert(column, edit); // named by its caption and focused when refused
    if (hidden)
        edit->setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->installEventFilter(this);
    m_loaders << [this, edit, field] { edit->setText(m_rules.*field); };
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        m_rules.*field = text;
        // The text went into a member and touched no column, so the row has to be put in edit
        // separately for the change to count as one.
        m_rules.EditRow();
    });
    return edit;
}

QSpinBox* TfrmSystemOpt::spinField(const QString& column)
{
    auto* spin = new QSpinBox;
    spin->setObjectName(QStringLiteral("edt") + column);
    // Covers the full range of a port number. A stored value outside it is shown as the nearest
    // limit.
    spin->setRange(0, 65535);
    spin->installEventFilter(this);
    m_loaders << [this, spin, column] { spin->setValue(m_rules.settingsRow().FieldByName(column).AsInteger()); };
    // valueChanged also fires when a loader calls setValue; without the m_loading test, opening
    // the window would already put the row in edit.
    connect(spin, &QSpinBox::valueChanged, this, [this, column](int value) {
        if (!m_loading)
            m_rules.SetValue(column, value);
    });
    return spin;
}

QCheckBox* TfrmSystemOpt::checkField(const QString& column, const QString& caption)
{
    auto* check = new QCheckBox(caption);
    check->setObjectName(QStringLiteral("chk") + column);
    m_loaders << [this, check, column] { check->setChecked(m_rules.settingsRow().FieldByName(column).AsBoolean()); };
    connect(check, &QCheckBox::toggled, this, [this, column](bool on) {
        // toggled fires for setChecked as well, so loading has to be told apart from a click. The
        // column holds 1 or 0.
        if (!m_loading)
            m_rules.SetValue(column, on ? 1 : 0);
    });
    return check;
}

// Maps a numeric code to a position in captions, code = position + firstCode. With firstCode 1, a
// stored 3 selects the third caption at index 2, and choosing it again stores 3.
QComboBox* TfrmSystemOpt::codeField(const QString& column, const QStringList& captions, int firstCode)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("cmb") + column);
    combo->addItems(captions);
    m_loaders << [this, combo, column, firstCode] {
        const int index = m_rules.settingsRow().FieldByName(column).AsInteger() - firstCode;
        // A code outside the list selects nothing, and the row keeps its value until the user
        // chooses a caption.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    };
    // activated comes from user choices only, so no m_loading test is needed.
    connect(combo, &QComboBox::activated, this, [this, column, firstCode](int index) { m_rules.SetValue(column, index + firstCode); });
    return combo;
}

QComboBox* TfrmSystemOpt::listField(const QString& column, std::function<QList<SystemSettings::Choice>()> read)
{
    auto* combo = new ReloadingComboBox;
    combo->setObjectName(QStringLiteral("cmb") + column);
    // Shared by loading and by each opening of the list. The old m_loading is saved and put back,
    // because during loadFields it is already true and must stay so for the loaders that follow.
    const auto fill = [this, combo, column, read] {
        const bool loading = m_loading;
        m_loading = true;
        combo->clear();
        for (const SystemSettings::Choice& c : read())
            combo->addItem(c.description + QStringLiteral("    ") + c.value, c.key);
        // The selection is found again by key, since clear dropped it. A stored key that is no
        // longer among the rows gives -1: nothing is selected and the column is left as it is.
        combo->setCurrentIndex(combo->findData(m_rules.settingsRow().FieldByName(column).AsString()));
        m_loading = loading;
    };
    combo->beforePopup = fill;
    m_loaders << fill;
    connect(combo, &QComboBox::activated, this, [this, combo, column](int index) {
        m_rules.SetValue(column, combo->itemData(index).toString());
    });
    return combo;
}

void TfrmSystemOpt::loadFields()
{
    m_loading = true;
    for (const auto& load : m_loaders)
        load();
    m_loading = false;
    // Choosing an entry from code does not emit activated, and an empty server name set on an
    // empty field emits no textChanged. Both handlers are therefore called by hand, so that
    // visibility matches the loaded values.
    linkChanged();
    smtpServerChanged();
}

// ---- pages

QWidget* TfrmSystemOpt::generalPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Next timesheet no:"), textField(QStringLiteral("NEXTBILLNO")));
    form->addRow(QStringLiteral("Next billing no: "), textField(QStringLiteral("BILLINGNO")));
    form->addRow(QStringLiteral("Next credit / reversal no: "), textField(QStringLiteral("CREDITNO")));
    // The versions are plain labels: they are loaded like the fields but have no handler, so they
    // cannot be changed here.
    for (const char* column : {"DBVERSION", "APVERSION"}) {
        auto* label = new QLabel;
        m_loaders << [this, label, column] { label->setText(m_rules.settingsRow().FieldByName(QString::fromLatin1(column)).AsString()); };
        form->addRow(QString::fromLatin1(column) == u"DBVERSION" ? QStringLiteral("Current DB Version")
                                                                 : QStringLiteral("Current AP Version"),
                     label);
    }
    const QList<QPair<QString, QString>> folders = {
        {QStringLiteral("SHAREDREPORT"), QStringLiteral("Shared Reports folder")},
        {QStringLiteral("PDFFOLDER"), QStringLiteral("Path to save PDF documents to (leave empty to use local pdf folder)")},
        {QStringLiteral("SHAREDDICT"), QStringLiteral("Shared Dictionary folder")},
    };
    for (const auto& [column, caption] : folders) {
        auto* button = new QPushButton(QStringLiteral("..."));
        button->setObjectName(QStringLiteral("btn") + column);
        // The init capture makes a copy of the name; a structured binding cannot be captured
        // directly in every C++ standard, and a reference would outlive the local list.
        connect(button, &QPushButton::clicked, this, [this, column = column] { chooseFolder(column); });
        form->addRow(caption, withButton(textField(column), button));
    }
    QLineEdit* from = textField(QStringLiteral("TBEMAILADDR"));
    from->setToolTip(QStringLiteral("Leave blank to use current users email address"));
    form->addRow(QStringLiteral("Email from:"), from);
    form->addRow(QStringLiteral("Email cc:"), textField(QStringLiteral("TBCCADDR")));
    form->addRow(QString(), checkField(QStringLiteral("WARNJOBNR"), QStringLiteral("Warn if Job number is blank")));
    return page;
}

QWidget* TfrmSystemOpt::accountsPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // The stored code equals the index. linkChanged and chooseFolder go by these positions, and
    // chooseFolder tests for 2, Palladium, so the order must stay.
    m_link = codeField(QStringLiteral("ACCOUNTSLINK"),
                       {QStringLiteral("Do not link to Accounting Software"), QStringLiteral("Pastel Partner Accounting"),
                        QStringLiteral("Palladium Accounting")},
                       0);
    connect(m_link, &QComboBox::activated, this, &TfrmSystemOpt::linkChanged);
    form->addRow(QStringLiteral("Link to Accounting Software:"), m_link);

    auto* dataButton = new QPushButton(QStringLiteral("..."));
    dataButton->setObjectName(QStringLiteral("btnACCOUNTSDB"));
    connect(dataButton, &QPushButton::clicked, this, [this] { chooseFolder(QStringLiteral("ACCOUNTSDB")); });
    form->addRow(QStringLiteral("Accounts data path: "), withButton(textField(QStringLiteral("ACCOUNTSDB")), dataButton));

    QWidget* server = textField(QStringLiteral("ACCOUNTSSERVER"));
    QWidget* port = spinField(QStringLiteral("ACCOUNTPORT"));
    QWidget* user = secretField(QStringLiteral("ACCOUNTUSER"), &SystemSettings::ledgerUser, false);
    QWidget* password = secretField(QStringLiteral("ACCOUNTPWD"), &SystemSettings::ledgerPassword, true);
    form->addRow(QStringLiteral("MS-SQL Server:"), server);
    form->addRow(QStringLiteral("Port Nr: "), port);
    form->addRow(QStringLiteral("Connect with user: "), user);
    form->addRow(QStringLiteral("User Password:"), password);
    // These must be rows of the page's form themselves, not wrapped by withButton: linkChanged
    // finds the form through the first one's parent and hides rows by these widgets.
    m_palladiumFields = {server, port, user, password};

    form->addRow(QStringLiteral("Rate Group:"), listField(QStringLiteral("DEFAULTRATE"), &SystemSettings::RateGroups));

    m_pastelGroup = new QGroupBox(QStringLiteral("Pastel Integration"));
    m_pastelGroup->setObjectName(QStringLiteral("grpPastel"));
    auto* pastel = new QFormLayout(m_pastelGroup);
    auto* balance = new BracketMoneyBox;
    balance->setObjectName(QStringLiteral("edtSMALLBALANCE"));
    // The default range of a spin box ends at 99.99, so without this larger amounts and negative
    // ones would be refused or cut.
    balance->setRange(-1e9, 1e9);
    m_loaders << [this, balance] { balance->setValue(m_rules.settingsRow().FieldByName(QStringLiteral("SMALLBALANCE")).AsDouble()); };
    connect(balance, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        // Loading calls setValue, which emits this signal too; only a user's change may reach the
        // row.
        if (!m_loading)
            m_rules.SetValue(QStringLiteral("SMALLBALANCE"), value);
    });
    pastel->addRow(QStringLiteral("Ignore small balances below on payments: "), balance);
    auto* glButton = new QPushButton(QStringLiteral("..."));
    glButton->setObjectName(QStringLiteral("btnGLTAXADJ"));
    connect(glButton, &QPushButton::clicked, this, &TfrmSystemOpt::chooseGLCode);
    pastel->addRow(QStringLiteral("Create VAT/TAX adjustment lines with GL Code"), withButton(textField(QStringLiteral("GLTAXADJ")), glButton));
    pastel->addRow(QStringLiteral("100% tax code to use for VAT/Tax adjustments"), listField(QStringLiteral("TAXCODE"), &SystemSettings::TaxCodes));
    form->addRow(m_pastelGroup);
    return page;
}

QWidget* TfrmSystemOpt::smtpPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    QLineEdit* server = textField(QStringLiteral("SMTPSERVER"));
    // textChanged is used, not textEdited, so that loading the server name also updates the
    // button. m_oauth is created further down, which works because the field stays untouched until
    // loadFields.
    connect(server, &QLineEdit::textChanged, this, &TfrmSystemOpt::smtpServerChanged);
    form->addRow(QStringLiteral("SMTP Server:"), server);
    form->addRow(QStringLiteral("SMTP Port No:"), spinField(QStringLiteral("SMTPPORTNO")));
    form->addRow(QStringLiteral("SMTP User: "), textField(QStringLiteral("SMTPUSER")));
    QLineEdit* password = secretField(QStringLiteral("SMTPPWD"), &SystemSettings::smtpPassword, true, 50);
    form->addRow(QStringLiteral("SMTP Password: "), password);
    form->addRow(QStringLiteral("SSL Version if required: "),
                 codeField(QStringLiteral("SSLVERSION"),
                           {QStringLiteral("SSL/TLS v1"), QStringLiteral("SSL/TLS v2"), QStringLiteral("SSL/TLS v23"), QStringLiteral("SSL/TLS v3")}, 1));
    form->addRow(QStringLiteral("SMTP authentication:"),
                 codeField(QStringLiteral("SMTPAUTH"),
                           {QStringLiteral("No authentication required"), QStringLiteral("Use username and password authentication"),
                            QStringLiteral("SASL authentication is required")},
                           1));
    form->addRow(QStringLiteral("SMTP SSL:"), codeField(QStringLiteral("SMTPSSL"), kSslCaptions, 1));

    auto* test = new QPushButton(QStringLiteral("Send Test Message"));
    test->setObjectName(QStringLiteral("btnSendTest"));
    connect(test, &QPushButton::clicked, this, &TfrmSystemOpt::SendTestMessage);
    // Shown or hidden by smtpServerChanged, depending on the server name.
    m_oauth = new QPushButton(QStringLiteral("MS/AZ Oauth2..."));
    m_oauth->setObjectName(QStringLiteral("btnOAuth2"));
    connect(m_oauth, &QPushButton::clicked, this, &TfrmSystemOpt::OpenOAuth2Settings);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(test);
    buttons->addWidget(m_oauth);
    buttons->addStretch();
    form->addRow(buttons);
    return page;
}

QWidget* TfrmSystemOpt::pop3Page()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("POP3 server address:"), textField(QStringLiteral("POP3SERVER")));
    form->addRow(QStringLiteral("POP3 port number: "), spinField(QStringLiteral("POP3PORTNO")));
    form->addRow(QStringLiteral("POP3 user name:"), textField(QStringLiteral("POP3USERNAME")));
    QLineEdit* password = secretField(QStringLiteral("POP3PWD"), &SystemSettings::pop3Password, true);
    form->addRow(QStringLiteral("POP3 user password: "), password);
    form->addRow(QStringLiteral("POP3 authentication:"),
                 codeField(QStringLiteral("POP3AUTH"),
                           {QStringLiteral("Username and Password"), QStringLiteral("using 128-bit MD5 hash value. "),
                            QStringLiteral("SASL Mechanisms")},
                           1));
    form->addRow(QStringLiteral("POP3 SSL:"), codeField(QStringLiteral("POP3SSL"), kSslCaptions, 1));
    form->addRow(QString(), checkField(QStringLiteral("POP3MSG"), QStringLiteral("Delete message(s) from server")));
    auto* rules = new QGroupBox(QStringLiteral("Email Processing rules"));
    auto* rulesForm = new QFormLayout(rules);
    rulesForm->addRow(QStringLiteral("Process with subject: "), textField(QStringLiteral("POP3SUBJECT")));
    form->addRow(rules);
    auto* test = new QPushButton(QStringLiteral("Test connection"));
    test->setObjectName(QStringLiteral("btnTestPop3"));
    connect(test, &QPushButton::clicked, this, &TfrmSystemOpt::TestPop3Connection);
    form->addRow(test);
    return page;
}

QWidget* TfrmSystemOpt::reportsPage()
{
    // The column count has to match kReportColumns.
    m_reports = new QTableWidget(0, 3);
    m_reports->setObjectName(QStringLiteral("grdReports"));
    m_reports->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Report Name"), QStringLiteral("Report Title")});
    // The registry dataset gets the grid's headings as display labels, so the two wordings cannot
    // drift apart.
    for (int c = 0; c < kReportColumns.size(); ++c)
        m_rules.reports().SetDisplayLabel(kReportColumns[c], m_reports->horizontalHeaderItem(c)->text());
    m_reports->horizontalHeader()->setStretchLastSection(true);
    m_reports->verticalHeader()->hide();
    // cellChanged also fires when loadReports fills the cells, so reportEdited starts by testing
    // m_loading.
    connect(m_reports, &QTableWidget::cellChanged, this, &TfrmSystemOpt::reportEdited);
    return m_reports;
}

// ---- the registry grid: rows are edited and appended (the last, empty row), never deleted

void TfrmSystemOpt::loadReports()
{
    Dataset& reports = m_rules.reports();
    // Saved and put back, because a reload can be started from reportEdited as well as from the
    // constructor.
    const bool loading = m_loading;
    m_loading = true;
    m_reports->setRowCount(0);
    int row = 0;
    // Grid rows follow the dataset from its first record, so the row number is the record position
    // that reportEdited passes to MoveTo.
    for (reports.First(); !reports.Eof(); reports.Next(), ++row) {
        m_reports->insertRow(row);
        for (int c = 0; c < kReportColumns.size(); ++c) {
            auto* item = new QTableWidgetItem(reports.FieldByName(kReportColumns[c]).AsString());
            // The ID of a saved report cannot be retyped; a new ID is entered in the empty last
            // row.
            if (c == 0)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_reports->setItem(row, c, item);
        }
    }
    m_reports->insertRow(row); // where a new registration is typed
    m_loading = loading;
}

void TfrmSystemOpt::reportEdited(int row, int column)
{
    if (m_loading)
        return;
    Dataset& reports = m_rules.reports();
    // The last row is inserted without items, so item may return null there.
    const QString text = m_reports->item(row, column) ? m_reports->item(row, column)->text() : QString();
    try {
        // With 3 records the rows 0 to 2 are edits of existing ones, and row 3 is the empty row
        // where a new one starts.
        if (row < reports.RecordCount()) {
            reports.MoveTo(row);
            reports.Edit();
            reports.SetField(kReportColumns[column], text);
        } else {
            // A new record begins with its ID. Text typed into the other cells of the empty row,
            // or a blank ID, creates nothing.
            if (column != 0 || text.trimmed().isEmpty())
                return;
            reports.Append();
            reports.SetField(QStringLiteral("REPORTID"), text.trimmed());
        }
    } catch (const std::exception& e) {
        // A value refused by SetField is not posted. Refusals by Post itself are handled in
        // postReports.
        showRefusal(e);
        return;
    }
    postReports(reports);
    // After typing in the last row the grid is rebuilt: the new record shows as an ordinary row
    // with a locked ID, and a fresh empty row follows. With 4 grid rows this happens for row 3,
    // not for row 1.
    if (row >= m_reports->rowCount() - 1)
        loadReports();
}

// ---- buttons

void TfrmSystemOpt::chooseFolder(const QString& column)
{
    // With Palladium chosen, the accounts path names a database and not a folder, so a picker
    // supplied by the owner replaces the folder dialog. Without a picker the button does nothing.
    if (column == u"ACCOUNTSDB" && m_link->currentIndex() == 2) {
        if (!pickPalladiumDatabase)
            return;
        const QString chosen = pickPalladiumDatabase(this, m_texts.value(column)->text(), m_rules.PalladiumValues());
        if (!chosen.trimmed().isEmpty()) {
            m_rules.SetValue(column, chosen);
            // The field is set by hand, because a change made through SetValue does not reach the
            // widget. A blank choice keeps the old path.
            m_texts.value(column)->setText(chosen);
        }
        return;
    }
    const SystemSettings::FolderDialogText text = SystemSettings::FolderDialogFor(column);
    maker::TFolderDialog dialog;
    dialog.Title = text.title;
    dialog.Caption = text.caption;
    dialog.Options = maker::fdoBrowseForComputer | maker::fdoNewDialogStyle;
    dialog.Directory = m_texts.value(column)->text();
    // A cancelled dialog leaves both row and field unchanged.
    if (!dialog.Execute(this))
        return;
    m_rules.StoreFolder(column, dialog.Directory);
    // Read back from the row and not from the dialog, so the field shows the path in the form
    // StoreFolder gave it.
    m_texts.value(column)->setText(m_rules.settingsRow().FieldByName(column).AsString());
}

void TfrmSystemOpt::chooseGLCode()
{
    TfrmFinder finder(this);
    finder.SetFinderType(3);
    finder.exec();
    // The selection decides, not the result of exec: it is empty after a cancel, and the GL code
    // then stays.
    if (FinderSelection.trimmed().isEmpty())
        return;
    m_rules.SetValue(QStringLiteral("GLTAXADJ"), FinderSelection.trimmed());
    m_texts.value(QStringLiteral("GLTAXADJ"))->setText(m_rules.settingsRow().FieldByName(QStringLiteral("GLTAXADJ")).AsString());
}

void TfrmSystemOpt::linkChanged()
{
    const int link = m_link->currentIndex();
    // The form is not kept as a member, so it is reached through the first field. setRowVisible
    // hides the caption along with the field, and hidden fields keep their values.
    auto* form = qobject_cast<QFormLayout*>(m_palladiumFields.first()->parentWidget()->layout());
    for (QWidget* field : m_palladiumFields)
        form->setRowVisible(field, SystemSettings::PalladiumFieldsVisible(link));
    m_pastelGroup->setVisible(SystemSettings::PastelGroupVisible(link));
}

void TfrmSystemOpt::smtpServerChanged()
{
    // Goes by the text in the field at this moment, so the button appears or vanishes while the
    // name is being typed.
    m_oauth->setVisible(SystemSettings::OAuthButtonVisible(m_texts.value(QStringLiteral("SMTPSERVER"))->text()));
}

void TfrmSystemOpt::OpenOAuth2Settings()
{
    // Edits are posted first, since the OAuth2 dialog is given the same row.
    m_rules.PostRow();
    if (openOAuth2Settings)
        openOAuth2Settings(this);
}

void TfrmSystemOpt::SendTestMessage()
{
    QString recipient, sender;
    m_rules.EditRow();
    // Posting comes before the questions, so the settings stay posted even when one of the prompts
    // is cancelled.
    m_rules.PostRow();
    // The sender is asked for only after a recipient was given. A blank answer counts as a cancel
    // in both prompts, and nothing is sent.
    if (!inputBox(QStringLiteral("Send email to"), QStringLiteral("Please enter email to send to"), recipient) ||
        recipient.trimmed().isEmpty())
        return;
    if (!inputBox(QStringLiteral("Email from"), QStringLiteral("Please enter email address sending email: "), sender) ||
        sender.trimmed().isEmpty())
        return;
    m_rules.SendTestMessage(recipient, sender, mailContext);
}

void TfrmSystemOpt::TestPop3Connection()
{
    // setBusy may be unset, so it is tested on both sides of the call; the two calls form a pair.
    if (mailContext.setBusy)
        mailContext.setBusy(true);
    m_rules.TestPop3(mailContext.caFile);
    if (mailContext.setBusy)
        mailContext.setBusy(false);
}

void TfrmSystemOpt::PrintSettings()
{
    try {
        // The two tables are filled afresh for each print. They are members, as the report is
        // handed their addresses.
        m_rules.FillReportTables(m_reportSettings, m_reportRegistry);
        QString file = QStringLiteral("systemopt.fr3");
        QString title = QStringLiteral("System Settings");
        GetReportFile(QStringLiteral("System Settings"), file, title);
        // A report supplied by the owner is used when there is one; otherwise the window's own
        // object serves.
        platform::report::Report& report = reportComponent ? *reportComponent : m_ownReport;
        // The same object is used again for the next print, so what the last one left is cleared
        // before loading.
        report.Clear();
        report.LoadFromFile(file);
        report.SetName(title);
        SetReportFullName(&report, file);
        // Both tables must be registered before the preview, under the names by which the report
        // looks them up.
        report.RegisterDataset(QStringLiteral("tblSystemOpt"), &m_reportSettings);
        report.RegisterDataset(QStringLiteral("tblReports"), &m_reportRegistry);
        platform::report::WidgetOutputUi ui(this);
        ui.ShowPreview(report);
    } catch (const std::exception& e) {
        // A failure in any step, from filling the tables to the preview, ends as a message, and
        // the settings window stays open.
        maker::ShowTaskMessage(QString(), QString(), QString::fromStdString(e.what()), maker::cbOK, maker::tiInformation, 0);
    }
}

void TfrmSystemOpt::Save()
{
    QString refused;
    // accept leads on to done, which still has to close m_rules before the window disappears.
    if (m_rules.Save(&refused))
        accept();
    else
        showRefused(refused); // the refusal was shown once; what was typed stays to be put right
}

void TfrmSystemOpt::Cancel()
{
    // Pending edits are dropped before reject, because reject runs done, and Close there could
    // otherwise refuse one of them and keep the window open.
    m_rules.CancelAll();
    reject();
}

void TfrmSystemOpt::done(int result)
{
    // Reached by Save, Cancel, Escape and the close button alike. The flag makes Close and the
    // follow-up action run once, even if done is called again.
    if (!m_closed) {
        QString refused;
        if (!m_rules.Close(&refused)) {
            showRefused(refused); // a refused edit keeps the window open; Cancel drops it
            // Returning without QDialog::done is what keeps the window open.
            return;
        }
        m_closed = true;
        // Comes after a successful Close, so the owner is told about the accounts link when the
        // settings are settled. An unset callback is skipped.
        if (showAccountsLinkActions)
            showAccountsLinkActions(ShowAccountsLinkActions());
    }
    QDialog::done(result);
}

bool TfrmSystemOpt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The filter sits on the text and spin fields. Consuming Enter there keeps it from
        // pressing a button of the dialog.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            maker::PostNextControl(this);
            return true;
        }
        if (key->key() == Qt::Key_F5) {
            // F5 does the same as the "..." button in the fields that hold a path; in other fields
            // the key goes on as usual. A new folder field must be added to this list too.
            for (const QString& column : {QStringLiteral("SHAREDREPORT"), QStringLiteral("PDFFOLDER"), QStringLiteral("SHAREDDICT"),
                                          QStringLiteral("ACCOUNTSDB")})
                if (watched == m_texts.value(column)) {
                    chooseFolder(column);
                    return true;
                }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace desktop
