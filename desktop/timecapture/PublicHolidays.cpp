/*
 * Works out a year's public holidays, adds the missing ones to the CALENDAR table and feeds the
 * list that edits them. RunCreateCalendar turns the typed answer into a year, and
 * CreateDefaultHolidays inserts what DefaultHolidays computes from fixed dates and Easter.
 * Existing dates are skipped, so a year can be run again. TCalendarList shows one year at a time
 * and needs LoadYear before rows can be appended.
 */
#include "desktop/timecapture/PublicHolidays.h"

#include "desktop/core/ufbData.h"
#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"

#include <QSet>

namespace desktop {

using platform::firebird::Query;

QDate EasterSunday(int year)
{
    // 1583 is the first full year of the Gregorian calendar. Callers rely on this exception as the
    // range check for a typed year.
    if (year < 1583 || year > 9999)
        throw maker::EZYNError(QStringLiteral("No Easter date for the year %1").arg(year));
    // The anonymous Gregorian computus (Meeus/Jones/Butcher): exact for every Gregorian year.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    // h is the number of days from 21 March to the Easter full moon. For 2024, a = 10, b = 20, d =
    // 5 and g = 6 give 214 % 30 = 4, so 25 March.
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    // l leads on to the Sunday after the full moon. For 2024 it is 40 % 7 = 5 and m is 0, so the
    // sum below is 4 + 5 + 114 = 123: month 123 / 31 = 3, day 123 % 31 + 1 = 31, thus 31 March.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

QList<Holiday> DefaultHolidays(int year)
{
    const QDate easter = EasterSunday(year);
    struct Row {
        QDate date;
        const char* info;
        const char* inLieu;
    };
    // A null third column means no substitute Monday. Good Friday and Family Day cannot fall on a
    // Sunday, and the Monday after a Sunday Christmas is already Goodwill Day.
    const Row rows[] = {
        {QDate(year, 1, 1), "New Years Day", "in lieu of New Years Day"},
        {QDate(year, 12, 25), "Christmas Day", nullptr},
        {QDate(year, 12, 26), "Goodwill Day", "in lieu of Goodwill Day"},
        {easter.addDays(-2), "Good Friday", nullptr},
        {easter.addDays(1), "Family Day", nullptr},
        {QDate(year, 3, 21), "Human Rights day", "in lieu of Human Rights day"},
        {QDate(year, 4, 27), "Freedom Day", "in lieu of Freedom day"},
        {QDate(year, 5, 1), "Workers Day", "in lieu of Workers day"},
        {QDate(year, 6, 16), "Youth Day", "in lieu of Youth day"},
        {QDate(year, 8, 9), "National Women's Day", "in lieu of National Women's day"},
        {QDate(year, 9, 24), "Heritage Day", "in lieu of Heritage day"},
        {QDate(year, 12, 16), "Day of Reconciliation", "in lieu of Day of Reconciliation"},
    };
    QList<Holiday> holidays;
    for (const Row& row : rows) {
        holidays.append({row.date, QString::fromUtf8(row.info)});
        // The shift works on a copy, so the holiday keeps its own date and the Monday is an
        // additional row: Sunday 16 June 2024 also yields 17 June, "in lieu of Youth day".
        QDate monday = row.date;
        if (row.inLieu && maker::SundayToMonday(monday))
            holidays.append({monday, QString::fromUtf8(row.inLieu)});
    }
    return holidays;
}

namespace {

QSet<QDate> storedDates(Query& q)
{
    QSet<QDate> dates;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        dates.insert(q.Fields(0).AsDate());
    q.Close();
    return dates;
}

} // namespace

int CreateDefaultHolidays(int year)
{
    // Computed before the transaction starts, so an unsupported year throws without touching the
    // database.
    const QList<Holiday> holidays = DefaultHolidays(year);
    auto& data = fbData();
    auto& tr = data.TransWrite;
    QStringList refused;
    const int written = platform::firebird::InTransaction(tr, [&] {
        Query present(data.zynDB, tr, QStringLiteral("SELECT CALDATE FROM CALENDAR WHERE CALDATE BETWEEN :FIRSTDAY AND :LASTDAY"));
        present.SetParam(QStringLiteral("FIRSTDAY"), QDate(year, 1, 1));
        present.SetParam(QStringLiteral("LASTDAY"), QDate(year, 12, 31));
        // This set is not extended during the loop. Two holidays on one date, such as Good Friday
        // and Human Rights day on 21 March 2008, are therefore both sent to the database.
        const QSet<QDate> before = storedDates(present);

        Query insert(data.zynDB, tr,
                     QStringLiteral("INSERT INTO CALENDAR( HOLIDAYINFO, CALDATE, YEARNO ) VALUES( :HOLIDAYINFO, :CALDATE, :YEARNO )"));
        insert.Prepare();
        int written = 0;
        for (const Holiday& holiday : holidays) {
            // The match is by date alone, so an entry the user has renamed is neither replaced nor
            // doubled.
            if (before.contains(holiday.date))
                continue;
            insert.SetParam(QStringLiteral("HOLIDAYINFO"), holiday.info);
            insert.SetParam(QStringLiteral("CALDATE"), holiday.date);
            insert.SetParam(QStringLiteral("YEARNO"), year);
            try {
                insert.ExecQuery();
                ++written;
            } catch (const std::exception& e) {
                // the others still go in; the user is told below which did not and why
                refused << QStringLiteral("%1 %2: %3").arg(holiday.date.toString(Qt::ISODate), holiday.info, QString::fromUtf8(e.what()));
            }
        }
        return written;
    });
    // Shown after InTransaction has returned, so the transaction does not wait for the user to
    // close the message.
    if (!refused.isEmpty())
        maker::ShowTaskMessage(QString(), QStringLiteral("Not every holiday of %1 could be added").arg(year), refused.join(u'\r'),
                               maker::cbOK, maker::tiInformation, maker::mrOK);
    return written;
}

bool RunCreateCalendar(const std::optional<QString>& answer)
{
    // No answer and a blank one both end quietly, without a message.
    const QString text = answer.value_or(QString()).trimmed();
    if (text.isEmpty())
        return false;
    bool isNumber = false;
    const int year = text.toInt(&isNumber);
    if (!isNumber) {
        maker::ShowTaskMessage(QString(), QStringLiteral("'%1' is not a valid integer value").arg(text), QString(),
                               maker::cbOK, maker::tiError, 0);
        return false;
    }
    try {
        // The number of added rows is not used: a year whose holidays are all present still counts
        // as success. A year out of range arrives in the handler below as an exception.
        CreateDefaultHolidays(year);
        return true;
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QStringLiteral("ERROR: While adding new calendar information\r\r") + QString::fromUtf8(e.what()),
                               QString(), maker::cbOK, maker::tiInformation, 0);
        return false;
    }
}

QStringList CalendarYears()
{
    auto& data = fbData();
    Query q(data.zynDB, data.TransRead, QStringLiteral("SELECT DISTINCT YEARNO FROM CALENDAR WHERE YEARNO IS NOT NULL ORDER BY YEARNO"));
    QStringList years;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        years << q.Fields(0).AsString();
    q.Close();
    return years;
}

// The newRow callback reads m_year when a row is started, not when the list is built, so it
// follows each LoadYear.
TCalendarList::TCalendarList()
    : MasterTable({
          .selectSQL = QStringLiteral("SELECT ID, YEARNO, CALDATE, HOLIDAYINFO FROM CALENDAR WHERE YEARNO = :YEARNO ORDER BY CALDATE"),
          .tableName = QStringLiteral("CALENDAR"),
          .keyField = QStringLiteral("ID"),
          .generator = QStringLiteral("GEN_CALENDAR"),
          .newRow = [this](platform::firebird::Dataset& d) { d.SetField(QStringLiteral("YEARNO"), m_year); },
          .beforePost =
              [](platform::firebird::Dataset& d) {
                  // YEARNO follows the date: an entry of the 2024 list moved to 3 January 2025
                  // belongs to 2025 at the next read. Without a valid date, the year from newRow
                  // stays.
                  const QDate date = d.FieldByName(QStringLiteral("CALDATE")).AsDate();
                  if (date.isValid())
                      d.SetField(QStringLiteral("YEARNO"), date.year());
              },
          .deleteQuestion = QStringLiteral("Delete the selected holiday entry"),
      })
{
}

bool TCalendarList::LoadYear(const QString& year)
{
    if (year.trimmed().isEmpty())
        return false;
    bool ok = false;
    const int value = year.trimmed().toInt(&ok);
    if (!ok)
        return false;
    // The checks above come first, so a refused year leaves the loaded list untouched. The
    // parameter is set between Close and Open because the select runs on opening.
    Close();
    m_year = value;
    m_data.SetParam(QStringLiteral("YEARNO"), m_year);
    Open();
    return true;
}

void TCalendarList::Append()
{
    // Without a loaded year, newRow would have no meaningful YEARNO to give the row.
    if (YearLoaded())
        MasterTable::Append();
}

} // namespace desktop
