/*
 * Shows one employee's month as a calendar of day notes, a column of figures, two gauges and a
 * pie. The first show picks the logged-in employee if none was set and puts in today's date;
 * nothing is read until the load button runs LoadData. That walks the month day by day, gathers
 * the sums in a DashboardInputs, and passes the calculated texts to showFigures and the slices to
 * showPie. The captions in kFigures double as lookup keys, so showFigures must spell them exactly
 * alike, trailing blanks included.
 */
#include "desktop/reports/views/ufrmDashBoard.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/OutOfHours.h"
#include "desktop/core/Rating.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/reports/ActualCommitted.h"
#include "maker/SpecialFolders.h"
#include "maker/zynTaskDialog.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MonthNotesCalendar.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

namespace {

// Captions in panel order; the flag marks figures only users who may see billing values get.
const struct {
    const char* caption;
    bool billingOnly;
    // Set for a caption that already occurs higher up. "Hours required per day: " is listed twice,
    // and a hash keeps one value per key, so the second one goes into m_secondFigures.
    bool second;
} kFigures[] = {
    {"Total Billings: ", true, false},
    {"Total Billable Hours: ", false, false},
    {"Work days for period: ", false, false},
    {"Average expected hours:", false, false},
    {"Projected billing for period: ", true, false},
    {"+/- Possible -v- Actual Billings", true, false},
    {"Days left in period:", false, false},
    {"Hours required per day: ", true, false},
    {"Average rate used: ", true, false},
    {"Committed hours for period: ", false, false},
    {"Projected Billings", true, false},
    {"+/- Committed -v- Actual", true, false},
    {"Hours required per day: ", true, true},
    {"Minimum hours left to bill:", false, false},
};

QString SettingsFile()
{
    // The parts are joined without a separator, so the settings folder has to end in one. The
    // subfolder is made here because both reading and writing the layout come through this
    // function.
    const QString folder = maker::SettingsFolder() + QStringLiteral("RURuduviv/");
    QDir().mkpath(folder);
    return folder + QStringLiteral("EmpDashBoard.ini");
}

const QString kSection = QStringLiteral("EmpDashBoard");
const QString kCalendarWidth = QStringLiteral("CalendarWidth");

void Tell(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiInformation, 0);
}

void Paint(QLabel* label, const QColor& color)
{
    // An invalid colour clears the style sheet, so a label coloured by an earlier load goes back
    // to the normal text colour.
    label->setStyleSheet(color.isValid() ? QStringLiteral("color: %1").arg(color.name()) : QString());
}

} // namespace

