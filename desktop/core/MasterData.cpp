/*
 * Wraps dataset writes, questions and report preparation for windows that want a plain result. The
 * post and delete helpers catch what the database raises, show it and return false, while the
 * reading functions let errors through to their caller. The functions that fill a memory table
 * share one order: field names, clearing, then rows whose values follow the field order.
 */
#include "desktop/core/MasterData.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/frreportlib.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Transaction.h"
#include "platform/report/Dataset.h"
#include "platform/report/Report.h"

#include <exception>

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::Query;

PickList ReadPickList(platform::firebird::Database& db, platform::firebird::Transaction& tr, const QString& sql,
                      const QVariantMap& params)
{
    PickList list;
    // The statement must yield at least two columns; further ones are ignored.
    platform::firebird::Reader(db, tr).Rows(sql, params, [&](const Query& q) { list.append({q.Fields(0).Value(), q.Fields(1).AsString()}); });
    return list;
}

bool PostOrReport(Dataset& ds, QString* refusedColumn)
{
    try {
        ds.Post();
        return true;
    } catch (const platform::firebird::FieldRefusal& e) {
        // Written only on a field refusal, so a caller that reuses its variable clears it first.
        // This handler stands before the general one, which would otherwise take the refusal and
        // lose the column.
        if (refusedColumn)
            *refusedColumn = e.column();
        ShowRefusal(e.message());
        return false;
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
        return false;
    }
}

bool DeleteOrReport(Dataset& ds)
{
    try {
        ds.Delete();
        return true;
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
        return false;
    }
}

bool ConfirmDelete(const QString& question, bool noPreselected)
{
    return maker::ShowTaskMessage(QString(), question, QString(), maker::cbYes | maker::cbNo, maker::tiQuestion,
                                  noPreselected ? maker::mrNo : maker::mrYes) != maker::mrNo;
}

bool AskYes(const QString& question, bool noPreselected)
{
    // Compares with mrYes where ConfirmDelete compares with mrNo, so a result that is neither
    // counts as no here but as consent there.
    return maker::ShowTaskMessage(QString(), question, QString(), maker::cbYes | maker::cbNo, maker::tiQuestion,
                                  noPreselected ? maker::mrNo : maker::mrYes) == maker::mrYes;
}

void ShowFailure(const QString& text)
{
    maker::ShowTaskMessage(QString(), text, QString(), maker::cbOK, maker::tiInformation, maker::mrOK);
}

void ShowRefusal(const QString& text)
{
    maker::ShowTaskMessage(QString(), text, QString(), maker::cbOK, maker::tiWarning, maker::mrOK);
}

void ShowWriteFailure(const std::exception& error)
{
    // The pointer form of the cast gives null for other errors instead of throwing, so a single
    // std::exception handler can pass on whatever it caught.
    if (const auto* refusal = dynamic_cast<const platform::firebird::FieldRefusal*>(&error))
        ShowRefusal(refusal->message());
    else
        ShowFailure(QString::fromUtf8(error.what()));
}

void QueryToMemoryTable(platform::firebird::Database& db, platform::firebird::Transaction& tr, const QString& sql,
                        const QVariantMap& params, platform::report::MemoryTable& table)
{
    // The callback reads on to Eof itself, so every row is copied, not just the first.
    platform::firebird::Reader(db, tr).First(sql, params, [&](Query& q) {
        table.SetFields(q.FieldNames());
        table.Clear();
        for (; !q.Eof(); q.Next())
            table.AppendRow(QVariantList(q.Row().begin(), q.Row().end()));
    });
}

void QueryToMemoryTable(Query& q, const QVariantMap& params, platform::report::MemoryTable& table)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.SetParam(it.key(), it.value());
    // A failing statement raises before the table is touched, so its earlier rows stay.
    q.ExecQuery();
    table.SetFields(q.FieldNames());
    table.Clear();
    for (; !q.Eof(); q.Next())
        table.AppendRow(QVariantList(q.Row().begin(), q.Row().end()));
    // Closed so that the next call can set parameters and run the same prepared statement again.
    q.Close();
}

void CopyToMemoryTable(Dataset& ds, platform::report::MemoryTable& table)
{
    table.SetFields(ds.FieldNames());
    table.Clear();
    // The loop moves the dataset's own cursor, so the position is noted first: from row 4 of 10 it
    // runs past the last row, and MoveTo(4) goes back. A negative number means there is no row to
    // return to.
    const int keep = ds.RecNo();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QVariantList row;
        for (const QString& f : ds.FieldNames())
            row << ds.FieldByName(f).Value();
        table.AppendRow(row);
    }
    if (keep >= 0)
        ds.MoveTo(keep);
}

void LoadMasterReport(platform::report::Report& report, const QString& reportId, const QString& defaultFile,
                      const QString& defaultTitle, const QMap<QString, QString>& variables)
{
    QString file = defaultFile;
    QString title = defaultTitle;
    // The defaults go in and may come back replaced by the registered file and title.
    GetReportFile(reportId, file, title);
    report.Clear();
    // A failure here reaches the caller after Clear has already run.
    report.LoadFromFile(file);
    report.SetName(title);
    SetReportFullName(&report, file);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        // The try stands inside the loop so that one refused variable does not keep the later ones
        // from being set.
        try {
            report.SetVariable(it.key(), it.value());
        } catch (const std::exception&) {
            // a template without the variable prints without it
        }
    }
}

} // namespace desktop
