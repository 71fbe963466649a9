#pragma once
// Contract rating: bands of monthly activity hours in which a customer's hours are charged at a
// contract rate, with another rate for hours beyond the band; and the remainder rows of an entry that
// only partly fits its band.
#include "maker/ZYNCommon.h"

#include <QDate>
#include <QString>

namespace platform::firebird {
class Transaction;
}

namespace desktop {

// What a contract band makes of an entry.
struct ContractAnswer {
    double fittingHours = 0;  // hours of the entry that the band takes
    double defaultRate = 0;   // the band's rate
    double overHoursRate = 0; // rate for the hours beyond the band (see ApplyCustomerContract)
};

// True when a contract band of the account takes the entry of `hours` hours. The month's used hours
// leave out the rows with entryId (0 leaves nothing out) and are read in `within` when given, so that a
// caller's uncommitted rows count. The over-hours rate comes back as the caller set it when the
// account has no contract in force on the work date.
bool ApplyCustomerContract(qint64 entryId, const QString& account, const QString& empId, const QDate& workDate,
                           const QString& activityCode, double hours, ContractAnswer& answer,
                           platform::firebird::Transaction* within = nullptr);

// The contract's id when it covers the activity, else -1; kind 1 the code is listed, 2 the contract
// lists no codes (it covers every activity), 0 not covered.
qint64 FindContractForActivity(qint64 contractId, const QString& activityCode, int& kind);
maker::TZYNstringArray GetContractActivityCodes(qint64 contractId);
// The account's billable activity hours in the work date's month, without the rows with entryId;
// only the employee's (when empId is not empty) and only the codes' (when codes are given).
double GetContractHoursUsed(const QString& account, const QString& empId, qint64 entryId, const maker::TZYNstringArray& codes,
                            const QDate& workDate, platform::firebird::Transaction* within = nullptr);
double GetContractBandSize(qint64 contractId);

// Writes the remainder rows of a cut entry: each starts where the row before it ends, is rated on its
// own and carries the parent's texts. The rows are written in the data module's write transaction and
// committed together with whatever the caller left pending there (the parent's cut): cut the parent in
// fbData().TransWrite without committing, then call this. On a failure everything pending is rolled
// back and the error is raised, so a parent is never cut without its remainder.
void CreateOverflowEntry(qint64 parentId, double hours);
// The same rows written in the given transaction, which the caller commits or rolls back.
void WriteOverflowEntry(platform::firebird::Transaction& tr, qint64 parentId, double hours);

// One column of the entry's BILLINGNOTES row as text ("Notes", "WorkTxt"); empty on any failure.
QString GetBillingNoteField(qint64 entryId, const QString& column);

} // namespace desktop
