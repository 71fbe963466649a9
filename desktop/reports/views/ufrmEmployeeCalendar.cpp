/*
 * Shows one month of booked hours per employee as notes in a calendar and prints the same month
 * through a report. LoadData() reads the database into m_lines and sets the calendar's month and
 * notes. PrintCalendar() reads no hours itself: while the report is prepared, a hook fills its
 * cross table from m_lines and the calendar's day range. Loading therefore has to come first, and
 * printing does nothing while the calendar has no notes.
 */
#include "desktop/reports/views/ufrmEmployeeCalendar.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/OutOfHours.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/TypedEdit.h"
#include "maker/RegionalSettings.h"
#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MonthNotesCalendar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

namespace {

const QString kCalendarReportId = QStringLiteral("Employee Calendar");

void Tell(const QString& instruction, const QString& text)
{
    maker::ShowTaskMessage(QString(), instruction, text, maker::cbOK, maker::tiInformation, 0);
}

} // namespace

// Without a ui from the caller the window makes its own. m_ui is a reference bound to one or the
// other, so m_ownUi must stay declared before m_ui in the class, as members are initialised in
// that order.
TfrmEmployeeCalendar::TfrmEmployeeCalendar(TfbData& data, platform::report::Report& report, platform::report::OutputUi* ui,
                                           QWidget* parent)
    : platform::ui::ChildForm(parent),
      m_data(data),
      m_report(report),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)),
      m_ui(ui ? *ui : *m_ownUi)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmEmployeeCalendar"));
    setWindowTitle(QStringLiteral("Employee Booked Hours"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    edtDateStart = new TypedEdit(ValueKind::Date, QStringLiteral("Select date range to report on: "));
    edtDateEnd = new TypedEdit(ValueKind::Date, QStringLiteral("Select date range to report on (to): "));
    // Goes back to the first of the month: on the 17th, 1 - 17 = -16 days. The end is one month on
    // and one day back, which gives the right last day for months of any length, February
    // included.
    const QDate first = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    edtDateStart->setValue(first);
    edtDateEnd->setValue(first.addMonths(1).addDays(-1));
    top->addWidget(new QLabel(edtDateStart->caption()));
    top->addWidget(edtDateStart);
    top->addWidget(new QLabel(QStringLiteral("to")));
    top->addWidget(edtDateEnd);
    btnLoad = new QPushButton(QStringLiteral("Load Data"));
    btnPrint = new QPushButton(QStringLiteral("Print calendar..."));
    top->addWidget(btnLoad);
    top->addWidget(btnPrint);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("dbl-click item to see full details")));
    layout->addLayout(top);
    calendar = new platform::ui::MonthNotesCalendar;
    calendar->setObjectName(QStringLiteral("calEmployees"));
    calendar->showMonth(first.year(), first.month());
    layout->addWidget(calendar, 1);

    connect(btnLoad, &QPushButton::clicked, this, &TfrmEmployeeCalendar::LoadData);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmEmployeeCalendar::PrintCalendar);
    connect(calendar, &platform::ui::MonthNotesCalendar::noteDoubleClicked, this, &TfrmEmployeeCalendar::showNote);
    resize(1000, 700);
}

