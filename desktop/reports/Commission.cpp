/*
 * Works out an employee's commission from billing entries and marks those entries as counted.
 * LoadCommissionRows fetches the open entries, and the pay flag on each row then decides whether
 * CalculateCommission and FillCommissionPrint take it in. ReadCommissionInputs supplies the target
 * and rates, while the percentages are kept in the settings file. FlagCommissionCalculated sets
 * COMPAID, which keeps an entry out of later loads, so it belongs after the figures are final.
 */
#include "desktop/reports/Commission.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/Rating.h"
#include "maker/ZYNCommon.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/ini/IniFile.h"

#include <cmath>

namespace desktop {

namespace {

const QString kSection = QStringLiteral("TSCommCalc");
const QString kTravelPercentKey = QStringLiteral("TravelPercent");
const QString kCommissionRateKey = QStringLiteral("CommissionRate");
const QString kDestinationKey = QStringLiteral("ReportDestination");

// Rounds through four decimals to two. Infinity and NaN become 0, so they cannot spread into the
// later figures.
double stepwise(double value) { return std::isfinite(value) ? maker::RoundStepwise(value, 4, 2) : 0.0; }

// a / b, or 0 when that is no number.
double share(double a, double b) { return b != 0 ? stepwise(a / b * 100) : 0.0; }

} // namespace

CommissionSettings ReadCommissionSettings()
{
    const platform::ini::IniFile ini(GetDesktopSettingsFile());
    // The struct's own defaults serve as fallbacks below, so a missing key gives 60 percent, 40
    // percent and destination 0.
    CommissionSettings s;
    s.travelPercent = ini.ReadFloat(kSection, kTravelPercentKey, s.travelPercent);
    s.commissionRate = ini.ReadFloat(kSection, kCommissionRateKey, s.commissionRate);
    // Clamped because the file may hold any number, while only destinations 0 to 2 have a meaning.
    s.destination = std::clamp(ini.ReadInteger(kSection, kDestinationKey, s.destination), 0, 2);
    return s;
}

void SaveCommissionSettings(const CommissionSettings& settings)
{
    platform::ini::IniFile ini(GetDesktopSettingsFile());
    ini.WriteFloat(kSection, kTravelPercentKey, settings.travelPercent);
    ini.WriteFloat(kSection, kCommissionRateKey, settings.commissionRate);
    ini.WriteInteger(kSection, kDestinationKey, settings.destination);
    // The values are set first and the file is updated once, after all three.
    ini.UpdateFile();
}

std::vector<CommissionRow> LoadCommissionRows(platform::firebird::Database& database, const QString& empId,
                                              const QDate& start, const QDate& end)
{
    platform::firebird::Transaction tr(database, platform::firebird::TransactionKind::Read);
    platform::firebird::Query q(
        database, tr,
        QStringLiteral("SELECT A.ID, A.WORKDATE, C.NAME, T.ACTDESCRIPTION, A.QTY, A.RATE, A.QTY * A.RATE AS TOTALRATE,\n"
                       "  COALESCE(A.QTYWOFF, 0) AS QTYWOFF, COALESCE(A.RATEWOFF, 0) AS RATEWOFF,\n"
                       "  CASE WHEN T.CALLOUT = 1 THEN 'Travel' ELSE 'Consulting' END AS ACTIVITYTYPE,\n"
                       "  COALESCE(D.PAIDFLAG, 0) AS PAIDFLAG\n"
                       "FROM BILLING A\n"
                       "  LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = A.ACCOUNTNR\n"
                       "  LEFT JOIN ZYNUSERS U ON U.EMPID = A.EMPID\n"
                       "  LEFT JOIN ACTIVITY T ON T.ACTIVITYCODE = A.RATEID\n"
                       "  LEFT JOIN BILLINGDOCS D ON D.BILLID = A.ID\n"
                       "WHERE A.EMPID = :EMPID AND A.WORKDATE BETWEEN :DATESTART AND :DATEEND AND A.RATETYPE = 1\n"
                       "  AND A.BILLTYPE = 1 AND (A.COMPAID = 0 OR A.COMPAID IS NULL)\n"
                       "ORDER BY T.CALLOUT DESC, A.WORKDATE"));
    q.SetParam(QStringLiteral("EMPID"), empId);
    q.SetParam(QStringLiteral("DATESTART"), start);
    q.SetParam(QStringLiteral("DATEEND"), end);
    std::vector<CommissionRow> rows;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        CommissionRow r;
        r.id = q.FieldByName(QStringLiteral("ID")).AsInt64();
        r.workDate = q.FieldByName(QStringLiteral("WORKDATE")).AsDate();
        r.customer = q.FieldByName(QStringLiteral("NAME")).AsString();
        r.activity = q.FieldByName(QStringLiteral("ACTDESCRIPTION")).AsString();
        r.hrs = q.FieldByName(QStringLiteral("QTY")).AsDouble();
        r.rate = q.FieldByName(QStringLiteral("RATE")).AsDouble();
        r.total = q.FieldByName(QStringLiteral("TOTALRATE")).AsDouble();
        r.hrsWoff = q.FieldByName(QStringLiteral("QTYWOFF")).AsDouble();
        r.rateWoff = q.FieldByName(QStringLiteral("RATEWOFF")).AsDouble();
        // CalculateCommission compares this text with kTravel exactly; padding blanks would turn
        // travel into consulting.
        r.activityType = q.FieldByName(QStringLiteral("ACTIVITYTYPE")).AsString().trimmed();
        r.invoicePaid = q.FieldByName(QStringLiteral("PAIDFLAG")).AsBoolean();
        // Only the starting value: pay may change afterwards, while invoicePaid keeps what the
        // database said.
        r.pay = r.invoicePaid;
        r.adjHrs = r.hrs + r.hrsWoff;
        r.adjTotal = r.total + r.rateWoff;
        rows.push_back(r);
    }
    q.Close();
    tr.Commit();
    return rows;
}

