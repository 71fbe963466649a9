/*
 * Runs a bill run from a grid of accounts: loading fills m_run.accounts, showAccounts draws them,
 * the user edits the cells, and btnCreateClick copies the cells back and starts the run. Until
 * takeGrid is called the edits exist in the grid alone. Row n stands for accounts[n] throughout,
 * so the grid must not be sorted or have rows removed on its own. Typed discounts and narratives
 * are checked as they are entered, and the signals of the grid are blocked wherever the code
 * itself writes cells that this check would see.
 */
#include "desktop/billing/views/ufrmBillItems.h"
#include "desktop/billing/views/GridItems.h"

#include "desktop/core/Presence.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace desktop {

namespace {

// The item role that keeps a cell's last accepted text, which a refused entry falls back to.
constexpr int kPreviousText = Qt::UserRole + 1;

// The text is stored twice, as the shown text and as the accepted one, so that even the first
// refused entry has something to return to.
QTableWidgetItem* editableItem(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setData(kPreviousText, text);
    item->setTextAlignment(align);
    return item;
}

// A typed discount: a percentage from 0 to 100 in the workstation's or the plain notation.
std::optional<double> parseDiscount(const QString& text)
{
    bool ok = false;
    // The locale's notation is tried first and the plain one with a decimal point only if that
    // fails. Both ends of the range are allowed: "100" passes, while "100.5" and "-1" give no
    // value.
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = text.trimmed().toDouble(&ok);
    if (!ok || value < 0 || value > 100)
        return std::nullopt;
    return value;
}

} // namespace

