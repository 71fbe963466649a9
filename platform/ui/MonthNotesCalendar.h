#pragma once
// A month calendar whose days carry read-only notes: a grid of the month's days, Monday first,
// each day cell showing its number and the rich text of its note (if any). Only the days of the
// shown month appear. A note has its text colour, font and hint (tooltip); a double click on a
// note signals it.
//
//   auto* calendar = new platform::ui::MonthNotesCalendar(this);
//   calendar->showMonth(2024, 3);
//   calendar->setNote({QDate(2024, 3, 7), "E1  8.00  ", Qt::blue, QFont("Trebuchet MS", 7), "E1  8.00  "});
//   connect(calendar, &MonthNotesCalendar::noteDoubleClicked, this, [](const CalendarNote& note) { ... });
#include <QColor>
#include <QDate>
#include <QFont>
#include <QMap>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace platform::ui {

struct CalendarNote {
    QDate date;
    QString text; // rich text
    QColor color;
    QFont font;
    QString hint;
};

class MonthNotesCalendar : public QWidget {
    Q_OBJECT
public:
    explicit MonthNotesCalendar(QWidget* parent = nullptr);

    void showMonth(int year, int month);
    int year() const { return m_first.year(); }
    int month() const { return m_first.month(); }
    QDate firstDay() const { return m_first; }
    QDate lastDay() const { return m_first.addMonths(1).addDays(-1); }
    // "March 2024".
    QString monthTitle() const;

    // Adds or replaces the note of its day; a day outside the shown month is ignored.
    void setNote(const CalendarNote& note);
    bool hasNote(const QDate& date) const { return m_notes.contains(date); }
    CalendarNote note(const QDate& date) const { return m_notes.value(date); }
    const QMap<QDate, CalendarNote>& notes() const { return m_notes; }
    void clearNotes();
    // The label a day's note is shown in (nullptr without a note), for tests that act on it.
    QLabel* noteLabel(const QDate& date) const { return m_noteLabels.value(date); }

signals:
    void noteDoubleClicked(const platform::ui::CalendarNote& note);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    QDate m_first;
    QLabel* m_title;
    QGridLayout* m_grid;
    QWidget* m_days;
    QMap<QDate, CalendarNote> m_notes;
    QMap<QDate, QLabel*> m_noteLabels;
};

} // namespace platform::ui
