/*
 * Maintains work weeks and the out-of-hours bands that belong to them. Before a week is posted,
 * its seven days are read, checked and summed into the stored WORKHOURS field. Bands are tied to
 * one week: TOutHoursList shows and edits those of the week set by SetWorkWeek, and
 * ReadOutHoursOfWeek copies them into a report table through the same select.
 */
#include "desktop/timecapture/WorkWeeks.h"
#include "desktop/core/OutOfHours.h"

#include "desktop/core/ufbData.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Reader.h"
#include "platform/report/Dataset.h"

#include <QStringList>

namespace desktop {

using platform::firebird::Dataset;

// Days count from 1 for Monday. Any other number, such as the -1 of a new band, gives an empty
// text.
QString WeekdayName(int dayNo)
{
    static const QStringList names{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return dayNo >= 1 && dayNo <= 7 ? names[dayNo - 1] : QString();
}

// Sums end minus start over the working days, then takes the deduction off once for the whole
// week. Five days from 08:00 to 17:00 with a deduction of 5 give 45 - 5 = 40. A working day with
// neither time adds nothing; one with a single time is refused.
double WorkWeekHours(const std::array<WorkDay, 7>& days, double deduction)
{
    double sum = 0;
    for (int n = 0; n < 7; ++n) {
        const WorkDay& day = days[static_cast<size_t>(n)];
        if (!day.working || (!day.start && !day.end))
            continue;
        if (!day.start || !day.end)
            throw MasterTable::Refusal(
                QStringLiteral("Please enter both the start and the end time of %1").arg(WeekdayName(n + 1)).toStdString());
        // Equal times pass and add 0 hours. A shift across midnight, such as 22:00 to 06:00, is
        // refused.
        if (*day.end < *day.start)
            throw MasterTable::Refusal(
                QStringLiteral("The end time of %1 lies before its start time").arg(WeekdayName(n + 1)).toStdString());
        sum += day.start->secsTo(*day.end) / 3600.0;
    }
    return sum - deduction;
}

namespace {

QString dayField(int n, const char* suffix)
{
    // Day 3 with "START" gives DAY03START; an empty suffix gives the day's flag field, DAY03.
    return QStringLiteral("DAY0%1%2").arg(n).arg(QString::fromLatin1(suffix));
}

std::optional<QTime> timeOf(const Dataset& d, const QString& field)
{
    const auto f = d.FieldByName(field);
    // Keeps a missing time apart from midnight, which is a valid time.
    if (f.IsNull())
        return std::nullopt;
    return f.AsTime();
}

void completeWorkWeek(Dataset& d)
{
    d.Edit();
    std::array<WorkDay, 7> days;
    for (int n = 1; n <= 7; ++n) {
        WorkDay& day = days[static_cast<size_t>(n - 1)];
        day.working = d.FieldByName(dayField(n, "")).AsInteger() == 1;
        if (!day.working) {
            // Clears times left on a day that is no longer worked, so the stored row agrees with
            // its hours.
            d.SetField(dayField(n, "START"), QVariant());
            d.SetField(dayField(n, "END"), QVariant());
            continue;
        }
        day.start = timeOf(d, dayField(n, "START"));
        day.end = timeOf(d, dayField(n, "END"));
    }
    // A refusal thrown by the sum leaves here before WORKHOURS is set.
    d.SetField(QStringLiteral("WORKHOURS"), WorkWeekHours(days, d.FieldByName(QStringLiteral("DEDUCTTIME")).AsDouble()));
}

} // namespace

TWorkWeekList::TWorkWeekList()
    : MasterTable({
          .selectSQL = QStringLiteral("SELECT * FROM WORKWEEK ORDER BY ID"),
          .tableName = QStringLiteral("WORKWEEK"),
          .keyField = QStringLiteral("ID"),
          .generator = QStringLiteral("GEN_WORKWEEK"),
          .beforePost = completeWorkWeek,
          .deleteQuestion = QStringLiteral("Delete the selected work week. Are you sure"),
      })
{
}

QString OutHoursOfWeekSQL()
{
    return QStringLiteral("SELECT ID, WORKWEEK, DAYNO, HRSSTART, HRSEND FROM WORKOUTHOURS WHERE WORKWEEK = :WORKWEEK "
                          "ORDER BY DAYNO, HRSSTART");
}

void ReadOutHoursOfWeek(qint64 workWeek, platform::report::MemoryTable& bands)
{
    bands.SetFields({QStringLiteral("WORKWEEK"), QStringLiteral("DAYNO"), QStringLiteral("DAY"), QStringLiteral("HRSSTART"),
                     QStringLiteral("HRSEND")});
    bands.Clear();
    auto& data = fbData();
    platform::firebird::Reader(data.zynDB, data.TransRead)
        .Rows(OutHoursOfWeekSQL(), {{QStringLiteral("WORKWEEK"), workWeek}}, [&](const platform::firebird::Query& q) {
            const int day = q.FieldByName(QStringLiteral("DAYNO")).AsInteger();
            // Values go in by position and must follow the order given to SetFields.
            bands.AppendRow({workWeek, day, WeekdayName(day), q.FieldByName(QStringLiteral("HRSSTART")).AsTime().toString(QStringLiteral("HH:mm")),
                             q.FieldByName(QStringLiteral("HRSEND")).AsTime().toString(QStringLiteral("HH:mm"))});
        });
}

// The newRow handler captures this and reads m_workWeek when a row is added, so it follows later
// calls of SetWorkWeek.
TOutHoursList::TOutHoursList()
    : MasterTable({
          .selectSQL = OutHoursOfWeekSQL(),
          .tableName = QStringLiteral("WORKOUTHOURS"),
          .keyField = QStringLiteral("ID"),
          .newRow =
              [this](Dataset& d) {
                  d.SetField(QStringLiteral("WORKWEEK"), m_workWeek);
                  // No weekday yet; a row posted with this value meets the dropAfterPost condition
                  // below.
                  d.SetField(QStringLiteral("DAYNO"), -1);
                  d.SetField(QStringLiteral("HRSSTART"), QTime(0, 0));
                  d.SetField(QStringLiteral("HRSEND"), QTime(1, 0));
              },
          .beforePost =
              [](Dataset& d) {
                  // An edited row keeps its ID; a row without one draws it from the generator.
                  if (d.FieldByName(QStringLiteral("ID")).IsNull())
                      d.SetField(QStringLiteral("ID"), NextGeneratorValue(QStringLiteral("GEN_OUTHOURS")));
              },
          .dropAfterPost = [](const Dataset& d) { return d.FieldByName(QStringLiteral("DAYNO")).AsInteger() <= 0; },
          .deleteQuestion = QStringLiteral("Delete the selected out of hours work. Are you sure"),
          .deleteNoPreselected = true,
      })
{
}

// The stored week and the select's parameter change together, so new rows belong to the week being
// listed. The list is closed first and reopened to read with the new value.
void TOutHoursList::SetWorkWeek(qint64 workWeekId)
{
    Close();
    m_workWeek = workWeekId;
    m_data.SetParam(QStringLiteral("WORKWEEK"), workWeekId);
    Open();
}

QString TOutHoursList::Title() const
{
    return QStringLiteral("Work week: ") + GetWorkWeekDescription(m_workWeek);
}

} // namespace desktop
