/*
 * Shows the timesheet rows of an Android device file and acts on them. Loading reads the file into
 * m_rows, and showRows() rebuilds the grid and the sums from there; a tick in the grid is written
 * back to m_rows, which is what the transfer receives. Emptying the device table and writing its
 * default lists work on the file itself, and emptying ends with a reload. Each action takes the
 * path from the edit field anew. Errors arrive as exceptions and are shown in a message box by the
 * click method.
 */
#include "desktop/timecapture/views/ufrmAndroidtbl.h"

#include "desktop/timecapture/AndroidImport.h"
#include "maker/ZYNForms.h"
#include "maker/zynTaskDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace desktop {

namespace {

void inform(const QString& instruction, const QString& content = {})
{
    maker::ShowTaskMessage(QString(), instruction, content, maker::cbOK, maker::tiInformation, 0);
}

bool ask(const QString& question, int defaultButton)
{
    return maker::ShowTaskMessage(QString(), question, QString(), maker::cbYes | maker::cbNo, maker::tiQuestion, defaultButton) !=
           maker::mrNo;
}

// Turns a 1-based type number into its name: "2" gives names[1]. Text that is no number, or a
// number outside the list such as "0" or "4" with three names, comes back unchanged, so odd device
// data stays visible.
QString typeText(const QString& value, const QStringList& names)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= names.size() ? names[n - 1] : value;
}

// Hours as the grid shows them (",0.00"); a value that is no number is shown as it came.
QString hoursText(const QString& value)
{
    bool ok = false;
    // The value is read with a decimal point whatever the user's locale, and written in that
    // locale: "7.5" becomes "7,50" where the comma is the decimal sign.
    const double h = QLocale::c().toDouble(value.trimmed(), &ok);
    return ok ? QLocale().toString(h, 'f', 2) : value;
}

// The cursor shows the hourglass while the object lives.
struct Hourglass {
    // Qt stacks override cursors, so each set needs exactly one restore. The destructor also runs
    // when an exception leaves the block, before the catch body, so error messages appear with the
    // normal cursor.
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfrmAndroidTbl::TfrmAndroidTbl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAndroidTbl"));
    setWindowTitle(QStringLiteral("Android Timesheets"));
    auto* root = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Select Time and billing database: ")));
    m_edtDB = new QLineEdit;
    m_edtDB->setObjectName(QStringLiteral("edtDB"));
    fileRow->addWidget(m_edtDB, 1);
    auto* pick = new QToolButton;
    pick->setObjectName(QStringLiteral("edtDBButton"));
    pick->setText(QStringLiteral("..."));
    fileRow->addWidget(pick);
    root->addLayout(fileRow);

    auto* buttons = new QHBoxLayout;
    // Adds the buttons to the row in the order of the calls. Auto-default is off so that Enter in
    // the path field moves on and presses nothing.
    const auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption));
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* load = button("btnTS", "Load Timesheets");
    QPushButton* transfer = button("btnTransfer", "Transfer Timesheets...");
    QPushButton* empty = button("btnEmpty", "Empty android timesheets table...");
    QPushButton* defaults = button("btnDefaults", "Transfer default settings...");
    buttons->addStretch();
    root->addLayout(buttons);

    m_grid = new QTableWidget(0, colCount);
    m_grid->setObjectName(QStringLiteral("cxGridTimesheet"));
    // The labels must stand in the order of the Column enum, one for each of its 14 columns.
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Transfer to Billing"), QStringLiteral("Account Nr."), QStringLiteral("Working Date"),
                                       QStringLiteral("Employee ID"), QStringLiteral("Job nr."), QStringLiteral("Rate Type"),
                                       QStringLiteral("Rate Code"), QStringLiteral("Billing Type"), QStringLiteral("Time start"),
                                       QStringLiteral("Time end"), QStringLiteral("Hours"), QStringLiteral("Hours No Charge"),
                                       QStringLiteral("Notes"), QStringLiteral("Timesheet sent")});
    // This stops text editing but not the tick boxes, which depend on the flags of the single
    // items.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    root->addWidget(m_grid, 1);
    m_sums = new QLabel;
    m_sums->setObjectName(QStringLiteral("lblSums"));
    m_sums->setAlignment(Qt::AlignRight);
    root->addWidget(m_sums);
    m_lblStatus = new QLabel;
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    root->addWidget(m_lblStatus);
    resize(1240, 520);

    connect(m_edtDB, &QLineEdit::returnPressed, this, [this] { maker::PostNextControl(this); });
    connect(pick, &QToolButton::clicked, this, [this] { edtDBPropertiesButtonClick(); });
    connect(load, &QPushButton::clicked, this, [this] { btnTSClick(); });
    connect(transfer, &QPushButton::clicked, this, [this] { btnTransferClick(); });
    connect(empty, &QPushButton::clicked, this, [this] { btnEmptyClick(); });
    connect(defaults, &QPushButton::clicked, this, [this] { btnDefaultsClick(); });
    // Carries a tick over to the data. The grid row is used directly as the index into m_rows, so
    // the grid must not be sorted or filtered on its own.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == colTransfer && item->row() < int(m_rows.size()))
            m_rows[size_t(item->row())].transfer = item->checkState() == Qt::Checked;
    });

    try {
        m_activityTitles = ActivityTitles();
    } catch (const std::exception& e) {
        inform(QString::fromUtf8(e.what())); // the codes then show as they are
    }
    // Nothing is loaded yet, so this shows both sums as zero instead of an empty label.
    showSums();
}

