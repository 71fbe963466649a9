/*
 * Shows rows, read from a dataset or handed in, in a table with a filter strip above and a footer
 * strip below. Rows go from the dataset into the source model and through a sorting and filtering
 * proxy into the view. Focus goes the other way: the current index is mapped back to a source row,
 * and that number moves the dataset. The two strips take their places from the header and are laid
 * out again when it moves, resizes or scrolls. Row changes mark the footer stale, and one delayed
 * sum serves them all.
 */
#include "platform/ui/DataGrid.h"

#include "platform/firebird/Dataset.h"
#include "platform/ui/GridGroupModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace platform::ui {

// A row of cells, one per column, that follows the columns of an item view: each cell stands
// under (or over) its column's header section, with its width and visual place.
class ColumnStrip : public QWidget {
public:
    ColumnStrip(QTableView* view, QWidget* parent) : QWidget(parent), m_view(view), m_header(view->horizontalHeader()) {}

    // The strip owns neither the view nor the header, and relayout() reads both, so they must live
    // until the next follow() or the end of the strip.
    void follow(QAbstractItemView* view, QHeaderView* header)
    {
        m_view = view;
        m_header = header;
        relayout();
    }

    // Takes over the cells, which must come one per column in logical order. The old cells are
    // deleted at once, so this must not run from a signal of one of them. The strip gets the
    // height of its tallest cell, or 0 without cells.
    void setCells(std::vector<QWidget*> cells)
    {
        for (QWidget* cell : m_cells)
            delete cell;
        m_cells = std::move(cells);
        int height = 0;
        for (QWidget* cell : m_cells) {
            cell->setParent(this);
            height = std::max(height, cell->sizeHint().height());
        }
        setFixedHeight(height);
        relayout();
    }

    // Null for a number out of range, so callers can pass on the negative result of an unknown
    // field and test the pointer alone.
    QWidget* cell(int column) const
    {
        return column >= 0 && column < static_cast<int>(m_cells.size()) ? m_cells[static_cast<size_t>(column)] : nullptr;
    }

    void relayout()
    {
        const QHeaderView* header = m_header;
        // Turns viewport positions into the strip's own. With view and strip both at x 0 and the
        // viewport 1 pixel in, a section at position 90 puts its cell at 91; scrolled right by 40,
        // the section is at 50 and the cell at 51.
        const int offset = m_view->x() - x() + m_view->viewport()->geometry().x();
        for (size_t c = 0; c < m_cells.size(); ++c) {
            const int logical = static_cast<int>(c);
            QWidget* cell = m_cells[c];
            if (header->isSectionHidden(logical)) {
                cell->hide();
                continue;
            }
            cell->setGeometry(offset + header->sectionViewportPosition(logical), 0, header->sectionSize(logical), height());
            cell->show();
        }
    }

private:
    QAbstractItemView* m_view;
    QHeaderView* m_header;
    std::vector<QWidget*> m_cells;
};

namespace {

// Copies all records, each as a list in the order of FieldNames(), the same names reload() hands
// to the model with them. The walk moves the dataset's current record, so its number is kept and
// gone back to afterwards.
std::vector<QVariantList> readRows(platform::firebird::Dataset& dataset)
{
    std::vector<QVariantList> rows;
    const QStringList names = dataset.FieldNames();
    const int current = dataset.RecNo();
    rows.reserve(static_cast<size_t>(dataset.RecordCount()));
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        QVariantList row;
        row.reserve(names.size());
        for (const QString& name : names)
            row << dataset.FieldByName(name).Value();
        rows.push_back(std::move(row));
    }
    if (current >= 0)
        dataset.MoveTo(current);
    return rows;
}

} // namespace

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent), m_view(new QTableView(this)), m_model(new GridModel(this)), m_proxy(new GridFilterModel(this)),
      m_filterRow(new ColumnStrip(m_view, this)), m_footer(new ColumnStrip(m_view, this))
{
    m_proxy->setSourceModel(m_model);
    // Sorts on the edit role, not on the display text: as text, 10 would come before 9.
    m_proxy->setSortRole(Qt::EditRole);
    m_view->setModel(m_proxy);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionsMovable(true);
    // Switching sorting on sorts at once by the indicator's column; with -1 the rows keep the
    // model's order until the user clicks a header.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_filterRow);
    box->addWidget(m_view, 1);
    box->addWidget(m_footer);
    m_filterRow->hide();
    m_footer->hide();

    const auto relayout = [this] { relayoutStrips(); };
    connect(header, &QHeaderView::sectionResized, this, relayout);
    connect(header, &QHeaderView::sectionMoved, this, relayout);
    connect(header, &QHeaderView::geometriesChanged, this, relayout);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, relayout);
    // Row changes may come in runs (a reload, edits): sum once after them all.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_proxy, signal, this, &DataGrid::footerStale);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &DataGrid::footerStale);
    // Fitted on changes of the source model, not of the proxy, so that typing in the filter row
    // does not resize columns. The proxy was connected to the model earlier, by setSourceModel, so
    // it already holds the new rows that contentWidth() measures.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::fitColumns);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::fitColumns);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &DataGrid::footerStale);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, &DataGrid::footerStale); // an edited cell
    // The selection model is the one setModel made, so this must come after it. The dataset moves
    // before the signal goes out, so that a listener finds the new record current while the
    // dataset is in browse.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        followFocus();
        emit focusedRowChanged();
    });
    connect(m_view, &QTableView::doubleClicked, this, [this] {
        if (hasFocusedRow())
            emit rowChosen();
    });
    m_view->installEventFilter(this);
}

