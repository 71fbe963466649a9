/*
 * Lets the user pick one record from a look-up and hands back its key as text in FinderSelection.
 * The constructor prepares one grid page per look-up kind without reading rows; SetFinderType then
 * runs the query for one kind and shows its page. TemplateMode and UnblockedOnly must be set
 * before that call, as the query is built from them. FinderSelection is emptied on construction,
 * so it stays blank unless a row is used.
 */
#include "desktop/core/views/ufrmFinder.h"

#include "desktop/core/ufbData.h"
#include "desktop/core/views/GridLayouts.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Transaction.h"
#include "platform/ui/DataGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using platform::firebird::Dataset;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using platform::ui::ColumnKind;
using platform::ui::DataGrid;
using platform::ui::GridColumn;

namespace desktop {

namespace {

QList<GridColumn> gridColumns(const FinderLookup& lookup)
{
    QList<GridColumn> columns;
    for (const FinderColumn& c : lookup.columns)
        columns.append({.field = c.field,
                        .caption = c.caption,
                        .width = c.check ? 60 : 120,
                        .visible = c.visible,
                        .kind = c.check ? ColumnKind::Check : ColumnKind::Auto});
    return columns;
}

// A view with its designed columns and sort, before any rows are read.
DataGrid* designedGrid(const FinderLookup& lookup)
{
    // Created without a parent; the stacked widget takes ownership when the page is added.
    auto* grid = new DataGrid;
    grid->setObjectName(lookup.viewName);
    grid->setColumns(gridColumns(lookup));
    grid->setFilterRowVisible(lookup.filterRow);
    if (!lookup.sortedField.isEmpty()) {
        // Starts from the current layout so that only the sort field changes.
        platform::ui::GridLayout sorted = grid->currentLayout(false);
        sorted.sortField = lookup.sortedField;
        grid->applyLayout(sorted);
    }
    return grid;
}

} // namespace

// The dataset refers to the transaction, and members are initialised in the order of declaration,
// so m_transaction must be declared ahead of m_dataset.
TfrmFinder::TfrmFinder(QWidget* parent)
    : QDialog(parent), m_transaction(std::make_unique<Transaction>(fbData().zynDB, TransactionKind::Read)),
      m_dataset(std::make_unique<Dataset>(fbData().zynDB, *m_transaction, *m_transaction)),
      m_views(new QStackedWidget(this)), m_use(new QPushButton(QStringLiteral("Use selected"), this))
{
    FinderSelection.clear();
    setObjectName(QStringLiteral("frmFinder"));
    setWindowTitle(QStringLiteral("Vaza vud Udurivo Finder"));
    resize(760, 460);

    // Relies on the kinds being consecutive numbers. Both flags are false here because only the
    // view's name, columns and sort are needed.
    for (int kind = fkCustomers; kind <= fkItemCodes; ++kind) {
        DataGrid* grid = designedGrid(GetFinderLookup(kind, false, false));
        connect(grid, &DataGrid::rowChosen, this, &TfrmFinder::UseSelected);
        m_views->addWidget(grid);
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* reset = new QPushButton(QStringLiteral("Reset Grid"), this);
    reset->setObjectName(QStringLiteral("btnResetGrid"));
    m_use->setObjectName(QStringLiteral("btnUseSelected"));
    m_use->setDefault(true);
    connect(m_use, &QPushButton::clicked, this, &TfrmFinder::UseSelected);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, &TfrmFinder::ResetGrid);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(m_use);
    buttons->addWidget(cancel);
    auto* box = new QVBoxLayout(this);
    box->addWidget(m_views, 1);
    box->addLayout(buttons);

    // Comes after the grids are built, so that stored layouts are applied over the designed ones.
    LoadGridLayouts(this);
}

TfrmFinder::~TfrmFinder() = default;

void TfrmFinder::SetFinderType(int kind)
{
    m_dataset->Close();
    m_lookup = GetFinderLookup(kind, TemplateMode, UnblockedOnly);
    m_dataset->SelectSQL = m_lookup.selectSQL;
    // An unsupported kind shows up as an empty query and is raised before the dataset is opened.
    if (m_lookup.selectSQL.isEmpty())
        throw platform::firebird::FbError(QStringLiteral("The finder has no look-up of kind %1").arg(kind));
    m_dataset->Open();
    DataGrid* view = grid(m_lookup.viewName);
    view->setDataset(*m_dataset);
    // The captions are set again because this look-up was made with the caller's flags, while the
    // grid was designed with both false.
    for (const FinderColumn& c : m_lookup.columns)
        view->setColumnCaption(c.field, c.caption);
    m_views->setCurrentWidget(view);
    view->view()->setFocus();
}

DataGrid* TfrmFinder::grid(const QString& viewName) const { return findChild<DataGrid*>(viewName); }

// The cast holds because the constructor adds nothing but DataGrid pages to the stack.
DataGrid* TfrmFinder::currentGrid() const { return static_cast<DataGrid*>(m_views->currentWidget()); }

void TfrmFinder::UseSelected()
{
    DataGrid* view = grid(m_lookup.viewName);
    // Without a focused row the dialog simply stays open.
    if (!view || !view->hasFocusedRow())
        return;
    FinderSelection = view->focusedValue(m_lookup.keyField).toString();
    accept();
}

// Affects the page being shown; the other grids keep their layouts.
void TfrmFinder::ResetGrid() { RestoreFactoryGridLayout(this, currentGrid()->objectName()); }

void TfrmFinder::done(int result)
{
    // Accepting, cancelling and closing the dialog all pass through done, so layout changes are
    // kept even when nothing was chosen.
    SaveGridLayouts(this);
    QDialog::done(result);
}

} // namespace desktop
