/*
 * Lists the job or billing numbers that are absent from a range and exports the list to a
 * spreadsheet. The field chosen by radio button sets the length and letter case of the two range
 * editors and is passed on when the stored numbers are read. CheckNumbers() reads those numbers,
 * works out the gaps and puts them in the grid, and the export writes whatever the grid then
 * holds. The first showing selects the job number and applies its input rules.
 */
#include "desktop/reports/views/ufrmRepMiss.h"
#include "desktop/reports/views/UpperCaseValidator.h"

#include "desktop/core/ufbData.h"
#include "desktop/core/views/RangeEditors.h"
#include "maker/zynTaskDialog.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridExport.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

namespace {

const QString kMissingColumn = QStringLiteral("CHECKNUMBER");

// Used for the empty grid at the start and again for each result, so both have the same column.
QList<platform::ui::GridColumn> MissingColumns()
{
    return {{.field = kMissingColumn, .caption = QStringLiteral("Number not in sequence"), .width = 220}};
}

void Tell(const QString& text, maker::TTaskDialogIcon icon = maker::tiInformation)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, icon, 0);
}

} // namespace

// The caller's ui is used when given, otherwise the window owns one; m_ui refers to whichever it
// is.
TfrmRepMiss::TfrmRepMiss(TfbData& data, platform::report::OutputUi* ui, QWidget* parent)
    : platform::ui::ChildForm(parent),
      m_data(data),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)),
      m_ui(ui ? *ui : *m_ownUi)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmREpMiss"));
    setWindowTitle(QStringLiteral("Missing Numbers"));
    // Held as a replaceable function, so the export can run without the file dialog.
    AskExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export to Excel"), QString(),
                                            QStringLiteral("Excel (*.xlsx);;All Files (*)"));
    };

    auto* layout = new QVBoxLayout(this);
    auto* fieldBox = new QGroupBox(QStringLiteral("Check sequence numbers on field: "));
    auto* fieldLayout = new QHBoxLayout(fieldBox);
    rbJobNumber = new QRadioButton(QStringLiteral("Job Number"));
    rbBillingNumber = new QRadioButton(QStringLiteral("Billing Number"));
    auto* group = new QButtonGroup(this);
    // The button ids are the NumberField values.
    group->addButton(rbJobNumber, int(NumberField::JobNumber));
    group->addButton(rbBillingNumber, int(NumberField::BillingNumber));
    fieldLayout->addWidget(rbJobNumber);
    fieldLayout->addWidget(rbBillingNumber);
    fieldLayout->addStretch();
    layout->addWidget(fieldBox);

    auto* form = new QFormLayout;
    edtStart = new QLineEdit;
    edtStart->setObjectName(QStringLiteral("edtStart"));
    edtEnd = new QLineEdit;
    edtEnd->setObjectName(QStringLiteral("edtEnd"));
    form->addRow(QStringLiteral("Starting Number: "), edtStart);
    form->addRow(QStringLiteral("Ending Number: "), edtEnd);
    layout->addLayout(form);
    // Needed for eventFilter() to see the focus leave the starting number.
    edtStart->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    btnCheck = new QPushButton(QStringLiteral("Check Numbers"));
    btnExport = new QPushButton(QStringLiteral("Export to Excel..."));
    btnClose = new QPushButton(QStringLiteral("&Close"));
    for (QPushButton* b : {btnCheck, btnExport, btnClose})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    lstMissing = new platform::ui::DataGrid;
    lstMissing->setObjectName(QStringLiteral("lstMissing"));
    lstMissing->showRows({kMissingColumn}, {}, MissingColumns());
    lstMissing->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lstMissing, 1);

    // idClicked comes only from a click, not from setChecked(), which is why showEvent() calls
    // fieldChosen() itself.
    connect(group, &QButtonGroup::idClicked, this, [this] { fieldChosen(); });
    connect(btnCheck, &QPushButton::clicked, this, &TfrmRepMiss::CheckNumbers);
    connect(btnExport, &QPushButton::clicked, this, &TfrmRepMiss::ExportToExcel);
    // Closes the frame that ChildFrame() finds for this form, not the form alone.
    connect(btnClose, &QPushButton::clicked, this, [this] { platform::ui::ChildFrame(this)->close(); });
    resize(420, 480);
}