// Example: 90 consulting and 50 travel hours at 60 percent allow 30 travel hours, so actual is
// 120. Against a target of 100 that is 20 over, split 75 to 25. At rates of 1000 and 500 the value
// over target is 15000 + 2500 = 17500, and 40 percent of it gives a commission of 7000.
CommissionFigures CalculateCommission(const std::vector<CommissionRow>& rows, const CommissionInputs& in)
{
    CommissionFigures f;
    for (const CommissionRow& r : rows) {
        if (!r.pay)
            continue;
        (r.activityType == kTravel ? f.travel : f.consulting) += r.adjHrs;
    }
    f.allowedTravel = stepwise(in.travelPercent * f.travel / 100);
    f.target = in.target;
    f.actual = f.consulting + f.allowedTravel;
    f.hoursOver = f.actual - f.target;
    f.hourlyRate = in.hourlyRate;
    f.travelRate = in.travelRate;
    f.overTargetCaption = QStringLiteral("Value over target");
    // At or below the target the shares, overTarget and commission stay 0, and the period's
    // commission is the sales commission alone.
    if (f.hoursOver > 0) {
        f.consultingShare = share(f.consulting, f.actual);
        f.overTarget = stepwise(f.hourlyRate * (f.hoursOver / 100 * f.consultingShare));
        // Uses the allowed travel, not all travel, because actual holds only that part; the two
        // shares thus make up 100 percent apart from rounding.
        f.travelShare = share(f.allowedTravel, f.actual);
        f.overTarget += stepwise(f.travelRate * (f.hoursOver / 100 * f.travelShare));
        f.overTargetCaption = QStringLiteral("Value over target  =  Consulting - %1% Travel - %2%")
                                  .arg(f.consultingShare, 0, 'f', 2)
                                  .arg(f.travelShare, 0, 'f', 2);
    }
    f.commission = stepwise(in.commissionRate * (f.overTarget / 100));
    f.commissionForPeriod = in.salesCommission + f.commission;
    return f;
}

CommissionInputs ReadCommissionInputs(const QString& empId, const QDate& end)
{
    // travelPercent, commissionRate and salesCommission stay 0 here. The caller has to fill them
    // before CalculateCommission, or no travel is allowed and no commission results.
    CommissionInputs in;
    const int userKey = GetUserKey(empId);
    in.target = GetCommitBillable(userKey, end.year(), end.month());
    in.hourlyRate = GetDefaultCallOutRate(userKey, 0);
    in.travelRate = GetDefaultCallOutRate(userKey, 1);
    return in;
}

void FillCommissionPrint(platform::report::MemoryTable& table, const std::vector<CommissionRow>& rows)
{
    table.SetFields({"WorkDate", "Customer", "ActDescription", "hrs", "Rate", "TotalRate", "HrsWoff", "RateWoff",
                     "InvoicePaid", "AdjHrs", "AdjTotal", "ActivityType", "SortOrder"});
    table.Clear();
    for (const CommissionRow& r : rows) {
        if (!r.pay)
            continue;
        const QString customer = r.customer.left(40);
        const QString type = r.activityType.left(20);
        // The values must follow the order of the names given to SetFields. The sort key ends in a
        // year-first date, so that text order is also date order within one type and customer.
        table.AppendRow({r.workDate, customer, r.activity.left(40), r.hrs, r.rate, r.total, r.hrsWoff, r.rateWoff,
                         r.invoicePaid, r.adjHrs, r.adjTotal, type,
                         (type + customer + r.workDate.toString(QStringLiteral("yyyy-MM-dd"))).left(150)});
    }
    table.Sort(QStringLiteral("SortOrder"));
}

void FlagCommissionCalculated(platform::firebird::Database& database, const std::vector<qint64>& ids)
{
    platform::firebird::Transaction tr(database, platform::firebird::TransactionKind::Write);
    tr.Start();
    platform::firebird::Query q(database, tr, QStringLiteral("UPDATE BILLING SET COMPAID = 1 WHERE ID = :ID"));
    // One prepared statement serves all ids. A repeated id just sets the same value again, and an
    // empty list commits without an update.
    for (qint64 id : ids) {
        q.SetParam(QStringLiteral("ID"), id);
        q.ExecQuery();
    }
    tr.Commit();
}

} // namespace desktop