// Starts over from the design: a layout applied before is dropped, visibility and widths come from
// the columns given, and the strips are built anew, so texts typed into the filter row are gone.
void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    clearGrouping(); // the grouped columns were those of the old design
    m_model->setColumns(columns);
    // Check columns toggle with a click or the space bar; other editable cells open with F2,
    // a double-click or typing.
    m_view->setEditTriggers(m_model->hasEditableColumns() ? QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked
                                                                  | QAbstractItemView::AnyKeyPressed
                                                            : QAbstractItemView::NoEditTriggers);
    // Cleared before the fit below, which does nothing while a layout holds the widths.
    m_layoutApplied = false;
    for (int c = 0; c < columns.size(); ++c) {
        m_view->setColumnHidden(c, !columns[c].visible);
        m_view->setColumnWidth(c, columns[c].width);
    }
    fitColumns();
    rebuildStrips();
}

void DataGrid::showDataset(platform::firebird::Dataset& dataset, const QList<GridColumn>& columns)
{
    // The columns go first, because setDataset() takes the display labels from their captions.
    setColumns(columns);
    setDataset(dataset);
}

// The dataset is not owned. Its pointer is used again by reload() and at each change of the
// focused row, so it must live as long as it is bound here.
void DataGrid::setDataset(platform::firebird::Dataset& dataset)
{
    m_dataset = &dataset;
    // A message about a column names it as its header does, unless an editor of it named it already.
    for (const GridColumn& column : m_model->columns())
        if (!column.field.isEmpty() && !column.caption.trimmed().isEmpty() && !dataset.HasDisplayLabel(column.field))
            dataset.SetDisplayLabel(column.field, column.caption.trimmed());
    reload();
}

void DataGrid::showRows(const QStringList& fieldNames, std::vector<QVariantList> rows, const QList<GridColumn>& columns)
{
    // Let go before the new rows come in, so that focus changes they cause do not move a dataset
    // that is no longer shown. reload() does nothing from then on.
    m_dataset = nullptr;
    setColumns(columns);
    m_model->setRows(fieldNames, std::move(rows));
}

void DataGrid::reload()
{
    if (!m_dataset)
        return;
    using State = platform::firebird::Dataset::State;
    // Walking the rows of a dataset in edit would post it; its rows are read once it is back in browse.
    if (m_dataset->state() == State::Edit || m_dataset->state() == State::Insert)
        return;
    if (m_dataset->Active())
        m_model->setRows(m_dataset->FieldNames(), readRows(*m_dataset));
    else
        m_model->setRows({}, {});
    // The record number is also the model row, as the records were read in order: record 4 is
    // model row 4, wherever the sort shows it. If the filter hides that row, the mapped index is
    // invalid and the focus is not set here.
    if (m_dataset->RecNo() >= 0 && m_model->columnCount() > 0) {
        const QModelIndex shown = m_proxy->mapFromSource(m_model->index(m_dataset->RecNo(), 0));
        if (shown.isValid())
            m_view->setCurrentIndex(shown);
    }
}