TfrmDashBoard::TfrmDashBoard(TfbData& data, QWidget* parent) : platform::ui::ChildForm(parent), m_data(data)
{
    // The form is deleted once it has closed; a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmDashBoard"));
    setWindowTitle(QStringLiteral("Employee Dashboard"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lblEmployee = new QLabel;
    QFont bold = lblEmployee->font();
    bold.setBold(true);
    lblEmployee->setFont(bold);
    top->addWidget(lblEmployee);
    top->addSpacing(20);
    edtDate = new TypedEdit(ValueKind::Date, QStringLiteral("Show for date: "));
    edtDate->setObjectName(QStringLiteral("edtDate"));
    top->addWidget(new QLabel(edtDate->caption()));
    top->addWidget(edtDate);
    btnLoad = new QPushButton(QStringLiteral("Load Data"));
    btnClose = new QPushButton(QStringLiteral("&Close"));
    top->addWidget(btnLoad);
    top->addWidget(btnClose);
    top->addStretch();
    layout->addLayout(top);

    m_splitter = new QSplitter;
    calendar = new platform::ui::MonthNotesCalendar;
    calendar->setObjectName(QStringLiteral("calDashBoard"));
    m_splitter->addWidget(calendar);
    m_splitter->addWidget(buildFigures());
    // Extra width goes to the calendar, while the figures panel keeps its own.
    m_splitter->setStretchFactor(0, 1);
    layout->addWidget(m_splitter, 1);

    connect(btnLoad, &QPushButton::clicked, this, &TfrmDashBoard::LoadData);
    connect(btnClose, &QPushButton::clicked, this, [this] { platform::ui::ChildFrame(this)->close(); });
    // Leaving the date moves it to the last day of its month.
    connect(edtDate, &QLineEdit::editingFinished, this, [this] {
        const TypedValue typed = edtDate->typed();
        const QDate d = typed.value.toDate();
        // 10 February 2024 becomes 29 February 2024. Text that is no valid date stays as typed,
        // and LoadData deals with it.
        if (typed.ok && d.isValid())
            edtDate->setValue(QDate(d.year(), d.month(), d.daysInMonth()));
    });
    resize(1200, 760);
}

// Makes one grid row per entry of kFigures, in that order, and files each pair of labels under its
// caption for Figure(). Widgets that show money are also collected in m_billingOnly, which
// applyVisibility shows or hides as a group. The panel has no parent until the splitter takes it.
QWidget* TfrmDashBoard::buildFigures()
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& f : kFigures) {
        const QString caption = QLatin1String(f.caption);
        // The heading takes a grid row of its own just above this figure, which is why rows are
        // counted separately from the entries.
        if (caption == QLatin1String("Projected Billings")) {
            auto* heading = new QLabel(QStringLiteral("Figures on committed hours"));
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            grid->addWidget(heading, row++, 0, 1, 2);
        }
        auto* label = new QLabel(caption);
        auto* value = new QLabel;
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(110);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row++, 1);
        (f.second ? m_secondFigures : m_figures).insert(caption, {label, value});
        if (f.billingOnly)
            m_billingOnly << label << value;
    }
    layout->addLayout(grid);
    gaugeCommitted = new QProgressBar;
    gaugeProjected = new QProgressBar;
    for (QProgressBar* gauge : {gaugeCommitted, gaugeProjected}) {
        gauge->setRange(0, 100);
        gauge->setValue(0);
    }
    auto* committedCaption = new QLabel(QStringLiteral("% towards commited billing"));
    auto* projectedCaption = new QLabel(QStringLiteral("% towards projected"));
    layout->addWidget(committedCaption);
    layout->addWidget(gaugeCommitted);
    layout->addWidget(projectedCaption);
    layout->addWidget(gaugeProjected);
    // Only the projected gauge and its caption depend on the billing right; the committed gauge
    // stays visible without it.
    m_billingOnly << projectedCaption << gaugeProjected;

    pie = new QPieSeries;
    auto* chart = new QChart;
    // The chart takes ownership of the series and the view that of the chart, so a new load
    // empties and refills this series instead of replacing it.
    chart->addSeries(pie);
    pieView = new QChartView(chart);
    pieView->setRenderHint(QPainter::Antialiasing);
    pieView->setMinimumSize(320, 300);
    layout->addWidget(pieView, 1);
    return panel;
}

// An unknown caption gives nullptr, since the hash then returns an empty pair. showFigures uses
// the result unchecked and so relies on its captions being in kFigures.
QLabel* TfrmDashBoard::Figure(const QString& caption, bool second) const
{
    return (second ? m_secondFigures : m_figures).value(caption).second;
}

void TfrmDashBoard::SetEmployee(const QString& employeeId)
{
    m_employee = employeeId;
    try {
        lblEmployee->setText(employeeId.trimmed() + QLatin1Char('/') + GetEmployeeName(employeeId).trimmed());
    } catch (const std::exception& e) {
        // Without a name the ID alone is shown, and the employee stays chosen, so the month can
        // still be loaded.
        lblEmployee->setText(employeeId.trimmed());
        Tell(QString::fromUtf8(e.what()));
    }
    applyVisibility();
}

void TfrmDashBoard::applyVisibility()
{
    // Starts as false, so a failed check of the right hides the money figures.
    bool view = false;
    try {
        view = CanViewBilling();
    } catch (const std::exception& e) {
        Tell(QString::fromUtf8(e.what()));
    }
    for (QWidget* w : m_billingOnly)
        w->setVisible(view);
}

