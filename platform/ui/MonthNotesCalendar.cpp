/*
 * Lays out one month as a grid of day cells and keeps two maps keyed by date: the notes, and the
 * labels that show them. Moving to another month or clearing the notes ends in a rebuild, which
 * discards the cells and makes new ones, while setting a note touches just the label of its day. A
 * double click on a label is caught by the event filter, traced back to its date and signalled
 * with the stored note.
 */
#include "platform/ui/MonthNotesCalendar.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace platform::ui {

// The other methods count on m_first being the first of a month: on the 17th, addDays(1 - 17) goes
// back 16 days to the 1st.
MonthNotesCalendar::MonthNotesCalendar(QWidget* parent) : QWidget(parent), m_first(QDate::currentDate().addDays(1 - QDate::currentDate().day()))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel;
    m_title->setAlignment(Qt::AlignCenter);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    m_days = new QWidget;
    m_grid = new QGridLayout(m_days);
    m_grid->setSpacing(1);
    layout->addWidget(m_days, 1);
    rebuild();
}

QString MonthNotesCalendar::monthTitle() const
{
    return QLocale().standaloneMonthName(m_first.month()) + QLatin1Char(' ') + QString::number(m_first.year());
}

void MonthNotesCalendar::showMonth(int year, int month)
{
    const QDate first(year, month, 1);
    // Month 13 gives an invalid date and changes nothing. Asking for the month already shown
    // returns here too, so its notes survive; another month drops them.
    if (!first.isValid() || first == m_first)
        return;
    m_first = first;
    m_notes.clear();
    rebuild();
}

void MonthNotesCalendar::clearNotes()
{
    m_notes.clear();
    rebuild();
}

void MonthNotesCalendar::setNote(const CalendarNote& note)
{
    if (note.date < firstDay() || note.date > lastDay())
        return;
    m_notes.insert(note.date, note);
    QLabel* label = m_noteLabels.value(note.date);
    if (!label)
        return;
    label->setText(note.text);
    label->setToolTip(note.hint);
    label->setFont(note.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, note.color.isValid() ? note.color : palette.color(QPalette::WindowText));
    label->setPalette(palette);
}

void MonthNotesCalendar::rebuild()
{
    setUpdatesEnabled(false);
    // takeAt hands over the layout item but leaves its widget alone, so both are deleted. A cell
    // takes its labels with it, which is why m_noteLabels is emptied next.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_noteLabels.clear();
    m_title->setText(monthTitle());
    for (int weekday = 1; weekday <= 7; ++weekday) {
        auto* header = new QLabel(QLocale().dayName(weekday, QLocale::ShortFormat));
        header->setAlignment(Qt::AlignCenter);
        m_grid->addWidget(header, 0, weekday - 1);
        header->show(); // the calendar may already be on screen
    }
    // Row 0 holds the weekday names. March 2024 starts on a Friday, so the 1st lands in row 1,
    // column 4; after Sunday the 3rd the row becomes 2.
    int week = 1;
    for (QDate d = firstDay(); d <= lastDay(); d = d.addDays(1)) {
        auto* cell = new QFrame;
        cell->setFrameShape(QFrame::StyledPanel);
        cell->setMinimumSize(90, 60);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(3, 2, 3, 2);
        cellLayout->setSpacing(1);
        auto* number = new QLabel(QString::number(d.day()));
        QFont bold = number->font();
        bold.setBold(true);
        number->setFont(bold);
        cellLayout->addWidget(number);
        auto* text = new QLabel;
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->installEventFilter(this);
        cellLayout->addWidget(text, 1);
        m_noteLabels.insert(d, text);
        m_grid->addWidget(cell, week, d.dayOfWeek() - 1);
        cell->show();
        if (d.dayOfWeek() == 7)
            ++week;
    }
    for (int c = 0; c < 7; ++c)
        m_grid->setColumnStretch(c, 1);
    // setNote writes to m_notes, so the loop walks a copy instead of the map being changed.
    const QMap<QDate, CalendarNote> notes = m_notes;
    for (const CalendarNote& note : notes)
        setNote(note);
    setUpdatesEnabled(true);
}

bool MonthNotesCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        for (auto it = m_noteLabels.cbegin(); it != m_noteLabels.cend(); ++it)
            if (it.value() == watched && m_notes.contains(it.key())) {
                emit noteDoubleClicked(m_notes.value(it.key()));
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

} // namespace platform::ui