TfrmRepMiss::~TfrmRepMiss() = default;

// Anything but a ticked billing button counts as job number, also before the first showing, when
// neither button is ticked.
NumberField TfrmRepMiss::Field() const
{
    return rbBillingNumber->isChecked() ? NumberField::BillingNumber : NumberField::JobNumber;
}

// Fits both editors to the chosen field. Text longer than the new limit is cut by setMaxLength().
void TfrmRepMiss::fieldChosen()
{
    const bool bills = Field() == NumberField::BillingNumber;
    for (QLineEdit* edit : {edtStart, edtEnd}) {
        edit->setMaxLength(NumberFieldLength(Field()));
        // The validator acts on typing only, so text already there is converted by hand: "ab12"
        // becomes "AB12" when billing numbers are chosen. For job numbers the validator is taken
        // off and the text keeps its case.
        edit->setValidator(bills ? new UpperCaseValidator(edit) : nullptr);
        if (bills)
            edit->setText(edit->text().toUpper());
    }
}

// A starting number is required, while an empty ending number is passed on as it is. The trimming
// serves only the test for emptiness; the text goes to the search as typed.
void TfrmRepMiss::CheckNumbers()
{
    if (edtStart->text().trimmed().isEmpty()) {
        Tell(QStringLiteral("Enter the Starting Number."));
        edtStart->setFocus();
        return;
    }
    try {
        const QStringList stored = ReadStoredNumbers(m_data.zynDB, Field(), edtStart->text(), edtEnd->text());
        if (stored.isEmpty()) {
            // Nothing stored in the range: nothing to check against, and the list stays as it was.
            Tell(QStringLiteral("No records found between the range specified"));
            return;
        }
        // Set only after the stored numbers are read, so the early return above has no cursor to
        // restore.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const MissingNumbers found = FindMissingNumbers(edtStart->text(), edtEnd->text(), stored);
        std::vector<QVariantList> rows;
        rows.reserve(found.missing.size());
        for (const QString& number : found.missing)
            rows.push_back({number});
        lstMissing->showRows({kMissingColumn}, std::move(rows), MissingColumns());
        QGuiApplication::restoreOverrideCursor();
        // The message comes after the rows are shown and the hourglass is gone, so the user sees
        // the shortened list behind it. kMissingNumbersLimit fills in the count.
        if (found.tooLarge)
            Tell(QStringLiteral("The range is too large to list: only the first %1 missing numbers are shown.")
                     .arg(kMissingNumbersLimit),
                 maker::tiWarning);
    } catch (const std::exception& e) {
        // Also reached when the reading fails before the hourglass was set; Qt ignores a restore
        // when no override cursor is active.
        QGuiApplication::restoreOverrideCursor();
        Tell(QString::fromUtf8(e.what()));
    }
}

// Passes three steps to the shared export routine: asking for the file, writing the grid to it,
// and opening it through m_ui. Errors thrown by them end up in the message below.
void TfrmRepMiss::ExportToExcel()
{
    try {
        platform::ui::ExportAndOfferToOpen(
            AskExportFile, [this](const QString& file) { platform::ui::ExportGridToXlsx(*lstMissing, file); },
            [this](const QString& file) { m_ui.OpenDocument(file); });
    } catch (const std::exception& e) {
        Tell(QString::fromUtf8(e.what()));
    }
}

// Hands the starting number to CopyRangeStart() when the focus leaves it. The event is then passed
// on and not swallowed, since the editor needs its own focus handling to run.
bool TfrmRepMiss::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtStart && event->type() == QEvent::FocusOut)
        CopyRangeStart(edtStart, edtEnd);
    return QWidget::eventFilter(watched, event);
}

// The set-up runs as long as m_painted is false. The flag is not set here; its address goes to
// PlaceAtTop(), and repeating the set-up would put the choice back to job number.
void TfrmRepMiss::showEvent(QShowEvent* event)
{
    platform::ui::ChildForm::showEvent(event);
    if (m_painted)
        return;
    rbJobNumber->setChecked(true);
    fieldChosen();
    platform::ui::PlaceAtTop(this, &m_painted);
}


} // namespace desktop
