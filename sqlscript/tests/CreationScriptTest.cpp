// A company database made from sqlscript/SQLScript.sql: its layout and the rules its triggers,
// indexes and grants keep.
#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "sqlscript/tests/SchemaFacts.h"
#include "testing/firebird/TempDatabase.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace platform::firebird;
using testing_support::TempDatabase;

namespace {

// The order counts: the update test takes the third name as the time of the last change and the
// fourth as its user.
const char* const kAudit = "CREATEDON CREATEDBY UPDATEDON UPDATEDBY";
// EMLATTACHMENT, TXTBRACKETS and QUICKTXT spell the last two names without the D. The order is the
// same as above, so the same positions work for both lists.
const char* const kAuditShort = "CREATEDON CREATEDBY UPDATEON UPDATEBY";

// One table of the expected layout. Both lists are split at single blanks, so a doubled blank
// inside them would produce an empty column name.
struct TableColumns {
    const char* table;
    // The first name must be a column that identifies a row, because the update test uses it in
    // its WHERE clause.
    const char* columns;
    const char* audit; // the audit columns the table carries, or nullptr
};

// The tables and columns of schema 39.0, key first, including every column an upgrade step adds.
// Besides the listed layout, the base tables of business data carry the four audit columns, and
// ACCDELIVERY carries SALESCODE, which the ledger retrieval writes.
const TableColumns kSchema39[] = {
    {"SYSTEMOPT",
     "ID NEXTBILLNO BILLINGNO CREDITNO DBVERSION APVERSION SHAREDREPORT PDFFOLDER SHAREDDICT TBEMAILADDR "
     "TBCCADDR SMTPSERVER SMTPPORTNO SMTPUSER SMTPPWD SMTPAUTH SMTPSSL SSLVERSION POP3SERVER POP3PORTNO "
     "POP3USERNAME POP3PWD POP3AUTH POP3SSL POP3MSG POP3SUBJECT USEIMAP IMAPFOLDER ACCOUNTSLINK ACCOUNTSDB "
     "ACCOUNTSSERVER ACCOUNTUSER ACCOUNTPWD ACCOUNTPORT WARNJOBNR DEFAULTRATE SMALLBALANCE GLTAXADJ TAXCODE "
     "MSAZPORTNO MSAUTHENDPOINT MSTOKENENDPOINT MSAZCLIENTID MSAZSCRETID OLACCESSTOKEN OLREFRESHTOKEN",
     nullptr},
    {"ZYNUSERS",
     "ID EMPID FULLNAME CRMID PASSWD USERNAME EMAIL ENABLED ACCESSCOUNT CREATED CREATEDTIME LASTACCESS "
     "LASTACCTIME NEXTBILLNO WORKWEEK OVERHEAD MOBILEBILL VWBILLING ALLOWEDADMIN WEBID",
     nullptr},
    {"REPORTS", "REPORTID REPORTNAME REPORTTITLE", nullptr},
    {"USERREPORTS",
     "ID CREATED REPORTTITLE REPORTLOCATION USERREPORT USERID LASTRUN LASTUSER OUTPUTDEST INCMENU", nullptr},
    {"TBLGROUPS", "ID GROUPNAME DESCRIPTION", nullptr},
    {"TBLGRPACCESS", "GROUPNAME GRPPERMISSION", nullptr},
    {"TBLGRPMEMBER", "USERNAME GROUPNAME", nullptr},
    {"TBLPERMISSION", "ID FORMNAME ITEMS ACTIONTYPE PERMISSION", nullptr},
    {"TBLUSERACCESS", "ID LOGINID PERMISSION", nullptr},
    {"BILLING",
     "ID BILLNO EXTREF ACCOUNTNR EMPID RATEID WORKDATE SHOWBILL BILLTYPE BILLCODE BILLABLE BILLED REFERENCE "
     "PROJECTID PROJECTSTAGE TIMESTART TIMEEND MINCHARGE HOURS HOURSNOCHARGE QTY RATE TAXCODE TERMSPAYMENT "
     "BRFDESCR IMGSIGN RATETYPE READYTOBILL OTRATE BILLSEP BILLUNDONE CONTRACTTIME QTYWOFF RATEWOFF COMPAID",
     kAudit},
    {"BILLINGNOTES", "ID NOTES WORKTXT", kAudit},
    {"BILLINGDOCS",
     "ID BILLID BILLNO BILLDATE INVOICENR GOODSTOTAL VATAMOUNT POSTED REVERSED UPDATEDON DOCTYPE NOTTRANSFER "
     "BILLDISCOUNT BILLINFO ALLOCAMOUNT PAIDFLAG ALLOCWOFF ADJUSTTOTAL BILLTOTAL NEWTOTAL INVOICETYPE FREETEXT",
     nullptr},
    {"ACCCUSTOMER",
     "ACCOUNTNR NAME ADDRESS1 ADDRESS2 ADDRESS3 ADDRESS4 ADDRESS5 CONTACT TELEPHONE CELLPHONE FAX EMAIL "
     "SALESCODE RATEID TERMCODE BLOCKED INTERNAL VATNO DOCSCONTACT DOCSEMAIL NOOTHRS GRPACCOUNT GRPCODE FIXEDFEE",
     kAudit},
    {"ACCDELIVERY",
     "ACCOUNTNR DELCODE NAME ADDRESS1 ADDRESS2 ADDRESS3 ADDRESS4 ADDRESS5 CONTACT TELEPHONE FAX CELLPHONE "
     "EMAIL SALESCODE",
     kAudit},
    {"ACCGLCODES", "GLCODE GLDESCRIPTION BLOCKED INTERNAL", kAudit},
    {"ACCPRODUCT", "ITEMCODE DESCRIPTION BLOCKED INTERNAL", kAudit},
    {"ACCTAXCODES", "TAXCODE TAXDESCR TAXRATE TAXSTART TAXEND INTERNAL EXTCODE DEFAULTTAX", kAudit},
    {"TERMCODES", "ID TERMTYPE TERMDAYS TERMPERCENT", kAudit},
    {"ACTIVITY",
     "ACTIVITYCODE ACTDESCRIPTION UOM BILLTYPE BILLABLE TAXCODE ACTLINKTO ACTLINKCODE BLOCKED CALLOUT "
     "DEFAULTRATE",
     kAudit},
    {"EXPENSECODE", "EXPCODE EXPDESCRIPTION UOM TAXCODE EXPLINKTO EXPLINKCODE BLOCKED", kAudit},
    {"ADMINCODE", "ADMINCODE DESCRIPTION UOM BLOCKED", kAudit},
    {"RATECODE", "RATEID DESCRIPTION BLOCKED", kAudit},
    {"ACTIVITYRATE",
     "ID RATEID ACTIVITYCODE RATE OTRATE OTTYPE OVERRIDE CHARGEUNIT MINCHARGE BILLTYPE BILLSEPERATE TERMCODE "
     "BLOCKED",
     kAudit},
    {"EXPENSERATE", "ID RATEID EXPCODE RATE BILLABLE BLOCKED", kAudit},
    {"CUSTOMERRATE", "ID ACCOUNTNR EMPID RATETYPE RATEID RATEVALUE DEFAULTQTY HRMIN HRMAX OTRATE DEFAULTBILL",
     kAudit},
    {"EMPLOYEERATE", "ID USERID RATETYPE RATEID RATEVALUE OTRATE DEFAULTQTY DEFAULTRATE", kAudit},
    {"EMPBILLCOMMIT", "ID USERID YEARNO MONTHNO COMMITBILLABLE", kAudit},
    {"CUSTCONTRACT",
     "ID ACCOUNTNR CONTRACTTYPE EMPID BILLABLE BILLHIGH RATEDEFAULT RATEOVERHRS CONTRACTSTART CONTRACTEND "
     "BLOCKED",
     kAudit},
    {"CONTRACTCODES", "ID CONTRACTID ACTIVITYCODE ACTIVITYTYPE", kAudit},
    {"CONTRACTHEADER", "ID ACCOUNTNO CONTRACTTXT FEE HOURS EXCLCALLOUT CALLOUTZERO EXPIREDATE TAXCODE", kAudit},
    {"CONTRACTLINES", "ID HEADERID HRSSTART HRSEND RATETOUSE", kAudit},
    {"PROJECTS",
     "ID ACCOUNTNR PROJECTCODE PROJECTTITLE STARTDATE EXPEND ACTUALEND BUDGETHRS BUDGETVALUE ACTUALHRS "
     "ACTUALVALUE NOCHARGEHRS NOCHARGEVALUE NOBILLHRS NOBILLVALUE COMPLETE",
     kAudit},
    {"PROJECTSTAGE",
     "ID PROJECTID STAGECODE STAGETITLE STARTDATE EXPEND ACTUALEND BUDGETHRS BUDGETVALUE ACTUALHRS "
     "ACTUALVALUE NOCHARGEHRS NOCHARGEVALUE NOBILLHRS NOBILLVALUE COMPLETE",
     kAudit},
    {"PROJECTMEMO", "ID NOTES", kAudit},
    {"PROJECTSTAGEMEMO", "ID NOTES", kAudit},
    {"PROJECTTEMPLATE",
     "ID ACCOUNTNR PROJECTCODE PROJECTTITLE STARTDATE EXPEND ACTUALEND BUDGETHRS BUDGETVALUE ACTUALHRS "
     "ACTUALVALUE NOCHARGEHRS NOBILLHRS NOCHARGEVALUE NOBILLVALUE COMPLETE",
     kAudit},
    {"PROJECTTEMPLATESTAGE",
     "ID PROJECTID STAGECODE STAGETITLE STARTDATE EXPEND ACTUALEND BUDGETHRS BUDGETVALUE ACTUALHRS "
     "ACTUALVALUE NOCHARGEHRS NOBILLHRS NOCHARGEVALUE NOBILLVALUE COMPLETE",
     kAudit},
    {"PROJECTTEMPLATEMEMO", "ID NOTES", kAudit},
    {"PROJECTTEMPLATESTAGEMEMO", "ID NOTES", kAudit},
    {"CALENDAR", "ID CALDATE HOLIDAYINFO YEARNO", kAudit},
    {"WORKWEEK",
     "ID DESCRIPTION DAY01 DAY02 DAY03 DAY04 DAY05 DAY06 DAY07 DAY01START DAY02START DAY03START DAY04START "
     "DAY05START DAY06START DAY07START DAY01END DAY02END DAY03END DAY04END DAY05END DAY06END DAY07END "
     "WORKHOURS DEDUCTTIME BLOCKED",
     kAudit},
    {"WORKOUTHOURS", "ID WORKWEEK DAYNO HRSSTART HRSEND", kAudit},
    {"EMAILSEND", "ID ATTACHFILE ACCOUNT RECTYPE EMAILSENT EMAILDATE EMLATTACHMENT", kAudit},
    {"EMAILMSG", "RECTYPE MSGSUBJECT MSGTEXT", kAudit},
    {"EMLATTACHMENT", "MAINID SUBID DETAILS ATTACHMENT BLOCKED", kAuditShort},
    {"EMAILPROCESS", "ID EMAILTXT FLDNAME INCLUDE", kAudit},
    {"EMAILTS",
     "ID TSID ACCOUNTNR EMPID RATEID WORKDATE BILLTYPE BILLABLE RATETYPE REFERENCE PROJECTID PROJECTSTAGE "
     "TIMESTART TIMEEND HOURS NOCHARGE QTY EMAILRECEIVED EMAILPROCESSED PROCESSTIME METHOD",
     kAudit},
    {"EMAILTSNOTES", "ID NOTES ORGEMAIL", kAudit},
    {"TXTBRACKETS", "ID BRACKETNAME ORDERSEQ BLOCKED", kAuditShort},
    {"QUICKTXT", "ID TEXTCODE BRACKETID ORDERSEQ", kAuditShort},
};

// One trigger rule: a row inserted without this key gets it from this generator. Generators may be
// shared: PROJECTTEMPLATE draws from the one of PROJECTS, and PROJECTTEMPLATESTAGE from the one of
// PROJECTSTAGE, so numbers in one table can skip those used in the other.
struct KeyTrigger {
    const char* table;
    // Usually ID, but EMLATTACHMENT draws its MAINID.
    const char* key;
    const char* generator;
};

// Every table whose key a before-insert trigger draws from a generator.
const KeyTrigger kKeyTriggers[] = {
    {"ZYNUSERS", "ID", "GEN_ZYNUSERS"},
    {"BILLING", "ID", "GEN_BILLING"},
    {"BILLINGDOCS", "ID", "GEN_BILLINGDOCS"},
    {"TERMCODES", "ID", "GEN_TERMCODES"},
    {"ACTIVITYRATE", "ID", "GEN_ACTIVITYRATE"},
    {"EXPENSERATE", "ID", "GEN_EXPENSERATE"},
    {"CUSTOMERRATE", "ID", "GEN_CUSTOMERRATE"},
    {"EMPLOYEERATE", "ID", "GEN_EMPLOYEERATE"},
    {"EMPBILLCOMMIT", "ID", "GEN_EMPBILLCOMMIT"},
    {"CUSTCONTRACT", "ID", "GEN_CUSTCONTRACT"},
    {"CONTRACTCODES", "ID", "GEN_CUSTCONTRACTCODE"},
    {"CONTRACTHEADER", "ID", "GEN_CONTRACTHEADER"},
    {"CONTRACTLINES", "ID", "GEN_CONTRACTLINES"},
    {"PROJECTS", "ID", "GEN_PROJECTS"},
    {"PROJECTSTAGE", "ID", "GEN_PROJECTSTAGE"},
    {"PROJECTTEMPLATE", "ID", "GEN_PROJECTS"},
    {"PROJECTTEMPLATESTAGE", "ID", "GEN_PROJECTSTAGE"},
    {"CALENDAR", "ID", "GEN_CALENDAR"},
    {"WORKWEEK", "ID", "GEN_WORKWEEK"},
    {"WORKOUTHOURS", "ID", "GEN_OUTHOURS"},
    {"EMAILSEND", "ID", "GEN_EMAILSEND"},
    {"EMLATTACHMENT", "MAINID", "GEN_EMAILATTACHMENT"},
    {"EMAILPROCESS", "ID", "GEN_EMAILPROCESS"},
    {"EMAILTS", "ID", "GEN_EMAILTS"},
    {"TXTBRACKETS", "ID", "GEN_TXTBRACKET"},
};

// Gives each test a company database of its own, since GoogleTest builds a new fixture object per
// test. Tests may therefore commit rows and advance generators without disturbing one another, and
// may rely on generators that have not been used yet.
class CreationScript : public ::testing::Test {
protected:
    void SetUp() override { temp.connect(db); }

