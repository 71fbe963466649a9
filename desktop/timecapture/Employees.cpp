/*
 * Supplies the data side of the employee windows: users, billable commitments, employee rates and
 * the web user file. The three lists hand MasterTable their SQL and callbacks, and MasterTable
 * runs the edits. For a user, the callback before the post notes what is stored, and the one after
 * it compares that with the saved row to decide on a server log-in. The commitment and rate lists
 * show one user at a time, whose key serves both as query parameter and as USERID of new rows.
 */
#include "desktop/timecapture/Employees.h"

#include "desktop/timecapture/CodesAndRates.h"
#include "desktop/core/MasterData.h"

#include "desktop/core/Deployment.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"
#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"

#include <QFile>
#include <QFileInfo>

namespace desktop {

using platform::firebird::Dataset;

namespace {

// Writes a field only when its text really changes, and leaves nulls null, so unchanged fields are
// not set again.
void upperCase(Dataset& d, const QStringList& fields)
{
    for (const QString& field : fields) {
        const auto f = d.FieldByName(field);
        if (!f.IsNull() && f.AsString() != f.AsString().toUpper())
            d.SetField(field, f.AsString().toUpper());
    }
}

void zeroWhenEmpty(Dataset& d, const QStringList& fields)
{
    for (const QString& field : fields)
        if (d.FieldByName(field).IsNull())
            d.SetField(field, 0);
}

} // namespace

// The callbacks capture this, because the state noted before a post lives in members that the
// callback after the post reads.
TUserList::TUserList()
    : MasterTable({
          .selectSQL = QStringLiteral("SELECT U.*, W.DESCRIPTION AS WORKNAME FROM ZYNUSERS U "
                                      "LEFT JOIN WORKWEEK W ON W.ID = U.WORKWEEK ORDER BY U.EMPID"),
          .tableName = QStringLiteral("ZYNUSERS"),
          .keyField = QStringLiteral("ID"),
          .generator = QStringLiteral("GEN_ZYNUSERS"),
          .newRow = [](Dataset& d) { d.SetField(QStringLiteral("ENABLED"), 1); },
          .beforePost = [this](Dataset& d) { rememberBeforePost(d); },
          .afterPost = [this](Dataset& d) { addServerUser(d); },
          .deleteQuestion = QStringLiteral("Are you sure that you wish to delete this employee\rThe employee can not be "
                                           "assigned to any billing records\r\rDo you wish to continue"),
          .deleteGuard =
              [](const Dataset& d) {
                  // BILLING refers to an employee by the EMPID text, not by the row's ID, so the
                  // look-up goes by that text. An empty result allows the delete; a text refuses
                  // it and is the reason given.
                  const bool used = CoreReads().Any(QStringLiteral("SELECT 1 FROM BILLING WHERE EMPID = :EMPID ROWS 1"),
                                                    {{QStringLiteral("EMPID"), d.FieldByName(QStringLiteral("EMPID")).AsString()}});
                  return !used ? QString()
                                       : QStringLiteral("The employee has been assigned to at least one billing record\r"
                                                        "May be you should just mark the employee as NOT enabled");
              },
      })
{
}

namespace {

// A log-in id belongs to one row: the log-in takes one row, and another with the same id would
// never be reached.
void refuseTakenLogin(const Dataset& d)
{
    // Both sides are compared trimmed and in upper case, so "anna " and "ANNA" clash. The row's
    // own ID is left out of the search, otherwise a stored row would collide with itself. Blank
    // ids never clash.
    const QString crmId = d.FieldByName(QStringLiteral("CRMID")).AsString().trimmed();
    if (crmId.isEmpty())
        return;
    CoreReads().First(QStringLiteral("SELECT ID, EMPID, FULLNAME FROM ZYNUSERS WHERE UPPER(TRIM(CRMID)) = :CRMID AND ID <> :ID ROWS 1"),
                      {{QStringLiteral("CRMID"), crmId.toUpper()}, {QStringLiteral("ID"), d.FieldByName(QStringLiteral("ID")).AsInt64()}},
                      [&](const platform::firebird::Query& q) {
                          if (q.Eof())
                              return;
                          const QString empId = q.FieldByName(QStringLiteral("EMPID")).AsString().trimmed();
                          // Thrown before the post, so the row is not stored. The refusal names
                          // the CRMID field along with its text.
                          throw MasterTable::Refusal(
                              QStringLiteral("The Firebird ID \"%1\" is already given to the row with Internal ID %2 (\"%3\", Employee ID %4). "
                                             "Give that row its Employee ID and name instead, or type another Firebird ID.")
                                  .arg(crmId.toUpper(), q.FieldByName(QStringLiteral("ID")).AsString(),
                                       q.FieldByName(QStringLiteral("FULLNAME")).AsString().trimmed(),
                                       empId.isEmpty() ? QStringLiteral("none") : QStringLiteral("\"%1\"").arg(empId))
                                  .toStdString(),
                              QStringLiteral("CRMID"));
                      });
}

} // namespace

// Runs before each post and must read the old log-in id and enabled flag now: after the post the
// stored row already holds the new values. The members it sets are valid for the addServerUser
// call of the same post only.
void TUserList::rememberBeforePost(Dataset& d)
{
    // Comes before the log-in check, which then sees the id as it will be stored. PASSWD is among
    // the fields, so for rows saved here the web user file's digest is made from the upper-case
    // password.
    upperCase(d, {QStringLiteral("CRMID"), QStringLiteral("EMPID"), QStringLiteral("NEXTBILLNO"), QStringLiteral("MOBILEBILL"),
                  QStringLiteral("PASSWD")});
    zeroWhenEmpty(d, {QStringLiteral("OVERHEAD")});
    m_inserting = d.state() == Dataset::State::Insert;
    // Cleared on each post, so a new row never inherits the values of the row saved before it.
    m_crmIdBefore.clear();
    m_enabledBefore = false;
    if (!m_inserting && d.RecNo() >= 0) {
        // the stored row, before this edit
        const QVariant key = d.FieldByName(QStringLiteral("ID")).Value();
        m_crmIdBefore =
            CoreReads().Value(QStringLiteral("SELECT CRMID FROM ZYNUSERS WHERE ID = :ID"), {{QStringLiteral("ID"), key}}).AsString().trimmed();
        m_enabledBefore =
            CoreReads().Value(QStringLiteral("SELECT ENABLED FROM ZYNUSERS WHERE ID = :ID"), {{QStringLiteral("ID"), key}}).AsInteger() == 1;
    }
    // An unchanged log-in id is not checked again. A row whose id already clashes in the table can
    // therefore still be saved with, say, a new name; only a new row or another id is refused.
    if (m_inserting || d.FieldByName(QStringLiteral("CRMID")).AsString().trimmed().compare(m_crmIdBefore, Qt::CaseInsensitive) != 0)
        refuseTakenLogin(d);
}

// Runs after the post, so the employee is already stored when the server user is tried; a failure
// here is shown and does not undo the row. Each way out ends in a Refresh of the row.
void TUserList::addServerUser(Dataset& d)
{
    const QString crmId = d.FieldByName(QStringLiteral("CRMID")).AsString().trimmed();
    const qint64 key = d.FieldByName(QStringLiteral("ID")).AsInt64();
    const bool enabled = d.FieldByName(QStringLiteral("ENABLED")).AsInteger() == 1;
    if (crmId.isEmpty() || !enabled) {
        d.Refresh();
        return;
    }
    grantProgramRole(crmId);
    // Any one of the four conditions is enough. Changing just the name of an employee who was
    // enabled and had the same id meets none of them, so the server is not asked and a user
    // removed there stays removed.
    const bool makesLogin = m_inserting || crmId != m_crmIdBefore || !m_enabledBefore || m_retry.contains(key);
    if (makesLogin) {
        bool added = false;
        try {
            // A server user that exists already is left as it is: no password is set and no
            // message appears. A pending retry is then settled.
            if (FirebirdUserExists(crmId)) {
                m_retry.remove(key);
                d.Refresh();
                return;
            }
            // Starting from false, added covers both ways to fail, a false result and an
            // exception, and both lead to the retry mark.
            added = AddFirebirdUser(crmId, InitialUserPassword(), d.FieldByName(QStringLiteral("FULLNAME")).AsString());
        } catch (const std::exception&) {
            // the server's security service refused: reported below, tried again on the next save
        }
        if (added) {
            m_retry.remove(key);
            ShowFailure(QStringLiteral("The user has been added to the security database\rThe initial password has been set to ") +
                        InitialUserPassword() + QStringLiteral("\r\rThis password should be changed as soon as possible"));
        } else {
            // The mark lives in this object only. While the list exists, the next save of this
            // employee tries again even if nothing about the log-in changed.
            m_retry.insert(key);
            ShowFailure(QStringLiteral("Failed to add user to Firebird security database"));
        }
    }
    d.Refresh();
}

// Every enabled user gets the program's role, whether or not the server user was made here: without
// it the log-in cannot read the company database.
void TUserList::grantProgramRole(const QString& crmId)
{
    // A failure is shown here and not passed on, so addServerUser still goes on to the log-in
    // itself.
    auto& tr = fbData().TransWrite;
    try {
        platform::firebird::InTransaction(tr, [&] { GrantProgramRole(fbData().zynDB, tr, crmId); });
    } catch (const std::exception& e) {
        ShowFailure(QStringLiteral("Failed to give the user %1 the program's role\r\r%2").arg(crmId, QString::fromUtf8(e.what())));
    }
}

QStringList TUserList::WebUserLines()
{
    QStringList lines;
    Dataset& rows = m_data;
    // The walk moves the same dataset the list edits, so the current row is noted and restored
    // afterwards. A negative number means there is no row to return to.
    const int at = rows.RecNo();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString password = rows.FieldByName(QStringLiteral("PASSWD")).AsString().trimmed();
        if (rows.FieldByName(QStringLiteral("ENABLED")).AsInteger() == 1 && !password.isEmpty())
            lines << WebUserLine(rows.FieldByName(QStringLiteral("CRMID")).AsString(), password);
    }
    if (at >= 0)
        rows.MoveTo(at);
    return lines;
}

