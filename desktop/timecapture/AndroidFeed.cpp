/*
 * Builds a PHP page that answers a request's id with one list of billing data as JSON. The table
 * kLists drives it: writeCase runs each list's select and writes one Case, rowObject turns a row
 * into a JSON object, and member escapes names and values. BuildAndroidFeed puts the page together
 * in memory and WriteAndroidFeed saves it. The rows are fixed text in the page, so changes in the
 * database show only after it is written again.
 */
#include "desktop/timecapture/AndroidFeed.h"

#include "desktop/core/ufbData.h"
#include "maker/EZYNError.h"
#include "platform/firebird/Query.h"

#include <QSaveFile>
#include <QStringList>

namespace desktop {

using platform::firebird::Query;

namespace {

// Between rows this falls inside the PHP string and so reaches the JSON, where it is mere white
// space.
const QString kEol = QStringLiteral("\r\n");

// How a list's rows become objects.
enum class Shape {
    // Taken by position: the select must give the code first and the name second.
    CodeList,  // {"code":..,"name":..}, both with blanks cut
    // The trimming goes by position too, so ACCOUNTNR and NAME must stay the first two columns.
    Customers, // the columns by name; account number and name with blanks cut
    Columns,   // the columns by name, as stored
};

// The id becomes the Case label and the name the key of the JSON array. Both are written
// unescaped, so they must hold no quotes or backslashes.
struct FeedList {
    const char* id;
    const char* name;
    Shape shape;
    const char* sql;
};

// In the order of the page. A NULL BLOCKED or COMPLETE keeps a row out under either test.
const FeedList kLists[] = {
    {"1", "employee", Shape::CodeList, "SELECT EMPID, FULLNAME FROM ZYNUSERS WHERE ENABLED = 1 ORDER BY EMPID"},
    {"101", "Activity", Shape::CodeList, "SELECT ACTIVITYCODE, ACTDESCRIPTION FROM ACTIVITY WHERE BLOCKED = 0 ORDER BY ACTIVITYCODE"},
    {"102", "Expense", Shape::CodeList, "SELECT EXPCODE, EXPDESCRIPTION FROM EXPENSECODE WHERE BLOCKED = 0 ORDER BY EXPCODE"},
    {"103", "Admin", Shape::CodeList, "SELECT ADMINCODE, DESCRIPTION FROM ADMINCODE WHERE BLOCKED = 0 ORDER BY ADMINCODE"},
    {"400", "customers", Shape::Customers,
     "SELECT ACCOUNTNR, NAME, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, ADDRESS5, CONTACT, TELEPHONE, FAX, CELLPHONE, EMAIL, RATEID, "
     "SALESCODE FROM ACCCUSTOMER WHERE BLOCKED <> 1 ORDER BY ACCOUNTNR"},
    {"401", "activityrate", Shape::Columns,
     "SELECT ID, ACTIVITYCODE, RATEID, RATE, OTRATE, OVERRIDE, CHARGEUNIT, MINCHARGE, TERMCODE FROM ACTIVITYRATE WHERE BLOCKED <> 1 "
     "ORDER BY ACTIVITYCODE"},
    {"402", "expenserate", Shape::Columns, "SELECT ID, EXPCODE, RATEID, RATE FROM EXPENSERATE WHERE BLOCKED <> 1 ORDER BY EXPCODE"},
    {"403", "employeerate", Shape::Columns,
     "SELECT ID, USERID, RATETYPE, RATEID, RATEVALUE, OTRATE, DEFAULTQTY FROM EMPLOYEERATE ORDER BY ID, USERID, RATEID"},
    {"404", "projects", Shape::Columns,
     "SELECT ID, ACCOUNTNR, PROJECTCODE, PROJECTTITLE, STARTDATE, EXPEND FROM PROJECTS WHERE COMPLETE <> 1 "
     "ORDER BY ACCOUNTNR, PROJECTCODE"},
    {"405", "projectstage", Shape::Columns,
     "SELECT ID, PROJECTID, STAGECODE, STAGETITLE, STARTDATE, EXPEND FROM PROJECTSTAGE WHERE COMPLETE <> 1 "
     "ORDER BY PROJECTID, STAGECODE"},
    {"406", "ratecode", Shape::Columns, "SELECT RATEID, DESCRIPTION FROM RATECODE WHERE BLOCKED <> 1 ORDER BY RATEID"},
    {"407", "taxcode", Shape::Columns,
     "SELECT TAXCODE, TAXDESCR, TAXSTART, TAXEND, TAXRATE FROM ACCTAXCODES WHERE TAXEND >= :TODAY ORDER BY TAXCODE"},
    {"408", "customerrate", Shape::Columns,
     "SELECT ID, ACCOUNTNR, EMPID, RATETYPE, RATEID, RATEVALUE, DEFAULTQTY, HRMIN, HRMAX, OTRATE, DEFAULTBILL FROM CUSTOMERRATE "
     "ORDER BY ACCOUNTNR, EMPID"},
    {"409", "calendar", Shape::Columns, "SELECT ID, HOLIDAYINFO, CALDATE, YEARNO FROM CALENDAR WHERE YEARNO >= :YEAR ORDER BY CALDATE"},
};

// "key":"value", both escaped for JSON and the PHP text.
QString member(const QString& key, const QString& value)
{
    // JSON first, then PHP, because PHP undoes its escapes before the JSON is parsed. In the other
    // order the backslash put before an apostrophe would itself be doubled, and the apostrophe
    // would end the PHP string.
    const auto text = [](const QString& s) { return QLatin1Char('"') + PhpEscapeQuotes(JsonEscape(s)) + QLatin1Char('"'); };
    return text(key) + QLatin1Char(':') + text(value);
}

QString rowObject(const Query& q, Shape shape)
{
    QStringList members;
    if (shape == Shape::CodeList) {
        members << member(QStringLiteral("code"), q.Fields(0).AsString().trimmed())
                << member(QStringLiteral("name"), q.Fields(1).AsString().trimmed());
    } else {
        // Column names become lower-case keys, ACCOUNTNR giving "accountnr", so renaming a column
        // in a select changes what the reader of the feed sees. Every value is written as a quoted
        // string, numbers included.
        for (int i = 0; i < q.FieldCount(); ++i) {
            QString value = q.Fields(i).AsString();
            if (shape == Shape::Customers && i < 2)
                value = value.trimmed();
            members << member(q.Fields(i).Name().trimmed().toLower(), value);
        }
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

void writeCase(QString& page, const FeedList& list, const QVariantMap& params)
{
    page += QStringLiteral(" Case \"%1\": ").arg(QLatin1String(list.id)) + kEol;
    page += QStringLiteral(" $string = '{\"%1\":[ ").arg(QLatin1String(list.name)) + kEol;
    bool first = true;
    const QString sql = QLatin1String(list.sql);
    QVariantMap bound;
    // Binds just the parameters the select names: taxcode gets TODAY, calendar gets YEAR, the
    // others none. The test is a plain text search, so no parameter's name should be the beginning
    // of another's.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (sql.contains(QLatin1Char(':') + it.key()))
            bound.insert(it.key(), it.value());
    CoreReads().Rows(sql, bound, [&](const Query& q) {
        // The comma goes before every row but the first, as JSON allows none after the last. A
        // list without rows still gives a valid empty array.
        if (!first)
            page += QStringLiteral(", ") + kEol;
        first = false;
        page += rowObject(q, list.shape) + kEol;
    });
    page += QStringLiteral("]}'; ") + kEol;
    page += QStringLiteral("echo $string;") + kEol;
    page += QStringLiteral("break; ") + kEol;
}

} // namespace

// For text inside a single-quoted PHP string, where only the apostrophe and the backslash need
// escaping; a dollar sign stays as it is. O'Brien becomes O\'Brien, and PHP reads it back as
// O'Brien.
QString PhpEscapeQuotes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString JsonEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QByteArray BuildAndroidFeed(const QDate& today)
{
    // With 15 March 2024, a tax code ending on 14 March is left out, one ending on the 15th stays,
    // and holidays of 2024 and later are listed.
    const QVariantMap params{{QStringLiteral("TODAY"), today}, {QStringLiteral("YEAR"), today.year()}};
    QString page;
    // The switch gets no default, so an id outside kLists prints nothing.
    for (const char* line : {"<?php", "if (isset($_GET['id'])){", "$id = $_GET['id'];", "}", "switch ($id ) { "})
        page += QLatin1String(line) + kEol;
    for (const FeedList& list : kLists)
        writeCase(page, list, params);
    page += QStringLiteral("}") + kEol + QStringLiteral("?>") + kEol;
    return page.toUtf8();
}

void WriteAndroidFeed(const QString& path, const QDate& today)
{
    // Built before the file is opened, so a select that raises leaves an earlier page untouched.
    const QByteArray page = BuildAndroidFeed(today);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit; a failed or
    // short write therefore keeps the old page and raises the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit())
        throw maker::EZYNError(file.errorString());
}

QString AndroidFeedProtectionWarning()
{
    // The page looks at nothing but the id before it answers, so limiting access is left to the
    // web server.
    return QStringLiteral("The PHP file gives customer contacts and rates to anyone who knows its address: "
                          "upload it only to a folder that the web server protects (a password or an address restriction).");
}

} // namespace desktop