// Makes an editor and a label for each column, hidden ones too, so that a place in a strip equals
// the model's column number.
void DataGrid::rebuildStrips()
{
    std::vector<QWidget*> editors;
    std::vector<QWidget*> sums;
    bool anySummary = false;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // The new editor starts empty, so the filter of the column must be empty as well.
        m_proxy->setColumnFilter(c, QString());
        auto* editor = new QLineEdit;
        editor->setObjectName(QStringLiteral("filter_") + m_model->columns()[c].field);
        editor->setClearButtonEnabled(true);
        // The captured number stays right because setColumns() replaces the editors together with
        // the columns.
        connect(editor, &QLineEdit::textChanged, this, [this, c](const QString& text) { filterColumn(c, text); });
        editors.push_back(editor);
        auto* sum = new QLabel;
        sum->setFrameShape(QFrame::Panel);
        sum->setFrameShadow(QFrame::Sunken);
        sum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sums.push_back(sum);
        anySummary = anySummary || m_model->columns()[c].summary != GridSummary::None;
    }
    updateFilterBox();
    m_filterRow->setCells(std::move(editors));
    m_footer->setCells(std::move(sums));
    m_footer->setVisible(anySummary);
    updateFooter();
}

void DataGrid::filterColumn(int column, const QString& text)
{
    // Read before the filter changes: afterwards, a focus lost to the filter looks the same as a
    // grid that had none.
    const bool hadFocus = m_view->currentIndex().isValid();
    m_proxy->setColumnFilter(column, text);
    // The focused row keeps the focus while it passes; once it fails, the first shown row takes it,
    // so that the focus (and the dataset's current record) stays on a row the user sees.
    if (hadFocus && !isGrouped() && !m_view->currentIndex().isValid())
        focusRow(0);
    updateFilterBox();
}

void DataGrid::footerStale()
{
    if (m_footerStale)
        return;
    m_footerStale = true;
    // A zero timer fires once control is back in the event loop, so 500 insertions in a row give
    // one sum. The flag is tested again there because footerText() may have done the sum in the
    // meantime.
    QTimer::singleShot(0, this, [this] {
        if (m_footerStale)
            updateFooter();
    });
}

// Const, with a mutable flag, so that footerText() can bring the sums up to date while reading.
// Clearing the flag turns a timer still waiting into a no-op.
void DataGrid::updateFooter() const
{
    m_footerStale = false;
    bool anySummary = false;
    const int shown = m_proxy->rowCount();
    // The shown rows in the model, each mapped once and in the model's order (the sums do not follow
    // the sort); when the filter passes every row, they are the model's rows.
    std::vector<int> rows;
    // If three of 1000 rows pass and show model rows 40, 7 and 900 in that order, the list becomes
    // 7, 40, 900. Adding in a fixed order also keeps a new sort from changing the last digits of a
    // floating-point total.
    if (shown < m_model->rowCount()) {
        rows.reserve(static_cast<size_t>(shown));
        for (int r = 0; r < shown; ++r)
            rows.push_back(m_proxy->mapToSource(m_proxy->index(r, 0)).row());
        std::sort(rows.begin(), rows.end());
    }
    const auto sumOf = [&](int c) {
        double sum = 0;
        const auto add = [&](int row) { // the value read in place
            if (const QVariant* v = m_model->rawValue(row, c))
                sum += v->toDouble();
        };
        if (shown < m_model->rowCount())
            std::for_each(rows.cbegin(), rows.cend(), add);
        else
            for (int r = 0; r < shown; ++r)
                add(r);
        return sum;
    };
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn& column = m_model->columns()[c];
        // Just the Sum columns cost a walk over the rows; the others get a 0 along with the count
        // of shown rows.
        const double sum = column.summary == GridSummary::Sum ? sumOf(c) : 0;
        const QString text = SummaryText(column, sum, shown);
        anySummary = anySummary || column.summary != GridSummary::None;
        // The cast holds because rebuildStrips() puts nothing but labels into the footer, as it
        // puts nothing but line edits into the filter row for filterEditor().
        if (auto* label = static_cast<QLabel*>(m_footer->cell(c)))
            label->setText(text);
    }
    m_footer->setVisible(anySummary);
}

void DataGrid::setFilterRowVisible(bool visible)
{
    m_filterRow->setVisible(visible);
    m_filterRow->relayout();
}

// Asks for the strip's own hidden flag, since isVisible() would also be false while the window
// around it is not shown yet.
bool DataGrid::filterRowVisible() const { return !m_filterRow->isHidden(); }

QLineEdit* DataGrid::filterEditor(const QString& field) const
{
    return static_cast<QLineEdit*>(m_filterRow->cell(m_model->columnOf(field)));
}

// Goes through the editor, whose textChanged then runs filterColumn() just as typing does. Setting
// the text it already has emits nothing, and an unknown field is ignored.
void DataGrid::setFilterText(const QString& field, const QString& text)
{
    if (QLineEdit* editor = filterEditor(field))
        editor->setText(text);
}

QString DataGrid::filterText(const QString& field) const
{
    const QLineEdit* editor = filterEditor(field);
    return editor ? editor->text() : QString();
}

