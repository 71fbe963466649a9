/*
 * Keeps two master and detail pairs for one customer account: contracts with their activity codes,
 * and a fee entry with its hour bands. The constructor wires SQL, defaults and checks into the
 * datasets as hooks. Open reads the contract pair and OpenFee the fee pair; a detail set is bound
 * to its master by a parameter that ContractChanged, OpenFee and AddRate set from the master row.
 * Posts go master first, since a detail row takes its key from there.
 */
#include "desktop/timecapture/CustomerContracts.h"

#include "desktop/core/ufbData.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"

#include <QDate>
#include <exception>

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::Query;

// The account is kept by reference, so the caller's string has to outlive this object; when the
// caller assigns another account, the hooks and the next Open use it without a further call.
CustomerContracts::CustomerContracts(TfbData& data, platform::firebird::Transaction& write, const QString& account)
    : Contracts(data.zynDB, data.TransRead, write), ContractCodes(data.zynDB, data.TransRead, write),
      ContractHeader(data.zynDB, data.TransRead, write), ContractLines(data.zynDB, data.TransRead, write),
      m_data(data), m_write(write), m_account(account)
{
    prepare();
}

void CustomerContracts::prepare()
{
    Contracts.SelectSQL = QStringLiteral(
        "SELECT C.*, U.FULLNAME FROM CUSTCONTRACT C LEFT JOIN ZYNUSERS U ON U.EMPID = C.EMPID "
        "WHERE C.ACCOUNTNR = :ACCOUNTNR ORDER BY C.BILLHIGH, C.CONTRACTSTART, C.CONTRACTEND");
    Contracts.TableName = QStringLiteral("CUSTCONTRACT");
    Contracts.KeyFields = {QStringLiteral("ID")};
    Contracts.OnNewRecord = [this](Dataset& ds) {
        ds.SetField("CONTRACTTYPE", 1);
        ds.SetField("ACCOUNTNR", m_account);
        ds.SetField("EMPID", QStringLiteral("-1"));
        ds.SetField("BLOCKED", 0); // the rating takes a null flag as out of force
    };
    // An EMPID that was cleared or holds only spaces goes back to the -1 a new row starts with.
    Contracts.BeforePost = [](Dataset& ds) {
        if (ds.FieldByName("EMPID").AsString().trimmed().isEmpty())
            ds.SetField("EMPID", QStringLiteral("-1"));
    };

    ContractCodes.SelectSQL = QStringLiteral(
        "SELECT K.*, A.ACTDESCRIPTION FROM CONTRACTCODES K LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = K.ACTIVITYCODE "
        "WHERE K.CONTRACTID = :CONTRACTID ORDER BY K.ACTIVITYCODE");
    ContractCodes.TableName = QStringLiteral("CONTRACTCODES");
    ContractCodes.KeyFields = {QStringLiteral("ID")};
    ContractCodes.OnNewRecord = [this](Dataset& ds) {
        ds.SetField("CONTRACTID", Contracts.FieldByName("ID").AsString());
        ds.SetField("ACTIVITYTYPE", 1);
    };
    // The code is checked after the post, not refused before it: a row whose code is blank is
    // stored and then deleted without a question.
    ContractCodes.AfterPost = [](Dataset& ds) {
        if (ds.FieldByName("ACTIVITYCODE").AsString().trimmed().isEmpty())
            DeleteOrReport(ds);
    };

    ContractHeader.SelectSQL =
        QStringLiteral("SELECT * FROM CONTRACTHEADER WHERE ACCOUNTNO = :ACCOUNTNR ORDER BY EXPIREDATE");
    ContractHeader.TableName = QStringLiteral("CONTRACTHEADER");
    ContractHeader.KeyFields = {QStringLiteral("ID")};
    ContractHeader.OnNewRecord = [this](Dataset& ds) {
        ds.SetField("ID", m_data.zynDB.GenId(QStringLiteral("GEN_CONTRACTHEADER")));
        ds.SetField("ACCOUNTNO", m_account);
    };

    ContractLines.SelectSQL =
        QStringLiteral("SELECT * FROM CONTRACTLINES WHERE HEADERID = :HEADERID ORDER BY HRSSTART");
    ContractLines.TableName = QStringLiteral("CONTRACTLINES");
    ContractLines.KeyFields = {QStringLiteral("ID")};
    ContractLines.OnNewRecord = [this](Dataset& ds) {
        // The band needs its ID before the post, because refuseBadBand compares ID <> :ID; with a
        // null ID that test is never true in SQL and no overlap would be found.
        ds.SetField("ID", m_data.zynDB.GenId(QStringLiteral("GEN_CONTRACTLINES")));
        ds.SetField("HEADERID", ContractHeader.FieldByName("ID").Value());
        const double hours = ContractHeader.FieldByName("HOURS").AsDouble();
        // Proposes a start one hundredth above the hours before it. With 20 hours in the entry and
        // no band yet, the first starts at 20.01; once a band ending at 30 is saved, the next
        // starts at 30.01. With neither value the start stays unset.
        if (ds.IsEmpty() && hours != 0)
            ds.SetField("HRSSTART", hours + 0.01);
        else if (m_lastHrsEnd != 0)
            ds.SetField("HRSSTART", m_lastHrsEnd + 0.01);
    };
    ContractLines.BeforePost = [this](Dataset& ds) { refuseBadBand(ds); };
    ContractLines.AfterPost = [this](Dataset& ds) { m_lastHrsEnd = ds.FieldByName("HRSEND").AsDouble(); };
}

