#pragma once
#include "platform/report/Dataset.h"

#include <QDate>
#include <QString>
#include <vector>

namespace platform::firebird {
class Database;
}

namespace desktop {

// "Commission Calculation": commission on an employee's billable hours above the month's
// commitment, from billable activity entries not yet counted for commission.

// Kept per workstation in the desktop settings file, section "TSCommCalc".
struct CommissionSettings {
    double travelPercent = 60;
    double commissionRate = 40;
    int destination = 0; // 0 window, 1 printer, 2 PDF
};
CommissionSettings ReadCommissionSettings();
// Raises when the settings file cannot be written.
void SaveCommissionSettings(const CommissionSettings& settings);

inline const QString kTravel = QStringLiteral("Travel");
inline const QString kConsulting = QStringLiteral("Consulting");

struct CommissionRow {
    bool pay = false; // counts for commission; starts as the document's paid flag
    qint64 id = 0;
    QDate workDate;
    QString customer, activity;
    double hrs = 0, rate = 0, total = 0, hrsWoff = 0, rateWoff = 0;
    QString activityType; // kTravel for call-out activities, else kConsulting
    bool invoicePaid = false;
    double adjHrs = 0, adjTotal = 0;
};

// The employee's billable activity entries of the range not yet counted, call-outs first, then
// by work date; an entry on two documents comes once per document.
std::vector<CommissionRow> LoadCommissionRows(platform::firebird::Database& database, const QString& empId,
                                              const QDate& start, const QDate& end);

struct CommissionInputs {
    double travelPercent = 0;
    double commissionRate = 0;
    double salesCommission = 0;
    double target = 0;      // committed billable hours of the end date's month
    double hourlyRate = 0;  // default consulting rate
    double travelRate = 0;  // default call-out rate
};

struct CommissionFigures {
    double consulting = 0, travel = 0, allowedTravel = 0, target = 0, actual = 0, hoursOver = 0;
    double hourlyRate = 0, travelRate = 0;
    double consultingShare = 0, travelShare = 0, overTarget = 0;
    QString overTargetCaption;
    double commission = 0;          // to the consultant
    double commissionForPeriod = 0; // sales commission + commission
};

// The figures over the ticked rows. Every division is guarded: nothing to divide gives 0.
CommissionFigures CalculateCommission(const std::vector<CommissionRow>& rows, const CommissionInputs& inputs);

// The inputs that come from the database: the employee's commitment for the end date's month and
// the default rates.
CommissionInputs ReadCommissionInputs(const QString& empId, const QDate& end);

inline const QString kCommissionReportId = QStringLiteral("EmpCommission");
inline const QString kCommissionTemplate = QStringLiteral("EmpCommission.fr3");
inline const QString kCommissionTitle = QStringLiteral("Employee Commission Payment Sheet");
inline const QString kCommissionDataset = QStringLiteral("repComData");

// The payment sheet's rows: the ticked rows, sorted by SortOrder (type, customer, work date).
void FillCommissionPrint(platform::report::MemoryTable& table, const std::vector<CommissionRow>& rows);

// Marks the entries as counted for commission, all in one transaction: any failure leaves none
// marked and is raised.
void FlagCommissionCalculated(platform::firebird::Database& database, const std::vector<qint64>& ids);

} // namespace desktop