void DataGrid::setColumnCaption(const QString& field, const QString& caption)
{
    const int c = m_model->columnOf(field);
    if (c < 0)
        return;
    m_model->column(c).caption = caption;
    // The caption was written straight into the model's column, so the change is announced from
    // here; the proxy passes it on to the view.
    emit m_model->headerDataChanged(Qt::Horizontal, c, c);
}

void DataGrid::setColumnSummary(const QString& field, GridSummary summary)
{
    const int c = m_model->columnOf(field);
    if (c < 0)
        return;
    m_model->column(c).summary = summary;
    updateFooter();
}

QString DataGrid::footerText(const QString& field) const
{
    // A sum still waiting for its timer is done now, so that a caller who has just changed a row
    // does not read the old total.
    if (m_footerStale)
        updateFooter();
    const auto* label = static_cast<QLabel*>(m_footer->cell(m_model->columnOf(field)));
    return label ? label->text() : QString();
}

int DataGrid::shownRowCount() const { return m_proxy->rowCount(); }

// Gives the row in the model, not the line on the screen: when the sort shows model row 7 first,
// focus on the first line gives 7. -1 means no focused row. With a dataset bound the number is
// also its record number, which followFocus() relies on.
int DataGrid::focusedSourceRow() const
{
    if (isGrouped())
        return m_groupFocus;
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

bool DataGrid::hasFocusedRow() const { return focusedSourceRow() >= 0; }

QVariant DataGrid::focusedValue(const QString& field) const { return m_model->value(focusedSourceRow(), field); }

// Counts the rows as shown. A number with no row, such as 0 when the filter passes nothing, leaves
// the focus as it is.
void DataGrid::focusRow(int shownRow)
{
    if (isGrouped()) {
        const QModelIndex line = m_groupModel->lineOfShownRow(shownRow);
        if (line.isValid())
            m_groupView->setCurrentIndex(line);
        return;
    }
    const QModelIndex index = m_proxy->index(shownRow, 0);
    if (index.isValid())
        m_view->setCurrentIndex(index);
}

void DataGrid::followFocus()
{
    const int row = focusedSourceRow();
    // While a record is being edited or inserted the dataset stays where it is, since moving would
    // post it; the focused row and the current record may differ for that time.
    if (m_dataset && row >= 0 && m_dataset->state() == platform::firebird::Dataset::State::Browse)
        m_dataset->MoveTo(row);
}

GridLayout DataGrid::currentLayout(bool withFilterAndSummary) const
{
    GridLayout layout;
    const QHeaderView* header = m_view->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn& column = m_model->columns()[c];
        const bool hidden = header->isSectionHidden(c);
        // A hidden section reports a size of 0, so the designed width is stored for it and the
        // column has a usable width when it is shown again.
        layout.columns.append({column.field, header->visualIndex(c), hidden ? column.width : header->sectionSize(c), !hidden});
        if (withFilterAndSummary) {
            if (!m_proxy->columnFilter(c).isEmpty())
                layout.filters.insert(column.field, m_proxy->columnFilter(c));
            layout.summaries.insert(column.field, column.summary);
        }
    }
    const int sorted = m_proxy->sortColumn();
    if (sorted >= 0 && sorted < m_model->columnCount()) {
        layout.sortField = m_model->columns()[sorted].field;
        layout.sortDescending = m_proxy->sortOrder() == Qt::DescendingOrder;
    }
    layout.hasFilterAndSummary = withFilterAndSummary;
    return layout;
}

// Measures the display texts of at most the first 200 rows in shown order, so the result depends
// on the sort and filter of the moment. A widest text of 88 pixels gives 100; no rows give 12.
int DataGrid::contentWidth(int column) const
{
    // The first rows tell; a long list is not measured to its end.
    const QFontMetrics metrics = m_view->fontMetrics();
    int widest = 0;
    const int rows = std::min(m_proxy->rowCount(), 200);
    for (int r = 0; r < rows; ++r)
        widest = std::max(widest, metrics.horizontalAdvance(m_proxy->index(r, column).data().toString()));
    return widest + 12; // the cell's margins
}

void DataGrid::fitColumns()
{
    if (m_layoutApplied)
        return;
    // A column's designed width is its least; a long text does not take more than a third of a screen.
    constexpr int kWidest = 400;
    QHeaderView* header = m_view->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // With a header of 60 and a content of 95, a column designed 80 wide grows to 95, and a
        // content of 700 stops at 400. Sections are just widened here: one designed 450 wide stays
        // at 450.
        const int wanted = std::min(kWidest, std::max(header->sectionSizeHint(c), contentWidth(c)));
        if (wanted > header->sectionSize(c))
            header->resizeSection(c, wanted);
    }
}