// When no ui is passed the window makes and owns one. m_ownUi must stay declared before m_ui in
// the class, because members are initialised in that order and m_ui may refer to the object
// m_ownUi holds.
TfrmBillItems::TfrmBillItems(QWidget* parent, platform::report::Report& report, platform::report::PdfExport& pdf,
                             Presence* presence, platform::report::OutputUi* ui, MailContext mail)
    : DialogForm(parent), m_run(fbData()), m_report(report), m_pdf(pdf),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)), m_ui(ui ? *ui : *m_ownUi),
      m_presence(presence), m_mail(std::move(mail))
{
    setObjectName(QStringLiteral("frmBillItems"));
    setWindowTitle(QStringLiteral("Create Billings "));
    resize(900, 560);

    const BillSettings settings = LoadBillSettings(SettingsFileName());
    cbReadyToBill = new QCheckBox(QStringLiteral("Bill only documents flagged as 'Ready to Bill'"), this);
    cbReadyToBill->setChecked(true);
    edtBillDate = new QDateEdit(QDate::currentDate(), this);
    edtBillDate->setCalendarPopup(true);
    cbReportDest = new QComboBox(this);
    cbReportDest->addItems(BillDestinationItems());
    // The stored index may not fit the present list, so it is brought into range: with four items
    // a stored 9 selects index 3 and a stored -1 selects index 0.
    cbReportDest->setCurrentIndex(std::clamp(settings.billOutput, 0, int(cbReportDest->count() - 1)));
    cbSaveEML = new QCheckBox(QStringLiteral("Save emails as local EML file"), this);
    cbSaveEML->setChecked(settings.saveEmlLocal);
    edtEmlAttachment = new QComboBox(this);
    // Fetched once and kept for the window's life. This box and the box of every row are filled
    // from m_groups in the same order after one blank entry, so an index means the same group in
    // all of them.
    m_groups = m_run.AttachmentGroups();
    // The blank entry has no data attached, which is how takeGrid recognises "no attachment
    // group".
    edtEmlAttachment->addItem(QString());
    for (const AttachmentGroup& g : m_groups)
        edtEmlAttachment->addItem(g.details, g.subId);
    btnLoad = new QPushButton(QStringLiteral("Load customer bills"), this);
    btnCreate = new QPushButton(QStringLiteral("Create selected bills"), this);
    btnRecheck = new QPushButton(QStringLiteral("Re-check active users"), this);
    btnRecheck->hide();
    cxButton1 = new QPushButton(QStringLiteral("Set selected billings with attachment..."), this);

    // The 7 columns, the labels and the Column enum go together; a new column has to be added to
    // all three in the same position.
    cxGridBilling = new QTableWidget(0, 7, this);
    cxGridBilling->setObjectName(QStringLiteral("cxGridBilling"));
    cxGridBilling->setHorizontalHeaderLabels({QStringLiteral("Create Bill"), QStringLiteral("Customer"), QStringLiteral("Customer Name"),
                                              QStringLiteral("Bill Value"), QStringLiteral("Discount "),
                                              QStringLiteral("Discount Reason / Narrative"), QStringLiteral("Attachments for Email")});
    cxGridBilling->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridBilling->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGridBilling->verticalHeader()->hide();
    QHeaderView* header = cxGridBilling->horizontalHeader();
    for (const auto& [column, width] : std::initializer_list<std::pair<int, int>>{
             {colBill, 80}, {colAccountnr, 100}, {colCustomerName, 200}, {colBillValue, 100}, {colBillDiscount, 80},
             {colBillInfo, 220}, {cxEmailAttachment, 170}})
        cxGridBilling->setColumnWidth(column, width);
    header->setSectionResizeMode(colCustomerName, QHeaderView::Stretch);

    auto* options = new QGridLayout;
    options->addWidget(cbReadyToBill, 0, 0, 1, 2);
    options->addWidget(new QLabel(QStringLiteral("Date of Bill: "), this), 1, 0);
    options->addWidget(edtBillDate, 1, 1);
    options->addWidget(new QLabel(QStringLiteral("Output bills to: "), this), 2, 0);
    options->addWidget(cbReportDest, 2, 1);
    options->addWidget(cbSaveEML, 3, 0, 1, 2);
    options->addWidget(new QLabel(QStringLiteral("Email Attachments"), this), 0, 2);
    options->addWidget(edtEmlAttachment, 0, 3);
    options->addWidget(cxButton1, 1, 3);
    options->setColumnStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnRecheck);
    buttons->addStretch();
    buttons->addWidget(btnCreate);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(cxGridBilling, 1);
    layout->addLayout(buttons);

    connect(btnLoad, &QPushButton::clicked, this, &TfrmBillItems::btnLoadClick);
    connect(btnRecheck, &QPushButton::clicked, this, &TfrmBillItems::btnRecheckClick);
    connect(btnCreate, &QPushButton::clicked, this, &TfrmBillItems::btnCreateClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmBillItems::cxButton1Click);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == colBill)
            colBillHeaderClick();
    });
    // Typed discounts and narratives are refused, with a message naming the field, when they do not fit.
    connect(cxGridBilling, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Ticking a bill raises this signal too, so only the two columns with typed text are
        // looked at.
        const int column = item->column();
        if (column != colBillDiscount && column != colBillInfo)
            return;
        const QString text = item->text();
        QString refusal;
        if (column == colBillDiscount && !parseDiscount(text))
            refusal = QStringLiteral("Discount: \"%1\" is not a percentage from 0 to 100.").arg(text);
        if (column == colBillInfo && text.size() > kBillInfoLength)
            refusal = QStringLiteral("Discount Reason / Narrative: at most %1 characters.").arg(kBillInfoLength);
        // The writes below change the item and would raise itemChanged again, running this check
        // on its own result.
        const QSignalBlocker block(cxGridBilling);
        if (refusal.isEmpty()) {
            // An accepted discount is rewritten with two decimals, so "7.5" becomes "7.50".
            // takeGrid reads the cell's text, so the rounded figure is the one that reaches the
            // run.
            if (column == colBillDiscount)
                item->setText(QLocale().toString(*parseDiscount(text), 'f', 2));
            // Taken from the item after the rewrite, so a later refusal restores the formatted
            // text.
            item->setData(kPreviousText, item->text());
            return;
        }
        maker::ShowTaskMessage(QString(), QString(), refusal, maker::cbOK, maker::tiWarning, 0);
        item->setText(item->data(kPreviousText).toString());
        // The cell opens again for the correction once its editor has closed.
        QTimer::singleShot(0, this, [this, row = item->row(), column] {
            // The row and column are captured, not the item: if the grid has been refilled or
            // emptied meanwhile, this finds the present item or null and never touches a deleted
            // one.
            if (QTableWidgetItem* again = cxGridBilling->item(row, column)) {
                cxGridBilling->setCurrentItem(again);
                cxGridBilling->editItem(again);
            }
        });
    });
}

