#include "desktop/timecapture/TSLog.h"

#include "desktop/core/ufbData.h"
#include "platform/firebird/Reader.h"

#include <QHash>
#include <algorithm>

namespace desktop {

namespace {

using platform::firebird::Query;
using platform::firebird::Reader;

// The log reads 100,000 entries at a time, so the select stays lean: the entries and their notes
// only, unsorted, with the notes as plain text unless they are long (reading a text blob costs as
// much as the rest of its row). The names of customers, employees, codes and projects come from
// small tables read once; a key not found leaves its names empty, as an outer join would.
constexpr int kShortNotes = 1000;

const QString kEntriesSql = QStringLiteral(
    "SELECT B.ID, B.BILLNO, B.ACCOUNTNR, B.EMPID, B.RATEID, B.WORKDATE, B.BILLTYPE, B.BILLABLE, B.RATETYPE, B.BILLED, "
    "B.REFERENCE, B.EXTREF, B.TIMESTART, B.TIMEEND, B.HOURS, B.HOURSNOCHARGE, B.QTY, B.RATE, B.TERMSPAYMENT, B.BRFDESCR, "
    "B.BILLUNDONE, B.QTY * B.RATE AS LINETOTAL, B.PROJECTID, B.PROJECTSTAGE, "
    "CASE WHEN OCTET_LENGTH(N.NOTES) <= %1 THEN CAST(N.NOTES AS VARCHAR(%1)) END, "
    "CASE WHEN OCTET_LENGTH(N.NOTES) > %1 THEN N.NOTES END, "
    "CASE WHEN OCTET_LENGTH(N.WORKTXT) <= %1 THEN CAST(N.WORKTXT AS VARCHAR(%1)) END, "
    "CASE WHEN OCTET_LENGTH(N.WORKTXT) > %1 THEN N.WORKTXT END "
    "FROM BILLING B LEFT JOIN BILLINGNOTES N ON N.ID = B.ID "
    "WHERE B.WORKDATE BETWEEN :DATESTART AND :DATEEND")
                                 .arg(kShortNotes);

// The select's columns up to LINETOTAL go to the list as they are.
constexpr int kEntryColumns = 22;
enum Column { cAccount = 2, cEmployee = 3, cRateId = 4, cWorkDate = 5, cBillType = 6, cRateType = 8, cProject = 22, cStage = 23,
              cNotes = 24, cWorkText = 26 };

// Text keys compare as the database compares them: trailing blanks do not count.
QString key(const QVariant& v)
{
    QString s = v.toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

QHash<QString, QString> names(const Reader& reads, const QString& sql)
{
    QHash<QString, QString> byKey;
    reads.Rows(sql, {}, [&](const Query& q) { byKey.insert(key(q.Fields(0).Value()), q.Fields(1).AsString()); });
    return byKey;
}

struct CodeAndTitle {
    QString code, title;
};

QHash<QString, CodeAndTitle> codesAndTitles(const Reader& reads, const QString& sql)
{
    QHash<QString, CodeAndTitle> byKey;
    reads.Rows(sql, {}, [&](const Query& q) { byKey.insert(q.Fields(0).AsString(), {q.Fields(1).AsString(), q.Fields(2).AsString()}); });
    return byKey;
}

QString rateTypeText(int rateType)
{
    switch (rateType) {
    case 1: return QStringLiteral("Activity");
    case 2: return QStringLiteral("Expense");
    case 3: return QStringLiteral("Admin");
    default: return QString();
    }
}

QString billTypeText(int billType)
{
    switch (billType) {
    case 1: return QStringLiteral("Billable");
    case 2: return QStringLiteral("No Chargeable");
    case 3: return QStringLiteral("Do Not Bill");
    default: return QString();
    }
}

// The short text of a note, else its long one.
QVariant note(const std::vector<QVariant>& row, int column)
{
    return row[static_cast<size_t>(column)].isNull() ? row[static_cast<size_t>(column) + 1] : row[static_cast<size_t>(column)];
}

} // namespace

TransList LoadTransList(const QDate& from, const QDate& to)
{
    TransList list;
    const Reader reads = CoreReads();
    reads.Together([&] {
        const QHash<QString, QString> customers = names(reads, QStringLiteral("SELECT ACCOUNTNR, NAME FROM ACCCUSTOMER"));
        // An employee id held twice names the entry after its first holder.
        const QHash<QString, QString> employees =
            names(reads, QStringLiteral("SELECT EMPID, FULLNAME FROM ZYNUSERS WHERE EMPID IS NOT NULL ORDER BY ID DESCENDING"));
        const QHash<QString, QString> codes[] = {
            names(reads, QStringLiteral("SELECT ACTIVITYCODE, ACTDESCRIPTION FROM ACTIVITY")),
            names(reads, QStringLiteral("SELECT EXPCODE, EXPDESCRIPTION FROM EXPENSECODE")),
            names(reads, QStringLiteral("SELECT ADMINCODE, DESCRIPTION FROM ADMINCODE")),
        };
        const QHash<QString, CodeAndTitle> projects =
            codesAndTitles(reads, QStringLiteral("SELECT ID, PROJECTCODE, PROJECTTITLE FROM PROJECTS"));
        const QHash<QString, CodeAndTitle> stages =
            codesAndTitles(reads, QStringLiteral("SELECT ID || '/' || PROJECTID, STAGECODE, STAGETITLE FROM PROJECTSTAGE"));

        reads.First(kEntriesSql, {{QStringLiteral("DATESTART"), from}, {QStringLiteral("DATEEND"), to}}, [&](Query& q) {
            list.fields = q.FieldNames().mid(0, kEntryColumns);
            list.fields << QStringLiteral("NOTES") << QStringLiteral("WORKTXT") << QStringLiteral("NAME") << QStringLiteral("FULLNAME")
                        << QStringLiteral("RATETYPETXT") << QStringLiteral("BILLTYPETXT") << QStringLiteral("RATEDESCR")
                        << QStringLiteral("PROJECTCODE") << QStringLiteral("PROJECTTITLE") << QStringLiteral("STAGECODE")
                        << QStringLiteral("STAGETITLE");
            for (; !q.Eof(); q.Next()) {
                const std::vector<QVariant>& r = q.Row();
                QVariantList row;
                row.reserve(list.fields.size());
                row.append(QVariantList(r.begin(), r.begin() + kEntryColumns));
                const int rateType = r[cRateType].toInt();
                const CodeAndTitle project = projects.value(r[cProject].toString());
                const CodeAndTitle stage =
                    r[cStage].isNull() || r[cProject].isNull() ? CodeAndTitle{}
                                                               : stages.value(r[cStage].toString() + QLatin1Char('/') + r[cProject].toString());
                row << note(r, cNotes) << note(r, cWorkText) << customers.value(key(r[cAccount]))
                    << employees.value(key(r[cEmployee])) << rateTypeText(rateType) << billTypeText(r[cBillType].toInt())
                    << (rateType >= 1 && rateType <= 3 ? codes[rateType - 1].value(key(r[cRateId])) : QString()) << project.code
                    << project.title << stage.code << stage.title;
                list.rows.push_back(std::move(row));
            }
            return true;
        });
    });
    // By work date; the entries of one day keep the order they were read in.
    std::stable_sort(list.rows.begin(), list.rows.end(), [](const QVariantList& a, const QVariantList& b) {
        return a[cWorkDate].toDate() < b[cWorkDate].toDate();
    });
    return list;
}

} // namespace desktop
