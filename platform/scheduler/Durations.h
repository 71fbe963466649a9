#pragma once
#include <QString>

namespace platform::scheduler {

// ISO 8601 durations as the scheduler writes them: "P%dDT%dH%dM", "PT%dH%dM", "PT%dM";
// 0 minutes is the empty text.
QString minutesToDuration(quint32 minutes);

// Minutes of a duration text: days, hours, minutes and whole minutes of seconds; week,
// year and month designators count nothing. Never fails.
qint32 durationToMinutes(const QString& duration);

// Whole seconds of a duration text, read the same way.
qint64 durationToSeconds(const QString& duration);

// The decimal number written immediately before position pos (0 when none).
qint64 digitsBefore(const QString& text, int pos);

} // namespace platform::scheduler
