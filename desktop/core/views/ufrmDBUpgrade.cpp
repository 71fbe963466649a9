/*
 * Holds the upgrade question, the upgrade window and the function that gives both to
 * CheckDBVersion as callbacks. The window works with two connections: column guards read through
 * the data module's with TransCheck, while SchemaUpgrade receives dbUpgrade, opened by
 * dbUpgradeBeforeConnect. SchemaUpgrade sets the order of the run and calls back to prepare the
 * window, connect and log. A failure is kept in m_failed, which outlasts the closing of the window
 * so that the caller can read it.
 */
#include "desktop/core/views/ufrmDBUpgrade.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QVBoxLayout>

#include <memory>

namespace desktop {

namespace {

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Restores the cursor however the run ends.
struct WaitCursor {
    // Override cursors are stacked: this pushes one and the destructor takes it off, so one object
    // stands for exactly one change.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// TransCheck is tied to the data module's database here, so that module has to exist before the
// window is created.
TfrmDBUpgrade::TfrmDBUpgrade(QWidget* parent)
    : QDialog(parent), TransCheck(fbData().zynDB, platform::firebird::TransactionKind::Read)
{
    setObjectName(QStringLiteral("frmDBUpgrade"));
    setWindowTitle(QStringLiteral("Time / Billing Database Upgrade"));
    resize(560, 460);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        QStringLiteral("It has come to our attention that your database is not on the current version expected. You must "
                       "upgrade your database to include the new tables, fields that are required to run this version of "
                       "the application. "),
        this));
    // Read once, at construction; the label keeps the old version while the upgrade runs.
    lbl_Current = new QLabel(QStringLiteral("Your data version is: ") + GetDBVersion(), this);
    lbl_New = new QLabel(QStringLiteral("We need to get you to version: ") + kCurrentDBVersion, this);
    layout->addWidget(lbl_Current);
    layout->addWidget(lbl_New);
    layout->addWidget(new QLabel(QStringLiteral("Current Results of upgrade"), this));
    vwResults = new QPlainTextEdit(this);
    vwResults->setReadOnly(true);
    layout->addWidget(vwResults, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnProceed = new QPushButton(QStringLiteral("Proceed with upgrade"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnProceed->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnProceed);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnProceed, &QPushButton::clicked, this, &TfrmDBUpgrade::btnProceedClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmDBUpgrade::~TfrmDBUpgrade() = default;

void TfrmDBUpgrade::AddLogLine(const QString& line)
{
    QTextCursor cursor(vwResults->document());
    cursor.movePosition(QTextCursor::Start);
    // The first line gets no line break, so the log does not end in an empty line: "A" and then
    // "B" give "B", a break and "A".
    cursor.insertText(vwResults->document()->isEmpty() ? line : line + QLatin1Char('\n'));
    QCoreApplication::processEvents(); // the line shows while the next step runs
}

// Opens the administrator's connection itself. The path is built from DatabaseName when the run
// asks for it, not when the window is created.
void TfrmDBUpgrade::dbUpgradeBeforeConnect()
{
    dbUpgrade.Connect(BuildConnectionPath(DatabaseName), FBAdminUser, FBAdminPassword);
}

void TfrmDBUpgrade::btnProceedClick()
{
    TfbData& data = fbData();
    // The lambdas may capture locals by reference because upgrade does not outlive this handler.
    SchemaUpgrade upgrade(
        dbUpgrade,
        [&](const QString& field, const QString& table) { return ColumnExists(field, table, data.zynDB, TransCheck); },
        [] { return GetDBVersion(); }, [this](const QString& line) { AddLogLine(line); });

    UpgradeOutcome outcome = UpgradeOutcome::Declined;
    {
        // Starts empty and is filled by the first callback, so a run that ends before that
        // callback leaves the cursor unchanged. The enclosing block restores the cursor before the
        // window closes, and also if an exception passes through.
        std::unique_ptr<WaitCursor> cursor;
        outcome = upgrade.Proceed(
            [&] {
                cursor = std::make_unique<WaitCursor>();
                // Clearing also makes the document empty again, so AddLogLine treats the next line
                // as the first.
                vwResults->clear();
            },
            [this] { dbUpgradeBeforeConnect(); });
    }
    switch (outcome) {
    // The window stays open, and the user can proceed again or cancel.
    case UpgradeOutcome::Declined:
        break;
    case UpgradeOutcome::Failed:
        // Cancel and a failed run both close the window with reject(), so the dialog result cannot
        // tell them apart; this flag does.
        m_failed = true;
        reject();
        break;
    case UpgradeOutcome::Completed:
        accept();
        break;
    }
}

TdlgUpgrade::TdlgUpgrade(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgUpgrade"));
    setWindowTitle(QStringLiteral("Database Upgrade"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        QStringLiteral("Your data version is currently out of date. The application needs to update your database. Ensure "
                       "that you have a current back up of your data before proceeding."),
        this));
    btnUpgrade = new QCommandLinkButton(QStringLiteral("Upgrade my Data"), this);
    btnCancel = new QCommandLinkButton(QStringLiteral("Cancel"), this);
    btnCancel->setDefault(true);
    layout->addWidget(btnUpgrade);
    layout->addWidget(btnCancel);

    auto* footer = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    footer->addWidget(icon);
    footer->addWidget(wrappedLabel(QStringLiteral("If you cancel this upgrade, the application will close"), this), 1);
    layout->addLayout(footer);

    // done() makes the value the result of exec(), which CheckDBVersionWithUpgrade compares.
    connect(btnUpgrade, &QPushButton::clicked, this, [this] { done(kUpgradeMyData); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(kUpgradeCancel); });
}

// Supplies the two windows as callbacks and leaves to CheckDBVersion when each is called. Both
// windows are created inside their callback, so neither exists unless it is needed.
DBVersionCheck CheckDBVersionWithUpgrade(QWidget* parent)
{
    return CheckDBVersion(
        [parent] {
            TdlgUpgrade question(parent);
            const int answer = question.exec();
            // Escape ends a dialog with QDialog's own Rejected code, not with one of the two
            // answers here, so everything except the upgrade answer becomes a cancel.
            return answer == kUpgradeMyData ? kUpgradeMyData : kUpgradeCancel;
        },
        [parent] {
            TfrmDBUpgrade window(parent);
            window.exec();
            // False only after a failed run: cancelling the upgrade window also gives true. The
            // window is a local object and still exists after exec(), so its flag can be read.
            return !window.UpgradeFailed();
        });
}

} // namespace desktop