// The trimmed id stands in front and also goes into the digest, so both must be built from the
// same text. As the digest covers id, realm and password, a change to any of them makes the line
// out of date and the file has to be written again.
QString WebUserLine(const QString& crmId, const QString& password)
{
    const QString realm = QStringLiteral("ZeviZovirev");
    const QString user = crmId.trimmed();
    return user + ':' + realm + ':' + maker::MD5Text(user + ':' + realm + ':' + password.trimmed());
}

QString SaveWebUserFile(QString fileName, const QStringList& lines)
{
    // "users" becomes "users.txt", while "users.dat" keeps its name.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".txt");
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw maker::EZYNError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    for (const QString& line : lines)
        file.write((line + QStringLiteral("\r\n")).toUtf8());
    // Writes are buffered, so a full disk may show only when the buffer is flushed; without this
    // check a cut-off file could be returned as written.
    if (!file.flush())
        throw maker::EZYNError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
    return fileName;
}

// A row posted without a year is dropped again after the post, which makes clearing the year a way
// to remove an entry.
TEmpCommitList::TEmpCommitList()
    : MasterTable({
          .selectSQL = QStringLiteral("SELECT * FROM EMPBILLCOMMIT WHERE USERID = :USERID ORDER BY YEARNO, MONTHNO"),
          .tableName = QStringLiteral("EMPBILLCOMMIT"),
          .keyField = QStringLiteral("ID"),
          .newRow = [this](Dataset& d) { d.SetField(QStringLiteral("USERID"), m_user); },
          .dropAfterPost = [](const Dataset& d) { return d.FieldByName(QStringLiteral("YEARNO")).AsInteger() == 0; },
          .deleteQuestion = QStringLiteral("Delete the selected employee billable commitment entry"),
      })
{
}

