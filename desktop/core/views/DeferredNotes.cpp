/*
 * Fills deferred grid columns through a reader that takes entry IDs. The constructor registers a
 * callback with the grid's model; it ends in readRows, which turns row numbers into IDs and keeps
 * a failed read in m_failure instead of raising it. LoadAll has the model load column by column
 * and only then turns a kept failure into an exception, so every wanted column has been tried
 * first.
 */
#include "desktop/core/views/DeferredNotes.h"

#include "maker/zynTaskDialog.h"
#include "platform/ui/DataGrid.h"

#include <QTableView>
#include <QTimer>
#include <stdexcept>

namespace desktop {

DeferredNotes::DeferredNotes(platform::ui::DataGrid& grid, QWidget* owner, const QStringList& fields, QString whatFailed, Read read)
    : m_grid(grid), m_owner(owner), m_read(std::move(read)), m_whatFailed(std::move(whatFailed))
{
    grid.model()->setDeferredFields(fields, [this](const QString& field, const std::vector<int>& rows) { return readRows(field, rows); });
}

std::vector<QVariant> DeferredNotes::readRows(const QString& field, const std::vector<int>& rows)
{
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (const int row : rows)
        ids.push_back(m_grid.model()->value(row, QStringLiteral("ID")).toLongLong());
    try {
        return m_read(field, ids);
    } catch (const std::exception& error) {
        // Asked for while rows are painted or compared: the rows keep empty notes, and the message
        // waits until that is done (once per load).
        if (m_failure.isEmpty()) {
            m_failure = QString::fromUtf8(error.what());
            // The zero timer runs from the event loop, after the painting or sorting in progress.
            // The lambda holds copies of both texts, so a NewLoad in between does not empty the
            // message.
            QTimer::singleShot(0, m_owner, [what = m_whatFailed, failure = m_failure] {
                maker::ShowTaskMessage(QString(), what, failure, maker::cbOK,
                                       maker::tiInformation, 0);
            });
        }
        // One null value for each requested row, so the result has the length of a complete
        // answer.
        return std::vector<QVariant>(rows.size());
    }
}

void DeferredNotes::LoadAll(bool shownOnly) const
{
    platform::ui::GridModel* model = m_grid.model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (!shownOnly || !m_grid.view()->isColumnHidden(c))
            model->loadDeferredColumn(c);
    if (!m_failure.isEmpty())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(m_whatFailed, m_failure).toStdString());
}

} // namespace desktop
