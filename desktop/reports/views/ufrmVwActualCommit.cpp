/*
 * Reads one month's figures, draws a line chart page for each employee and can write the page in
 * front to a bitmap. LoadGraphs checks the month, fetches the data and replaces the tabs through
 * addChart, which builds series and axes from one EmployeeChart. The tab widget is the only store
 * of the charts: ExportChart takes the current page from it, so there is nothing to export until a
 * load has added a page.
 */
#include "desktop/reports/views/ufrmVwActualCommit.h"

#include "desktop/core/ufbData.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/core/views/WindowPlacement.h"
#include "maker/zynTaskDialog.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/ChildWindow.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

namespace {

void Tell(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiInformation, 0);
}

// The x value is the day's position in the list, counted from 0, and addChart places its labels at
// the same positions. The member pointer picks the figure to plot, so both lines share this code.
// The series has no owner until the caller adds it to a chart.
QLineSeries* Line(const QString& name, const std::vector<ChartDay>& days, double ChartDay::*value)
{
    auto* series = new QLineSeries;
    series->setName(name);
    for (size_t i = 0; i < days.size(); ++i)
        series->append(double(i), days[i].*value);
    return series;
}

} // namespace

// A caller's ui is used but not owned, so it must outlive the form; without one the form makes its
// own. Closing deletes the form, so it must be created with new.
TfrmVwActualCommit::TfrmVwActualCommit(TfbData& data, platform::report::OutputUi* ui, QWidget* parent)
    : platform::ui::ChildForm(parent),
      m_data(data),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)),
      m_ui(ui ? *ui : *m_ownUi)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmVwActualCommit"));
    setProperty("placementSection", QStringLiteral("TSActualCommit"));
    setWindowTitle(QStringLiteral("Employee Actual -v- Committed"));
    AskImageFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export to Bitmap"), QString(),
                                            QStringLiteral("BMP (*.bmp);;All Files (*)"));
    };

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* form = new QFormLayout;
    edtMonth = new TypedEdit(ValueKind::Date, QStringLiteral("Month ending: "));
    edtMonth->setObjectName(QStringLiteral("edtMonth"));
    edtMonth->setValue(MonthOf(QDate::currentDate()).second);
    form->addRow(edtMonth->caption(), edtMonth);
    top->addLayout(form);
    btnLoad = new QPushButton(QStringLiteral("Load Graphs"));
    btnExport = new QPushButton(QStringLiteral("Export chart to image..."));
    top->addWidget(btnLoad);
    top->addWidget(btnExport);
    top->addStretch();
    layout->addLayout(top);
    tabCharts = new QTabWidget;
    tabCharts->setObjectName(QStringLiteral("tabCharts"));
    layout->addWidget(tabCharts, 1);

    connect(btnLoad, &QPushButton::clicked, this, &TfrmVwActualCommit::LoadGraphs);
    connect(btnExport, &QPushButton::clicked, this, &TfrmVwActualCommit::ExportChart);
    resize(900, 600);
}

TfrmVwActualCommit::~TfrmVwActualCommit() = default;

void TfrmVwActualCommit::LoadGraphs()
{
    if (!edtMonth->accept())
        return;
    const QDate month = edtMonth->typed().value.toDate();
    if (!month.isValid()) {
        Tell(QStringLiteral("Enter a date in the month to show."));
        edtMonth->setFocus();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Read before the old tabs go, so a failed read leaves the earlier charts on show.
        const std::vector<EmployeeChart> charts = ReadActualCommitted(m_data.zynDB, month);
        tabCharts->setUpdatesEnabled(false);
        // removeTab takes the page out of the tab widget without deleting it, so the page, and the
        // chart it owns, must be deleted here.
        while (tabCharts->count() > 0) {
            QWidget* page = tabCharts->widget(0);
            tabCharts->removeTab(0);
            delete page;
        }
        for (const EmployeeChart& chart : charts)
            addChart(chart);
        tabCharts->setUpdatesEnabled(true);
    } catch (const std::exception& e) {
        tabCharts->setUpdatesEnabled(true);
        // The cursor is restored before the message, or the box would appear under the wait
        // cursor.
        QGuiApplication::restoreOverrideCursor();
        Tell(QString::fromUtf8(e.what()));
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

void TfrmVwActualCommit::addChart(const EmployeeChart& data)
{
    auto* chart = new QChart;
    chart->setTitle(data.title);
    auto* actual = Line(QStringLiteral("Actual"), data.days, &ChartDay::actual);
    auto* committed = Line(QStringLiteral("Committed"), data.days, &ChartDay::committed);
    chart->addSeries(actual);
    chart->addSeries(committed);
    auto* days = new QCategoryAxis;
    days->setTitleText(QStringLiteral("Days of Month"));
    days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (size_t i = 0; i < data.days.size(); ++i)
        days->append(data.days[i].label, double(i));
    // Thirty days give 0 to 29. The max keeps an empty list at 0 to 0, where size 0 minus 1 would
    // wrap to a huge unsigned number.
    days->setRange(0, double(std::max<size_t>(data.days.size(), 1) - 1));
    days->setLabelsAngle(-90);
    auto* hours = new QValueAxis;
    hours->setTitleText(QStringLiteral("Hours"));
    hours->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(days, Qt::AlignBottom);
    chart->addAxis(hours, Qt::AlignLeft);
    // A series can be attached only to an axis already in its chart, hence after addSeries and
    // addAxis.
    for (QLineSeries* s : {actual, committed}) {
        s->attachAxis(days);
        s->attachAxis(hours);
        QPen pen = s->pen(); // the theme's colour, drawn wider
        pen.setWidth(3);
        s->setPen(pen);
    }
    // Starting at 1 keeps the axis from collapsing when the hours are all 0. A highest value of
    // 160 gives a range up to 168, which applyNiceNumbers then rounds.
    double top = 1;
    for (const ChartDay& d : data.days)
        top = std::max({top, d.actual, d.committed});
    hours->setRange(0, top * 1.05);
    hours->applyNiceNumbers();
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    tabCharts->addTab(view, data.tab);
}

void TfrmVwActualCommit::ExportChart()
{
    // Without tabs the current widget is null, so the cast gives null and the click does nothing.
    auto* view = qobject_cast<QChartView*>(tabCharts->currentWidget());
    if (!view)
        return;
    try {
        QString file = AskImageFile();
        if (file.isEmpty())
            return;
        // "chart" becomes "chart.bmp"; a name with a suffix stays as typed, and the format passed
        // to save is BMP either way.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".bmp");
        if (!view->grab().save(file, "BMP")) {
            Tell(QStringLiteral("The chart could not be saved to %1").arg(file));
            return;
        }
        m_ui.OpenDocument(file);
    } catch (const std::exception& e) {
        Tell(QString::fromUtf8(e.what()));
    }
}

void TfrmVwActualCommit::showEvent(QShowEvent* event)
{
    platform::ui::ChildForm::showEvent(event);
    PlaceOnFirstShow(this, &m_placed);
}

void TfrmVwActualCommit::closeEvent(QCloseEvent* event)
{
    SavePlacement(this);
    platform::ui::ChildForm::closeEvent(event);
}


} // namespace desktop