void DataGrid::applyLayout(const GridLayout& layout)
{
    clearGrouping(); // a layout holds no grouping: the designed one comes back flat
    // From here on fitColumns() leaves the widths alone when rows arrive, until setColumns()
    // clears the flag.
    m_layoutApplied = true;
    QHeaderView* header = m_view->horizontalHeader();
    QList<GridLayout::Column> byPlace = layout.columns;
    // Stable, so that columns stored with the same position keep the order in which the layout
    // lists them.
    std::stable_sort(byPlace.begin(), byPlace.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    int place = 0;
    for (const GridLayout::Column& stored : byPlace) {
        const int c = m_model->columnOf(stored.field);
        if (c < 0)
            continue;
        header->setSectionHidden(c, !stored.visible);
        if (stored.width > 0)
            header->resizeSection(c, stored.width);
        // Filling the places from the left never disturbs those already filled, as each column
        // comes from further right or is in place already. Stored positions give the order alone:
        // 0, 3 and 7 become 0, 1 and 2, and columns the layout does not name end up behind the
        // named ones.
        header->moveSection(header->visualIndex(c), place++);
    }
    const int sortColumn = m_model->columnOf(layout.sortField);
    if (sortColumn >= 0) {
        m_view->sortByColumn(sortColumn, layout.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    } else {
        // Column -1 takes the arrow off the header and gives the rows back the order of the source
        // model.
        header->setSortIndicator(-1, Qt::AscendingOrder);
        m_proxy->sort(-1);
    }
    if (layout.hasFilterAndSummary) {
        for (int c = 0; c < m_model->columnCount(); ++c) {
            const QString field = m_model->columns()[c].field;
            // A column without a stored filter gets an empty text, which clears what was typed
            // there. A summary, by contrast, stays as it is where the layout has none for the
            // column.
            setFilterText(field, layout.filters.value(field));
            if (layout.summaries.contains(field))
                m_model->column(c).summary = layout.summaries.value(field);
        }
        // The summary kinds were written straight into the columns, which does not mark the footer
        // stale, so it is summed here.
        updateFooter();
    }
    m_filterRow->relayout();
    m_footer->relayout();
}

void DataGrid::relayoutStrips()
{
    m_filterRow->relayout();
    m_footer->relayout();
}

// Brings the visible view in line with m_grouped, which must be up to date before the call. The
// tree must exist in both cases, since going flat hides it.
void DataGrid::showGroupedOrFlat()
{
    const bool grouped = isGrouped();
    QAbstractItemView* shown = grouped ? static_cast<QAbstractItemView*>(m_groupView) : m_view;
    QAbstractItemView* hidden = grouped ? static_cast<QAbstractItemView*>(m_view) : m_groupView;
    if (grouped) {
        // The tree takes the table's arrangement and sort; it sorts the rows within their groups.
        m_groupView->setSortingEnabled(false);
        syncHeaders(m_view->horizontalHeader(), m_groupView->header());
        m_groupView->header()->setSortIndicator(m_proxy->sortColumn(), m_proxy->sortOrder());
        m_groupView->setSortingEnabled(true);
    } else {
        // The proxy holds the sort in force, so the table's arrow is set from it.
        m_view->horizontalHeader()->setSortIndicator(m_proxy->sortColumn(), m_proxy->sortOrder());
    }
    // The focus of the window, also while a context menu that asked for this has it.
    const bool hadFocus = window()->focusWidget() == hidden;
    // The new view is shown before the old one goes, and takes the focus only if the old one had
    // it; hiding a focused widget would otherwise send the focus to some other control.
    shown->show();
    hidden->hide();
    if (hadFocus)
        shown->setFocus();
    // Both strips must change over with the view, or they would go on taking their places from the
    // header of the hidden one.
    m_filterRow->follow(shown, grouped ? m_groupView->header() : m_view->horizontalHeader());
    m_footer->follow(shown, grouped ? m_groupView->header() : m_view->horizontalHeader());
}

bool DataGrid::isOwnView(const QObject* object) const { return object == m_view || (m_groupView && object == m_groupView); }

// Enter on a focused row becomes rowChosen and ends here: true keeps it from the view and from a
// surrounding form that would move the focus with it. Without a focused row the key takes its
// usual way.
bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (isOwnView(watched)) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && hasFocusedRow()) {
                emit rowChosen();
                return true;
            }
        } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            relayoutStrips();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace platform::ui
