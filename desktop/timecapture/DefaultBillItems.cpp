/*
 * Proposes CUSTOMERRATE rows for the codes an account has no rate for and keeps the ticked ones.
 * LoadAccount must come first: it sets the account, starts the write transaction, opens Items and
 * posts one row per code. Nothing is committed until Confirm, so an open m_write means unconfirmed
 * rows, and Abandon, CanClose and the destructor go by that.
 */
#include "desktop/timecapture/DefaultBillItems.h"

#include "desktop/core/Rating.h"
#include "desktop/core/ufbData.h"
#include "desktop/timecapture/Customers.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"

#include <exception>

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::Query;
using platform::firebird::TransactionKind;

DefaultBillItems::DefaultBillItems(TfbData& data)
    : Items(data.zynDB, data.TransRead, m_write), m_data(data), m_write(data.zynDB, TransactionKind::Write)
{
    // The condition on ID -1 leaves the account's existing rates out, so Items works with the rows
    // appended here. The rate type decides which joined table gives unit and description.
    Items.SelectSQL = QStringLiteral(
        "SELECT R.*, CASE WHEN R.RATETYPE = 1 THEN A.UOM ELSE E.UOM END AS UOM, "
        "CASE WHEN R.RATETYPE = 1 THEN A.ACTDESCRIPTION ELSE E.EXPDESCRIPTION END AS RATEDESCRIPTION "
        "FROM CUSTOMERRATE R LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = R.RATEID "
        "LEFT JOIN EXPENSECODE E ON E.EXPCODE = R.RATEID WHERE R.ID = -1");
    Items.TableName = QStringLiteral("CUSTOMERRATE");
    Items.KeyFields = {QStringLiteral("ID")};
    // With AutoCommit on, each post would be stored at once and Abandon would have nothing to roll
    // back.
    Items.AutoCommit = false;
    Items.OnNewRecord = [this](Dataset& ds) {
        ds.SetField("ACCOUNTNR", m_account);
        ds.SetField("EMPID", -1);
    };
}

DefaultBillItems::~DefaultBillItems()
{
    if (m_write.InTransaction())
        m_write.Rollback();
}

void DefaultBillItems::LoadAccount(const QString& account)
{
    m_account = account;
    m_write.StartIfNeeded();
    Items.Open();
    // IS DISTINCT FROM also lets through codes whose BLOCKED is null; a plain <> 1 would drop
    // them.
    addCandidates(1, QStringLiteral("SELECT ACTIVITYCODE FROM ACTIVITY WHERE BLOCKED IS DISTINCT FROM 1 ORDER BY ACTIVITYCODE"));
    addCandidates(2, QStringLiteral("SELECT EXPCODE FROM EXPENSECODE WHERE BLOCKED IS DISTINCT FROM 1 ORDER BY EXPCODE"));
    Items.First();
}

void DefaultBillItems::addCandidates(int rateType, const QString& sql)
{
    // The codes are collected first, so the query is finished before rows are posted.
    QStringList codes;
    {
        Query q(m_data.zynDB, m_data.TransRead, sql);
        for (q.ExecQuery(); !q.Eof(); q.Next())
            codes << q.Fields(0).AsString();
    }
    for (const QString& code : codes) {
        if (CustomerRateExists(code, rateType, m_account))
            continue;
        Items.Append();
        Items.SetField("RATETYPE", rateType);
        Items.SetField("RATEID", code);
        // A refused row is cancelled, and the loop goes on with the next code.
        if (!PostOrReport(Items))
            Items.Cancel();
    }
}

void DefaultBillItems::AddNewLine() { Items.Append(); }

bool DefaultBillItems::ChooseRateCode(const QString& code)
{
    Items.Edit();
    Items.SetField("RATEID", code);
    return PostOrReport(Items);
}

PickList DefaultBillItems::RateCodeList() const
{
    return ReadPickList(m_data.zynDB, m_data.TransRead,
                        Customers::RateCodeListSQL(Items.FieldByName("RATETYPE").AsInteger()));
}

bool DefaultBillItems::Confirm()
{
    if (maker::ShowTaskMessage(QString(), QStringLiteral("This will confirm all required entries. Do you wish to continue"),
                               QString(), maker::cbYes | maker::cbNo, maker::tiInformation, maker::mrYes) == maker::mrNo)
        return false;
    try {
        // A row still in edit is posted first, so that it takes part in the sweep.
        Items.Post();
        Items.First();
        while (!Items.Eof()) {
            if (Items.FieldByName("DEFAULTBILL").AsInteger() != 1) {
                Items.Delete();
                // Starting over after each delete skips no row: with A ticked, B not and C ticked,
                // B goes, then A is passed again and C reached.
                Items.First();
            } else {
                Items.Next();
            }
        }
        m_write.Commit();
    } catch (const std::exception& e) {
        if (m_write.InTransaction())
            m_write.Rollback();
        ShowFailure(QStringLiteral("Operation Aborted. Error(s) reported. Abandoning\r\r") + QString::fromUtf8(e.what()));
    }
    // Reached after a failed commit too, so the result is true then as well.
    Items.Close();
    return true;
}

bool DefaultBillItems::Abandon()
{
    if (!ConfirmDelete(QStringLiteral("This will abandon all entries. Do you wish to continue")))
        return false;
    if (m_write.InTransaction())
        m_write.Rollback();
    Items.Close();
    return true;
}

bool DefaultBillItems::CanClose()
{
    if (!m_write.InTransaction())
        return true;
    if (!AskYes(QStringLiteral("The new default entries have not been confirmed.\rAre you sure that you wish to close")))
        return false;
    m_write.Rollback();
    Items.Close();
    return true;
}

} // namespace desktop