// The list is closed before the key changes, so a pending row is finished under the user it was
// entered for. m_user and the parameter have to match, or new rows would belong to another user
// than the one listed.
void TEmpCommitList::SetUser(qint64 userKey)
{
    Close();
    m_user = userKey;
    m_data.SetParam(QStringLiteral("USERID"), userKey);
    Open();
}

QString EnabledEmployeesSQL()
{
    return QStringLiteral("SELECT ID, EMPID, FULLNAME FROM ZYNUSERS WHERE ENABLED = 1 ORDER BY EMPID");
}

// The rate type is part of both join conditions, so a code that exists as activity and as expense
// brings one description, that of its own type. Types other than 1 and 2 show empty texts.
TEmployeeRateList::TEmployeeRateList()
    : MasterTable({
          .selectSQL = QStringLiteral(
              "SELECT R.ID, R.USERID, R.RATETYPE, R.RATEID, R.DEFAULTQTY, R.RATEVALUE, R.OTRATE, R.DEFAULTRATE, "
              "U.EMPID, U.FULLNAME, "
              "CAST(CASE R.RATETYPE WHEN 1 THEN 'Activity' WHEN 2 THEN 'Expense' ELSE '' END AS VARCHAR(8)) AS RATETITLE, "
              "CASE R.RATETYPE WHEN 1 THEN A.ACTIVITYCODE WHEN 2 THEN E.EXPCODE ELSE '' END AS RATECODE, "
              "CASE R.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN E.EXPDESCRIPTION ELSE '' END AS RATETYPEDESCRIPTION, "
              "CASE R.RATETYPE WHEN 1 THEN A.UOM WHEN 2 THEN E.UOM ELSE '' END AS RATEUOM "
              "FROM EMPLOYEERATE R "
              "LEFT JOIN ZYNUSERS U ON U.ID = R.USERID "
              "LEFT JOIN ACTIVITY A ON R.RATETYPE = 1 AND A.ACTIVITYCODE = R.RATEID "
              "LEFT JOIN EXPENSECODE E ON R.RATETYPE = 2 AND E.EXPCODE = R.RATEID "
              "WHERE R.USERID = :USERID ORDER BY R.RATETYPE, R.RATEID"),
          .tableName = QStringLiteral("EMPLOYEERATE"),
          .keyField = QStringLiteral("ID"),
          .generator = QStringLiteral("GEN_EMPLOYEERATE"),
          .newRow =
              [this](Dataset& d) {
                  d.SetField(QStringLiteral("USERID"), m_user);
                  // Quantity and rate start at zero here, and the callback before the post fills
                  // them again in case they were emptied while editing.
                  zeroWhenEmpty(d, {QStringLiteral("DEFAULTQTY"), QStringLiteral("RATEVALUE")});
              },
          .beforePost = [](Dataset& d) { zeroWhenEmpty(d, {QStringLiteral("DEFAULTQTY"), QStringLiteral("RATEVALUE")}); },
          .dropAfterPost = [](const Dataset& d) { return FieldBlank(d, QStringLiteral("RATEID")); },
      })
{
}

bool TEmployeeRateList::LoadRates(qint64 userKey)
{
    // Checked before Close, so a call without a user leaves the rates now open untouched.
    if (userKey == 0)
        return false;
    Close();
    m_user = userKey;
    m_data.SetParam(QStringLiteral("USERID"), userKey);
    Open();
    return true;
}

void TEmployeeRateList::EndUpdate()
{
    Close();
}

QString RateCodeListSQL(int rateType)
{
    return rateType == 1 ? ActivityCodeListSQL() : ExpenseCodeListSQL();
}

QString RateCodeDescription(int rateType, const QString& code)
{
    const QString sql = rateType == 1 ? QStringLiteral("SELECT ACTDESCRIPTION FROM ACTIVITY WHERE ACTIVITYCODE = :CODE")
                                      : QStringLiteral("SELECT EXPDESCRIPTION FROM EXPENSECODE WHERE EXPCODE = :CODE");
    // The code is matched as passed in, without trimming or a change of case.
    return CoreReads().Value(sql, {{QStringLiteral("CODE"), code}}).AsString();
}

} // namespace desktop
