#pragma once
// The date range of the clearing windows: the current month when the window opens.
#include <QDate>
#include <QDateEdit>

namespace desktop {

inline QDateEdit* monthDateEdit(QWidget* parent, bool lastDay)
{
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    auto* edit = new QDateEdit(lastDay ? first.addDays(today.daysInMonth() - 1) : first, parent);
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace desktop
