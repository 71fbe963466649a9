/*
 * Lists stored documents of one type and date range and sends the ticked ones to a chosen
 * destination again. Loading fills m_documents and the table row for row and remembers the type in
 * m_listedType; reprinting and scheduling use that remembered type, so changing the combo box
 * without loading doesn't affect them. Reprinting copies the ticks back into m_documents by row
 * number, hands the list over and then offers the queued mails. A successful run sets m_reportRun,
 * which the schedule command receives along with callbacks for the wizard and the settings.
 */
#include "desktop/billing/views/ufrmDocReprint.h"
#include "desktop/billing/views/GridItems.h"

#include "desktop/billing/RunMessages.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"
#include "desktop/reports/ReportScheduling.h"
#include "desktop/reports/views/TaskWizard.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/ChildWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desktop {

// With a null ui the form creates a widget output and owns it. The report, the PDF export and a ui
// passed in are held by reference and must outlive the form.
TfrmDocReprint::TfrmDocReprint(TfbData& data, platform::report::Report& report, platform::report::PdfExport& pdf,
                               platform::report::OutputUi* ui, MailContext mail, QWidget* parent)
    : ChildForm(parent), m_reprint(data), m_report(report), m_pdf(pdf),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)), m_ui(ui ? *ui : *m_ownUi),
      m_mail(std::move(mail))
{
    // Closing the form deletes it, so the code that opened it must not use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmDocReprint"));
    setWindowTitle(QStringLiteral("Re-Print Documents"));
    m_scheduler.SetUseTaskScheduler1Only(true);
    m_scheduler.SetDuplicate(components::tdActivateFirst);
    // The default wizard uses this form as parent. A caller can replace the function after
    // construction, because ScheduleReport looks it up when the wizard is run.
    RunWizard = [this](components::TTaskScheduler& scheduler) { return ExecuteNewTaskWizard(scheduler, this); };

    edtDocType = new QComboBox;
    // The document type travels as item data, which DocType reads back, so captions and their
    // order can change without changing the type.
    edtDocType->addItem(QStringLiteral("Invoice"), kDocInvoice);
    edtDocType->addItem(QStringLiteral("Credit Notes"), kDocCreditNote);
    const QDate today = QDate::currentDate();
    edtDateStart = new QDateEdit(QDate(today.year(), today.month(), 1));
    // Last day of the current month: from 1 February 2024, one month on is 1 March, and one day
    // back is 29 February.
    edtDateEnd = new QDateEdit(QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
    for (QDateEdit* d : {edtDateStart, edtDateEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    cbReportDest = new QComboBox;
    cbReportDest->addItems(BillDestinationItems());
    // The destination is used as a list index here and handed to Reprint as one, so the order of
    // BillDestinationItems must match the destination constants.
    cbReportDest->setCurrentIndex(bdWindow);
    cbSaveEML = new QCheckBox(QStringLiteral("Save emails as local EML file"));
    cbSaveEML->setChecked(true);
    cbsummary = new QCheckBox(QStringLiteral("Include activity information on fixed fee invoices"));
    cbsummary->setChecked(true);
    btnLoad = new QPushButton(QStringLiteral("Load Documents..."));
    cxButton1 = new QPushButton(QStringLiteral("Re-Print Documents..."));

    cxGridBill = new QTableWidget(0, colCount);
    cxGridBill->setObjectName(QStringLiteral("cxGridBill"));
    // The captions follow the Column enum, which also gives the column count; a new column needs
    // both changed together.
    cxGridBill->setHorizontalHeaderLabels(
        {QStringLiteral("Re-print"), QStringLiteral("Bill Nr."), QStringLiteral("Bill Date"), QStringLiteral("Account Nr."),
         QStringLiteral("Name")});
    cxGridBill->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridBill->verticalHeader()->hide();
    cxGridBill->horizontalHeader()->setStretchLastSection(true);
    fitColumns(cxGridBill);

    auto* options = new QGridLayout;
    options->addWidget(new QLabel(QStringLiteral("Document type: ")), 0, 0);
    options->addWidget(edtDocType, 0, 1);
    options->addWidget(new QLabel(QStringLiteral("Date Start: ")), 1, 0);
    options->addWidget(edtDateStart, 1, 1);
    options->addWidget(new QLabel(QStringLiteral("Date End:")), 2, 0);
    options->addWidget(edtDateEnd, 2, 1);
    options->addWidget(btnLoad, 2, 2);
    options->addWidget(new QLabel(QStringLiteral("Output bills to: ")), 3, 0);
    options->addWidget(cbReportDest, 3, 1);
    options->addWidget(cbSaveEML, 4, 1, 1, 2);
    options->addWidget(cbsummary, 5, 1, 1, 2);
    options->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(cxGridBill, 1);
    layout->addLayout(buttons);

    connect(btnLoad, &QPushButton::clicked, this, &TfrmDocReprint::btnLoadClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmDocReprint::cxButton1Click);
    // The action gets no button here; showEvent puts it in the window's system menu.
    actSchedule = new QAction(QStringLiteral("Schedule Report"), this);
    connect(actSchedule, &QAction::triggered, this, &TfrmDocReprint::ScheduleReport);
    resize(760, 520);
}

TfrmDocReprint::~TfrmDocReprint() = default;

int TfrmDocReprint::DocType() const { return edtDocType->currentData().toInt(); }

// m_listedType changes only after a successful load, so it describes the documents in the list. A
// failed load empties the list, and the code below then clears the table too, leaving no rows that
// belong to an earlier query.
void TfrmDocReprint::btnLoadClick()
{
    try {
        m_documents = m_reprint.LoadDocuments(DocType(), edtDateStart->date(), edtDateEnd->date());
        m_listedType = DocType();
    } catch (const std::exception& e) {
        m_documents.clear();
        maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), FailureText(e), maker::cbOK, maker::tiError, 0);
    }
    // Going to zero rows first drops the old items, so nothing of the previous list remains.
    cxGridBill->setRowCount(0);
    cxGridBill->setRowCount(int(m_documents.size()));
    for (int row = 0; row < m_documents.size(); ++row) {
        const ReprintDocument& d = m_documents[row];
        cxGridBill->setItem(row, colReprint, tickItem(d.reprint));
        cxGridBill->setItem(row, colBillNo, readOnlyItem(d.billNo));
        cxGridBill->setItem(row, colBillDate, dateItem(d.billDate));
        cxGridBill->setItem(row, colAccount, readOnlyItem(d.account));
        cxGridBill->setItem(row, colName, readOnlyItem(d.name));
    }
    fitColumns(cxGridBill);
}

void TfrmDocReprint::cxButton1Click()
{
    // Table row n stands for m_documents[n]. Sorting the table would break this pairing and
    // reprint the wrong documents.
    for (int row = 0; row < m_documents.size() && row < cxGridBill->rowCount(); ++row)
        m_documents[row].reprint = cxGridBill->item(row, colReprint)->checkState() == Qt::Checked;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = m_reprint.Reprint(m_listedType, m_documents, cbReportDest->currentIndex(), cbsummary->isChecked(),
                                        {m_report, m_pdf, m_ui, {}});
    QApplication::restoreOverrideCursor();
    // m_pdf is shared by reference, so the option is set back to showing the dialog for whoever
    // exports next, whatever the result of this run.
    m_pdf.Options().showDialog = true;
    // Set on success and not cleared by a later failed run; one good reprint is enough for the
    // rest of the form's life.
    if (done)
        m_reportRun = true;
    try {
        // Runs even when Reprint returned false, so mails queued before it stopped are still
        // offered.
        OfferQueuedEmails(cbSaveEML->isChecked(), m_mail);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), FailureText(e), maker::cbOK, maker::tiError, 0);
    }
}

