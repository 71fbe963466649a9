#include "desktop/timecapture/TSLog.h"

#include "desktop/core/EntryNotes.h"
#include "desktop/core/ufbData.h"
#include "platform/firebird/Reader.h"

#include <QHash>
#include <algorithm>

namespace desktop {

namespace {

using platform::firebird::Query;
using platform::firebird::Reader;

// The log reads 100,000 entries at a time, so the select stays lean: the entries only, unsorted, with
// their notes when they are wanted with them (a first screen shows the notes of a few rows only,
// and reading them is most of what a row costs; LoadTransNotes reads them later). The notes are
// plain text unless they are long (reading a text blob costs as much as the rest of its row). The
// names of customers, employees, codes and projects come from small tables read once; a key not
// found leaves its names empty, as an outer join would.
const QString kEntryColumns = QStringLiteral(
    "SELECT B.ID, B.BILLNO, B.ACCOUNTNR, B.EMPID, B.RATEID, B.WORKDATE, B.BILLTYPE, B.BILLABLE, B.RATETYPE, B.BILLED, "
    "B.REFERENCE, B.EXTREF, B.TIMESTART, B.TIMEEND, B.HOURS, B.HOURSNOCHARGE, B.QTY, B.RATE, B.TERMSPAYMENT, B.BRFDESCR, "
    "B.BILLUNDONE, B.QTY * B.RATE AS LINETOTAL, B.PROJECTID, B.PROJECTSTAGE");

const QString kInRange = QStringLiteral(" WHERE B.WORKDATE BETWEEN :DATESTART AND :DATEEND");
const QString kEntriesSql = kEntryColumns + QStringLiteral(" FROM BILLING B") + kInRange;
const QString kEntriesAndNotesSql = kEntryColumns + QStringLiteral(", ") + NoteColumns(QStringLiteral("NOTES")) + QStringLiteral(", ")
                                    + NoteColumns(QStringLiteral("WORKTXT"))
                                    + QStringLiteral(" FROM BILLING B LEFT JOIN BILLINGNOTES N ON N.ID = B.ID") + kInRange;

// The select's columns up to LINETOTAL go to the list as they are; NOTES and WORKTXT follow them.
constexpr int kListedColumns = 22;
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

QVariantMap rangeParams(const QDate& from, const QDate& to)
{
    return {{QStringLiteral("DATESTART"), from}, {QStringLiteral("DATEEND"), to}};
}

// Puts the rows in work-date order; the entries of one day keep the order they were read in.
void sortByWorkDate(std::vector<QVariantList>& rows)
{
    std::vector<std::pair<qint64, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(rows[i][cWorkDate].toDate().toJulianDay(), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QVariantList> sorted;
    sorted.reserve(rows.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(rows[key.second]));
    rows = std::move(sorted);
}

} // namespace

TransList LoadTransList(const QDate& from, const QDate& to, TransListNotes notes)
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
        const bool withNotes = notes == TransListNotes::Read;
        reads.First(withNotes ? kEntriesAndNotesSql : kEntriesSql, rangeParams(from, to), [&](Query& q) {
            list.fields = q.FieldNames().mid(0, kListedColumns);
            list.fields << QStringLiteral("NOTES") << QStringLiteral("WORKTXT") << QStringLiteral("NAME") << QStringLiteral("FULLNAME")
                        << QStringLiteral("RATETYPETXT") << QStringLiteral("BILLTYPETXT") << QStringLiteral("RATEDESCR")
                        << QStringLiteral("PROJECTCODE") << QStringLiteral("PROJECTTITLE") << QStringLiteral("STAGECODE")
                        << QStringLiteral("STAGETITLE");
            for (; !q.Eof(); q.Next()) {
                const std::vector<QVariant>& r = q.Row();
                QVariantList row;
                row.reserve(list.fields.size());
                for (int c = 0; c < kListedColumns; ++c)
                    row.append(r[static_cast<size_t>(c)]);
                const int rateType = r[cRateType].toInt();
                const CodeAndTitle project = r[cProject].isNull() ? CodeAndTitle{} : projects.value(r[cProject].toString());
                const CodeAndTitle stage =
                    r[cStage].isNull() || r[cProject].isNull() ? CodeAndTitle{}
                                                               : stages.value(r[cStage].toString() + QLatin1Char('/') + r[cProject].toString());
                if (withNotes)
                    row << NoteOf(r, cNotes) << NoteOf(r, cWorkText);
                else
                    row << QVariant() << QVariant();
                row << customers.value(key(r[cAccount])) << employees.value(key(r[cEmployee]))
                    << rateTypeText(rateType) << billTypeText(r[cBillType].toInt())
                    << (rateType >= 1 && rateType <= 3 ? codes[rateType - 1].value(key(r[cRateId])) : QString()) << project.code
                    << project.title << stage.code << stage.title;
                list.rows.push_back(std::move(row));
            }
            return true;
        });
    });
    sortByWorkDate(list.rows);
    return list;
}

std::vector<QVariant> LoadTransNotes(const std::vector<qint64>& ids, TransNote which, const QDate& from, const QDate& to)
{
    return ReadEntryNotes(CoreReads(), ids, which == TransNote::Notes ? QStringLiteral("NOTES") : QStringLiteral("WORKTXT"),
                          {kInRange, rangeParams(from, to)});
}

} // namespace desktop