QString TfrmAndroidTbl::path() const { return m_edtDB->text().trimmed(); }

void TfrmAndroidTbl::ShowStatus(const QString& text)
{
    m_lblStatus->setText(text);
    // Lets the label repaint during a long transfer. User input is held back until later, so a
    // click can't start a second action in the middle of the first.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmAndroidTbl::edtDBPropertiesButtonClick()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Select Vaza vud Udurivo Database"), path(),
                                                        QStringLiteral("Zyn Time Billing data (tbdata) (tbdata*);;All Files (*)"));
    if (!chosen.isEmpty())
        m_edtDB->setText(chosen);
}

void TfrmAndroidTbl::btnTSClick()
{
    try {
        Hourglass busy;
        // m_rows is assigned only after the load has succeeded, so a failure leaves rows and grid
        // matching each other.
        m_rows = LoadDeviceTimesheets(path());
    } catch (const std::exception& e) {
        inform(QString::fromUtf8(e.what())); // the grid keeps what it showed
        return;
    }
    showRows();
}

void TfrmAndroidTbl::showRows()
{
    // Setting an item fires itemChanged, and the handler would write to m_rows while the grid is
    // being filled from it. The signals stay blocked until the method ends.
    const QSignalBlocker quiet(m_grid);
    // Going to zero first deletes the old items, so no cell of an earlier load survives.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(m_rows.size()));
    const QStringList rateTypes{QStringLiteral("Activity"), QStringLiteral("Expense"), QStringLiteral("Admin Non Billable")};
    const QStringList billTypes{QStringLiteral("Billable"), QStringLiteral("Not Chargeable"), QStringLiteral("Do not Bill")};
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const DeviceTimesheetRow& row = m_rows[size_t(r)];
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(row.transfer ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(r, colTransfer, tick);
        const bool activity = row.rateType.trimmed() == QLatin1String("1");
        // Titles are known for activities alone, so other rate types show their code. An activity
        // code without a title also falls back to the code itself.
        const QString code = activity ? m_activityTitles.value(row.rateCode.trimmed(), row.rateCode) : row.rateCode;
        // The order has to follow the Column enum from colAccount to colNotes, because the loop
        // below places text c in column colAccount + c: the first lands in column 1, the twelfth
        // in column 12.
        const QStringList texts{row.accountnr, row.workDate, row.empId, row.jobNr, typeText(row.rateType, rateTypes), code,
                                typeText(row.billType, billTypes), row.timeStart, row.timeEnd, hoursText(row.hours),
                                hoursText(row.hoursNoCharge), row.notes};
        for (int c = 0; c < texts.size(); ++c)
            m_grid->setItem(r, colAccount + c, new QTableWidgetItem(texts[c]));
        auto* sent = new QTableWidgetItem;
        // Without ItemIsUserCheckable the box can be seen but not changed. A row with no sent
        // value is shown unticked.
        sent->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        sent->setCheckState(row.sent.value_or(false) ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(r, colSent, sent);
    }
    showSums();
}

void TfrmAndroidTbl::showSums()
{
    double hours = 0, noCharge = 0;
    // Sums all loaded rows, ticked or not. Text that is no number adds 0, so "7.5", "x" and "1.25"
    // give 8.75.
    for (const DeviceTimesheetRow& row : m_rows) {
        hours += QLocale::c().toDouble(row.hours.trimmed());
        noCharge += QLocale::c().toDouble(row.hoursNoCharge.trimmed());
    }
    m_sums->setText(QStringLiteral("Hours: %1    Hours No Charge: %2").arg(QLocale().toString(hours, 'f', 2), QLocale().toString(noCharge, 'f', 2)));
}

void TfrmAndroidTbl::btnTransferClick()
{
    if (!ask(QStringLiteral("This will transfer the selected timesheets to the main billing database.\r\rDo you wish to continue"),
             maker::mrNo))
        return;
    // An empty m_rows ends here too, since none_of is true for an empty range.
    if (std::none_of(m_rows.begin(), m_rows.end(), [](const DeviceTimesheetRow& r) { return r.transfer; })) {
        inform(QStringLiteral("No time sheets have been selected to transfer"));
        return;
    }
    TransferOutcome out;
    try {
        Hourglass busy;
        AndroidImport import;
        import.status = [this](const QString& text) { ShowStatus(text); };
        out = import.Transfer(path(), m_rows);
    } catch (const std::exception& e) {
        // Clears the last progress text, which would otherwise stay under the grid after the work
        // has stopped.
        ShowStatus(QString());
        inform(QStringLiteral("ERROR: During transfer ") + QString::fromUtf8(e.what()));
        return;
    }
    ShowStatus(QString());
    QStringList content;
    content << QStringLiteral("%1 timesheet(s) transferred.").arg(out.transferred);
    if (!out.skipped.isEmpty())
        content << QStringLiteral("Skipped, transferred before:") << out.skipped;
    if (!out.refused.isEmpty())
        content << QStringLiteral("Not transferred:") << out.refused;
    inform(QStringLiteral("Transfer of selected items completed"), content.join(QLatin1Char('\r')));
}

void TfrmAndroidTbl::btnEmptyClick()
{
    if (!QFileInfo(path()).isFile())
        return;
    if (!ask(QStringLiteral("This will empty the android Vaza vud Udurivo time sheets tables\rthis can then be returned to your android "
                            "device. Do you wish to continue"),
             maker::mrYes))
        return;
    int kept = 0;
    try {
        // Rows not transferred yet are never deleted unseen: they are named, and stay unless the
        // user says to delete them as well.
        QSet<QString> alsoDelete;
        // The waiting rows are read and the question is asked before the hourglass is set, so the
        // user answers with the normal cursor.
        const std::vector<DeviceTimesheetRow> waiting = UntransferredDeviceRows(path());
        if (!waiting.empty()) {
            QStringList rows;
            for (const DeviceTimesheetRow& row : waiting)
                rows << DescribeDeviceRow(row);
            // The count is filled in first and the row texts last, so a percent sign within a
            // row's text can't be taken for a place marker.
            const int answer = maker::ShowTaskMessage(
                QString(), QStringLiteral("Time sheets not transferred"),
                // The question first: a long list scrolls below it.
                QStringLiteral("%1 time sheet(s) on the device have not been transferred to the billing database. "
                               "Delete them as well? No keeps them on the device; Cancel deletes nothing.\r\r%2")
                    .arg(waiting.size())
                    .arg(rows.join(QLatin1Char('\r'))),
                maker::cbYes | maker::cbNo | maker::cbCancel, maker::tiQuestion, maker::mrNo);
            // Closing the box in some other way counts as Cancel: nothing has been deleted up to
            // this point.
            if (answer != maker::mrYes && answer != maker::mrNo)
                return;
            // On No the set stays empty, so the delete step gets no permission for waiting rows
            // and returns how many it kept.
            if (answer == maker::mrYes)
                for (const DeviceTimesheetRow& row : waiting)
                    alsoDelete.insert(DeviceRowKey(row));
        }
        Hourglass busy;
        kept = EmptyDeviceTimesheets(path(), alsoDelete);
    } catch (const std::exception& e) {
        inform(QStringLiteral("ERROR: Deleting time sheet entries\r\r") + QString::fromUtf8(e.what()));
        return;
    }
    // Reads the device file again so that m_rows and the grid drop the rows that were just
    // deleted.
    btnTSClick();
    if (kept > 0)
        ShowStatus(QStringLiteral("%1 time sheet(s) not transferred kept on the device").arg(kept));
}

void TfrmAndroidTbl::btnDefaultsClick()
{
    if (!QFileInfo(path()).isFile())
        return;
    // No is a real choice here, not a way out: the lists are still written, with the user's own
    // employee ID instead of all.
    const bool all = ask(QStringLiteral("Do you wish to transfer all employee id's. If you answer NO then just your employee ID will be "
                                        "transferred"),
                         maker::mrNo);
    try {
        Hourglass busy;
        // The lists are built before the write is called, so a failure while reading them leaves
        // the device file as it was. Success shows no message.
        WriteDeviceRateCodes(path(), DeviceDefaultLists(all));
    } catch (const std::exception& e) {
        inform(QStringLiteral("Problems during default settings transfer\r\r") + QString::fromUtf8(e.what()));
    }
}

} // namespace desktop