// Loads one whole calendar month, the one that holds the start date; the end date typed is not
// read but overwritten. A range of 10 May to 20 June becomes 1 to 31 May, and the editors are
// changed to show it.
void TfrmEmployeeCalendar::LoadData()
{
    if (!edtDateStart->accept())
        return;
    QDate start = edtDateStart->typed().value.toDate();
    if (!start.isValid()) {
        Tell(QString(), QStringLiteral("Enter the first date of the range to report on."));
        edtDateStart->setFocus();
        return;
    }
    start = start.addDays(1 - start.day());
    const QDate end = start.addMonths(1).addDays(-1);
    edtDateStart->setValue(start);
    edtDateEnd->setValue(end);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const BookedHours hours = ReadBookedHours(m_data.zynDB, start, end);
        // Returns before m_lines and the calendar are touched, so the month loaded earlier stays
        // on show and can still be printed.
        if (hours.isEmpty()) {
            // The hourglass is taken off before the message so that the box has an ordinary
            // cursor. Override cursors stack in Qt, so each way out of this method has to restore
            // exactly once.
            QGuiApplication::restoreOverrideCursor();
            Tell(QString(), QStringLiteral("No transactions exist between dates entered"));
            return;
        }
        // Kept as a member because fillCrossTab() needs the lines again when printing. Weekends
        // and public holidays are passed in as one test for days off.
        m_lines = CalendarLines(start, end, ReadCalendarEmployees(m_data.zynDB), hours,
                                [](const QDate& d) { return IsPublicHoliday(d) || IsWeekend(d); });
        // Painting is held back until the notes are in place. The handler below switches it on
        // again as well, otherwise a failure halfway would leave the calendar frozen.
        calendar->setUpdatesEnabled(false);
        calendar->showMonth(start.year(), start.month());
        calendar->clearNotes();
        QFont font(QStringLiteral("Trebuchet MS"), 7);
        const QColor highlight = palette().color(QPalette::Highlight);
        for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
            const QString text = CalendarNoteText(it.value());
            calendar->setNote({it.key(), text, highlight, font, text});
        }
        calendar->setUpdatesEnabled(true);
    } catch (const std::exception& e) {
        calendar->setUpdatesEnabled(true);
        QGuiApplication::restoreOverrideCursor();
        Tell(QString(), QString::fromUtf8(e.what()));
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

void TfrmEmployeeCalendar::showNote(const platform::ui::CalendarNote& note)
{
    Tell(QStringLiteral("Time entered for ") + maker::DateToText(note.date), note.text);
}

// Adds one cell per day the calendar shows, from firstDay() to lastDay(), with the week as row and
// the day name as column. The week goes up after each seventh day: days 1 to 7 land in week 1 and
// day 8 in week 2. This matches calendar weeks only if firstDay() is the first day of a week. A
// day without loaded lines gets its cell from an empty list.
void TfrmEmployeeCalendar::fillCrossTab(platform::report::CrossTab& crossTab) const
{
    int week = 1;
    int count = 1;
    for (QDate d = calendar->firstDay(); d <= calendar->lastDay(); d = d.addDays(1), ++count) {
        const auto lines = m_lines.value(d);
        crossTab.AddValue({week}, {QLocale().dayName(d.dayOfWeek())}, {CalendarCellText(d, lines) + QStringLiteral("<br>")});
        if (count % 7 == 0)
            ++week;
    }
}

void TfrmEmployeeCalendar::PrintCalendar()
{
    if (calendar->notes().isEmpty())
        return;
    // The hook has to be in place before Prepare(). Objects that are not cross tables arrive with
    // a null pointer and are left alone; a cross table is cleared first so that cells do not pile
    // up from one run to the next.
    m_report.SetBeforePrint([this](const platform::report::ReportObject&, platform::report::CrossTab* crossTab) {
        if (crossTab) {
            crossTab->Clear();
            fillCrossTab(*crossTab);
        }
    });
    try {
        // These are the starting values; what file and title hold after GetReportFile() is what
        // gets loaded and shown.
        QString file = QStringLiteral("calendaremp.fr3");
        QString title = kCalendarReportId;
        GetReportFile(kCalendarReportId, file, title);
        m_report.Clear();
        m_report.LoadFromFile(file);
        m_report.SetName(title);
        SetReportFullName(&m_report, file);
        m_report.SetVariable(QStringLiteral("Month"), QStringLiteral("'%1'").arg(calendar->monthTitle()));
        m_report.Prepare();
        m_ui.ShowPreview(m_report);
    } catch (const std::exception& e) {
        Tell(QString(), QString::fromUtf8(e.what()));
    }
    // Stands after the handler so that it runs on failure too. The report belongs to the caller
    // and can outlive this window, which deletes itself on closing, while the hook holds a pointer
    // to the window.
    m_report.SetBeforePrint({});
}


} // namespace desktop