// The box is made without a parent; the grid takes ownership when showAccounts sets it as a cell
// widget.
QComboBox* TfrmBillItems::attachmentBox(std::optional<qint64> group) const
{
    auto* box = new QComboBox;
    box->addItem(QString());
    for (const AttachmentGroup& g : m_groups) {
        box->addItem(g.details, g.subId);
        // A group that is not among m_groups matches nothing and leaves the blank entry selected,
        // so takeGrid then stores no group for that account.
        if (group && *group == g.subId)
            box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

void TfrmBillItems::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_painted) {
        // Set before the call, so the query goes out for the first showing only, even if another
        // show event arrives meanwhile.
        m_painted = true;
        FormPaint();
    }
}

void TfrmBillItems::FormPaint()
{
    if (m_presence && m_presence->Active())
        m_presence->SendQuery();
}

void TfrmBillItems::btnLoadClick()
{
    try {
        // The warning stands inside the try block, so an exception from it also skips the load and
        // ends with an empty list.
        if (m_presence)
            m_presence->WarnEntryFormOpen();
        m_run.readyToBillOnly = cbReadyToBill->isChecked();
        m_run.Load();
    } catch (const std::exception& e) {
        // A load that failed part of the way may have left some accounts; they are dropped so that
        // no incomplete list can be billed.
        m_run.accounts.clear();
        maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
    // Runs after success and failure alike, so the grid matches m_run.accounts in both cases.
    showAccounts();
}

void TfrmBillItems::btnRecheckClick()
{
    // The query is sent ahead of the reload, which begins with the warning about open entry
    // windows.
    if (m_presence)
        m_presence->SendQuery();
    btnLoadClick();
}

void TfrmBillItems::showAccounts()
{
    // Putting items into the grid raises itemChanged for them, which would send each loaded
    // discount and narrative through the check for typed text.
    const QSignalBlocker block(cxGridBilling);
    // Emptying first removes the old items and attachment boxes, so nothing of an earlier load
    // stays in a reused row.
    cxGridBilling->setRowCount(0);
    cxGridBilling->setRowCount(int(m_run.accounts.size()));
    for (int row = 0; row < m_run.accounts.size(); ++row) {
        const BillAccount& a = m_run.accounts[row];
        cxGridBilling->setItem(row, colBill, tickItem(a.bill));
        cxGridBilling->setItem(row, colAccountnr, readOnlyItem(a.account));
        cxGridBilling->setItem(row, colCustomerName, readOnlyItem(a.name));
        cxGridBilling->setItem(row, colBillValue, readOnlyItem(money(a.value), Qt::AlignRight | Qt::AlignVCenter));
        // Written in the locale's notation, which is the one parseDiscount tries first when the
        // text is read back.
        cxGridBilling->setItem(row, colBillDiscount,
                               editableItem(QLocale().toString(a.discount, 'f', 2), Qt::AlignRight | Qt::AlignVCenter));
        cxGridBilling->setItem(row, colBillInfo, editableItem(a.info));
        cxGridBilling->setCellWidget(row, cxEmailAttachment, attachmentBox(a.attachmentGroup));
    }
}

void TfrmBillItems::takeGrid()
{
    // Both limits are checked, so accounts without a row keep their values and surplus rows are
    // ignored.
    for (int row = 0; row < m_run.accounts.size() && row < cxGridBilling->rowCount(); ++row) {
        BillAccount& a = m_run.accounts[row];
        a.bill = cxGridBilling->item(row, colBill)->checkState() == Qt::Checked;
        // The cell holds loaded or accepted text; should it still not parse, the account gets no
        // discount.
        a.discount = parseDiscount(cxGridBilling->item(row, colBillDiscount)->text()).value_or(0);
        a.info = cxGridBilling->item(row, colBillInfo)->text();
        // The cast is unchecked: every row must have a box from attachmentBox in this column, as
        // showAccounts provides.
        const QVariant group = static_cast<QComboBox*>(cxGridBilling->cellWidget(row, cxEmailAttachment))->currentData();
        a.attachmentGroup = group.isValid() ? std::optional<qint64>(group.toLongLong()) : std::nullopt;
    }
}

void TfrmBillItems::btnCreateClick()
{
    // The run works on its own account list, so the cells have to be copied before Create is
    // called.
    takeGrid();
    m_run.billDate = edtBillDate->date();
    m_run.destination = cbReportDest->currentIndex();
    m_run.saveEmlLocal = cbSaveEML->isChecked();

    // The progress box opens once the run is under way: opened before the question, it would come
    // up over it and take its keys and clicks.
    std::unique_ptr<QProgressDialog> progress;
    BillRunPorts ports;
    ports.mail = m_mail;
    ports.setBusy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // The box is captured by reference and lives in this method, so the port must not be called
    // after the method has returned.
    ports.progress = [this, &progress](int done, int total, const QString& label) {
        if (label.isEmpty()) { // all done: the confirmation follows
            progress.reset();
            return true;
        }
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Creating bills..."), QStringLiteral("Cancel"), 0, 1, this);
            progress->setWindowTitle(windowTitle());
            progress->setWindowModality(Qt::WindowModal);
            // Without these two settings the dialog would reset and hide itself when the value
            // reaches the maximum, for example at 5 of 5, while the run is still reporting.
            progress->setAutoReset(false);
            progress->setAutoClose(false);
            progress->show();
        }
        // A maximum of 0 would turn the bar into a busy indicator without an end, so a total of 0
        // is shown as 1.
        progress->setMaximum(std::max(total, 1));
        progress->setValue(done);
        progress->setLabelText(label);
        // Lets the click on Cancel arrive while the run holds the GUI thread; the line below then
        // hands it to the run as false.
        QApplication::processEvents();
        return !progress->wasCanceled();
    };
    try {
        m_run.Create({m_report, m_pdf, m_ui, {}}, ports);
    } catch (const std::exception& e) { // a failure after the run (sending the queued mails)
        maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
    // Closes the box when the run ended without reporting an empty label, as after an exception.
    progress.reset();
    // Draws the accounts as the run left them; the ticks and texts now come from m_run.accounts
    // and no longer from the old cells.
    showAccounts();
}

void TfrmBillItems::colBillHeaderClick()
{
    if (maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Reverse Create Bill flag"), maker::cbYes | maker::cbNo,
                               maker::tiQuestion, 0)
        != maker::mrYes)
        return;
    // Each tick is inverted by itself, not set to one common state: on, off, on becomes off, on,
    // off.
    for (int row = 0; row < cxGridBilling->rowCount(); ++row) {
        QTableWidgetItem* tick = cxGridBilling->item(row, colBill);
        tick->setCheckState(tick->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void TfrmBillItems::cxButton1Click()
{
    if (maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("This will set attachment group to the selected billings. Do you wish to continue"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, maker::mrYes)
        != maker::mrYes)
        return;
    const int index = edtEmlAttachment->currentIndex();
    QList<int> rows;
    for (const QModelIndex& selected : cxGridBilling->selectionModel()->selectedRows())
        rows << selected.row();
    // The index can be carried over because all boxes have the same entries. Index 0, the blank
    // entry, takes the group away from the selected rows. The accounts themselves change only with
    // the next takeGrid.
    for (int row : rows)
        static_cast<QComboBox*>(cxGridBilling->cellWidget(row, cxEmailAttachment))->setCurrentIndex(index);
}

void TfrmBillItems::FormCloseQuery()
{
    // The settings are read again and just two fields replaced, so the others are written back
    // with the values the file has now.
    BillSettings settings = LoadBillSettings(SettingsFileName());
    settings.saveEmlLocal = cbSaveEML->isChecked();
    settings.billOutput = cbReportDest->currentIndex();
    SaveBillSettings(SettingsFileName(), settings);
}

// Closing by button, Esc or the title bar ends up here, which makes it the one place to save the
// settings. A failed save is reported but does not keep the window open.
void TfrmBillItems::done(int result)
{
    try {
        FormCloseQuery();
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
    QDialog::done(result);
}

// Inside the grid Enter ends the cell's editing as usual.
bool TfrmBillItems::EnterMovesFocus() const { return !cxGridBilling->hasFocus(); }

} // namespace desktop