// Turns each dataset for the listed type into a query with its name, SQL and parameters, then
// passes them with the report to the shared routine of the same name. The desktop:: prefix is
// needed, as the plain name would find this method.
QStringList TfrmDocReprint::SetTaskParameters(const ScheduleSources& sources) const
{
    std::vector<ReportQuery> queries;
    for (const ReprintDataset& d : m_reprint.Datasets(m_listedType)) {
        ReportQuery query{d.name, d.sql, {}};
        for (const auto& [name, value] : d.params)
            query.params.push_back({name, value, false});
        queries.push_back(query);
    }
    return desktop::SetTaskParameters(queries, m_report, false, sources);
}

void TfrmDocReprint::ScheduleReport()
{
    try {
        // Both callbacks capture this and read the form when they are called. The settings thus
        // reflect m_listedType at that moment, not when the command was put together.
        ScheduleCommand command;
        command.reportRun = m_reportRun;
        command.runWizard = [this] { return RunWizard(m_scheduler); };
        command.writeSettings = [this] { return SetTaskParameters(ProgramScheduleSources(nullptr)); };
        RunScheduleCommand(m_scheduler, m_report, command);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), FailureText(e), maker::cbOK, maker::tiError, 0);
    }
}

void TfrmDocReprint::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window gets a show event again each time it is shown anew. Once m_painted is set, the menu
    // command isn't added a second time and the window isn't moved again. The flag goes to
    // PlaceAtTop by address.
    if (m_painted)
        return;
    platform::ui::AddSystemMenuCommand(this, actSchedule);
    platform::ui::PlaceAtTop(this, &m_painted);
}

// While the table has the focus, Enter stays with its cells.
bool TfrmDocReprint::EnterMovesFocus() const { return !cxGridBill->hasFocus(); }

} // namespace desktop