// Loads the whole month that holds the entered date; the day itself plays no part. The steps up to
// the empty-month check leave the calendar and figures untouched, so after an early return the
// month loaded before stays on screen.
void TfrmDashBoard::LoadData()
{
    if (!edtDate->accept())
        return;
    const QDate date = edtDate->typed().value.toDate();
    if (!date.isValid()) {
        Tell(QStringLiteral("Enter a date in the month to show."));
        edtDate->setFocus();
        return;
    }
    if (m_employee.trimmed().isEmpty()) {
        Tell(QStringLiteral("No employee is chosen: your log-in is not linked to an employee."));
        return;
    }
    const QDate first(date.year(), date.month(), 1);
    const QDate last(date.year(), date.month(), date.daysInMonth());
    // Override cursors stack, so each way out below has to restore this one exactly once. It is
    // restored before a message opens, so the user does not face a wait cursor there.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const MonthHours month = ReadMonthHours(m_data.zynDB, m_employee, first, last);
        const QMap<QDate, DaySums>& days = month.days;
        if (days.isEmpty()) {
            QGuiApplication::restoreOverrideCursor();
            Tell(QStringLiteral("No transactions for month"));
            return;
        }
        DashboardInputs in;
        in.viewBilling = CanViewBilling();
        in.averageHours = GetDailyWorkHours(m_employee, 5);
        // Repainting stops while the notes are replaced one by one. It must be switched on again
        // on success and in the catch block, or the calendar would stay frozen.
        calendar->setUpdatesEnabled(false);
        calendar->showMonth(first.year(), first.month());
        calendar->clearNotes();
        gaugeCommitted->setValue(0);
        gaugeProjected->setValue(0);
        const QColor highlight = palette().color(QPalette::Highlight);
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            // A day without transactions gives empty sums, so the loop also reaches working days
            // on which nothing was entered.
            const DaySums sums = days.value(d);
            const bool dayOff = IsPublicHoliday(d) || IsWeekend(d);
            const double planned = dayOff ? 0.0 : GetWorkDayHours(m_employee, d.dayOfWeek());
            // The billed value is looked up unless the day is off and has no hours: an empty
            // Saturday gives 0.0 at once, a Saturday with 3 hours is looked up.
            const double billed = sums.categories() != 0 || !dayOff ? GetDailyBilledValue(m_employee, d) : 0.0;
            const std::optional<DayNote> note = DashboardDayNote(sums, planned, dayOff, in.viewBilling, billed);
            // A day without a note is left out of the totals as well, because the sums are added
            // below this check.
            if (!note)
                continue;
            in.billing += billed;
            in.hours += sums.categories();
            calendar->setNote({d, note->text, note->excess ? highlight : QColor(Qt::red), QFont(QStringLiteral("Segoe UI"), 7),
                               note->text});
        }
        calendar->setUpdatesEnabled(true);
        const QDate today = QDate::currentDate();
        in.workDays = MonthWorkingDays(first, last);
        // On the last day itself the month is not over yet; it is from the day after.
        in.monthOver = today > last;
        // The end goes in first and the start second. On 28 June the span for June runs from 28
        // June 00:00 to 30 June 23:59:59, so today is within it.
        in.daysLeft = CountWorkingDays(QDateTime(last, QTime(23, 59, 59)), QDateTime(today, QTime(0, 0)));
        in.committed = GetCommitBillable(GetUserKey(m_employee), first.year(), first.month());
        // CalculateDashboard needs the finished sums, so it comes after the loop and after the
        // month-wide values above.
        showFigures(CalculateDashboard(in));
        showPie(month.slices);
    } catch (const std::exception& e) {
        calendar->setUpdatesEnabled(true);
        QGuiApplication::restoreOverrideCursor();
        Tell(QString::fromUtf8(e.what()));
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

// Writes the calculated texts into the labels made by buildFigures. The ten plain captions, the
// repeated one and the three coloured ones together cover the fourteen entries of kFigures; a new
// figure needs an entry there and a line here.
void TfrmDashBoard::showFigures(const DashboardFigures& f)
{
    const std::pair<const char*, QString> plain[] = {
        {"Total Billings: ", f.totalBillings},        {"Total Billable Hours: ", f.totalHours},
        {"Work days for period: ", f.workDays},       {"Average expected hours:", f.averageExpected},
        {"Projected billing for period: ", f.projected}, {"Days left in period:", f.daysLeft},
        {"Hours required per day: ", f.hoursRequired}, {"Average rate used: ", f.averageRate},
        {"Committed hours for period: ", f.committedHours}, {"Projected Billings", f.projectedBillings}};
    for (const auto& [caption, text] : plain)
        Figure(QLatin1String(caption))->setText(text);
    Figure(QStringLiteral("Hours required per day: "), true)->setText(f.hoursRequiredCommitted);
    const std::pair<const char*, FigureText> coloured[] = {{"+/- Possible -v- Actual Billings", f.variance},
                                                          {"+/- Committed -v- Actual", f.committedVariance},
                                                          {"Minimum hours left to bill:", f.minimumLeft}};
    for (const auto& [caption, figure] : coloured) {
        Figure(QLatin1String(caption))->setText(figure.text);
        Paint(Figure(QLatin1String(caption)), figure.color);
    }
    // The bar stops at 0 and 100 but its text keeps the real value: 134.567 fills the bar and
    // reads "134.57 %".
    gaugeCommitted->setValue(std::clamp(int(std::lround(f.gaugeCommitted)), 0, 100));
    gaugeProjected->setValue(std::clamp(int(std::lround(f.gaugeProjected)), 0, 100));
    gaugeCommitted->setFormat(QString::number(f.gaugeCommitted, 'f', 2) + QStringLiteral(" %"));
    gaugeProjected->setFormat(QString::number(f.gaugeProjected, 'f', 2) + QStringLiteral(" %"));
}

void TfrmDashBoard::showPie(const std::vector<PieSlice>& slices)
{
    pie->clear();
    pie->setName(QStringLiteral("Hours"));
    // A category without a colour of its own takes that of the slice before it. If the first
    // slices have none, they keep the chart's default, because previous is still invalid.
    QColor previous;
    for (const PieSlice& s : slices) {
        QPieSlice* slice = pie->append(s.category, s.hours);
        const QColor color = SliceColor(s.category).isValid() ? SliceColor(s.category) : previous;
        if (color.isValid())
            slice->setBrush(color);
        previous = color;
        slice->setLabel(s.category + QLatin1Char(' ') + QLocale().toString(s.hours, 'f', 2));
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        QFont font(QStringLiteral("Segoe UI"), 10);
        font.setBold(true);
        slice->setLabelFont(font);
    }
}

void TfrmDashBoard::showEvent(QShowEvent* event)
{
    platform::ui::ChildForm::showEvent(event);
    // The set-up below runs at the first show only, so showing the window again does not reset the
    // date or the splitter.
    if (m_painted)
        return;
    m_painted = true;
    QChart* chart = pieView->chart();
    chart->setTitle(QStringLiteral("Hours breakdown"));
    chart->setMargins(QMargins(5, 0, 5, 5));
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setVisible(false);
    pie->setPieSize(0.45);
    // An employee set before the window was shown is kept. If the log-in gives none, the field
    // stays empty and LoadData says so.
    if (m_employee.isEmpty()) {
        QString id, name;
        try {
            if (GetLoginEmployee(id, name))
                SetEmployee(id);
        } catch (const std::exception& e) {
            Tell(QString::fromUtf8(e.what()));
        }
    }
    const QDate today = QDate::currentDate();
    edtDate->setValue(today);
    calendar->showMonth(today.year(), today.month());
    applyVisibility();
    const platform::ini::IniFile ini(SettingsFile());
    const int width = ini.ReadInteger(kSection, kCalendarWidth, 0);
    // Zero means no width was stored, and the splitter keeps its own division. Otherwise the
    // figures get the rest, but at least 320: in a splitter 1200 wide, a stored 900 asks for 900
    // and 320, which the splitter then fits to its width.
    if (width > 0)
        m_splitter->setSizes({width, std::max(320, m_splitter->width() - width)});
    // A form that is its own frame is not maximized.
    if (QWidget* frame = platform::ui::ChildFrame(this); frame != this)
        frame->showMaximized();
}

void TfrmDashBoard::closeEvent(QCloseEvent* event)
{
    // A failure to store the calendar width is reported, but the window still closes.
    try {
        platform::ini::IniFile ini(SettingsFile());
        ini.WriteInteger(kSection, kCalendarWidth, m_splitter->sizes().value(0));
        ini.UpdateFile();
    } catch (const std::exception& e) {
        Tell(QStringLiteral("The dashboard's layout could not be kept: ") + QString::fromUtf8(e.what()));
    }
    platform::ui::ChildForm::closeEvent(event);
}


} // namespace desktop