// Runs from BeforePost and refuses by throwing, so a bad band is stopped before it is stored. A
// band that lacks its start or end passes unchecked, as there is nothing to compare.
void CustomerContracts::refuseBadBand(const Dataset& line)
{
    const auto start = line.FieldByName("HRSSTART");
    const auto end = line.FieldByName("HRSEND");
    if (start.IsNull() || end.IsNull())
        return;
    const auto hours = [](double value) { return QString::number(value, 'f', 2); };
    if (end.AsDouble() < start.AsDouble())
        throw platform::firebird::FieldRefusal(QStringLiteral("\"Hrs End\" %1 lies below \"Hrs Start\" %2: a band ends at or after its start.")
                                                   .arg(hours(end.AsDouble()), hours(start.AsDouble())),
                                               QStringLiteral("HRSEND"));
    // Bands may share an end hour (10 to 20 and 20 to 30); only hours inside both bands overlap.
    platform::firebird::Reader(m_data.zynDB, m_data.TransRead)
        .First(QStringLiteral("SELECT HRSSTART, HRSEND FROM CONTRACTLINES WHERE HEADERID = :HEADERID AND ID <> :ID "
                              "AND HRSSTART < :HRSEND AND HRSEND > :HRSSTART ORDER BY HRSSTART ROWS 1"),
               {{QStringLiteral("HEADERID"), line.FieldByName("HEADERID").Value()},
                {QStringLiteral("ID"), line.FieldByName("ID").Value()},
                {QStringLiteral("HRSSTART"), start.AsDouble()},
                {QStringLiteral("HRSEND"), end.AsDouble()}},
               [&](const Query& other) {
                   // The query returns at most the lowest band that clashes. For a new band 15 to
                   // 25 a stored 10 to 20 is found, as 10 < 25 and 20 > 15; for 20 to 30 it is
                   // not, as 20 > 20 fails.
                   if (other.Eof())
                       return;
                   throw platform::firebird::FieldRefusal(
                       QStringLiteral("The band %1 to %2 overlaps the band %3 to %4 of this contract: each hour belongs to one band.")
                           .arg(hours(start.AsDouble()), hours(end.AsDouble()), hours(other.Fields(0).AsDouble()),
                                hours(other.Fields(1).AsDouble())),
                       QStringLiteral("HRSSTART"));
               });
}

void CustomerContracts::Open()
{
    Contracts.SetParam("ACCOUNTNR", m_account);
    Contracts.Open();
    ContractChanged();
}

void CustomerContracts::Close()
{
    for (Dataset* ds : {&ContractLines, &ContractHeader, &ContractCodes, &Contracts})
        ds->Close();
}

bool CustomerContracts::PostPending()
{
    for (Dataset* ds : {&Contracts, &ContractCodes, &ContractHeader, &ContractLines})
        if (!PostOrReport(*ds))
            return false;
    return true;
}

void CustomerContracts::AppendContract() { Contracts.Append(); }

bool CustomerContracts::SaveContract() { return PostOrReport(Contracts); }

void CustomerContracts::ContractChanged()
{
    if (!Contracts.Active())
        return;
    // A contract still being inserted is treated like an empty list: the codes are opened for -1
    // instead of a stored contract's ID.
    const bool none = Contracts.IsEmpty() || Contracts.state() == Dataset::State::Insert;
    ContractCodes.SetParam("CONTRACTID", none ? QVariant(-1) : Contracts.FieldByName("ID").Value());
    ContractCodes.Open();
}

