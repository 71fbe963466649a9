/*
 * Maintains the public holidays of one year at a time on top of the generic master-table window.
 * The constructor adds a year box and two buttons above the grid, sets up columns and editors, and
 * fills the year box, but loads no holidays. Those come when the user presses the load button.
 * Creating a calendar asks for a year and, if one was written, refreshes the year box; the new
 * year must then be picked and loaded.
 */
#include "desktop/timecapture/views/ufrmCalendar.h"

#include "desktop/timecapture/PublicHolidays.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QBoxLayout>

namespace desktop {

TfrmCalendar::TfrmCalendar(QWidget* parent)
    : TMasterTableWindow(std::make_unique<TCalendarList>(), QStringLiteral("frmcalendar"), QStringLiteral("Public Holidays"), parent)
{
    topRow()->addWidget(new QLabel(QStringLiteral("Maintain holidays for year: "), this));
    cbxYear = new QComboBox(this);
    cbxYear->setObjectName(QStringLiteral("cbxYear"));
    topRow()->addWidget(cbxYear);
    auto* load = new QPushButton(QStringLiteral("Load holidays"), this);
    auto* create = new QPushButton(QStringLiteral("Create new Calendar..."), this);
    topRow()->addWidget(load);
    topRow()->addWidget(create);
    topRow()->addStretch();
    connect(load, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(create, &QPushButton::clicked, this, [this] { btnCreateClick(); });

    setColumns({{.field = "YEARNO", .caption = "Year", .width = 60},
                {.field = "CALDATE", .caption = "Holiday Date", .width = 100},
                {.field = "HOLIDAYINFO", .caption = "Holiday Description", .width = 280}});
    setEditors({{.field = "CALDATE", .caption = "Holiday Date", .kind = FieldEditor::Date},
                {.field = "HOLIDAYINFO", .caption = "Holiday Description"}});
    setPrint({"Holidays", "holidays.fr3", "repCalendar", false});
    button(QStringLiteral("Print List"))->setText(QStringLiteral("&Print"));
    // Cancel gives no value, while OK on an empty field gives an empty text, so the two can be
    // told apart.
    askYear = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Holidays"), QStringLiteral("Create default holidays for year"),
                                                   QLineEdit::Normal, QString::number(QDate::currentDate().year()), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    LoadYearList();
}

TCalendarList& TfrmCalendar::list()
{
    // The cast holds because the constructor gives the base class a TCalendarList as its table.
    return static_cast<TCalendarList&>(table());
}

void TfrmCalendar::LoadYearList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Clearing the box loses the selection, so it is remembered and set again. If that year is
    // gone from the list, the first entry stays selected.
    const QString current = cbxYear->currentText();
    cbxYear->clear();
    cbxYear->addItems(CalendarYears());
    cbxYear->setCurrentText(current);
    QApplication::restoreOverrideCursor();
}

void TfrmCalendar::btnLoadClick()
{
    if (list().LoadYear(cbxYear->currentText()))
        showRows();
}

void TfrmCalendar::btnCreateClick()
{
    // The year is asked for before the hourglass appears, as the input box waits for the user.
    const auto answer = askYear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = RunCreateCalendar(answer);
    QApplication::restoreOverrideCursor();
    if (written)
        LoadYearList();
}

} // namespace desktop
