#pragma once
#include "desktop/reports/RangeReports.h"

#include <QString>
#include <QStringList>

namespace platform::firebird {
class Database;
}

namespace desktop {

// "Missing Numbers": the numbers of a range that no billing entry carries, in the job numbers or
// in the bill numbers. The expected sequence is the starting number stepped with NextCode.

enum class NumberField { JobNumber = 1, BillingNumber = 2 };

// How long a number of the field may be typed (job numbers as typed, bill numbers upper case).
int NumberFieldLength(NumberField field);

// The distinct stored numbers of the field between the two texts (text order).
ReportQuery StoredNumbersQuery(NumberField field, const QString& start, const QString& end);
QStringList ReadStoredNumbers(platform::firebird::Database& database, NumberField field, const QString& start,
                              const QString& end);

// At most this many missing numbers are listed.
constexpr int kMissingNumbersLimit = 100000;

struct MissingNumbers {
    QStringList missing;
    bool tooLarge = false; // more numbers were missing than `limit`; only the first are listed
};

// Walks the sequence from `start` through `end` (text comparison, blanks around numbers ignored)
// and lists every expected number that is not stored. Stored numbers the sequence does not produce
// are passed over. The walk ends at `end`, and also where the sequence would go back (a number
// without prefix restarting at 1), since it could never reach `end` from there.
MissingNumbers FindMissingNumbers(const QString& start, const QString& end, const QStringList& stored,
                                  int limit = kMissingNumbersLimit);

} // namespace desktop
