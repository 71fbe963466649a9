#pragma once
#include "platform/scheduler/TaskDefinition.h"
#include <QString>

namespace platform::scheduler {

// The words the scheduler shows for a trigger ("At 08:30 every day"), with the time and
// date in the default locale's short formats.
QString triggerText(const TriggerDef& trigger);

// The default locale's long day names of the set bits, Sunday (bit 0) first, joined by ", ".
QString daysOfWeekText(int bits);

// The month numbers 1 to 12 of the set bits (bit 0 January), joined by ", ".
QString monthsText(int bits);

} // namespace platform::scheduler