    // Declared before db on purpose of order: members are destroyed in reverse, so the connection
    // object goes before the database it is connected to.
    TempDatabase temp = TempDatabase::Company();
    Database db;
};

} // namespace

// Compares the complete layout in both directions, so a table or column added to the script fails
// here until the expected table lists it too.
TEST_F(CreationScript, HasExactlyTheTablesAndColumnsOfSchema39)
{
    sqlscript::Layout expected;
    for (const auto& t : kSchema39) {
        QStringList columns = QString::fromLatin1(t.columns).split(' ');
        if (t.audit)
            columns += QString::fromLatin1(t.audit).split(' ');
        // Sorting takes the declaration order out of the comparison; ReadLayout has to deliver its
        // column names sorted in the same way.
        columns.sort();
        expected.insert(QString::fromLatin1(t.table), columns);
    }
    const sqlscript::Layout actual = sqlscript::ReadLayout(db);
    // The lists of names must be equal, which catches an extra table as well as an absent one. The
    // loop below walks through the expected tables and would not notice an extra one.
    EXPECT_EQ(actual.keys(), expected.keys());
    // For a table absent from the database value() gives an empty list, so the failure is reported
    // under that table's name.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(CreationScript, EveryColumnIsDeclaredThroughANamedDomain)
{
    Transaction tr(db, TransactionKind::Read);
    // Firebird creates a domain with a name beginning RDB$ when a column is declared with a bare
    // type, so such a source marks a column without a named domain. COALESCE makes a null system
    // flag count as a user table.
    Query q(db, tr,
            "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) AS COL "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
            "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND RF.RDB$FIELD_SOURCE STARTING WITH 'RDB$'");
    QStringList anonymous;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        anonymous << q.FieldByName("COL").AsString();
    // The names are collected first, so one failure message lists all offending columns together.
    EXPECT_TRUE(anonymous.isEmpty()) << anonymous.join(", ").toStdString();

    // Flags are small integers of the BOOLEAN domain; money is exact to the cent, rates to a thousandth.
    const struct {
        const char* table;
        const char* column;
        const char* domain;
    } samples[] = {{"BILLING", "BILLED", "BOOLEAN"},          {"ZYNUSERS", "ENABLED", "BOOLEAN"},
                   {"BILLING", "ID", "NOID"},                 {"BILLING", "QTY", "MONEYVALUE"},
                   {"EMAILSEND", "ID", "RECID"},              {"EMLATTACHMENT", "ATTACHMENT", "STR_1000"},
                   {"SYSTEMOPT", "OLACCESSTOKEN", "MEMOFLD"}, {"CONTRACTHEADER", "EXPIREDATE", "DATEVALUE"},
                   {"ACCTAXCODES", "TAXRATE", "PERCENTVALUE"}, {"TERMCODES", "TERMPERCENT", "PERCENTVALUE"}};
    for (const auto& s : samples) {
        // The catalogue pads names with blanks, hence the TRIM before the comparison. Table and
        // column can be parameters here because they are compared as data and not used as
        // identifiers.
        Query d(db, tr,
                "SELECT TRIM(RDB$FIELD_SOURCE) AS DOM FROM RDB$RELATION_FIELDS "
                "WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C");
        d.SetParam("T", s.table);
        d.SetParam("C", s.column);
        d.ExecQuery();
        EXPECT_EQ(d.FieldByName("DOM").AsString().toStdString(), s.domain) << s.table << "." << s.column;
    }
}

// Inserts one row per table and compares the key it received with the generator's current value.
TEST_F(CreationScript, InsertTriggersDrawMissingKeysFromTheirGenerators)
{
    for (const auto& k : kKeyTriggers) {
        SCOPED_TRACE(k.table);
        // A transaction per table keeps the rows of one case apart from the next, and the trace
        // names the table when a check fails.
        Transaction tr(db, TransactionKind::Write);
        const QVariant key = sqlscript::InsertMinimalRow(db, tr, k.table, {k.key}, k.key);
        // GEN_ID with a step of 0 reads the generator without moving it, so the value is still the
        // one the trigger drew. A generator name cannot be a parameter, so it is put into the
        // text.
        Query gen(db, tr, QStringLiteral("SELECT GEN_ID(%1, 0) AS V FROM RDB$DATABASE").arg(k.generator));
        gen.ExecQuery();
        const qint64 current = gen.FieldByName("V").AsInt64();
        // An unused generator stands at 0, so a value above 0 shows that the insert drew from it.
        EXPECT_GT(current, 0);
        // Comparing as text works for key columns of different types.
        EXPECT_EQ(key.toString().toStdString(), std::to_string(current));
        tr.Commit();
    }
}

TEST_F(CreationScript, QueueAndHolidayRowsInsertedWithoutKeysGetTheNextGeneratorValue)
{
    Transaction tr(db, TransactionKind::Write);
    // The generator of a new database stands at 0. Moving it by 41 makes the insert draw 42,
    // although the table is still empty and a row count would give 1.
    db.GenId("GEN_EMAILSEND", 41); // keys are the generator's next value, not a count of rows
    Query mail(db, tr, "INSERT INTO EMAILSEND (ATTACHFILE, ACCOUNT, RECTYPE, EMAILSENT) "
                       "VALUES (:F, :A, 1, 0) RETURNING ID");
    mail.SetParam("F", "/pdf/BI000001.pdf");
    mail.SetParam("A", "ACC001");
    mail.ExecQuery();
    // The key is read as text here, whereas the holiday's key below is read as a number.
    EXPECT_EQ(mail.FieldByName("ID").AsString().toStdString(), "42");

    Query holiday(db, tr, "INSERT INTO CALENDAR( HOLIDAYINFO, CALDATE, YEARNO ) "
                          "VALUES( :HOLIDAYINFO, :CALDATE, :YEARNO ) RETURNING ID");
    holiday.SetParam("HOLIDAYINFO", "Heritage Day");
    holiday.SetParam("CALDATE", QDate(2026, 9, 24));
    holiday.SetParam("YEARNO", 2026);
    holiday.ExecQuery();
    // Nothing has drawn from the calendar generator in this database before, so the first key is
    // 1. The step of 41 above belongs to another generator and must not show here.
    EXPECT_EQ(holiday.FieldByName("ID").AsInt64(), 1);
    tr.Commit();
}

// Walks through the tables with audit columns, inserts a row into each and updates it with false
// stamps, which the update trigger has to replace.
TEST_F(CreationScript, EveryUpdateStampsTheAuditColumnsOfItsTable)
{
    for (const auto& t : kSchema39) {
        if (!t.audit)
            continue;
        SCOPED_TRACE(t.table);
        const QStringList audit = QString::fromLatin1(t.audit).split(' ');
        // The key is the first name of the column list, for example ACCOUNTNR for ACCCUSTOMER and
        // RECTYPE for EMAILMSG.
        const QString key = QString::fromLatin1(t.columns).section(' ', 0, 0);
        Transaction tr(db, TransactionKind::Write);
        const QVariant id = sqlscript::InsertMinimalRow(db, tr, t.table, {});
        // The statement tries to set the stamp itself; the trigger's values win.
        Query upd(db, tr,
                  QStringLiteral("UPDATE %1 SET %2 = :OLD, %3 = 'SOMEONE' WHERE %4 = :ID")
                      .arg(t.table, audit[2], audit[3], key));
        upd.SetParam("OLD", QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
        upd.SetParam("ID", id);
        upd.ExecQuery();
        // Exactly one row must be hit; with none, the checks below would say nothing about the
        // trigger.
        EXPECT_EQ(upd.RowsAffected(), 1);
        // The aliases give both spellings of the stamp columns one name to read. They end in an
        // underscore because ON and BY are reserved words in SQL.
        Query sel(db, tr, QStringLiteral("SELECT %1 AS ON_, %2 AS BY_ FROM %3 WHERE %4 = :ID")
                              .arg(audit[2], audit[3], t.table, key));
        sel.SetParam("ID", id);
        sel.ExecQuery();
        // The statement wrote the year 2001, so a year after 2020 can only come from the trigger.
        EXPECT_GT(sel.FieldByName("ON_").AsDateTime().date().year(), 2020);
        // The stamp must be the connected user and not the 'SOMEONE' of the statement.
        EXPECT_EQ(sel.FieldByName("BY_").AsString(), TempDatabase::user()) << "stamped by";
        tr.Commit();
    }
}

TEST_F(CreationScript, EntryStampMovesOnWithEveryUpdate)
{
    Transaction tr(db, TransactionKind::Write);
    Query ins(db, tr, "INSERT INTO BILLING (ACCOUNTNR, QTY) VALUES ('ACC001', 1) RETURNING ID, UPDATEDON");
    ins.ExecQuery();
    const qint64 id = ins.FieldByName("ID").AsInt64();
    // Inserting leaves the update stamp null, so a row that was never changed can be told from one
    // that was.
    EXPECT_TRUE(ins.FieldByName("UPDATEDON").IsNull());
    // The row is committed before the first save, so the saves work on a stored row, as a later
    // edit would.
    tr.Commit();

    // The timesheet compares the stamp it read with the stored one: each later save must store a
    // stamp no earlier than the last, and a save after a pause a strictly later one.
    auto save = [&] {
        // Setting QTY to itself changes no figure, but it is still an update and fires the
        // trigger. RETURNING gives the stamp the trigger stored, without a second query.
        Query upd(db, tr, "UPDATE BILLING SET QTY = QTY WHERE ID = :ID RETURNING UPDATEDON, UPDATEDBY");
        upd.SetParam("ID", id);
        upd.ExecQuery();
        const QDateTime stamp = upd.FieldByName("UPDATEDON").AsDateTime();
        EXPECT_EQ(upd.FieldByName("UPDATEDBY").AsString(), TempDatabase::user()) << "stamped by";
        // Each save is committed before the next, so successive stamps come from separate
        // transactions.
        tr.Commit();
        return stamp;
    };
    const QDateTime first = save();
    // The test must stop here on an invalid stamp: two invalid times compare as equal, and the
    // loop below would not end.
    ASSERT_TRUE(first.isValid());
    QDateTime later = save();
    // The loop ends as soon as the stamps differ in either direction, so the check after it still
    // catches a stamp that went backwards.
    while (later == first) // the clock ticks in milliseconds
        later = save();
    EXPECT_GT(later, first);
}

// A document is paid when its allocation reaches goods plus tax, here 100 + 15 = 115. A missing
// figure makes that comparison unknown, and the flag must then be 0. The first part checks this on
// insert, the second on updates of one row.
TEST_F(CreationScript, PaidFlagFollowsAllocationsOnInsertAndUpdate)
{
    const struct {
        // QVariant instead of a number lets a case pass null, which must not be treated like the
        // zero of the last case.
        QVariant goods, vat, alloc;
        int paid;
    } cases[] = {
        {100.0, 15.0, QVariant(), 0},    // nothing allocated yet
        {100.0, 15.0, 115.0, 1},         // exactly covered
        {100.0, 15.0, 114.99, 0},        // one cent short
        {100.0, 15.0, 200.0, 1},         // over-allocated
        {100.0, QVariant(), 500.0, 0},   // no tax figure: not known to be paid
        {QVariant(), 15.0, 500.0, 0},    // no goods figure
        {0.0, 0.0, 0.0, 1},              // nothing due
    };
    Transaction tr(db, TransactionKind::Write);
    for (const auto& c : cases) {
        // The cases insert rows with the same BILLID and BILLNO, so the test also depends on the
        // table accepting such repeats. Each case reads its own row through RETURNING.
        Query ins(db, tr, "INSERT INTO BILLINGDOCS (BILLID, BILLNO, GOODSTOTAL, VATAMOUNT, ALLOCAMOUNT, PAIDFLAG) "
                          "VALUES (1, 'BI000001', :G, :V, :A, :P) RETURNING PAIDFLAG");
        ins.SetParam("G", c.goods);
        ins.SetParam("V", c.vat);
        ins.SetParam("A", c.alloc);
        ins.SetParam("P", 1 - c.paid); // whatever a writer passes, the trigger decides
        ins.ExecQuery();
        EXPECT_EQ(ins.FieldByName("PAIDFLAG").AsInteger(), c.paid)
            << c.goods.toString().toStdString() << " " << c.vat.toString().toStdString() << " "
            << c.alloc.toString().toStdString();
    }

    // A payment arrives, then a reallocation lowers it again.
    Query ins(db, tr, "INSERT INTO BILLINGDOCS (BILLID, GOODSTOTAL, VATAMOUNT) VALUES (2, 100, 15) RETURNING ID");
    // The insert names no allocation, so the row starts out as not paid.
    ins.ExecQuery();
    const qint64 id = ins.FieldByName("ID").AsInt64();
    // The flag has to move both ways: 115 covers the total, 50 takes the flag back, and 115 sets
    // it again.
    for (const auto& [alloc, paid] : {std::pair{115.0, 1}, std::pair{50.0, 0}, std::pair{115.0, 1}}) {
        // The statement changes just the allocation, so the trigger must take goods and tax from
        // the stored row.
        Query upd(db, tr, "UPDATE BILLINGDOCS SET ALLOCAMOUNT = :A WHERE ID = :ID RETURNING PAIDFLAG");
        upd.SetParam("A", alloc);
        upd.SetParam("ID", id);
        upd.ExecQuery();
        EXPECT_EQ(upd.FieldByName("PAIDFLAG").AsInteger(), paid) << alloc;
    }
    tr.Commit();
}

// The write-off is added to the allocation before the comparison with 115: 100 + 14.99 = 114.99 is
// short, while 115.4 - 0.4 = 115 is enough. A null write-off counts as nothing, but a null
// allocation keeps the document open even when the write-off alone reaches the total.
TEST_F(CreationScript, PaidFlagCountsTheSmallBalanceWriteOff)
{
    const struct {
        QVariant alloc, woff;
        int paid;
    } cases[] = {
        {100.0, 15.0, 1},       // the rest written off
        {100.0, 14.99, 0},      // a cent still open
        {115.4, -0.4, 1},       // over-allocated, the excess written back
        {115.4, -0.41, 0},      // written back below the total
        {QVariant(), 115.0, 0}, // no allocation at all: not known to be paid
        {115.0, QVariant(), 1}, // no write-off
    };
    Transaction tr(db, TransactionKind::Write);
    // One row serves all cases, since the rule depends on the figures after the update and not on
    // earlier ones.
    Query ins(db, tr, "INSERT INTO BILLINGDOCS (BILLID, GOODSTOTAL, VATAMOUNT) VALUES (3, 100, 15) RETURNING ID");
    ins.ExecQuery();
    const qint64 id = ins.FieldByName("ID").AsInt64();
    for (const auto& c : cases) {
        // Both amounts are set each time, null included, so nothing of the previous case stays
        // behind in the row.
        Query upd(db, tr, "UPDATE BILLINGDOCS SET ALLOCAMOUNT = :A, ALLOCWOFF = :W WHERE ID = :ID RETURNING PAIDFLAG");
        upd.SetParam("A", c.alloc);
        upd.SetParam("W", c.woff);
        upd.SetParam("ID", id);
        upd.ExecQuery();
        EXPECT_EQ(upd.FieldByName("PAIDFLAG").AsInteger(), c.paid)
            << c.alloc.toString().toStdString() << " " << c.woff.toString().toStdString();
    }
    tr.Commit();
}

TEST_F(CreationScript, NewDocumentRowsReadAsOpenInvoicesAndUnsetFlagsAsZero)
{
    Transaction tr(db, TransactionKind::Write);
    // BILLID is the one column given, so the returned values come from the schema's defaults or
    // triggers. Code that inserts a document may leave these columns out and rely on them.
    Query ins(db, tr, "INSERT INTO BILLINGDOCS (BILLID) VALUES (7) "
                      "RETURNING POSTED, NOTTRANSFER, REVERSED, DOCTYPE, INVOICETYPE");
    ins.ExecQuery();
    EXPECT_EQ(ins.FieldByName("POSTED").AsInteger(), 0);
    EXPECT_EQ(ins.FieldByName("NOTTRANSFER").AsInteger(), 0);
    EXPECT_EQ(ins.FieldByName("REVERSED").AsInteger(), 0);
    EXPECT_EQ(ins.FieldByName("DOCTYPE").AsInteger(), 103);
    EXPECT_EQ(ins.FieldByName("INVOICETYPE").AsInteger(), 1);

    Query bracket(db, tr, "INSERT INTO TXTBRACKETS (BRACKETNAME) VALUES ('General') RETURNING BLOCKED, ORDERSEQ");
    bracket.ExecQuery();
    // Null is ruled out separately, because a condition such as BLOCKED = 0 does not match a null
    // flag in SQL.
    EXPECT_FALSE(bracket.FieldByName("BLOCKED").IsNull());
    EXPECT_EQ(bracket.FieldByName("BLOCKED").AsInteger(), 0);
    EXPECT_EQ(bracket.FieldByName("ORDERSEQ").AsInteger(), 0);

    Query settings(db, tr, "INSERT INTO SYSTEMOPT (ID, DBVERSION) VALUES (1, '39.0') RETURNING WARNJOBNR");
    settings.ExecQuery();
    // This setting starts at 1, unlike the flags above, which start at 0.
    EXPECT_EQ(settings.FieldByName("WARNJOBNR").AsInteger(), 1);
    // The rows served just to read the defaults and are not kept.
    tr.Rollback();
}

// The unique index covers user, year and month together: a row is refused when all three match,
// and accepted when one of them differs.
TEST_F(CreationScript, SecondCommitmentForTheSameUserAndMonthIsRefused)
{
    Transaction tr(db, TransactionKind::Write);
    // Despite its name, this inserts a commitment and does not end the transaction, so all five
    // rows are tried within tr.
    auto commit = [&](int user, int year, int month) {
        Query q(db, tr, "INSERT INTO EMPBILLCOMMIT (USERID, YEARNO, MONTHNO, COMMITBILLABLE) "
                        "VALUES (:U, :Y, :M, 120)");
        q.SetParam("U", user);
        q.SetParam("Y", year);
        q.SetParam("M", month);
        q.ExecQuery();
    };
    // This is the row the last call repeats. The three calls after it change one part of the key
    // each and must pass; an exception there would fail the test, as they stand outside the try
    // block.
    commit(1, 2026, 3);
    commit(1, 2026, 4); // another month
    commit(2, 2026, 3); // another user
    commit(1, 2027, 3); // another year
    try {
        commit(1, 2026, 3);
        // Reached when the insert went through. FAIL leaves the test at once, so the rollback
        // below is not run in that case.
        FAIL() << "duplicate commitment accepted";
    } catch (const FbError& e) {
        // The index name in the message shows that this index refused the row and not some other
        // rule of the table.
        EXPECT_TRUE(e.message().contains("IDX_EMPBILLCOMMIT02")) << e.message().toStdString();
    }
    tr.Rollback();
}

// Reads the rights from the system tables, one result row per user table, and then tries the
// refusal with a real login.
TEST_F(CreationScript, TablesAreGrantedToTheProgramRoleAndNotToPublic)
{
    Transaction tr(db, TransactionKind::Read);
    // S, I, U and D are Firebird's codes for select, insert, update and delete, and user type 13
    // is a role. DISTINCT keeps a right recorded twice from hiding one that is absent. Requiring
    // grant option 0 leaves out rights the role could pass on, so a table granted with that option
    // falls below 4.
    Query q(db, tr,
            "SELECT TRIM(R.RDB$RELATION_NAME) AS T, "
            "  (SELECT COUNT(DISTINCT P.RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES P "
            "   WHERE P.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND P.RDB$USER = 'ZYN719_USER' "
            "   AND P.RDB$USER_TYPE = 13 AND P.RDB$PRIVILEGE IN ('S','I','U','D') "
            "   AND P.RDB$GRANT_OPTION = 0) AS ROLE_RIGHTS, "
            "  (SELECT COUNT(*) FROM RDB$USER_PRIVILEGES P "
            "   WHERE P.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND P.RDB$USER = 'PUBLIC') AS PUBLIC_RIGHTS "
            "FROM RDB$RELATIONS R WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0");
    int tables = 0;
    // The counter advances together with the query, so it holds the number of rows once the loop
    // ends.
    for (q.ExecQuery(); !q.Eof(); q.Next(), ++tables) {
        const std::string table = q.FieldByName("T").AsString().toStdString();
        EXPECT_EQ(q.FieldByName("ROLE_RIGHTS").AsInteger(), 4) << table;
        EXPECT_EQ(q.FieldByName("PUBLIC_RIGHTS").AsInteger(), 0) << table;
    }
    // An empty result would pass the loop without a single check, so the number is compared with
    // the expected layout. Views are relations too, so adding one to the script would change this
    // number.
    EXPECT_EQ(tables, int(std::size(kSchema39)));

    // A login without the role reaches nothing.
    Database other;
    // The connection stands outside the expected exception: logging in has to work, and it is the
    // reading of the table that must fail.
    other.Connect(temp.path(), "INTRUDER", "x");
    Transaction otr(other, TransactionKind::Read);
    Query peek(other, otr, "SELECT COUNT(*) FROM BILLING");
    EXPECT_THROW(peek.ExecQuery(), FbError);
}

// A report's select may call the database's procedures and functions, and runs with the rights of
// whoever runs the report: the schema has none, and a user of the program's role can make none.
TEST_F(CreationScript, HasNoRoutinesAndTheProgramRoleCanCreateNone)
{
    // The lines of ReadObjects are judged by their first word, which names the kind of object.
    for (const QString& line : sqlscript::ReadObjects(db))
        EXPECT_FALSE(line.startsWith("PROCEDURE") || line.startsWith("FUNCTION") || line.startsWith("PACKAGE")) << line.toStdString();
    {
        Transaction tr(db, TransactionKind::Write);
        // In Firebird a grant takes effect on commit, so this block has to finish before ACME01
        // logs in with the role.
        Query(db, tr, "GRANT ZYN719_USER TO ACME01").ExecQuery();
        tr.Commit();
    }
    Database user;
    // The role is named in the login, because being granted a role does not by itself put its
    // rights to use in a session.
    user.Connect(temp.path(), "ACME01", "x", "ZYN719_USER");
    // The texts have to stay valid Firebird statements, since a syntax error would raise the same
    // exception type as a refused right. The three cover the kinds of routine a select could call,
    // directly or through a package.
    for (const char* ddl : {"CREATE PROCEDURE PLANTED RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END",
                            "CREATE FUNCTION PLANTED RETURNS INTEGER AS BEGIN RETURN 1; END",
                            "CREATE PACKAGE PLANTED AS BEGIN FUNCTION F RETURNS INTEGER; END"}) {
        // Each statement gets its own transaction, so a refused one is rolled back before the next
        // is tried.
        Transaction tr(user, TransactionKind::Write);
        EXPECT_THROW(Query(user, tr, ddl).ExecQuery(), FbError) << ddl;
        tr.Rollback();
    }
}
