/*
 * Asks for a start date and a report destination and passes both to GenerateFeesDue, together with
 * the database, the report and the table m_printed. GenerateReport checks the date before it hands
 * over, and the destructor takes m_printed out of the report again. Data, report and PDF export
 * are held by reference, so they must outlive the form.
 */
#include "desktop/reports/views/ufrmrepfeeDue.h"

#include "desktop/core/ufbData.h"
#include "desktop/core/views/TypedEdit.h"
#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/ChildWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

// Without a ui from the caller the form makes its own, and m_ui refers to that. This needs m_ownUi
// declared before m_ui, as members are initialised in declaration order.
TfrmrepfeeDue::TfrmrepfeeDue(TfbData& data, platform::report::Report& report, platform::report::PdfExport& pdf,
                             platform::report::OutputUi* ui, QWidget* parent)
    : platform::ui::ChildForm(parent),
      m_data(data),
      m_report(report),
      m_pdf(pdf),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)),
      m_ui(ui ? *ui : *m_ownUi)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmRepFeeDue"));
    setWindowTitle(QStringLiteral("T&B Fees due in the next seven days"));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtDate = new TypedEdit(ValueKind::Date, QStringLiteral("Fees due after and including: "));
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setValue(QDate::currentDate().addDays(-7));
    form->addRow(edtDate->caption(), edtDate);
    cbDestination = new QComboBox;
    cbDestination->setObjectName(QStringLiteral("cbReportDest"));
    // GenerateReport passes on the position, not the text: 0 for Window, 1 for Printer, 2 for PDF.
    cbDestination->addItems({QStringLiteral("Window"), QStringLiteral("Printer"), QStringLiteral("PDF")});
    form->addRow(QStringLiteral("Report Destination: "), cbDestination);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    btnStart = new QPushButton(QStringLiteral("Generate Report"));
    btnClose = new QPushButton(QStringLiteral("&Close"));
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(btnStart, &QPushButton::clicked, this, &TfrmrepfeeDue::GenerateReport);
    connect(btnClose, &QPushButton::clicked, this, [this] { platform::ui::ChildFrame(this)->close(); });
}

// Another form of this class may have put its own table under the same name, so the entry goes
// only while it still points at this form's m_printed.
TfrmrepfeeDue::~TfrmrepfeeDue()
{
    if (m_report.FindHostDataset(kFeesDueDataset) == &m_printed)
        m_report.UnregisterDataset(kFeesDueDataset);
}

void TfrmrepfeeDue::GenerateReport()
{
    if (!edtDate->accept())
        return;
    // A value that passed accept() is still tested for being a real date.
    const QDate from = edtDate->typed().value.toDate();
    if (!from.isValid()) {
        maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Enter the date the fees are due after."), maker::cbOK,
                               maker::tiInformation, 0);
        edtDate->setFocus();
        return;
    }
    GenerateFeesDue(m_data.zynDB, m_report, m_pdf, m_ui, from, cbDestination->currentIndex(), m_printed);
}

void TfrmrepfeeDue::showEvent(QShowEvent* event)
{
    platform::ui::ChildForm::showEvent(event);
    platform::ui::PlaceAtTop(this, &m_painted);
}


} // namespace desktop