bool CustomerContracts::DeleteContract()
{
    if (Contracts.IsEmpty() || !ConfirmDelete(QStringLiteral("Delete the selected customer contract. Are you sure"), true))
        return false;
    // The key is read before the delete, because afterwards the dataset no longer stands on this
    // contract.
    const QVariant deletedKey = Contracts.FieldByName("ID").Value();
    if (!DeleteOrReport(Contracts))
        return false;
    // The codes go in a transaction of their own once the contract is deleted. A failure here is
    // shown, but the method still returns true, as the contract itself is gone.
    try {
        platform::firebird::InTransaction(m_data.TransWrite, [&] {
            Query q(m_data.zynDB, m_data.TransWrite, QStringLiteral("DELETE FROM CONTRACTCODES WHERE CONTRACTID = :ID"));
            q.SetParam("ID", deletedKey);
            q.ExecQuery();
        });
    } catch (const std::exception& e) {
        // the contract is gone; its codes stay behind, belonging to no contract and covering nothing
        ShowFailure(QStringLiteral("The contract was deleted, but its activity codes could not be\r\r") + QString::fromUtf8(e.what()));
    }
    ContractChanged();
    return true;
}

void CustomerContracts::AppendCode()
{
    if (Contracts.IsEmpty())
        return;
    ContractCodes.Append();
}

bool CustomerContracts::SaveCode() { return PostOrReport(ContractCodes); }

bool CustomerContracts::DeleteCode()
{
    if (ContractCodes.IsEmpty() || !ConfirmDelete(QStringLiteral("Delete the selected activity rate. Are you sure"), true))
        return false;
    return DeleteOrReport(ContractCodes);
}

PickList CustomerContracts::ActivityCodes() const
{
    // IS DISTINCT FROM 1 also takes rows whose BLOCKED is null; a plain <> 1 would drop them.
    return ReadPickList(m_data.zynDB, m_data.TransRead,
                        QStringLiteral("SELECT ACTIVITYCODE AS CODE, ACTDESCRIPTION AS DESCRIPTION FROM ACTIVITY "
                                       "WHERE BLOCKED IS DISTINCT FROM 1 ORDER BY ACTIVITYCODE"));
}

void CustomerContracts::OpenFee()
{
    // Each dataset is opened only while closed, so showing the page again keeps its pending rows.
    // Another account or fee entry is therefore picked up here only after a Close.
    if (!ContractHeader.Active()) {
        ContractHeader.SetParam("ACCOUNTNR", m_account);
        ContractHeader.Open();
    }
    if (!ContractLines.Active()) {
        ContractLines.SetParam("HEADERID", ContractHeader.IsEmpty() ? QVariant(-1) : ContractHeader.FieldByName("ID").Value());
        ContractLines.Open();
    }
}

void CustomerContracts::LeaveFee()
{
    PostOrReport(ContractHeader);
    PostOrReport(ContractLines);
}

bool CustomerContracts::CreateContract()
{
    OpenFee();
    if (!ContractHeader.IsEmpty() || Editing(ContractHeader))
        return false;
    ContractHeader.Append();
    return true;
}

bool CustomerContracts::DeleteContractFee()
{
    if (ContractHeader.IsEmpty() || !ConfirmDelete(QStringLiteral("Delete the Contract Fee Entry")))
        return false;
    ContractLines.Cancel();
    try {
        ContractLines.First();
        while (!ContractLines.IsEmpty())
            ContractLines.Delete();
        ContractHeader.Delete();
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
        return false;
    }
    // Closing makes OpenFee bind the bands again, to the entry now in focus or to -1 when none is
    // left.
    ContractLines.Close();
    OpenFee();
    return true;
}

void CustomerContracts::AddRate()
{
    if (ContractHeader.IsEmpty() && !Editing(ContractHeader))
        return;
    if (!PostOrReport(ContractHeader))
        return;
    // After CreateContract the band set may still be bound to -1 from when there was no entry, so
    // an empty set is opened again for the ID just posted. A set with rows already belongs to this
    // entry.
    if (!ContractLines.Active() || ContractLines.IsEmpty()) {
        ContractLines.SetParam("HEADERID", ContractHeader.FieldByName("ID").Value());
        ContractLines.Open();
    }
    ContractLines.Append();
}

bool CustomerContracts::SaveRate() { return PostOrReport(ContractLines); }

bool CustomerContracts::DeleteRate()
{
    if (ContractLines.IsEmpty() || !ConfirmDelete(QStringLiteral("Delete the selected contract rate line")))
        return false;
    return DeleteOrReport(ContractLines);
}

PickList CustomerContracts::ContractTypes() { return {{1, QStringLiteral("Monthly")}}; }

PickList CustomerContracts::TaxCodes() const
{
    // Both end dates are inclusive: a code ending today is still offered. A row without a start or
    // end date fails the comparison and is left out.
    return ReadPickList(m_data.zynDB, m_data.TransRead,
                        QStringLiteral("SELECT TAXCODE, TAXDESCR, TAXRATE FROM ACCTAXCODES "
                                       "WHERE TAXSTART <= CURRENT_DATE AND TAXEND >= CURRENT_DATE ORDER BY TAXCODE"));
}

} // namespace desktop
